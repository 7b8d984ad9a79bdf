// Derived fields of the front end's position, and its consistency check.
#include "frontend/util.h"

#include <cassert>

#include "frontend/atak.h"
#include "frontend/common.h"

namespace frontend {

constexpr int MAX_MEN = 16;
constexpr int MAX_PAWNS = 8;
constexpr int MAX_CHECKERS = 2;

// Works from board.pieces alone, as UpdateCBoard does, so those two may run in either order;
// UpdateRotatedBoards reads cboard and has to follow UpdateCBoard.
void UpdateFriends() {
  for (int side = WHITE; side <= BLACK; side++) {
    BitBoard b = 0;
    for (int piece = PAWN; piece <= KING; piece++) b |= board.pieces[side][piece];
    board.friends[side] = b;
  }
  board.occupied = board.friends[WHITE] | board.friends[BLACK];
}

void UpdateCBoard() {
  // The loops below write only squares that hold a man, so without this reset a vacated square
  // would keep its old piece.
  for (int sq = 0; sq < 64; sq++) cboard[sq] = EMPTY;
  for (int side = WHITE; side <= BLACK; side++) {
    for (int piece = PAWN; piece <= KING; piece++) {
      BitBoard b = board.pieces[side][piece];
      while (b) {
        int sq = leadz(b);
        b &= NotBitPosArray[sq];
        cboard[sq] = piece;
      }
    }
  }
}

void UpdateRotatedBoards() {
  board.occupied_r90 = board.occupied_r45 = board.occupied_r315 = 0;
  for (int sq = 0; sq < 64; sq++) {
    if (cboard[sq] == EMPTY) continue;
    board.occupied_r90 |= BitPosArray[Rotated.r90[sq]];
    board.occupied_r45 |= BitPosArray[Rotated.r45[sq]];
    board.occupied_r315 |= BitPosArray[Rotated.r315[sq]];
  }
}

static bool HasRook(int side, int sq) {
  return board.pieces[side][ROOK] & BitPosArray[sq];
}

int ValidateBoard() {
  assert(BoardFault() == nullptr);
  // The rule the adapter and the engine hold a set-up position to as well, so that what is
  // accepted here is accepted there: one king and at most 16 men and 8 pawns a side, no
  // pawn on the first or last rank, the side not to move not in check, and the side to
  // move checked by at most two men. Promoted pieces beyond the usual set are allowed.
  const BitBoard last_ranks = RankBit[0] | RankBit[7];
  for (int colour = WHITE; colour <= BLACK; colour++) {
    if (nbits(board.pieces[colour][KING]) != 1) return 0;
    if (nbits(board.friends[colour]) > MAX_MEN) return 0;
    if (nbits(board.pieces[colour][PAWN]) > MAX_PAWNS) return 0;
    if (board.pieces[colour][PAWN] & last_ranks) return 0;
  }

  // The kings are found from their bitboards, so that a stale king_square cannot mislead.
  int side = board.side, xside = 1 ^ side;
  if (SqAtakd(leadz(board.pieces[xside][KING]), side)) return 0;
  if (nbits(AttackTo(leadz(board.pieces[side][KING]), xside)) > MAX_CHECKERS) return 0;

  if (board.ep_square >= 0) {
    // The square a pawn of the side not to move has just passed: rank 6 with White to
    // move, rank 3 with Black to move.
    if (board.ep_square > 63 || RANK(board.ep_square) != (side == WHITE ? 5 : 2)) return 0;
    int sq = side == WHITE ? board.ep_square - 8 : board.ep_square + 8;
    if (board.ep_square > 63 || sq < 0 || sq > 63) return 0;
    if (!(board.pieces[xside][PAWN] & BitPosArray[sq])) return 0;
    // The pawn that moved two squares passed over the en-passant square, so it is empty; a
    // capture onto an occupied one would wipe out the man standing there.
    if (board.occupied & BitPosArray[board.ep_square]) return 0;
  }

  // Each right needs the king on its first rank with that right's rook on the wing's side
  // of it; normal chess also needs king and rook on their usual files.
  for (int colour = WHITE; colour <= BLACK; colour++) {
    int home = colour == WHITE ? A1 : A8;
    int k = leadz(board.pieces[colour][KING]);
    for (int wing = KING_SIDE; wing <= QUEEN_SIDE; wing++) {
      if (!(board.castling & CastleRight(colour, wing))) continue;
      int r = home + board.castle_file[colour][wing];
      if (RANK(k) != RANK(home) || !HasRook(colour, r)) return 0;
      if (wing == KING_SIDE ? r < k : r > k) return 0;
      if (!Chess960 && (FILE_OF(k) != 4 || r != home + (wing == KING_SIDE ? 7 : 0))) return 0;
    }
  }
  return 1;
}

const char* BoardFault() {
  BitBoard seen = 0;
  for (int side = WHITE; side <= BLACK; side++) {
    BitBoard all = 0;
    for (int piece = PAWN; piece <= KING; piece++) {
      BitBoard b = board.pieces[side][piece];
      if (b & seen) return "two men on one square";
      seen |= b;
      all |= b;
    }
    if (board.pieces[side][EMPTY] != 0) return "men of no type";
    if (board.friends[side] != all) return "friends disagree with the pieces";
    BitBoard king = board.pieces[side][KING];
    if (nbits(king) == 1) {
      int sq = board.king_square[side];
      if (sq < 0 || sq > 63 || king != BitPosArray[sq]) return "king square disagrees";
    }
  }
  if (board.occupied != seen) return "occupied disagrees with the pieces";
  BitBoard rot90 = 0, rot45 = 0, rot315 = 0;
  for (int sq = 0; sq < 64; sq++) {
    int kind = EMPTY;
    for (int side = WHITE; side <= BLACK; side++) {
      for (int piece = PAWN; piece <= KING; piece++)
        if (board.pieces[side][piece] & BitPosArray[sq]) kind = piece;
    }
    if (cboard[sq] != kind) return "cboard disagrees with the pieces";
    if (kind == EMPTY) continue;
    rot90 |= BitPosArray[Rotated.r90[sq]];
    rot45 |= BitPosArray[Rotated.r45[sq]];
    rot315 |= BitPosArray[Rotated.r315[sq]];
  }
  if (board.occupied_r90 != rot90 || board.occupied_r45 != rot45 || board.occupied_r315 != rot315)
    return "rotated boards disagree with the pieces";
  return nullptr;
}

}  // namespace frontend
