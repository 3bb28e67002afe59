#!/usr/bin/env bash
# Usage: same_bytes.sh OLD_VARN NEW_VARN [OPTION ...]
# Runs both programs on a spread of inputs (the bench inputs, the examples and variations of the
# example's calendar, grid, materials and integrator settings, warnings included) and compares
# log (without the timing line), result file, standard output and exit status byte for byte.
# The options go to the new program only (for example --threads=2); a bench input NAME.txt with
# a file NAME.args beside it runs with the options in that file in both programs.
set -u
old="$(realpath "$1")"; new="$(realpath "$2")"
shift 2
new_options=("$@")
root="$(cd "$(dirname "$0")/.." && pwd)"
ex="$root/examples/varn_input.txt"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# setv FILE LINE VALUE: replaces the number at the start of line LINE.
setv() { awk -v L="$2" -v V="$3" 'NR==L { sub(/^[^ \t]+/, V) } { print }' "$1" > "$1.tmp" && mv "$1.tmp" "$1"; }

# Variations of the example as "name line value [line value ...]" (lines of a 12-period file:
# 5 year, 7 step, 8 nc_y, 9 Gdz, 10 BCST, 11 ne, 15 lamb_H, 19 A, 20 nst, 23 VBY, 24 zB, 25 LFB,
# 26-37 QB, 38-49 TEB, 62 Gdx, 64 maxx_out, 65 ACCUR, 66 DT_INIT, 67 DT_MIN, 68 DT_MAX).
variations=(
  "short 5 4"
  "accur_1e-3 5 4 65 0.001"
  "accur_1e-5 5 3 65 0.00001"
  "accur_0.1 5 4 65 0.1"
  "warnings 5 3 67 0.6"
  "dt_init_1 5 4 66 1"
  "dt_init_small 5 4 66 0.0001 67 0.00001"
  "dt_max_large 5 4 68 1e9"
  "dt_max_small 5 3 68 3600"
  "step_1 5 4 7 1"
  "step_3_ncy_2 5 4 7 3 8 2"
  "ncy_3 5 5 8 3"
  "gdz_0.5 5 3 9 0.5"
  "gdz_1.5 5 4 9 1.5"
  "bcst_1 5 4 10 1"
  "porosity_0.35 5 4 11 0.35"
  "partial_well 5 4 23 2 24 1 25 2.5"
  "idle_well 5 4 26 0 27 0 28 0 29 0 30 0 31 0 32 0 33 0 34 0 35 0 36 0 37 0"
  "strong_january 5 4 26 0.004"
  "warm_return 5 4 38 5 39 5 40 4"
  "gdx_2_window 5 4 62 2 64 150"
  "one_year 5 2"
)

fail=0
check() {  # name input-file
  local name="$1" input="$2"
  local args=()
  [ -f "${input%.txt}.args" ] && read -r -a args < "${input%.txt}.args"
  for bin in old new; do
    local d="$scratch/$name.$bin"; mkdir -p "$d"; cp "$input" "$d/varn_input.txt"
    local prog=("$old" "${args[@]}"); [ "$bin" = new ] && prog=("$new" "${args[@]}" "${new_options[@]}")
    (cd "$d" && timeout 600 "${prog[@]}" > stdout.txt 2> /dev/null; echo $? > exit.txt
     sed -i '/ZEIT FUER BERECHNUNG/d' log.txt 2> /dev/null)
  done
  for f in log.txt varn_output.txt stdout.txt exit.txt; do
    if ! cmp -s "$scratch/$name.old/$f" "$scratch/$name.new/$f"; then echo "DIFF $name $f"; fail=1; fi
  done
  rm -rf "$scratch/$name.old" "$scratch/$name.new"
}

for f in "$root"/bench/inputs/*.txt "$root"/examples/*.txt; do check "$(basename "$f" .txt)" "$f"; done
for v in "${variations[@]}"; do
  set -- $v; name="$1"; shift
  input="$scratch/$name.txt"; cp "$ex" "$input"
  while [ $# -gt 1 ]; do setv "$input" "$1" "$2"; shift 2; done
  check "$name" "$input"
done
[ $fail = 0 ] && echo "all inputs byte-identical"
exit $fail
