#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program, installs it for this user (~/.local; /usr/local
# for root) as `cmake --install` does, and starts it with the arguments given
# (`scripts/start.sh --version` prints the version instead of opening the window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target brelk

if [ "$(id -u)" -eq 0 ]; then
    prefix=/usr/local
else
    prefix="$HOME/.local"
fi
log="$build/install-log.txt"
if ! cmake --install "$build" --prefix "$prefix" >"$log" 2>&1; then
    cat "$log" >&2
    echo "Could not install into $prefix: the program stays in $build/app/brelk" >&2
    exec "$build/app/brelk" "$@"
fi
echo "Installed into $prefix: bin/brelk, libexec/brelk, and under share/ the menu entry, the" \
     "icons, the manual page and the bash completion (the files: $log)." >&2
case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "$prefix/bin is not on your PATH yet: log in again (~/.profile adds it), or run" \
            "export PATH=\"$prefix/bin:\$PATH\"" >&2 ;;
esac
exec "$prefix/bin/brelk" "$@"
