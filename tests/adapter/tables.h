// The adapter's tables built once, and perft over its legal moves: shared by the adapter
// tests, the bench and the fuzz targets, so it uses no test framework.
#pragma once

#include <cstdint>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/util.h"

namespace adapter_test {

// Builds the adapter's tables, with the options at their defaults; later calls do nothing.
inline void init_tables() {
  static bool done = false;
  if (done) return;
  done = true;
  adapter::util_init();
  adapter::option_init();
  adapter::piece_init();
  adapter::square_init();
  adapter::attack_init();
  adapter::hash_init();
}

// Legal-move tree size below the board: copy and make, the last ply counted in bulk.
inline uint64_t perft(const adapter::board_t* board, int depth) {
  adapter::list_t list[1];
  adapter::gen_legal_moves(list, board);
  if (depth <= 1) return depth == 1 ? static_cast<uint64_t>(adapter::list_size(list)) : 1;
  uint64_t nodes = 0;
  for (int i = 0; i < adapter::list_size(list); i++) {
    adapter::board_t copy = *board;
    adapter::move_do(&copy, adapter::list_move(list, i));
    nodes += perft(&copy, depth - 1);
  }
  return nodes;
}

}  // namespace adapter_test
