#!/bin/sh
# Runs the ARC engine's fuzz targets (built with the rest, under ASan and UBSan) for a while
# each, seeded from the members of the sample archives.
#   run_fuzz.sh <fuzz bin folder> <work folder> <seconds per target> <samples folder> [family...]
# Families: stored squeezed oldcrunch lzw crushed distilled archive (all when none is named).
# Crashes leave their input in <work>/crashes/<family>/.
set -eu
bin=${1:?fuzz bin folder}
work=${2:?work folder}
seconds=${3:?seconds per target}
samples=${4:?samples folder}
shift 4
families=${*:-stored squeezed oldcrunch lzw crushed distilled archive}
for family in $families; do
  if [ ! -x "$bin/fuzz_$family" ]; then
    echo "arc fuzz: $bin/fuzz_$family is missing (is the build complete?)"
    exit 1
  fi
done
rm -rf "$work/corpus"
for family in stored squeezed oldcrunch lzw crushed distilled archive; do
  mkdir -p "$work/corpus/$family" "$work/crashes/$family"
done
"$bin/fuzz_seeds" "$work/corpus" "$samples"/*.arc "$samples"/*.pak
status=0
for family in $families; do
  echo "== fuzz_$family for ${seconds}s"
  if ! "$bin/fuzz_$family" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
      -artifact_prefix="$work/crashes/$family/" "$work/corpus/$family" 2>"$work/fuzz_$family.log"; then
    echo "fuzz_$family FAILED, see $work/fuzz_$family.log"
    tail -40 "$work/fuzz_$family.log"
    status=1
  else
    tail -1 "$work/fuzz_$family.log"
  fi
done
exit $status
