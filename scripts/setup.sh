#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test Kestrelon; does nothing when all is there.
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libzip-dev libdeflate-dev zlib1g-dev googletest libgtest-dev
          libbenchmark-dev libarchive-dev tmux zip unzip)
# Optional tools the tests and benchmarks compare against or use (dpkg-dev and lintian: the
# Debian package test); installed when the package exists, skipped otherwise.
optional=(arc nomarch unar clang libclang-rt-14-dev dpkg-dev lintian pigz libarchive-tools 7zip cpio genisoimage xorriso gcab zstd lz4 xz-utils bzip2)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: missing packages: ${missing[*]} (run this script as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || true
"${sudo[@]}" apt-get install -y -qq "${packages[@]}"
for p in "${optional[@]}"; do
  "${sudo[@]}" apt-get install -y -qq "$p" >/dev/null 2>&1 || echo "setup: optional package $p not installed" >&2
done
