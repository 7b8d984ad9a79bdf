// Perft of the engine's move generator.
#include <cstdio>

#include "bench/bench.h"

int bench_perft_engine(const char*, int) {
  fprintf(stderr, "perft engine: this model is not built yet\n");
  return 1;
}
