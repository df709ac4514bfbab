#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the native tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then everything (native, interface units,
# browser) in the normal build. CTest's closing line ends the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export TZ=America/Sao_Paulo

echo "[test] build com sanitizers"
"$root/scripts/build.sh" asan -DVALMORA_SANITIZE=ON -DVALMORA_BUILD_UI=OFF -DVALMORA_UI_TESTS=OFF -DVALMORA_SHELL=OFF
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --no-tests=error -L native -j "$jobs" --output-on-failure --timeout 600 -Q) \
  || { echo "[test] falhas com sanitizers"; exit 1; }

echo "[test] build normal"
"$root/scripts/build.sh" release
cd "$root/build/release"
exec ctest --no-tests=error -j "$jobs" --output-on-failure --timeout 900
