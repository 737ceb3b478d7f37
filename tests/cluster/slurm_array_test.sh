#!/usr/bin/env bash
# Spectra analysed as a Slurm job array on a single-node cluster started for
# the test: every task an automated run in its own scratch working directory,
# every spectrum's reports delivered, every run a success.
#
#   slurm_array_test.sh PROGRAM SOURCE_DIR [SPECTRA]
set -euo pipefail
program=$(realpath -- "${1:?program}")
source=$(realpath -- "${2:?source directory}")
count=${3:-24}

work=$(mktemp -d /tmp/corvalites-slurm.XXXXXX)
chmod 755 "$work"  # munged, as its own user, must reach its directories
cleanup() {
    bash "$source/tests/support/cluster/slurm-node.sh" stop "$work/cluster" || true
    rm -rf -- "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export SLURM_CONF
SLURM_CONF=$(bash "$source/tests/support/cluster/slurm-node.sh" start "$work/cluster")

# The laboratory: the example working directory without its spectra, and a
# list of spectra from the three sample kinds under names of their own.
mkdir -p "$work/lab" "$work/spectra" "$work/results"
cp -r "$source/examples/." "$work/lab/"
kinds=(SOIL0001 WATR0001 CALS0001)
: > "$work/list.txt"
for i in $(seq 1 "$count"); do
    kind=${kinds[$((i % 3))]}
    name=$(printf 'S%04d_%s.dat' "$i" "$kind")
    cp "$work/lab/$kind.dat" "$work/spectra/$name"
    echo "$work/spectra/$name" >> "$work/list.txt"
done
rm -f "$work/lab/"*.dat

job=$(CORVALITES="$program" sbatch --parsable --array=0-$((count - 1)) \
    --output="$work/results/task-%a.out" \
    "$source/tools/cluster/corvalites-array.sh" "$work/lab" "$work/list.txt" "$work/results")
echo "job $job: $count tasks"
start=$SECONDS
while squeue -h -j "$job" 2>/dev/null | grep -q .; do
    [ $((SECONDS - start)) -lt 600 ] || fail "the job array did not finish within 600 s"
    sleep 0.5
done
echo "finished in $((SECONDS - start)) s"

done_count=0
for i in $(seq 1 "$count"); do
    kind=${kinds[$((i % 3))]}
    name=$(printf 'S%04d_%s' "$i" "$kind")
    out="$work/results/$name"
    [ -f "$out/exit-code" ] || fail "$name: no result (task output: $(cat "$work/results/task-$((i - 1)).out" 2>/dev/null))"
    [ "$(cat "$out/exit-code")" = 1 ] || fail "$name: the analysis failed: $(cat "$out/run.out")"
    grep -q "Spectrum file     : $name.dat" "$out/Main Report.txt" || fail "$name: its main report is not its own"
    done_count=$((done_count + 1))
done
[ "$done_count" = "$count" ] || fail "$done_count of $count spectra analysed"
echo "PASS: $count spectra, each analysed by its own task"
