#!/usr/bin/env bash
# The house rules that a compiler does not check: the layout of every C++ file (.clang-format)
# and a short set of fault-finding checks (.clang-tidy) over the program's sources.
# Usage: tools/lint.sh BUILD_DIR   (a configured build tree with compile_commands.json)
#        tools/lint.sh --format    (reformat every file in place instead of checking)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' \
  'bench/*.cpp' 'fuzz/*.cpp' 'validation/*.cpp')
if [ "${1:-}" = "--format" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
build="${1:?usage: tools/lint.sh BUILD_DIR | tools/lint.sh --format}"
status=0
if command -v clang-format >/dev/null 2>&1; then
  clang-format --dry-run -Werror "${files[@]}" || { echo "lint: layout differs from .clang-format (tools/lint.sh --format mends it)"; status=1; }
else
  echo "lint: clang-format is not installed: layout not checked"
fi
if command -v run-clang-tidy >/dev/null 2>&1 && [ -f "$build/compile_commands.json" ]; then
  run-clang-tidy -quiet -p "$build" -j "$(nproc 2>/dev/null || echo 2)" "$PWD/src/" > "$build/clang-tidy.log" 2>&1 ||
    { grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u | head -40; echo "lint: clang-tidy found the faults above"; status=1; }
else
  echo "lint: run-clang-tidy or $build/compile_commands.json missing: checks not run"
fi
exit "$status"
