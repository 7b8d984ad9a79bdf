// Perft of the adapter's move generator: copy-and-make legality over the mailbox board.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/option.h"
#include "adapter/posix.h"
#include "adapter/util.h"

namespace {

uint64_t perft(const adapter::board_t* board, int depth) {
  adapter::list_t list[1];
  adapter::gen_legal_moves(list, board);
  if (depth <= 1) return depth == 1 ? (uint64_t)list->size : 1;
  uint64_t nodes = 0;
  for (int i = 0; i < list->size; i++) {
    adapter::board_t copy = *board;
    adapter::move_do(&copy, list->move[i]);
    nodes += perft(&copy, depth - 1);
  }
  return nodes;
}

}  // namespace

int bench_perft_adapter(const char* fen, int depth) {
  adapter::util_init();
  adapter::option_init();
  adapter::piece_init();
  adapter::square_init();
  adapter::attack_init();
  adapter::hash_init();

  adapter::board_t board[1];
  char error[4096];
  if (!adapter::board_try_fen(board, fen, error, sizeof error)) {
    fprintf(stderr, "%s", error);
    return 1;
  }
  double start = adapter::now_real();
  uint64_t nodes = perft(board, depth);
  double elapsed = adapter::now_real() - start;
  printf("nodes %" PRIu64 "\n", nodes);
  printf("time %.3f s\n", elapsed);
  printf("nps %.0f\n", elapsed > 0.0 ? nodes / elapsed : 0.0);
  return 0;
}
