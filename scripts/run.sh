#!/usr/bin/env bash
# Sets everything up and runs Mero3K. Arguments go to the program.
# With a display the window opens (on the stereo example when no argument
# is given); without one an example is rendered headless and the script
# says where the sound files went and how to see the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  [ $# -gt 0 ] || set -- examples/rectangle-stereo.m3k
  exec build/app/window/mero3k "$@"
fi

echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running without the window."
if [ $# -gt 0 ]; then
  build/app/render/mero3k-render "$@"
else
  out=build/example-output
  mkdir -p "$out"
  (cd "$out" && ../app/render/mero3k-render --seconds 2 ../../examples/rectangle-stereo.m3k)
  echo
  echo "Sound files written to $PWD/$out:"
  ls -l "$out"/*.wav
fi
echo
echo "To see the window, run this script again in a desktop session, or on a"
echo "virtual display: xvfb-run -a bash scripts/run.sh"
