#!/usr/bin/env bash
# Draws a prefab with `gos graph`, renders it with Graphviz's dot, which must take it without a
# word, and compares what the picture shows with what is expected:
#   graph_check.sh GOS SVG_GRAPH_SUMMARY WORK_DIR EXPECTED PREFAB [GOS ARGS...]
set -euo pipefail
gos=$1
summary=$2
work=$3
expected=$4
shift 4
rm -rf "$work"
mkdir -p "$work"
"$gos" graph "$@" -o "$work/graph.dot"
if ! dot -Tsvg "$work/graph.dot" -o "$work/graph.svg" 2> "$work/dot.stderr" || [ -s "$work/dot.stderr" ]; then
  echo "graph_check.sh: dot did not take the graph of $1 cleanly:"
  cat "$work/dot.stderr"
  exit 1
fi
"$summary" "$work/graph.svg" > "$work/summary.txt"
diff -u --label expected --label picture "$expected" "$work/summary.txt"
