#!/usr/bin/env bash
# Installs what is missing, builds and starts the application: the window when there is a
# display, else the loopback host, whose address is printed for a browser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The application alone: the test programs are built by scripts/test.sh (or scripts/build.sh).
"$root/scripts/build.sh" release --target valmora
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/release/src/valmora" "$@"
fi
echo "[valmora] sem tela: iniciando o servidor local; abra o endereço abaixo num navegador"
exec "$root/build/release/src/valmora" --serve "$@"
