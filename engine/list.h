// Move lists with one score per move.
#pragma once

#include <cassert>
#include <cstdint>

#include "engine/board.h"

namespace engine {

// The most pseudo-legal moves a side can have with 16 men: a king (8 steps and 2 castlings)
// and 15 queens (27 each), and room for the sentinel list_sort puts after the last.
constexpr int MOVES_MAX = 10 + 15 * 27;
constexpr int LIST_SIZE = MOVES_MAX + 1;

struct list_t {
  int move_count;
  uint16_t moves[LIST_SIZE];
  int16_t values[LIST_SIZE];
};

typedef bool (*move_test_t)(int move, board_t* board);

inline void list_clear(list_t* list) {
  list->move_count = 0;
}
inline void list_add(list_t* list, int move, int value = 0) {
  assert(list->move_count < LIST_SIZE - 1);  // room for list_sort's sentinel
  list->moves[list->move_count] = (uint16_t)move;
  list->values[list->move_count] = (int16_t)value;
  list->move_count++;
}
inline int list_size(const list_t* list) {
  return list->move_count;
}
inline int list_move(const list_t* list, int pos) {
  return list->moves[pos];
}
inline int list_value(const list_t* list, int pos) {
  return list->values[pos];
}

bool list_is_ok(const list_t* list);
void list_remove(list_t* list, int pos);
void list_copy(list_t* dst, const list_t* src);
void list_sort(list_t* list);
bool list_contain(const list_t* list, int move);
void list_note(list_t* list);
void list_filter(list_t* list, board_t* board, move_test_t test, bool keep);

}  // namespace engine
