#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first the native tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then everything (native, interface units,
# browser) in the normal build but the window's soak. CTest's closing line ends the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)
export TZ=America/Sao_Paulo

# build <name> <title> [cmake args]: builds into build/<name>, the compiler's output going to
# build/<name>.log, named when the step starts. The build's progress is the count of ninja's
# steps: one line rewritten in place on a terminal, else a line at the start and at each tenth of
# the way (a short log for CI). When the build fails the end of its log is shown.
build() {
  local name=$1 title=$2; shift 2
  local log="$root/build/$name.log"
  mkdir -p "$root/build"
  echo "[test] $title (registro em ${log#"$root"/})"
  if ! NINJA_STATUS="[%f/%t] " "$root/scripts/build.sh" "$name" "$@" 2>&1 | progress "$name" "$log"; then
    tail -n 150 "$log"
    echo "[test] a compilação ($name) falhou; registro completo em ${log#"$root"/}"
    exit 1
  fi
}

# Copies the build's output to the log, showing "[test] <name>: passo N de M" from ninja's status.
progress() {
  local tty=0
  [ -t 1 ] && tty=1
  awk -v name="$1" -v logfile="$2" -v tty="$tty" '
    { print > logfile; fflush(logfile) }
    match($0, /^\[[0-9]+\/[0-9]+\] /) {
      split(substr($0, 2, RLENGTH - 3), count, "/")
      done = count[1] + 0; total = count[2] + 0
      if (done == 0) next
      if (total != total_seen) { total_seen = total; tenth_shown = -1 }
      if (tty) {
        printf "\r[test] %s: passo %d de %d\033[K", name, done, total; pending = 1
      } else if (int(10 * done / total) > tenth_shown) {
        tenth_shown = int(10 * done / total)
        printf "[test] %s: passo %d de %d\n", name, done, total
      }
      fflush()
    }
    END { if (pending) printf "\n" }'
}

build asan "build com sanitizers" -DVALMORA_SANITIZE=ON -DVALMORA_BUILD_UI=OFF -DVALMORA_UI_TESTS=OFF -DVALMORA_SHELL=OFF
(cd "$root/build/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --no-tests=error -L native -j "$jobs" --output-on-failure --timeout 600) \
  || { echo "[test] falhas com sanitizers"; exit 1; }

build release "build normal"
cd "$root/build/release"
# The window's ten-minute soak (label "soak") is run apart: see the README.
exec ctest --no-tests=error -j "$jobs" --output-on-failure --timeout 900 -LE soak
