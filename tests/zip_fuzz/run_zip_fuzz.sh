#!/bin/sh
# A fuzz run of the ZIP extraction target from fresh seeds. Works from any folder.
# Usage: run_zip_fuzz.sh <fuzzer> <zip_fuzz_seeds> <seconds|-runs=N> <work folder>
set -e
fuzzer=$(realpath "$1"); writer=$(realpath "$2"); limit=$3; work=$(realpath -m "$4")
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
sh "$here/make_zip_seeds.sh" "$work/seeds" "$writer"
case "$limit" in
    -runs=*) bound=$limit ;;
    *) bound=-max_total_time=$limit ;;
esac
cd "$work"
exec "$fuzzer" "$bound" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus" "$work/seeds"
