#!/usr/bin/env bash
# Builds the fuzz targets with clang into a directory of their own (default: build-fuzz at the
# top of the repository).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../build-fuzz}"
cmake -S "$here" -B "$out" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}"
