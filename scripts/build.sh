#!/usr/bin/env bash
# Configures and builds into ./build (or $KSTR_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KSTR_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKSTR_WERROR="${KSTR_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"
