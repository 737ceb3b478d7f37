#!/usr/bin/env bash
# Installs the build and test dependencies (Debian 12, as root), builds
# everything and runs every test; then builds it all again with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, runs every test there too,
# and fuzzes the readers, the analysis and the calibration lists for a few
# minutes. Any sanitizer finding fails the test that met it, and so the
# script. With CORVALITES_TEST_DATA naming the real test data directory the
# tests that read it run too (and fail when a file is missing); without it
# they are left out and counted.
set -euo pipefail
data=${CORVALITES_TEST_DATA:-}
if [ -n "$data" ]; then data=$(realpath -m -- "$data"); fi
cd "$(dirname "$0")/.."

if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends \
        g++ cmake ninja-build libssl-dev libgtest-dev libgmock-dev \
        nlohmann-json3-dev python3 python3-jsonschema unrtf \
        clang libclang-rt-14-dev qt6-base-dev qt6-svg-dev fonts-dejavu-core \
        munge slurmctld slurmd slurm-client \
        unixodbc-dev libsqlite3-dev libsqliteodbc odbc-postgresql postgresql > /tmp/corvalites-apt.log 2>&1 \
        || { cat /tmp/corvalites-apt.log; exit 1; }
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALITES_BUILD_UI=ON \
    -DCORVALITES_TEST_DATA="$data"
cmake --build build -j"$(nproc)"
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?
echo "Screenshots of the desktop window from its tests: $(ls build/screenshots 2>/dev/null | wc -l) in build/screenshots"

# The list's first line is the filter of the real-data tests, the others
# the test programs; gtest lists each test indented under its suite.
if [ -z "$data" ]; then
    list=build/tests/real_data_tests.txt
    filter=$(head -n 1 "$list")
    left=0
    while read -r program; do
        names=$("$program" --gtest_list_tests --gtest_filter="$filter")
        left=$((left + $(grep -c '^  ' <<<"$names" || true)))
    done < <(tail -n +2 "$list")
    echo "$left tests left out: they read the real test data and CORVALITES_TEST_DATA is not set"
fi

# The sanitizer build: clang compiles it several times faster than g++ does
# with the sanitizers, and its libraries serve the fuzz targets as well. It
# leaves out the window, whose logic (what the plot shows, the commands'
# effects) lives in the core and is sanitized there.
if ! command -v clang++ >/dev/null; then
    echo "clang++ is needed for the sanitizer build and the fuzz targets (Debian: clang, libclang-rt-14-dev)"
    exit 1
fi
start=$SECONDS
cmake -S . -B build-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALITES_SANITIZE=ON -DCORVALITES_BUILD_FUZZ=ON \
    -DCORVALITES_BUILD_UI=OFF \
    -DCORVALITES_TEST_DATA="$data"
cmake --build build-sanitize -j"$(nproc)"
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" || status=1

# Fuzzing: one line a target, with its seconds, its seed script and its
# libFuzzer options. The seed script runs as `script DIR CORPUS`, once with
# the real test data directory (when set) and once with examples/. A crash,
# leak or timeout fails the script and names the input that shows it.
fuzz() { # target seconds seed-script [libFuzzer options]
    local target=$1 seconds=$2 seeds=$3
    shift 3
    local run=build-sanitize/fuzz/$target-run
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/findings"
    if [ -n "$data" ]; then sh "$seeds" "$data" "$run/corpus"; fi
    sh "$seeds" examples "$run/corpus"
    echo "Fuzzing $target for $seconds s from $(ls "$run/corpus" | wc -l) seeds"
    if ! "build-sanitize/fuzz/$target" "$run/corpus" -max_total_time="$seconds" -timeout=20 \
        -artifact_prefix="$run/findings/" -print_final_stats=1 "$@" > "$run/log" 2>&1; then
        tail -n 60 "$run/log"
        for found in "$run"/findings/*; do
            [ -f "$found" ] || continue
            echo "$target failed on $found (rerun: build-sanitize/fuzz/$target $found); base64:"
            head -c 8192 "$found" | base64
        done
        status=1
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$run/log" || true
    fi
}
fuzz reader_fuzz 180 fuzz/make_seeds.sh -max_len=70000
fuzz analysis_fuzz 180 fuzz/make_analysis_seeds.sh -timeout=30 -rss_limit_mb=4096 -max_len=200000
fuzz calibration_lists_fuzz 60 fuzz/make_calibration_seeds.sh -max_len=20000
echo "Sanitizer build, tests and fuzzing took $((SECONDS - start)) s"
exit "$status"
