// Consistency checks of an adapter board for the fuzz targets.
#pragma once

#include <string>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/colour.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/util.h"

inline void adapter_fuzz_init() {
  static bool done = false;
  if (done) return;
  done = true;
  adapter::util_init();
  adapter::option_init();
  adapter::piece_init();
  adapter::square_init();
  adapter::attack_init();
  adapter::hash_init();
}

// Empty when the piece lists, positions, counts and key agree with the cells.
inline std::string adapter_board_fault(const adapter::board_t* board) {
  using namespace adapter;
  int number[12] = {};
  for (int colour = Black; colour <= White; colour++) {
    int size = board->list_size[colour];
    if (size < 1 || size > MAX_MEN) return "list size out of range";
    if (board->list[colour][size] != SquareNone) return "list not terminated";
    for (int i = 0; i < size; i++) {
      int sq = board->list[colour][i];
      if (!square_is_ok(sq)) return "list holds a cell off the board";
      int piece = board->square[sq];
      if (!colour_equal(piece, colour)) return "list holds a wrong cell";
      if (board->pos[sq] != i) return "pos disagrees with the list";
      if ((i == 0) != piece_is_king(piece)) return "king not first in its list";
      number[piece_to_12(piece)]++;
    }
  }
  int men = 0;
  for (int i = 0; i < 64; i++) {
    int sq = square_from_64(i);
    if (board->square[sq] != PieceNone)
      men++;
    else if (board->pos[sq] != -1)
      return "pos set on an empty cell";
  }
  if (men != board->list_size[White] + board->list_size[Black]) return "men missing from lists";
  for (int i = 0; i < 12; i++) {
    if (number[i] != board->number[i]) return "number disagrees";
  }
  if (board->key != hash_key(board)) return "key disagrees";
  return "";
}
