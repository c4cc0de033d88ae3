#!/usr/bin/env bash
# Installs what the project needs from Debian's packages (when missing), then configures and
# builds it: `tools/build.sh` for the Release build in build/release (our assertions on),
# `tools/build.sh asan` for the AddressSanitizer + UndefinedBehaviorSanitizer build in build/asan.
# JOBS=N caps the build's jobs (on a machine that others build on too).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build libgtest-dev libbenchmark-dev libcgal-dev libgmp-dev libmpfr-dev
          libboost-dev)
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

kind=${1:-release}
case "$kind" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_SANITIZE=ON) ;;
  *) echo "usage: tools/build.sh [release|asan]" >&2; exit 2 ;;
esac

# A CGAL source takes over a gigabyte to compile: cap the jobs by memory as well as cores.
memory_gb=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
jobs=$(nproc)
((jobs > memory_gb / 2)) && jobs=$((memory_gb / 2))
((jobs < 1)) && jobs=1
[ -n "${JOBS:-}" ] && ((JOBS < jobs)) && jobs=$JOBS

cmake -S . -B "build/$kind" -G Ninja "${options[@]}"
cmake --build "build/$kind" -j "$jobs"
