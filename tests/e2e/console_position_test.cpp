// A position set at the console is played on: the adapter plays neither side after
// "setboard", so the next user move must itself ask for the program's reply.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

TEST(ConsolePosition, MoveAfterSetboardIsAnswered) {
  proc_t p = harness_start({"-q", "-e"}, true);
  ASSERT_TRUE(harness_expect(p, "White (1) : "));
  harness_send(p, "depth 2\n");
  ASSERT_TRUE(harness_expect(p, " : "));
  harness_send(p, "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n");
  ASSERT_TRUE(harness_expect(p, " : ")) << harness_rest(p);
  harness_send(p, "Bb5\n");
  EXPECT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "White (")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}

TEST(ConsolePosition, GoOnAWrongBoardIsRefused) {
  proc_t p = harness_start({"-q", "-e"}, true);
  ASSERT_TRUE(harness_expect(p, "White (1) : "));
  harness_send(p, "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n");
  ASSERT_TRUE(harness_expect(p, "Board is wrong!\n")) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, " : "));
  harness_send(p, "go\n");
  ASSERT_TRUE(harness_expect(p, "Board is wrong!\n")) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, " : ")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}
