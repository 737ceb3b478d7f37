#!/bin/bash
# Whole-process timings of an automated run:
#   corvalites /batch /file=STRAIGHT_cal.CHN
# in a scratch copy of examples/ (under /dev/shm when it exists) whose
# defaults take the calibration from the spectrum file. Prints each run's
# elapsed, user and system time and maximum resident set, then the medians.
#
#   bash bench/time_batch.sh BUILD_DIR [RUNS] [SPECTRUM]
set -euo pipefail

build=$(realpath "${1:?usage: time_batch.sh BUILD_DIR [RUNS] [SPECTRUM]}")
runs=${2:-21}
spectrum=${3:-$(dirname "$0")/../../shared/data/iaea1995/STRAIGHT_cal.CHN}
if [ ! -f "$spectrum" ]; then
    echo "time_batch.sh: $spectrum is not there (the IAEA spectra beside the clone)" >&2
    exit 1
fi
parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/corvalites-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_workdir" "$work/lab"
cp "$spectrum" "$work/lab/"
name=$(basename "$spectrum")
cd "$work/lab"
# Elapsed time per run in milliseconds from the clock, the largest resident
# set from /usr/bin/time; the CPU time of all runs from the shell's `times`
# (the children's user and system time), as /usr/bin/time has only 10 ms.
echo "run elapsed_ms maxrss_kB" | tee "$work/runs"
for i in $(seq 1 "$runs"); do
    rc=0
    t0=$(date +%s%N)
    # Exit code 1 is success for this program.
    CORVALITES_PROGRAM_DIR=$PWD /usr/bin/time -o "$work/time" -f "%M" \
        "$build/apps/corvalites/corvalites" /batch "/file=$name" >/dev/null 2>&1 || rc=$?
    t1=$(date +%s%N)
    if [ "$rc" != 1 ]; then
        echo "time_batch.sh: run $i failed (exit code $rc):" >&2
        cat corvalites.log >&2 || true
        exit 1
    fi
    echo "$i $(((t1 - t0) / 1000)) $(cat "$work/time")" | awk '{ printf "%d %.1f %d\n", $1, $2 / 1000, $3 }' | tee -a "$work/runs"
done
cpu=$(times | tail -1)
awk -v runs="$runs" -v cpu="$cpu" '
     function seconds(t,   m, s) { m = t; sub(/m.*/, "", m); s = t; sub(/^[0-9]+m/, "", s); sub(/s$/, "", s); return m * 60 + s }
     function median(a, k,   i, j, t) {
         for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
         return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
     }
     NR > 1 { e[++n] = $2; m[n] = $3 }
     END {
         split(cpu, c, " ")
         printf "median of %d runs: elapsed %.1f ms, max resident %d kB; CPU per run (mean): user %.1f ms, system %.1f ms\n",
                n, median(e, n), median(m, n), 1000 * seconds(c[1]) / runs, 1000 * seconds(c[2]) / runs
     }' "$work/runs"
