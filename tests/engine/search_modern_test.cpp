// Both searches of the option "Search" under the same rules: mates and their distances, the
// fifty-move rule, positions without moves, limits, MultiPV and threads; the modern search's
// endgame knowledge; and the classic search left exactly as it was by a modern one.
#include "engine/search_modern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/search.h"
#include "engine/value.h"
#include "search_test_util.h"

using namespace engine;

namespace {

const char* const MIDDLEGAME =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Runs a "go" line on `fen` with a fresh table; returns the output.
std::string go(const char* fen, const std::string& line) {
  search_test::init_engine();
  board_from_fen(SearchInput->board, fen);
  go_param_t param;
  parse_go(line.c_str(), &param);
  search_set_limits(&param);
  trans_clear(Trans);
  search_test::capture_t capture;
  search_test::capture_begin(&capture);
  search();
  send_best_move();
  return search_test::capture_end(&capture);
}

std::string bestmove_of(const std::string& text) {
  size_t at = text.rfind("bestmove ");
  if (at == std::string::npos) return "";
  size_t end = text.find_first_of(" \n", at + 9);
  return text.substr(at + 9, end - at - 9);
}

bool is_legal(const char* fen, const std::string& text) {
  board_t board[1];
  board_from_fen(board, fen);
  list_t legal[1];
  gen_legal_moves(legal, board);
  int move = move_from_string(text.c_str(), board);
  return move != MOVE_NONE && list_contain(legal, move);
}

// The thread count the tests run with (ZELVAN_TEST_THREADS, see search_test_util.h).
const char* default_threads() {
  const char* threads = getenv("ZELVAN_TEST_THREADS");
  return threads != nullptr ? threads : "1";
}

class BothSearches : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    search_test::init_engine();
    option_set("Search", GetParam());
  }
  void TearDown() override {
    option_set("Search", "Classic");
    option_set("MultiPV", "1");
    option_set("Threads", default_threads());
  }
};

TEST_P(BothSearches, MatesAreFoundWithTheirDistances) {
  struct {
    const char* fen;
    int depth;
    int value;
    const char* move;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, VALUE_MATE - 1, "a1a8"},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 5, VALUE_MATE - 3,
       "d5f6"},
      {"8/8/8/8/8/2k5/8/K1q5 w - - 0 1", 3, -VALUE_MATE + 2, nullptr},
      // Mate in three with a quiet first move.
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 7, VALUE_MATE - 5, "f6a6"},
  };
  for (const auto& c : cases) {
    std::string text = go(c.fen, "go depth " + std::to_string(c.depth));
    EXPECT_EQ(SearchMain->best->value, c.value) << c.fen << "\n" << text;
    if (c.move != nullptr) {
      EXPECT_EQ(bestmove_of(text), c.move) << c.fen;
    }
  }
}

