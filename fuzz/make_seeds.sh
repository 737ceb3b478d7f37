#!/bin/sh
# Seeds for reader_fuzz: each sample file prefixed by the byte that selects
# its reader (format - 1, or 128 for the native format) and a settings byte.
# The directory is the shared test data (the foreign formats and the IAEA
# spectra) or the examples directory (native spectra); what it lacks is
# skipped.
# Usage: fuzz/make_seeds.sh <data directory> <corpus directory>
set -e
data=$1
corpus=$2
mkdir -p "$corpus"
seed() { # selector-byte file...
    selector=$1
    shift
    for f in "$@"; do
        [ -f "$f" ] || continue
        { printf "\\$(printf '%03o' "$selector")\\004"; cat "$f"; } > "$corpus/$(basename "$f").seed"
    done
}
seed 2 "$data"/formats/chn/* "$data"/iaea1995/*.CHN
seed 3 "$data"/formats/spc/*
seed 5 "$data"/formats/cnf/*
seed 1 "$data"/formats/mca/*
seed 14 "$data"/formats/iec/*
seed 128 "$data"/*.dat
