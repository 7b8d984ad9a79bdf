// Reading and writing positions in FEN.
#pragma once

namespace engine {

struct board_t;

extern const char StartFen[];

constexpr int FEN_SIZE = 92;  // the longest FEN board_to_fen writes, with its NUL

void board_from_fen(board_t* board, const char fen[]);
bool board_to_fen(const board_t* board, char fen[], int size);

}  // namespace engine
