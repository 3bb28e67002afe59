#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and (when clang is there) a bounded fuzz run of the whole program.
# The terminal gets a line per stage, a line per failing test and the summary; the whole output
# of the builds and tests goes to the log file (build/run_all.log, or $VARN_TEST_LOG).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p build
log="${VARN_TEST_LOG:-build/run_all.log}"
: > "$log"
echo "full output in $log"

# Runs a command with its output in the log; on failure shows the log's last lines and stops.
quietly() {
  if ! "$@" >> "$log" 2>&1; then
    echo "FAILED: $*  (last lines of $log:)"
    tail -n 40 "$log"
    exit 1
  fi
}
failed=0
summary="$(mktemp)"
skips="$(mktemp)"
junit="$(mktemp)"
trap 'rm -f "$summary" "$skips" "$junit"' EXIT

# Runs ctest on a build directory and keeps its closing count for the summary at the end, and
# the reason of every skipped test (the message its GTEST_SKIP gives, from ctest's JUnit file).
run_ctest() {
  local out status=0
  out="$(mktemp)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$1" --output-on-failure --output-junit "$junit" -j"$jobs" > "$out" 2>&1 || status=$?
  cat "$out" >> "$log"
  # One line per failing test, then ctest's count.
  sed -n '/The following tests FAILED:/,$p' "$out" | grep -E '^[[:space:]]+[0-9]+ - ' | sed 's/^[[:space:]]*/  FAILED /' || true
  grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -1 | tee -a "$summary" || true
  # In a skipped test's output the line after "<file>:<line>: Skipped" holds the reason.
  awk '/<testcase / {
         skipped = /status="notrun"/
         suite = $0; sub(/.*<testcase name="/, "", suite); sub(/[.\/"].*/, "", suite)
       }
       skipped && reason {
         gsub(/&lt;/, "<"); gsub(/&gt;/, ">"); gsub(/&quot;/, "\""); gsub(/&apos;/, "\047"); gsub(/&amp;/, "\\&")
         print suite ": " $0; reason = 0; next
       }
       skipped && /: Skipped$/ { reason = 1 }' "$junit" >> "$skips" || true
  rm -f "$out"
  return "$status"
}

echo "== normal build"
quietly cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARN_WERROR=ON
quietly cmake --build build -j"$jobs"
run_ctest build || failed=1

# The layout of every C++ file and the short set of fault-finding checks (.clang-tidy).
echo "== format and lint"
if ! tools/lint.sh build >> "$log" 2>&1; then
  echo "FAILED: tools/lint.sh build  (last lines of $log:)"
  tail -n 40 "$log"
  failed=1
fi

echo "== sanitized build (ASan + UBSan)"
# -O1 with line tables only (-g1): the sanitizers' reports keep file and line, and the suite
# compiles in about half the time of -O2 -g.
quietly cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DVARN_SANITIZE=ON -DVARN_WERROR=ON
quietly cmake --build build-sanitize -j"$jobs"
run_ctest build-sanitize || failed=1

# Sixty seconds of fuzzing, split between the two targets, keep the whole command within eight
# minutes on two cores; `fuzz/run_fuzz.sh SECONDS` runs longer by hand.
if [ -x fuzz/run_fuzz.sh ]; then
  echo "== bounded fuzz run"
  quietly fuzz/run_fuzz.sh 60
fi

# One closing line over both suites, with the reasons of the skipped tests.
echo
skipped=$(wc -l < "$skips")
reasons=$(sort "$skips" | uniq -c | sed 's/^ *\([0-9]*\) \([^:]*\):/\2 (\1):/' |
  awk '{ printf "%s%s", (NR > 1 ? "; " : ""), $0 }')
awk -v skipped="$skipped" -v reasons="$reasons" '
  { total += $NF; failed += $(NF - 5) }
  END {
    printf "%d passed, %d failed, %d skipped", total - failed - skipped, failed, skipped
    if (skipped > 0) printf " (%s)", reasons
    printf "\n"
  }' "$summary"
exit "$failed"
