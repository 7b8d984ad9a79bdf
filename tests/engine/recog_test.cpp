// Draw recognisers of the search and the draw patterns of the evaluation.
#include "eval_test_util.h"

using namespace engine;

namespace {

class RecogTest : public eval_test::EvalTest {
 protected:
  // recog_draw of the position and of the same position with colours swapped.
  void expect_recog(const char* fen, bool draw) {
    static board_t board;
    board_from_fen(&board, fen);
    EXPECT_EQ(recog_draw(&board), draw) << fen;
    std::string flipped = eval_test::flip_fen(fen);
    board_from_fen(&board, flipped.c_str());
    EXPECT_EQ(recog_draw(&board), draw) << flipped;
  }

  // The scale factors after the draw patterns, for White and Black.
  std::pair<int, int> patterns(const char* fen) {
    static board_t board;
    board_from_fen(&board, fen);
    material_info_t mat;
    material_get_info(&mat, &board);
    pawn_info_t pawn;
    pawn_get_info(&pawn, &board);
    int mul[2] = {mat.scale[WHITE], mat.scale[BLACK]};
    eval_draw_patterns(&board, &mat, &pawn, mul);
    return {mul[WHITE], mul[BLACK]};
  }

  // Patterns of the position and of its colour-swapped twin (scale factors swapped).
  void expect_patterns(const char* fen, int white, int black) {
    EXPECT_EQ(patterns(fen), std::make_pair(white, black)) << fen;
    std::string flipped = eval_test::flip_fen(fen);
    EXPECT_EQ(patterns(flipped.c_str()), std::make_pair(black, white)) << flipped;
  }
};

TEST_F(RecogTest, BareMaterial) {
  expect_recog("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
  expect_recog("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true);
  expect_recog("4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", true);
  // Knight against knight is not among the recognised signatures.
  expect_recog("4k1n1/8/8/8/8/8/8/1N2K3 w - - 0 1", false);
}

TEST_F(RecogTest, BishopsOfBothSides) {
  expect_recog("4k3/8/8/8/8/8/1b6/2B1K3 w - - 0 1", true);    // both on dark squares
  expect_recog("4k3/8/8/8/8/8/8/2B1Kb2 w - - 0 1", false);    // opposite colours
  expect_recog("4k3/8/8/8/8/8/1bb5/2B1K3 w - - 0 1", false);  // five men
}

TEST_F(RecogTest, KingAndPawn) {
  expect_recog("8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", true);  // defender in front of the pawn
  // A rook pawn on the h-file is mirrored to the a-file: the defender in the corner holds.
  expect_recog("7k/8/8/8/8/8/7P/7K w - - 0 1", true);
  expect_recog("7k/8/8/8/8/8/6P1/6K1 w - - 0 1", false);
  // Pawn on the e-file: read as d-file; the kings' places decide, not the file.
  expect_recog("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false);
  expect_recog("8/8/8/8/4k3/8/4P3/4K3 w - - 0 1", true);
  expect_recog("8/8/8/8/3k4/8/3P4/3K4 w - - 0 1", true);
}

TEST_F(RecogTest, KpkRules) {
  // Defender directly in front.
  EXPECT_TRUE(kpk_draw(D6, E5, D7, 0));
  // Pawn on the seventh, defender on the promotion square.
  EXPECT_TRUE(kpk_draw(D7, E6, D8, 0));  // Kd6 would stalemate
  EXPECT_TRUE(kpk_draw(D7, C6, D8, 0));
  EXPECT_FALSE(kpk_draw(D7, F6, D8, 0));
  EXPECT_FALSE(kpk_draw(D7, E6, D8, 1));  // Black must leave the corner
  EXPECT_TRUE(kpk_draw(D7, F6, D8, 1));
  // Defender two squares in front.
  EXPECT_TRUE(kpk_draw(D5, E5, D7, 0));
  EXPECT_FALSE(kpk_draw(D6, E6, D8, 0));
  // Opposition in front of the attacking king.
  EXPECT_TRUE(kpk_draw(D3, D4, D6, 0));
  EXPECT_FALSE(kpk_draw(D3, D4, D6, 1));
  // Rook pawn: attacking king shut in on the a-file.
  EXPECT_TRUE(kpk_draw(A2, A3, C4, 1));
  EXPECT_FALSE(kpk_draw(A2, A3, C3, 1));
  EXPECT_TRUE(kpk_draw(A4, B5, B8, 0));
  // On the seventh the shut-in rule does not hold: the pawn queens before the defender
  // reaches b7, or, with the king on a6, the defender has no way to b7 at all.
  EXPECT_FALSE(kpk_draw(A7, A1, C8, 0));
  EXPECT_FALSE(kpk_draw(A7, A6, C8, 1));
}

// Won positions that the rook-pawn rules must not take for draws (checked by hand: the pawn
// queens safely).
TEST_F(RecogTest, RookPawnOnTheSeventhIsNoShutIn) {
  expect_recog("2k5/P7/8/8/8/8/8/K7 w - - 0 1", false);
  expect_recog("2k5/P7/K7/8/8/8/8/8 b - - 0 1", false);
  expect_recog("5k2/7P/7K/8/8/8/8/8 b - - 0 1", false);
  // Still recognised: the defender next to the corner.
  expect_recog("1k6/P7/8/K7/8/8/8/8 b - - 0 1", true);
}

TEST_F(RecogTest, BishopAndWrongRookPawn) {
  expect_recog("1k6/8/P7/8/8/8/8/K1B5 w - - 0 1", true);   // c1 cannot reach a8
  expect_recog("1k6/8/P7/8/8/8/8/K2B4 w - - 0 1", false);  // d1 covers a8
  expect_recog("6k1/8/7P/8/8/8/8/5B1K w - - 0 1", true);   // f1 cannot reach h8
  expect_recog("6k1/8/7P/8/8/8/8/4B2K w - - 0 1", false);
  expect_recog("8/8/P7/8/8/1k6/8/K1B5 w - - 0 1", false);  // defender too far from a8
}

TEST_F(RecogTest, DrawKpkq) {
  auto kpkq = [](int king, int pawn, int defender, int queen, int turn) {
    int list[] = {king, pawn, defender, queen, 0};
    return draw_kpkq(list, turn);
  };
  EXPECT_TRUE(kpkq(B7, A7, E1, H2, 0));
  EXPECT_FALSE(kpkq(B7, A7, B5, H2, 0));  // 3 < Distance(b5, a8) = 3 fails
  EXPECT_TRUE(kpkq(B7, A7, E1, H2, 1));
  EXPECT_FALSE(kpkq(B7, A7, C4, H2, 1));
  EXPECT_FALSE(kpkq(A8, A7, H1, G3, 1));  // queen not on the b-file, defender to move
  EXPECT_TRUE(kpkq(A8, A7, H1, B1, 1));
  EXPECT_TRUE(kpkq(C8, C7, H1, E1, 0));
  // King behind c7 on the queen's line costs a tempo.
  EXPECT_TRUE(kpkq(B7, C7, F5, E5, 0));
  EXPECT_FALSE(kpkq(B7, C7, F5, E7, 0));
  EXPECT_FALSE(kpkq(B7, B6, H1, E1, 0));  // only a7 and c7 pawns are known
}

TEST_F(RecogTest, DrawKpkr) {
  auto kpkr = [](int king, int pawn, int defender, int rook, int turn) {
    int list[] = {king, pawn, defender, rook, 0};
    return draw_kpkr(list, turn);
  };
  EXPECT_TRUE(kpkr(E5, D5, A1, H2, 0));
  EXPECT_FALSE(kpkr(E5, D5, D4, H2, 0));
  EXPECT_TRUE(kpkr(F5, D5, A1, E1, 1));
  EXPECT_FALSE(kpkr(F5, D5, A1, H1, 1));  // the rook is not between the king and the pawn
  EXPECT_FALSE(kpkr(G5, D5, A1, E1, 0));  // king too far
  EXPECT_FALSE(kpkr(A6, A5, H1, H2, 0));  // king in front of a rook pawn
}

TEST_F(RecogTest, DrawInitListNormalises) {
  static board_t board;
  // Black pawn side with its pawn on the f-file: mirrored both ways.
  board_from_fen(&board, "8/5p2/8/3k4/8/8/8/1R2K3 w - - 0 1");
  int list[DRAW_LIST_SIZE];
  ASSERT_EQ(draw_init_list(list, &board, BLACK), 4);
  EXPECT_EQ(list[0], D5 ^ 0xFF);
  EXPECT_EQ(list[1], F7 ^ 0xFF);
  EXPECT_EQ(list[2], E1 ^ 0xFF);
  EXPECT_EQ(list[3], B1 ^ 0xFF);
  EXPECT_EQ(list[4], 0);
  EXPECT_EQ(list[1], C2);
}

TEST_F(RecogTest, KnightAndRookPawnPatterns) {
  // K+N+P vs K: the pawn on a7 with the defender in the corner is a draw.
  expect_patterns("1k6/P7/8/8/8/8/8/K1N5 b - - 0 1", 1, 1);
  expect_patterns("k7/P7/8/8/8/8/8/K1N5 w - - 0 1", 1, 1);
  expect_patterns("3k4/1P6/8/8/8/8/8/K1N5 w - - 0 1", 16, 2);
}

TEST_F(RecogTest, PawnAgainstMinorPatterns) {
  // The knight already stands on the pawn's next square.
  expect_patterns("4k3/8/8/3n4/3P4/8/8/4K3 w - - 0 1", 1, 1);
  expect_patterns("4k3/8/8/8/3P4/8/8/4K2n w - - 0 1", 8, 0);
  // A rook pawn on the seventh leaves the knight nothing to guard.
  expect_patterns("4k3/P7/2n5/8/8/8/8/4K3 w - - 0 1", 8, 0);
  // The bishop guards d7 on the pawn's path.
  expect_patterns("4k3/8/4b3/3P4/8/8/8/4K3 w - - 0 1", 1, 1);
  // Its own king stands in the bishop's way.
  expect_patterns("8/8/8/3P1k2/8/7b/8/4K3 w - - 0 1", 8, 0);
}

TEST_F(RecogTest, QueenAndRookAgainstPawnPatterns) {
  expect_patterns("8/PK6/8/8/8/8/7q/4k3 w - - 0 1", 1, 1);
  expect_patterns("8/PK6/8/1k6/8/8/7q/8 w - - 0 1", 16, 16);
  expect_patterns("8/8/8/3PK3/8/8/7r/k7 w - - 0 1", 1, 1);
  expect_patterns("8/8/8/3PK3/2k5/8/7r/8 w - - 0 1", 8, 16);
}

TEST_F(RecogTest, RookEndingPatterns) {
  expect_patterns("3k4/8/8/3P4/8/7r/4R3/4K3 w - - 0 1", 1, 1);   // rook behind, king in front
  expect_patterns("3k4/8/8/3P4/8/r7/4R3/4K3 w - - 0 1", 16, 2);  // wrong side for the rook
  expect_patterns("8/3k4/8/3P4/8/r7/4R3/4K3 w - - 0 1", 1, 1);   // king on the pawn's file
}

TEST_F(RecogTest, BishopEndingPatterns) {
  // Opposite bishops, the defending bishop covers the path.
  expect_patterns("7k/8/4b3/3P4/8/8/8/2B1K3 w - - 0 1", 1, 1);
  // Same-coloured bishops: no draw by the path rule.
  expect_patterns("7k/8/8/3Pb3/8/8/8/2B1K3 w - - 0 1", 4, 0);
}

TEST_F(RecogTest, WrongBishopWithPawns) {
  // Rook pawns all on the h-file, the bishop cannot cover h8 and the king is near it.
  expect_patterns("7k/8/7P/7P/8/8/8/4KB2 w - - 0 1", 0, 2);
  expect_patterns("7k/8/7P/7P/8/8/8/4K1B1 w - - 0 1", 16, 2);
}

TEST_F(RecogTest, KingInFrontOfPawnsOnBishopColour) {
  // One bishop and pawns on one file, the defending king blockades on a square the bishop
  // cannot attack: the defender has a piece, so the win is doubtful.
  expect_patterns("8/8/3k4/3P4/8/8/8/4KBn1 w - - 0 1", 1, 0);
}

TEST_F(RecogTest, KnightAndPawnBlockaded) {
  // Knight and pawn against a bishop, the king in front of the pawn up to the sixth rank.
  expect_patterns("8/3k4/8/3P4/8/8/8/1N2K1b1 w - - 0 1", 1, 0);
  expect_patterns("3k4/3P4/8/8/8/8/8/1N2K1b1 w - - 0 1", 4, 0);
  expect_patterns("8/8/8/3P4/8/3k4/8/1N2K1b1 b - - 0 1", 4, 0);
}

}  // namespace
