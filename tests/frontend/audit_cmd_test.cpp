// Checks of the command handlers found in review: what each expects back from the adapter.
#include <string>

#include "cmd_fixture.h"

namespace {

// While analysing, the adapter keeps analysing after go and sends no move: the prompt
// must not wait for one.
TEST_F(Cmd, GoWhileAnalysingAwaitsNoMove) {
  run("analyze");
  EXPECT_EQ(run("go"), "go");
  EXPECT_EQ(answerFromEngineExpected, 0);
  EXPECT_TRUE(FLAG(THINK));
  run("exit");
  EXPECT_FALSE(FLAG(ANALYZE));
  EXPECT_EQ(run("go"), "go");
  EXPECT_EQ(answerFromEngineExpected, 1) << "outside analysis go is answered with a move";
}

}  // namespace
