#!/usr/bin/env bash
# Installs what the build and the tests need, when missing: Debian packages, then the
# interface's npm packages. Quick when nothing is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libsqlite3-dev sqlite3 nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libxlsxwriter-dev
  libbrotli-dev brotli libfmt-dev libicu-dev libgtk-3-dev libwebkit2gtk-4.1-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
  nodejs npm
  chromium fonts-dejavu-core fonts-liberation xvfb xauth x11-utils xdotool imagemagick faketime dbus-daemon
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
# node may come from outside Debian's packages (a newer build already on the machine)
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]:-}"

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "[install] pacotes: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The interface's packages, pinned by package-lock.json.
if [ -f "$root/ui/package-lock.json" ]; then
  stamp="$root/ui/node_modules/.valmora-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$root/ui/package-lock.json" "$stamp"; then
    echo "[install] npm ci"
    (cd "$root/ui" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$root/ui/package-lock.json" "$stamp"
  fi
fi
