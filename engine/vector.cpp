// Square differences (deltas) of the mailbox and the king distance between two squares.
#include "engine/vector.h"

#include "engine/piece.h"

namespace engine {

int Distance[DELTA_NB];

void vector_init() {
  for (int delta = 0; delta < DELTA_NB; delta++) Distance[delta] = -1;
  for (int rank = -7; rank <= 7; rank++) {
    for (int file = -7; file <= 7; file++) {
      int r = rank < 0 ? -rank : rank;
      int f = file < 0 ? -file : file;
      Distance[16 * rank + file + DELTA_OFFSET] = r > f ? r : f;
    }
  }
}

bool delta_is_ok(int delta) {
  return delta >= -119 && delta <= 119 && (delta & 0xF) != 8;
}

bool inc_is_ok(int inc) {
  for (int dir = 0; KingInc[dir] != 0; dir++) {
    if (KingInc[dir] == inc) return true;
  }
  return false;
}

}  // namespace engine
