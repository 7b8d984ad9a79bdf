// Attack tests on the front end's position, all through the precomputed tables.
#include "frontend/atak.h"

namespace frontend {

bool SqAtakd(int sq, int side) {
  const BitBoard* p = board.pieces[side];
  if (MoveArray[KNIGHT][sq] & p[KNIGHT]) return true;
  if (MoveArray[KING][sq] & p[KING]) return true;
  // Looks back from sq with the other side's pawn: a white pawn on e4 attacks d5 because a black
  // pawn on d5 would attack e4.
  if (MoveArray[ptype[1 ^ side]][sq] & p[PAWN]) return true;
  // A cheap mask goes first: with no slider aligned with sq, the lookup that heeds blockers is
  // skipped.
  if ((p[BISHOP] | p[QUEEN]) & MoveArray[BISHOP][sq] && BishopAttack(sq) & (p[BISHOP] | p[QUEEN]))
    return true;
  if ((p[ROOK] | p[QUEEN]) & MoveArray[ROOK][sq] && RookAttack(sq) & (p[ROOK] | p[QUEEN]))
    return true;
  return false;
}

BitBoard AttackTo(int sq, int side) {
  const BitBoard* p = board.pieces[side];
  BitBoard b = (MoveArray[KNIGHT][sq] & p[KNIGHT]) | (MoveArray[KING][sq] & p[KING]) |
               (MoveArray[ptype[1 ^ side]][sq] & p[PAWN]);
  b |= BishopAttack(sq) & (p[BISHOP] | p[QUEEN]);
  b |= RookAttack(sq) & (p[ROOK] | p[QUEEN]);
  return b;
}

int PinnedOnKing(int sq, int side) {
  int k = board.king_square[side];
  int d = directions[k][sq];
  if (d == -1) return 0;
  // sq is masked out so that a man standing on it does not count as a blocker.
  if ((FromToRay[k][sq] & NotBitPosArray[sq]) & board.occupied) return 0;
  BitBoard beyond = Ray[sq][d] & board.occupied;
  if (!beyond) return 0;
  int pinner = NearestOnRay(beyond, d);
  const BitBoard* enemy = board.pieces[1 ^ side];
  BitBoard bit = BitPosArray[pinner];
  if (enemy[QUEEN] & bit) return 1;
  // Directions below 4 are diagonals, the rest ranks and files; the queen, tested above, pins
  // along both.
  if (d < 4) return (enemy[BISHOP] & bit) != 0;
  return (enemy[ROOK] & bit) != 0;
}

}  // namespace frontend
