#!/usr/bin/env bash
# The fine-grid physics comparisons of docs/validation.md: builds varn and varn-validate,
# prints the tables (Markdown) and writes the figures into docs/validation/.
# Usage: bash validation/run_validation.sh [--finest] [build dir, default build]
# About a minute of computing; --finest adds a fourth refinement of the example (Gdz 0.125 m,
# 40 steps), which takes some minutes more.
set -euo pipefail
cd "$(dirname "$0")/.."
levels=("1.0 5" "0.5 10" "0.25 20")
if [ "${1:-}" = "--finest" ]; then
  levels+=("0.125 40")
  shift
fi
build="${1:-build}"
out=docs/validation
[ -d "$build" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j2 --target varn varn-validate > /dev/null
varn="$(cd "$build" && pwd)/src/varn"
validate="$build/validation/varn-validate"
mkdir -p "$out"

echo "## Damped seasonal wave"
"$validate" wave "$out"
echo
echo "## Lauwerier"
"$validate" lauwerier "$out"
echo

# Grid convergence: the bundled example with its automatic Gdz (0.9 m) and step (10)
# replaced by three refinements; the 1 K extents of the log (largest filter-layer deviation
# and filter-layer mean) in both conduction forms.
echo "## Grid convergence (examples/varn_input.txt)"
echo
echo "| Gdz (m) | step | specified: extent / mean extent (m) | consistent: extent / mean extent (m) |"
echo "|---|---|---|---|"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: > "$work/extents.txt"
for level in "${levels[@]}"; do
  set -- $level
  row="| $1 | $2 |"
  ext=""
  for form in specified consistent; do
    dir="$work/$1_$form"
    mkdir -p "$dir"
    # Lines 7 and 9 of the example hold step and Gdz (0 = automatic).
    awk -v gdz="$1" -v step="$2" 'NR == 7 { sub(/^0 /, step " ") } NR == 9 { sub(/^0 /, gdz " ") } { print }' \
      examples/varn_input.txt > "$dir/varn_input.txt"
    (cd "$dir" && "$varn" --conduction=$form > /dev/null 2>&1)
    lines=$(LC_ALL=C grep -a '^4 .*Maximale Ausbreitung' "$dir/log.txt" | awk '{ printf "%.1f ", $2 }')
    set -- $1 $2 $lines
    row="$row $3 / $4 |"
    ext="$ext $3"
  done
  echo "$row"
  echo "$1 $2 $ext" >> "$work/extents.txt"
done
"$validate" extents "$out/extents.svg" < "$work/extents.txt"
