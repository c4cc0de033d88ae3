#!/usr/bin/env bash
# Fuzzes the map reader and the terrain data file loader under AddressSanitizer and
# UndefinedBehaviorSanitizer: builds build/asan (tools/build.sh asan), then runs each fuzz
# target for SECONDS (default 300) from its seeds in fuzz/seeds. An input that makes a target
# fail is kept as build/asan/fuzz-runs/fuzz-crash-<pid>.input, and the script exits with 1.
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
(cd "$runs" && "$bin/orvandel-fuzz-map-reader" --seconds "$seconds" --runs 2000000000 --seed "$RANDOM" \
  "$OLDPWD/fuzz/seeds/map" "$OLDPWD/maps/crossing.map") || status=1
(cd "$runs" && "$bin/orvandel-fuzz-data-file" --seconds "$seconds" --runs 2000000000 --seed "$RANDOM" \
  "$OLDPWD/fuzz/seeds/data") || status=1
exit $status
