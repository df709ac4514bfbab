#!/usr/bin/env bash
# The window's soak: page changes by the menu every 2 s and the import card's file dialog every
# 20 s, for ten minutes, with the test's process (and the web engine's processes it starts) on two
# cores beside two busy loops on the same cores. Run it through with_display.sh:
#   soak.sh <vm_shell_steady_tests>
# VALMORA_SOAK_SECONDS (600) and VALMORA_SOAK_CORES (0,1) change the length and the cores.
set -euo pipefail
binary=$1
seconds=${VALMORA_SOAK_SECONDS:-600}
cores=${VALMORA_SOAK_CORES:-0,1}
loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_loops EXIT
for _ in 1 2; do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  loops+=("$!")
done
echo "[soak] ${seconds} s nos núcleos ${cores}, ao lado de dois laços ocupados"
VALMORA_STEADY_SECONDS=$seconds taskset -c "$cores" "$binary" \
  --gtest_filter=SteadyUseTest.PageChangesAndDialogsNeverEndTheProcess
