// Move lists: moves with a value each.
#pragma once

#include <cassert>
#include <cstdint>

#include "adapter/board.h"

namespace adapter {

// Holds up to 256 moves in parallel arrays, where move[i] and value[i] belong together and indexes
// from size upwards hold nothing meaningful. There is no constructor, so size must be set, by
// list_clear or list_copy, before the first list_add. Code that removes or reorders entries has to
// shift both arrays alike.
constexpr int LIST_SIZE = 256;

struct list_t {
  int16_t size;
  uint16_t move[LIST_SIZE];
  int16_t value[LIST_SIZE];
};

inline void list_clear(list_t* list) {
  list->size = 0;
}
// A full list ignores the call without telling the caller; move and value are narrowed to 16 bits.
inline void list_add(list_t* list, int move, int value = 0) {
  if (list->size >= LIST_SIZE) return;
  list->move[list->size] = static_cast<uint16_t>(move);
  list->value[list->size] = static_cast<int16_t>(value);
  list->size++;
}
void list_remove(list_t* list, int index);
inline bool list_is_empty(const list_t* list) {
  return list->size == 0;
}
inline int list_size(const list_t* list) {
  return list->size;
}
inline int list_move(const list_t* list, int index) {
  assert(index >= 0 && index < list->size);
  return list->move[index];
}
inline int list_value(const list_t* list, int index) {
  assert(index >= 0 && index < list->size);
  return list->value[index];
}
void list_copy(list_t* dst, const list_t* src);
bool list_contain(const list_t* list, int move);
void list_move_to_front(list_t* list, int index);
void list_note(list_t* list);
void list_sort(list_t* list);
bool list_equal(list_t* list_1, list_t* list_2);

}  // namespace adapter
