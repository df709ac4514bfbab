#!/usr/bin/env bash
# The desktop program from outside, on a display of its own (run through with_display.sh):
#   window_test.sh <valmora> <vm_close_window> <artifact folder>
# Starts `valmora` with a fresh data folder, finds its one window "Valmora" of 1366×860 with the
# 1024×640 minimum in its size hints, checks that start-up took the lock and created the
# database, keeps a screenshot of the rendered window, closes it as a window manager would and
# checks the exit step gave the lock back. Then the same with SIGTERM.
set -euo pipefail
valmora=$1
close_window=$2
artifacts=$3
mkdir -p "$artifacts"

home=$(mktemp -d)
pid=""
# On any failure (a helper's included), what the program wrote to standard error is shown.
on_exit() {
  local rc=$?
  if [ "$rc" -ne 0 ] && [ -s "$home/stderr" ] && [ -z "${shown_stderr:-}" ]; then
    sed 's/^/  stderr: /' "$home/stderr" >&2
  fi
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  rm -rf "$home"
}
trap on_exit EXIT
export HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"
mkdir -p "$HOME"
data="$XDG_DATA_HOME/br.com.valmora"

fail() { echo "FALHOU: $*" >&2; [ -f "$home/stderr" ] && sed 's/^/  stderr: /' "$home/stderr" >&2; shown_stderr=1; exit 1; }

# Waits up to $1 seconds for the command in the other arguments to succeed (counted on the clock:
# on a loaded machine one try of a check can itself take seconds).
wait_for() {
  local end=$((SECONDS + $1)); shift
  while [ "$SECONDS" -lt "$end" ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

visible_windows() { xdotool search --onlyvisible --name '^Valmora$' 2>/dev/null || true; }
one_window() { [ "$(visible_windows | wc -l)" -eq 1 ]; }

start() {
  "$valmora" 2>"$home/stderr" &
  pid=$!
  wait_for 60 one_window || fail "nenhuma janela \"Valmora\" visível (ou mais de uma): $(visible_windows | tr '\n' ' ')"
  window=$(visible_windows)
}

# Waits for the program to end and answers its exit code.
stopped() {
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
    sleep 0.1
  done
  fail "o programa não terminou"
}

# --- first start, closed by the window manager's close request
start
geometry=$(xwininfo -id "$window")
grep -q "Width: 1366" <<<"$geometry" || fail "largura: $(grep Width <<<"$geometry")"
grep -q "Height: 860" <<<"$geometry" || fail "altura: $(grep Height <<<"$geometry")"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q "program specified minimum size: 1024 by 640" <<<"$hints" \
  || fail "dicas de tamanho: $hints"
# Read the whole property before looking into it: with pipefail, `grep -q` leaving early would
# fail the pipe through xprop's broken pipe while it still prints the large icon data.
icon=$(xprop -id "$window" _NET_WM_ICON) || fail "xprop não leu o ícone da janela"
grep -q "Icon (" <<<"$icon" || fail "a janela está sem ícone"
[ -f "$data/valmora.db" ] || fail "o banco não foi criado em $data"
grep -q '"machine"' "$data/valmora.lock" || fail "o arquivo de trava não foi escrito"

# The page has settled once the window shows more than its empty background and the captures
# stay the same picture for over two seconds (the splash's animation repeats every 1.6 s; the
# first screen holds still).
shot="$artifacts/janela.png"
last=""
same=0
settled() {
  sleep 0.3
  import -window "$window" "$shot" 2>/dev/null || return 1
  local now
  now=$(identify -format '%k %#' "$shot") || return 1
  if [ "${now%% *}" -gt 4 ] && [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
  last=$now
  [ "$same" -ge 6 ]
}
wait_for 60 settled || fail "a janela não mostrou a interface (captura em $shot)"
import -window root "$artifacts/tela.png" 2>/dev/null || true

"$close_window" "$window"
rc=0; stopped || rc=$?
[ "$rc" -eq 0 ] || fail "saída $rc ao fechar a janela"
[ ! -e "$data/valmora.lock" ] || fail "o arquivo de trava ficou depois de fechar a janela"
[ -f "$data/valmora.db" ] || fail "o banco sumiu"
[ -d "$data/webview" ] || fail "os dados da página não ficaram na pasta do aplicativo"

# --- second start on the same data, ended by SIGTERM
start
grep -q '"machine"' "$data/valmora.lock" || fail "o arquivo de trava não foi escrito de novo"
kill -TERM "$pid"
rc=0; stopped || rc=$?
[ "$rc" -eq 0 ] || fail "saída $rc com SIGTERM"
[ ! -e "$data/valmora.lock" ] || fail "o arquivo de trava ficou depois do SIGTERM"
pid=""
echo "ok: janela, tamanho, mínimo, ícone, trava, captura ($shot), fechamento e SIGTERM"
