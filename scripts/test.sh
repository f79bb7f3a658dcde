#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings as errors) and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
"$root/scripts/check-format.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELK_SANITIZE=ON \
      -DBRELK_WERROR=ON -DBRELK_BUILD_BENCH=ON >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j2 "$@"
