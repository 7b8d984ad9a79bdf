// The position, pawn and material keys: from scratch and as single terms for incremental use.
#pragma once

#include <cstdint>

#include "engine/piece.h"
#include "engine/random.h"
#include "engine/square.h"

namespace engine {

struct board_t;

extern uint64_t Castle64[16];

void hash_init();

uint64_t hash_key(const board_t* board);
uint64_t hash_pawn_key(const board_t* board);
uint64_t hash_material_key(const board_t* board);

// The engine's 12-index is white first; XOR 1 gives the book key's black-first kind order.
inline uint64_t hash_piece_key(int piece, int square) {
  return Random64[64 * (PieceTo12[piece] ^ 1) + SquareTo64[square]];
}
uint64_t hash_castle_key(int flags);
inline uint64_t hash_ep_key(int square) {
  return Random64[RANDOM_CASTLE + (square & 0xF)];
}
inline uint64_t hash_turn_key(int colour) {
  return colour == 0 ? Random64[RANDOM_TURN] : 0;
}
// Term of the n-th man (n from 0) of a 12-index kind in the material key.
inline uint64_t hash_material_term(int piece_12, int n) {
  return Random64[16 * piece_12 + n];
}

}  // namespace engine
