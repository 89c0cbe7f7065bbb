#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a desktop needs of it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kesta"
"$prefix/bin/kesta" --version | grep -qx "kesta 0.1.0"
if [[ -f "$build/src/app/KestaDsk" ]]; then
    test -x "$prefix/bin/KestaDsk"
fi
desktop-file-validate "$prefix/share/applications/kestadsk.desktop"
test -f "$prefix/share/icons/hicolor/scalable/apps/kestadsk.svg"
update-mime-database "$prefix/share/mime"
grep -q "application/x-kesta-ksd" "$prefix/share/mime/globs2"
echo "install: ok"
