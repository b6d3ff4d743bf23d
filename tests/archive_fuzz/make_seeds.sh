#!/bin/sh
# Seed corpus for the archive reader fuzz targets: real archives written by Info-ZIP zip
# (plain, deflated, with folders, written to a pipe from files and from standard input) and by
# Debian's arc, plus the sample archives of the test data folder. Tools that are missing are
# left out. Usage: make_seeds.sh <zip|arc> <seed folder> [sample folder]
set -e
kind=${1:?zip or arc}
seeds=${2:?seed folder}
samples=${3:-}
mkdir -p "$seeds"
# The tools run in a scratch folder: the folders given may be relative to the caller's.
seeds=$(cd "$seeds" && pwd)
if [ -n "$samples" ] && [ -d "$samples" ]; then samples=$(cd "$samples" && pwd); fi
work=$(mktemp -d "${TMPDIR:-$(dirname "$seeds")}/seeds-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/DIR/SUB"
cd "$work"
printf 'one\n' > ONE.TXT
printf 'a longer text that compresses: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n' > TWO.TXT
printf 'nested\n' > DIR/SUB/FILE.TXT
: > EMPTY.DAT
if [ "$kind" = zip ] && command -v zip >/dev/null 2>&1; then
    zip -q -0 "$seeds/stored.zip" ONE.TXT TWO.TXT
    zip -q -9 -r "$seeds/folders.zip" DIR ONE.TXT EMPTY.DAT
    zip -q - ONE.TXT TWO.TXT | cat > "$seeds/streamed.zip"
    printf 'from standard input\n' | zip -q - - | cat > "$seeds/stdin.zip"
    # A stub in front of the archive, its offsets not adjusted (cat stub a.zip), and adjusted.
    head -c 3000 /dev/zero | tr '\000' 'S' > stub.bin
    cat stub.bin "$seeds/stored.zip" > "$seeds/prefixed.zip"
    cat stub.bin "$seeds/folders.zip" > "$seeds/adjusted.zip"
    zip -q -A "$seeds/adjusted.zip" || true
    zip -q - ONE.TXT TWO.TXT | cat stub.bin - > "$seeds/prefixed_streamed.zip"
fi
if [ "$kind" = arc ]; then
    if command -v arc >/dev/null 2>&1; then
        arc aw "$seeds/made.arc" ONE.TXT TWO.TXT EMPTY.DAT >/dev/null 2>&1 || true
        arc asw "$seeds/stored.arc" ONE.TXT >/dev/null 2>&1 || true
    fi
    if [ -n "$samples" ] && [ -d "$samples" ]; then
        for f in "$samples"/*.arc "$samples"/*.pak; do [ -f "$f" ] && cp "$f" "$seeds/"; done
    fi
fi
if [ "$kind" = other ]; then
    # Small archives of each kind the libarchive reader takes, from the tools that are here.
    have() { command -v "$1" >/dev/null 2>&1; }
    ln -s ONE.TXT LINK.TXT
    ln TWO.TXT HARD.TXT
    have tar && tar cf "$seeds/gnu.tar" DIR ONE.TXT LINK.TXT HARD.TXT TWO.TXT EMPTY.DAT
    have tar && have gzip && tar czf "$seeds/gnu.tgz" DIR ONE.TXT TWO.TXT
    have tar && have xz && tar cJf "$seeds/gnu.txz" DIR ONE.TXT
    have tar && have bzip2 && tar cjf "$seeds/gnu.tbz" ONE.TXT TWO.TXT
    have tar && have zstd && tar --zstd -cf "$seeds/gnu.tzst" ONE.TXT TWO.TXT
    have bsdtar && bsdtar --format pax -cf "$seeds/pax.tar" DIR ONE.TXT LINK.TXT
    have 7zz && 7zz a -bd -bso0 "$seeds/seven.7z" DIR ONE.TXT TWO.TXT >/dev/null 2>&1
    have cpio && find DIR ONE.TXT TWO.TXT HARD.TXT | cpio --quiet -o -H newc > "$seeds/newc.cpio"
    have gcab && gcab -c -z "$seeds/cab.cab" ONE.TXT TWO.TXT
    have gzip && gzip -c TWO.TXT > "$seeds/single.gz"
    have xz && xz -c TWO.TXT > "$seeds/single.xz"
    have ar && ar qc "$seeds/lib.a" ONE.TXT TWO.TXT 2>/dev/null
fi
# A minimal seed of each kind, so the corpus is never empty.
printf 'PK\005\006\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' > "$seeds/end_only.zip"
printf '\032\000' > "$seeds/end_only.arc"
