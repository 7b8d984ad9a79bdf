// The adapter at play time through the real binary in xboard mode: hints without a book.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/harness.h"

namespace {

// A scratch directory removed when the test ends.
struct scratch_t {
  std::string dir = harness_tempdir();
  ~scratch_t() { std::filesystem::remove_all(dir); }
};

proc_t start_xboard(const std::string& dir) {
  proc_t p = harness_start({"-x"}, false, dir);
  harness_send(p, "xboard\nprotover 2\n");
  EXPECT_TRUE(harness_expect(p, "feature done=1")) << p.out;
  return p;
}

}  // namespace

// With no book a hint still comes: from a short search at the start, and after the engine's
// move from the reply it expects; the game goes on as before.
TEST(AdapterPlay, HintWithoutABook) {
  scratch_t scratch;
  proc_t p = start_xboard(scratch.dir);
  harness_send(p, "new\nhint\nping 1\n");
  ASSERT_TRUE(harness_expect(p, "Hint: ")) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "pong 1")) << harness_rest(p);
  harness_send(p, "st 1\nusermove e2e4\n");
  ASSERT_TRUE(harness_expect(p, "My move is : ")) << harness_rest(p);
  harness_send(p, "hint\nping 2\n");
  ASSERT_TRUE(harness_expect(p, "Hint: ")) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "pong 2")) << harness_rest(p);
  harness_send(p, "usermove d2d4\n");
  ASSERT_TRUE(harness_expect(p, "My move is : ")) << harness_rest(p);
  harness_quit(p);
}

// A draw offer in a dead-drawn ending is accepted; one in a won ending gets no answer.
TEST(AdapterPlay, DrawOfferAnsweredOnlyInADrawnEnding) {
  scratch_t scratch;
  proc_t p = start_xboard(scratch.dir);
  harness_send(p,
               "new\nforce\nsetboard 8/8/4k3/8/8/3QK3/8/8 b - - 0 1\ndraw\nping 1\n"
               "setboard 8/8/4kn2/8/8/3BK3/8/8 w - - 0 1\ndraw\nping 2\n");
  ASSERT_TRUE(harness_expect(p, "pong 1\n")) << harness_rest(p);
  EXPECT_EQ(p.out.substr(0, p.seen).find("offer draw"), std::string::npos) << p.out;
  ASSERT_TRUE(harness_expect(p, "offer draw\npong 2\n")) << harness_rest(p);
  harness_quit(p);
}
