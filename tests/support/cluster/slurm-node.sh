#!/usr/bin/env bash
# A single-node Slurm cluster for the tests, everything under one directory:
#
#   slurm-node.sh start DIR   starts munged, slurmctld and slurmd (as root,
#                             munged as the munge user) and waits until the
#                             node takes jobs; clients then need
#                             SLURM_CONF=DIR/slurm.conf
#   slurm-node.sh stop DIR    stops every daemon it started, by its pid
#
# No systemd and nothing outside DIR is touched: the munge key is generated,
# and state, spool, logs, sockets and pid files live in DIR.
set -euo pipefail
action=${1:?start or stop}
dir=${2:?directory}

stop() {
    for daemon in slurmd slurmctld munged; do
        local pidfile="$dir/run/$daemon.pid"
        [ -f "$pidfile" ] || continue
        local pid
        pid=$(cat "$pidfile" 2>/dev/null || true)
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$pidfile"
    done
}

# A free TCP port on localhost, so that two clusters (or a leftover) never meet.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

if [ "$action" = stop ]; then
    stop
    exit 0
fi
[ "$action" = start ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "the test cluster needs root (slurmd runs jobs as their user)" >&2; exit 1; }
for program in munged slurmctld slurmd sinfo; do
    command -v "$program" >/dev/null || { echo "$program is not installed (Debian: munge slurmctld slurmd slurm-client)" >&2; exit 1; }
done

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# Every directory above DIR must let the munge user through.
for up in "$dir" $(p=$dir; while [ "$p" != / ]; do p=$(dirname "$p"); echo "$p"; done); do
    runuser -u munge -- test -x "$up" || { echo "the munge user cannot enter $up" >&2; exit 1; }
done
chmod 755 "$dir"
mkdir -p "$dir/munge" "$dir/munge-key" "$dir/state" "$dir/spool" "$dir/log" "$dir/run"
# munged wants its key readable by itself alone, and its socket directory
# open to every user (who must reach the daemon) but writable only by it.
chown munge:munge "$dir/munge" "$dir/munge-key"
chmod 755 "$dir/munge"
chmod 700 "$dir/munge-key"
head -c 1024 /dev/urandom > "$dir/munge-key/munge.key"
chown munge:munge "$dir/munge-key/munge.key"
chmod 400 "$dir/munge-key/munge.key"

runuser -u munge -- munged --key-file="$dir/munge-key/munge.key" \
    --socket="$dir/munge/munge.socket" --pid-file="$dir/munge/munged.pid" \
    --log-file="$dir/munge-key/munged.log" --seed-file="$dir/munge-key/munged.seed"
for _ in $(seq 50); do [ -s "$dir/munge/munged.pid" ] && break; sleep 0.1; done
cp "$dir/munge/munged.pid" "$dir/run/munged.pid"

host=$(hostname -s)
cpus=$(nproc)
memory=$(awk '/MemTotal/ { print int($2 / 1024 * 0.9) }' /proc/meminfo)
cat > "$dir/slurm.conf" <<EOF
ClusterName=corvalites-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$host CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$dir/slurm.conf"

# Whatever fails from here leaves no daemon behind.
trap 'stop' ERR
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 150); do
    state=$(sinfo -h -N -o '%t' 2>/dev/null | head -n 1 || true)
    case "$state" in
        idle*|mix*|alloc*) echo "$SLURM_CONF"; exit 0 ;;
    esac
    sleep 0.2
done
echo "the test cluster did not come up (node state: ${state:-none}); logs in $dir/log" >&2
tail -n 20 "$dir/log/"*.log >&2 || true
stop
exit 1
