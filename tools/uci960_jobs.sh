#!/bin/sh
# Runs tools/uci960_match.py several times at once, with seeds SEED, SEED+1, ..., each in a
# directory of its own under OUT, and adds up their results.
#
#   tools/uci960_jobs.sh JOBS GAMES_PER_JOB SEED OUT [uci960_match.py options...]
#
# Each job's log is OUT/job-SEED.log; the sum (wins, losses and draws of the first engine,
# its score with a 95 % Elo margin, how the games ended) is printed and kept in OUT/total.

set -eu
[ $# -ge 4 ] || { echo "usage: $0 JOBS GAMES_PER_JOB SEED OUT [options...]" >&2; exit 2; }
jobs=$1 games=$2 seed=$3 out=$4
shift 4
script=$(readlink -f "$(dirname "$0")/uci960_match.py")
mkdir -p "$out"
out=$(readlink -f "$out")

pids=
i=0
while [ "$i" -lt "$jobs" ]; do
  s=$((seed + i))
  mkdir -p "$out/job-$s"
  (cd "$out/job-$s" && exec python3 "$script" --games "$games" --seed "$s" "$@" >"$out/job-$s.log" 2>&1) &
  pids="$pids $!"
  i=$((i + 1))
done
status=0
for pid in $pids; do wait "$pid" || status=1; done

python3 - "$out"/job-*.log <<'PY' | tee "$out/total" || status=1
import math, re, sys
wins = losses = draws = illegal = time = faults = finished = 0
endings = {}
for name in sys.argv[1:]:
    for line in open(name):
        m = re.match(r"game \d+: position \d+, first engine (White|Black): (\S+) \((.*)\);", line)
        if m:
            points = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[m.group(2)]
            if m.group(1) == "Black":
                points = 1.0 - points
            wins += points == 1.0
            losses += points == 0.0
            draws += points == 0.5
            why = m.group(3).split(" (")[0]
            endings[why] = endings.get(why, 0) + 1
        m = re.match(r"games \d+, .* illegal moves (\d+), losses on time (\d+), faults (\d+)", line)
        if m:
            finished += 1
            illegal += int(m.group(1))
            time += int(m.group(2))
            faults += int(m.group(3))
n = wins + losses + draws
p = (wins + draws / 2) / n if n else 0.0
def elo(x):
    return -400 * math.log10(1 / x - 1) if 0 < x < 1 else float("inf") * (1 if x >= 1 else -1)
sd = math.sqrt((wins * (1 - p) ** 2 + losses * p ** 2 + draws * (0.5 - p) ** 2) / n / n) if n else 0
print("games %d (%d of %d jobs finished): +%d -%d =%d, score %.1f/%d (%.1f %%), Elo %+.0f (%+.0f to %+.0f)"
      % (n, finished, len(sys.argv) - 1, wins, losses, draws, wins + draws / 2, n, 100 * p,
         elo(p), elo(max(p - 1.96 * sd, 0)), elo(min(p + 1.96 * sd, 1))))
print("illegal moves %d, losses on time %d, faults %d" % (illegal, time, faults))
print("endings: " + ", ".join("%s %d" % kv for kv in sorted(endings.items())))
sys.exit(0 if finished == len(sys.argv) - 1 and illegal == 0 and faults == 0 else 1)
PY
exit $status
