#!/usr/bin/env bash
# Installs what is missing, builds the program (showing its progress; the tests are left for
# scripts/test.sh), and starts Kestrelon through its launcher in the folder this script was
# run from.
set -euo pipefail
start=$PWD
tree=$(cd "$(dirname "$0")/.." && pwd)
build=${KSTR_BUILD_DIR:-build}
case $build in /*) ;; *) build=$tree/$build ;; esac
bash "$tree/scripts/setup.sh"
echo "Building Kestrelon in $build ..."
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target programs
cd "$start"
exec "$build/kestrelon" "$@"
