// The console and its channels seen from outside: take-backs that keep both positions
// equal, answers that still arrive when quit follows at once, the end of the UCI relay,
// and the data found beside the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

TEST(ConsoleChannel, RemoveAfterTheFirstMoveTakesItBackOnBothSides) {
  std::string dir = logged_dir();
  proc_t p = harness_start({"-q", "-m"}, true, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "e4\n");
  ASSERT_TRUE(harness_expect(p, "Black (1) : ")) << harness_rest(p);
  expect_same_position(p, dir, "e4");
  size_t start = p.seen;
  harness_send(p, "remove\n");
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << harness_rest(p);
  std::string answer = p.out.substr(start, p.seen - start);
  EXPECT_EQ(answer.find("No moves to undo!"), std::string::npos) << answer;
  EXPECT_TRUE(display_core(answer).empty()) << "a board after remove:\n" << answer;
  expect_same_position(p, dir, "remove");
  // The next move is White's again, and the adapter takes it.
  harness_send(p, "d4\n");
  ASSERT_TRUE(harness_expect(p, "1. d4\n")) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "Black (1) : ")) << harness_rest(p);
  expect_same_position(p, dir, "d4 after remove");
  harness_send(p, "show game\n");
  ASSERT_TRUE(harness_expect(p, "  1.  d4" + std::string(13, ' ') + "\n")) << harness_rest(p);
  // At the start there is nothing left to take back.
  for (int i = 0; i < 2; i++) {
    harness_send(p, "remove\n");
    ASSERT_TRUE(harness_expect(p, i == 0 ? "White (1) : " : "No moves to undo!\nWhite (1) : "))
        << harness_rest(p);
  }
  expect_same_position(p, dir, "remove at the start");
  EXPECT_EQ(adapter_log(dir).find("Illegal move"), std::string::npos);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}

// Lines sent in one burst with quit at the end: every answer the adapter gives to the
// lines before quit is still shown, and the internal fence that waits for them is not.
TEST(ConsoleChannel, AnswersBeforeQuitAreShown) {
  struct burst_t {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> shown;
  };
  const std::vector<burst_t> bursts = {
      {{"-q"}, "book on\nbk\nquit\n", {"book is now on\n", " e4 (", " d4 ("}},
      {{"-x"}, "xboard\nprotover 2\nping 1\nquit\n", {"feature done=0\n", "pong 1\n"}},
      {{"-x"}, "xboard\nping 7\nnew\nping 8\n", {"pong 7\npong 8\n"}},
  };
  for (const auto& b : bursts) {
    proc_t p = harness_start(b.args, false, "", {"ZELVANCHESS_PKGDATADIR=" ZELVAN_STAGE_DIR});
    harness_send(p, b.input);
    harness_close_input(p);
    EXPECT_EQ(harness_wait(p, 20000), 0) << b.input;
    for (const auto& text : b.shown)
      EXPECT_NE(p.out.find(text), std::string::npos) << b.input << p.out;
    EXPECT_EQ(p.out.find("fence"), std::string::npos) << p.out;
    harness_kill(p);
  }
}

// In UCI mode the program ends on every line the engine takes as quit, with standard input
// still open, and goes on after lines the engine does not take as quit.
TEST(ConsoleChannel, UciRelayEndsOnEveryQuitTheEngineReads) {
  const std::vector<std::string> quits = {"quit  \n", "quit\t \r\n",
                                          std::string("quit\0junk\n", 10),
                                          "quit" + std::string(300, ' ') + "\n", "stop\nquit \n"};
  for (const auto& q : quits) {
    proc_t p = harness_start({"-u"});
    harness_send(p, "uci\n");
    ASSERT_TRUE(harness_expect(p, "uciok\n")) << p.out;
    harness_send(p, q);
    EXPECT_EQ(harness_wait(p, 10000), 0) << "still running after " << q.size() << " bytes";
    harness_kill(p);
  }
  const std::vector<std::string> others = {" quit\n", "quitx\n",
                                           "quit" + std::string(300, ' ') + "x\n"};
  for (const auto& line : others) {
    proc_t p = harness_start({"-u"});
    harness_send(p, line + "isready\n");
    EXPECT_TRUE(harness_expect(p, "readyok\n")) << line << p.out;
    harness_send(p, "quit\n");
    EXPECT_EQ(harness_wait(p, 10000), 0);
    harness_kill(p);
  }
}

