#!/bin/sh
# Plays one game through the UCI interface ("zelvanchess -u") with the client
# tools/uci_game.py, then checks the game's moves with pgn-extract, which also writes it in
# SAN.
#
#   tools/uci_game.sh [ZELVANCHESS [OUTPUT_DIR]]
#
# ZELVANCHESS defaults to build/zelvanchess, OUTPUT_DIR to a new directory under /tmp.
# OPPONENT names another UCI engine for Black (for example /usr/games/stockfish); the
# default is a second zelvanchess. MOVETIME is the time per move in milliseconds (200).

set -eu

PATH="$PATH:/usr/games"
here=$(dirname "$(readlink -f "$0")")
program=$(readlink -f "${1:-build/zelvanchess}")
out=${2:-$(mktemp -d /tmp/zelvan-uci-XXXXXX)}
mkdir -p "$out"
out=$(readlink -f "$out")
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }

# The engine's own book of an uninstalled build, unless told otherwise.
if [ -z "${ZELVANCHESS_PKGDATADIR:-}" ] && [ -d "$(dirname "$program")/share/zelvanchess" ]; then
  ZELVANCHESS_PKGDATADIR="$(dirname "$program")/share/zelvanchess"
  export ZELVANCHESS_PKGDATADIR
fi

cd "$out"
python3 "$here/uci_game.py" --white "$program -u" --black "${OPPONENT:-$program -u}" \
  --movetime "${MOVETIME:-200}" --pgn "$out/uci_game.pgn" --log "$out/uci_game.log"

if command -v pgn-extract >/dev/null; then
  # pgn-extract replays every move: an illegal one is reported and the game dropped. The
  # client cannot tell mate from stalemate, so pgn-extract fills in the result.
  pgn-extract -s -Wsan --fixresulttags -o "$out/uci_game_san.pgn" "$out/uci_game.pgn" >"$out/pgn-extract.log" 2>&1 || true
  if [ -s "$out/pgn-extract.log" ] || ! grep -q '^\[Event ' "$out/uci_game_san.pgn"; then
    echo "pgn-extract rejects the game:" >&2
    cat "$out/pgn-extract.log" >&2
    exit 1
  fi
  echo "pgn-extract accepts every move; the game in SAN:"
  sed -n '/^$/,$p' "$out/uci_game_san.pgn" | tail -n 4
  sed -n 's/^\[Result "\(.*\)"\]$/result: \1/p' "$out/uci_game_san.pgn"
fi
