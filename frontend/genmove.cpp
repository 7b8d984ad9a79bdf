// Pseudo-legal move generation into the level lists of `Tree`, check escapes and the
// legality filter, all in the fixed output order the move lists are shown in.
#include "frontend/genmove.h"

#include <cassert>

#include "frontend/atak.h"
#include "frontend/common.h"
#include "frontend/move.h"

namespace frontend {

leaf Tree[MAXTREEDEPTH];
leaf* TreePtr[MAXPLYDEPTH];
int64_t GenCnt;

// The write cursor of the generator running now.
static leaf* out;

static inline void Add(int from, int to, int extra = 0) {
  assert(out < Tree + MAXTREEDEPTH);
  out->move = MOVE(from, to) | extra;
  out->score = 0;
  out++;
}

// Promotions are listed queen, knight, rook, bishop.
static inline void AddPromotions(int from, int to) {
  Add(from, to, QUEEN << 12);
  Add(from, to, KNIGHT << 12);
  Add(from, to, ROOK << 12);
  Add(from, to, BISHOP << 12);
}

static inline int PopFirst(BitBoard& b) {
  int sq = leadz(b);
  b &= NotBitPosArray[sq];
  return sq;
}

// Knights, king, bishops, rooks and queens of the side to move onto `targets`.
static void GenPieceMoves(int side, BitBoard targets) {
  static const int order[5] = {KNIGHT, KING, BISHOP, ROOK, QUEEN};
  for (int piece : order) {
    BitBoard pieces = board.pieces[side][piece];
    while (pieces) {
      int from = PopFirst(pieces);
      BitBoard to;
      if (piece == KNIGHT || piece == KING)
        to = MoveArray[piece][from];
      else if (piece == BISHOP)
        to = BishopAttack(from);
      else if (piece == ROOK)
        to = RookAttack(from);
      else
        to = QueenAttack(from);
      to &= targets;
      while (to) Add(from, PopFirst(to));
    }
  }
}

// A step of `delta` squares: square + delta is bit (63 - square - delta).
static inline BitBoard Step(BitBoard b, int delta) {
  return delta > 0 ? b >> delta : b << -delta;
}

static inline int Forward(int side) {
  return side == WHITE ? 8 : -8;
}
static inline BitBoard LastRank(int side) {
  return side == WHITE ? RankBit[7] : RankBit[0];
}

// Single pushes onto squares in `mask`, promotions as groups.
static void GenPushes(int side, BitBoard mask) {
  int f = Forward(side);
  BitBoard to = Step(board.pieces[side][PAWN], f) & ~board.occupied & mask;
  while (to) {
    int t = PopFirst(to);
    if (BitPosArray[t] & LastRank(side))
      AddPromotions(t - f, t);
    else
      Add(t - f, t);
  }
}

static void GenDoublePushes(int side) {
  int f = Forward(side);
  BitBoard start = side == WHITE ? RankBit[1] : RankBit[6];
  BitBoard to = Step(board.pieces[side][PAWN] & start, f) & ~board.occupied;
  to = Step(to, f) & ~board.occupied;
  while (to) {
    int t = PopFirst(to);
    Add(t - 2 * f, t);
  }
}

// Captures towards the lower file (lower = true) or the higher file, en passant included.
static void GenPawnCaptures(int side, bool lower) {
  int delta = Forward(side) + (lower ? -1 : 1);
  BitBoard targets = board.friends[1 ^ side];
  if (board.ep_square >= 0) targets |= BitPosArray[board.ep_square];
  BitBoard pawns = board.pieces[side][PAWN] & ~(lower ? FileBit[0] : FileBit[7]);
  BitBoard to = Step(pawns, delta) & targets;
  while (to) {
    int t = PopFirst(to);
    if (BitPosArray[t] & LastRank(side))
      AddPromotions(t - delta, t);
    else if (t == board.ep_square)
      Add(t - delta, t, ENPASSANT);
    else
      Add(t - delta, t);
  }
}

// Both capture steps in the side's order: White lower file first, Black higher file first.
static void GenAllPawnCaptures(int side) {
  GenPawnCaptures(side, side == WHITE);
  GenPawnCaptures(side, side != WHITE);
}

static bool Empty(int sq) {
  return !(board.occupied & BitPosArray[sq]);
}

// The squares from `a` to `b`, both included.
static inline BitBoard Span(int a, int b) {
  return FromToRay[a][b] | BitPosArray[a];
}

// Castling for every start file of king and rook: the king goes to g or c, the rook to f or
// d; every square either passes over or lands on is empty but for the two of them, and the
// king's start, path and destination are not attacked.
static void GenCastling(int side) {
  int rights = board.castling & (CastleRight(side, KING_SIDE) | CastleRight(side, QUEEN_SIDE));
  if (!rights) return;
  int xside = 1 ^ side;
  int home = side == WHITE ? A1 : A8;
  int k = board.king_square[side];
  // A set flag with the king elsewhere can only come from a broken set-up; never castle then.
  if (!(board.pieces[side][KING] & BitPosArray[k]) || RANK(k) != RANK(home)) return;
  if (!Chess960 && FILE_OF(k) != 4) return;
  for (int wing = KING_SIDE; wing <= QUEEN_SIDE; wing++) {
    if (!(rights & CastleRight(side, wing))) continue;
    int r = home + board.castle_file[side][wing];
    if (!(board.pieces[side][ROOK] & BitPosArray[r]) || (wing == KING_SIDE ? r < k : r > k))
      continue;
    int kto = home + (wing == KING_SIDE ? 6 : 2), rto = home + (wing == KING_SIDE ? 5 : 3);
    BitBoard path = Span(k, kto);
    BitBoard crossed = (path | Span(r, rto)) & NotBitPosArray[k] & NotBitPosArray[r];
    if (board.occupied & crossed) continue;
    bool safe = true;
    while (path && safe) safe = !SqAtakd(PopFirst(path), xside);
    if (safe) Add(k, Chess960 ? r : kto, CASTLING);
  }
}

static void CountList(int ply) {
  GenCnt += TreePtr[ply + 1] - TreePtr[ply];
}

void GenMoves(int ply) {
  int side = board.side;
  out = TreePtr[ply + 1];
  GenPieceMoves(side, ~board.friends[side]);
  GenPushes(side, ~static_cast<BitBoard>(0));
  GenDoublePushes(side);
  GenAllPawnCaptures(side);
  GenCastling(side);
  TreePtr[ply + 1] = out;
  CountList(ply);
}

void GenCaptures(int ply) {
  int side = board.side;
  out = TreePtr[ply + 1];
  GenPieceMoves(side, board.friends[1 ^ side]);
  GenPushes(side, LastRank(side));
  GenAllPawnCaptures(side);
  TreePtr[ply + 1] = out;
  CountList(ply);
}

void GenNonCaptures(int ply) {
  int side = board.side;
  out = TreePtr[ply + 1];
  GenPieceMoves(side, ~board.occupied);
  GenPushes(side, ~LastRank(side));
  GenDoublePushes(side);
  GenCastling(side);
  TreePtr[ply + 1] = out;
  CountList(ply);
}

// Adds the move of a man to `to`, as a promotion group when a pawn reaches the last rank.
static void AddEscape(int from, int to) {
  if (cboard[from] == PAWN && (BitPosArray[to] & (RankBit[0] | RankBit[7])))
    AddPromotions(from, to);
  else
    Add(from, to);
}

// True when playing `move` leaves the mover's king attacked.
static bool LeavesKingAttacked(int move) {
  int side = board.side;
  int m = move;
  MakeMove(side, &m);
  bool attacked = SqAtakd(board.king_square[side], 1 ^ side);
  UnmakeMove(1 ^ side, &m);
  return attacked;
}

int GenCheckEscapes(int ply) {
  int side = board.side, xside = 1 ^ side;
  int k = board.king_square[side];
  BitBoard checkers = AttackTo(k, xside);
  out = TreePtr[ply + 1];

  if (checkers && nbits(checkers) == 1) {
    int c = leadz(checkers);

    BitBoard capturers = AttackTo(c, side) & NotBitPosArray[k];
    while (capturers) {
      int from = PopFirst(capturers);
      if (!PinnedOnKing(from, side)) AddEscape(from, c);
    }

    if (board.ep_square >= 0 && c == board.ep_square - Forward(side)) {
      BitBoard pawns = MoveArray[ptype[xside]][board.ep_square] & board.pieces[side][PAWN];
      while (pawns) {
        int from = PopFirst(pawns);
        // Removing the captured pawn can open a line onto the king that no pin test
        // sees, so the capture is tried on the board.
        int move = MOVE(from, board.ep_square) | ENPASSANT;
        if (!PinnedOnKing(from, side) && !LeavesKingAttacked(move))
          Add(from, board.ep_square, ENPASSANT);
      }
    }

    if (slider[cboard[c]]) {
      BitBoard between = FromToRay[k][c] & NotBitPosArray[c];
      int f = Forward(side);
      const BitBoard* own = board.pieces[side];
      while (between) {
        int m = PopFirst(between);
        BitBoard movers = AttackTo(m, side) & ~own[PAWN] & ~own[KING];
        int behind = m - f;
        if (behind >= 0 && behind < 64 && (own[PAWN] & BitPosArray[behind])) {
          movers |= BitPosArray[behind];
        } else if (behind >= 0 && behind < 64 && Empty(behind)) {
          int start = m - 2 * f;
          int start_rank = side == WHITE ? 1 : 6;
          if (start >= 0 && start < 64 && RANK(start) == start_rank &&
              (own[PAWN] & BitPosArray[start]))
            movers |= BitPosArray[start];
        }
        while (movers) {
          int from = PopFirst(movers);
          if (!PinnedOnKing(from, side)) AddEscape(from, m);
        }
      }
    }
  }

  if (checkers) {
    BitBoard to = MoveArray[KING][k] & ~board.friends[side];
    BitBoard sliders = checkers;
    while (sliders) {
      int e = PopFirst(sliders);
      if (slider[cboard[e]]) to &= ~Ray[e][directions[e][k]];
    }
    while (to) {
      int t = PopFirst(to);
      if (!SqAtakd(t, xside)) Add(k, t);
    }
  }

  TreePtr[ply + 1] = out;
  CountList(ply);
  return static_cast<int>(TreePtr[ply + 1] - TreePtr[ply]);
}

void FilterIllegalMoves(int ply) {
  int side = board.side, xside = 1 ^ side;
  leaf* p = TreePtr[ply];
  while (p < TreePtr[ply + 1]) {
    MakeMove(side, &p->move);
    bool attacked = SqAtakd(board.king_square[side], xside);
    UnmakeMove(xside, &p->move);
    if (attacked) {
      *p = *(--TreePtr[ply + 1]);
      GenCnt--;
    } else {
      p++;
    }
  }
}

}  // namespace frontend
