#!/bin/sh
# Plays one game in xboard with zelvanchess as the first engine, under a virtual X server,
# saves the game as PGN, takes screenshots, and checks the saved game with pgn-extract.
#
#   tools/xboard_game.sh [ZELVANCHESS [OUTPUT_DIR]]
#
# ZELVANCHESS defaults to build/zelvanchess, OUTPUT_DIR to a new directory under /tmp. The
# second engine is another zelvanchess unless OPPONENT names an xboard engine command
# (for example OPPONENT=fairymax). TIME_CONTROL is xboard's -tc value in minutes for the
# whole game (default 1), INCREMENT its -inc in seconds (default 0).
#
# Needs the Debian packages xboard, xvfb and x11-apps (xwd); with imagemagick the
# screenshots are also converted to PNG, with pgn-extract the saved game is checked.

set -eu

PATH="$PATH:/usr/games"
. "$(dirname "$0")/xvfb_lib.sh"
program=$(readlink -f "${1:-build/zelvanchess}")
out=${2:-$(mktemp -d /tmp/zelvan-xboard-XXXXXX)}
mkdir -p "$out"
out=$(readlink -f "$out")
opponent=${OPPONENT:-"$program -x"}
time_control=${TIME_CONTROL:-1}
increment=${INCREMENT:-0}

need_tools "xboard xvfb x11-apps" xboard Xvfb xwd
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }

use_build_data "$program"

# Each engine runs in a directory of its own, where it writes its files.
mkdir -p "$out/first" "$out/second"

start_xvfb "$out" 100
shooter=
cleanup() {
  [ -n "$shooter" ] && kill "$shooter" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
sleep 1

# A screenshot every second while the game runs; the last ones show its end.
(
  n=0
  while sleep 1; do
    n=$((n + 1))
    xwd -root -silent >"$out/shot.xwd.tmp" 2>/dev/null && mv "$out/shot.xwd.tmp" "$out/shot-$(printf %03d $n).xwd"
  done
) &
shooter=$!

echo "xboard: $program -x against $opponent, $time_control min + $increment s; output in $out"
status=0
timeout 1200 xboard \
  -fcp "$program -x" -fd "$out/first" \
  -scp "$opponent" -sd "$out/second" \
  -matchGames 1 -tc "$time_control" -inc "$increment" \
  -autoCallFlag true -xponder -popupExitMessage false -popupMoveErrors false \
  -saveGameFile "$out/game.pgn" -nameOfDebugFile "$out/xboard.debug" -debug \
  >"$out/xboard.log" 2>&1 || status=$?

kill "$shooter" 2>/dev/null || true
shooter=

# Keep the last two screenshots, as PNG when ImageMagick is there.
shots=$(ls "$out"/shot-*.xwd 2>/dev/null | tail -n 2)
for shot in $(ls "$out"/shot-*.xwd 2>/dev/null); do
  case " $(echo $shots) " in *" $shot "*) ;; *) rm -f "$shot" ;; esac
done
if command -v convert >/dev/null; then
  for shot in $shots; do convert "xwd:$shot" "${shot%.xwd}.png" && rm -f "$shot"; done
fi

echo "xboard ended with status $status"
if [ ! -s "$out/game.pgn" ]; then
  echo "no game was saved; see $out/xboard.log and $out/xboard.debug" >&2
  exit 1
fi
result=$(sed -n 's/^\[Result "\(.*\)"\]$/\1/p' "$out/game.pgn" | tail -n 1)
plies=$(grep -c '^[0-9]' "$out/xboard.debug" 2>/dev/null || true)
echo "result: $result"
sed -n '/^$/,$p' "$out/game.pgn" | tail -n 4

if command -v pgn-extract >/dev/null; then
  if pgn-extract -s -o "$out/checked.pgn" "$out/game.pgn" >"$out/pgn-extract.log" 2>&1 &&
     [ ! -s "$out/pgn-extract.log" ] && grep -q '^\[Event ' "$out/checked.pgn"; then
    echo "pgn-extract accepts the saved game"
  else
    echo "pgn-extract rejects the saved game:" >&2
    cat "$out/pgn-extract.log" >&2
    exit 1
  fi
fi

case "$result" in
  1-0 | 0-1 | 1/2-1/2) echo "the game was played to its end" ;;
  *) echo "the game did not end (result \"$result\")" >&2; exit 1 ;;
esac
