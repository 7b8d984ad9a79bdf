// Ctrl-C (SIGINT) through the real program: it ends the process with status 0 at once in
// every mode and whatever the program is doing, and it is taken by the program's own
// thread for it, never by a handler running on whichever thread the system picks.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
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

// The names of the threads of the running program that do not block `sig`, from the
// system's view of them.
std::vector<std::string> threads_taking(int pid, int sig, size_t* threads) {
  std::vector<std::string> names;
  *threads = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + e->d_name + "/status");
    std::string name;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Name:\t", 0) == 0) name = line.substr(6);
      if (line.rfind("SigBlk:", 0) != 0) continue;
      (*threads)++;
      if (!(std::stoull(line.substr(7), nullptr, 16) & (1ull << (sig - 1)))) names.push_back(name);
    }
  }
  closedir(d);
  return names;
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
