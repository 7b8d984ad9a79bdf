// Static exchange evaluation: the material result of the capture sequence a move starts
// on its destination, each side recapturing with its least valuable man.
#include "frontend/swap.h"

#include "frontend/atak.h"

namespace frontend {

// Men whose removal can uncover a slider behind them: pawn, bishop, rook, queen.
static const int xray[8] = {0, 1, 0, 1, 1, 1, 0, 0};

void AddXrayPiece(int target, int sq, int side, BitBoard* first, BitBoard* second) {
  int d = directions[target][sq];
  if (d < 0) return;
  BitBoard behind = Ray[sq][d] & board.occupied;
  if (!behind) return;
  int nearest = NearestOnRay(behind, d);
  int piece = cboard[nearest];
  if (piece == QUEEN || (piece == ROOK && d >= 4) || (piece == BISHOP && d < 4)) {
    if (board.friends[side] & BitPosArray[nearest])
      *first |= BitPosArray[nearest];
    else
      *second |= BitPosArray[nearest];
  }
}

// Takes the least valuable man of `side` out of `set`; returns its square, -1 if none.
static int TakeLeastValuable(int side, BitBoard* set) {
  for (int piece = PAWN; piece <= KING; piece++) {
    BitBoard b = *set & board.pieces[side][piece];
    if (b) {
      int sq = leadz(b);
      *set &= NotBitPosArray[sq];
      return sq;
    }
  }
  return -1;
}

int SwapOff(int move) {
  int f = FROMSQ(move), t = TOSQ(move);
  int side = (board.friends[WHITE] & BitPosArray[f]) ? WHITE : BLACK;
  int xside = 1 ^ side;
  int g[40];
  int n = 1;

  BitBoard a = AttackTo(t, side) & NotBitPosArray[f];
  BitBoard b = AttackTo(t, xside);
  if (xray[cboard[f]]) AddXrayPiece(t, f, side, &a, &b);

  int v;
  if (PROMOTEPIECE(move)) {
    g[0] = Value[PROMOTEPIECE(move)] - Value[PAWN];
    v = -Value[PROMOTEPIECE(move)];
  } else {
    g[0] = (move & ENPASSANT) ? Value[PAWN] : Value[cboard[t]];
    v = -Value[cboard[f]];
  }

  // At most 32 men can take part, so the gain list cannot overflow.
  for (;;) {
    int sq = TakeLeastValuable(xside, &b);
    if (sq < 0) break;
    if (xray[cboard[sq]]) AddXrayPiece(t, sq, xside, &b, &a);
    g[n] = g[n - 1] + v;
    n++;
    v = Value[cboard[sq]];

    sq = TakeLeastValuable(side, &a);
    if (sq < 0) break;
    if (xray[cboard[sq]]) AddXrayPiece(t, sq, side, &a, &b);
    g[n] = g[n - 1] + v;
    n++;
    v = -Value[cboard[sq]];
  }

  for (int i = n - 2; i >= 0; i--) {
    if (i % 2 == 0)
      g[i] = g[i] < g[i + 1] ? g[i] : g[i + 1];
    else
      g[i] = g[i] > g[i + 1] ? g[i] : g[i + 1];
  }
  return g[0];
}

}  // namespace frontend
