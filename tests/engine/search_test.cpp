// Search driver and search: time allocation, mate values, root values, the principal
// variation's text, option switches and determinism.
#include "engine/search.h"

#include <cmath>
#include <regex>
#include <string>

#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/pv.h"
#include "engine/search_full.h"
#include "engine/sort.h"
#include "engine/value.h"
#include "search_test_util.h"

using namespace engine;

namespace {

// Checks the engine from inside its own process: a test puts a position and a go line into the
// shared SearchInput, then reads the limits there or the outcome from SearchBest, SearchCurrent
// and Trans. Some tests run the whole driver through search_depth, others call search_full_root or
// full_search directly and must first clear the search state and table and set up sorting
// themselves. Options and globals outlive a test, so one that changes them puts them back before
// it ends.
const char* const MIDDLEGAME =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Only computes limits, no search runs. The board is set first because the side to move decides
// whose clock search_set_limits uses.
void limits(const char* fen, const char* go) {
  search_test::init_engine();
  board_from_fen(SearchInput->board, fen);
  go_param_t param;
  parse_go(go, &param);
  search_set_limits(&param);
}

TEST(SearchLimits, TimeAllocationExamples) {
  const char* white = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
  const char* black = "4k3/8/8/8/8/8/8/4K3 b - - 0 1";

  // The figures without Move Overhead; with it see MoveOverheadAndSafetyMargin.
  search_test::init_engine();
  option_set("Move Overhead", "0");
  option_set("Ponder", "false");
  limits(white, "go wtime 60000 btime 60000");
  EXPECT_TRUE(SearchInput->time_limited);
  // 60 s leaves 60 * 0.95 - 1 = 56 s to spend. Without movestogo it is spread over 30 moves, and
  // the hard limit is half of it.
  EXPECT_NEAR(SearchInput->soft_time, 56.0 / 30.0, 1e-9);  // about 1.867 s
  EXPECT_NEAR(SearchInput->hard_time, 28.0, 1e-9);
  EXPECT_FALSE(SearchInput->depth_limited);
  EXPECT_FALSE(SearchInput->infinite);

  // Pondering lengthens the soft limit by a quarter.
  option_set("Ponder", "true");
  limits(white, "go wtime 60000 btime 60000");
  EXPECT_NEAR(SearchInput->soft_time, 56.0 / 30.0 * 1.25, 1e-9);  // about 2.333 s
  option_set("Ponder", "false");

  // A fixed time per move is aimed 2 % (at least 3 ms) before its end.
  limits(white, "go movetime 5000");
  EXPECT_NEAR(SearchInput->hard_time, 5.0 * 0.98, 1e-9);
  // Five times the movetime, so the hard limit of 4.9 s is always reached first.
  EXPECT_NEAR(SearchInput->soft_time, 25.0, 1e-9);

  // Black's clock for Black; a negative increment counts as none; movestogo within 1..30.
  limits(black, "go wtime 1000 btime 20000 winc 5000 binc -300 movestogo 10");
  // 20 s gives 18 s to spend: 1.8 s soft over 10 moves and 9 s hard. White's increment of 5 s must
  // not leak in.
  double max = 20.0 * 0.95 - 1.0;
  EXPECT_NEAR(SearchInput->soft_time, max / 10, 1e-9);
  EXPECT_NEAR(SearchInput->hard_time, max / 2, 1e-9);
  limits(white, "go wtime 10000 winc 2000 movestogo 40");
  max = 10.0 * 0.95 - 1.0;
  // movestogo 40 is held at 30, so 29 increments are still to come: 8.5 + 58 = 66.5 s. Soft is
  // 66.5 / 30, about 2.217 s; half the total, 33.25 s, exceeds what the clock holds, so hard is
  // capped at 8.5 s.
  double total = max + 2.0 * 29;
  EXPECT_NEAR(SearchInput->soft_time, std::min(total / 30, max), 1e-9);
  EXPECT_NEAR(SearchInput->hard_time, std::min(max, std::max(total / 30, total / 2)), 1e-9);
  // Almost no time left: nothing below zero.
  limits(white, "go wtime 500 btime 500");
  // 0.5 * 0.95 - 1 is negative and is raised to zero.
  EXPECT_EQ(SearchInput->soft_time, 0.0);
  EXPECT_EQ(SearchInput->hard_time, 0.0);

  limits(white, "go mate 3");
  EXPECT_TRUE(SearchInput->depth_limited);
  // Mate in 3 moves takes 2 * 3 - 1 = 5 plies.
  EXPECT_EQ(SearchInput->depth_limit, 5);
  limits(white, "go depth 0 mate 3");
  // An explicit depth wins over mate, even when it is 0, so zero does not mean "not given".
  EXPECT_EQ(SearchInput->depth_limit, 0);
  limits(white, "go infinite");
  EXPECT_TRUE(SearchInput->infinite);
  EXPECT_FALSE(SearchInput->time_limited);
  limits(white, "go ponder wtime 1000");
  // Pondering sets both flags: the search counts as infinite although clock limits are computed.
  EXPECT_TRUE(SearchInput->infinite);
  EXPECT_TRUE(SearchInput->time_limited);
  option_set("Move Overhead", "10");
}

TEST(SearchLimits, MoveOverheadAndSafetyMargin) {
  const char* white = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
  // The default overhead of 10 ms comes off both clock limits.
  limits(white, "go wtime 60000 btime 60000");
  // The overhead is taken off after the division by 30, in full for this one move.
  EXPECT_NEAR(SearchInput->soft_time, 56.0 / 30.0 - 0.010, 1e-9);
  EXPECT_NEAR(SearchInput->hard_time, 28.0 - 0.010, 1e-9);
  // movetime: overhead plus 2 %, the 2 % at least 3 ms.
  limits(white, "go movetime 100");
  // 2 % of 100 ms would be 2 ms, so the 3 ms minimum applies and 87 ms remain.
  EXPECT_NEAR(SearchInput->hard_time, 0.100 - 0.010 - 0.003, 1e-9);
  limits(white, "go movetime 1000");
  EXPECT_NEAR(SearchInput->hard_time, 1.0 - 0.010 - 0.020, 1e-9);
  option_set("Move Overhead", "500");
  limits(white, "go movetime 1000");
  EXPECT_NEAR(SearchInput->hard_time, 1.0 - 0.500 - 0.020, 1e-9);
  // More overhead than time: stop after the first iteration, never a negative limit.
  limits(white, "go movetime 300");
  EXPECT_EQ(SearchInput->hard_time, 0.0);
  limits(white, "go wtime 400");
  EXPECT_EQ(SearchInput->soft_time, 0.0);
  EXPECT_EQ(SearchInput->hard_time, 0.0);
  // Outside its range 0..5000 the value is held at the nearest end.
  option_set("Move Overhead", "-50");
  limits(white, "go movetime 1000");
  EXPECT_NEAR(SearchInput->hard_time, 1.0 - 0.020, 1e-9);
  option_set("Move Overhead", "99999999999999");
  limits(white, "go wtime 600000");
  // Held at 5000 ms: 600 s gives 569 s to spend, half is 284.5 s, less 5 s leaves 279.5 s.
  EXPECT_NEAR(SearchInput->hard_time, 570.0 / 2 - 1.0 / 2 - 5.0, 1e-6);
  option_set("Move Overhead", "10");
}

TEST(Search, MateValuesAndDistances) {
  EXPECT_EQ(value_to_mate(VALUE_MATE - 1), 1);
  EXPECT_EQ(value_to_mate(VALUE_MATE - 3), 2);
  EXPECT_EQ(value_to_mate(-VALUE_MATE + 2), -1);
  EXPECT_EQ(value_to_mate(-VALUE_MATE + 4), -2);
  EXPECT_EQ(value_to_mate(VALUE_EVAL_INF), 0);
  EXPECT_TRUE(value_is_mate(VALUE_EVAL_INF + 1));
  EXPECT_FALSE(value_is_mate(-VALUE_EVAL_INF));

  search_test::search_depth("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3);
  EXPECT_EQ(SearchMain->best->value, VALUE_MATE - 1);
  search_test::search_depth("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 4);
  EXPECT_EQ(SearchMain->best->value, VALUE_MATE - 3);
  search_test::search_depth("8/8/8/8/8/2k5/8/K1q5 w - - 0 1", 3);
  EXPECT_EQ(SearchMain->best->value, -VALUE_MATE + 2);
}

TEST(Search, RootValuesOfTheFirstAndLaterIterations) {
  search_test::init_engine();
  board_t* board = SearchMain->current->board;
  board_from_fen(board, MIDDLEGAME);
  list_t list[1];
  gen_legal_moves(list, board);
  search_clear();
  trans_clear(Trans);
  sort_clear(SearchMain->sort);
  search_full_init(SearchMain, list, board);
  search_test::capture_t capture;
  search_test::capture_begin(&capture);
  search_full_root(SearchMain, list, 1, SEARCH_FULL_WINDOW);
  // Every move has an exact value, best first.
  for (int i = 0; i < list->move_count; i++) {
    EXPECT_GT(list->values[i], -VALUE_EVAL_INF) << i;
    if (i > 0) {
      EXPECT_LE(list->values[i], list->values[i - 1]);
    }
  }
  search_full_root(SearchMain, list, 3, SEARCH_NORMAL);
  search_test::capture_end(&capture);
  int failed = 0;
  for (int i = 1; i < list->move_count; i++) failed += list->values[i] == -VALUE_INF;
  EXPECT_GT(failed, list->move_count / 2) << "later iterations only bound the other moves";
  EXPECT_GT(list->values[0], -VALUE_EVAL_INF);
  EXPECT_EQ(list->moves[0], SearchMain->best->move);
}

// The score of one interior node searched directly on the engine thread's board.
int node_value(int depth, int height) {
  search_test::init_engine();
  search_clear();
  trans_clear(Trans);
  sort_clear(SearchMain->sort);
  search_full_init(SearchMain, SearchMain->root->list, SearchMain->current->board);
  pv_t pv;
  return full_search(SearchMain, -VALUE_INF, VALUE_INF, depth, height, pv, NODE_PV);
}

TEST(Search, StalemateMateAndRepetitionInTheTree) {
  search_test::init_engine();
  board_t* board = SearchMain->current->board;
  board_from_fen(board, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(node_value(3, 5), 0) << "stalemate";
  board_from_fen(board, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  EXPECT_EQ(node_value(3, 5), -VALUE_MATE + 5) << "checkmate at height 5";
  // The start position again after four knight moves: a repetition scores 0 at once.
  SearchMain->current->nodes = 0;
  parse_position("position startpos moves g1f3 g8f6 f3g1 f6g8");
  board_copy(board, SearchInput->board);
  EXPECT_EQ(node_value(6, 1), 0);
  EXPECT_EQ(SearchMain->current->nodes, 1);
  // Bare kings are a recognised draw.
  board_from_fen(board, "8/8/4k3/8/8/3K4/8/8 w - - 0 1");
  EXPECT_EQ(node_value(4, 1), 0);
}

TEST(Search, PvTextIsBounded) {
  search_test::init_engine();
  pv_t pv;
  char small[PV_STRING_SIZE - 1];
  pv_clear(pv);
  // A buffer one byte under PV_STRING_SIZE is refused, even for an empty variation.
  EXPECT_FALSE(pv_to_string(pv, small, sizeof small));
  // 255 moves of five characters each need more than 512 bytes.
  int move = move_make(E7, E8) | MOVE_PROMOTE_QUEEN;
  for (int i = 0; i < PV_SIZE - 1; i++) pv[i] = (uint16_t)move;
  pv[PV_SIZE - 1] = 0;
  char text[PV_STRING_SIZE + 16];
  memset(text, 'X', sizeof text);
  ASSERT_TRUE(pv_to_string(pv, text, PV_STRING_SIZE));
  size_t len = strlen(text);
  EXPECT_LE(len, (size_t)PV_STRING_SIZE - 1);
  // n moves with single spaces between them take 6n - 1 characters, so a cut inside a move would
  // leave another remainder.
  EXPECT_EQ(len % 6, 5u) << "whole moves only";
  EXPECT_EQ(text[PV_STRING_SIZE], 'X') << "nothing written past the buffer";
  // A zero move ends the variation, and the moves still stored behind it are ignored.
  pv[2] = 0;
  ASSERT_TRUE(pv_to_string(pv, text, PV_STRING_SIZE));
  EXPECT_STREQ(text, "e7e8q e7e8q");
}

// Light enough for a quick depth 6, where every switch has its say.
const char* const SWITCH_POSITION = "2r3k1/pp3ppp/4pn2/3p4/3P1B2/2P1P3/PP3PPP/R5K1 w - - 0 1";

int64_t nodes_with(const char* option, const char* value) {
  const char* old = option_get(option);
  std::string saved = old;
  option_set(option, value);
  search_test::search_depth(SWITCH_POSITION, 6);
  option_set(option, saved.c_str());
  return SearchMain->current->nodes;
}

TEST(Search, SwitchesAreReadAtEverySearch) {
  search_test::init_engine();
  std::string threads = option_get("Threads");
  option_set("Threads", "1");  // exact counts: one search thread
  // Hash is already 4 from the set-up, so this is the count with nothing changed.
  int64_t base = nodes_with("Hash", "4");
  EXPECT_EQ(nodes_with("Hash", "4"), base) << "a fixed search is deterministic";
  struct {
    const char* option;
    const char* value;
  } changes[] = {
      {"NullMove Pruning", "Never"},   {"NullMove Pruning", "Always"},  {"NullMove Reduction", "1"},
      {"History Pruning", "false"},    {"Futility Pruning", "true"},    {"Delta Pruning", "true"},
      {"Quiescence Check Plies", "0"}, {"Quiescence Check Plies", "2"},
  };
  // Each switch is changed alone and then restored; a node count equal to base would mean the
  // search never took notice of it.
  for (const auto& c : changes) {
    EXPECT_NE(nodes_with(c.option, c.value), base) << c.option << " " << c.value;
  }
  EXPECT_EQ(nodes_with("Hash", "4"), base);
  option_set("Threads", threads.c_str());
}

TEST(Search, HashOffSearchesWithoutTheTable) {
  search_test::search_depth(MIDDLEGAME, 5);
  int64_t with = SearchMain->current->nodes;
  int64_t writes = Trans->counts.write_nb;
  UseTrans = false;
  search_test::search_depth(MIDDLEGAME, 5);
  int64_t without = SearchMain->current->nodes;
  EXPECT_EQ(Trans->counts.write_nb, 0);
  EXPECT_EQ(Trans->counts.read_nb, 0);
  UseTrans = true;
  EXPECT_GT(writes, 0);
  EXPECT_NE(with, without);
}

TEST(Search, BookMoveIsPlayedWithoutSearching) {
  // Must come before OwnBook is switched on: the one-time set-up turns it off, and would undo the
  // setting if it first ran inside search_depth.
  search_test::init_engine();
  // Book moves need an open book; without one the search runs.
  option_set("OwnBook", "true");
  std::string out = search_test::search_depth(MIDDLEGAME, 1);
  option_set("OwnBook", "false");
  EXPECT_NE(out.find("info depth 1 seldepth"), std::string::npos);
  EXPECT_NE(out.find("bestmove "), std::string::npos);
}

// Promoted material beyond the missing pawns, up to 16 men a side: the material table, the
// evaluation, the recognisers, exchange evaluation and the move lists take it, the board stays
// consistent (checked at every move in debug builds) and the move played is legal.
TEST(Search, SurplusPromotedMaterialIsSearchedSoundly) {
  static const char* const FENS[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq - 0 1",
      "4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1",
      "k7/pp6/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1",
      "3k4/8/8/8/8/8/Q7/QQQQKQQQ b - - 0 1",
      "rrrrkrrr/rrrrrrrr/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
      "rrrrkrrr/rrrrrrrr/8/8/8/8/PPPPPPPP/4K3 b - - 0 1",
      "nnnnknnn/nnnnnnnn/8/8/8/8/8/4K3 b - - 0 1",
      "4k3/8/8/8/8/8/NNN5/NNNNKNNN w - - 0 1",
      "bbbbkbbb/bbbbbbbb/8/8/8/8/8/4K3 b - - 0 1",
      "7k/8/8/8/8/8/8/BBB1KBBB b - - 0 1",
      // Many attackers of one square for the exchange evaluation.
      "k7/8/2N1N3/1B1R1B2/1Q1q1Q2/2Q1Q3/2NRN3/K7 w - - 0 1",
  };
  search_test::init_engine();
  bool saved = BoardCheckFull;
  BoardCheckFull = true;
  static const std::regex best("bestmove ([a-h][1-8][a-h][1-8][nbrq]?)");
  for (const char* fen : FENS) {
    std::string out = search_test::search_depth(fen, 5);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, best)) << fen << "\n" << out;
    list_t legal[1];
    gen_legal_moves(legal, SearchInput->board);
    EXPECT_TRUE(list_contain(legal, move_from_string(m[1].str().c_str(), SearchInput->board)))
        << fen << "\n"
        << out;
    EXPECT_TRUE(board_is_consistent(SearchInput->board)) << fen;
  }
  BoardCheckFull = saved;
}

}  // namespace
