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
run() {
    # Exit code 1 is success for this program.
    local rc=0
    CORVALITES_PROGRAM_DIR=$PWD "$@" "$build/apps/corvalites/corvalites" /batch "/file=$name" \
        >/dev/null 2>&1 || rc=$?
    if [ "$rc" != 1 ]; then
        echo "time_batch.sh: the run failed (exit code $rc):" >&2
        cat corvalites.log >&2 || true
        exit 1
    fi
}

# Per run: the elapsed time of a plain run from the clock and, with perf, the
# CPU time (task-clock, user and system) of a second run, as perf's own
# start-up would count in the first; then the medians.
if command -v perf >/dev/null && perf stat -x, -e task-clock -o /dev/null true 2>/dev/null; then
    measure=(perf stat -x, -e task-clock -o "$work/perf")
else
    measure=()
    echo "time_batch.sh: perf is not usable here: elapsed times only" >&2
fi
echo "run elapsed_ms cpu_ms" | tee "$work/runs"
for i in $(seq 1 "$runs"); do
    rm -f "$work/perf"
    t0=$(date +%s%N)
    run
    t1=$(date +%s%N)
    [ ${#measure[@]} -gt 0 ] && run "${measure[@]}"
    cpu=$(awk -F, '/task-clock/ { print $1 }' "$work/perf" 2>/dev/null || true)
    printf '%d %.1f %s\n' "$i" "$(((t1 - t0) / 1000))e-3" "${cpu:--}" | tee -a "$work/runs"
done
# The largest resident set, from one more run.
run /usr/bin/time -o "$work/time" -f "%M"
maxrss=$(tail -1 "$work/time")
awk -v maxrss="$maxrss" '
     function median(a, k,   i, j, t) {
         for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
         return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
     }
     NR > 1 { e[++n] = $2; if ($3 != "-") c[++m] = $3 }
     END {
         printf "median of %d runs: elapsed %.1f ms", n, median(e, n)
         if (m) printf ", CPU %.1f ms", median(c, m)
         printf "; max resident set %d kB\n", maxrss
     }' "$work/runs"
