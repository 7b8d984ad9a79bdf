// Perft of the engine's move generator: legal moves with a full make and unmake at every node,
// the last ply included.
#include <chrono>
#include <cstdio>

#include "bench/bench.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/list.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "tests/engine/tables.h"

namespace {

uint64_t perft(engine::board_t* board, int depth) {
  engine::list_t list;
  engine::gen_legal_moves(&list, board);
  if (depth == 1) {
    // Every leaf is made and unmade as the search would, not counted in bulk.
    for (int i = 0; i < list.move_count; i++) {
      engine::undo_t undo;
      engine::move_do(board, list.moves[i], &undo);
      engine::move_undo(board, list.moves[i], &undo);
    }
    return (uint64_t)list.move_count;
  }
  uint64_t nodes = 0;
  for (int i = 0; i < list.move_count; i++) {
    engine::undo_t undo;
    engine::move_do(board, list.moves[i], &undo);
    nodes += perft(board, depth - 1);
    engine::move_undo(board, list.moves[i], &undo);
  }
  return nodes;
}

}  // namespace

int bench_perft_engine(const char* fen, int depth, bool chess960) {
  engine_test::init_tables();

  static engine::board_t board;
  char error[engine::FEN_ERROR_SIZE];
  if (!engine::board_from_fen(&board, fen, error, sizeof error, chess960)) {
    fprintf(stderr, "%s\n", error);
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  uint64_t nodes = depth >= 1 ? perft(&board, depth) : 1;
  auto stop = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(stop - start).count();
  double nps = seconds > 0 ? (double)nodes / seconds : 0.0;
  printf("nodes %llu\n", (unsigned long long)nodes);
  printf("time %.3f s\n", seconds);
  printf("nps %.0f\n", nps);
  return 0;
}
