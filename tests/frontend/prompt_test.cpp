// The adapter's reply lines as the front end tells them apart, and the prompt hand-shake.
#include "frontend/prompt.h"

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "frontend/common.h"

using namespace frontend;

namespace {

TEST(AdapterLine, EachReplyIsToldApart) {
  struct {
    const char* line;
    reply_kind_t kind;
    const char* arg;  // expected argument text, or null
  } cases[] = {
      {"move e7e5\n", REPLY_MOVE, " e7e5\n"},
      {"pong zelvanchess-fence-12\n", REPLY_FENCE_PONG, nullptr},
      {"pong 12\n", REPLY_OTHER, nullptr},
      {"1-0 {White mates}\n", REPLY_RESULT, nullptr},
      {"1/2-1/2 {Draw by repetition}\n", REPLY_RESULT, nullptr},
      {"1-0\n", REPLY_OTHER, nullptr},
      {"Illegal move: e2e5\n", REPLY_ILLEGAL_MOVE, "e2e5\n"},
      {"Illegal move (no matching move): e9\n", REPLY_ILLEGAL_MOVE, nullptr},
      {"Illegal position\n", REPLY_ILLEGAL, nullptr},
      {"Error (unknown command): e7e5\n", REPLY_ERROR, "e7e5\n"},
      {"Error (book add failed): gone\n", REPLY_ERROR, nullptr},
      {"tellusererror Illegal position\n", REPLY_TELLUSERERROR, nullptr},
      {"resign\n", REPLY_RESIGN, nullptr},
      {"offer draw\n", REPLY_OFFER_DRAW, nullptr},
      {"offer draw now\n", REPLY_OTHER, nullptr},
      {"Hint: e5\n", REPLY_HINT, " e5\n"},
      {"Hint:\n", REPLY_OTHER, nullptr},
      {"  5    31    120    8432 e2e4 e7e5\n", REPLY_THINKING, nullptr},
      {"stat01: 12 3456 7 8 20\n", REPLY_THINKING, nullptr},
      {"tellall depth=5 score=0.31 time=1.20 nodes=8432 pv=\"e4 e5\"\n", REPLY_THINKING, nullptr},
      {"feature done=1\n", REPLY_OTHER, nullptr},
  };
  for (const auto& c : cases) {
    reply_t r = ClassifyAdapterLine(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    if (c.arg == nullptr)
      EXPECT_EQ(r.arg, nullptr) << c.line;
    else
      EXPECT_STREQ(r.arg != nullptr ? r.arg : "(null)", c.arg) << c.line;
  }
  EXPECT_EQ(ClassifyAdapterLine("pong zelvanchess-fence-12\n").fence, 12);
}

// The machine starts free, with the input thread waiting for a wake-up, and is left free.
class PromptMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    PromptReset();
    PromptDropRelease();
  }
  void TearDown() override { PromptReset(); }
  // True when the input thread was woken since the last call.
  bool woken() { return PromptDropRelease(); }
};

TEST_F(PromptMachine, ALineNeedingNoAnswerReleasesAtOnce) {
  PromptLineHandled(false, false);
  EXPECT_EQ(PromptState(), PROMPT_FREE);
  EXPECT_TRUE(woken());
  // Later lines do not bring a second prompt.
  PromptOtherLine(REPLY_OTHER);
  EXPECT_FALSE(woken());
}

TEST_F(PromptMachine, AMoveIsAwaitedPastThinkingAndNotices) {
  PromptLineHandled(true, true);
  EXPECT_EQ(PromptState(), PROMPT_AWAIT_MOVE);
  for (reply_kind_t kind : {REPLY_THINKING, REPLY_OTHER, REPLY_HINT, REPLY_ILLEGAL}) {
    PromptOtherLine(kind);
    EXPECT_FALSE(woken()) << kind;
  }
  PromptRelease();  // the move line
  EXPECT_TRUE(woken());
  EXPECT_EQ(PromptState(), PROMPT_FREE);
  for (reply_kind_t kind :
       {REPLY_ILLEGAL_MOVE, REPLY_ERROR, REPLY_RESIGN, REPLY_TELLUSERERROR, REPLY_RESULT}) {
    PromptLineHandled(true, true);
    PromptOtherLine(kind);
    EXPECT_TRUE(woken()) << kind << " ends the wait for a move";
  }
}

