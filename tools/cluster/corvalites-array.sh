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
# LAB      the working directory the analyses start from (as examples/)
# LIST     a text file of N spectrum paths, one a line (task i takes line i+1)
# RESULTS  where each task leaves its reports: RESULTS/<spectrum name>/
# KEYWORD  further keywords for every run, e.g. /dbase=lab with an ODBC data
#          source "Corvalites Database" (odbc.ini) on the laboratory's
#          PostgreSQL server, so that every task adds its rows to one database
#
# The program is $CORVALITES, else `corvalites` on the PATH. Scratch space is
# $TMPDIR (else /tmp) and is removed when the task ends. The task fails (and
# Slurm records it) when the analysis does: the program's exit code 1 means
# success.
set -euo pipefail
lab=${1:?LAB directory}
list=${2:?LIST file}
results=${3:?RESULTS directory}
shift 3
program=${CORVALITES:-$(command -v corvalites || true)}
[ -n "$program" ] || { echo "corvalites not found: set CORVALITES" >&2; exit 2; }
task=${SLURM_ARRAY_TASK_ID:?run this as a Slurm job array (sbatch --array)}

spectrum=$(sed -n "$((task + 1))p" "$list")
[ -n "$spectrum" ] || { echo "task $task: line $((task + 1)) of $list is empty" >&2; exit 2; }
[ -r "$spectrum" ] || { echo "task $task: cannot read $spectrum" >&2; exit 1; }
spectrum=$(realpath -- "$spectrum")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvalites-task.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
# The laboratory's settings, not its spectra: the spectrum is read in place.
cp -a -- "$lab"/. "$scratch"/
find "$scratch" -maxdepth 1 -type f \( -name '*Report*.txt' -o -name 'Results.json' \) -delete

status=0
(cd "$scratch" && CORVALITES_PROGRAM_DIR="$scratch" "$program" /batch "$@" "/file=$spectrum") \
    > "$scratch/run.out" 2>&1 || status=$?

name=$(basename -- "$spectrum")
out="$results/${name%.*}"
mkdir -p -- "$out"
for file in "$scratch"/*Report*.txt "$scratch"/Results.json "$scratch"/corvalites.log "$scratch/run.out"; do
    [ -f "$file" ] && cp -- "$file" "$out"/
done
echo "$status" > "$out/exit-code"
[ "$status" = 1 ]
