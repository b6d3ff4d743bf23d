#!/bin/sh
# The floors, written once: fails when a file of src/ or tools/ includes a header of a floor it
# may not use, when a CMakeLists.txt links a floor's library to one, or (given the build folder)
# when a floor's library uses a symbol that such a floor defines.
# Usage: check_floors.sh [src folder [build folder]]
set -eu
src=${1:-$(dirname "$0")/../src}
build=${2:-}
[ -z "$build" ] || build=$(cd "$build" && pwd)
cd "$src/.."

# Bottom to top: the floor, its side, its libraries (a comma between), then its folders (the
# longest that holds a file wins). A floor uses the floors below it on its own side and the
# shared ones; the program (src/) and the outside programs (tools/) never use each other.
FLOORS='
codepage   shared  kstr_codepage       src/codepage/
formats    shared  kstr_formats        src/formats/
host       shared  kstr_dosview        src/platform/host/
platform   program kstr_platform       src/platform/
ui         program kstr_ui             src/ui/
core       program kstr_core           src/core/ src/archive/
features   program kstr_features       src/panels/ src/viewer/ src/dialogs/ src/archivers/ src/search/ src/status_panel/
app        program kstr_app            src/app/ src/commandbar/
launcher   program kstr_launch         src/launcher/
toolcommon tools   kstr_toolcommon     tools/common/
arcengine  tools   arc_engine          tools/arc/engine/
programs   tools   arc_programs,kstr_zipcommand,kstr_zipread,kstr_ziplib,kstr_shell,kstr_xtractlib tools/arc/programs/ tools/arc/fuzz/ tools/zip/ tools/shell/ tools/xtract/
'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find src tools -name '*.h' -o -name '*.cpp' | sort > "$work/files"
{ echo CMakeLists.txt; find src tools -name CMakeLists.txt | sort; } > "$work/cmake"

# Floor rows as "index side library..." for the symbol step below.
printf '%s\n' "$FLOORS" | awk 'NF >= 4 { gsub(/,/, " ", $3); print i++, $2, $3 }' > "$work/rows"

awk -v floors="$FLOORS" -v list="$work/files" -v cmake="$work/cmake" '
function floor_of(path,    i, best, len) {
  best = -1; len = 0
  for (i = 1; i <= n; i++)
    if (index(path, prefix[i]) == 1 && length(prefix[i]) > len) { best = level[i]; len = length(prefix[i]) }
  return best
}
function may_use(own, other) {
  return other <= own && (side[other] == "shared" || side[other] == side[own])
}
# What an include names: beside the including file, under src/ or tools/, or (a bare name) the one
# file of tools/ so named, found through the include folder of its program family.
function resolve(file, target,    dir) {
  dir = file; sub(/[^\/]*$/, "", dir)
  if ((dir target) in known) return dir target
  if (("src/" target) in known) return "src/" target
  if (("tools/" target) in known) return "tools/" target
  if (target !~ /\// && (target in bare)) return bare[target]
  return ""
}
BEGIN {
  rows = split(floors, line, "\n"); f = 0; n = 0
  for (r = 1; r <= rows; r++) {
    if (split(line[r], w, " ") < 4) continue
    name[f] = w[1]; side[f] = w[2]
    c = split(w[3], libs, ",")
    for (k = 1; k <= c; k++) lib[libs[k]] = f
    for (k = 4; k in w; k++) { n++; prefix[n] = w[k]; level[n] = f }
    f++
  }
  while ((getline file < list) > 0) {
    known[file] = 1
    if (file !~ /^tools\//) continue
    base = file; sub(/.*\//, "", base)
    if (base in bare) bare[base] = ""  # two files so named: neither is meant
    else bare[base] = file
  }
  bad = 0
  for (file in known) {
    own = floor_of(file)
    if (own < 0) { print "check_floors: " file " is on no floor"; bad = 1; continue }
    ln = 0
    while ((getline text < file) > 0) {
      ln++
      if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
      target = text; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      path = resolve(file, target)
      if (path == "") continue
      other = floor_of(path)
      if (!may_use(own, other)) {
        printf "check_floors: %s:%d (%s) includes %s (%s), a floor it may not use\n", file, ln, name[own], path, name[other]
        bad = 1
      }
    }
    close(file)
  }
  # Each floor library links only floors it may use.
  while ((getline lists < cmake) > 0) {
    while ((getline text < lists) > 0) {
      if (text !~ /^[ \t]*(kstr_floor|target_link_libraries)\(/) continue
      sub(/^[^(]*\(/, "", text); sub(/\).*$/, "", text)
      c = split(text, w, /[ \t]+/)
      if (!(w[1] in lib)) continue
      for (k = 2; k <= c; k++)
        if ((w[k] in lib) && w[k] != w[1] && !may_use(lib[w[1]], lib[w[k]])) {
          print "check_floors: " lists ": " w[1] " links " w[k] ", a floor it may not use"; bad = 1
        }
    }
    close(lists)
  }
  exit bad
}' </dev/null

# Symbols: what a floor's library leaves undefined must not be defined by a floor it may not use.
# A static library links whatever it calls, upward too, so this is the step that catches a call.
# No symbol is defined by two libraries: each source is compiled into one.
if [ -n "$build" ]; then
  bad=0
  while read -r index side libs; do
    for lib in $libs; do
      archive=$(find "$build" -path "$build/tests" -prune -o -name "lib$lib.a" -print | head -n 1)
      if [ -z "$archive" ]; then
        echo "check_floors: no lib$lib.a under $build"
        bad=1
        continue
      fi
      nm -C --defined-only "$archive" | awk '$2 ~ /^[TDBRV]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' |
        sort -u > "$work/def.$lib"
      # Weak definitions (inline functions, templates, type information) may come from every one.
      nm -C --defined-only "$archive" | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; print substr($0, 3) }' |
        sort -u > "$work/strong.$lib"
      nm -C -u "$archive" | awk 'NF >= 2 { $1 = ""; print substr($0, 2) }' | sort -u > "$work/undef.$lib"
      echo "$index $side $lib" >> "$work/libs"
    done
  done < "$work/rows"
  [ "$bad" -eq 0 ] || exit 1
  while read -r low lowside lowlib; do
    while read -r high highside highlib; do
      [ "$lowlib" != "$highlib" ] || continue
      # A source compiled into two libraries defines its symbols in both.
      if [ "$lowlib" \< "$highlib" ]; then
        twice=$(comm -12 "$work/strong.$lowlib" "$work/strong.$highlib")
        if [ -n "$twice" ]; then
          printf 'check_floors: %s and %s both define: %s\n' "$lowlib" "$highlib" "$(echo "$twice" | head -3 | tr '\n' ' ')"
          bad=1
        fi
      fi
      if [ "$high" -le "$low" ] && { [ "$highside" = shared ] || [ "$highside" = "$lowside" ]; }; then continue; fi
      up=$(comm -12 "$work/undef.$lowlib" "$work/def.$highlib")
      if [ -n "$up" ]; then
        printf 'check_floors: %s uses what %s defines: %s\n' "$lowlib" "$highlib" "$(echo "$up" | head -3 | tr '\n' ' ')"
        bad=1
      fi
    done < "$work/libs"
  done < "$work/libs"
  [ "$bad" -eq 0 ] || exit 1
fi
echo "check_floors: every include, library link and symbol runs to a floor it may use"
