#!/usr/bin/env bash
# Packs the generator's objects into datafiles with Allegro's dat tool.
# usage: pack_datafiles.sh GENDIR OUTDIR
# GENDIR/manifest.txt lines: DATAFILE TYPE NAME FILE
set -euo pipefail
gen=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Build every datafile afresh in the scratch folder, then move it into place.
while read -r datafile type name file; do
  [ -n "$datafile" ] || continue
  ext=${file##*.}
  cp "$gen/$file" "$work/obj.$ext"
  tmpname=$(echo "OBJ_$ext" | tr '[:lower:]' '[:upper:]')
  (cd "$work" && dat -n0 -a -t "$type" -bpp 8 "$datafile" "obj.$ext" >/dev/null \
     && dat -n0 "$datafile" "$tmpname" "NAME=$name" >/dev/null)
  rm -f "$work/obj.$ext"
done < "$gen/manifest.txt"
for f in "$work"/*.dat; do
  [ -e "$f" ] || continue
  mv -f "$f" "$out/"
done
