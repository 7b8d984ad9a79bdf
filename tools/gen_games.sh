#!/usr/bin/env bash
# Builds the game generator against a build's adapter library and runs it.
# Usage: gen_games.sh BUILD_DIR COUNT [PLIES [SEED]] > games.pgn   (see tools/gen_games.cpp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
shift
cmake --build "$build" --target adapter -j4 >/dev/null
"${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -Wshadow -I"$root" "$root/tools/gen_games.cpp" \
  "$build/adapter/libadapter.a" -lpthread -o "$build/gen_games"
exec "$build/gen_games" "$@"