// Standard output whose reader is gone before the program starts: the program must not die
// of SIGPIPE at its first write (the version line), in any mode.
TEST(ConsoleChannel, ClosedStandardOutputAtStartIsNoDeath) {
  const std::vector<std::vector<std::string>> runs = {{"-v"}, {"-q"}, {"-x"}, {"-u"}};
  for (const auto& args : runs) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    close(out[0]);  // no reader anywhere: every write fails with EPIPE
    pid_t pid = fork();
    if (pid == 0) {
      signal(SIGPIPE, SIG_DFL);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out[1], 1);
      std::vector<std::string> words = {ZELVAN_BINARY};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    int status = 0;
    pid_t done = 0;
    for (long deadline = now_ms() + 20000; done == 0 && now_ms() < deadline;) {
      done = waitpid(pid, &status, WNOHANG);
      if (done == 0) usleep(10000);
    }
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << args[0] << ": still running";
      continue;
    }
    EXPECT_FALSE(WIFSIGNALED(status)) << args[0] << ": killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0];
  }
}

// A GUI that writes a long burst before it reads anything: the program keeps reading its
// input while its output waits, answers every line in order, and still answers the lines
// before the final quit.
TEST(ConsoleChannel, XboardBurstIsReadWhileTheOutputWaits) {
  signal(SIGPIPE, SIG_IGN);
  proc_t p = harness_start({"-x"});
  const int PINGS = 100000;  // more than a megabyte, far beyond every pipe on the way
  std::string burst = "xboard\nprotover 2\n";
  for (int i = 0; i < PINGS; i++) burst += "ping " + std::to_string(i) + "\n";
  burst += "quit\n";
  std::atomic<bool> sent{false};
  std::thread gui([&] {
    harness_send(p, burst);
    sent = true;
  });
  for (long deadline = now_ms() + 30000; !sent && now_ms() < deadline;) usleep(10000);
  bool whole = sent;
  if (!whole) harness_kill(p);  // the program stopped reading: free the writer
  gui.join();
  ASSERT_TRUE(whole) << "the program stopped reading its input";
  EXPECT_EQ(harness_wait(p, 60000), 0);
  size_t at = 0;
  for (int i = 0; i < PINGS; i++) {
    std::string pong = "\npong " + std::to_string(i) + "\n";
    size_t found = p.out.find(pong, at);
    ASSERT_NE(found, std::string::npos) << "pong " << i << " lost or out of order";
    at = found + pong.size() - 1;
  }
  harness_kill(p);
}

// The UCI relay under a burst whose answers are far larger than the input ("uci" lists the
// options): the program keeps relaying the engine's output while its writes to the engine
// wait, and every line is answered.
TEST(ConsoleChannel, UciBurstIsAnsweredWhole) {
  signal(SIGPIPE, SIG_IGN);
  proc_t p = harness_start({"-u"});
  // 160 KB in (the engine drops the trailing blanks), some 3 MB out.
  const int LINES = 2500;
  std::string burst;
  for (int i = 0; i < LINES; i++) burst += "uci" + std::string(60, ' ') + "\n";
  burst += "isready\n";
  std::thread gui([&] { harness_send(p, burst); });
  bool ready = harness_expect(p, "readyok\n", 60000);
  if (!ready) harness_kill(p);
  gui.join();
  ASSERT_TRUE(ready) << "no answer to the burst";
  size_t count = 0;
  for (size_t at = p.out.find("uciok\n"); at != std::string::npos;
       at = p.out.find("uciok\n", at + 1))
    count++;
  EXPECT_EQ(count, (size_t)LINES);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}

