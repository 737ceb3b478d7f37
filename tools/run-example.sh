#!/usr/bin/env bash
# Installs the build dependencies (Debian 12, as root), builds the program and
# runs an automated analysis of the example spectrum in a scratch copy of the
# example working directory, then prints what the run produced.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"

if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends g++ cmake ninja-build libssl-dev nlohmann-json3-dev unixodbc-dev libsqlite3-dev > /tmp/corvalites-apt.log 2>&1 \
        || { cat /tmp/corvalites-apt.log; exit 1; }
fi

cmake -S . -B build-example -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVALITES_BUILD_TESTS=OFF -DCORVALITES_BUILD_UI=OFF >/dev/null
cmake --build build-example -j"$(nproc)" >/dev/null

work="$(mktemp -d /tmp/corvalites-example.XXXXXX)"
cp -r examples/. "$work/"
cd "$work"
echo "Working directory: $work"
status=0
CORVALITES_PROGRAM_DIR="$work" "$repo/build-example/apps/corvalites/corvalites" \
    /batch /file=SOIL0001.dat || status=$?
echo "Exit code: $status"
if [ -f "Main Report.txt" ]; then
    echo "----- Main Report.txt -----"
    cat "Main Report.txt"
fi
echo "----- also written in $work -----"
ls -- *Report*.txt *.csv *.bin 2>/dev/null || true
# Exit code 1 means success for the program; the script succeeds with it.
[ "$status" = 1 ]
