#!/usr/bin/env bash
# diff then apply: the overrides that gos diff finds between BASE and EDITED, baked into BASE by
# gos apply, must give EDITED again, byte for byte.
#   round_trip.sh GOS BASE EDITED OUT_DIR            EDITED is a file
#   round_trip.sh GOS BASE OVERRIDES OUT_DIR --apply EDITED is BASE with OVERRIDES applied first
set -eu
gos=$1 base=$2 edited=$3 out=$4
mkdir -p "$out"
if [ "${5:-}" = --apply ]; then
  "$gos" apply "$base" "$edited" -o "$out/edited.prefab" > /dev/null
  edited=$out/edited.prefab
fi
"$gos" diff "$base" "$edited" > "$out/overrides.xml"
"$gos" apply "$base" "$out/overrides.xml" -o "$out/applied.prefab" > /dev/null
diff -u --label "$edited" --label applied "$edited" "$out/applied.prefab"
