// Delta tables and attack detection: attacked squares, pins, checkers, king proximity.
#include "engine/attack.h"

#include "engine/hot.h"
#include "engine/piece.h"
#include "engine/square.h"

namespace engine {

// Answers attack questions by looking up the difference between two squares instead of generating
// moves. attack_init fills the tables and must run before the queries, which only read them. A
// query first asks DeltaMask or DeltaIncLine whether the geometry fits, then walks the real
// squares in table steps to look for blockers. Those walks need no range test, because the border
// cells are not EMPTY and stop them. The piece lists must be valid, with the king first.
int DeltaIncLine[DELTA_NB];
int DeltaIncAll[DELTA_NB];
int DeltaMask[DELTA_NB];
int IncMask[INC_NB];
int PieceCode[256];
int PieceDeltaSize[4][256];
int PieceDeltaDelta[4][256][4];

static void add_line_steps(const int inc[], int flag);
static void add_king_proximity(int piece_code, int king, int from, int candidate);

void attack_init() {
  for (int d = 0; d < DELTA_NB; d++) {
    DeltaIncLine[d] = 0;
    DeltaIncAll[d] = 0;
    DeltaMask[d] = 0;
  }
  for (int i = 0; i < INC_NB; i++) IncMask[i] = 0;

  // Deltas are target minus origin: one rank up is 16, so a white pawn attacks at 15 and 17. Flags
  // are OR-ed in because one delta can serve several kinds of men.
  DeltaMask[DELTA_OFFSET + 15] |= WHITE_PAWN_FLAG;
  DeltaMask[DELTA_OFFSET + 17] |= WHITE_PAWN_FLAG;
  DeltaMask[DELTA_OFFSET - 15] |= BLACK_PAWN_FLAG;
  DeltaMask[DELTA_OFFSET - 17] |= BLACK_PAWN_FLAG;

  for (int dir = 0; KnightInc[dir] != 0; dir++) {
    int inc = KnightInc[dir];
    // DeltaIncLine stays 0 for knight jumps, which is how is_pinned sees that two squares share no
    // line.
    DeltaIncAll[DELTA_OFFSET + inc] = inc;
    DeltaMask[DELTA_OFFSET + inc] |= KNIGHT_FLAG;
  }
  add_line_steps(BishopInc, BISHOP_FLAG);
  add_line_steps(RookInc, ROOK_FLAG);
  // The slider calls above already set DeltaIncAll for these one-square steps, so the king needs
  // only its flag.
  for (int dir = 0; KingInc[dir] != 0; dir++) DeltaMask[DELTA_OFFSET + KingInc[dir]] |= KING_FLAG;

  for (int piece = 0; piece < 256; piece++) PieceCode[piece] = -1;
  for (int colour = 0; colour < 2; colour++) {
    int flag = colour + 1;
    PieceCode[KNIGHT_FLAG | flag] = 0;
    PieceCode[BISHOP_FLAG | flag] = 1;
    PieceCode[ROOK_FLAG | flag] = 2;
    PieceCode[QUEEN_FLAGS | flag] = 3;
  }

  // For each (king - from) delta, the first moves of a piece that land next to the king. The
  // lists are shared by all square pairs with that delta, so the first two distinct candidates
  // met in this enumeration order are kept.
  for (int i = 0; i < 4; i++) {
    for (int d = 0; d < 256; d++) {
      PieceDeltaSize[i][d] = 0;
      for (int j = 0; j < 4; j++) PieceDeltaDelta[i][d][j] = 0;
    }
  }
  const int* slider_incs[4] = {nullptr, BishopInc, RookInc, QueenInc};
  for (int king = 0; king < SQUARE_NB; king++) {
    if (!square_is_ok(king)) continue;
    for (int from = 0; from < SQUARE_NB; from++) {
      if (!square_is_ok(from)) continue;
      for (int dir = 0; KnightInc[dir] != 0; dir++) {
        int to = from + KnightInc[dir];
        if (square_is_ok(to) && distance(to, king) == 1) {
          add_king_proximity(0, king, from, KnightInc[dir]);
        }
      }
      for (int code = 1; code < 4; code++) {
        for (const int* inc = slider_incs[code]; *inc != 0; inc++) {
          for (int to = from + *inc; square_is_ok(to); to += *inc) {
            // Occupancy is ignored here and only the nearest landing square of each direction is
            // kept; piece_attack_king tests the blockers.
            if (distance(to, king) == 1) {
              add_king_proximity(code, king, from, to - from);
              break;
            }
          }
        }
      }
    }
  }
}

// Pawns are looked up backwards from the target, the other men, king included, through the piece
// list. Delta 0 has an empty mask, so a man never attacks its own square.
ENGINE_HOT bool is_attacked(const board_t* board, int square, int colour) {
  int inc = PawnMoveInc[colour];
  int pawn = PawnMake[colour];
  if (board->squares[square - inc + 1] == pawn) return true;
  if (board->squares[square - inc - 1] == pawn) return true;

  for (const int* ptr = board->piece_list[colour]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int delta = square - from;
    if ((board->squares[from] & DeltaMask[DELTA_OFFSET + delta]) == 0) continue;
    int step = DeltaIncAll[DELTA_OFFSET + delta];
    // Knights and kings arrive on this first step, so blockers matter only to sliders.
    int sq = from + step;
    while (sq != square && board->squares[sq] == EMPTY) sq += step;
    if (sq == square) return true;
  }
  return false;
}

// With the king on e1 and the man on e4, the delta is -48 and the step -16: e3 and e2 must be
// empty, and the first man above e4 must be an enemy that slides along files. The king's own
// square gives step 0 and so false.
bool is_pinned(const board_t* board, int square, int colour) {
  int king = board->piece_list[colour][0];
  int step = DeltaIncLine[DELTA_OFFSET + king - square];
  if (step == 0) return false;

  int sq = square + step;
  while (board->squares[sq] == EMPTY) sq += step;
  if (sq != king) return false;

  sq = square - step;
  while (board->squares[sq] == EMPTY) sq -= step;
  int piece = board->squares[sq];
  return (piece & ((colour ^ 1) + 1)) != 0 && (piece & IncMask[INC_OFFSET + step]) != 0;
}

ENGINE_HOT void attack_set(attack_t* attack, const board_t* board) {
  int me = board->turn;
  int opp = me ^ 1;
  int king = board->piece_list[me][0];
  int n = 0;

  int inc = PawnMoveInc[opp];
  int pawn = PawnMake[opp];
  if (board->squares[king - inc + 1] == pawn) {
    attack->checker_squares[n] = king - inc + 1;
    attack->checker_incs[n++] = 0;
  }
  if (board->squares[king - inc - 1] == pawn) {
    attack->checker_squares[n] = king - inc - 1;
    attack->checker_incs[n++] = 0;
  }

  // At most two men can check after a move, and set-up rejects positions with more, so the
  // record (two checkers and the closing zero) never overflows.
  for (const int* ptr = &board->piece_list[opp][1]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int piece = board->squares[from];
    int delta = king - from;
    if ((piece & DeltaMask[DELTA_OFFSET + delta]) == 0) continue;
    if ((piece & QUEEN_FLAGS) != 0) {
      int step = DeltaIncLine[DELTA_OFFSET + delta];
      int sq = from + step;
      while (board->squares[sq] == EMPTY) sq += step;
      if (sq != king) continue;
      attack->checker_squares[n] = from;
      // The increment points from the king to the checker: a rook on e8 checking e1 has step -16,
      // so 16 is stored. Pawns and knights store 0, so find the end by the count or SQUARE_NONE,
      // not by the first zero.
      attack->checker_incs[n++] = -step;
    } else {
      attack->checker_squares[n] = from;
      attack->checker_incs[n++] = 0;
    }
  }

  attack->checker_count = n;
  attack->checker_squares[n] = SQUARE_NONE;
  attack->checker_incs[n] = 0;
}

bool attack_is_ok(const attack_t* attack) {
  if (attack == nullptr) return false;
  if (attack->checker_count < 0 || attack->checker_count > 2) return false;
  for (int i = 0; i < attack->checker_count; i++) {
    if (!square_is_ok(attack->checker_squares[i])) return false;
    int inc = attack->checker_incs[i];
    if (inc != 0 && !inc_is_ok(inc)) return false;
  }
  int n = attack->checker_count;
  return attack->checker_squares[n] == SQUARE_NONE && attack->checker_incs[n] == 0;
}

// `piece` must be a knight, bishop, rook or queen, since other codes map to -1, which is no table
// row. The landing square may be occupied; for sliders the squares before it must be empty.
bool piece_attack_king(const board_t* board, int piece, int from, int king) {
  int code = PieceCode[piece];
  const int* list = PieceDeltaDelta[code][DELTA_OFFSET + king - from];
  if ((piece & QUEEN_FLAGS) != 0) {
    for (; *list != 0; list++) {
      int delta = *list;
      int to = from + delta;
      int step = DeltaIncLine[DELTA_OFFSET + delta];
      for (int sq = from + step;; sq += step) {
        // The lists depend on the delta alone, so `to` may be off the board for this `from`; the
        // border then ends the walk.
        if (sq == to && square_is_ok(to)) return true;
        if (board->squares[sq] != EMPTY) break;
      }
    }
  } else {
    for (; *list != 0; list++) {
      if (square_is_ok(from + *list)) return true;
    }
  }
  return false;
}

static void add_line_steps(const int inc[], int flag) {
  for (int dir = 0; inc[dir] != 0; dir++) {
    int step = inc[dir];
    IncMask[INC_OFFSET + step] |= flag;
    // Seven steps is the longest slide on eight files or ranks. For step 16, delta 48 (n = 3) maps
    // back to 16.
    for (int n = 1; n <= 7; n++) {
      DeltaIncLine[DELTA_OFFSET + n * step] = step;
      DeltaIncAll[DELTA_OFFSET + n * step] = step;
      DeltaMask[DELTA_OFFSET + n * step] |= flag;
    }
  }
}

static void add_king_proximity(int piece_code, int king, int from, int candidate) {
  int index = DELTA_OFFSET + king - from;
  int size = PieceDeltaSize[piece_code][index];
  int* list = PieceDeltaDelta[piece_code][index];
  // Candidates 14, 14, 33, 31 leave 14, 33 and the closing 0, so index 2 is the last one written.
  if (size == 0 || (size == 1 && candidate != list[0])) {
    list[size] = candidate;
    PieceDeltaSize[piece_code][index] = size + 1;
    list[size + 1] = 0;
  }
}

}  // namespace engine
