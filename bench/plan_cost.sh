#!/usr/bin/env bash
# Usage: plan_cost.sh OLD_VARN NEW_VARN [REPEATS]
# What the plan field at filter depth adds to a run in the consistent form: both programs run
# --conduction=consistent --threads=1 on the example and on variations of its flow (the old one
# computes no plan field), REPEATS times each (default 3); the shortest processor time of each
# is compared. Prints one line per input and the largest share added.
set -euo pipefail
old="$(realpath "$1")"; new="$(realpath "$2")"
repeats="${3:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
ex="$root/examples/varn_input.txt"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# setv FILE LINE VALUE: replaces the number at the start of line LINE.
setv() { awk -v L="$2" -v V="$3" 'NR==L { sub(/^[^ \t]+/, V) } { print }' "$1" > "$1.tmp" && mv "$1.tmp" "$1"; }

# The shortest processor time (user + system, s) of REPEATS runs of PROGRAM in DIR.
shortest() {
    local program="$1" dir="$2" best="" t
    for _ in $(seq "$repeats"); do
        /usr/bin/time -f "%U %S" -o "$dir/time" "$program" --conduction=consistent --threads=1 $3 "$dir" \
            > /dev/null 2>&1 || true
        t=$(awk '{ print $1 + $2 }' "$dir/time")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$t"; fi
    done
    printf '%s' "$best"
}

# name, extra options, and "line value" pairs (21 kf, 22 j, 26-37 QB).
cases=(
  "example|"
  "kf_1e-4|--site-values=input|21 1e-4"
  "kf_1e-5_j_1e-3|--site-values=input|21 1e-5 22 1e-3"
  "kf_1e-3_j_1e-5|--site-values=input|21 1e-3 22 1e-5"
)
printf '%-22s %10s %10s %9s\n' "input" "old s" "new s" "added"
worst=0
for c in "${cases[@]}"; do
    IFS='|' read -r name options pairs <<< "$c"
    dir="$scratch/$name"
    mkdir -p "$dir"
    cp "$ex" "$dir/varn_input.txt"
    set -- $pairs
    while [ $# -ge 2 ]; do setv "$dir/varn_input.txt" "$1" "$2"; shift 2; done
    t_old=$(shortest "$old" "$dir" "$options")
    t_new=$(shortest "$new" "$dir" "$options")
    share=$(awk -v a="$t_old" -v b="$t_new" 'BEGIN { printf "%.0f", 100 * (b - a) / a }')
    printf '%-22s %10s %10s %8s%%\n' "$name" "$t_old" "$t_new" "$share"
    if [ "$share" -gt "$worst" ]; then worst="$share"; fi
done
echo "largest share added by the plan field: $worst %"
