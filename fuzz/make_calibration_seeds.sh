#!/bin/sh
# Seeds for calibration_lists_fuzz: each list file of the directory prefixed
# by the byte that selects its reader (0 .enc, 1 .shp, 2 .efc, 3 .ecc,
# 4 .edf), plus a small ISOCS and efficiency data text of our own.
# Usage: fuzz/make_calibration_seeds.sh <directory> <corpus directory>
set -e
dir=$1
corpus=$2
mkdir -p "$corpus"
seed() { # selector-byte file...
    selector=$1
    shift
    for f in "$@"; do
        [ -f "$f" ] || continue
        { printf "\\$(printf '%03o' "$selector")"; cat "$f"; } > "$corpus/$(basename "$f").seed"
    done
}
seed 0 "$dir"/*.enc
seed 1 "$dir"/*.shp
seed 2 "$dir"/*.efc
printf '\003Geometry_description: 1 L bottle\r\nSource_area_cm2: 78.5\r\nkeV_eff_1: 59.5 0.031 0.05\r\nkeV_eff_2: 661.7 0.012 0.03\r\n' > "$corpus/isocs.seed"
printf '\004EFF   59.5  3.10000e-02  1.50000e-02\r\nEFF  661.7  1.20000e-02  1.60000e-02\r\n' > "$corpus/edf.seed"
