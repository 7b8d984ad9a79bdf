// How "zelvanchess -u" ends: at the end of its input with status 0 once the lines the engine
// wrote before have been delivered, whatever the input was (no input is fatal).
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

TEST(UciExit, EndOfInputEndsTheProcess) {
  struct {
    const char* input;
    int status;
    const char* expected;
  } cases[] = {
      {"uci\nisready\n", 0, "uciok\nreadyok\n"},
      // Input the engine cannot use is answered, and the end of input still ends it.
      {"isready\ngo wtime\n", 0, "info string go: wtime needs a value, ignored\n"},
      {"position fen 8/8/8/8/8/8/8/8 w - - 0 1\nisready\n", 0,
       "info string position refused: illegal position: no white king\nreadyok\n"},
  };
  for (const auto& c : cases) {
    std::string dir = harness_tempdir();
    // No "quit": the engine ends of its own, on the end of input.
    std::string out;
    int status = harness_run({"-u"}, c.input, out, 10000, dir);
    EXPECT_EQ(status, c.status) << c.input << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.input << out;
  }
}

}  // namespace
