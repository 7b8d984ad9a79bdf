// Perft on the standard positions, with the board's invariants and the check and legality
// generators verified at every node of the smaller trees.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/move_check.h"
#include "engine/move_evasion.h"
#include "engine/move_legal.h"
#include "engine_test.h"
#include "harness/perft_table.h"

using namespace engine;
using engine_test::fen_of;
using engine_test::move_text;

namespace {

std::vector<perft_case_t> read_perft_cases() {
  return perft_table_read(ZELVAN_TEST_DATA "/perft.tsv");
}

uint64_t perft(board_t* board, int depth) {
  list_t list;
  gen_legal_moves(&list, board);
  if (depth == 1) return (uint64_t)list.move_count;
  uint64_t nodes = 0;
  for (int i = 0; i < list.move_count; i++) {
    undo_t undo;
    move_do(board, list.moves[i], &undo);
    nodes += perft(board, depth - 1);
    move_undo(board, list.moves[i], &undo);
  }
  return nodes;
}

// Every derived field of the board against a recomputation from the squares.
void expect_consistent(const board_t* board) {
  ASSERT_TRUE(board_is_consistent(board)) << fen_of(board);
}

// Legality by making the move: the mover's king is not attacked afterwards, and a castling
// king does not start in check.
bool legal_by_making(int move, board_t* board) {
  if (move_is_castle(move) && board_is_check(board)) return false;
  int me = board->turn;
  undo_t undo;
  move_do(board, move, &undo);
  bool legal = !is_attacked(board, board->piece_list[me][0], me ^ 1);
  move_undo(board, move, &undo);
  return legal;
}

bool check_by_making(int move, board_t* board) {
  int me = board->turn;
  undo_t undo;
  move_do(board, move, &undo);
  bool check = is_attacked(board, board->piece_list[me ^ 1][0], me);
  move_undo(board, move, &undo);
  return check;
}

std::vector<int> sorted_moves(const list_t* list) {
  std::vector<int> moves(list->moves, list->moves + list->move_count);
  std::sort(moves.begin(), moves.end());
  return moves;
}

void expect_no_duplicates(const std::vector<int>& sorted) {
  ASSERT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
}

// The generators and predicates of a node against each other and against making the moves.
void expect_generators_agree(board_t* board) {
  list_t all, legal;
  gen_moves(&all, board);
  gen_legal_moves(&legal, board);
  std::vector<int> expected;
  for (int i = 0; i < all.move_count; i++) {
    if (legal_by_making(all.moves[i], board)) expected.push_back(all.moves[i]);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<int> got = sorted_moves(&legal);
  expect_no_duplicates(got);
  ASSERT_EQ(got, expected) << fen_of(board);

  // Captures and quiet moves split gen_moves exactly.
  list_t captures, quiet;
  gen_captures(&captures, board);
  gen_quiet_moves(&quiet, board);
  std::vector<int> split = sorted_moves(&captures);
  std::vector<int> quiet_sorted = sorted_moves(&quiet);
  split.insert(split.end(), quiet_sorted.begin(), quiet_sorted.end());
  std::sort(split.begin(), split.end());
  ASSERT_EQ(split, sorted_moves(&all)) << fen_of(board);
  for (int i = 0; i < captures.move_count; i++) {
    ASSERT_TRUE(move_is_tactical(captures.moves[i], board));
  }
  for (int i = 0; i < quiet.move_count; i++) {
    ASSERT_FALSE(move_is_tactical(quiet.moves[i], board));
    ASSERT_TRUE(quiet_is_pseudo(quiet.moves[i], board)) << move_text(quiet.moves[i]);
  }
  for (int i = 0; i < all.move_count; i++) {
    ASSERT_TRUE(move_is_pseudo(all.moves[i], board)) << move_text(all.moves[i]);
  }

  attack_t attack;
  attack_set(&attack, board);
  ASSERT_TRUE(attack_is_ok(&attack));
  ASSERT_EQ(attack.checker_count != 0, board_is_check(board));
  ASSERT_EQ(board_is_mate(board), attack.checker_count != 0 && legal.move_count == 0);
  ASSERT_EQ(board_is_stalemate(board), attack.checker_count == 0 && legal.move_count == 0);

  if (attack.checker_count != 0) {
    ASSERT_EQ(legal_evasion_exist(board, &attack), legal.move_count != 0);
    list_t evasions, pseudo;
    gen_legal_evasions(&evasions, board, &attack);
    ASSERT_EQ(sorted_moves(&evasions), expected) << fen_of(board);
    // Pseudo evasions hold every legal one and only pseudo-legal moves.
    gen_pseudo_evasions(&pseudo, board, &attack);
    std::vector<int> pseudo_sorted = sorted_moves(&pseudo);
    expect_no_duplicates(pseudo_sorted);
    ASSERT_TRUE(std::includes(pseudo_sorted.begin(), pseudo_sorted.end(), expected.begin(),
                              expected.end()));
    for (int move : pseudo_sorted) ASSERT_TRUE(list_contain(&all, move)) << move_text(move);
  } else {
    for (int i = 0; i < all.move_count; i++) {
      int move = all.moves[i];
      ASSERT_EQ(pseudo_is_legal(move, board), legal_by_making(move, board)) << move_text(move);
    }
    // Quiet checks are pseudo-legal: compared on the legal moves, and each one generated is
    // a quiet move of the position.
    list_t checks;
    gen_quiet_checks(&checks, board);
    std::vector<int> got_checks = sorted_moves(&checks);
    expect_no_duplicates(got_checks);
    std::vector<int> got_legal_checks;
    for (int move : got_checks) {
      ASSERT_TRUE(list_contain(&quiet, move)) << move_text(move);
      if (legal_by_making(move, board)) got_legal_checks.push_back(move);
    }
    std::vector<int> expected_checks;
    for (int i = 0; i < quiet.move_count; i++) {
      int move = quiet.moves[i];
      if (legal_by_making(move, board) && check_by_making(move, board)) {
        expected_checks.push_back(move);
      }
    }
    std::sort(expected_checks.begin(), expected_checks.end());
    ASSERT_EQ(got_legal_checks, expected_checks) << fen_of(board);
  }
  for (int i = 0; i < legal.move_count; i++) {
    int move = legal.moves[i];
    ASSERT_EQ(move_is_check(move, board), check_by_making(move, board))
        << fen_of(board) << " " << move_text(move);
  }
}

// Everything but the unused part of the key stack.
bool same_board(const board_t* a, const board_t* b) {
  if (memcmp(a, b, offsetof(board_t, key_stack)) != 0) return false;
  return memcmp(a->key_stack, b->key_stack, sizeof(uint64_t) * (size_t)a->stack_size) == 0;
}

uint64_t perft_checked(board_t* board, int depth) {
  expect_consistent(board);
  expect_generators_agree(board);
  if (testing::Test::HasFatalFailure() || depth == 0) return 1;
  list_t list;
  gen_legal_moves(&list, board);
  uint64_t nodes = 0;
  static board_t before[16];
  for (int i = 0; i < list.move_count; i++) {
    memcpy(&before[depth], board, offsetof(board_t, key_stack));
    memcpy(before[depth].key_stack, board->key_stack, sizeof(uint64_t) * board->stack_size);
    undo_t undo;
    move_do(board, list.moves[i], &undo);
    nodes += perft_checked(board, depth - 1);
    move_undo(board, list.moves[i], &undo);
    if (!same_board(board, &before[depth])) {
      ADD_FAILURE() << "unmake of " << move_text(list.moves[i]) << " in " << fen_of(board);
      return nodes;
    }
    if (testing::Test::HasFatalFailure()) return nodes;
  }
  return nodes;
}

}  // namespace

TEST(EnginePerft, StandardPositionsMatchPublishedCounts) {
  static board_t board;
  engine_test::init_tables();
  int checked = 0;
  for (const perft_case_t& c : read_perft_cases()) {
    if (c.nodes > 1000000) continue;  // deeper runs belong to the bench
    board_from_fen(&board, c.fen.c_str());
    EXPECT_EQ(perft(&board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    checked++;
  }
  EXPECT_GE(checked, 18);
}

TEST(EnginePerft, InvariantsAndGeneratorsHoldAtEveryNode) {
  static board_t board;
  engine_test::init_tables();
  // The deepest tree of each position that stays small; the shallower ones are inside it.
  std::vector<perft_case_t> trees;
  for (const perft_case_t& c : read_perft_cases()) {
    if (c.nodes > 50000) continue;
    if (!trees.empty() && trees.back().fen == c.fen) {
      trees.back() = c;
    } else {
      trees.push_back(c);
    }
  }
  EXPECT_EQ(trees.size(), 6u);
  for (const perft_case_t& c : trees) {
    board_from_fen(&board, c.fen.c_str());
    // Leaves are counted as nodes at depth 0, so the count is the published one.
    EXPECT_EQ(perft_checked(&board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    if (HasFatalFailure()) return;
  }
}

TEST(EnginePerft, PromotionsCastlingAndEnPassantTrees) {
  // Small positions that reach under-promotions, castling rights lost by capture, and
  // en-passant captures with pins, checked at every node.
  static const struct {
    const char* fen;
    int depth;
    uint64_t nodes;
  } cases[] = {
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, 13744},
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 3, 528},
      {"8/2k5/8/KPp4r/8/8/8/8 w - c6 0 1", 3, 154},
  };
  static board_t board;
  engine_test::init_tables();
  for (const auto& c : cases) {
    board_from_fen(&board, c.fen);
    EXPECT_EQ(perft_checked(&board, c.depth), c.nodes) << c.fen;
    if (HasFatalFailure()) return;
  }
}

// Chess960: start positions, positions reached from them, and kings and rooks on unusual
// files, with rights in Shredder-FEN, against Stockfish's counts.
TEST(EnginePerft, Chess960PositionsMatchReferenceCounts) {
  static board_t board;
  engine_test::init_tables();
  int checked = 0;
  for (const perft_case_t& c : perft_table_read(ZELVAN_TEST_DATA "/perft960.tsv", 1000000)) {
    ASSERT_TRUE(board_from_fen(&board, c.fen.c_str(), nullptr, 0, true)) << c.fen;
    EXPECT_EQ(perft(&board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    checked++;
  }
  EXPECT_GE(checked, 29 * 3);
}

TEST(EnginePerft, Chess960InvariantsAndGeneratorsHoldAtEveryNode) {
  static board_t board;
  engine_test::init_tables();
  std::vector<perft_case_t> trees;
  for (const perft_case_t& c : perft_table_read(ZELVAN_TEST_DATA "/perft960.tsv", 20000)) {
    if (!trees.empty() && trees.back().fen == c.fen) {
      trees.back() = c;
    } else {
      trees.push_back(c);
    }
  }
  EXPECT_GE(trees.size(), 29u);
  for (const perft_case_t& c : trees) {
    ASSERT_TRUE(board_from_fen(&board, c.fen.c_str(), nullptr, 0, true)) << c.fen;
    EXPECT_EQ(perft_checked(&board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    if (HasFatalFailure()) return;
  }
}
