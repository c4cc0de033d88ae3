#!/usr/bin/env bash
# The Windows build, checked under wine64 with no display: configures and builds build/win64
# (MinGW-w64 for 64-bit Windows, Release with our assertions on): Orvandel.dll,
# orvandel-play.exe, the scripted miner and the test programs of what differs on Windows. Runs
# each test program, then plays the bundled map for 3,000 frames with orvandel-play.exe and with
# the Linux build's orvandel-play (build/release, brought up to date first; tools/build.sh makes
# it when it is missing), once with the scripted miner, which checks the engine alone, and once
# with the bot. Fails unless every test passes and each pair of "Command log digests" lines is
# equal; when the bot's differ, says which lines of the terrain data files differ.
#
#   tools/windows-check.sh [-j JOBS] [--all-maps]
#
# JOBS (default 4) caps the build's jobs. --all-maps checks the terrain data file of every real
# map against its recorded digest (terrain_data_digests_test), not just a few.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

jobs=4
all_maps=0
while (($#)); do
  case "$1" in
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --all-maps) all_maps=1; shift ;;
    *) echo "usage: tools/windows-check.sh [-j JOBS] [--all-maps]" >&2; exit 2 ;;
  esac
done

# What it needs from Debian's packages, installed when missing.
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest libcgal-dev libboost-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build=build/win64
logs=$build/check
frames=3000
mkdir -p "$logs"
rm -f "$logs"/*.out "$logs"/*.err
rm -rf "$logs"/games

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ]; then
  echo "windows-check: wine64 is missing (Debian's wine64 package)" >&2
  exit 1
fi
# A prefix of its own, no display, no messages from wine, and no offer to install Mono or Gecko.
export WINEPREFIX=$root/$build/wineprefix
export WINEDEBUG=-all
export DISPLAY=
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

start=$(date +%s.%N)
lines=()
failed=0
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }
say() {
  lines+=("$1")
  echo "windows-check: $1"
}
fail() {
  failed=1
  say "FAILED $1"
}
# Ends the prefix's wine server, which otherwise lingers after the last program.
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# --- The build ---
t=$(now)
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
       -DCMAKE_BUILD_TYPE=Release >"$logs/configure.out" 2>&1 ||
   ! cmake --build "$build" -j "$jobs" >"$logs/build.out" 2>&1; then
  grep -E "error|FAILED" "$logs/build.out" "$logs/configure.out" | head -20 >&2 || true
  fail "Windows build ($(since "$t")); see $logs/build.out"
  exit 1
fi
say "Windows build: $(since "$t")"

t=$(now)
if [ -f "$root/$build/build.ninja" ] && [ -f build/release/build.ninja ]; then
  cmake --build build/release -j "$jobs" --target orvandel-play orvandel scripted-miner \
    >"$logs/linux-build.out" 2>&1 || { fail "Linux build; see $logs/linux-build.out"; exit 1; }
else
  JOBS=$jobs tools/build.sh >"$logs/linux-build.out" 2>&1 || { fail "Linux build; see $logs/linux-build.out"; exit 1; }
fi
say "Linux player up to date: $(since "$t")"

# --- The prefix ---
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  t=$(now)
  "$wine" wineboot -i >"$logs/wineboot.out" 2>&1 || { fail "wineboot; see $logs/wineboot.out"; exit 1; }
  say "wine prefix made: $(since "$t")"
fi

# --- The test programs ---
export ORVANDEL_ALL_MAPS=$all_maps
for program in "$build"/tests/bin/*.exe; do
  name=$(basename "$program" .exe)
  t=$(now)
  status=0
  (cd "$build/tests" && "$wine" "$root/$program") >"$logs/$name.out" 2>"$logs/$name.err" || status=$?
  output=$(tr -d '\r' <"$logs/$name.out")
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' <<<"$output")
  failures=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\)\(, where .*\)\{0,1\}$/\1/p' <<<"$output" | sort -u | tr '\n' ' ')
  if ((status == 0)) && [ -n "$passed" ] && [ -z "$failures" ]; then
    say "$name: $passed tests passed ($(since "$t"))"
  else
    fail "$name: exit $status, ${passed:-no} tests passed, failed: ${failures:-?}($(since "$t")); see $logs/$name.out"
  fi
done

# --- The games ---
digests() { tr -d '\r' <"$1" | grep '^Command log digests:' || echo "(no digests: the game failed)"; }
# The summary without the figures that time the bot, which differ from run to run.
summary() {
  tr -d '\r' <"$1" | grep -v -E '^(Bot frame time|Frame 0:|Frames over)' |
    sed -E 's/ (frame-mean-ms|frame-p99-ms|frame-max-ms|frame-max-at|frame0-ms|over55)=[^ ]*//g'
}
play() {  # play KIND LINUX_BOT WINDOWS_BOT
  local kind=$1 games=$logs/games/$1 t status
  mkdir -p "$games"
  t=$(now)
  status=0
  build/release/bin/orvandel-play ${2:+--bot "$2"} --frames $frames --seed 1 --workdir "$games/linux" \
    >"$games/linux.out" 2>"$games/linux.err" || status=$?
  ((status == 0)) || fail "$kind game on Linux: exit $status; see $games/linux.err"
  local linuxTime
  linuxTime=$(since "$t")
  t=$(now)
  status=0
  "$wine" "$build/bin/orvandel-play.exe" ${3:+--bot "$3"} --frames $frames --seed 1 --workdir "$games/windows" \
    >"$games/windows.out" 2>"$games/windows.err" || status=$?
  ((status == 0)) || fail "$kind game on Windows: exit $status; see $games/windows.err"
  local linux windows
  linux=$(digests "$games/linux.out")
  windows=$(digests "$games/windows.out")
  if [ "$linux" = "$windows" ]; then
    say "$kind game, bundled map, $frames frames: digests equal (Linux $linuxTime, Windows $(since "$t"))"
    say "  $windows"
    # Equal digests with other summaries: a difference that has not yet reached a command.
    diff <(summary "$games/linux.out") <(summary "$games/windows.out") >"$games/summary.diff" ||
      say "  but the summaries differ elsewhere: $(grep -E '^[<>]' "$games/summary.diff" | head -6 |
          sed 's/^</Linux:/; s/^>/Windows:/' | paste -sd '|' | sed 's/|/; /g')"
  else
    fail "$kind game, bundled map, $frames frames: digests differ"
    say "  Linux:   $linux"
    say "  Windows: $windows"
  fi
}
play "scripted miner" build/release/tests/libscripted-miner.so "$build/bin/scripted-miner.dll"
play "bot" "" ""

