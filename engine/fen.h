// Reading and writing positions in FEN.
#pragma once

namespace engine {

struct board_t;

extern const char StartFen[];

constexpr int FEN_SIZE = 92;         // the longest FEN board_to_fen writes, with its NUL
constexpr int FEN_ERROR_SIZE = 128;  // room for any fault board_from_fen describes

// Sets the board from a FEN text. False for a text that is no FEN or a position the engine
// does not play (see board_init_list), with the fault in `error` when that is not null;
// the board must then not be used. With `chess960` the castling rights may have their king
// and rooks on any files of the home rank.
bool board_from_fen(board_t* board, const char fen[], char error[] = nullptr, int size = 0,
                    bool chess960 = false);
bool board_to_fen(const board_t* board, char fen[], int size);

}  // namespace engine
