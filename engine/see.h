// Static exchange evaluation: the material outcome of the capture sequence on one square.
#pragma once

#include "engine/board.h"

namespace engine {

// Room for every man of one colour (16) with a margin: promoted pieces and x-rays can make
// a square attacked by all sixteen men of a side.
constexpr int ALIST_SIZE = 32;

// Attackers of one colour, highest piece code first: the last entry is the cheapest.
struct alist_t {
  int size;
  int square[ALIST_SIZE];
};

// The two attacker lists, indexed by colour.
struct alists_t {
  alist_t alist[2];
};

int see_move(int move, const board_t* board);
void alist_build(alist_t* alist, const board_t* board, int to, int colour);
int see_rec(alists_t* alists, const board_t* board, int colour, int to, int piece_value);

}  // namespace engine
