// Evasions, quiet checks, the check test of a move, pseudo-legality and legality.
#include "engine/move_check.h"
#include "engine/move_evasion.h"
#include "engine/move_legal.h"
#include "engine_test.h"

using namespace engine;
using engine_test::board_from;
using engine_test::list_text;

namespace {

std::string evasions(board_t* board) {
  attack_t attack;
  attack_set(&attack, board);
  list_t list;
  gen_legal_evasions(&list, board, &attack);
  return list_text(&list);
}

}  // namespace

TEST(EngineLegal, KingCannotStepAwayAlongTheCheckingLine) {
  // Rook on a4 checks the king on e4 along the rank: f4 stays attacked, the king itself hides it.
  board_t* board = board_from("7k/8/8/8/r3K3/8/8/8 w - - 0 1");
  std::string text = evasions(board);
  EXPECT_EQ(text.find("e4f4"), std::string::npos);
  EXPECT_EQ(text.find("e4d4"), std::string::npos);
  EXPECT_NE(text.find("e4e5"), std::string::npos);
  EXPECT_NE(text.find("e4f5"), std::string::npos);
  EXPECT_EQ(text, "e4d3 e4e3 e4f3 e4d5 e4e5 e4f5");
}

TEST(EngineLegal, DoubleCheckAllowsKingMovesOnly) {
  // Knight on d6 and rook on e1 check the king on e8; the black queen could take the knight.
  board_t* board = board_from("3qk3/8/3N4/8/8/8/8/4R1K1 b - - 0 1");
  // f7 is covered by the knight, e7 lies on the rook's line.
  EXPECT_EQ(evasions(board), "e8d7 e8f8");
  attack_t attack;
  attack_set(&attack, board);
  EXPECT_TRUE(legal_evasion_exist(board, &attack));
}

TEST(EngineLegal, EnPassantCaptureOfACheckingPawn) {
  // d7d5 gives check to the king on e4; exd6 e.p. removes the checker.
  board_t* board = board_from("8/8/8/3pP3/4K3/8/8/7k w - d6 0 1");
  std::string text = evasions(board);
  EXPECT_NE(text.find("e5d6"), std::string::npos);
  EXPECT_NE(text.find("e4d5"), std::string::npos);
}

TEST(EngineLegal, PinnedMenInEvasionsAndLegality) {
  // The knight on e2 is pinned by the rook on e8 and could otherwise take the checking bishop.
  board_t* board = board_from("4r2k/8/8/8/8/2b5/4N3/4K3 w - - 0 1");
  std::string text = evasions(board);
  EXPECT_EQ(text.find("e2c3"), std::string::npos);
  // A pinned rook may move along the pin line, the pinner's capture included, nowhere else.
  board = board_from("4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1");
  EXPECT_TRUE(pseudo_is_legal(move_from_string("e2e8", board), board));
  EXPECT_TRUE(pseudo_is_legal(move_from_string("e2e5", board), board));
  EXPECT_FALSE(pseudo_is_legal(move_from_string("e2d2", board), board));
  // En passant that would empty the king's rank is illegal.
  board = board_from("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
  EXPECT_FALSE(pseudo_is_legal(move_from_string("e5d6", board), board));
  EXPECT_TRUE(pseudo_is_legal(move_from_string("e5e6", board), board));
}

TEST(EngineLegal, QuietChecksListDiscoveriesFirst) {
  // Bishop b1, knight d3, king h7: every knight move uncovers the bishop, and all of them come
  // before the direct checks of the rook on a6.
  board_t* board = board_from("8/7k/R7/8/8/3N4/8/KB6 w - - 0 1");
  list_t list;
  gen_quiet_checks(&list, board);
  EXPECT_EQ(list_text(&list), "d3c1 d3e1 d3b2 d3f2 d3b4 d3f4 d3c5 d3e5 a6h6 a6a7");
  // Direct rook checks in direction order, then castling through the rook.
  board = board_from("5k2/8/8/8/8/4P3/N7/4K2R w K - 0 1");
  gen_quiet_checks(&list, board);
  EXPECT_EQ(list_text(&list), "h1f1 h1h8 e1g1");
  board = board_from("8/8/3k4/8/4P3/8/8/4K3 w - - 0 1");
  gen_quiet_checks(&list, board);
  EXPECT_EQ(list_text(&list), "e4e5");
}

TEST(EngineLegal, MoveIsCheck) {
  board_t* board = board_from("4k3/8/8/8/8/8/3N4/B3K2R w K - 0 1");
  EXPECT_TRUE(move_is_check(move_from_string("h1h8", board), board));  // direct
  EXPECT_FALSE(move_is_check(move_from_string("h1h7", board), board));
  EXPECT_FALSE(move_is_check(move_from_string("d2f3", board), board));
  board = board_from("7k/8/8/8/8/8/1N6/B3K3 w - - 0 1");
  EXPECT_TRUE(move_is_check(move_from_string("b2d3", board), board));  // discovered
  board = board_from("5k2/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_TRUE(move_is_check(move_from_string("e1g1", board), board));  // castling
  board = board_from("8/4P3/8/8/k7/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(move_is_check(move_from_string("e7e8q", board), board));  // promotion
  EXPECT_FALSE(move_is_check(move_from_string("e7e8n", board), board));
}

TEST(EngineLegal, PseudoLegalityOfForeignMoves) {
  board_t* board = board_from("r3k3/1P6/8/3pP3/8/8/6P1/R3K2R w KQq d6 0 1");
  // A pawn reaching rank 8 needs the promotion kind.
  EXPECT_FALSE(move_is_pseudo(move_make(B7, B8), board));
  EXPECT_TRUE(move_is_pseudo(move_make(B7, B8) | MOVE_PROMOTE_QUEEN, board));
  EXPECT_TRUE(move_is_pseudo(move_make(B7, A8) | MOVE_PROMOTE_KNIGHT, board));
  // En passant and castling are decided by full generation.
  EXPECT_TRUE(move_is_pseudo(move_from_string("e5d6", board), board));
  EXPECT_FALSE(move_is_pseudo(move_make(E5, F6) | MOVE_EN_PASSANT, board));
  EXPECT_TRUE(move_is_pseudo(move_from_string("e1g1", board), board));
  EXPECT_TRUE(move_is_pseudo(move_make(G2, G4), board));
  EXPECT_FALSE(move_is_pseudo(move_make(G2, G5), board));
  EXPECT_FALSE(move_is_pseudo(move_make(A1, H1), board));  // blocked, and own man
  EXPECT_FALSE(move_is_pseudo(move_make(A8, A7), board));  // not the side to move
  EXPECT_TRUE(move_is_pseudo(move_make(A1, A8), board));
  // Quiet moves only: no capture, no promotion, no en passant.
  EXPECT_FALSE(quiet_is_pseudo(move_make(A1, A8), board));
  EXPECT_TRUE(quiet_is_pseudo(move_make(A1, A7), board));
  EXPECT_FALSE(quiet_is_pseudo(move_from_string("e5d6", board), board));
  EXPECT_FALSE(quiet_is_pseudo(move_make(B7, B8) | MOVE_PROMOTE_QUEEN, board));
  EXPECT_TRUE(quiet_is_pseudo(move_from_string("e1c1", board), board));
  EXPECT_TRUE(quiet_is_pseudo(move_make(E5, E6), board));
}
