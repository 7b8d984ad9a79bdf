// The game record: start position, moves, keys for repetitions, a cursor and the status.
#pragma once

#include <cstdint>

#include "adapter/board.h"

namespace adapter {

// Sizes both arrays below; size and pos are int16_t, so a larger value must still fit them.
constexpr int GAME_SIZE = 4096;

enum {
  PLAYING = 0,
  WHITE_MATES = 1,
  BLACK_MATES = 2,
  STALEMATE = 3,
  DRAW_MATERIAL = 4,
  DRAW_FIFTY = 5,
  DRAW_REPETITION = 6,
};

// Playing move[0] up to move[pos - 1] from start_board gives board; the functions that move the
// cursor keep the two in step.
struct game_t {
  board_t start_board;
  board_t board;
  int16_t size;
  int16_t pos;
  int8_t status;
  uint16_t move[GAME_SIZE];
  // key[i] is the position before move[i]; the current position's key is only in board.
  uint64_t key[GAME_SIZE];
};

bool game_is_ok(const game_t* game);
bool game_init(game_t* game, const char* fen);
void game_clear(game_t* game);
int game_status(const game_t* game);
int game_size(const game_t* game);
int game_pos(const game_t* game);
int game_move(const game_t* game, int index);
int game_turn(const game_t* game);
int game_move_nb(const game_t* game);
void game_get_board(const game_t* game, board_t* board, int n = -1);
void game_add_move(game_t* game, int move);
void game_rem_move(game_t* game);
void game_goto(game_t* game, int n);
const char* game_result_string(int status);

}  // namespace adapter
