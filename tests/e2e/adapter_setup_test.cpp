// Set-up positions that break the set-up rule the three boards share are refused before the
// engine sees them: "zelvanchess -x" answers with the front end's error line and plays on (the
// adapter's own refusal of the same positions is in its unit tests).
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

TEST(AdapterSetup, TripleCheckIsRefusedAndTheProgramPlaysOn) {
  proc_t p = harness_start_xboard();
  ASSERT_FALSE(HasFailure()) << p.out;

  // Knight, pawn and rook all give check: no move leads to this position.
  harness_send(p, "force\nsetboard 7k/8/8/8/8/5n2/3p4/4K2r w - - 0 1\nping 1\n");
  ASSERT_TRUE(harness_expect(p, "pong 1\n")) << harness_rest(p);
  EXPECT_NE(p.out.find("telluser Board is wrong!\n"), std::string::npos) << p.out;

  // A double check is a position like any other: the only answer is a king move.
  harness_send(p, "setboard 4r2k/8/8/b7/8/8/8/4K3 w - - 0 1\nsd 2\ngo\n");
  ASSERT_TRUE(harness_expect(p, "My move is : e1")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << harness_rest(p);
}
