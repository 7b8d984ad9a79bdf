// Delta tables and attack detection.
#include "engine_test.h"

using namespace engine;
using engine_test::board_from;

TEST(EngineAttack, DeltaTables) {
  engine_test::init_tables();
  EXPECT_EQ(Distance[DELTA_OFFSET + 8], -1);
  EXPECT_EQ(Distance[DELTA_OFFSET + 17], 1);
  EXPECT_EQ(Distance[DELTA_OFFSET + 119], 7);
  EXPECT_EQ(distance(A1, H8), 7);
  EXPECT_EQ(distance(E4, G5), 2);
  EXPECT_EQ(DeltaIncLine[DELTA_OFFSET + 33], 0);
  EXPECT_EQ(DeltaIncAll[DELTA_OFFSET + 33], 33);
  EXPECT_EQ(DeltaIncLine[DELTA_OFFSET + H8 - A1], 17);
  EXPECT_EQ(DeltaIncLine[DELTA_OFFSET + A1 - A8], -16);
  EXPECT_EQ(DeltaMask[DELTA_OFFSET + 15], WHITE_PAWN_FLAG | BISHOP_FLAG | KING_FLAG);
  EXPECT_EQ(DeltaMask[DELTA_OFFSET - 32], ROOK_FLAG);
  EXPECT_TRUE(delta_is_ok(-119));
  EXPECT_FALSE(delta_is_ok(8));
  EXPECT_FALSE(delta_is_ok(120));
  EXPECT_TRUE(inc_is_ok(-15));
  EXPECT_FALSE(inc_is_ok(2));
}

TEST(EngineAttack, IsAttackedByPawnsAndThroughLines) {
  const board_t* board = board_from("4k3/8/8/4N3/3P4/8/8/R3K3 w - - 0 1");
  EXPECT_TRUE(is_attacked(board, E5, WHITE));  // own man on e5: counts as defended
  EXPECT_TRUE(is_attacked(board, C5, WHITE));
  EXPECT_FALSE(is_attacked(board, D5, WHITE));
  EXPECT_TRUE(is_attacked(board, A8, WHITE));   // rook up the open a-file
  EXPECT_FALSE(is_attacked(board, H1, WHITE));  // blocked by the own king
  EXPECT_TRUE(is_attacked(board, F7, WHITE));   // knight
  EXPECT_TRUE(is_attacked(board, D7, BLACK));   // king
  EXPECT_FALSE(is_attacked(board, D4, BLACK));
}

TEST(EngineAttack, PinsAndLines) {
  // The knight on e4 is pinned by the rook on e8; the bishop on c3 is not (nothing behind).
  const board_t* board = board_from("4r1k1/8/8/8/4N3/2B5/8/4K3 w - - 0 1");
  EXPECT_TRUE(is_pinned(board, E4, WHITE));
  EXPECT_FALSE(is_pinned(board, C3, WHITE));
  EXPECT_TRUE(line_is_empty(board, E4, E8));
  EXPECT_FALSE(line_is_empty(board, E1, E8));
  // A man a knight's jump from its king is never pinned.
  board = board_from("6k1/8/8/8/8/5N2/8/4K2q w - - 0 1");
  EXPECT_FALSE(is_pinned(board, F3, WHITE));
}

TEST(EngineAttack, CheckersOfTheSideToMove) {
  // Knight check and a discovered rook check together.
  const board_t* board = board_from("4k3/8/3N4/8/8/8/8/4R1K1 b - - 0 1");
  attack_t attack;
  attack_set(&attack, board);
  ASSERT_EQ(attack.checker_count, 2);
  EXPECT_EQ(attack.checker_squares[0], E1);
  EXPECT_EQ(attack.checker_incs[0], -16);
  EXPECT_EQ(attack.checker_squares[1], D6);
  EXPECT_EQ(attack.checker_incs[1], 0);
  EXPECT_EQ(attack.checker_squares[2], SQUARE_NONE);
  EXPECT_TRUE(attack_is_ok(&attack));
  // A pawn checker has no line.
  board = board_from("8/8/8/3k4/2P5/8/8/2K4R b - - 0 1");
  attack_set(&attack, board);
  ASSERT_EQ(attack.checker_count, 1);
  EXPECT_EQ(attack.checker_squares[0], C4);
  EXPECT_EQ(attack.checker_incs[0], 0);
}

TEST(EngineAttack, PieceAttackKingFollowsItsTwoEntryLists) {
  engine_test::init_tables();
  int i = DELTA_OFFSET + H1 - H2;
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_ROOK]][i][0], +1);
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_ROOK]][i][1], -1);
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_QUEEN]][i][0], -15);
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_QUEEN]][i][1], +1);
  i = DELTA_OFFSET + E3 - E1;
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_QUEEN]][i][0], +16);
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_QUEEN]][i][1], +17);
  EXPECT_EQ(PieceDeltaSize[PieceCode[WHITE_QUEEN]][i], 2);
  i = DELTA_OFFSET + E8 - A3;
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_BISHOP]][i][0], +68);
  EXPECT_EQ(PieceDeltaDelta[PieceCode[WHITE_BISHOP]][i][1], 0);

  EXPECT_TRUE(piece_attack_king(board_from("8/8/8/8/8/8/7R/k6K w - - 0 1"), WHITE_ROOK, H2, H1));
  EXPECT_FALSE(piece_attack_king(board_from("8/8/8/8/8/8/7Q/k6K w - - 0 1"), WHITE_QUEEN, H2, H1));
  EXPECT_TRUE(
      piece_attack_king(board_from("4k3/8/8/8/8/B7/8/4K3 w - - 0 1"), WHITE_BISHOP, A3, E8));
  EXPECT_FALSE(
      piece_attack_king(board_from("4k3/8/8/2n5/8/B7/8/4K3 w - - 0 1"), WHITE_BISHOP, A3, E8));
  // A knight reaches a square next to the king.
  EXPECT_FALSE(
      piece_attack_king(board_from("4k3/8/8/8/3N4/8/8/4K3 w - - 0 1"), WHITE_KNIGHT, D4, E8));
  EXPECT_TRUE(
      piece_attack_king(board_from("4k3/8/8/3N4/8/8/8/4K3 w - - 0 1"), WHITE_KNIGHT, D5, E8));
}
