// "zelvanchess -u" reads every command line whole, however long: a game of thousands of
// plies in one position line is set up and searched, not dropped for the previous position.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

TEST(UciLongInput, PositionLineOfThousandsOfPliesIsSearched) {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  ASSERT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));

  // 13,600 knight moves (68,000 characters) back to the start position, then a fool's mate
  // set-up in which White mates at once with d1h5; the start position has no such move.
  std::string line = "position startpos moves";
  for (int i = 0; i < 3400; i++) line += " g1f3 g8f6 f3g1 f6g8";
  line += " e2e4 f7f6 d2d4 g7g5\n";
  ASSERT_GT(line.size(), 65536u);
  harness_send(p, "position startpos moves e2e4\n");  // the position the engine had before
  harness_send(p, line);
  harness_send(p, "go depth 1\n");
  ASSERT_TRUE(harness_expect(p, "bestmove ", 20000)) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "\n"));
  std::string rest = p.out.substr(p.out.rfind("bestmove "));
  EXPECT_EQ(rest.substr(0, 13), "bestmove d1h5") << rest;

  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
}

}  // namespace
