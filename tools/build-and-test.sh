#!/usr/bin/env bash
# Installs the build and test dependencies (Debian 12, as root), builds
# everything and runs every test. With CORVALITES_TEST_DATA naming the real
# test data directory the tests that read it run too (and fail when a file
# is missing); without it they are left out and counted.
set -euo pipefail
data=${CORVALITES_TEST_DATA:-}
if [ -n "$data" ]; then data=$(realpath -m -- "$data"); fi
cd "$(dirname "$0")/.."

if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends \
        g++ cmake ninja-build libssl-dev libgtest-dev libgmock-dev \
        nlohmann-json3-dev python3 python3-jsonschema unrtf > /tmp/corvalites-apt.log 2>&1 \
        || { cat /tmp/corvalites-apt.log; exit 1; }
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALITES_TEST_DATA="$data"
cmake --build build -j"$(nproc)"
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=$?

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
exit "$status"
