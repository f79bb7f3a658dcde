#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DBRELK_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target brelk
exec "$root/build/release/app/brelk" "$@"
