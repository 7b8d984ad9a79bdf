// How "zelvanchess -u" ends: at the end of its input with status 0 once the lines the engine
// wrote before have been delivered, on a fatal error with the message and status 1.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

TEST(UciExit, EndOfInputAndFatalErrorEndTheProcess) {
  struct {
    const char* input;
    int status;
    const char* expected;
  } cases[] = {
      {"uci\nisready\n", 0, "uciok\nreadyok\n"},                     // end of input
      {"isready\ngo wtime\n", 1, "parse_go(): missing argument\n"},  // fatal
  };
  for (const auto& c : cases) {
    std::string dir = harness_tempdir();
    // No "quit": the engine ends of its own, on the end of input or on the fatal error.
    std::string out;
    int status = harness_run({"-u"}, c.input, out, 10000, dir);
    EXPECT_EQ(status, c.status) << c.input << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.input << out;
  }
}

}  // namespace
