#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence's SPDX line at the top of every source file of the project that has none:
# C++ and CMake files, the shell and Python scripts (after their #! line).
#   scripts/add-spdx.sh           adds the missing lines and names the files it changed
#   scripts/add-spdx.sh --check   changes nothing; names the files without one, fails if any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
identifier="SPDX-License-Identifier: GPL-3.0-or-later"
check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# The comment a file's language writes the line in; nothing for a file that is not source.
comment_for() {
    case "$1" in
        *.cpp | *.h | *.h.in) echo "// $identifier" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py | *.bash-completion) echo "# $identifier" ;;
        *) if head -c 2 "$1" | grep -q '^#!'; then echo "# $identifier"; fi ;;
    esac
}

missing=0
while IFS= read -r file; do
    [ -f "$file" ] || continue
    comment=$(comment_for "$file")
    [ -n "$comment" ] || continue
    # The line counts within the first three lines (after a #! line and an encoding line).
    if head -n 3 "$file" | grep -q "SPDX-License-Identifier:"; then
        continue
    fi
    missing=$((missing + 1))
    if $check; then
        echo "no SPDX line: $file"
        continue
    fi
    if head -c 2 "$file" | grep -q '^#!'; then
        { head -n 1 "$file"; echo "$comment"; tail -n +2 "$file"; } >"$file.spdx"
    else
        { echo "$comment"; cat "$file"; } >"$file.spdx"
    fi
    chmod --reference="$file" "$file.spdx"
    mv "$file.spdx" "$file"
    echo "added: $file"
done < <(git ls-files -co --exclude-standard)

if $check && [ "$missing" -gt 0 ]; then
    echo "$missing files have no SPDX line: run scripts/add-spdx.sh" >&2
    exit 1
fi
