// Perft of the front end's generator and legality filter on the standard positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/common.h"
#include "position.h"

using namespace frontend;

namespace {

struct PerftCase {
  std::string fen;
  int depth;
  uint64_t nodes;
};

// Published counts up to `max_nodes` (deeper ones belong to the bench).
std::vector<PerftCase> LoadCases(uint64_t max_nodes) {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(ZELVAN_TEST_DATA) + "/perft.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("fen\t", 0) == 0) continue;
    std::istringstream fields(line);
    PerftCase c;
    std::string depth, nodes;
    std::getline(fields, c.fen, '\t');
    std::getline(fields, depth, '\t');
    std::getline(fields, nodes, '\t');
    c.depth = std::stoi(depth);
    c.nodes = std::stoull(nodes);
    if (c.nodes <= max_nodes) cases.push_back(c);
  }
  return cases;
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
