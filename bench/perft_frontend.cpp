// Perft of the front end's move generator: its pseudo-legal generator, the legality filter
// and make/unmake, as the front end uses them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bench/bench.h"
#include "frontend/util.h"
#include "tests/frontend/position.h"

using namespace frontend;

int bench_perft_frontend(const char* fen, int depth) {
  SetUpFrontend();
  if (!SetFen(fen) || !ValidateBoard()) {
    fprintf(stderr, "perft frontend: bad position: %s\n", fen);
    return 1;
  }
  // The move lists of all levels share one array; a depth beyond that is refused.
  if (depth < 1 || depth > 20) {
    fprintf(stderr, "perft frontend: depth must be 1 to 20\n");
    return 1;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  uint64_t nodes = Perft(depth, 1);
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  printf("nodes %llu\n", (unsigned long long)nodes);
  printf("time %.3f s\n", seconds);
  printf("nps %.0f\n", seconds > 0 ? nodes / seconds : 0.0);
  return 0;
}
