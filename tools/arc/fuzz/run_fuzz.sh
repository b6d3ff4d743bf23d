#!/bin/sh
# Builds the ARC engine's libFuzzer targets with clang and runs each for a few seconds, seeded
# from the sample archives. Exit 77 (skipped) when clang++ is missing.
#   run_fuzz.sh <work folder> <seconds per target> [samples folder]
# Seconds 0 only builds. Crashes leave their input in <work>/crashes/<target>/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
engine="$here/../engine"
work=${1:?work folder}
seconds=${2:-5}
samples=${3:-"$here/../../../tests/data/arc"}
CXX=${FUZZ_CXX:-clang++}
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "arc fuzz: $CXX not found, skipped"
  exit 77
fi
mkdir -p "$work/bin"
root="$here/../../.."
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -I$engine -I$root/tools -I$root/src"
# The engine writes its files through the tools' safe writing, which keeps the DOS names.
sources="$(ls "$engine"/*.cpp) $root/tools/common/safe_write.cpp $root/src/platform/host/dos_names.cpp"
# The engine once, instrumented, then each target against it.
mkdir -p "$work/obj"
objs=""
for src in $sources; do
  obj="$work/obj/$(basename "$src" .cpp).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then
    $CXX $flags -fsanitize=fuzzer-no-link,address,undefined -c "$src" -o "$obj"
  fi
  objs="$objs $obj"
done
build() {  # name, source, extra flags
  $CXX $flags -fsanitize=fuzzer,address,undefined $3 "$2" $objs -o "$work/bin/$1"
}
build fuzz_stored "$here/fuzz_decoder.cpp" "-DARC_FUZZ_METHODS=1,2,3"
build fuzz_squeezed "$here/fuzz_decoder.cpp" "-DARC_FUZZ_METHODS=4"
build fuzz_oldcrunch "$here/fuzz_decoder.cpp" "-DARC_FUZZ_METHODS=5,6,7"
build fuzz_lzw "$here/fuzz_decoder.cpp" "-DARC_FUZZ_METHODS=8,9"
build fuzz_crushed "$here/fuzz_decoder.cpp" "-DARC_FUZZ_METHODS=10"
build fuzz_distilled "$here/fuzz_decoder.cpp" "-DARC_FUZZ_METHODS=11"
build fuzz_archive "$here/fuzz_archive.cpp" ""
$CXX $flags -fsanitize=address "$here/fuzz_seeds.cpp" $sources -o "$work/bin/fuzz_seeds"
[ "$seconds" = 0 ] && exit 0

for family in stored squeezed oldcrunch lzw crushed distilled archive; do
  mkdir -p "$work/corpus/$family" "$work/crashes/$family"
done
"$work/bin/fuzz_seeds" "$work/corpus" "$samples"/*.arc "$samples"/*.pak
status=0
for family in stored squeezed oldcrunch lzw crushed distilled archive; do
  echo "== fuzz_$family for ${seconds}s"
  if ! "$work/bin/fuzz_$family" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 \
      -artifact_prefix="$work/crashes/$family/" "$work/corpus/$family" 2>"$work/fuzz_$family.log"; then
    echo "fuzz_$family FAILED, see $work/fuzz_$family.log"
    tail -40 "$work/fuzz_$family.log"
    status=1
  else
    tail -1 "$work/fuzz_$family.log"
  fi
done
exit $status
