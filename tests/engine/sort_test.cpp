// Move ordering: every picker hands out exactly the legal moves once, the stages keep their
// order, killers and the transposition move are filtered, and the history counters halve.
#include "engine/sort.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/move.h"
#include "engine/move_check.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/search.h"
#include "engine/see.h"
#include "search_test_util.h"

using namespace engine;

namespace {

board_t* board_of(const char* fen) {
  static board_t board;
  search_test::init_engine();
  board_from_fen(&board, fen);
  return &board;
}

int move_of(const char* text, board_t* board) {
  return move_from_string(text, board);
}

std::string text_of(int move) {
  char text[MOVE_STRING_SIZE];
  move_to_string(move, text, sizeof text);
  return text;
}

// Every move the main picker returns, in order, with the trans move and killers given.
std::vector<int> picked(board_t* board, int trans_move, int height = 5) {
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init(sort, SearchMain->sort, board, attack, 4, height, trans_move);
  std::vector<int> moves;
  int move;
  while ((move = sort_next(sort)) != 0) moves.push_back(move);
  EXPECT_EQ(sort_next(sort), 0) << "an exhausted picker stays exhausted";
  return moves;
}

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",  // en passant
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",    // in check
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
};

TEST(Sort, PickersReturnEveryLegalMoveOnce) {
  for (const char* fen : POSITIONS) {
    board_t* board = board_of(fen);
    list_t legal[1];
    gen_legal_moves(legal, board);
    std::multiset<int> expected(legal->moves, legal->moves + legal->move_count);
    sort_clear(SearchMain->sort);
    // Killers: one quiet legal move, one that is not pseudo-legal here.
    int quiet = 0;
    for (int i = 0; i < legal->move_count; i++) {
      if (!move_is_tactical(legal->moves[i], board)) quiet = legal->moves[i];
    }
    SearchMain->sort->killer[5][0] = quiet;
    SearchMain->sort->killer[5][1] = move_make(A3, H7);
    for (int trans : {0, (int)legal->moves[legal->move_count / 2], move_make(A1, A1 + 17)}) {
      std::vector<int> got = picked(board, trans);
      EXPECT_EQ(std::multiset<int>(got.begin(), got.end()), expected) << fen;
      if (trans != 0 && list_contain(legal, trans) && !board_is_check(board)) {
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], trans) << "the transposition move comes first";
      }
    }
  }
}

TEST(Sort, StagesComeInTheirOrder) {
  // Rxd5 wins a pawn; Qxb7 loses the queen to the rook: it waits until after the quiet moves.
  board_t* board = board_of("1r2k3/1p6/8/3p4/8/8/8/1Q1RK3 w - - 0 1");
  sort_clear(SearchMain->sort);
  SearchMain->sort->killer[5][0] = move_of("e1f2", board);
  SearchMain->sort->killer[5][1] = move_of("d1d5", board);  // now a capture: skipped as a killer
  std::vector<int> got = picked(board, move_of("b1b2", board));
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(text_of(got[0]), "b1b2") << "transposition move";
  EXPECT_EQ(text_of(got[1]), "d1d5") << "good capture";
  EXPECT_EQ(text_of(got[2]), "e1f2") << "killer";
  EXPECT_EQ(text_of(got.back()), "b1b7") << "bad capture last";
}

TEST(Sort, QuietMovesCarryTheirHistoryMerit) {
  board_t* board = board_of("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  sort_clear(SearchMain->sort);
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init(sort, SearchMain->sort, board, attack, 4, 0, 0);
  int move = sort_next(sort);
  ASSERT_NE(move, 0);
  EXPECT_EQ(sort->value, 16384) << "untouched history: 1 x 16384 / 1";
  // Two cut-offs and two failures: merit one half.
  int a1a7 = move_of("a1a7", board);
  history_good(SearchMain->sort, a1a7, board);
  history_bad(SearchMain->sort, a1a7, board);
  history_bad(SearchMain->sort, a1a7, board);
  sort_init(sort, SearchMain->sort, board, attack, 4, 0, 0);
  while ((move = sort_next(sort)) != 0 && move != a1a7) {
  }
  ASSERT_EQ(move, a1a7);
  EXPECT_EQ(sort->value, 2 * 16384 / 4);
}

TEST(Sort, HistoryHalvesWhenAnEntryReachesTheLimit) {
  board_t* board = board_of("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  sort_clear(SearchMain->sort);
  int move = move_of("a1a7", board);
  int index = PieceTo12[WHITE_ROOK] * 64 + (move & 63);
  SearchMain->sort->history[3] = 1;
  SearchMain->sort->history[4] = 3;
  SearchMain->sort->history[index] = 16384 - 16;
  good_move(SearchMain->sort, move, board, 3, 0);  // + 9: still below
  EXPECT_EQ(SearchMain->sort->history[index], 16384 - 7);
  EXPECT_EQ(SearchMain->sort->history[4], 3);
  good_move(SearchMain->sort, move, board, 3, 0);  // reaches 16386: every entry halves, rounding up
  EXPECT_EQ(SearchMain->sort->history[index], (16386 + 1) / 2);
  EXPECT_EQ(SearchMain->sort->history[3], 1);
  EXPECT_EQ(SearchMain->sort->history[4], 2);
  EXPECT_EQ(SearchMain->sort->killer[0][0], move);
  // A capture is no killer.
  board = board_of("4k3/r7/8/8/8/8/8/R3K3 w - - 0 1");
  good_move(SearchMain->sort, move_of("a1a7", board), board, 3, 0);
  EXPECT_EQ(SearchMain->sort->killer[0][0], move);
  EXPECT_EQ(SearchMain->sort->killer[0][1], 0);
}

TEST(Sort, SingleEvasionThenNothing) {
  // The rook on a1 checks; only the capture of the rook on d2 gets out.
  board_t* board = board_of("4k3/8/8/8/8/8/3r4/r3K3 w - - 0 1");
  sort_clear(SearchMain->sort);
  std::vector<int> got = picked(board, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text_of(got[0]), "e1d2");
}

TEST(Sort, QuiescencePickerCapturesThenSafeChecks) {
  // Two captures of the free pawn on d5 (knight first), then quiet checks that lose nothing.
  board_t* board = board_of("4k3/5p2/8/3p4/8/4N3/8/2BQK3 w - - 0 1");
  sort_clear(SearchMain->sort);
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init_qs(sort, board, attack, true);
  std::vector<std::string> got;
  int move;
  int checks = 0;
  while ((move = sort_next_qs(sort)) != 0) {
    got.push_back(text_of(move));
    if (got.size() <= 2) continue;
    checks++;
    EXPECT_FALSE(move_is_tactical(move, board)) << text_of(move);
    EXPECT_TRUE(move_is_check(move, board)) << text_of(move);
    EXPECT_GE(see_move(move, board), 0) << text_of(move);
  }
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "e3d5");
  EXPECT_EQ(got[1], "d1d5");
  EXPECT_GT(checks, 0);
  // Qa4+ is one of the safe checks.
  EXPECT_NE(std::find(got.begin(), got.end(), "d1a4"), got.end());
  // Without checks only the captures.
  sort_init_qs(sort, board, attack, false);
  EXPECT_EQ(text_of(sort_next_qs(sort)), "e3d5");
  EXPECT_EQ(text_of(sort_next_qs(sort)), "d1d5");
  EXPECT_EQ(sort_next_qs(sort), 0);
}

}  // namespace
