// What the command handlers expect back from the adapter.
#include <string>

#include "cmd_fixture.h"

using namespace frontend;

namespace {

// While analysing, the adapter keeps analysing after go and sends no move: the prompt
// must not wait for one.
TEST_F(Cmd, GoWhileAnalysingAwaitsNoMove) {
  run("analyze");
  EXPECT_EQ(run("go"), "go");
  EXPECT_FALSE(res.expects_answer);
  EXPECT_TRUE(FLAG(THINK));
  run("exit");
  EXPECT_FALSE(FLAG(ANALYZE));
  EXPECT_EQ(run("go"), "go");
  EXPECT_TRUE(res.expects_answer) << "outside analysis go is answered with a move";
}

}  // namespace

namespace {

// A GUI line that repeats the last move, now invalid, goes to the adapter and is refused
// there: that refusal is not the adapter's answer to the move itself, which stands.
TEST_F(Cmd, RefusalOfAForwardedRepeatKeepsTheMove) {
  SET(XBOARD | MANUAL);
  ASSERT_TRUE(play({"usermove e2e4"}));
  EXPECT_EQ(run("usermove e2e4"), "usermove e2e4");
  EXPECT_FALSE(res.is_move);
  CheckAdapterReply("Illegal move: e2e4\n");
  EXPECT_EQ(GameCnt, 0);
  EXPECT_STREQ(Game[0].san, "e4");
  // Once another move has been played, its own refusal takes it back as before.
  ASSERT_TRUE(play({"usermove e7e5"}));
  CheckAdapterReply("Illegal move: e7e5\n");
  EXPECT_EQ(GameCnt, 0);
}

}  // namespace
