#!/bin/bash
# Whole-process timings of a command-line batch of 100 simulated spectra (the
# example soils and water, each drawn with its own seed by make_batch_spectra),
# in one process (--jobs=1) and in N processes (--jobs=N, default 2); the best
# of three runs each. For scale, the same machine's ceiling: two one-process
# batches of half the list each, run side by side (other work on the machine
# lowers both figures alike).
#
#   bash bench/time_parallel_batch.sh BUILD_DIR [JOBS]
set -euo pipefail
build=$(realpath "${1:?usage: time_parallel_batch.sh BUILD_DIR [JOBS]}")
jobs=${2:-2}
count=100
examples=$(realpath "$(dirname "$0")/../examples")
program=$build/apps/corvalites/corvalites
parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/corvalites-pbatch-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/make_batch_spectra" "$examples" "$work/spectra" "$count" >/dev/null
head -n $((count / 2)) "$work/spectra/batch.lst" >"$work/spectra/first.lst"
tail -n +$((count / 2 + 1)) "$work/spectra/batch.lst" >"$work/spectra/second.lst"

fresh() {  # fresh DIR: a new copy of the example working directory
    rm -rf "$1"
    cp -r "$examples" "$1"
}
batch() {  # batch DIR LIST JOBS: one batch run, its exit code checked
    local rc=0
    (cd "$1" && CORVALITES_PROGRAM_DIR=$1 "$program" /batch "--batch-list=$work/spectra/$2" \
        "--jobs=$3" >"$1/out.txt" 2>&1) || rc=$?
    if [ "$rc" != 1 ]; then echo "the batch failed ($rc):" >&2; cat "$1/out.txt" >&2; exit 1; fi
}
now() { date +%s%N; }
best() {  # best MS...: the smallest
    printf '%s\n' "$@" | sort -n | head -1
}

one=() many=() side=()
for round in 1 2 3; do
    fresh "$work/a"
    t0=$(now); batch "$work/a" batch.lst 1; t1=$(now)
    one+=($(( (t1 - t0) / 1000000 )))
    fresh "$work/b"
    t0=$(now); batch "$work/b" batch.lst "$jobs"; t1=$(now)
    many+=($(( (t1 - t0) / 1000000 )))
    cmp -s "$work/a/out.txt" "$work/b/out.txt" || { echo "the outputs differ" >&2; exit 1; }
    fresh "$work/c"; fresh "$work/d"
    t0=$(now)
    batch "$work/c" first.lst 1 & first=$!
    batch "$work/d" second.lst 1 & second=$!
    wait "$first"; wait "$second"
    t1=$(now)
    side+=($(( (t1 - t0) / 1000000 )))
done
a=$(best "${one[@]}") b=$(best "${many[@]}") c=$(best "${side[@]}")
echo "$count spectra: --jobs=1 ${a} ms, --jobs=$jobs ${b} ms, speed-up $(awk "BEGIN { printf \"%.2f\", $a / $b }")"
echo "ceiling: two one-process batches of $((count / 2)) side by side ${c} ms, speed-up $(awk "BEGIN { printf \"%.2f\", $a / $c }")"
