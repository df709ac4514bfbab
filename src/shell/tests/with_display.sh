#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) and a private session bus, both ended afterwards.
# The display number comes from the server itself, so parallel runs never collide.
set -euo pipefail
fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$fd_file"' EXIT
for _ in $(seq 1 100); do
  [ -s "$fd_file" ] && break
  sleep 0.1
done
[ -s "$fd_file" ] || { echo "Xvfb não iniciou" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fd_file")"
export NO_AT_BRIDGE=1
dbus-run-session -- "$@"
