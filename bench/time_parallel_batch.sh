#!/bin/bash
# Whole-process timings of a command-line batch of 100 example spectra
# (copies of the example soils and water under numbered names), in one
# process (--jobs=1) and in N processes (--jobs=N, default 2).
#
#   bash bench/time_parallel_batch.sh BUILD_DIR [JOBS]
set -euo pipefail
build=$(realpath "${1:?usage: time_parallel_batch.sh BUILD_DIR [JOBS]}")
jobs=${2:-2}
examples=$(realpath "$(dirname "$0")/../examples")
parent=/dev/shm
[ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
work=$(mktemp -d "$parent/corvalites-pbatch-XXXXXX")
trap 'rm -rf "$work"' EXIT

run() {  # run DIR JOBS: prints the elapsed seconds
    local dir=$1 n=$2
    cp -r "$examples" "$dir"
    mkdir "$dir/spectra"
    local sources=(SOIL0001 SOIL0002 SOIL0003 WATR0001)
    for i in $(seq 1 100); do
        cp "$dir/${sources[$((i % 4))]}.dat" "$dir/spectra/$(printf 'BAT%04d.dat' "$i")"
    done
    local t0 t1 rc=0
    t0=$(date +%s%N)
    (cd "$dir" && CORVALITES_PROGRAM_DIR=$dir "$build/apps/corvalites/corvalites" /batch \
        "--batch-dir=$dir/spectra" "--jobs=$n" >"$dir/out.txt" 2>&1) || rc=$?
    t1=$(date +%s%N)
    if [ "$rc" != 1 ]; then echo "the batch failed ($rc):" >&2; cat "$dir/out.txt" >&2; exit 1; fi
    echo "$(( (t1 - t0) / 1000000 ))"
}
one=$(run "$work/one" 1)
many=$(run "$work/many" "$jobs")
echo "100 spectra: --jobs=1 ${one} ms, --jobs=$jobs ${many} ms, speed-up $(awk "BEGIN { printf \"%.2f\", $one / $many }")"
