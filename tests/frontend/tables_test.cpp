// The front end's precomputed tables, the start position and the board check.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/atak.h"
#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/init.h"
#include "frontend/util.h"
#include "position.h"

using namespace frontend;

namespace {

// Compares the front end's lookup tables with values worked out by hand, and its slider attacks
// with a plain walk over the board. It then checks the state left by a reset and the verdicts of
// the board check. The fixture resets the front end before every test, so a test may overwrite the
// global board freely. Expected sets are built from BitPosArray, whose layout the first test ties
// to constants.
BitBoard Squares(std::initializer_list<int> squares) {
  BitBoard b = 0;
  for (int sq : squares) b |= BitPosArray[sq];
  return b;
}

class Tables : public ::testing::Test {
 protected:
  void SetUp() override { SetUpFrontend(); }
};

TEST_F(Tables, BitLayoutRanksAndFiles) {
  // Square n, counted as rank * 8 + file, is bit 63 - n. Leading zeros therefore give the lowest
  // square number, c3 below, and trailing zeros the highest, g7.
  EXPECT_EQ(BitPosArray[A1], 0x8000000000000000ULL);
  EXPECT_EQ(BitPosArray[H8], 1ULL);
  EXPECT_EQ(NotBitPosArray[E4], ~BitPosArray[E4]);
  EXPECT_EQ(RankBit[0], 0xFF00000000000000ULL);
  EXPECT_EQ(RankBit[7], 0xFFULL);
  EXPECT_EQ(FileBit[0], 0x8080808080808080ULL);
  EXPECT_EQ(FileBit[7], 0x0101010101010101ULL);
  EXPECT_EQ(leadz(BitPosArray[C3] | BitPosArray[G7]), C3);
  EXPECT_EQ(trailz_square(BitPosArray[C3] | BitPosArray[G7]), G7);
  EXPECT_EQ(lzArray[1], 15);
  EXPECT_EQ(lzArray[0x8000], 0);
  // An empty word gives 0, the same as 0x8000, so the table alone cannot tell the two apart.
  EXPECT_EQ(lzArray[0], 0);
  EXPECT_EQ(BitCount[0xFFFF], 16);
  EXPECT_EQ(BitCount[0x5A01], 5);
  EXPECT_EQ(nbits(RankBit[3] | BitPosArray[A1]), 9);
}

TEST_F(Tables, RotatedNumbersShiftsAndMasks) {
  // Squares are numbered diagonal by diagonal from h1. The seven shorter diagonals hold 1 + 2 +
  // ... + 7 = 28 squares, so a1 starts the long one at 28. Its shift is 64 - 28 - 8 = 28 and its
  // mask has eight bits.
  EXPECT_EQ(Rotated.r45[A1], 28);
  EXPECT_EQ(Rotated.Shift45[A1], 28);
  EXPECT_EQ(Rotated.Mask45[A1], 255);
  EXPECT_EQ(Rotated.r45[H1], 0);
  EXPECT_EQ(Rotated.Shift45[H1], 63);
  EXPECT_EQ(Rotated.Mask45[H1], 1);
  EXPECT_EQ(Rotated.r45[G1], 1);
  EXPECT_EQ(Rotated.r45[H2], 2);
  EXPECT_EQ(Rotated.r45[H8], 35);
  EXPECT_EQ(Rotated.r45[A8], 63);
  // The same scheme for the other diagonals, counted from a1: a2 is 1, b1 is 2, and c1 ends the
  // third diagonal at 5.
  EXPECT_EQ(Rotated.r315[A8], 28);
  EXPECT_EQ(Rotated.Shift315[A8], 28);
  EXPECT_EQ(Rotated.Mask315[A8], 255);
  EXPECT_EQ(Rotated.r315[A2], 1);
  EXPECT_EQ(Rotated.r315[B1], 2);
  EXPECT_EQ(Rotated.r315[C1], 5);
  EXPECT_EQ(Rotated.r315[H8], 63);
  EXPECT_EQ(Rotated.r90[A1], 56);
  EXPECT_EQ(Rotated.r90[H1], 0);
  // The c-file fills rotated squares 40 to 47, so its shift is 64 - 40 - 8 = 16.
  EXPECT_EQ(Rotated.Shift90[C5], 16);
  EXPECT_EQ(Rotated.Shift00[C5], 24);
}

TEST_F(Tables, DirectionsRaysAndMovePatterns) {
  // -1 means that no straight line joins the squares; the knight's jump from e1 to f3 gives it
  // too.
  EXPECT_EQ(directions[E1][E1], -1);
  EXPECT_EQ(directions[A1][H8], 3);
  EXPECT_EQ(directions[E1][E8], 7);
  EXPECT_EQ(directions[E1][B1], 5);
  EXPECT_EQ(directions[E1][F3], -1);
  // A ray leaves out its starting square and includes its target.
  EXPECT_EQ(FromToRay[E1][B1], Squares({D1, C1, B1}));
  EXPECT_EQ(FromToRay[E1][F3], 0u);
  EXPECT_EQ(Ray[C3][1], Squares({D2, E1}));
  EXPECT_EQ(MoveArray[KNIGHT][A1], Squares({B3, C2}));
  // Pawn patterns hold the capture squares only, not the pushes.
  EXPECT_EQ(MoveArray[PAWN][E4], Squares({D5, F5}));
  EXPECT_EQ(MoveArray[BPAWN][E4], Squares({D3, F3}));
  EXPECT_EQ(MoveArray[PAWN][A2], Squares({B3}));
  EXPECT_EQ(MoveArray[KING][H8], Squares({G8, G7, H7}));
  // 14 squares along rank and file plus 13 on the diagonals.
  EXPECT_EQ(nbits(MoveArray[QUEEN][D4]), 27);
  EXPECT_EQ(MoveArray[ROOK][A1], (FileBit[0] | RankBit[0]) & NotBitPosArray[A1]);
}

TEST_F(Tables, RookOnD1SeesUpToTheFirstMenOnItsRank) {
  // Occupancy of b1, d1 and f1 on the first rank: bit j of the index is file 7 - j.
  int index = (1 << (7 - 1)) | (1 << (7 - 3)) | (1 << (7 - 5));
  EXPECT_EQ(Rotated.Rook00Atak[D1][index], Squares({B1, C1, E1, F1}));
}

// A slider's attacks walked square by square on the board, for comparison.
BitBoard WalkAttacks(int sq, const int* steps, int nsteps, BitBoard occupied) {
  BitBoard b = 0;
  for (int i = 0; i < nsteps; i++) {
    // Steps are stored in pairs, file change first and then rank change.
    int df = steps[2 * i], dr = steps[2 * i + 1];
    int f = FILE_OF(sq) + df, r = RANK(sq) + dr;
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      b |= BitPosArray[r * 8 + f];
      // The blocker's square has already been added, so the first man met counts as attacked
      // whatever its side.
      if (occupied & BitPosArray[r * 8 + f]) break;
      f += df;
      r += dr;
    }
  }
  return b;
}

