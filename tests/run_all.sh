#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and (when clang is there) a bounded fuzz run of the whole program.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT

# Runs ctest on a build directory and keeps its closing count for the summary at the end.
run_ctest() {
  local out
  out="$(mktemp)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$1" --output-on-failure -j"$jobs" 2>&1 | tee "$out"
  local status=${PIPESTATUS[0]}
  grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -1 >> "$summary" || true
  rm -f "$out"
  return "$status"
}

echo "== normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
run_ctest build

echo "== sanitized build (ASan + UBSan)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARN_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
run_ctest build-sanitize

if [ -x fuzz/run_fuzz.sh ]; then
  echo "== bounded fuzz run"
  fuzz/run_fuzz.sh
fi

# One closing line over both suites.
echo
awk '{ total += $NF; failed += $(NF - 5) } END { printf "%d passed, %d failed\n", total - failed, failed }' "$summary"
