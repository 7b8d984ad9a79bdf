// Attack detection on the mailbox through difference tables.
#pragma once

#include <cstdint>

#include "adapter/board.h"

namespace adapter {

extern uint8_t DeltaMask[256];  // indexed by to - from + 128
extern int8_t DeltaInc[256];
extern const int8_t KnightInc[9];
extern const int8_t BishopInc[5];
extern const int8_t RookInc[5];
extern const int8_t QueenInc[9];
extern const int8_t KingInc[9];

void attack_init();
bool is_attacked(const board_t* board, int to, int colour);
bool piece_attack(const board_t* board, int piece, int from, int to);
bool is_in_check(const board_t* board, int colour);
bool is_pinned(const board_t* board, int from, int to, int colour);

}  // namespace adapter
