#!/usr/bin/env bash
# Sets up, builds and runs the game on its default data file.
# Usage: scripts/run-game.sh [runner options...]   (for example -headless, -debugoutput log.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" "$here/build"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${SDL_VIDEODRIVER:-}" ]]; then
  cat <<TXT
There is no display here, so the game window cannot be shown.
Run it under a virtual X server instead:
    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run-game.sh
or without a window at all:
    SDL_VIDEODRIVER=offscreen scripts/run-game.sh -headless
TXT
  exit 1
fi
exec "$here/build/runner" -game "$here/build/data.win" "$@"
