#!/bin/bash
# Fidelity benchmark (not run in CI): draws a line drawing with its ground truth, runs
# both routes through the document's drivers, renders the files back with independent
# readers and prints the figures of scripts/fidelity.py, with potrace's outline for
# comparison when potrace is installed.
#
#   scripts/fidelity.sh BUILD_DIR [SIZE] [WORK_DIR]
#
# FIDELITY_SEED=N draws another picture. FIDELITY_SKELETON=1 also scores a plain
# thinning of the drawing (fidelity.py --plain-skeleton): the share of the drawn centre
# lines a skeleton can find at all.
#
# BUILD_DIR is an optimised build with -DQF_BUILD_BENCH=ON (make_drawing, vectorize_bench).
set -euo pipefail
build=${1:?usage: fidelity.sh BUILD_DIR [SIZE] [WORK_DIR]}
size=${2:-2000}
work=${3:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"

"$build/bench/make_drawing" "$work/drawing.png" "$size" --truth "$work/truth.json" --seed "${FIDELITY_SEED:-20261212}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "== outline route (mode 1, SVG)"
"$build/bench/vectorize_bench" "$work/drawing.png" --mode 1 --units 4 --out "$work/outline" --format 7
echo "== centreline route (mode 0, DXF, arcs on)"
"$build/bench/vectorize_bench" "$work/drawing.png" --mode 0 --units 4 --arcs --out "$work/centre" --format 0

potrace_svg=()
if command -v potrace >/dev/null; then
    /usr/bin/python3 -c "from PIL import Image; Image.open('$work/drawing.png').convert('1').save('$work/drawing.pbm')"
    echo "== potrace -s"
    start=$(date +%s.%N)
    potrace -s "$work/drawing.pbm" -o "$work/potrace.svg"
    echo "potrace_s=$(echo "$(date +%s.%N) - $start" | bc)"
    potrace_svg=("$work/potrace.svg")
fi
echo "== figures"
skeleton=()
[ "${FIDELITY_SKELETON:-0}" = 1 ] && skeleton=(--plain-skeleton)
/usr/bin/python3 "$here/fidelity.py" "${skeleton[@]}" "$work/drawing.png" "$work/truth.json" "$work/outline.svg" "$work/centre.dxf" \
    "${potrace_svg[@]}"
