#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Warnings are errors here, so a warning never lands unseen.
KSTR_WERROR=ON bash scripts/build.sh
ctest --test-dir "${KSTR_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
