#!/usr/bin/env bash
# A new build folder builds the interface with the packages already installed (by
# scripts/install-deps.sh): npm runs only the build, never an install.
#   build_uses_installed_packages.sh <source folder>
# Configures the project afresh in a temporary folder with a stand-in for npm that writes down how
# it was called, builds the interface's step, and reads what npm was asked. The stand-in builds
# nothing, so dist/ stays as it is. Then the check the build runs first: packages missing, or
# installed from another lock file, stop it with what to run.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/npm" <<STANDIN
#!/usr/bin/env bash
echo "\$*" >>"$work/npm-calls"
STANDIN
chmod +x "$work/npm"

configure() {
  cmake -S "$source_dir" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVALMORA_SHELL=OFF -DVALMORA_UI_TESTS=OFF \
    -DNPM_EXECUTABLE="$work/npm" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
}

configure "$work/build"
if ! cmake --build "$work/build" --target "$source_dir/dist/index.html" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "FALHOU: a interface não foi construída numa pasta nova" >&2
  exit 1
fi
calls=$(cat "$work/npm-calls" 2>/dev/null || true)
echo "npm chamado com: ${calls//$'\n'/ | }"
grep -qx "run build --silent" <<<"$calls" || { echo "FALHOU: o npm não construiu a interface" >&2; exit 1; }
if grep -Eq '(^| )(ci|install|i)( |$)' <<<"$calls"; then
  echo "FALHOU: a construção instalou os pacotes de novo" >&2
  exit 1
fi
echo "ok: a construção usou os pacotes instalados"

# The check itself, on files of its own.
lock="$work/package-lock.json"
echo '{"lockfileVersion": 3}' >"$lock"
# CMake wraps its messages: the text is read with its blanks and line ends made one blank.
check() { cmake -DLOCK="$lock" -DSTAMP="$work/stamp" -P "$source_dir/ui/tools/check_node_modules.cmake" 2>&1 | tr -s ' \n' '  '; return "${PIPESTATUS[0]}"; }
rm -f "$work/stamp"
out=$(check) && { echo "FALHOU: sem pacotes instalados a construção seguiu" >&2; exit 1; }
grep -q "rode scripts/install-deps.sh" <<<"$out" || { echo "FALHOU: $out" >&2; exit 1; }
echo '{"lockfileVersion": 2}' >"$work/stamp"
out=$(check) && { echo "FALHOU: com pacotes de outro package-lock.json a construção seguiu" >&2; exit 1; }
grep -q "outro package-lock.json" <<<"$out" || { echo "FALHOU: $out" >&2; exit 1; }
cp "$lock" "$work/stamp"
check >/dev/null || { echo "FALHOU: com os pacotes certos a construção parou" >&2; exit 1; }
echo "ok: pacotes ausentes ou de outro package-lock.json param a construção"
