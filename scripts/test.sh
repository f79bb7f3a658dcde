#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings as errors) and runs them; then builds everything again in
# Release, warnings as errors and no sanitizers, and runs the tests there too: some warnings and
# some faults show only in optimised code. Last, the tests of the code that runs on our own
# threads (labelled "threads") are built with ThreadSanitizer, which can't share a build with
# AddressSanitizer, and run once more: a data race fails them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh" --tests
"$root/scripts/check-format.sh"
"$root/scripts/add-spdx.sh" --check
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELK_SANITIZE=ON \
      -DBRELK_WERROR=ON -DBRELK_BUILD_BENCH=ON >/dev/null
cmake --build "$build"
(cd "$build" && ctest --output-on-failure -j2 "$@")

release="$root/build/test-release"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELK_WERROR=ON \
      -DBRELK_BUILD_BENCH=ON -DBRELK_BUILD_TOOLS=ON >/dev/null
cmake --build "$release"
(cd "$release" && ctest --output-on-failure -j2 "$@")

# Optimised (as ThreadSanitizer advises): it slows a program 5 to 15 times, a test of many
# threads most.
tsan="$root/build/test-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELK_TSAN=ON \
      -DBRELK_WERROR=ON >/dev/null
cmake --build "$tsan" --target threaded_tests
(cd "$tsan" && ctest --output-on-failure -j2 -L threads "$@")
