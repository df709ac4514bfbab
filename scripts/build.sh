#!/usr/bin/env bash
# Configures and builds into build/<name> (default "release"). Extra arguments go to CMake.
#   scripts/build.sh                 the application and its tests
#   scripts/build.sh asan -DVALMORA_SANITIZE=ON ...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-release}; shift || true
dir="$root/build/$name"
# Compiler cache shared between clones of the project (paths are hashed relative to the root).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
else
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir"
