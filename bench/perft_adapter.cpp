// Perft of the adapter's move generator: copy-and-make legality over the mailbox board.
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/posix.h"
#include "tests/adapter/tables.h"

// Sets up the tables, reads the position and times the node count alone, so setup and parsing stay
// out of the rate. A FEN that is refused prints its error and returns 1.
int bench_perft_adapter(const char* fen, int depth) {
  adapter_test::init_tables();

  adapter::board_t board[1];
  char error[4096];
  if (!adapter::board_try_fen(board, fen, error, sizeof error)) {
    fprintf(stderr, "%s", error);
    return 1;
  }
  double start = adapter::now_real();
  uint64_t nodes = adapter_test::perft(board, depth);
  double elapsed = adapter::now_real() - start;
  printf("nodes %" PRIu64 "\n", nodes);
  printf("time %.3f s\n", elapsed);
  // A run too short for the clock prints 0 instead of dividing by zero.
  printf("nps %.0f\n", elapsed > 0.0 ? nodes / elapsed : 0.0);
  return 0;
}
