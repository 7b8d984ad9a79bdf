#!/bin/sh
# Plays Chess960 games in xboard (-variant fischerandom) between two zelvanchess -x engines
# under a virtual X server, keeps xboard's debug log, and checks in it that castling moves
# were played and that no move was refused.
#
#   tools/xboard960_game.sh [ZELVANCHESS [OUTPUT_DIR]]
#
# FEN is the start position (default: one where both kings stand on b1/b8 with free paths to
# both rooks, so both sides can castle on either wing at once); GAMES the number of games
# (default 2, colours alternate); TIME_CONTROL xboard's -tc in minutes (default 1),
# INCREMENT its -inc in seconds (default 0). FEN=random lets xboard draw a new start position
# for each game.

set -eu

PATH="$PATH:/usr/games"
. "$(dirname "$0")/xvfb_lib.sh"
program=$(readlink -f "${1:-build/zelvanchess}")
out=${2:-$(mktemp -d /tmp/zelvan-xboard960-XXXXXX)}
mkdir -p "$out"
out=$(readlink -f "$out")
fen=${FEN:-"rk5r/ppp2ppp/2nqbn2/3pp3/3PP3/2NQBN2/PPP2PPP/RK5R w HAha - 0 1"}
games=${GAMES:-2}
time_control=${TIME_CONTROL:-1}
increment=${INCREMENT:-0}

need_tools "xboard xvfb" xboard Xvfb
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }

use_build_data "$program"
mkdir -p "$out/first" "$out/second"
start="-lpf $out/start.fen"
if [ "$fen" = random ]; then start=; else printf '%s\n' "$fen" >"$out/start.fen"; fi

start_xvfb "$out" 500
trap 'kill "$xvfb" 2>/dev/null || true' EXIT INT TERM
sleep 1

echo "xboard fischerandom: $program -x against itself, $games games, $time_control min + $increment s; output in $out"
status=0
timeout 1200 xboard -variant fischerandom \
  -fcp "$program -x" -fd "$out/first" \
  -scp "$program -x" -sd "$out/second" \
  $start -matchGames "$games" -tc "$time_control" -inc "$increment" \
  -autoCallFlag true -xponder -popupExitMessage false -popupMoveErrors false \
  -saveGameFile "$out/games.pgn" -debug -nameOfDebugFile "$out/xboard.debug" \
  >"$out/xboard.log" 2>&1 || status=$?
echo "xboard ended with status $status"

debug=$out/xboard.debug
[ -s "$debug" ] || { echo "no debug log" >&2; exit 1; }
# The engines send castling as "My move is : O-O" (or O-O-O); xboard passes it on to the
# other engine as "usermove O-O". A move xboard or an engine refuses shows as "Illegal move".
echo "castling sent by an engine, and passed on to the other:"
grep -E '(My move is : |usermove .*: )O-O' "$debug" || true
castled=$(grep -c -E 'My move is : O-O' "$debug" || true)
refused=$(grep -c -i -E 'illegal|error' "$debug" || true)
echo "castling moves played: $castled; lines with \"illegal\" or \"error\": $refused"
grep -i -E 'illegal|error' "$debug" || true
grep -h -E '^\[(Result|FEN|Variant) ' "$out/games.pgn" 2>/dev/null || true
[ "$status" -eq 0 ] && [ "$castled" -gt 0 ] && [ "$refused" -eq 0 ]
