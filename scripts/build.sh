#!/usr/bin/env bash
# Configures and builds into build/<name> (default "release"). Extra arguments go to CMake, but
# "--target T" (any number of them), which builds T and what it needs instead of everything.
#   scripts/build.sh                 the application and its tests
#   scripts/build.sh release --target valmora    the application alone
#   scripts/build.sh asan -DVALMORA_SANITIZE=ON ...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-release}; shift || true
dir="$root/build/$name"
cmake_args=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ] && [ $# -ge 2 ]; then
    targets+=(--target "$2"); shift 2
  else
    cmake_args+=("$1"); shift
  fi
done
# Compiler cache shared between clones of the project (paths are hashed relative to the root).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >/dev/null
else
  cmake "$dir" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$dir" "${targets[@]}"
