#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the pictures in docs/screenshots/ from the real windows: builds the screenshot tour
# (Release, in build/screenshots) and runs it on a virtual X display (xvfb-run, from xvfb).
set -eu
cd "$(dirname "$0")/.."

cmake -S . -B build/screenshots -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBRELK_BUILD_TESTS=OFF -DBRELK_BUILD_TOOLS=ON
cmake --build build/screenshots --target screenshot_tour

# A fixed zone and a Russian locale (Qt reads it from the environment), so that the demo files' dates and names look the same on
# every machine; the demo tree alone goes to /var/tmp, whose few entries keep the folder tree tidy.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
TZ=Europe/Moscow LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
    env TMPDIR=/var/tmp build/screenshots/tools/screenshot_tour docs/screenshots
