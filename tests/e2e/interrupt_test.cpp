// Ctrl-C (SIGINT) through the real program: it ends the process with status 0 at once in
// every mode and whatever the program is doing, and it is taken by the program's own
// thread for it, never by a handler running on whichever thread the system picks.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// Long enough to see that the program did not go on with what it was doing, short against
// any of the searches interrupted below.
constexpr int END_MS = 5000;

// The program in a fresh directory that is also its data directory, so that no book
// answers a search at once.
proc_t start_bookless(const std::vector<std::string>& args, bool pty = false) {
  std::string dir = harness_tempdir();
  return harness_start(args, pty, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
}

void interrupt_and_expect_end(proc_t& p) {
  ASSERT_EQ(kill(p.pid, SIGINT), 0);
  EXPECT_EQ(harness_wait(p, END_MS), 0) << p.out;
  harness_kill(p);
}

// A thread of the running program as the system shows it: its name and the mask of the
// signals it blocks.
struct thread_info_t {
  std::string name;
  unsigned long long blocked;
};

std::vector<thread_info_t> threads_of(int pid) {
  std::vector<thread_info_t> threads;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return threads;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + e->d_name + "/status");
    thread_info_t t{"", 0};
    bool seen = false;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Name:\t", 0) == 0) t.name = line.substr(6);
      if (line.rfind("SigBlk:", 0) != 0) continue;
      t.blocked = std::stoull(line.substr(7), nullptr, 16);
      seen = true;
    }
    if (seen) threads.push_back(t);
  }
  closedir(d);
  return threads;
}

// The names of the threads of the running program that do not block `sig`.
std::vector<std::string> threads_taking(int pid, int sig, size_t* threads) {
  std::vector<std::string> names;
  std::vector<thread_info_t> all = threads_of(pid);
  *threads = all.size();
  for (const thread_info_t& t : all)
    if (!(t.blocked & (1ull << (sig - 1)))) names.push_back(t.name);
  return names;
}

// The thread names once all of `wanted` are among them: a thread names itself as it
// starts, which on a loaded machine may come a little after the program's first output.
std::vector<std::string> names_with(int pid, std::initializer_list<const char*> wanted) {
  std::vector<std::string> names;
  for (int tries = 0; tries < 200; tries++) {
    names.clear();
    for (const thread_info_t& t : threads_of(pid)) names.push_back(t.name);
    auto has = [&](const char* n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
    if (std::all_of(wanted.begin(), wanted.end(), has)) break;
    usleep(50000);
  }
  return names;
}

bool has_name(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += n + " ";
  return text;
}

// The front end's threads carry their names, so that `top -H`, a debugger or a sanitizer
// report tells them apart: the terminal's reader, the SIGINT waiter and the writers of the
// pipes the front end writes.
TEST(FrontendThreads, EveryThreadOfTheFrontEndIsNamed) {
  // At the console every thread has started once the prompt is shown.
  const std::initializer_list<const char*> console = {"input", "interrupt", "writer-fe>ad",
                                                      "writer-in>fe"};
  proc_t p = start_bookless({"-q"});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  std::vector<std::string> names = names_with(p.pid, console);
  for (const char* name : console)
    EXPECT_TRUE(has_name(names, name)) << name << " missing from: " << joined(names);
  EXPECT_FALSE(has_name(names, "writer-fe>en")) << "no pass-through outside UCI mode";
  interrupt_and_expect_end(p);

  // In UCI mode the front end only relays: no input thread, and its writer to the engine.
  const std::initializer_list<const char*> uci = {"interrupt", "writer-fe>en"};
  p = start_bookless({"-u"});
  harness_send(p, "uci\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  names = names_with(p.pid, uci);
  for (const char* name : uci)
    EXPECT_TRUE(has_name(names, name)) << name << " missing from: " << joined(names);
  EXPECT_FALSE(has_name(names, "input"));
  interrupt_and_expect_end(p);
}

TEST(Interrupt, OneThreadOfItsOwnTakesTheSignal) {
  // In a console game with a search running, every thread has SIGINT blocked but the one
  // that waits for it (the system unblocks it there while that thread waits): no handler
  // can run in the middle of another thread's work.
  proc_t p = start_bookless({"-q"});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "post\nst 30\ngo\n");
  ASSERT_TRUE(harness_expect(p, "Thinking...\n")) << p.out;
  ASSERT_TRUE(harness_expect(p, "\n2 ", 20000)) << p.out;  // the engine is searching
  size_t threads = 0;
  std::vector<std::string> taking = threads_taking(p.pid, SIGINT, &threads);
  // Main, interrupt, input, adapter, engine and the writers of their channels.
  EXPECT_GE(threads, 5u);
  EXPECT_EQ(taking, std::vector<std::string>{"interrupt"});
  interrupt_and_expect_end(p);
}

TEST(Interrupt, EndsTheProgramInEveryMode) {
  struct {
    const char* what;
    std::vector<std::string> args;
    const char* lines;
    const char* started;
  } cases[] = {
      {"console search", {"-q"}, "post\nst 30\ngo\n", "\n2 "},
      {"console force mode", {"-q", "-m"}, "e4\n", "Black (1) : "},
      {"xboard search", {"-x"}, "protover 2\npost\nst 30\ngo\n", "\n2 "},
      {"UCI search", {"-u"}, "uci\nisready\ngo infinite\n", "info depth 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    proc_t p = start_bookless(c.args);
    harness_send(p, c.lines);
    ASSERT_TRUE(harness_expect(p, c.started, 20000)) << p.out;
    interrupt_and_expect_end(p);
  }
}

TEST(Interrupt, EndsASolveRunAtOnce) {
  // Three positions of 20 seconds each: the interrupt does not wait for the suite.
  std::string dir = harness_tempdir();
  write_file(dir + "/suite.epd",
             "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"a\";\n"
             "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR w KQkq - bm Nf3; id \"b\";\n"
             "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - bm Nf3; id \"c\";\n");
  proc_t p = harness_start({"-q"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "st 20\nsolve suite.epd\n");
  ASSERT_TRUE(harness_expect(p, "Solve position:\n")) << p.out;
  harness_drain(p, 200);
  interrupt_and_expect_end(p);
  EXPECT_EQ(p.out.find("Total="), std::string::npos) << p.out;
}

TEST(Interrupt, EndsTheProgramWhileItWaitsForAnAnswer) {
  // The overwrite question reads standard input on the main thread; at the terminal's
  // interrupt character the program still ends.
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-q", "-m"}, true, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "e4\npgnsave g.pgn\n");
  ASSERT_TRUE(harness_expect(p, "Black (1) : ")) << p.out;
  harness_send(p, "pgnsave g.pgn\n");
  ASSERT_TRUE(harness_expect(p, "Overwrite file? [y/n]: ")) << p.out;
  harness_send(p, "\x03");
  EXPECT_EQ(harness_wait(p, END_MS), 0) << p.out;
  harness_kill(p);
  EXPECT_NE(read_file(dir + "/g.pgn").find("1. e4"), std::string::npos);
}

}  // namespace
