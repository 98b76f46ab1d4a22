#!/usr/bin/env bash
# Builds the benchmarks optimised (no sanitizers) and runs the vectorisation and save
# benchmarks on a generated line drawing. Usage: scripts/bench.sh [SIZE]  (default 8000)
# It also builds the codec benchmark, which runs on its own (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

SIZE=${1:-8000}
BUILD=${QF_BENCH_BUILD_DIR:-build-bench}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.ccache}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target make_drawing vectorize_bench raster_bench paint_bench codec_bench

OUT="$BUILD/bench-data"
mkdir -p "$OUT"
DRAWING="$OUT/drawing_${SIZE}.png"
[ -f "$DRAWING" ] || "$BUILD/bench/make_drawing" "$DRAWING" "$SIZE" 3
export QT_QPA_PLATFORM=offscreen
echo "== outline route";    "$BUILD/bench/vectorize_bench" "$DRAWING" --mode 1
echo "== centreline route"; "$BUILD/bench/vectorize_bench" "$DRAWING" --mode 0
echo "== DXF save";         "$BUILD/bench/vectorize_bench" "$DRAWING" --mode 0 --out "$OUT/drawing.dxf" --format 0
echo "== SVG save";         "$BUILD/bench/vectorize_bench" "$DRAWING" --mode 0 --out "$OUT/drawing.svg" --format 7
echo "== view painting";    "$BUILD/bench/paint_bench"
