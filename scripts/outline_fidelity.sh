#!/bin/bash
# Outline fidelity and economy benchmark (not run in CI): filled drawings (generated shapes,
# smooth closed curves and text, and large glyphs of Debian's fonts: a kanji, pictographs,
# dingbats, letters) are drawn at 1x as the bitmap and at 3x from the same vector source as
# the truth; the outline route traces the bitmap with its default polygon and with Bezier
# outlines, potrace -s traces the same bitmap, and scripts/outline_fidelity.py scores every
# SVG against the truth (IoU and mean boundary distance at 3x, IoU against the bitmap at 1x,
# segments and bytes) and prints a table per drawing and the medians against potrace.
# Then line art, its truth at 4x: line drawings of strokes 1-8 px wide (lines, circles,
# hatching, handwriting), and one drawing per band of stroke widths, so that the figures of
# thin strokes stand apart; its medians are printed apart from the filled drawings'.
#
#   scripts/outline_fidelity.sh BUILD_DIR [WORK_DIR] [-- VECTORIZE_BENCH_OPTIONS ...]
#
# OUTLINE_SIZE (1600) is the glyph sheets' size, OUTLINE_SHAPES_SIZE (2000) the generated
# drawings', OUTLINE_SEEDS (1 2 3 4) their seeds. OUTLINE_LINES_SEEDS (1 2 3) are the seeds of
# the line drawings of strokes 1-8 px, OUTLINE_LINES_WIDTHS (1-1.5 1.5-2.5 2.5-3.5 3.5-5 5-8)
# the bands of the drawings of one width each, OUTLINE_LINES_SIZE (2000) their size; either
# list may be empty. OUTLINE_ONLY="NAME ..." runs only those drawings.
# BUILD_DIR is an optimised build with -DQF_BUILD_BENCH=ON (make_drawing, vectorize_bench).
# Needs potrace, rsvg-convert, python3-numpy/scipy/pil and the fonts of scripts/deps.sh's
# bench list (fonts-dejavu-core, fonts-urw-base35, fonts-liberation2, fonts-ipafont-gothic,
# fonts-symbola).
set -euo pipefail
build=${1:?usage: outline_fidelity.sh BUILD_DIR [WORK_DIR] [-- OPTIONS]}
shift
work=$(mktemp -d)
if [ $# -gt 0 ] && [ "$1" != "--" ]; then work=$1; shift; fi
[ "${1:-}" = "--" ] && shift
extra=("$@")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
size=${OUTLINE_SIZE:-1600}
ssize=${OUTLINE_SHAPES_SIZE:-2000}

fonts=/usr/share/fonts
# name|font file|text
glyphs=(
  "kanji-sho|$fonts/opentype/ipafont-gothic/ipag.ttf|書"
  "kanji-ei|$fonts/opentype/ipafont-gothic/ipag.ttf|永"
  "palm|$fonts/truetype/ancient-scripts/Symbola_hint.ttf|🌴"
  "cat|$fonts/truetype/ancient-scripts/Symbola_hint.ttf|🐈"
  "butterfly|$fonts/truetype/ancient-scripts/Symbola_hint.ttf|🦋"
  "knight|$fonts/truetype/ancient-scripts/Symbola_hint.ttf|♞"
  "dingbats|$fonts/opentype/urw-base35/D050000L.otf|(Ff"
  "serif|$fonts/truetype/dejavu/DejaVuSerif-Bold.ttf|Qg&"
  "chancery|$fonts/opentype/urw-base35/Z003-MediumItalic.otf|Wgf"
  "bookman|$fonts/opentype/urw-base35/URWBookman-Light.otf|R@s"
  "sans|$fonts/truetype/liberation2/LiberationSans-Bold.ttf|S5e"
  "mono|$fonts/truetype/dejavu/DejaVuSansMono.ttf|%8a"
)
results=$work/results.jsonl
: > "$results"

score() { # name [set]
  local d=$1 set=${2:-filled}
  "$build/bench/vectorize_bench" "$work/$d.png" --mode 1 --units 4 --out "$work/${d}_poly" --format 7 "${extra[@]}" >/dev/null
  "$build/bench/vectorize_bench" "$work/$d.png" --mode 1 --units 4 --out "$work/${d}_bez" --format 7 --opt IsBezier=1 \
    "${extra[@]}" >/dev/null
  /usr/bin/python3 -c "from PIL import Image; Image.open('$work/$d.png').convert('1').save('$work/$d.pbm')"
  potrace -s "$work/$d.pbm" -o "$work/${d}_potrace.svg"
  /usr/bin/python3 "$here/outline_fidelity.py" "$work/$d.png" "$work/${d}_truth.png" --json --tag "$d" --set "$set" \
    polygon="$work/${d}_poly.svg" bezier="$work/${d}_bez.svg" potrace="$work/${d}_potrace.svg" >> "$results"
}

for g in "${glyphs[@]}"; do
  IFS='|' read -r name font text <<< "$g"
  [ -n "${OUTLINE_ONLY:-}" ] && [[ " $OUTLINE_ONLY " != *" $name "* ]] && continue
  "$build/bench/make_drawing" "$work/$name.png" "$size" --kind glyphs --font "$font" --text "$text" \
    --truth-png "$work/${name}_truth.png" >/dev/null 2>&1
  score "$name"
done
for seed in ${OUTLINE_SEEDS:-1 2 3 4}; do
  name=shapes-$seed
  [ -n "${OUTLINE_ONLY:-}" ] && [[ " $OUTLINE_ONLY " != *" $name "* ]] && continue
  "$build/bench/make_drawing" "$work/$name.png" "$ssize" --kind shapes --seed "$seed" \
    --truth-png "$work/${name}_truth.png" >/dev/null 2>&1
  score "$name"
done
lsize=${OUTLINE_LINES_SIZE:-2000}
lines() { # name seed widths
  [ -n "${OUTLINE_ONLY:-}" ] && [[ " $OUTLINE_ONLY " != *" $1 "* ]] && return
  "$build/bench/make_drawing" "$work/$1.png" "$lsize" --kind lineart --seed "$2" --stroke-widths "$3" \
    --truth-png "$work/${1}_truth.png" --truth-scale 4 >/dev/null 2>&1
  score "$1" lineart
}
for seed in ${OUTLINE_LINES_SEEDS-1 2 3}; do
  lines "lines-$seed" "$seed" 1-8
done
for widths in ${OUTLINE_LINES_WIDTHS-1-1.5 1.5-2.5 2.5-3.5 3.5-5 5-8}; do
  # No dot in the name: the writers put their extension in place of what follows one.
  lines "lines-w${widths//./p}" 7 "$widths"
done
/usr/bin/python3 "$here/outline_fidelity.py" --summary "$results"
