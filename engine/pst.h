// Piece-square tables for the opening and the endgame, seen from White's side.
#pragma once

#include <cstdint>

namespace engine {

constexpr int OPENING = 0;
constexpr int ENDGAME = 1;
constexpr int STAGE_NB = 2;

extern int16_t Pst[12][64][STAGE_NB];

// Option weights in 1/256, fixed by pst_init for the life of the process.
extern int PieceActivityWeight;
extern int KingSafetyWeight;

void pst_init();

// An option percentage as a weight in 1/256.
constexpr int weight_from_percent(int percent) {
  return (percent * 256 + 50) / 100;
}

}  // namespace engine
