// The book position key over the adapter's board.
#pragma once

#include <cstdint>

#include "adapter/board.h"

namespace adapter {

void hash_init();
uint64_t hash_key(const board_t* board);
uint64_t hash_piece_key(int piece, int square);
uint64_t hash_castle_key(int flags);
uint64_t hash_ep_key(int square);
uint64_t hash_turn_key(int colour);

}  // namespace adapter
