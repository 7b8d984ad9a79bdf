// A hint asked for at once, while the engine may still be starting up, is answered: in
// xboard mode before the answer to a later ping, at the console before the next prompt.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

TEST(Hint, AskedAtOnceAfterStartIsAnswered) {
  proc_t x = harness_start({"-x"});
  harness_send(x, "xboard\nprotover 2\nhint\nping 1\n");
  ASSERT_TRUE(harness_expect(x, "\nHint: ")) << x.out;
  EXPECT_TRUE(harness_expect(x, "pong 1\n")) << x.out;
  harness_send(x, "quit\n");
  EXPECT_EQ(harness_wait(x), 0);

  std::string out;
  EXPECT_EQ(harness_run({"-q"}, "hint\nquit\n", out), 0);
  EXPECT_NE(out.find("Hint: "), std::string::npos) << out;
}

}  // namespace
