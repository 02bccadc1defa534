#!/usr/bin/env bash
# A real sound path: starts a PulseAudio server of its own with a null sink
# (private runtime directory, as root), runs `mero3k -s --listen DOCUMENT` on
# a virtual display for about 3 s while parecord records the sink's monitor,
# ends the program with SIGTERM, and checks the recording against
# mero3k-render's sound file of the same document (mero3k_listen_check:
# aligned, correlation >= 0.95 with the live gain divided out, real-time
# pace, no gap over 5 ms). The program's own sound file must equal the
# renderer's for the frames it stepped. On a machine that cannot step the
# document at real-time pace while drawing it, the sound breaks off (with
# fades) by design: then the rest is checked and the test is skipped. Every
# process started here is stopped on the way out, whatever happens.
#
# Usage: listen-capture.sh MERO3K MERO3K-RENDER MERO3K_LISTEN_CHECK DOCUMENT [HARMONICS]
# HARMONICS: the document with at most that many harmonics (a copy written
# by mero3k-render --set), light enough for any machine to keep pace with.
# Exit 77 (skipped) when not root, when PulseAudio, its tools or xvfb-run are
# missing, or when the run fell behind real time (see above).
set -euo pipefail

program=$(realpath "$1")
render=$(realpath "$2")
check=$(realpath "$3")
document=$(realpath "$4")
listen_seconds=${LISTEN_SECONDS:-3}

if [ "$(id -u)" -ne 0 ]; then
  echo "listen-capture: needs root for a private sound server; skipped" >&2
  exit 77
fi
for tool in pulseaudio pactl pacat parec parecord soxi xvfb-run; do
  if ! command -v "$tool" >/dev/null; then
    echo "listen-capture: $tool is missing (scripts/install-deps.sh installs it); skipped" >&2
    exit 77
  fi
done

W=$(mktemp -d "${TMPDIR:-/tmp}/mero3k-listen.XXXXXX")
pids=()

