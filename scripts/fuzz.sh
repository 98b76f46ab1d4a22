#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan, optimised) and runs them in
# turn, then prints one line per target: executions, coverage, crashes, timeouts.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 60 s each, every target)
#
# SECONDS is each target's run time. A target runs over a working corpus of its own in
# $QF_FUZZ_OUT/corpus/<target> (seeded from fuzz/corpus/<target>); whatever breaks it goes
# to $QF_FUZZ_OUT/crashes/<target>/ and the run goes on. Environment:
#   QF_FUZZ_OUT    results folder (default build-fuzz/out)
#   QF_FUZZ_JOBS   fuzzing processes per target (default 1)
#   QF_FUZZ_BUILD_JOBS  compile jobs (default 4)
#   QF_FUZZ_NO_BUILD=1  use the programs already built
# Needs clang and its runtime (scripts/deps.sh --fuzz installs them).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
build=$root/build-fuzz
out=${QF_FUZZ_OUT:-$build/out}
jobs=${QF_FUZZ_JOBS:-1}

all_targets() {
  sed -n 's/^ *qf_fuzz_target(\([a-z_0-9]*\) .*/\1/p' "$root/fuzz/CMakeLists.txt"
  sed -n 's/^set(QF_FUZZ_FORMATS \(.*\)/\1/p; s/^    \([a-z0-9: ]*\))$/\1/p' "$root/fuzz/CMakeLists.txt" |
    tr ' ' '\n' | sed -n 's/^\([a-z0-9]*\):[0-9]*$/fmt_\1/p'
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(all_targets | sort)
fi

if [ "${QF_FUZZ_NO_BUILD:-0}" != 1 ]; then
  export CCACHE_DIR=${CCACHE_DIR:-$root/.ccache} CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DQF_SANITIZE=ON -DQF_FUZZ=ON -DQF_BUILD_TESTS=OFF -DQF_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j"${QF_FUZZ_BUILD_JOBS:-4}" --target "${targets[@]/#/fuzz_}"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# One thread per fuzzing process: the decoders' OpenMP loops would otherwise take every core.
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-1}
# The engine target sets its own thread counts (one, then three); idle threads sleep at once
# instead of spinning between its many short runs.
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive}
# Targets whose reader takes a path write each input to a scratch file: keep those in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

count() { find "$1" -maxdepth 1 -name "$2-*" 2>/dev/null | wc -l; }

rows=()
for t in "${targets[@]}"; do
  program=$(find "$build" -name "fuzz_$t" -type f -perm -u+x | head -1)
  [ -n "$program" ] || { echo "no program for $t" >&2; exit 1; }
  corpus=$out/corpus/$t
  crashes=$out/crashes/$t
  mkdir -p "$corpus" "$crashes" "$out/logs"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  log=$out/logs/$t.log
  echo "== $t: ${seconds}s, log $log" >&2
  # Fork mode keeps going after a finding; each finding is saved under crashes/<target>/.
  "$program" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -detect_leaks=1 \
    -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || true
  # The last status line: "#N ... cov: C ft: F ..." (fork mode: "#N: cov: C ft: F ...").
  status=$(grep -E '^#[0-9]+:? .*cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  execs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$status")
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$status")
  rows+=("$(printf '%-16s %12s %7s %7s %7s %8s %6s %6s' "$t" "${execs:-0}" "${cov:-0}" "${ft:-0}" \
    "$(count "$crashes" crash)" "$(count "$crashes" timeout)" "$(count "$crashes" leak)" \
    "$(count "$crashes" oom)")")
done

printf '%-16s %12s %7s %7s %7s %8s %6s %6s\n' target executions cov ft crashes timeouts leaks ooms
printf '%s\n' "${rows[@]}"
echo "findings: $out/crashes/<target>/"
