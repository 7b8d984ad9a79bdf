// Perft of the front end's generator and legality filter on the standard positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common.h"
#include "harness/perft_table.h"
#include "position.h"

using namespace frontend;

namespace {

using PerftCase = perft_case_t;

// Published counts up to `max_nodes` (deeper ones belong to the bench).
std::vector<PerftCase> LoadCases(uint64_t max_nodes) {
  return perft_table_read(std::string(ZELVAN_TEST_DATA) + "/perft.tsv", max_nodes);
}

TEST(FrontendPerft, StandardPositionsMatchPublishedCounts) {
  SetUpFrontend();
  std::vector<PerftCase> cases = LoadCases(700000);
  ASSERT_GE(cases.size(), 19u);
  int positions = 0;
  std::string last;
  for (const PerftCase& c : cases) {
    ASSERT_TRUE(SetFen(c.fen.c_str())) << c.fen;
    EXPECT_EQ(Perft(c.depth), c.nodes) << c.fen << " depth " << c.depth;
    EXPECT_EQ(GameCnt, -1) << "make/unmake left the game record changed";
    if (c.fen != last) positions++;
    last = c.fen;
  }
  EXPECT_EQ(positions, 6);
}

}  // namespace
