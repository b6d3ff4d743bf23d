#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kestrelon through its launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh >/dev/null
exec "${KSTR_BUILD_DIR:-build}/kestrelon" "$@"
