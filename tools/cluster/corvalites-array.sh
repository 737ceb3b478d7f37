#!/usr/bin/env bash
#SBATCH --job-name=corvalites
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
# One spectrum of a list per task of a Slurm job array: each task is an
# automated analysis in a scratch working directory of its own, made from the
# laboratory's working directory (defaults, libraries, calibrations,
# templates), so that tasks never share a marker, a report or a defaults file.
#
#   sbatch --array=0-$((N - 1)) corvalites-array.sh LAB LIST RESULTS [KEYWORD ...]
#
# With CORVALITES_SPECTRA_PER_TASK=K each task takes K consecutive lines
# (task i: lines i*K+1 to i*K+K), one analysis and one scratch directory
# each, which saves the scheduling of many short tasks:
#   sbatch --array=0-$(((N + K - 1) / K - 1)) ...
#
# LAB      the working directory the analyses start from (as examples/)
# LIST     a text file of N spectrum paths, one a line (task i takes line i+1)
# RESULTS  where each task leaves its reports: RESULTS/<spectrum name>/
# KEYWORD  further keywords for every run, e.g. /dbase=lab with an ODBC data
#          source "Corvalites Database" (odbc.ini) on the laboratory's
#          PostgreSQL server, so that every task adds its rows to one database
#
# The program is $CORVALITES, else `corvalites` on the PATH. Scratch space is
# $TMPDIR (else /tmp) and is removed when the analysis ends. The task fails
# (and Slurm records it) when an analysis does: the program's exit code 1
# means success.
set -euo pipefail
lab=${1:?LAB directory}
list=${2:?LIST file}
results=${3:?RESULTS directory}
shift 3
program=${CORVALITES:-$(command -v corvalites || true)}
[ -n "$program" ] || { echo "corvalites not found: set CORVALITES" >&2; exit 2; }
task=${SLURM_ARRAY_TASK_ID:?run this as a Slurm job array (sbatch --array)}

per_task=${CORVALITES_SPECTRA_PER_TASK:-1}
case $per_task in ''|*[!0-9]*|0) echo "CORVALITES_SPECTRA_PER_TASK must be a whole number above 0" >&2; exit 2 ;; esac

# One spectrum: its own scratch working directory made from the laboratory's,
# its reports and exit code in RESULTS/<spectrum name>/. Returns the analysis'
# success.
analyse() {
    local spectrum=$1 scratch status=0 name out file
    [ -r "$spectrum" ] || { echo "cannot read $spectrum" >&2; return 1; }
    spectrum=$(realpath -- "$spectrum")
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvalites-task.XXXXXX")
    # The laboratory's settings; the spectrum is read in place.
    cp -a -- "$lab"/. "$scratch"/
    find "$scratch" -maxdepth 1 -type f \( -name '*Report*.txt' -o -name 'Results.json' \) -delete
    (cd "$scratch" && CORVALITES_PROGRAM_DIR="$scratch" "$program" /batch "${keywords[@]}" "/file=$spectrum") \
        > "$scratch/run.out" 2>&1 || status=$?
    name=$(basename -- "$spectrum")
    out="$results/${name%.*}"
    mkdir -p -- "$out"
    for file in "$scratch"/*Report*.txt "$scratch"/Results.json "$scratch"/corvalites.log "$scratch/run.out"; do
        if [ -f "$file" ]; then cp -- "$file" "$out"/; fi
    done
    echo "$status" > "$out/exit-code"
    rm -rf -- "$scratch"
    [ "$status" = 1 ]
}

keywords=("$@")
failed=0
first=$((task * per_task + 1))
for line in $(seq "$first" $((first + per_task - 1))); do
    spectrum=$(sed -n "${line}p" "$list")
    if [ -z "$spectrum" ]; then
        # The last task of a list that is not a multiple of K runs short.
        [ "$line" -gt "$first" ] && break
        echo "task $task: line $line of $list is empty" >&2
        exit 2
    fi
    analyse "$spectrum" || failed=$((failed + 1))
done
[ "$failed" = 0 ]
