// Standard algebraic notation, read leniently (coordinate forms included) and written.
#pragma once

#include "adapter/board.h"

namespace adapter {

constexpr int SAN_SIZE = 8;  // smallest buffer move_to_san accepts

bool move_to_san(int move, const board_t* board, char* string, int size);
int move_from_san(const char* string, const board_t* board);

}  // namespace adapter