TEST_F(Tables, RotatedAttacksMatchAWalkOnRandomOccupancies) {
  static const int bishop[8] = {1, 1, 1, -1, -1, 1, -1, -1};
  static const int rook[8] = {1, 0, -1, 0, 0, 1, 0, -1};
  // A fixed seed repeats the same boards on each run with the same C library.
  srand(12345);
  for (int trial = 0; trial < 2000; trial++) {
    memset(&board, 0, sizeof board);
    // About a third of the squares are filled. Only occupancy matters to the sliders, so pawns
    // serve for every man.
    for (int sq = 0; sq < 64; sq++)
      if (rand() % 3 == 0) board.pieces[sq % 2][PAWN] |= BitPosArray[sq];
    UpdateFriends();
    UpdateCBoard();
    UpdateRotatedBoards();
    for (int sq = 0; sq < 64; sq++) {
      ASSERT_EQ(BishopAttack(sq), WalkAttacks(sq, bishop, 4, board.occupied)) << sq;
      ASSERT_EQ(RookAttack(sq), WalkAttacks(sq, rook, 4, board.occupied)) << sq;
    }
  }
}

TEST_F(Tables, InitVarsSetsTheStartPosition) {
  // These values are spoiled first, so the checks below show that InitVars really sets them.
  Settings.computer = 0;
  Settings.SearchTime = 1.0f;
  GameCnt = 12;
  board.side = BLACK;
  InitVars();
  EXPECT_EQ(Settings.computer, 1);
  EXPECT_FLOAT_EQ(Settings.SearchTime, 5.0f);
  EXPECT_EQ(board.castling, 15);
  EXPECT_EQ(board.ep_square, -1);
  EXPECT_EQ(board.side, WHITE);
  EXPECT_EQ(board.king_square[WHITE], E1);
  EXPECT_EQ(board.king_square[BLACK], E8);
  EXPECT_EQ(board.friends[WHITE], RankBit[0] | RankBit[1]);
  EXPECT_EQ(board.friends[BLACK], RankBit[6] | RankBit[7]);
  EXPECT_EQ(board.pieces[WHITE][QUEEN], BitPosArray[D1]);
  EXPECT_EQ(board.pieces[BLACK][KNIGHT], Squares({B8, G8}));
  EXPECT_EQ(cboard[E1], KING);
  EXPECT_EQ(cboard[E4], EMPTY);
  EXPECT_EQ(cboard[H8], ROOK);
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(TreePtr[0], Tree);
  EXPECT_EQ(TreePtr[1], Tree);
  EXPECT_TRUE(FLAG(USEHASH));
  EXPECT_TRUE(FLAG(USENULL));
  int r90count = 0;
  // Looks up each square's rotated bit; the 32 men of the start position must all be found.
  for (int sq = 0; sq < 64; sq++)
    if (board.occupied_r90 & BitPosArray[Rotated.r90[sq]]) r90count++;
  EXPECT_EQ(r90count, 32);
}

