#!/bin/sh
# The program's floors, written once: fails when a file of src/ includes a header of a higher
# floor, when src/CMakeLists.txt links a floor's library to anything but lower floors, or (given
# the folder of the built libraries) when a floor's library uses a symbol a higher one defines.
# Usage: check_floors.sh [src folder [library folder]]
set -eu
src=${1:-$(dirname "$0")/../src}
libdir=${2:-}
[ -z "$libdir" ] || libdir=$(cd "$libdir" && pwd)
cd "$src"

# Bottom to top: the floor, its library, then the path prefixes it holds (the longest wins).
FLOORS='
codepage kstr_codepage codepage/
formats  kstr_formats  formats/
host     kstr_dosview  platform/host/
platform kstr_platform platform/
ui       kstr_ui       ui/
core     kstr_core     core/ archive/
features kstr_features panels/ viewer/ dialogs/ archivers/ search/ status_panel/
app      kstr_app      app/ commandbar/
launcher kstr_launch   launcher/
'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort > "$work/files"

awk -v floors="$FLOORS" -v list="$work/files" '
function floor_of(path,    i, best, len) {
  best = -1; len = 0
  for (i = 1; i <= n; i++)
    if (index(path, prefix[i]) == 1 && length(prefix[i]) > len) { best = level[i]; len = length(prefix[i]) }
  return best
}
BEGIN {
  rows = split(floors, line, "\n"); f = 0; n = 0
  for (r = 1; r <= rows; r++) {
    if (split(line[r], w, " ") < 3) continue
    name[f] = w[1]; lib[w[2]] = f
    for (k = 3; k in w; k++) { n++; prefix[n] = w[k]; level[n] = f }
    f++
  }
  while ((getline file < list) > 0) known[file] = 1
  bad = 0
  for (file in known) {
    own = floor_of(file)
    if (own < 0) { print "check_floors: " file " is on no floor"; bad = 1; continue }
    ln = 0
    while ((getline text < file) > 0) {
      ln++
      if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
      target = text; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      if (!(target in known)) continue
      up = floor_of(target)
      if (up > own) { printf "check_floors: %s:%d (%s) includes %s (%s), a floor above\n", file, ln, name[own], target, name[up]; bad = 1 }
    }
    close(file)
  }
  # Each floor library links only floors below it.
  while ((getline text < "CMakeLists.txt") > 0) {
    if (text !~ /^[ \t]*(kstr_floor|target_link_libraries)\(/) continue
    sub(/^[^(]*\(/, "", text); sub(/\).*$/, "", text)
    c = split(text, w, /[ \t]+/)
    if (!(w[1] in lib)) continue
    for (k = 2; k <= c; k++)
      if ((w[k] in lib) && lib[w[k]] >= lib[w[1]]) { print "check_floors: " w[1] " links " w[k] ", not a floor below"; bad = 1 }
  }
  exit bad
}' </dev/null
# Symbols: what a floor's library leaves undefined must not be defined by a floor above it.
if [ -n "$libdir" ]; then
  libs=$(printf '%s\n' "$FLOORS" | awk 'NF >= 3 { print $2 }')
  floor_name() { printf '%s\n' "$FLOORS" | awk -v n="$1" 'NF >= 3 { if (i++ == n) print $1 }'; }
  bad=0
  level=0
  for lib in $libs; do
    if [ -f "$libdir/lib$lib.a" ]; then
      nm -C --defined-only "$libdir/lib$lib.a" | awk '$2 ~ /^[TDBRV]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' |
        sort -u > "$work/def.$level"
      nm -C -u "$libdir/lib$lib.a" | awk 'NF >= 2 { $1 = ""; print substr($0, 2) }' | sort -u > "$work/undef.$level"
    else
      : > "$work/def.$level"
      : > "$work/undef.$level"
    fi
    level=$((level + 1))
  done
  low=0
  while [ "$low" -lt "$level" ]; do
    high=$((low + 1))
    while [ "$high" -lt "$level" ]; do
      up=$(comm -12 "$work/undef.$low" "$work/def.$high")
      if [ -n "$up" ]; then
        printf 'check_floors: %s uses what %s defines: %s\n' "$(floor_name "$low")" "$(floor_name "$high")" \
          "$(echo "$up" | head -3 | tr '\n' ' ')"
        bad=1
      fi
      high=$((high + 1))
    done
    low=$((low + 1))
  done
  [ "$bad" -eq 0 ] || exit 1
fi
echo "check_floors: every include and library link runs downward"
