#!/usr/bin/env bash
# `cmake --install` puts stripped programs, the compressed man page, README, LICENSE, copyright
# and changelog in place, and the README's removal takes them away; `cpack -G DEB` makes a
# package that declares its libraries and passes lintian (when installed), installs with dpkg
# (into a scratch root, so the machine's own files are not touched), starts, and removes without
# leaving a file.
# Usage: deb_package_test.sh BUILD-FOLDER. Exit 77: skipped.
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in dpkg-deb dpkg dpkg-shlibdeps cpack readelf; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Under TMPDIR when it is set, else in the build tree's scratch folder: even a run killed on
# time-out leaves /tmp alone.
scratch=${TMPDIR:-$build/test-scratch}
mkdir -p "$scratch"
work=$(mktemp -d "$scratch/kstr-deb-XXXXXX")
socket="$work/tmux-server"
cleanup() {
  tmux -S "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(sed -n 's/^#define KSTR_VERSION "\(.*\)"$/\1/p' "$build/generated/app/version.h")

# Install.
cmake --install "$build" --prefix "$work/inst" >/dev/null
for f in bin/kestrelon lib/kestrelon/dos/KSTR.EXE lib/kestrelon/dos/COMMAND.COM lib/kestrelon/dos/PKZIP.EXE \
         share/man/man1/kestrelon.1.gz share/doc/kestrelon/README.md share/doc/kestrelon/LICENSE \
         share/doc/kestrelon/copyright share/doc/kestrelon/changelog.gz; do
  [ -f "$work/inst/$f" ] || fail "cmake --install did not install $f"
done
gzip -t "$work/inst/share/man/man1/kestrelon.1.gz" || fail "the man page is not gzip-compressed"
head -1 "$work/inst/share/doc/kestrelon/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
grep -qx 'License: Expat' "$work/inst/share/doc/kestrelon/copyright" || fail "the copyright file names no licence"
for f in "$work/inst/bin/kestrelon" "$work/inst/lib/kestrelon/dos/"*; do
  ! readelf -S "$f" | grep -q '\.debug_info' || fail "$f is not stripped"
done
[ "$("$work/inst/bin/kestrelon" --version)" = "kestrelon $version" ] || fail "installed --version"
# The README's removal, with the scratch prefix for its /usr/local: neither files nor the
# program's own folders are left.
readme="$(dirname "$0")/../../README.md"
rmdirs=$(sed -n 's|^    \(rmdir /usr/local/.*\)$|\1|p' "$readme")
[ -n "$rmdirs" ] || fail "the README gives no rmdir line for the removal"
xargs rm < "$build/install_manifest.txt"
(eval "${rmdirs//\/usr\/local/$work/inst}") || fail "the README's rmdir failed"
left=$(find "$work/inst" -path '*kestrelon*' 2>/dev/null || true)
[ -z "$left" ] || fail "left after the README's removal: $left"

# Package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6 libzip zlib1g libstdc++6 libarchive13; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
grep -q './usr/bin/kestrelon$' <<<"$contents" || fail "package lacks /usr/bin/kestrelon"
grep -q './usr/lib/kestrelon/dos/KSTR.EXE$' <<<"$contents" || fail "package lacks the DOS folder"
grep -q './usr/lib/kestrelon/dos/XTRACT.EXE$' <<<"$contents" || fail "package lacks XTRACT.EXE"
for f in usr/share/doc/kestrelon/copyright usr/share/man/man1/kestrelon.1.gz; do
  grep -q "\./$f\$" <<<"$contents" || fail "package lacks /$f"
done
# Debian's own check of a package; its errors are what a Debian user would be told of.
if command -v lintian >/dev/null 2>&1; then
  # lintian keeps a file of its own in the temporary folder and leaves it there: it gets one of the test's.
  mkdir -p "$work/lintian-tmp"
  TMPDIR="$work/lintian-tmp" lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  ! grep -q '^E: ' "$work/lintian.log" || { cat "$work/lintian.log"; fail "lintian reports errors"; }
else
  echo "NOTE: lintian is not installed; the package was not checked with it"
fi

# Install into a scratch root with its own package database, run, remove.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --force-depends --force-not-root --log=/dev/null)
# The scratch database knows no libraries: the dependency warnings are expected there.
"${dpkg_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
"${dpkg_root[@]}" -s kestrelon | grep -q '^Status: install ok installed' || fail "not installed"
[ "$("$root/usr/bin/kestrelon" --version)" = "kestrelon $version" ] || fail "packaged --version"
man -l "$root/usr/share/man/man1/kestrelon.1.gz" >/dev/null 2>&1 || [ -s "$root/usr/share/man/man1/kestrelon.1.gz" ] || fail "man page"
if command -v tmux >/dev/null 2>&1; then
  home="$work/home"
  mkdir -p "$home"
  mkdir -p "$home/share" "$home/state" "$home/cache" "$home/tmp"
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env HOME='$home' XDG_DATA_HOME='$home/share' XDG_STATE_HOME='$home/state' XDG_CACHE_HOME='$home/cache' TMPDIR='$home/tmp' LESSHISTFILE='$home/.lesshst' KSTRDRIVES='C=$home' TERM=xterm-256color '$root/usr/bin/kestrelon'; echo SESSION ENDED \$?; sleep 30"
  # Waits on the screen, up to 30 seconds each: as long as a busy machine needs.
  for _ in $(seq 300); do
    tmux -S "$socket" capture-pane -p | grep -q 'Total Files' && break
    sleep 0.1
  done
  tmux -S "$socket" capture-pane -p | grep -q 'Total Files' || { tmux -S "$socket" capture-pane -p; fail "the packaged program did not start"; }
  tmux -S "$socket" send-keys M-x
  for _ in $(seq 300); do
    tmux -S "$socket" capture-pane -p | grep -q 'SESSION ENDED 0' && break
    sleep 0.1
  done
  tmux -S "$socket" capture-pane -p | grep -q 'SESSION ENDED 0' || fail "the packaged program did not end with Alt-X"
  [ -f "$home/share/kestrelon/KSTR.EXE" ] || fail "no per-user copy"
fi
"${dpkg_root[@]}" -r kestrelon >/dev/null || fail "dpkg -r"
left=$(find "$root/usr" -mindepth 1 \( -type f -o -type l \) 2>/dev/null || true)
[ -z "$left" ] || fail "files left after removal: $left"
echo "deb package: built, installed, ran and removed"
