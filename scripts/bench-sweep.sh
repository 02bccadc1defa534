#!/usr/bin/env bash
# Points per minute of a sweep on this machine: a 24-point sweep (6 listener
# positions x 4 wall reflection factors) of 1 s runs of the 4 x 3 m room in
# bench/, run by mero3k-sweep with --jobs 1 and --jobs 2, and the same 24
# derived documents by a plain shell loop of mero3k-render. Prints the rate
# of each and their ratios to the shell loop, over two rounds in opposite
# order. Load from elsewhere on the machine shows in the figures.
#
# Usage: scripts/bench-sweep.sh [--sweep PROGRAM] [--render PROGRAM] [--seconds S]
# Run from the repository root after a Release build.
set -euo pipefail

sweep=build/app/sweep/mero3k-sweep
render=build/app/render/mero3k-render
seconds=1
while [ $# -gt 0 ]; do
  case "$1" in
    --sweep) sweep=$2; shift 2 ;;
    --render) render=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench-sweep: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
sweep=$(realpath "$sweep")
render=$(realpath "$render")
room=$(realpath bench/room-4x3-walls-around.m3k)

work=$(mktemp -d "${TMPDIR:-/tmp}/mero3k-bench-sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/sweep.txt" <<'SWEEP'
model/output/0/point/x = 1:9:6
model/boundary/left = 0.6:0.9:4
SWEEP

now() { date +%s.%N; }
rate() { awk -v n=48 -v s="$1" 'BEGIN { printf "%.1f", n * 60 / s }'; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

# The derived documents, for the loop.
"$sweep" --dry-run --seconds "$seconds" --out "$work/documents" "$work/sweep.txt" "$room" >/dev/null

run_sweep() { # round jobs
  "$sweep" --jobs "$2" --seconds "$seconds" --out "$work/jobs$2-$1" "$work/sweep.txt" "$room" >/dev/null
}
run_loop() { # round
  local document folder
  for document in "$work"/documents/*.m3k; do
    folder="$work/loop-$1/$(basename "$document" .m3k)"
    mkdir -p "$folder"
    (cd "$folder" && "$render" --quiet --seconds "$seconds" "$document")
  done
}

# Two rounds in opposite order, so that a load that rises or falls meanwhile
# weighs on every way of running alike.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
loop=0 jobs1=0 jobs2=0
for step in "loop 1" "jobs1 1" "jobs2 1" "jobs2 2" "jobs1 2" "loop 2"; do
  set -- $step
  start=$(now)
  case $1 in
    loop) run_loop "$2"; loop=$(add "$loop" "$(elapsed "$start")") ;;
    jobs1) run_sweep "$2" 1; jobs1=$(add "$jobs1" "$(elapsed "$start")") ;;
    jobs2) run_sweep "$2" 2; jobs2=$(add "$jobs2" "$(elapsed "$start")") ;;
  esac
done

for folder in "$work"/loop-1/*/; do
  hash=$(basename "$folder")
  for other in "$work/jobs1-1/$hash" "$work/jobs2-2/$hash"; do
    cmp -s "$folder"/*.wav "$other"/*.wav || echo "bench-sweep: $hash differs between the loop and $other" >&2
  done
done

printf '%-26s %8s %14s %10s\n' "run (2 x 24 points)" "seconds" "points/minute" "vs loop"
printf '%-26s %8.1f %14s %10s\n' "shell loop of mero3k-render" "$loop" "$(rate "$loop")" "1.00"
printf '%-26s %8.1f %14s %10s\n' "mero3k-sweep --jobs 1" "$jobs1" "$(rate "$jobs1")" "$(awk -v a="$loop" -v b="$jobs1" 'BEGIN { printf "%.2f", a / b }')"
printf '%-26s %8.1f %14s %10s\n' "mero3k-sweep --jobs 2" "$jobs2" "$(rate "$jobs2")" "$(awk -v a="$loop" -v b="$jobs2" 'BEGIN { printf "%.2f", a / b }')"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
