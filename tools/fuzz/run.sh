#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the container readers of core/media and the bounded inflate with libFuzzer (clang and
# its runtime, from Debian's clang and libclang-rt-dev packages), starting from the tests'
# fixtures:
#   tools/fuzz/run.sh [SECONDS] [TARGET]      (default 300 s, media_readers)
# TARGET: media_readers (every reader on every input), or one reader alone: movie_tags,
# matroska, mpeg_ts, riff, png_text.
# A crash, a leak or an input slower than 2 s stops it and leaves the input in build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
target=${2:-media_readers}
if [[ ! -f $root/tools/fuzz/${target}_fuzzer.cpp ]]; then
    echo "tools/fuzz/run.sh: no target $target" >&2
    exit 2
fi
out=$root/build/fuzz
mkdir -p "$out/corpus-$target"
sources=("$root"/core/media/*.cpp "$root/core/metadata_date.cpp" "$root/core/date_text.cpp"
    "$root/platform/dates/worker/bounded_inflate.cpp")
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$root/tools/fuzz/${target}_fuzzer.cpp" "${sources[@]}" \
    -lz -o "$out/${target}_fuzzer"
clang++ -std=c++20 -O1 -I"$root" "$root/tools/fuzz/seeds.cpp" \
    "$root/tests/support/media_mutations.cpp" "$root/tests/support/media_fixtures.cpp" \
    -o "$out/seeds"
"$out/seeds" "$out/corpus-$target"
cd "$out"
"./${target}_fuzzer" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 \
    -max_len=65536 "corpus-$target"