TEST_F(PromptMachine, AnAnswerIsAnyLineButThinking) {
  PromptLineHandled(true, false);
  EXPECT_EQ(PromptState(), PROMPT_AWAIT_ANSWER);
  PromptOtherLine(REPLY_THINKING);
  EXPECT_FALSE(woken());
  PromptOtherLine(REPLY_OTHER);
  EXPECT_TRUE(woken());
}

TEST_F(PromptMachine, AFencedDrawOfferWaitsForItsOwnPong) {
  PromptAwaitFence(7, true);
  PromptLineHandled(false, false);
  EXPECT_EQ(PromptState(), PROMPT_AWAIT_FENCE);
  EXPECT_FALSE(woken());
  PromptOtherLine(REPLY_OTHER);
  EXPECT_FALSE(woken()) << "only the fence's pong releases the prompt";
  EXPECT_TRUE(PromptDrawOffered());
  draw_answer_t draw;
  EXPECT_FALSE(PromptFencePong(6, &draw)) << "an older fence";
  ASSERT_TRUE(PromptFencePong(7, &draw));
  EXPECT_EQ(draw, DRAW_ACCEPTED);
  EXPECT_EQ(PromptFenceId(), 0);
  PromptRelease();
  EXPECT_TRUE(woken());
  // Without the offer before the pong the draw is declined; with no fence pending an offer
  // is an ordinary line.
  PromptAwaitFence(8, true);
  PromptLineHandled(false, false);
  ASSERT_TRUE(PromptFencePong(8, &draw));
  EXPECT_EQ(draw, DRAW_DECLINED);
  EXPECT_FALSE(PromptDrawOffered());
}

TEST_F(PromptMachine, AFenceOutlivesAPromptReleasedByAMove) {
  PromptAwaitFence(3, false);
  PromptLineHandled(true, false);
  PromptRelease();  // a move line came first
  EXPECT_TRUE(woken());
  // The next line still waits for the fence.
  PromptLineHandled(false, false);
  EXPECT_EQ(PromptState(), PROMPT_AWAIT_FENCE);
  EXPECT_FALSE(woken());
  draw_answer_t draw;
  ASSERT_TRUE(PromptFencePong(3, &draw));
  EXPECT_EQ(draw, DRAW_NONE);
  PromptRelease();
  EXPECT_TRUE(woken());
}

// The prompt names the side to move and the number of its next move; a program's move
// changes the number only, the side staying the player's.
TEST(PromptText, NamesTheSideToMoveAndItsMoveNumber) {
  char text[64];
  struct {
    int game_cnt;
    int side;
    const char* text;
  } cases[] = {
      {-1, WHITE, "White (1) : "},
      {0, BLACK, "Black (1) : "},
      {1, WHITE, "White (2) : "},
      {40, BLACK, "Black (21) : "},
  };
  for (const auto& c : cases) {
    PromptNames(c.game_cnt, c.side);
    PromptText(text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  PromptNames(0, WHITE);
  PromptNamesMoveCount(2);
  PromptText(text, sizeof text);
  EXPECT_STREQ(text, "White (2) : ");
  EXPECT_EQ(PromptMoveCount(), 2);
  PromptNames(-1, WHITE);
}

// The input thread waits until every line it passed on has been handled, not only the
// first.
TEST(PromptTurn, AWaitForHandledLinesCountsEveryLine) {
  PromptLinePassed();
  PromptLinePassed();
  std::atomic<int> done{0};
  std::thread front_end([&] {
    done++;
    PromptLineDone();
    usleep(20000);
    done++;
    PromptLineDone();
  });
  PromptAwaitLinesDone();
  EXPECT_EQ(done.load(), 2);
  front_end.join();
}

}  // namespace
