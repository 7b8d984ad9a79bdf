// Move lists: moves with a value each.
#include "adapter/list.h"

#include <cassert>

#include "adapter/move.h"
#include "adapter/util.h"

namespace adapter {

// Crafted positions (many queens) can have more pseudo-legal moves than a list holds; the
// excess is dropped rather than written past the end.
void list_remove(list_t* list, int index) {
  assert(index >= 0 && index < list->size);
  for (int i = index; i < list->size - 1; i++) {
    list->move[i] = list->move[i + 1];
    list->value[i] = list->value[i + 1];
  }
  list->size--;
}

void list_copy(list_t* dst, const list_t* src) {
  dst->size = src->size;
  // Only the first size entries are copied; whatever dst held beyond them stays there, out of use.
  for (int i = 0; i < src->size; i++) {
    dst->move[i] = src->move[i];
    dst->value[i] = src->value[i];
  }
}

bool list_contain(const list_t* list, int move) {
  for (int i = 0; i < list->size; i++) {
    if (list->move[i] == move) return true;
  }
  return false;
}

void list_move_to_front(list_t* list, int index) {
  assert(index >= 0 && index < list->size);
  uint16_t move = list->move[index];
  int16_t value = list->value[index];
  // The entries before index move up one place and keep their order: index 2 of A B C D gives C A
  // B D.
  for (int i = index; i > 0; i--) {
    list->move[i] = list->move[i - 1];
    list->value[i] = list->value[i - 1];
  }
  list->move[0] = move;
  list->value[0] = value;
}

void list_note(list_t* list) {
  for (int i = 0; i < list->size; i++)
    list->value[i] = static_cast<int16_t>(-move_order(list->move[i]));
}

// Stable: the first maximum of the rest is taken each time.
void list_sort(list_t* list) {
  for (int i = 0; i < list->size - 1; i++) {
    int best = i;
    for (int j = i + 1; j < list->size; j++) {
      if (list->value[j] > list->value[best]) best = j;
    }
    uint16_t move = list->move[best];
    int16_t value = list->value[best];
    // Shifting instead of swapping keeps equal values in order: 3, 5, 5 becomes 5, 3, 5 and then
    // 5, 5, 3, with the two fives in their first order.
    for (int j = best; j > i; j--) {
      list->move[j] = list->move[j - 1];
      list->value[j] = list->value[j - 1];
    }
    list->move[i] = move;
    list->value[i] = value;
  }
}

bool list_equal(list_t* list_1, list_t* list_2) {
  if (list_1->size != list_2->size) return false;
  list_t copy_1[1], copy_2[1];
  list_copy(copy_1, list_1);
  list_copy(copy_2, list_2);
  list_note(copy_1);
  list_note(copy_2);
  list_sort(copy_1);
  list_sort(copy_2);
  // Values are not compared, but duplicates count: A A B differs from A B B.
  for (int i = 0; i < copy_1->size; i++) {
    if (copy_1->move[i] != copy_2->move[i]) return false;
  }
  return true;
}

}  // namespace adapter
