#!/usr/bin/env bash
# A sweep through a real scheduler: starts a single-node Slurm (munged,
# slurmctld, slurmd) of its own in a scratch folder with private ports,
# runs a 6-point sweep with --slurm --submit, waits for the array and the
# collect job, and checks that the summary equals the one of a local run
# (all but the run-time column). Every daemon started here is stopped on
# the way out, whatever happens.
#
# Usage: sweep-slurm.sh MERO3K-SWEEP MERO3K-RENDER
# Exit 77 (skipped) when not root or the Slurm and munge programs are missing.
set -euo pipefail

sweep=$(realpath "$1")
render=$(realpath "$2")

if [ "$(id -u)" -ne 0 ]; then
  echo "sweep-slurm: needs root for its own munged and slurmd; skipped" >&2
  exit 77
fi
for program in munged mungekey slurmctld slurmd sbatch squeue sinfo parallel; do
  if ! command -v "$program" >/dev/null && [ ! -x "/usr/sbin/$program" ]; then
    echo "sweep-slurm: $program is missing (scripts/install-deps.sh installs it); skipped" >&2
    exit 77
  fi
done
export PATH=$PATH:/usr/sbin

W=$(mktemp -d "${TMPDIR:-/tmp}/mero3k-slurm.XXXXXX")
pids=()

stop_daemons() {
  local pid
  # Jobs still there end first, so that no job step outlives its slurmd.
  if [ -n "${SLURM_CONF:-}" ] && [ -n "$(squeue -h -o %i 2>/dev/null)" ]; then
    scancel --full $(squeue -h -o %i 2>/dev/null) 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  # Bounded wait, then by force.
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
}
finish() {
  local code=$?
  stop_daemons
  if [ $code -ne 0 ] && [ $code -ne 77 ]; then
    for log in "$W"/log/*.log "$W"/cluster/slurm/*.out; do
      [ -f "$log" ] && { echo "---- $log"; tail -n 20 "$log"; } >&2
    done
  fi
  rm -rf "$W"
  exit $code
}
trap finish EXIT
trap 'exit 130' INT TERM

fail() {
  echo "sweep-slurm: $*" >&2
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

mkdir -p "$W/munge" "$W/log" "$W/state" "$W/spool"
chmod 700 "$W/munge"
mungekey --create --keyfile="$W/munge/munge.key" >/dev/null
chmod 400 "$W/munge/munge.key"
munged --foreground --force --key-file="$W/munge/munge.key" --socket="$W/munge/munge.socket" \
  --pid-file="$W/munge/munged.pid" --log-file="$W/log/munged.log" --seed-file="$W/munge/munge.seed" >"$W/log/munged.out" 2>&1 &
pids+=($!)
wait_for 10 test -S "$W/munge/munge.socket" || fail "munged did not start"

host=$(hostname -s)
# Two free ports next to each other, away from the usual Slurm ones.
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 20000))
  if ! command -v ss >/dev/null || ! ss -ltnH | awk '{ print $4 }' | grep -Eq ":($port|$((port + 1)))\$"; then
    break
  fi
done
cat >"$W/slurm.conf" <<EOF
ClusterName=mero3ktest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$W/munge/munge.socket
StateSaveLocation=$W/state
SlurmdSpoolDir=$W/spool
SlurmctldPidFile=$W/slurmctld.pid
SlurmdPidFile=$W/slurmd.pid
SlurmctldLogFile=$W/log/slurmctld.log
SlurmdLogFile=$W/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=sched_interval=1
MailProg=/bin/true
MinJobAge=300
ReturnToService=2
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc)
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$W/slurm.conf
slurmctld -D -c -i >"$W/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D >"$W/log/slurmd.out" 2>&1 &
pids+=($!)
node_idle() { [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ]; }
wait_for 60 node_idle || fail "the node did not become idle"

# A small room made with the renderer's own --set, and 2 x 3 points.
cd "$W"
"$render" --quiet --set model/physics/size/x=4 --set model/physics/size/y=3 \
  --set model/algorithm/samplerate=8000 --set model/algorithm/cutofffrequency=1500 \
  --set model/output/general/number=1 --set model/output/0/destination/filename=out.wav \
  --set model/output/0/point/y=6.7 --set net/resolution=8 --save-as room.m3k
cat >sweep.txt <<EOF
model/output/0/point/x = 2, 8
model/boundary/left = 0.5:0.9:3
EOF

"$sweep" --frames 1600 --jobs 2 --out local sweep.txt room.m3k >/dev/null \
  || fail "the local sweep failed"
submitted=$("$sweep" --slurm --submit --frames 1600 --partition=debug --time=5 --out cluster sweep.txt room.m3k) \
  || fail "the submission failed: $submitted"
read -r array collect < <(sed -n 's/.*submitted job array \([0-9]*\) and collect job \([0-9]*\).*/\1 \2/p' <<<"$submitted")
[ -n "${collect:-}" ] || fail "no job numbers in: $submitted"
jobs_over() { [ -z "$(squeue -h -j "$array,$collect" 2>/dev/null)" ]; }
wait_for 180 jobs_over || fail "the jobs did not end in time: $(squeue -h)"
[ -f cluster/summary.csv ] || fail "the collect job wrote no summary"

# Equal but for the run time, which is the only measured thing that differs.
without_time() {
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "seconds") s = i }
           { $s = ""; print }' OFS=, "$1"
}
[ "$(wc -l <cluster/summary.csv)" -eq 7 ] || fail "the summary has not 6 rows: $(cat cluster/summary.csv)"
if ! diff <(without_time local/summary.csv) <(without_time cluster/summary.csv) >&2; then
  fail "the cluster's summary differs from the local one"
fi
grep -q ',0,' cluster/summary.csv || fail "no point succeeded"
# Done is done on the cluster too: nothing is submitted again.
again=$("$sweep" --slurm --submit --frames 1600 --partition=debug --time=5 --out cluster sweep.txt room.m3k) \
  || fail "the second submission failed: $again"
grep -q "nothing to submit" <<<"$again" || fail "a finished sweep was submitted again: $again"
echo "sweep-slurm: 6 points through Slurm, summary equal to the local run's"
