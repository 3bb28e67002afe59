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
# The programs sit at the top of the build tree (older trees: in src/ and validation/).
varn="$(cd "$build" && pwd)/varn"
[ -x "$varn" ] || varn="$(cd "$build" && pwd)/src/varn"
validate="$build/varn-validate"
[ -x "$validate" ] || validate="$build/validation/varn-validate"
mkdir -p "$out"

echo "## Damped seasonal wave"
"$validate" wave "$out"
echo
echo "## Lauwerier"
"$validate" lauwerier "$out"
echo
echo "## Well pair (docs/doublet.md)"
"$validate" doublet "$out"
echo
echo "## Plan field at filter depth"
"$validate" plan "$out"
echo

# Grid convergence: the bundled example with its automatic Gdz (0.9 m) and step (10)
# replaced by three refinements; the 1 K extents of the log (largest filter-layer deviation
# and filter-layer mean) in both conduction forms. The water table (A) and the aquifer (H) are
# set to 3.0 m and 4.0 m, which every layer thickness divides, so that no refinement moves
# them (the site values are read from the file).
echo "## Grid convergence (examples/varn_input.txt, A 3.0 m, H 4.0 m)"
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
    awk -v gdz="$1" -v step="$2" 'NR == 7 { sub(/^0 /, step " ") } NR == 9 { sub(/^0 /, gdz " ") }
      NR == 18 { sub(/^[^ ]+/, "4.0") } NR == 19 { sub(/^[^ ]+/, "3.0") } { print }' \
      examples/varn_input.txt > "$dir/varn_input.txt"
    (cd "$dir" && "$varn" --site-values=input --conduction=$form > /dev/null 2>&1)
    lines=$(LC_ALL=C grep -a '^4 .*Maximale Ausbreitung' "$dir/log.txt" | awk '{ printf "%.1f ", $2 }')
    set -- $1 $2 $lines
    row="$row $3 / $4 |"
    ext="$ext $3"
  done
  echo "$row"
  echo "$1 $2 $ext" >> "$work/extents.txt"
done
# Observed order of convergence from the last three refinements, p = log2((L1 - L2) / (L2 - L3)),
# and Richardson's estimate of the converged extent, L3 + (L3 - L2) / (2^p - 1).
echo
awk '{ s[NR] = $3; c[NR] = $4 } END {
  n = NR
  for (f = 1; f <= 2; f++) {
    split("", L); for (i = 1; i <= n; i++) L[i] = (f == 1 ? s[i] : c[i])
    a = L[n-2]; b = L[n-1]; d = L[n]
    r = (a - b) / (b - d)
    if (r > 1) { p = log(r) / log(2); e = d + (d - b) / (2^p - 1); printf "%s: observed order %.2f, Richardson estimate %.1f m\n", (f == 1 ? "specified" : "consistent"), p, e }
    else printf "%s: no steady convergence (ratio of the last changes %.2f)\n", (f == 1 ? "specified" : "consistent"), r
  } }' "$work/extents.txt"
"$validate" extents "$out/extents.svg" < "$work/extents.txt"
