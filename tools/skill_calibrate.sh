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

cmake --build "$build" --target zelvanchess adapter -j4 >/dev/null
# The matches play a copy of the program, so that a rebuild meanwhile changes none of them.
cp "$build/zelvanchess" "$out/zelvanchess"
"${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -I"$root" "$root/tools/selfplay.cpp" \
  "$build/adapter/libadapter.a" -lpthread -o "$out/selfplay"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

names=()
while IFS='|' read -r name first opponent mode second || [ -n "$name" ]; do
  name=$(trim "$name")
  [ -z "$name" ] && continue
  case "$name" in \#*) continue ;; esac
  first=$(trim "$first" | tr ';' '\n')
  opponent=$(trim "$opponent")
  mode=$(trim "${mode:-xboard}")
  second=$(trim "${second:-}" | tr ';' '\n')
  args=(-g "$games" -t "$base" -i "$inc" -s "$seed" -p 300)
  [ -n "$first" ] && args+=(-a "$first")
  if [ "$opponent" = self ]; then
    [ -n "$second" ] && args+=(-c "$second")
  else
    args+=(-o "$opponent" -O "$mode")
    [ -n "$second" ] && args+=(-c "$second")
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  echo "start $name: $(tr '\n' ';' <<<"$first") against $opponent $(tr '\n' ';' <<<"$second")"
  ( cd /tmp && "$out/selfplay" "$out/zelvanchess" "${args[@]}" >"$out/$name.txt" 2>"$out/$name.log" ) &
  names+=("$name")
done <"$matches"
wait || true

for name in "${names[@]}"; do
  echo "== $name"
  grep -E '^(second player|first process|games|illegal)' "$out/$name.txt" || echo "(no report)"
done
