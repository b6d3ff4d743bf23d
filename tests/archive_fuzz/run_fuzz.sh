#!/bin/sh
# Short fuzz run for ctest: fresh seeds, a scratch corpus, a few seconds.
# Usage: run_fuzz.sh <fuzzer> <zip|arc> <seconds> <work folder> [sample folder]
set -e
fuzzer=$1; kind=$2; seconds=$3; work=$4; samples=${5:-}
here=$(dirname "$0")
case $fuzzer in /*) ;; *) fuzzer=$(pwd)/$fuzzer ;; esac
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
work=$(cd "$work" && pwd)
sh "$here/make_seeds.sh" "$kind" "$work/seeds" "$samples"
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work/corpus" "$work/seeds"
