#!/usr/bin/env bash
# Fuzzes the map reader and the terrain data file loader under AddressSanitizer and
# UndefinedBehaviorSanitizer: builds build/asan (tools/build.sh asan), then runs each fuzz
# target for SECONDS (default 300) from its seeds in fuzz/seeds. An input that makes a target
# fail, or takes longer than 5 s or 400 MB more (the sanitizers' build runs a few times slower
# and larger than the release build's 1 s and 100 MB), is kept as
# build/asan/fuzz-runs/fuzz-crash-<pid>.input, and the script exits with 1.
#
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
tools/build.sh asan
runs=build/asan/fuzz-runs
mkdir -p "$runs"
bin=$PWD/build/asan/bin
status=0
limits=(--input-seconds 5 --input-mb 400)
(cd "$runs" && "$bin/orvandel-fuzz-map-reader" --seconds "$seconds" --runs 2000000000 --seed "$RANDOM" \
  "${limits[@]}" "$OLDPWD/fuzz/seeds/map" "$OLDPWD/maps/crossing.map") || status=1
(cd "$runs" && "$bin/orvandel-fuzz-data-file" --seconds "$seconds" --runs 2000000000 --seed "$RANDOM" \
  "${limits[@]}" "$OLDPWD/fuzz/seeds/data" "$OLDPWD/fuzz/seeds/data-large") || status=1
exit $status
