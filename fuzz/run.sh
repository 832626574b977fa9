#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer,
# libFuzzer) and runs each for a bounded time, one after another.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS is each target's run time (default 60). The growing corpus stays in
# BUILD/corpus/<target> (the seeds in fuzz/corpus/<target> are only read);
# crashes land in BUILD/artifacts/<target>/. BUILD is $HMR_FUZZ_BUILD or
# build-fuzz beside this folder; HMR_FUZZ_JOBS=2 runs two targets at a time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${HMR_FUZZ_BUILD:-"$root/build-fuzz"}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_past_log fuzz_statement fuzz_like)
jobs=${HMR_FUZZ_JOBS:-1}

# The fuzz targets need no window: the build leaves Qt Widgets out.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHMR_FUZZ=ON -DHMR_GUI=OFF -DHMR_BUILD_TESTS=OFF -DHMR_BUILD_BENCH=OFF >/dev/null
if ! log=$(cmake --build "$build" --target "${targets[@]}" -j"$(nproc)" 2>&1); then
  printf '%s\n' "$log"
  exit 1
fi
printf '%s\n' "$log" | grep -E 'warning:' || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local target=$1
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" >"$build/$target.log" 2>&1
}

report() {
  local target=$1 status=$2
  local done_line execs
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$build/$target.log" | tail -1 || true)
  execs=$(grep -E '^stat::number_of_executed_units' "$build/$target.log" | awk '{print $2}' || true)
  printf '%-15s %s; executions %s; corpus %s files' "$target" \
      "${done_line:-no final line}" "${execs:-?}" "$(find "$build/corpus/$target" -type f | wc -l)"
  if [ "$status" -ne 0 ]; then
    printf '; FAILED (status %s), see %s\n' "$status" "$build/$target.log"
    grep -E 'ERROR|SUMMARY|fuzz_[a-z_]+:|Test unit written' "$build/$target.log" | head -5
  else
    printf '\n'
  fi
}

failed=0
i=0
while [ $i -lt ${#targets[@]} ]; do
  batch=("${targets[@]:i:jobs}")
  pids=()
  for t in "${batch[@]}"; do
    run_one "$t" &
    pids+=($!)
  done
  for k in "${!batch[@]}"; do
    status=0
    wait "${pids[$k]}" || status=$?
    report "${batch[$k]}" "$status"
    [ "$status" -eq 0 ] || failed=1
  done
  i=$((i + jobs))
done
exit $failed
