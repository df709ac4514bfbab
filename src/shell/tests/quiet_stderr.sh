#!/usr/bin/env bash
# Runs a command and fails when it (or a process it started) wrote a GLib warning, critical or
# failed assertion to standard error, which is shown either way.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>"$log"
rc=$?
cat "$log" >&2
if grep -E -- '-(CRITICAL|WARNING) \*\*|assertion .* failed|AddressSanitizer|LeakSanitizer' "$log" >/dev/null; then
  echo "FALHOU: avisos no erro padrão" >&2
  [ "$rc" -eq 0 ] && rc=1
fi
exit "$rc"
