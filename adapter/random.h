// The 781 fixed 64-bit values of the book position key.
#pragma once

#include <cstdint>

namespace adapter {

constexpr int RANDOM_NB = 781;
constexpr int RandomPiece = 0;        // 768 piece-square values, 64 x kind + square
constexpr int RandomCastle = 768;     // 4 castling values
constexpr int RandomEnPassant = 772;  // 8 en-passant file values
constexpr int RandomTurn = 780;

extern const uint64_t Random64[RANDOM_NB];

inline uint64_t random_64(int n) {
  return Random64[n];
}

}  // namespace adapter
