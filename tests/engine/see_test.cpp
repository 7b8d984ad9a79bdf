// Static exchange evaluation on a table of capture sequences, each also checked with the
// colours swapped.
#include "eval_test_util.h"

using namespace engine;

namespace {

// The value is the net material for the side that makes the move, in ValuePiece units, so one
// number serves both the position as written and its colour-swapped twin.
struct see_case_t {
  const char* name;
  const char* fen;
  const char* move;
  int value;
};

// Each value is a sum of ValuePiece entries, with either side free to stop recapturing. Queen
// takes e5 wins 325 and loses 1000 to the pawn; the bishop behind could take that pawn for 100 but
// would lose 325 to the rook, so White stops at -675. A promotion adds 1000 - 100 = 900 to the
// side that promotes: the rook takes the knight on b1 for 325, then the pawn takes back and
// promotes, giving 325 - 500 - 900 = -1075.
const see_case_t SeeCases[] = {
    {"pawn takes undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 325},
    {"queen takes pawn defended by pawn", "4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", -900},
    {"rook takes rook defended by bishop, queen behind", "7k/5b2/8/3r4/8/8/3R4/3QK3 w - - 0 1",
     "d2d5", 325},
    {"rook takes rook defended by bishop", "7k/5b2/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0},
    {"doubled rooks win a pawn defended by a rook", "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5",
     100},
    {"single rook takes pawn defended by a rook", "3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5",
     -400},
    {"bishop behind the capturing queen", "4r1k1/8/3p4/4n3/8/8/1Q6/B3K3 w - - 0 1", "b2e5", -675},
    {"pawn trade on a crowded square", "3qk3/8/4pn2/3p4/4P3/2N5/8/3RK3 w - - 0 1", "e4d5", 0},
    {"knight takes pawn on a crowded square", "3qk3/8/4pn2/3p4/4P3/2N5/8/3RK3 w - - 0 1", "c3d5",
     -225},
    {"quiet move to a square attacked by a pawn", "4k3/8/8/8/4p3/8/8/4K1N1 w - - 0 1", "g1f3",
     -325},
    {"quiet move to a safe square", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", 0},
    {"en passant, undefended", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},
    {"en passant, rook behind the captured pawn defends", "4k3/8/8/3pP3/8/8/3r4/4K3 w - d6 0 1",
     "e5d6", 0},
    {"king takes defended knight", "4k3/8/8/8/4p3/3n4/3K4/8 w - - 0 1", "d2d3", 325 - 10000},
    {"king takes undefended knight", "4k3/8/8/8/8/3n4/3K4/8 w - - 0 1", "d2d3", 325},
    {"capture promoting to a queen", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 1400},
    {"push promoting onto a defended square", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -100},
    {"recapture by a pawn that promotes", "4k3/8/8/8/8/8/2p5/Rn2K3 w - - 0 1", "a1b1", -1075},
};

class SeeTest : public eval_test::EvalTest {};

TEST_F(SeeTest, CaptureSequences) {
  static board_t board;
  for (const see_case_t& c : SeeCases) {
    board_from_fen(&board, c.fen);
    int move = move_from_string(c.move, &board);
    // A move that cannot be read ends the whole test, so see_move is not called with MOVE_NONE.
    ASSERT_NE(move, MOVE_NONE) << c.name;
    EXPECT_EQ(see_move(move, &board), c.value) << c.name;

    std::string fen = eval_test::flip_fen(c.fen);
    std::string text = eval_test::flip_move(c.move);
    board_from_fen(&board, fen.c_str());
    move = move_from_string(text.c_str(), &board);
    ASSERT_NE(move, MOVE_NONE) << c.name << " (flipped)";
    // The expected value keeps its sign, because the flipped move is made by the other side and is
    // again scored for the mover.
    EXPECT_EQ(see_move(move, &board), c.value) << c.name << " (flipped)";
  }
}

TEST_F(SeeTest, BoardIsUnchanged) {
  static board_t board, before;
  board_from_fen(&board, "3qk3/8/4pn2/3p4/4P3/2N5/8/3RK3 w - - 0 1");
  board_copy(&before, &board);
  see_move(move_from_string("c3d5", &board), &board);
  // The arrays are compared byte for byte, so a piece list holding the same men in another order
  // would fail too.
  EXPECT_EQ(memcmp(board.squares, before.squares, sizeof board.squares), 0);
  EXPECT_EQ(memcmp(board.piece_list, before.piece_list, sizeof board.piece_list), 0);
  EXPECT_EQ(board.key, before.key);
}

TEST_F(SeeTest, AttackerListCheapestLast) {
  static board_t board;
  // Every kind of white man attacks d4.
  board_from_fen(&board, "6k1/8/5B2/8/Q6R/1NPK4/8/8 w - - 0 1");
  alist_t alist;
  alist.size = 0;
  alist_build(&alist, &board, D4, WHITE);
  std::vector<int> pieces;
  for (int i = 0; i < alist.size; i++) pieces.push_back(board.squares[alist.square[i]]);
  // Bishop and knight are both worth 325, yet the bishop must stand before the knight: the
  // comparison fixes the order of equal values as well.
  EXPECT_EQ(pieces, (std::vector<int>{WHITE_KING, WHITE_QUEEN, WHITE_ROOK, WHITE_BISHOP,
                                      WHITE_KNIGHT, WHITE_PAWN}));

  // The size goes back to zero so that White's six men are not counted again; Black has just a
  // king on g8, far from d4.
  alist.size = 0;
  alist_build(&alist, &board, D4, BLACK);
  EXPECT_EQ(alist.size, 0);
}

// Sixteen white men bearing on one square (promoted knights included) fit in the lists.
TEST_F(SeeTest, SixteenAttackers) {
  static board_t board;
  board_from_fen(&board, "k2r4/8/2N1N3/1NBRBN2/2QnK3/1NQRQN2/2N1N3/8 w - - 0 1");
  alist_t alist;
  alist.size = 0;
  alist_build(&alist, &board, D4, WHITE);
  // Eight knights and the eight men next to d4: the king, three queens, two rooks and two bishops.
  EXPECT_EQ(alist.size, 16);
  // Rxd4 Rxd4 Nxd4: the rook on d8 joins behind the capturer.
  EXPECT_EQ(see_move(move_from_string("d5d4", &board), &board), 325);
}

TEST_F(SeeTest, ValuePieceTable) {
  EXPECT_EQ(ValuePiece[EMPTY], 0);
  EXPECT_EQ(ValuePiece[EDGE], 0);
  EXPECT_EQ(ValuePiece[WHITE_PAWN], 100);
  EXPECT_EQ(ValuePiece[BLACK_KNIGHT], 325);
  EXPECT_EQ(ValuePiece[WHITE_BISHOP], 325);
  EXPECT_EQ(ValuePiece[BLACK_ROOK], 500);
  EXPECT_EQ(ValuePiece[WHITE_QUEEN], 1000);
  EXPECT_EQ(ValuePiece[BLACK_KING], 10000);
  // EMPTY and EDGE count as zero, but a code that is no piece, such as 1 or a white queen with
  // BLACK_FLAG also set, holds -1.
  EXPECT_EQ(ValuePiece[1], -1);
  EXPECT_EQ(ValuePiece[WHITE_QUEEN | BLACK_FLAG], -1);
}

}  // namespace
