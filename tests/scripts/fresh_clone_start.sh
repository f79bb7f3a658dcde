#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A new user's way in: a fresh clone, scripts/start.sh under a user that isn't root, then `brelk`
# from the PATH (its version, and a sort that needs both companion programs), and a second
# start.sh that builds nothing. Usage: fresh_clone_start.sh SOURCE_TREE
# Exits 77 (skipped) where no other user can be taken on.
set -euo pipefail
source_tree=$1
if ! git -C "$source_tree" rev-parse --git-dir >/dev/null 2>&1; then
    echo "SKIP: $source_tree is not a git checkout to clone"
    exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/brelk-fresh-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v runuser >/dev/null || ! id nobody >/dev/null 2>&1; then
        echo "SKIP: no runuser or no user nobody to run start.sh as a user that isn't root"
        exit 77
    fi
    as_user=(runuser -u nobody --)
fi

git clone -q --no-hardlinks "$source_tree" "$work/clone"
mkdir "$work/home"
if [ ${#as_user[@]} -gt 0 ]; then
    chown -R nobody: "$work"
    chmod 755 "$work"
fi
run() {
    "${as_user[@]}" env -i HOME="$work/home" PATH="$work/home/.local/bin:/usr/bin:/bin" \
        LANG=C.UTF-8 TMPDIR="$work" CMAKE_BUILD_PARALLEL_LEVEL=4 "$@"
}

# Every package is there already (the test run installed them): start.sh asks for no sudo.
run "$work/clone/scripts/start.sh" --version >"$work/first.txt" 2>&1 || {
    cat "$work/first.txt"; echo "FAIL: the first start.sh failed"; exit 1; }
grep -q "Installed into $work/home/.local" "$work/first.txt" || {
    cat "$work/first.txt"; echo "FAIL: start.sh does not say where it installed"; exit 1; }

found=$(run sh -c 'command -v brelk')
[ "$found" = "$work/home/.local/bin/brelk" ] || { echo "FAIL: brelk on the PATH is '$found'"; exit 1; }
version=$(run brelk --version)
[ "$version" = "brelk 1.0" ] || { echo "FAIL: brelk --version printed '$version'"; exit 1; }
for file in share/man/man1/brelk.1.gz share/man/ru/man1/brelk.1.gz share/applications/io.github.brelk.Brelk.desktop \
    share/bash-completion/completions/brelk share/icons/hicolor/scalable/apps/brelk.svg; do
    [ -f "$work/home/.local/$file" ] || { echo "FAIL: not installed: ~/.local/$file"; exit 1; }
done

# brelk sort runs brelk-cli, which starts brelk-read-dates for --by taken: both from libexec.
mkdir "$work/home/card"
printf 'not a photo' >"$work/home/card/a.jpg"
touch -d 2006-10-24T12:00 "$work/home/card/a.jpg"
chown -R --reference="$work/home" "$work/home/card"
run brelk sort "$work/home/card" "$work/home/sorted" --by taken >"$work/sort.txt" 2>&1 || {
    cat "$work/sort.txt"; echo "FAIL: brelk sort from the PATH failed"; exit 1; }
[ -f "$work/home/sorted/2006/a.jpg" ] || { cat "$work/sort.txt"; echo "FAIL: nothing sorted"; exit 1; }

run "$work/clone/scripts/start.sh" --version >"$work/second.txt" 2>&1
grep -q "ninja: no work to do" "$work/second.txt" || {
    cat "$work/second.txt"; echo "FAIL: the second start.sh built again"; exit 1; }
echo "fresh clone: start.sh, brelk on the PATH and a second start.sh that builds nothing"
