#!/usr/bin/env bash
# Plays one frame of orvandel-play on MAP with each variant of VARIANT-DIR (made by
# orvandel-data-variants) as the map's data file NAME, and counts the variants the bot loaded
# ("Loaded map data.") and refused. Prints one line per variant, then the totals.
#
#   tools/measure-data-variants.sh PLAYER MAP DATA-FILE-NAME VARIANT-DIR
set -euo pipefail
if (($# != 4)); then
  echo "usage: tools/measure-data-variants.sh PLAYER MAP DATA-FILE-NAME VARIANT-DIR" >&2
  exit 2
fi
player=$1 map=$2 name=$3 variants=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
loaded=0 refused=0
while read -r number what; do
  rm -rf "$work/game"
  mkdir -p "$work/game/bwapi-data/ZEMT" "$work/game/bwapi-data/logs"
  cp "$variants/$number.data" "$work/game/bwapi-data/ZEMT/$name"
  timeout 60 "$player" --map "$map" --frames 1 --workdir "$work/game" >/dev/null 2>&1 || true
  if grep -qx "Loaded map data." "$work/game/bwapi-data/logs/ZEMT.log" 2>/dev/null; then
    loaded=$((loaded + 1)); echo "loaded  $number $what"
  else
    refused=$((refused + 1)); echo "refused $number $what"
  fi
done <"$variants/index.txt"
echo "$refused of $((loaded + refused)) refused, $loaded loaded"
