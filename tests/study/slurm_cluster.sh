#!/bin/sh
# A single-node Slurm cluster in a folder of its own, for a test: munged with a key of its own,
# slurmctld and slurmd with a minimal slurm.conf, every daemon running as root and talking over
# localhost only, every file (sockets, state, spool, logs, pid files) inside the folder.
#
#   slurm_cluster.sh start DIR CTLD_PORT SLURMD_PORT   start and wait until the node is idle
#   slurm_cluster.sh stop DIR                          stop every daemon started in DIR
#
# Commands that talk to the cluster need SLURM_CONF=DIR/slurm.conf. start gives up after 60 s;
# stop kills what is left after 10 s.
set -u
PATH="$PATH:/usr/sbin:/sbin"
cmd=$1
dir=$2

stop() {
  for f in slurmd slurmctld; do
    [ -f "$dir/$f.pid" ] && kill "$(cat "$dir/$f.pid")" 2>/dev/null
  done
  [ -S "$dir/munge/munge.socket" ] && munged --stop --socket="$dir/munge/munge.socket" >/dev/null 2>&1
  # Whatever did not go within 10 s is killed.
  i=0
  while [ $i -lt 20 ]; do
    alive=
    for f in slurmd slurmctld munge/munged; do
      [ -f "$dir/$f.pid" ] && kill -0 "$(cat "$dir/$f.pid")" 2>/dev/null && alive=1
    done
    [ -z "$alive" ] && return 0
    sleep 0.5
    i=$((i + 1))
  done
  for f in slurmd slurmctld munge/munged; do
    [ -f "$dir/$f.pid" ] && kill -9 "$(cat "$dir/$f.pid")" 2>/dev/null
  done
  return 0
}

fail() {
  echo "slurm_cluster.sh: $1" >&2
  for log in "$dir/munge/munged.log" "$dir/log/slurmctld.log" "$dir/log/slurmd.log"; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  stop
  exit 1
}

case "$cmd" in
stop)
  stop
  exit 0
  ;;
start) ;;
*)
  echo "usage: slurm_cluster.sh start DIR CTLD_PORT SLURMD_PORT | stop DIR" >&2
  exit 2
  ;;
esac

ctld_port=$3
slurmd_port=$4
mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" || fail "cannot create $dir"
chmod 700 "$dir/munge"
dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 2>/dev/null || fail "cannot write the munge key"
chmod 400 "$dir/munge/munge.key"
munged --force --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
  --log-file="$dir/munge/munged.log" --pid-file="$dir/munge/munged.pid" --seed-file="$dir/munge/munged.seed" \
  || fail "munged did not start"

cat > "$dir/slurm.conf" <<EOF
ClusterName=varntest
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
InactiveLimit=0
KillWait=5
MinJobAge=5
NodeName=varnnode NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=varnnode Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$dir/slurm.conf" || fail "slurmctld did not start"
slurmd -f "$dir/slurm.conf" -N varnnode || fail "slurmd did not start"
i=0
while [ $i -lt 120 ]; do
  state=$(sinfo -h -n varnnode -o %t 2>/dev/null)
  [ "$state" = idle ] && exit 0
  sleep 0.5
  i=$((i + 1))
done
fail "the node did not become idle within 60 s (state: ${state:-none})"
