#!/usr/bin/env bash
# Installs what is missing, builds the player (RelWithDebInfo) and starts it:
# with no argument on its built-in presentation, else on the file or http(s)
# address given.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "play.sh: no display (DISPLAY is not set); run it in a desktop session or under xvfb-run -a" >&2
    exit 1
fi
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target zmplayer
exec build/default/apps/zmplayer/zmplayer "$@"
