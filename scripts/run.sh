#!/usr/bin/env bash
# Sets everything up and runs Mero3K. Arguments go to the program.
# Only the two programs and their libraries are built, not the tests.
# With a display the window opens (on the stereo example when no argument
# is given); without one an example is rendered headless and the script
# says where the sound files went and how to see the window. Either way the
# program runs in a working directory of its own under build/, so the sound
# files and the help window's .history and .bookmarks stay out of the
# source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/build.sh --target mero3k mero3k-render

# Files named on the command line are meant from where the script was
# started, which is the source tree's root or anywhere else.
args=()
for arg in "$@"; do
  if [[ $arg != -* && -e $OLDPWD/$arg ]]; then
    args+=("$(realpath "$OLDPWD/$arg")")
  elif [[ $arg != -* && -e $arg ]]; then
    args+=("$(realpath "$arg")")
  else
    args+=("$arg")
  fi
done

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  [ ${#args[@]} -gt 0 ] || args=("$root/examples/rectangle-stereo.m3k")
  work=build/window-run
  mkdir -p "$work"
  # The help window looks for its pages under docs/ of the working directory.
  ln -sfn "$root/docs" "$work/docs"
  echo "Running in $root/$work (sound files, .history and .bookmarks go there)."
  cd "$work"
  exec "$root/build/app/window/mero3k" "${args[@]}"
fi

echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running without the window."
if [ ${#args[@]} -gt 0 ]; then
  out=build/render-run
  mkdir -p "$out"
  echo "Running in $root/$out (sound files go there)."
  (cd "$out" && "$root/build/app/render/mero3k-render" "${args[@]}")
else
  out=build/example-output
  mkdir -p "$out"
  (cd "$out" && "$root/build/app/render/mero3k-render" --seconds 2 "$root/examples/rectangle-stereo.m3k")
  echo
  echo "Sound files written to $root/$out:"
  ls -l "$out"/*.wav
fi
echo
echo "To see the window, run this script again in a desktop session, or on a"
echo "virtual display: xvfb-run -a bash scripts/run.sh"
