#!/usr/bin/env bash
# Starts the converter; with no display it runs on a virtual one and says so.
set -euo pipefail
program=${1:-build/bin/tessaro}
if [ ! -x "$program" ]; then
  echo "The converter is not built yet: $program" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting Tessaro on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
fi
exec "$program"
