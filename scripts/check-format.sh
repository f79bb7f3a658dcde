#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ file of the project is not formatted as .clang-format says.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' \
    | grep -v -e '^core/case_fold_table.cpp$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Formatting differs: run clang-format -i on the files named above." >&2
    exit 1
fi
echo "format: ${#files[@]} files checked"