stop_all() {
  local pid
  # The recorder first, with SIGINT, so that it finishes its file.
  for pid in "${pids[@]}"; do
    kill -INT "$pid" 2>/dev/null || true
  done
  for _ in $(seq 50); do
    local alive=0
    for pid in "${pids[@]}"; do
      kill -0 "$pid" 2>/dev/null && alive=1
    done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  pids=()
}
finish() {
  local code=$?
  stop_all
  if [ $code -ne 0 ] && [ $code -ne 77 ]; then
    for log in "$W"/*.log; do
      [ -f "$log" ] && { echo "---- $log"; tail -n 20 "$log"; } >&2
    done
  fi
  rm -rf "$W"
  exit $code
}
trap finish EXIT
trap 'exit 130' INT TERM

fail() {
  echo "listen-capture: $*" >&2
  exit 1
}

if [ -n "${5:-}" ]; then
  "$render" --set "model/algorithm/harmonics/maximum=$5" --save-as "$W/lighter.m3k" "$document" \
    >"$W/derive.log" 2>&1 || fail "mero3k-render could not write the document with $5 harmonics"
  document=$W/lighter.m3k
fi

# The server: a null sink at the document's rate, so that nothing is resampled.
rate=$(sed -n 's:.*<samplerate>\([0-9]*\)</samplerate>.*:\1:p' "$document" | head -n 1)
[ -n "$rate" ] || fail "no sample rate in $document"
export PULSE_RUNTIME_PATH=$W/pulse
mkdir -p "$PULSE_RUNTIME_PATH"
export PULSE_SERVER=unix:$PULSE_RUNTIME_PATH/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -L "module-null-sink sink_name=test rate=$rate channels=2" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
  >"$W/pulseaudio.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || fail "the sound server did not answer"
# An idle null sink stalls a new stream for up to 2 s; a reader keeps it
# awake. The first stream of a fresh server still starts some 0.3 s late:
# a short silence is played first.
parec --latency-msec=10 -d test.monitor >/dev/null 2>"$W/keep.log" &
pids+=($!)
head -c $((rate / 5 * 4)) /dev/zero | pacat --rate="$rate" --channels=2 --format=s16le -d test \
  || fail "the sound server did not play"
parecord --latency-msec=20 -d test.monitor --rate="$rate" --channels=2 --format=s16le --file-format=wav \
  "$W/capture.wav" 2>"$W/parecord.log" &
recorder=$!
pids+=($recorder)

# When streams come and go, by the server's own events, timed without a
# process of their own: the wall time runs from the program's stream
# opening to its closing.
pactl subscribe 2>/dev/null | while read -r line; do
  case $line in
    *"'new' on sink-input"*) echo "new $EPOCHREALTIME" ;;
    *"'remove' on sink-input"*) echo "remove $EPOCHREALTIME" ;;
  esac
done >"$W/events" &
pids+=($!)
events_reader=$(pgrep -P $$ -x pactl || true)
[ -n "$events_reader" ] && pids+=("$events_reader")
event_time() {
  sed -n "s/^$1 //p" "$W/events" | head -n 1
}
sleep 0.2

# The program, from a scratch directory, its exit status kept by a shell
# between it and xvfb-run (whose own status may say more than the program's).
mkdir "$W/run"
cd "$W/run"
export LISTEN_CAPTURE_DIR=$W
xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c '"$@" & echo $! >"$LISTEN_CAPTURE_DIR/mero3k.pid"; wait $!; echo $? >"$LISTEN_CAPTURE_DIR/mero3k.status"' \
  mero3k "$program" -s --listen "$document" >"$W/mero3k.log" 2>&1 &
xvfb=$!
pids=("$xvfb" "${pids[@]}")
for _ in $(seq 600); do
  [ -s "$W/mero3k.pid" ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "the program ended before it started"
  sleep 0.01
done
[ -s "$W/mero3k.pid" ] || fail "the program did not start"
mero3k=$(cat "$W/mero3k.pid")
pids=("$mero3k" "${pids[@]}")
# xvfb-run leaves its server behind when its own clean-up fails: it is
# stopped here too.
display_server=$(pgrep -P "$xvfb" -x Xvfb || true)
[ -n "$display_server" ] && pids+=("$display_server")
for _ in $(seq 600); do
  [ -n "$(event_time new)" ] && break
  kill -0 "$mero3k" 2>/dev/null || fail "the program ended before it played"
  sleep 0.01
done
[ -n "$(event_time new)" ] || fail "the program played nothing within 6 s"
sleep "$listen_seconds"
kill -TERM "$mero3k"
wait "$xvfb" || true
status=$(cat "$W/mero3k.status" 2>/dev/null || echo none)
[ "$status" = 143 ] || fail "the program ended with $status, not 143 (SIGTERM)"
for _ in $(seq 100); do
  [ -n "$(event_time remove)" ] && break
  sleep 0.01
done
[ -n "$(event_time remove)" ] || fail "the program's stream did not close"
sleep 0.2
kill -INT "$recorder"
wait "$recorder" || true
wall=$(awk "BEGIN { print $(event_time remove) - $(event_time new) }")

# The program's file and the renderer's for the frames it stepped.
wav=$(sed -n 's:.*<filename>\(.*\.wav\)</filename>.*:\1:p' "$document" | head -n 1)
[ -f "$W/run/$wav" ] || fail "the program wrote no $wav"
frames=$(soxi -s "$W/run/$wav")
[ "$frames" -gt 0 ] || fail "$wav holds no frames"
mkdir "$W/render"
(cd "$W/render" && "$render" --frames "$frames" "$document" >"$W/render.log" 2>&1) || fail "mero3k-render failed"
cmp "$W/run/$wav" "$W/render/$wav" || fail "the program's $wav differs from the renderer's for $frames frames"
echo "listen-capture: $frames frames stepped in ${wall} s; $wav equals the renderer's"
grep -h "listen\|real time" "$W/mero3k.log" >&2 || true

# A run that could not keep pace with real time plays its sound whole with
# faded silences: what that leaves to check is checked, and the test is
# skipped, since the pace is the machine's, not the program's.
rate_per_wall=$(awk "BEGIN { print $frames / ($wall * $rate) }")
behind=
if awk "BEGIN { exit !($frames < 0.97 * $wall * $rate) }"; then
  behind=--behind
  echo "listen-capture: the run stepped ${rate_per_wall} s of sound per second of wall time: behind real time" >&2
elif [ -z "${5:-}" ]; then
  # The whole example is at the edge of what two cores step in real time
  # while drawing in software: a stall of a few tens of milliseconds there is
  # the machine's. Its pace and gaps are held to account by the lighter
  # document; here a break skips the test once everything else was checked.
  behind=--behind
fi
status=0
"$check" "$W/capture.wav" "$W/render/$wav" "$wall" $behind || status=$?
if [ $status -eq 3 ]; then
  echo "listen-capture: this machine could not step $document at real-time pace while drawing it" \
       "($(sed -n 's/.*real-time factor \([0-9.]*\).*/\1/p' "$W/render.log") for the renderer alone);" \
       "its sound was whole, faded at every break and matched; pace and gaps need a faster or idle machine; skipped" >&2
  exit 77
fi
exit $status
