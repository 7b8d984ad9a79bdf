#!/usr/bin/env bash
# Builds the self-play tool against a build's adapter library and runs it.
# Usage: selfplay.sh BUILD_DIR [selfplay options...]   (see tools/selfplay.cpp)
# Example: tools/selfplay.sh build -m uci -g 300 -t 1000 -i 10
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
shift
cmake --build "$build" --target zelvanchess adapter -j"$(nproc)" >/dev/null
"${CXX:-g++}" -std=c++20 -O2 -Wall -Wextra -I"$root" "$root/tools/selfplay.cpp" \
  "$build/adapter/libadapter.a" -lpthread -o "$build/selfplay"
exec "$build/selfplay" "$build/zelvanchess" "$@"
