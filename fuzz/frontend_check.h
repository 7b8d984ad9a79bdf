// Shared pieces of the front-end fuzz targets: set-up, the legal moves, and a check that every
// legal move keeps the position consistent (the front end's BoardFault) and makes and unmakes
// back to the same position.
#pragma once

#include <cstring>
#include <string>

#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/util.h"
#include "fuzz_support.h"

using namespace frontend;

inline void frontend_fuzz_init() {
  static bool built = false;
  if (!built) {
    Initialize();
    built = true;
  }
  flags = 0;
  ofp = stdout;
  InitVars();
}

inline bool frontend_is_legal(int move) {
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  FilterIllegalMoves(1);
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++) {
    if (p->move == move) return true;
  }
  return false;
}

// Makes and unmakes each legal move of the position; fails on a change left behind.
inline void frontend_check_moves(const std::string& context) {
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  FilterIllegalMoves(1);
  Board before = board;
  int before_cboard[64];
  memcpy(before_cboard, cboard, sizeof cboard);
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++) {
    int move = p->move;
    int side = board.side;
    MakeMove(side, &move);
    if (const char* fault = BoardFault()) fuzz_fail(fault, context + " " + AlgbrMove(move));
    UnmakeMove(1 ^ side, &move);
    if (memcmp(&board, &before, sizeof board) != 0 ||
        memcmp(cboard, before_cboard, sizeof cboard) != 0)
      fuzz_fail("make/unmake does not restore the position", context);
  }
}
