// Perft of the adapter's move generator.
#include <cstdio>

#include "bench/bench.h"

int bench_perft_adapter(const char*, int) {
  fprintf(stderr, "perft adapter: this model is not built yet\n");
  return 1;
}
