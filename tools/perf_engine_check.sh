#!/bin/sh
# Engine speed check after a change: builds the engine tests and the bench in BUILD
# (default build-perf), runs the engine tests, prints the search signature (it must stay
# "nodes 11110238" at depth 8), the instruction count of "search 5" under callgrind (exact
# and repeatable, unlike times on a shared machine) and RUNS timed runs of "search 8" and of
# engine perft 5 from the start position.
#     tools/perf_engine_check.sh [BUILD] [RUNS]
set -e
BUILD=${1:-build-perf}
RUNS=${2:-3}
cmake --build "$BUILD" --target engine_tests zelvanchess-bench -j8 >/dev/null
"$BUILD"/tests/engine_tests --gtest_brief=1 | tail -1
BENCH="$BUILD"/bench/zelvanchess-bench
"$BENCH" search 8 | grep signature
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$BENCH" search 5 2>&1 >/dev/null |
    sed -n 's/.*Collected : /search 5 instructions: /p'
fi
i=0
while [ $i -lt "$RUNS" ]; do
  printf 'search 8 %s   ' "$("$BENCH" search 8 | grep -E '^(nps|glaurung)' | tr '\n' ' ')"
  "$BENCH" perft engine 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' 5 | grep nps |
    sed 's/^/perft 5 /'
  i=$((i + 1))
done
