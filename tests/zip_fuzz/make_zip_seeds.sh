#!/bin/sh
# Seeds for the ZIP extraction fuzz target: archives by Info-ZIP zip (stored, deflated, folders,
# streamed), one with a stub in front, the same adjusted by zip -A, and the crafted ones
# zip_fuzz_seeds writes (padding, lying sizes, hostile names, Unix modes). Works from any folder.
# Usage: make_zip_seeds.sh <seed folder> <zip_fuzz_seeds program>
set -e
seeds=$(realpath -m "$1")
writer=$(realpath "$2")
mkdir -p "$seeds"
work=$(mktemp -d "${TMPDIR:-$(dirname "$seeds")}/seeds-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$writer" "$seeds"
if command -v zip >/dev/null 2>&1; then
    mkdir -p "$work/DIR/SUB"
    printf 'one\n' > "$work/ONE.TXT"
    printf 'a longer text that compresses: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n' > "$work/TWO.TXT"
    printf 'nested\n' > "$work/DIR/SUB/FILE.TXT"
    : > "$work/EMPTY.DAT"
    (cd "$work" && zip -q -0 "$seeds/stored.zip" ONE.TXT TWO.TXT)
    (cd "$work" && zip -q -9 -r "$seeds/folders.zip" DIR ONE.TXT EMPTY.DAT)
    (cd "$work" && zip -q - ONE.TXT TWO.TXT | cat > "$seeds/streamed.zip")
    head -c 3000 /dev/urandom > "$work/stub"
    cat "$work/stub" "$seeds/folders.zip" > "$seeds/sfx.zip"
    cp "$seeds/sfx.zip" "$seeds/sfx_adjusted.zip"
    zip -q -A "$seeds/sfx_adjusted.zip"
fi
