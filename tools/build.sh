#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (when missing), then configures and
# builds it: `tools/build.sh` for the Release build in build/release (our assertions on),
# `tools/build.sh asan` for the AddressSanitizer + UndefinedBehaviorSanitizer build of the tests
# in build/asan, `tools/build.sh win32` for the bot as the host loads it on its own platform,
# build/win32/bin/Orvandel.dll (32-bit Windows, cross-built with MinGW-w64).
# JOBS=N caps the build's jobs (on a machine that others build on too).
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
packages=(g++ cmake ninja-build libgtest-dev libbenchmark-dev libcgal-dev libgmp-dev libmpfr-dev
          libboost-dev)
[ "$kind" = win32 ] && packages=(cmake ninja-build g++-mingw-w64-i686-posix binutils-mingw-w64-i686
                                 libcgal-dev libboost-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

case "$kind" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  # The benchmarks measure speed, which the sanitizers' build does not tell.
  asan) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_SANITIZE=ON -DORVANDEL_BENCHMARKS=OFF) ;;
  win32) options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
                  -DORVANDEL_BOT_ONLY=ON) ;;
  *) echo "usage: tools/build.sh [release|asan|win32]" >&2; exit 2 ;;
esac

# A CGAL source takes over a gigabyte to compile: cap the jobs by memory as well as cores.
memory_gb=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
jobs=$(nproc)
((jobs > memory_gb / 2)) && jobs=$((memory_gb / 2))
((jobs < 1)) && jobs=1
[ -n "${JOBS:-}" ] && ((JOBS < jobs)) && jobs=$JOBS

cmake -S . -B "build/$kind" -G Ninja "${options[@]}"
cmake --build "build/$kind" -j "$jobs"
