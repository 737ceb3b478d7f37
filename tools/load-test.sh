#!/usr/bin/env bash
# Load test of one working directory shared by many callers, as acquisition
# software drives it:
#   1. COPIES copies started at once (the four example spectra in turn);
#   2. one waiting copy (/wait) handed ANALYSES analyses, PARALLEL callers at
#      a time, its memory sampled as it goes.
# Every caller must exit 1 with the nuclides of its own spectrum (as a copy
# running alone reports them), and no marker may be left. Prints the figures;
# exits 1 on any failure.
#
#   tools/load-test.sh BUILD_DIR [COPIES [ANALYSES [PARALLEL]]]
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR [COPIES [ANALYSES [PARALLEL]]]}")
copies=${2:-20}
analyses=${3:-200}
parallel=${4:-8}
program="$build/apps/corvalites/corvalites"
repo="$(cd "$(dirname "$0")/.." && pwd)"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

work=$(mktemp -d /tmp/corvalites-load.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$repo/examples/." "$work/"
cd "$work"
export CORVALITES_PROGRAM_DIR="$work"
spectra=(SOIL0001.dat WATR0001.dat CALS0001.dat BKGD0001.dat)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The part of a run's summary that must not depend on who ran it.
answer() { grep -E '^(Spectrum|Title|Peaks|Fitted|Nuclides|  )' "$1" || true; }

mkdir -p out
for s in "${spectra[@]}"; do
    "$program" /batch "/file=$s" > "out/alone-$s" 2>/dev/null || true
    answer "out/alone-$s" > "out/expected-$s"
done

check() {  # check TAG SPECTRUM EXIT_CODE
    if [ "$3" != 1 ]; then fail "$1 ($2) exited $3: $(tail -n 2 "out/$1.err" | tr '\n' ' ')"; return; fi
    answer "out/$1.out" | cmp -s - "out/expected-$2" || fail "$1 ($2): not the answer of its spectrum"
}

markers_left() {
    for m in 'activeflag.$$$' 'user.$$$' 'handoff.$$$'; do
        [ ! -e "$m" ] || fail "marker $m left after $1"
    done
}

# 1. Copies started at once.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
start=$(now_ms)
pids=()
for ((i = 0; i < copies; i++)); do
    s=${spectra[i % 4]}
    "$program" /batch "/file=$s" > "out/copy$i.out" 2> "out/copy$i.err" &
    pids+=($!)
done
for ((i = 0; i < copies; i++)); do
    code=0
    wait "${pids[i]}" || code=$?
    check "copy$i" "${spectra[i % 4]}" "$code"
done
together=$(($(now_ms) - start))
markers_left "the copies started together"
echo "copies started together: $copies, all done in ${together} ms"

# 2. One waiting copy, handed the analyses.
"$program" /batch /file=SOIL0001.dat /wait > out/waiting.out 2> out/waiting.err &
waiting=$!
for _ in $(seq 200); do grep -q '^Result' out/waiting.out 2>/dev/null && break; sleep 0.05; done
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$waiting/status"; }
samples="after its own run: $(rss) kB"
next_sample=50
start=$(now_ms)
for ((i = 0; i < analyses; i += parallel)); do
    pids=()
    for ((j = i; j < i + parallel && j < analyses; j++)); do
        s=${spectra[j % 4]}
        "$program" /batch "/file=$s" /wait > "out/h$j.out" 2> "out/h$j.err" &
        pids+=($!)
    done
    for ((j = i; j < i + parallel && j < analyses; j++)); do
        code=0
        wait "${pids[j - i]}" || code=$?
        check "h$j" "${spectra[j % 4]}" "$code"
    done
    done_so_far=$((i + parallel < analyses ? i + parallel : analyses))
    if ((done_so_far >= next_sample || done_so_far == analyses)); then
        samples+=", after $done_so_far: $(rss) kB"
        next_sample=$((next_sample + 50))
    fi
done
handed=$(($(now_ms) - start))
kill -TERM "$waiting"
code=0
wait "$waiting" || code=$?
[ "$code" = 1 ] || fail "the waiting copy exited $code"
markers_left "the waiting copy"
ran=$(grep -c '^Result' out/waiting.out || true)
[ "$ran" = 1 ] || fail "the waiting copy printed $ran summaries of its own (the callers print theirs)"
echo "analyses handed to one waiting copy: $analyses ($parallel callers at a time) in ${handed} ms," \
     "$((handed / analyses)) ms each"
echo "waiting copy's resident memory: $samples"

if ((failures > 0)); then
    echo "$failures failures"
    exit 1
fi
echo "every caller got the answer of its spectrum; no marker left"
