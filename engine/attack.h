// Delta tables and attack detection: attacked squares, pins, checkers, king proximity.
#pragma once

#include "engine/board.h"
#include "engine/piece.h"
#include "engine/vector.h"

namespace engine {

// The checkers of the side to move; the entry after the last one is 0.
struct attack_t {
  int checker_count;
  int checker_squares[3];
  int checker_incs[3];
};

extern int DeltaIncLine[DELTA_NB];
extern int DeltaIncAll[DELTA_NB];
extern int DeltaMask[DELTA_NB];
extern int IncMask[INC_NB];
extern int PieceCode[256];
extern int PieceDeltaSize[4][256];
extern int PieceDeltaDelta[4][256][4];

void attack_init();

bool is_attacked(const board_t* board, int square, int colour);
bool is_pinned(const board_t* board, int square, int colour);
void attack_set(attack_t* attack, const board_t* board);
bool attack_is_ok(const attack_t* attack);
bool piece_attack_king(const board_t* board, int piece, int from, int king);

inline int delta_inc_line(int delta) {
  return DeltaIncLine[delta + DELTA_OFFSET];
}
inline int delta_inc_all(int delta) {
  return DeltaIncAll[delta + DELTA_OFFSET];
}
inline int delta_mask(int delta) {
  return DeltaMask[delta + DELTA_OFFSET];
}
// The man `piece` on `from` attacks `to` if nothing stands between them.
inline bool pseudo_attack(int piece, int delta) {
  return (piece & DeltaMask[delta + DELTA_OFFSET]) != 0;
}
// No man stands strictly between `from` and `to`, which share a line.
inline bool line_is_empty(const board_t* board, int from, int to) {
  int step = DeltaIncAll[DELTA_OFFSET + to - from];
  for (int sq = from + step; sq != to; sq += step) {
    if (board->squares[sq] != EMPTY) return false;
  }
  return true;
}
// The man `piece` on `from` attacks `to` on this board.
inline bool piece_attack(const board_t* board, int piece, int from, int to) {
  return pseudo_attack(piece, to - from) && line_is_empty(board, from, to);
}
inline bool attack_is_check(const attack_t* attack) {
  return attack->checker_count != 0;
}

}  // namespace engine
