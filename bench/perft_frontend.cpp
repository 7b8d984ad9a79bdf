// Perft of the frontend's move generator.
#include <cstdio>

#include "bench/bench.h"

int bench_perft_frontend(const char*, int) {
  fprintf(stderr, "perft frontend: this model is not built yet\n");
  return 1;
}
