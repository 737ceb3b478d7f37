#!/usr/bin/env bash
# Installs the build and test dependencies (Debian 12, as root), builds
# everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

if command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends \
        g++ cmake ninja-build libssl-dev libgtest-dev libgmock-dev \
        nlohmann-json3-dev python3 python3-jsonschema unrtf > /tmp/corvalites-apt.log 2>&1 \
        || { cat /tmp/corvalites-apt.log; exit 1; }
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
