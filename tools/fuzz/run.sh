#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the container readers of core/media and the bounded inflate with libFuzzer (clang and
# its runtime, from Debian's clang and libclang-rt-dev packages), starting from the tests'
# fixtures:
#   tools/fuzz/run.sh [SECONDS]      (default 300)
# A crash, a leak or an input slower than 2 s stops it and leaves the input in build/fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-300}
out=$root/build/fuzz
mkdir -p "$out/corpus"
sources=("$root"/core/media/*.cpp "$root/core/metadata_date.cpp" "$root/core/date_text.cpp"
    "$root/platform/dates/worker/bounded_inflate.cpp")
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$root/tools/fuzz/media_readers_fuzzer.cpp" "${sources[@]}" \
    -lz -o "$out/media_readers_fuzzer"
clang++ -std=c++20 -O1 -I"$root" "$root/tools/fuzz/seeds.cpp" \
    "$root/tests/support/media_mutations.cpp" "$root/tests/support/media_fixtures.cpp" \
    -o "$out/seeds"
"$out/seeds" "$out/corpus"
cd "$out"
./media_readers_fuzzer -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 \
    -max_len=65536 corpus
