// Square differences (deltas) of the mailbox and the king distance between two squares.
#pragma once

namespace engine {

constexpr int DELTA_OFFSET = 119;  // delta tables are indexed by delta + 119
constexpr int DELTA_NB = 239;
constexpr int INC_OFFSET = 17;  // step tables are indexed by step + 17
constexpr int INC_NB = 35;

extern int Distance[DELTA_NB];

void vector_init();

bool delta_is_ok(int delta);
bool inc_is_ok(int inc);

inline int distance(int square_1, int square_2) {
  return Distance[square_2 - square_1 + DELTA_OFFSET];
}

}  // namespace engine
