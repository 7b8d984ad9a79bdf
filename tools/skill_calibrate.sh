#!/usr/bin/env bash
# Measures the playing strength of skill levels and UCI_Elo values: each match of a list is
# played with tools/selfplay.cpp between "zelvanchess -u" (set to a level or rating) and a
# reference program from Debian, at most JOBS matches at a time, each game paired with the
# colours swapped on the same random opening. The report of each match lands in OUT/NAME.txt;
# the last lines of all of them are printed at the end (score, Elo difference, 95 % margin).
#
#   tools/skill_calibrate.sh BUILD_DIR MATCH_FILE [OUT_DIR]
#
# A line of MATCH_FILE (blank lines and lines starting with # are skipped), fields parted by |:
#   NAME | LINES FOR ZELVANCHESS | OPPONENT COMMAND | uci or xboard | LINES FOR THE OPPONENT
# LINES are UCI or xboard commands parted by ';', for example
#   l05 | setoption name Skill Level value 5 | /usr/games/stockfish | uci | setoption name UCI_LimitStrength value true;setoption name UCI_Elo value 1350
#   l00 | setoption name Skill Level value 0 | /usr/games/fairymax | xboard |
# An opponent field "self" plays a second zelvanchess -u with the opponent's lines.
# GAMES (default 100), BASE_MS and INC_MS (default 5000 and 50: 5 s + 0.05 s a game), JOBS
# (default 5) and SEED (default 1) are read from the environment.
# BLOCK=N plays each match as a sequential test instead: blocks of N games (seeds SEED, SEED +
# 1, ...) until the 95 % interval of the first player's score over all its blocks excludes
# 50 %, or GAMES games are played; OUT/NAME.txt then adds the blocks up and says why it stopped.
# The matches are played without the weak levels' human-like wait (ZELVANCHESS_SKILL_NO_WAIT,
# which changes no move, only the time the answer comes), unless WAIT=1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
matches="${2:?match file}"
out="${3:-$build/skill-calibration}"
mkdir -p "$out"
games=${GAMES:-100}
base=${BASE_MS:-5000}
inc=${INC_MS:-50}
jobs_max=${JOBS:-5}
seed=${SEED:-1}
block=${BLOCK:-0}
[ "${WAIT:-0}" = 1 ] || export ZELVANCHESS_SKILL_NO_WAIT=1

cmake --build "$build" --target zelvanchess adapter -j4 >/dev/null
# The matches play a copy of the program, so that a rebuild meanwhile changes none of them.
cp "$build/zelvanchess" "$out/zelvanchess"
"${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -I"$root" "$root/tools/selfplay.cpp" \
  "$build/adapter/libadapter.a" -lpthread -o "$out/selfplay"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

# Adds up the block reports of a match (from the lines "wins W, losses L, draws D"); prints the
# sum in the report's form and, as its last line, "decided" or "open".
add_blocks() {
  python3 - "$@" <<'PY'
import math, re, sys
w = l = d = 0
for path in sys.argv[1:]:
    m = re.search(r"wins (\d+), losses (\d+), draws (\d+)", open(path).read())
    if m:
        w, l, d = w + int(m[1]), l + int(m[2]), d + int(m[3])
n = w + l + d
print("first process (%d blocks): wins %d, losses %d, draws %d" % (len(sys.argv) - 1, w, l, d))
if n == 0:
    print("open")
    sys.exit()
s = (w + 0.5 * d) / n
var = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s * s) / n
margin = 1.96 * math.sqrt(var / n)
elo = lambda x: -400 * math.log10(1 / min(max(x, 0.0005), 0.9995) - 1)
print("first process scores %.1f %% (%.1f .. %.1f), %+.0f Elo (%+.0f .. %+.0f)" % (
    100 * s, 100 * max(s - margin, 0), 100 * min(s + margin, 1), elo(s), elo(s - margin),
    elo(s + margin)))
print("decided" if s - margin > 0.5 or s + margin < 0.5 else "open")
PY
}

# One match as a sequential test: blocks of $block games until decided or $games played.
play_blocks() {
  local name=$1
  shift
  local k=0 played=0 state=open
  while [ "$played" -lt "$games" ] && [ "$state" = open ]; do
    local n=$((games - played < block ? games - played : block))
    ( cd /tmp && "$out/selfplay" "$out/zelvanchess" "$@" -g "$n" -s $((seed + k)) \
      >"$out/$name.b$k.txt" 2>"$out/$name.b$k.log" ) || true
    played=$((played + n))
    k=$((k + 1))
    state=$(add_blocks "$out/$name".b*.txt | tail -1)
  done
  {
    add_blocks "$out/$name".b*.txt | sed '$d'
    echo "sequential: $played games in blocks of $block, $state"
    grep -h -E '^illegal' "$out/$name".b*.txt |
      awk '{for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+,?$/) s[i] += $i} END {printf "illegal moves %d, refused legal moves %d, losses on time %d, crashes %d, hangs %d\n", s[3], s[7], s[11], s[13], s[15]}'
  } >"$out/$name.txt"
}

names=()
while IFS='|' read -r name first opponent mode second || [ -n "$name" ]; do
  name=$(trim "$name")
  [ -z "$name" ] && continue
  case "$name" in \#*) continue ;; esac
  first=$(trim "$first" | tr ';' '\n')
  opponent=$(trim "$opponent")
  mode=$(trim "${mode:-xboard}")
  second=$(trim "${second:-}" | tr ';' '\n')
  args=(-t "$base" -i "$inc" -p 300)
  [ -n "$first" ] && args+=(-a "$first")
  if [ "$opponent" = self ]; then
    [ -n "$second" ] && args+=(-c "$second")
  else
    args+=(-o "$opponent" -O "$mode")
    [ -n "$second" ] && args+=(-c "$second")
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  echo "start $name: $(tr '\n' ';' <<<"$first") against $opponent $(tr '\n' ';' <<<"$second")"
  if [ "$block" -gt 0 ]; then
    play_blocks "$name" "${args[@]}" &
  else
    ( cd /tmp && "$out/selfplay" "$out/zelvanchess" "${args[@]}" -g "$games" -s "$seed" \
      >"$out/$name.txt" 2>"$out/$name.log" ) &
  fi
  names+=("$name")
done <"$matches"
wait || true

for name in "${names[@]}"; do
  echo "== $name"
  grep -E '^(second player|first process|games|illegal|sequential)' "$out/$name.txt" || echo "(no report)"
done
