# What the first-room page says its commands give. Sourced by
# run-page-commands.sh in the page's working directory; $log holds what the
# commands printed.
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(soxi -c first-room.wav)" = 1 ] || fail "first-room.wav is not mono"
[ "$(soxi -r first-room.wav)" = 22050 ] || fail "first-room.wav is not at 22050 Hz"
[ "$(soxi -s first-room.wav)" = 44100 ] || fail "first-room.wav does not hold two seconds"
peak=$(sox first-room.wav -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05 && p < 1) }' || fail "first-room.wav peaks at $peak"
grep -q 'files written: first-room.wav' "$log" || fail "the render did not write first-room.wav"
# Octave's two lines: the size of the field (two numbers above 1), then its largest value.
awk '/^ *[0-9]+ +[0-9]+ *$/ { if ($1 > 1 && $2 > 1) found = 1 } END { exit !found }' "$log" \
  || fail "Octave did not print the size of the field"
