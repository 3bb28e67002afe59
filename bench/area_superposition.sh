#!/usr/bin/env bash
# Usage: area_superposition.sh VARN [OUT.svg]
# The ground of varn-area's sum, drawn: the plan field along the centre line (y = 0) of the small
# cooling well of the tests in its month of largest change, for the returned series a (TEB 2 5 6 0),
# b (1 -1 0.5 2), their sum (3 4 6.5 2) and twice a (4 10 12 0), all with the same rates. Twice a's
# field lies on 2 x a's (the transport is linear); the sum's field beside a + b shows what the
# exchange rate with the layers above and below, taken from each series' shape, makes of the sum.
# Prints the largest differences over the whole plan field and every month; writes the figure.
set -eu
varn="$(realpath "$1")"
out="${2:-docs/validation/area_superposition.svg}"
root="$(cd "$(dirname "$0")/.." && pwd)"
base="$root/tests/cases/run/small_cooling_well.txt"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# case NAME TEB1 TEB2 TEB3 TEB4: the base file with its four TEB numbers replaced, run in its folder.
case_run() {
  mkdir -p "$scratch/$1"
  awk -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
    'BEGIN { split(a " " b " " c " " d, v, " ") } $2 == "TEB" { k++; sub(/^[^ \t]+/, v[k]) } { print }' \
    "$base" > "$scratch/$1/varn_input.txt"
  (cd "$scratch/$1" && "$varn" --netcdf --conduction=consistent --site-values=input > /dev/null 2>&1)
  # The field's numbers in file order (month, y, x_plan), one per line.
  ncdump -v plan_temperature_change "$scratch/$1/varn_fields.nc" |
    awk '/^ plan_temperature_change =/ { on = 1; sub(/.*=/, "") } on { gsub(/[;}]/, ""); n = split($0, w, /[ ,]+/);
         for (i = 1; i <= n; i++) if (w[i] != "") print w[i] }' > "$scratch/$1/values.txt"
}
case_run a 2 5 6 0
case_run b 1 -1 0.5 2
case_run sum 3 4 6.5 2
case_run twice 4 10 12 0
ncdump -v x_plan "$scratch/a/varn_fields.nc" |
  awk '/^ x_plan =/ { on = 1; sub(/.*=/, "") } on { gsub(/[;}]/, ""); n = split($0, w, /[ ,]+/); for (i = 1; i <= n; i++) if (w[i] != "") print w[i] }' \
  > "$scratch/x.txt"
ny=$(ncdump -h "$scratch/a/varn_fields.nc" | awk '$1 == "y" && $2 == "=" { print $3 + 0 }')

paste "$scratch/a/values.txt" "$scratch/b/values.txt" "$scratch/sum/values.txt" "$scratch/twice/values.txt" |
awk -v nx="$(wc -l < "$scratch/x.txt")" -v ny="$ny" -v xfile="$scratch/x.txt" -v out="$out" '
  BEGIN { while ((getline v < xfile) > 0) xs[n++] = v }
  {
    k = NR - 1; m = int(k / (nx * ny)); j = int((k % (nx * ny)) / nx); i = k % nx
    add = $1 + $2 - $3; if (add < 0) add = -add; if (add > worst_add) { worst_add = add; wm = m; wx = xs[i]; wy = j }
    sc = 2 * $1 - $4; if (sc < 0) sc = -sc; if (sc > worst_scale) worst_scale = sc
    big = $3 < 0 ? -$3 : $3; if (big > largest) largest = big
    if (j == int(ny / 2)) { a[m, i] = $1; b[m, i] = $2; s[m, i] = $3; t[m, i] = $4; if (big > peak[m]) peak[m] = big }
  }
  END {
    printf "largest change of the sum: %.4f K\n", largest
    printf "twice a against 2 x a: largest difference %.3g K\n", worst_scale
    printf "sum against a + b: largest difference %.4f K (month %d, x = %s m, row %d of %d)\n", worst_add, wm + 1, wx, wy, ny
    best = 0; for (m in peak) if (peak[m] > peak[best]) best = m
    W = 720; H = 420; L = 60; R = 20; T = 30; B = 50
    x0 = xs[0]; x1 = xs[nx - 1]; y0 = -1; y1 = 0
    for (i = 0; i < nx; i++) { if (t[best, i] > y1) y1 = t[best, i]; if (2 * a[best, i] > y1) y1 = 2 * a[best, i] }
    y1 = int(y1 + 1)
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", W, H > out
    printf "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#888\"/>\n", L, T, W - L - R, H - T - B > out
    for (g = y0; g <= y1; g++) {
      py = T + (H - T - B) * (y1 - g) / (y1 - y0)
      printf "<line x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#eee\"/><text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%d</text>\n", L, W - R, py, py, L - 5, py + 4, g > out
    }
    for (g = int(x0 / 10) * 10; g <= x1; g += 10) {
      px = L + (W - L - R) * (g - x0) / (x1 - x0)
      printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%d</text>\n", px, H - B + 16, g > out
    }
    printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">x along the flow from the return well (m), centre line, month %d</text>\n", (W + L) / 2, H - 12, best + 1 > out
    printf "<text x=\"14\" y=\"%d\" transform=\"rotate(-90 14 %d)\" text-anchor=\"middle\">change (K)</text>\n", (H - B + T) / 2, (H - B + T) / 2 > out
    split("t s a b", which, " "); split("#b2182b #2166ac #999999 #999999", colour, " "); split("3 3 1.5 1.5", width, " ")
    for (c = 1; c <= 6; c++) {
      d = ""
      for (i = 0; i < nx; i++) {
        v = c == 1 ? t[best, i] : c == 2 ? 2 * a[best, i] : c == 3 ? s[best, i] : c == 4 ? a[best, i] + b[best, i] : c == 5 ? a[best, i] : b[best, i]
        d = d sprintf("%s%.1f,%.1f", i ? " L" : "M", L + (W - L - R) * (xs[i] - x0) / (x1 - x0), T + (H - T - B) * (y1 - v) / (y1 - y0))
      }
      style = c == 1 ? "stroke=\"#b2182b\" stroke-width=\"4\" opacity=\"0.5\"" : c == 2 ? "stroke=\"#67001f\" stroke-width=\"1.5\" stroke-dasharray=\"5,3\"" : c == 3 ? "stroke=\"#2166ac\" stroke-width=\"4\" opacity=\"0.5\"" : c == 4 ? "stroke=\"#053061\" stroke-width=\"1.5\" stroke-dasharray=\"5,3\"" : "stroke=\"#999\" stroke-width=\"1\""
      printf "<path d=\"%s\" fill=\"none\" %s/>\n", d, style > out
    }
    split("twice a (run)|2 x a|sum (run)|a + b|a and b alone", label, "|")
    split("#b2182b #67001f #2166ac #053061 #999", lc, " ")
    for (c = 1; c <= 5; c++) printf "<line x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"3\"/><text x=\"%d\" y=\"%d\">%s</text>\n", W - 200, W - 175, T + 12 + 16 * c, T + 12 + 16 * c, lc[c], W - 170, T + 16 + 16 * c, label[c] > out
    print "</svg>" > out
  }'
