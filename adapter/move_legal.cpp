// Legality tests by copy-and-make.
#include "adapter/move_legal.h"

#include "adapter/attack.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"

namespace adapter {

bool move_is_pseudo(int move, const board_t* board) {
  list_t list[1];
  gen_moves(list, board);
  return list_contain(list, move);
}

bool pseudo_is_legal(int move, const board_t* board) {
  board_t copy[1];
  board_copy(copy, board);
  move_do(copy, move);
  return !is_in_check(copy, board->turn);
}

bool move_is_legal(int move, const board_t* board) {
  return move_is_pseudo(move, board) && pseudo_is_legal(move, board);
}

void filter_legal(list_t* list, const board_t* board) {
  int size = 0;
  for (int i = 0; i < list_size(list); i++) {
    if (pseudo_is_legal(list->move[i], board)) {
      list->move[size] = list->move[i];
      list->value[size] = list->value[i];
      size++;
    }
  }
  list->size = (int16_t)size;
}

}  // namespace adapter
