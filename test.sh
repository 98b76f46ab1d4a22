#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan and runs
# every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh --test
bash scripts/locales.sh

BUILD=${QF_TEST_BUILD_DIR:-build-test}
JOBS=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.ccache}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE=ON -DQF_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" --timeout 600
