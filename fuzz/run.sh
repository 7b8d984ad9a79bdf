#!/usr/bin/env bash
# Long fuzz campaign: builds the targets (fuzz/build.sh), then runs each named target (all by
# default) for SECONDS, all at once, on a working corpus seeded from fuzz/corpus/<target>.
# Crashes land in <build>/artifacts. With --merge the inputs of the working corpus that reach
# code (edges) the repository's corpus does not are added to fuzz/corpus/<target>.
# Usage: run.sh [--merge] [SECONDS] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD:-$here/../build-fuzz}"
merge=0
if [ "${1:-}" = "--merge" ]; then merge=1; shift; fi
seconds="${1:-300}"
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n '/^set(FUZZ_TARGETS/,/)/p' "$here/CMakeLists.txt" | grep -a -o 'fuzz_[a-z_]*'))
fi

"$here/build.sh" "$build"
mkdir -p "$build/artifacts" "$build/logs"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$build/corpus/$t" "$here/corpus/$t" \
    >"$build/logs/$t.log" 2>&1 &
done
wait || true

status=0
printf '%-22s %12s %10s %8s %8s %s\n' target runs exec/s cov corpus findings
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -a -o '[0-9]*$' || echo "?")
  rate=$(grep -a -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -a -o '[0-9]*$' || echo "?")
  cov=$(grep -a -o 'cov: [0-9]*' "$log" | tail -1 | grep -a -o '[0-9]*' || echo "?")
  size=$(ls "$build/corpus/$t" | wc -l)
  found=$(ls "$build/artifacts" | grep -c "^$t-" || true)
  [ "$found" -gt 0 ] && status=1
  printf '%-22s %12s %10s %8s %8s %s\n' "$t" "$runs" "$rate" "$cov" "$size" "$found"
  if [ $merge -eq 1 ]; then
    # Edges only (no hit counts), so that the corpus kept in the repository stays small.
    "$build/$t" -merge=1 -use_counters=0 "$here/corpus/$t" "$build/corpus/$t" >/dev/null 2>&1
  fi
done
exit $status
