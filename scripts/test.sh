#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the native tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then everything (native, interface units,
# browser) in the normal build but the window's soak. CTest's closing line ends the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export TZ=America/Sao_Paulo

# Builds quietly into build/<name>; the compiler's output is shown only when the build fails.
build() {
  local name=$1; shift
  mkdir -p "$root/build"
  if ! "$root/scripts/build.sh" "$name" "$@" >"$root/build/$name.log" 2>&1; then
    tail -n 150 "$root/build/$name.log"
    echo "[test] a compilação ($name) falhou"
    exit 1
  fi
}

echo "[test] build com sanitizers"
build asan -DVALMORA_SANITIZE=ON -DVALMORA_BUILD_UI=OFF -DVALMORA_UI_TESTS=OFF -DVALMORA_SHELL=OFF
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --no-tests=error -L native -j "$jobs" --output-on-failure --timeout 600) \
  || { echo "[test] falhas com sanitizers"; exit 1; }

echo "[test] build normal"
build release
cd "$root/build/release"
# The window's ten-minute soak (label "soak") is run apart: see the README.
exec ctest --no-tests=error -j "$jobs" --output-on-failure --timeout 900 -LE soak
