#!/usr/bin/env bash
# Runs the full automated analysis of the example spectra and of the IAEA
# test spectra STRAIGHT_cal.CHN and DISTORT_cal.CHN with two builds of the
# program and compares every file of the two working directories afterwards
# (reports, "Peak data.bin", "Peak Database.csv", JSON results, the defaults
# files, what the program printed and its exit code), dates, times and the
# directory name blanked. A restructuring that must not change any result is
# checked with it:
#
#   bash tools/compare-outputs.sh BUILD_BEFORE BUILD_AFTER [KEEP_DIR]
#
# Both builds need the benchmark helpers (-DCORVALITES_BUILD_BENCH=ON): their
# bench_workdir makes the working directory whose defaults take the IAEA
# spectra's calibration from the spectrum file. Exits 0 when every output is
# the same.
set -euo pipefail

before=$(realpath "${1:?usage: compare-outputs.sh BUILD_BEFORE BUILD_AFTER [KEEP_DIR]}")
after=$(realpath "${2:?usage: compare-outputs.sh BUILD_BEFORE BUILD_AFTER [KEEP_DIR]}")
repo=$(cd "$(dirname "$0")/.." && pwd)
iaea="$repo/../shared/data/iaea1995"
work=${3:-$(mktemp -d /tmp/corvalites-compare.XXXXXX)}
mkdir -p "$work"

spectra=("$repo/examples/SOIL0001.dat" "$repo/examples/WATR0001.dat"
         "$repo/examples/CALS0001.dat" "$repo/examples/BKGD0001.dat")
for name in STRAIGHT_cal.CHN DISTORT_cal.CHN; do
    if [ -f "$iaea/$name" ]; then spectra+=("$iaea/$name")
    else echo "compare-outputs.sh: $iaea/$name is not there; left out" >&2; fi
done

# One run in a fresh working directory: examples/ for the example spectra,
# the spectrum-calibrated set-up for the IAEA ones.
run() {  # BUILD DIR SPECTRUM
    local build=$1 dir=$2 spectrum=$3
    case "$spectrum" in
        *.CHN) "$build/bench/bench_workdir" "$dir" ;;
        *) mkdir -p "$dir" && cp -r "$repo/examples/." "$dir/" ;;
    esac
    cp "$spectrum" "$dir/"
    local rc=0
    (cd "$dir" && CORVALITES_PROGRAM_DIR=$PWD "$build/apps/corvalites/corvalites" \
        /batch "/file=$(basename "$spectrum")" /json >stdout.txt 2>stderr.txt) || rc=$?
    echo "exit code $rc" > "$dir/exit-code.txt"
}

# Dates and times in any of the forms the reports and the JSON use, and the
# working directory, which differs between the two runs.
blank() {  # FILE DIR
    sed -E -e "s|$2|<dir>|g" -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+(Z|[+-][0-9:]+)?/<timestamp>/g' \
           -e 's/[0-9]{1,2}[-\/.][A-Za-z]{3}[-\/.][0-9]{2,4}/<date>/g' \
           -e 's/[0-9]{1,4}[-\/.][0-9]{1,2}[-\/.][0-9]{2,4}/<date>/g' \
           -e 's/[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( ?[AaPp][Mm])?/<time>/g' "$1"
}

differ=0
for spectrum in "${spectra[@]}"; do
    name=$(basename "$spectrum")
    a="$work/before/$name" b="$work/after/$name"
    rm -rf "$a" "$b"
    run "$before" "$a" "$spectrum"
    run "$after" "$b" "$spectrum"
    files=0
    while IFS= read -r -d '' file; do
        rel=${file#"$a"/}
        case "$rel" in corvalites.log|*.\$\$\$) continue ;; esac
        files=$((files + 1))
        if [ ! -f "$b/$rel" ]; then
            echo "$name: $rel written before, not after"; differ=1; continue
        fi
        if ! cmp -s "$file" "$b/$rel"; then
            if ! diff -q <(blank "$file" "$a") <(blank "$b/$rel" "$b") >/dev/null; then
                echo "$name: $rel differs"; differ=1
            fi
        fi
    done < <(find "$a" -type f -print0)
    while IFS= read -r -d '' file; do
        rel=${file#"$b"/}
        case "$rel" in corvalites.log|*.\$\$\$) continue ;; esac
        [ -f "$a/$rel" ] || { echo "$name: $rel written after, not before"; differ=1; }
    done < <(find "$b" -type f -print0)
    echo "$name: $files files compared ($(cat "$b/exit-code.txt"))"
done
if [ "$differ" = 0 ]; then echo "compare-outputs.sh: every output is the same"; fi
exit "$differ"
