// zelvanchess-bench: speed figures of the move generators and the search.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench.h"

// Picks one benchmark by the first argument and the argument count, and hands its return value
// back as the exit status. A command line that fits no form falls through to the usage text on
// standard error and status 2, distinct from the 1 that the benches shown return for a bad
// position.
static int usage() {
  fprintf(stderr,
          "usage: zelvanchess-bench perft frontend|adapter|engine|engine960 FEN DEPTH\n"
          "       zelvanchess-bench bookmake PGN\n"
          "       zelvanchess-bench search [DEPTH [THREADS]]\n"
          "       zelvanchess-bench speed MILLISECONDS [THREADS]\n"
          "       zelvanchess-bench depth DEPTH THREADS [RUNS]\n");
  return 2;
}

int main(int argc, char* argv[]) {
  if (argc >= 2 && strcmp(argv[1], "perft") == 0) {
    // The FEN must be quoted as one argument, since its blanks would otherwise raise the count.
    if (argc != 5) return usage();
    const char* model = argv[2];
    const char* fen = argv[3];
    // Text that is no number gives 0, which the front end's perft refuses and the engine's answers
    // with 1 node.
    int depth = atoi(argv[4]);
    if (strcmp(model, "frontend") == 0) return bench_perft_frontend(fen, depth);
    if (strcmp(model, "adapter") == 0) return bench_perft_adapter(fen, depth);
    if (strcmp(model, "engine") == 0) return bench_perft_engine(fen, depth);
    if (strcmp(model, "engine960") == 0) return bench_perft_engine(fen, depth, true);
    return usage();
  }
  if (argc == 3 && strcmp(argv[1], "bookmake") == 0) return bench_bookmake(argv[2]);
  // "search" alone means depth 8 on one thread, where the node count is repeatable; "search 10 4"
  // means depth 10 on four.
  if (argc >= 2 && argc <= 4 && strcmp(argv[1], "search") == 0)
    return bench_search(argc >= 3 ? atoi(argv[2]) : 8, argc == 4 ? atoi(argv[3]) : 1);
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "speed") == 0)
    return bench_speed(atoi(argv[2]), argc == 4 ? atoi(argv[3]) : 1);
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "depth") == 0)
    return bench_depth(atoi(argv[2]), atoi(argv[3]), argc == 5 ? atoi(argv[4]) : 1);
  return usage();
}
