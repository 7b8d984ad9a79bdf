// The console's prompt through the real program: it comes back after every line, in its
// place after the line's output, whatever the line was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

const std::string PROMPT = "White (1) : ";
const std::string VERSION_LINE = std::string("Zelvan Chess ") + ZELVAN_VERSION + "\n";

proc_t start_console() {
  proc_t p = harness_start({"-q"}, true);
  EXPECT_TRUE(harness_expect(p, PROMPT)) << p.out;
  return p;
}

// Only the quit command ends the input: a line that merely begins with those letters is
// an invalid move like any other, and the program goes on reading.
TEST(AuditConsole, LineBeginningWithQuitIsNotTheQuitCommand) {
  proc_t p = start_console();
  harness_send(p, "quitting\n");
  EXPECT_TRUE(harness_expect(p, "Invalid move: quitting\n" + PROMPT, 5000)) << harness_rest(p);
  harness_send(p, "version\n");
  EXPECT_TRUE(harness_expect(p, VERSION_LINE + PROMPT, 5000)) << harness_rest(p);
  // The command with arguments still ends the program.
  harness_send(p, "quit now\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

// After xboard mode is left, each prompt follows the output of the line before it.
TEST(AuditConsole, PromptAfterLeavingXboardModeComesAfterTheOutput) {
  proc_t p = start_console();
  harness_send(p, "xboard\n");
  harness_send(p, "version\n");
  EXPECT_TRUE(harness_expect(p, "Chess\n", 5000)) << harness_rest(p);
  harness_send(p, "xboard off\n");
  EXPECT_TRUE(harness_expect(p, PROMPT, 5000)) << harness_rest(p);
  for (int i = 0; i < 2; i++) {
    harness_send(p, "version\n");
    EXPECT_TRUE(harness_expect(p, VERSION_LINE + PROMPT, 5000)) << harness_rest(p);
  }
  harness_send(p, "help quit\n");
  EXPECT_TRUE(harness_expect(p, "quit\n Quits the program.\n" + PROMPT, 5000)) << harness_rest(p);
  harness_quit(p);
}

// go during an analysis gets no move from the adapter, which goes on analysing.
TEST(AuditConsole, GoWhileAnalysingGivesThePromptBack) {
  proc_t p = start_console();
  harness_send(p, "analyze\n");
  EXPECT_TRUE(harness_expect(p, PROMPT, 5000)) << harness_rest(p);
  harness_send(p, "go\n");
  // The prompt and the notice come from two threads, in either order (and a prompt shown
  // again after the analysis's own output may come before both): wait for the notice too.
  EXPECT_TRUE(harness_expect(p, PROMPT, 5000)) << harness_rest(p);
  for (int waited = 0; p.out.find("Thinking...\n") == std::string::npos && waited < 5000;
       waited += 20) {
    harness_drain(p, 20);
  }
  EXPECT_NE(p.out.find("Thinking...\n"), std::string::npos) << p.out;
  harness_send(p, "exit\n");
  harness_send(p, "version\n");
  EXPECT_TRUE(harness_expect(p, VERSION_LINE, 5000)) << harness_rest(p);
  harness_quit(p);
}

}  // namespace

namespace {

// post in xboard mode expects an answer the adapter never sends; once the console is back
// and each line has had its prompt, a later adapter line must not bring an extra one.
TEST(AuditConsole, UnansweredXboardPostLeavesNoPromptOwing) {
  proc_t p = start_console();
  harness_send(p, "xboard\n");
  harness_send(p, "post\n");
  harness_send(p, "xboard off\n");
  EXPECT_TRUE(harness_expect(p, PROMPT, 5000)) << harness_rest(p);
  // The front end answers at once; the adapter's own pong follows later.
  harness_send(p, "ping 5\n");
  EXPECT_TRUE(harness_expect(p, "pong 5\n", 5000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "pong 5\n", 5000)) << harness_rest(p);
  harness_drain(p, 300);
  harness_send(p, "version\n");
  EXPECT_TRUE(harness_expect(p, VERSION_LINE + PROMPT, 5000)) << harness_rest(p);
  harness_quit(p);
}

}  // namespace

namespace {

// exit outside an analysis ends the program like quit, without a last prompt.
TEST(AuditConsole, ExitEndsWithoutAnotherPrompt) {
  proc_t p = harness_start({"-q"}, true);
  EXPECT_TRUE(harness_expect(p, PROMPT)) << p.out;
  harness_send(p, "exit\n");
  EXPECT_EQ(harness_wait(p), 0);
  EXPECT_EQ(harness_rest(p).find(PROMPT), std::string::npos) << harness_rest(p);
  harness_kill(p);
}

}  // namespace
