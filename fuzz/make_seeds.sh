#!/bin/sh
# Seeds for reader_fuzz from the shared sample files: each file prefixed by
# the format byte (format - 1) and a settings byte.
# Usage: fuzz/make_seeds.sh <shared data directory> <corpus directory>
set -e
data=$1
corpus=$2
mkdir -p "$corpus"
seed() { # format-byte file
    { printf "\\$(printf '%03o' "$1")\\004"; cat "$2"; } > "$corpus/$(basename "$2").seed"
}
for f in "$data"/formats/chn/* "$data"/iaea1995/*.CHN; do seed 2 "$f"; done
for f in "$data"/formats/spc/*; do seed 3 "$f"; done
for f in "$data"/formats/cnf/*; do seed 5 "$f"; done
for f in "$data"/formats/mca/*; do seed 1 "$f"; done
for f in "$data"/formats/iec/*; do seed 14 "$f"; done
