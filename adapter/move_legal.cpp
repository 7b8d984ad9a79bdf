// Legality tests: copy-and-make, and pin lines for the list filter.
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

// Legality of a pseudo-legal move without playing it where that is safe: out of check, a
// move that is neither the king's nor en passant is legal unless it leaves a pin line. The
// other moves are played on a copy.
static bool pseudo_is_legal_fast(int move, const board_t* board, bool in_check) {
  int from = move_from(move);
  int to = move_to(move);
  int piece = board->square[from];
  if (in_check || piece_is_king(piece) || (piece_is_pawn(piece) && to == board->ep_square)) {
    return pseudo_is_legal(move, board);
  }
  return !is_pinned(board, from, to, board->turn);
}

void filter_legal(list_t* list, const board_t* board) {
  bool in_check = is_in_check(board, board->turn);
  int size = 0;
  for (int i = 0; i < list_size(list); i++) {
    if (pseudo_is_legal_fast(list->move[i], board, in_check)) {
      list->move[size] = list->move[i];
      list->value[size] = list->value[i];
      size++;
    }
  }
  list->size = static_cast<int16_t>(size);
}

}  // namespace adapter
