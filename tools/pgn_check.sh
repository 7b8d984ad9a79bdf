#!/bin/sh
# Checks that the PGN files zelvanchess writes are accepted by pgn-extract: plays a short
# game at the console (the program answering each move), saves it with "pgnsave", and also
# saves a game that castles, promotes and takes en passant, entered in force mode.
#
#   tools/pgn_check.sh [ZELVANCHESS [OUTPUT_DIR]]
#
# Needs pgn-extract (Debian package pgn-extract).

set -eu

PATH="$PATH:/usr/games"
program=$(readlink -f "${1:-build/zelvanchess}")
out=${2:-$(mktemp -d /tmp/zelvan-pgn-XXXXXX)}
mkdir -p "$out"
out=$(readlink -f "$out")
command -v pgn-extract >/dev/null || { echo "pgn-extract is missing (apt-get install pgn-extract)" >&2; exit 2; }
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
# No installed configuration or book takes part.
ZELVANCHESS_PKGDATADIR=$out
export ZELVANCHESS_PKGDATADIR
cd "$out"

# Writes each argument as a line, leaving the program time to answer.
feed() {
  for line in "$@"; do
    printf '%s\n' "$line"
    sleep 1
  done
}

feed "st 1" "e4" "d4" "Nc3" "pgnsave played.pgn" "quit" |
  timeout 60 "$program" -q >played.log 2>&1 || true
feed "force" e4 Nf6 e5 d5 exd6 c5 Nf3 c4 Bxc4 b5 Bxb5+ Nbd7 O-O Ba6 dxe7 Qb6 \
  exf8=Q+ Kxf8 "pgnsave forced.pgn" "quit" |
  timeout 60 "$program" -q >forced.log 2>&1 || true

status=0
for game in played forced; do
  if [ ! -s "$game.pgn" ]; then
    echo "$game.pgn was not written; see $out/$game.log" >&2
    status=1
    continue
  fi
  pgn-extract -s -o "$game.checked.pgn" "$game.pgn" >"$game.pgn-extract.log" 2>&1 || true
  if [ -s "$game.pgn-extract.log" ] || ! grep -q '^\[Event ' "$game.checked.pgn"; then
    echo "pgn-extract rejects $game.pgn:" >&2
    cat "$game.pgn-extract.log" >&2
    status=1
  else
    echo "pgn-extract accepts $game.pgn"
  fi
done
exit $status