TEST_P(BothSearches, FiftyMoveRuleAndPositionsWithoutMoves) {
  // The ninety-ninth reversible ply: every move but a mate ends in a draw.
  go("8/8/8/4k3/8/8/8/KQ6 w - - 99 80", "go depth 6");
  EXPECT_EQ(SearchMain->best->value, 0);
  go("8/8/8/4k3/8/8/8/KQ6 w - - 0 80", "go depth 6");
  EXPECT_GT(SearchMain->best->value, 500);
  // Mated and stalemated at the root: the protocol's null move.
  std::string text =
      go("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "go depth 5");
  EXPECT_EQ(bestmove_of(text), "0000") << text;
  text = go("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 5");
  EXPECT_EQ(bestmove_of(text), "0000") << text;
  // A single legal move: four iterations.
  text = go("7k/8/8/8/8/8/6q1/7K w - - 0 1", "go depth 30");
  EXPECT_EQ(bestmove_of(text), "h1g2");
  EXPECT_NE(text.find("\ninfo depth 4 seldepth"), std::string::npos) << text;
  EXPECT_EQ(text.find("\ninfo depth 5\n"), std::string::npos) << text;
}

TEST_P(BothSearches, LimitsAndSearchMoves) {
  std::string text = go(MIDDLEGAME, "go depth 7");
  EXPECT_NE(text.find("\ninfo depth 7 seldepth"), std::string::npos);
  EXPECT_EQ(text.find("\ninfo depth 8\n"), std::string::npos);
  EXPECT_TRUE(is_legal(MIDDLEGAME, bestmove_of(text))) << text;

  // Reached, and not run far past (helper threads, when there are some, count in steps).
  go(MIDDLEGAME, "go nodes 30000");
  EXPECT_GE(SearchMain->current->nodes_all, 30000 - 1000);
  EXPECT_LE(SearchMain->current->nodes_all, 30000 + 30000 / 4);

  text = go(MIDDLEGAME, "go depth 6 searchmoves a2a3 g2g3");
  std::string move = bestmove_of(text);
  EXPECT_TRUE(move == "a2a3" || move == "g2g3") << text;

  // "go mate 2" is a depth limit of three plies.
  text = go("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "go mate 2");
  EXPECT_EQ(bestmove_of(text), "d5f6");
  EXPECT_EQ(text.find("\ninfo depth 4\n"), std::string::npos) << text;
}

TEST_P(BothSearches, MultiPvReportsDistinctExactLinesBestFirst) {
  option_set("MultiPV", "3");
  std::string text = go(MIDDLEGAME, "go depth 6");
  std::string first[3];
  int value[3] = {0, 0, 0};
  for (int k = 1; k <= 3; k++) {
    // The line of rank k sent at the end of the last iteration.
    std::string key = " multipv " + std::to_string(k) + " score cp ";
    size_t at = std::string::npos;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (line.rfind("info depth 6 ", 0) == 0 && line.find(key) != std::string::npos) at = start;
      start = end + 1;
    }
    ASSERT_NE(at, std::string::npos) << k << "\n" << text;
    at = text.find(key, at);
    value[k - 1] = std::stoi(text.substr(at + key.size()));
    size_t pv = text.find(" pv ", at);
    first[k - 1] = text.substr(pv + 4, text.find_first_of(" \n", pv + 4) - pv - 4);
  }
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  EXPECT_NE(first[0], first[2]);
  EXPECT_GE(value[0], value[1]);
  EXPECT_GE(value[1], value[2]);
  EXPECT_EQ(bestmove_of(text), first[0]);
}

TEST_P(BothSearches, SeveralThreadsPlayALegalMove) {
  option_set("Threads", "3");
  for (const char* fen : {MIDDLEGAME, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                          "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1"}) {
    std::string text = go(fen, "go depth 8");
    EXPECT_TRUE(is_legal(fen, bestmove_of(text))) << fen << "\n" << text;
    EXPECT_NE(text.find("\ninfo depth 8 seldepth"), std::string::npos) << text;
    EXPECT_GT(SearchMain->current->nodes_all, SearchMain->current->nodes) << fen;
  }
}

TEST_P(BothSearches, OneThreadIsDeterministic) {
  option_set("Threads", "1");
  go(MIDDLEGAME, "go depth 8");
  int64_t nodes = SearchMain->current->nodes;
  int move = SearchMain->best->move;
  go(MIDDLEGAME, "go depth 8");
  EXPECT_EQ(SearchMain->current->nodes, nodes);
  EXPECT_EQ(SearchMain->best->move, move);
}

INSTANTIATE_TEST_SUITE_P(Search, BothSearches, ::testing::Values("Classic", "Modern"));

TEST(ModernSearch, ClassicIsUnchangedAfterAModernSearch) {
  search_test::init_engine();
  option_set("Threads", "1");
  go(MIDDLEGAME, "go depth 7");
  int64_t classic = SearchMain->current->nodes;
  option_set("Search", "Modern");
  go(MIDDLEGAME, "go depth 7");
  int64_t modern = SearchMain->current->nodes;
  option_set("Search", "Classic");
  go(MIDDLEGAME, "go depth 7");
  EXPECT_EQ(SearchMain->current->nodes, classic);
  EXPECT_NE(modern, classic);
  option_set("Threads", default_threads());
}

TEST(ModernSearch, ShallowTreesAreSmallerThanTheClassicOnes) {
  search_test::init_engine();
  option_set("Threads", "1");
  go(MIDDLEGAME, "go depth 9");
  int64_t classic = SearchMain->current->nodes;
  option_set("Search", "Modern");
  go(MIDDLEGAME, "go depth 9");
  int64_t modern = SearchMain->current->nodes;
  option_set("Search", "Classic");
  option_set("Threads", default_threads());
  EXPECT_LT(modern * 2, classic);
}

int modern_value(const char* fen) {
  search_test::init_engine();
  option_set("Search", "Modern");
  modern_init();
  board_t board[1];
  board_from_fen(board, fen);
  int value = modern_eval(SearchMain, board);
  option_set("Search", "Classic");
  return value;
}

TEST(ModernSearch, WonScoresShrinkWithTheFiftyMoveCounter) {
  int fresh = modern_value("8/8/4k3/8/3K4/8/3R4/8 w - - 0 60");
  int late = modern_value("8/8/4k3/8/3K4/8/3R4/8 w - - 80 100");
  int later = modern_value("8/8/4k3/8/3K4/8/3R4/8 w - - 98 109");
  EXPECT_GT(fresh, 300);
  EXPECT_LT(late, fresh);
  EXPECT_LT(later, late);
  EXPECT_GT(later, 0);
}

TEST(ModernSearch, WrongBishopWithARookPawnIsADraw) {
  struct {
    const char* fen;
    bool draw;
  } cases[] = {
      // The light bishop cannot cover h8 with the king in front: a draw, with or without a
      // defending pawn ahead of the pawns and however many pawns.
      {"7k/8/8/7P/8/8/8/3B2K1 w - - 0 1", true},
      {"7k/8/7p/7P/8/8/8/3B2K1 w - - 0 1", true},
      {"6k1/8/8/7P/7P/8/8/3B2K1 b - - 0 1", true},
      {"k7/8/8/P7/8/8/8/2B3K1 w - - 0 1", true},
      {"2b3k1/8/8/8/8/p7/8/K7 w - - 0 1", true},  // Black's pawn, White's king in the corner
      // The bishop that covers the corner, the king away from it, or a pawn elsewhere: a win.
      {"7k/8/8/7P/8/8/8/2B3K1 w - - 0 1", false},
      {"8/8/8/2k4P/8/8/8/3B2K1 w - - 0 1", false},
      {"7k/8/8/6PP/8/8/8/3B2K1 w - - 0 1", false},
  };
  for (const auto& c : cases) {
    int value = modern_value(c.fen);
    board_t board[1];
    board_from_fen(board, c.fen);
    int strong = value >= 0 ? value : -value;
    if (c.draw) {
      EXPECT_LE(strong, 20) << c.fen;
    } else {
      EXPECT_GT(strong, 200) << c.fen;
    }
  }
}

}  // namespace
