#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program icon and the button glyphs from their SVG sources into the PNGs that the
# program and its installed package use. Needs rsvg-convert (librsvg2-bin).
set -eu
cd "$(dirname "$0")/../resources"

for size in 16 32 64; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "icons/brelk-$size.png" brelk.svg
done
for glyph in find sort; do
    rsvg-convert --width 16 --height 16 --format png \
        --output "glyphs/$glyph.png" "glyphs/$glyph.svg"
done
