#!/bin/sh
# Asks zelvanchess for a hint and offers it a draw through xboard's own menus, under a
# virtual X server, in a dead-drawn ending (a knight each, no pawns) where the player has
# the move; then shows both exchanges from xboard's debug log.
#
#   tools/xboard_hint_draw.sh [ZELVANCHESS [OUTPUT_DIR]]
#
# Needs the Debian packages xboard, xvfb, xdotool, and imagemagick for the screenshot. The
# menu items are clicked at their places in xboard's default window (no window manager).

set -eu

PATH="$PATH:/usr/games"
. "$(dirname "$0")/xvfb_lib.sh"
program=$(readlink -f "${1:-build/zelvanchess}")
out=${2:-$(mktemp -d /tmp/zelvan-xboard-XXXXXX)}
mkdir -p "$out/first"
out=$(readlink -f "$out")
fen=${FEN:-"8/8/4k3/3n4/8/3NK3/8/8 w - - 0 1"}

need_tools "xboard xvfb xdotool" xboard Xvfb xdotool
use_build_data "$program"
echo "$fen" >"$out/position.fen"

start_xvfb "$out" 100
xb=
cleanup() {
  [ -n "$xb" ] && kill "$xb" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
sleep 1

# The program plays Black; the player (these clicks) has White and the move.
xboard -fcp "$program -x" -fd "$out/first" -lpf "$out/position.fen" -materialDraws false \
  -xponder -popupExitMessage false -nameOfDebugFile "$out/xboard.debug" -debug \
  >"$out/xboard.log" 2>&1 &
xb=$!
sleep 4

# Engine > Hint, its pop-up closed, then Action > Draw (F6).
xdotool mousemove 272 14 click 1
sleep 1
xdotool mousemove 281 189 click 1
sleep 3
xdotool mousemove 152 41 click 1  # the OK of the hint's pop-up
sleep 1
xdotool key F6
sleep 3
command -v import >/dev/null && import -window root "$out/screen.png" 2>/dev/null || true

echo "xboard's debug log, the two exchanges ($out/xboard.debug):"
grep -E '(>first : (hint|draw)$)|(<first : (Hint: |offer draw))' "$out/xboard.debug" || true
grep -q '<first : Hint: ' "$out/xboard.debug" || { echo "no hint came" >&2; exit 1; }
grep -q '<first : offer draw' "$out/xboard.debug" || { echo "the draw offer got no answer" >&2; exit 1; }
echo "both answered"
