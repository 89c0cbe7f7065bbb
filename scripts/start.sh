#!/usr/bin/env bash
# Sets up, then starts KestaDsk. KESTA_HOME (default $HOME/Kesta) is the program folder.
# Without a display the window runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export KESTA_HOME="${KESTA_HOME:-$HOME/Kesta}"
mkdir -p "$KESTA_HOME"
program=build/release/src/app/KestaDsk
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec "$program" "$@"
else
    exec xvfb-run -a "$program" "$@"
fi
