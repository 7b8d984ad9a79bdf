#!/usr/bin/env bash
# Smoke run of one fuzz target: every input of its corpus, then a few seconds of new inputs.
# New inputs go to a scratch directory, so the corpus in the repository is left as it is.
# Usage: smoke.sh TARGET CORPUS [SECONDS]
set -euo pipefail
target="$(realpath "$1")"
corpus="$(realpath "$2")"
seconds="${3:-5}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/new"
cd "$scratch"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch/new" "$corpus"
