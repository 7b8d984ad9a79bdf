// Principal variations: move arrays ended by 0, and their coordinate text.
#include "engine/pv.h"

#include <cstring>

#include "engine/move.h"

namespace engine {

void pv_copy(uint16_t dst[], const uint16_t src[]) {
  int pos = 0;
  while (pos < PV_SIZE - 1 && src[pos] != 0) {
    dst[pos] = src[pos];
    pos++;
  }
  dst[pos] = 0;
}

void pv_cat(uint16_t dst[], const uint16_t src[], int move) {
  dst[0] = static_cast<uint16_t>(move);
  int pos = 0;
  // The child's variation is one shorter by construction; the bound keeps a full one safe.
  while (pos < PV_SIZE - 2 && src[pos] != 0) {
    dst[pos + 1] = src[pos];
    pos++;
  }
  dst[pos + 1] = 0;
}

bool pv_to_string(const uint16_t pv[], char string[], int size, const board_t* board) {
  if (size < PV_STRING_SIZE) return false;
  int len = 0;
  string[0] = '\0';
  for (int pos = 0; pos < PV_SIZE && pv[pos] != 0; pos++) {
    char move_string[MOVE_STRING_SIZE];
    if (!move_to_string(pv[pos], move_string, sizeof move_string, board)) break;
    int add = static_cast<int>(strlen(move_string)) + (pos != 0 ? 1 : 0);
    // A variation longer than the buffer is cut before the first move that does not fit.
    if (len + add > size - 1) break;
    if (pos != 0) string[len++] = ' ';
    memcpy(string + len, move_string, strlen(move_string));
    len += static_cast<int>(strlen(move_string));
    string[len] = '\0';
  }
  return true;
}

}  // namespace engine
