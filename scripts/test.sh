#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the native tests (the window's
# among them) under AddressSanitizer and UndefinedBehaviorSanitizer, then everything (native,
# interface units, browser) in the normal build. CTest's closing line ends the run.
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

# The normal build first: it builds the interface into dist/, which the sanitizer build embeds,
# so that the window's tests run under the sanitizers with the real interface.
echo "[test] build normal"
build release

echo "[test] build com sanitizers"
build asan -DVALMORA_SANITIZE=ON -DVALMORA_BUILD_UI=OFF -DVALMORA_UI_TESTS=OFF
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --no-tests=error -L native -j "$jobs" --output-on-failure --timeout 600) \
  || { echo "[test] falhas com sanitizers"; exit 1; }

cd "$root/build/release"
exec ctest --no-tests=error -j "$jobs" --output-on-failure --timeout 900