// `show time` at the console: the time control and both clocks, the side to move's running.
TEST(ConsoleChannel, ShowTimeGivesTheControlAndTheClocks) {
  proc_t p = harness_start({"-q", "-m"}, true);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  for (const char* line : {"level 40 5 0", "e4", "e5"}) {
    harness_send(p, std::string(line) + "\n");
    ASSERT_TRUE(harness_expect(p, " : ")) << line << harness_rest(p);
  }
  size_t start = p.seen;
  harness_send(p, "show time\n");
  ASSERT_TRUE(harness_expect(p, "White (2) : ")) << harness_rest(p);
  std::string shown = p.out.substr(start, p.seen - start);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(shown, m,
                                std::regex("Time control: 40 moves in 5:00, increment 0 s\r?\n"
                                           "White: (4:5[0-9]\\.[0-9]|5:00\\.0) \\(running\\)   "
                                           "Black: (4:5[0-9]\\.[0-9]|5:00\\.0)\r?\n")))
      << shown;
  harness_send(p, "st 10\ndepth 4\n");
  ASSERT_TRUE(harness_expect(p, "Search to a depth of 4\n")) << harness_rest(p);
  harness_send(p, "show time\n");
  EXPECT_TRUE(harness_expect(p, "Time control: 10 s per move\nDepth limit: 4 plies\n"))
      << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}

// A draw offer at the console gets a short answer and the prompt back, in force mode too;
// the fence behind it is never shown.
TEST(ConsoleChannel, DrawOfferAtTheConsoleIsAnswered) {
  for (const char* mode : {"-e", "-m"}) {
    proc_t p = harness_start({"-q", mode}, true);
    ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
    harness_send(p, "draw\n");
    EXPECT_TRUE(harness_expect(p, "Draw offer declined.\nWhite (1) : ")) << harness_rest(p);
    harness_send(p, "quit\n");
    EXPECT_EQ(harness_wait(p, 20000), 0);
    EXPECT_EQ(p.out.find("fence"), std::string::npos) << p.out;
    harness_kill(p);
  }
}

// Output that arrives while the player is at the prompt starts on a line of its own and is
// followed by the prompt again (the adapter's own pong comes after the console's).
TEST(ConsoleChannel, OutputAtThePromptIsFollowedByThePrompt) {
  proc_t p = harness_start({"-q", "-m"}, true);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "ping 5\n");
  ASSERT_TRUE(harness_expect(p, "pong 5\n")) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "pong 5\n")) << harness_rest(p);
  size_t after = p.seen;
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << harness_rest(p);
  EXPECT_EQ(p.out.substr(after), "White (1) : ") << p.out;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}

// A hint from the book: in SAN with the prompt after it at the console, the same line in
// xboard mode.
TEST(ConsoleChannel, HintIsShownAndThePromptComesBack) {
  proc_t p = harness_start({"-q", "-m"}, true, "", {"ZELVANCHESS_PKGDATADIR=" ZELVAN_STAGE_DIR});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "book on\n");
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << harness_rest(p);
  harness_send(p, "hint\n");
  std::smatch m;
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << harness_rest(p);
  std::string shown = p.out.substr(p.out.rfind("book is now on"));
  EXPECT_TRUE(std::regex_search(shown, m,
                                std::regex(" : Hint: [a-hNBRQK][a-h1-8x]+\r?\nWhite \\(1\\) : $")))
      << shown;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);

  p = harness_start({"-x"}, false, "", {"ZELVANCHESS_PKGDATADIR=" ZELVAN_STAGE_DIR});
  harness_send(p, "xboard\nbook on\nhint\nping 3\n");
  ASSERT_TRUE(harness_expect(p, "pong 3\n")) << harness_rest(p);
  EXPECT_TRUE(std::regex_search(p.out, m, std::regex("\nHint: [a-hNBRQK][a-h1-8x]+\npong 3\n")))
      << p.out;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}
