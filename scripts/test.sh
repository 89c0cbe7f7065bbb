#!/usr/bin/env bash
# Sets up, then runs every test in both build trees. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
status=0
for tree in build/release build/asan; do
    echo "== tests in $tree"
    ctest --test-dir "$tree" --output-on-failure -j2 || status=1
done
exit $status