TEST_F(Tables, NewPositionResetsTheHistory) {
  SET(BOARD_WRONG);
  GameCnt = 7;
  NewPosition();
  EXPECT_FALSE(FLAG(BOARD_WRONG));
  EXPECT_EQ(GameCnt, -1);
}

TEST_F(Tables, ValidateBoard) {
  EXPECT_EQ(ValidateBoard(), 1);
  board.ep_square = E3;  // White to move: it looks for a black pawn on e2
  EXPECT_EQ(ValidateBoard(), 0);

  struct {
    const char* fen;
    int valid;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},
      {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", 0},     // two white kings
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", 0},        // no black king
      {"4k2r/8/8/8/8/8/8/4K3 w k - 0 1", 1},     // rook and king in place
      {"4k3/8/8/8/8/8/8/4K3 w k - 0 1", 0},      // flag 4 without the rook on h8
      {"r3k3/8/8/8/8/8/8/4K3 w kq - 0 1", 0},    // flag 4 without the rook on h8
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 1},   // both white rights
      {"4k3/8/8/8/8/8/8/R2K3R w Q - 0 1", 0},    // king off e1
      {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", 1},     // Black to move, White not in check
      {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", 0},    // side not to move is in check
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 1},  // black pawn beyond d6
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 0},   // no black pawn on d5
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 1},  // white pawn on d4
  };
  for (const auto& c : cases) {
    // Parsing accepts impossible positions, such as one with two white kings, and leaves the
    // verdict to ValidateBoard.
    ASSERT_TRUE(SetFen(c.fen));
    EXPECT_EQ(ValidateBoard(), c.valid) << c.fen;
  }
}

}  // namespace
