// The 781 fixed 64-bit values of the position key, shared with the opening book format.
#pragma once

#include <cstdint>

namespace engine {

constexpr int RANDOM_SIZE = 781;
constexpr int RANDOM_CASTLE = 768;      // 768..771: castling rights
constexpr int RANDOM_EN_PASSANT = 772;  // 772..779: en-passant file
constexpr int RANDOM_TURN = 780;        // White to move

extern const uint64_t Random64[RANDOM_SIZE];

}  // namespace engine
