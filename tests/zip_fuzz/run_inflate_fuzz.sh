#!/bin/sh
# A fuzz run of the chunked inflate target from fresh seeds: deflate streams of text, random
# bytes (stored blocks) and fixed-Huffman blocks, each behind a chunk-size byte.
# Usage: run_inflate_fuzz.sh <fuzzer> <seconds|-runs=N> <work folder>
set -e
fuzzer=$(realpath "$1"); limit=$2; work=$(realpath -m "$3")
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
python3 - "$work/seeds" <<'PY'
import os, random, sys, zlib
random.seed(1)
words = [b"inflate", b"block", b"window", b"marker", b"chunk", b"stream", b"the", b"a", b"of"]
text = b" ".join(random.choice(words) for _ in range(6000))
noise = bytes(random.getrandbits(8) for _ in range(20000))
for name, data, level, strategy in [("text1", text, 1, zlib.Z_DEFAULT_STRATEGY), ("text9", text, 9, zlib.Z_DEFAULT_STRATEGY),
                                    ("noise", noise + text, 6, zlib.Z_DEFAULT_STRATEGY), ("fixed", text, 6, zlib.Z_FIXED)]:
    z = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(bytes([random.randrange(40)]) + z.compress(data) + z.flush())
PY
case "$limit" in
    -runs=*) bound=$limit ;;
    *) bound=-max_total_time=$limit ;;
esac
cd "$work"
exec "$fuzzer" "$bound" -timeout=10 -rss_limit_mb=2048 -max_len=70000 -print_final_stats=1 "$work/corpus" "$work/seeds"
