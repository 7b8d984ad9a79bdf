// Start-up, command line, prompt, shutdown and UCI pass-through of the real program.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "harness/harness.h"

// Runs the program as a child process and checks its output and exit status. One-shot cases give
// harness_run the arguments and the complete input, then look at the returned status and the
// captured text. Interactive cases start a process, wait for an expected text before sending more,
// then wait for the exit and call harness_kill. Waiting for the prompt first keeps the shutdown
// checks from racing with start-up.
static const std::string VERSION_LINE = std::string("Zelvan Chess ") + ZELVAN_VERSION + "\n";

TEST(CommandLine, VersionPrintsOnlyTheVersionLine) {
  std::string out;
  EXPECT_EQ(harness_run({"-v"}, "", out), 0);
  EXPECT_EQ(out, VERSION_LINE);
  EXPECT_EQ(harness_run({"--version"}, "", out), 0);
  // An exact match here also needs `out` to hold the second run alone, not both outputs joined.
  EXPECT_EQ(out, VERSION_LINE);
}

TEST(CommandLine, HelpPrintsVersionNoticeAndUsage) {
  std::string out;
  EXPECT_EQ(harness_run({"-h"}, "", out), 0);
  // rfind from position 0 can match only at the start, so this is a prefix test. It is an ASSERT
  // because the offset comparison below counts from the end of that line.
  ASSERT_EQ(out.rfind(VERSION_LINE, 0), 0u) << out;
  EXPECT_NE(out.find("Usage: "), std::string::npos);
  EXPECT_NE(out.find(" -M size, --memory=size   specify memory usage in MB for hashtable\n"),
            std::string::npos);
  // The notice sits between the version line and the usage text.
  EXPECT_GT(out.find("Usage: "), VERSION_LINE.size() + 20);

  // Quiet: no notice, so the usage text follows the version line directly.
  EXPECT_EQ(harness_run({"-q", "--help"}, "", out), 0);
  EXPECT_EQ(out.rfind(VERSION_LINE + "\nUsage: ", 0), 0u) << out;
  // The data lookup as the program does it: the current directory, the variable, the
  // directory beside the program, the one chosen at build time.
  EXPECT_NE(out.find(" The file and the opening books are looked\n up in the current directory "
                     "first, then in the data directory: the one\n named by the environment "
                     "variable ZELVANCHESS_PKGDATADIR; without it,\n share/zelvanchess beside "
                     "the program or ../share/zelvanchess from its bin\n directory, else " +
                     std::string(ZELVAN_PKGDATADIR) + ".\n\n"),
            std::string::npos)
      << out;

  // An unknown option asks for the usage text too, and fails.
  EXPECT_EQ(harness_run({"--nosuch"}, "", out), 1);
  EXPECT_NE(out.find("Usage: "), std::string::npos);
  // A valid -h beside the unknown option must not turn the failure into status 0.
  EXPECT_EQ(harness_run({"-h", "--nosuch"}, "", out), 1);
  EXPECT_NE(out.find("Usage: "), std::string::npos);
}

TEST(CommandLine, HelpWithVersionExitsZeroWithoutUsage) {
  std::string out;
  // With -h given first, this shows that the version wins by rule, not by coming first.
  EXPECT_EQ(harness_run({"-h", "-v"}, "", out), 0);
  EXPECT_EQ(out, VERSION_LINE);
}

TEST(CommandLine, MemoryValues) {
  std::string out;
  struct {
    const char* value;
    // Zero and a negative size are accepted; trailing letters, a number beyond 64 bits and
    // 3000000000, which is above the signed 32-bit maximum of 2147483647, are refused.
    int status;
  } cases[] = {{"0", 0}, {"-5", 0}, {"12x", 1}, {"99999999999999999999", 1}, {"3000000000", 1}};
  for (const auto& c : cases) {
    int st = harness_run({"-q", "-M", c.value}, "quit\n", out);
    EXPECT_EQ(st, c.status) << c.value << ": " << out;
    bool refused = out.find("Memory out of Range or Invalid") != std::string::npos;
    // Message and status must agree: "-5" expects status 0, so the right side is false and the
    // message must be absent.
    EXPECT_EQ(refused, c.status == 1) << c.value;
  }
}

