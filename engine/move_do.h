// Making and unmaking moves and null moves, with every derived field kept exact.
#pragma once

#include <cstdint>

#include "engine/board.h"

namespace engine {

struct undo_t {
  bool captured;
  int capture_square;
  int capture_piece;
  int capture_index;
  int pawn_index;
  int turn;
  int castle_flags;
  int ep_square;
  int reversible_plies;
  int tactical_square;
  int opening;
  int endgame;
  uint64_t key;
  uint64_t pawn_key;
  uint64_t material_key;
};

void move_do_init();

void move_do(board_t* board, int move, undo_t* undo);
void move_undo(board_t* board, int move, const undo_t* undo);
void move_do_null(board_t* board, undo_t* undo);
void move_undo_null(board_t* board, const undo_t* undo);

}  // namespace engine