# The terrain data files the two bots wrote.
games=$logs/games/bot
for linuxFile in "$games"/linux/bwapi-data/ZEMT/*.data; do
  [ -f "$linuxFile" ] || { fail "the Linux game wrote no terrain data file"; break; }
  file=$(basename "$linuxFile")
  windowsFile=$games/windows/bwapi-data/ZEMT/$file
  if [ ! -f "$windowsFile" ]; then
    fail "terrain data file $file: the Windows game wrote none"
  elif cmp -s "$linuxFile" "$windowsFile"; then
    say "terrain data file $file: equal"
  else
    diff "$linuxFile" "$windowsFile" >"$logs/terrain-data.diff" || true
    differing=$(grep -c '^<' "$logs/terrain-data.diff" || true)
    where=$(grep -E '^[0-9]' "$logs/terrain-data.diff" | head -8 | tr '\n' ' ')
    fail "terrain data file $file: $differing of $(wc -l <"$linuxFile") Linux lines differ, at ${where% }"
    say "  the whole diff (Linux <, Windows >): $logs/terrain-data.diff"
  fi
done

echo
echo "windows-check summary ($(since "$start")):"
printf '  %s\n' "${lines[@]}"
if ((failed)); then
  echo "windows-check: FAILED"
  exit 1
fi
echo "windows-check: ok"