TEST(CommandLine, AddbookNameLength) {
  std::string out;
  // The two sides of the limit: 128 characters pass the length check, 129 do not.
  std::string name128(128, 'b'), name129(129, 'b');
  EXPECT_EQ(harness_run({"-q", "-a", name129}, "", out), 1);
  EXPECT_NE(out.find("File name is too long (max = 128)\n"), std::string::npos);
  int st = harness_run({"-q", "-a", name128}, "", out);
  // Only the length check matters here, so any exit status will do except -1, which stands for a
  // run that did not end.
  EXPECT_NE(st, -1) << "hung";
  EXPECT_EQ(out.find("File name is too long"), std::string::npos);
}

TEST(CommandLine, BareXboardWordGivesXboardVersionLine) {
  std::string out;
  EXPECT_EQ(harness_run({"xboard"}, "quit\n", out), 0);
  EXPECT_EQ(out.rfind("Chess\n", 0), 0u) << out;
  EXPECT_EQ(out.find("White ("), std::string::npos) << "no prompt in xboard mode";
  EXPECT_EQ(harness_run({"-x"}, "quit\n", out), 0);
  EXPECT_EQ(out.rfind("Chess\n", 0), 0u) << out;
}

TEST(Console, PromptAndQuit) {
  proc_t p = harness_start({"-q"}, true);
  EXPECT_TRUE(harness_expect(p, VERSION_LINE));
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

TEST(Console, EndOfInputEndsWithStatusZero) {
  std::string out;
  EXPECT_EQ(harness_run({"-q"}, "quit\n", out), 0);
  EXPECT_EQ(harness_run({"-q"}, "", out), 0);

  // Here the input stays open until the prompt shows, so its end reaches a console already waiting
  // for a command.
  proc_t p = harness_start({"-q"}, true);
  EXPECT_TRUE(harness_expect(p, "White (1) : "));
  harness_close_input(p);
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

TEST(Console, InterruptEndsWithStatusZero) {
  proc_t p = harness_start({"-q"}, true);
  EXPECT_TRUE(harness_expect(p, "White (1) : "));
  harness_send(p, "\x03");  // the terminal's interrupt character
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);

  // The handler is in place once the prompt is shown.
  p = harness_start({"-q"}, false);
  EXPECT_TRUE(harness_expect(p, "White (1) : "));
  // Without a terminal to turn a typed character into a signal, SIGINT is sent directly. Before
  // the handler is installed, its default action would kill the process instead of giving status
  // 0.
  kill(p.pid, SIGINT);
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

TEST(Uci, PassThroughReachesTheEngine) {
  proc_t p = harness_start({"-u"}, false);
  EXPECT_TRUE(harness_expect(p, VERSION_LINE));
  harness_send(p, "uci\n");
  EXPECT_TRUE(harness_expect(p, "uciok\n")) << p.out;
  harness_send(p, "isr");
  // The pause makes it likely that the first fragment is read alone, before the rest of the line
  // exists.
  harness_drain(p, 50);
  harness_send(p, "eady\n");  // a line split across two writes reaches the engine whole
  EXPECT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  // Both commands go in one write, so the answer to the first must still come out before the
  // second ends the program.
  harness_send(p, "isready\nquit\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n"));
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
  EXPECT_EQ(p.out.find("Copyright"), std::string::npos) << "no notice in UCI mode";
}

TEST(Uci, EndOfInputAndAddbookEnd) {
  std::string out;
  // The input ends after "uci" without a quit, and the engine's reply must still be passed on
  // before the exit.
  EXPECT_EQ(harness_run({"-u"}, "uci\n", out), 0);
  EXPECT_NE(out.find("uciok"), std::string::npos);
  EXPECT_EQ(harness_run({"-u", "-a", "book.pgn"}, "", out), 0);
}
