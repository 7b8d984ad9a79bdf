// The position, pawn and material keys: from scratch and as single terms for incremental use.
#include "engine/hash.h"

#include "engine/board.h"

namespace engine {

// Castling keys by four-bit flag set, all zero until hash_init has run.
uint64_t Castle64[16];

void hash_init() {
  for (int flags = 0; flags < 16; flags++) Castle64[flags] = hash_castle_key(flags);
}

// XOR makes the order of the lists irrelevant, and a man's term can be taken out by XORing it
// again. The turn adds a term for White only.
uint64_t hash_key(const board_t* board) {
  uint64_t key = 0;
  for (int colour = 0; colour < 2; colour++) {
    for (const int* ptr = board->piece_list[colour]; *ptr != SQUARE_NONE; ptr++) {
      key ^= hash_piece_key(board->squares[*ptr], *ptr);
    }
    for (const int* ptr = board->pawn_list[colour]; *ptr != SQUARE_NONE; ptr++) {
      key ^= hash_piece_key(board->squares[*ptr], *ptr);
    }
  }
  key ^= hash_castle_key(board->castle_flags);
  if (board->ep_square != SQUARE_NONE) key ^= hash_ep_key(board->ep_square);
  key ^= hash_turn_key(board->turn);
  return key;
}

uint64_t hash_pawn_key(const board_t* board) {
  uint64_t key = 0;
  for (int colour = 0; colour < 2; colour++) {
    for (const int* ptr = board->pawn_list[colour]; *ptr != SQUARE_NONE; ptr++) {
      key ^= hash_piece_key(board->squares[*ptr], *ptr);
    }
  }
  return key;
}

// Each further man of a kind has its own term, n = 0 and 1 for two knights; equal terms would
// cancel out in pairs.
uint64_t hash_material_key(const board_t* board) {
  uint64_t key = 0;
  for (int kind = 0; kind < 12; kind++) {
    for (int n = 0; n < board->kind_count[kind]; n++) key ^= hash_material_term(kind, n);
  }
  return key;
}

// One term per right: flags 5 combine the terms of bits 0 and 2, and no rights give 0.
uint64_t hash_castle_key(int flags) {
  uint64_t key = 0;
  for (int bit = 0; bit < 4; bit++) {
    if ((flags & (1 << bit)) != 0) key ^= Random64[RANDOM_CASTLE + bit];
  }
  return key;
}

}  // namespace engine
