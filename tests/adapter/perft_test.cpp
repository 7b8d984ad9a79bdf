// Perft of the adapter's move generator against the published counts, and the notation round
// trips over the same trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/fen.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/san.h"
#include "harness/perft_table.h"
#include "support.h"

using namespace adapter;
using adapter_test::perft;

namespace {

using perft_case = perft_case_t;

std::vector<perft_case> read_perft_table() {
  return perft_table_read(ZELVAN_TEST_DATA "/perft.tsv");
}

// Counts kept small enough for a quick suite; deeper runs belong to the bench.
constexpr uint64_t QUICK_NODES = 1000000;

TEST(AdapterPerft, StandardPositionsMatchPublishedCounts) {
  std::vector<perft_case> cases = read_perft_table();
  ASSERT_FALSE(cases.empty());
  int positions = 0;
  std::string last_fen;
  for (const perft_case& c : cases) {
    if (c.nodes > QUICK_NODES) continue;
    board_t board = adapter_test::board_of(c.fen.c_str());
    EXPECT_EQ(perft(&board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    if (c.fen != last_fen) positions++;
    last_fen = c.fen;
  }
  EXPECT_EQ(positions, 6);
}

// Published Chess960 counts: castling with the rooks and kings on other files.
TEST(AdapterPerft, Chess960Positions) {
  struct {
    const char* fen;
    int depth;
    uint64_t nodes;
  } cases[] = {
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 4, 326672},
      {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 3, 18002},
      {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", 3, 10471},
  };
  option_set("Chess960", "true");
  for (const auto& c : cases) {
    board_t board = adapter_test::board_of(c.fen);
    EXPECT_EQ(perft(&board, c.depth), c.nodes) << c.fen;
  }
  option_set("Chess960", "false");
}

// Every legal move of every node to the given depth is written in SAN and in coordinates, and
// both texts read back as the same move.
void check_round_trips(const board_t* board, int depth, int* checked) {
  list_t list[1];
  gen_legal_moves(list, board);
  for (int i = 0; i < list_size(list); i++) {
    int move = list_move(list, i);
    char san[16], can[16];
    ASSERT_TRUE(move_to_san(move, board, san, sizeof san));
    ASSERT_TRUE(move_to_can(move, board, can, sizeof can));
    char fen[FEN_SIZE];
    board_to_fen(board, fen, sizeof fen);
    ASSERT_EQ(move_from_san(san, board), move) << fen << " SAN " << san;
    ASSERT_EQ(move_from_can(can, board), move) << fen << " coordinates " << can;
    ASSERT_EQ(move_from_san(can, board), move) << fen << " coordinates as SAN " << can;
    (*checked)++;
    board_t copy = *board;
    move_do(&copy, move);
    ASSERT_EQ(adapter_test::board_fault(&copy), "") << fen << " after " << can;
    if (depth > 1) check_round_trips(&copy, depth - 1, checked);
  }
}

TEST(AdapterNotation, RoundTripsOverPerftTrees) {
  std::vector<perft_case> cases = read_perft_table();
  // The Chess960 positions add castling onto rooks beside the king and on the b- and g-files.
  cases.push_back({"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", 960, 0});
  cases.push_back({"r3k1r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", 960, 0});
  std::string last_fen;
  for (const perft_case& c : cases) {
    if (c.fen == last_fen) continue;
    last_fen = c.fen;
    option_set("Chess960", c.depth == 960 ? "true" : "false");
    board_t board = adapter_test::board_of(c.fen.c_str());
    int checked = 0;
    // Three plies where the tree is small, two in the wide middle-game positions.
    int depth = perft(&board, 3) <= 20000 ? 3 : 2;
    check_round_trips(&board, depth, &checked);
    EXPECT_GT(checked, 0) << c.fen;
  }
  option_set("Chess960", "false");
}

}  // namespace
