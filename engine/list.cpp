// Move lists with one score per move.
#include "engine/list.h"

#include <cassert>

#include "engine/hot.h"
#include "engine/move.h"

namespace engine {

// Edits lists held as two parallel arrays, so removing, copying, sorting and filtering move a move
// and its score together. The entry after the last must stay free for the sort's sentinel, which
// is the bound checked here. Scores set by list_note make a later sort order moves by their
// encoding alone.
bool list_is_ok(const list_t* list) {
  return list != nullptr && list->move_count >= 0 && list->move_count < LIST_SIZE;
}

void list_remove(list_t* list, int pos) {
  assert(pos >= 0 && pos < list->move_count);
  for (int i = pos; i < list->move_count - 1; i++) {
    list->moves[i] = list->moves[i + 1];
    list->values[i] = list->values[i + 1];
  }
  list->move_count--;
}

void list_copy(list_t* dst, const list_t* src) {
  dst->move_count = src->move_count;
  for (int i = 0; i < src->move_count; i++) {
    dst->moves[i] = src->moves[i];
    dst->values[i] = src->values[i];
  }
}

ENGINE_HOT void list_sort(list_t* list) {
  assert(list_is_ok(list));
  // Insertion sort from the end with a sentinel: stable, and quick on the short lists it gets.
  int size = list->move_count;
  list->values[size] = -32768;
  for (int i = size - 2; i >= 0; i--) {
    uint16_t move = list->moves[i];
    int16_t value = list->values[i];
    int j = i;
    // The order is descending. The sentinel is the lowest 16-bit value, so no score is below it
    // and the scan stops there: 5, 9, 7 becomes 9, 7, 5.
    for (; value < list->values[j + 1]; j++) {
      list->moves[j] = list->moves[j + 1];
      list->values[j] = list->values[j + 1];
    }
    list->moves[j] = move;
    list->values[j] = value;
  }
}

bool list_contain(const list_t* list, int move) {
  for (int i = 0; i < list->move_count; i++) {
    if (list->moves[i] == move) return true;
  }
  return false;
}

void list_note(list_t* list) {
  for (int i = 0; i < list->move_count; i++) {
    // The negated order is at least -16383, so it fits 16 bits, and sorting puts the smallest
    // move_order first.
    list->values[i] = (int16_t)-move_order(list->moves[i]);
  }
}

void list_filter(list_t* list, board_t* board, move_test_t test, bool keep) {
  int pos = 0;
  for (int i = 0; i < list->move_count; i++) {
    int move = list->moves[i];
    if (test(move, board) == keep) {
      // Writing in place works because pos never passes i.
      list->moves[pos] = (uint16_t)move;
      list->values[pos] = list->values[i];
      pos++;
    }
  }
  list->move_count = pos;
}

}  // namespace engine
