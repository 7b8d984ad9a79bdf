// Reading and writing positions in FEN, Chess960 castling letters included.
#pragma once

#include "adapter/board.h"

namespace adapter {

extern const char StartFen[];

constexpr int FEN_SIZE = 92;  // smallest buffer board_to_fen accepts

// board_from_fen treats every error as fatal; board_try_fen leaves the board unchanged and
// returns false with the error text (message, FEN, a '*' under the fault) for input from users.
bool board_from_fen(board_t* board, const char* fen);
bool board_try_fen(board_t* board, const char* fen, char* error, int size);
bool board_to_fen(const board_t* board, char* string, int size);

}  // namespace adapter
