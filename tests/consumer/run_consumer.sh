#!/usr/bin/env bash
# Installs the library from its build folder into a fresh prefix, then configures, builds and runs
# the consumer project (examples/consumer) against that prefix alone, as a team adopting the
# library would, and compares what it prints with the expected output.
#   run_consumer.sh BUILD_DIR SOURCE_DIR WORK_DIR BUILD_TYPE CXX_COMPILER "CXX_FLAGS"
set -euo pipefail
build=$1
source=$2
work=$3
type=$4
compiler=$5
flags=$6
consumer=$source/examples/consumer

rm -rf "$work"
mkdir -p "$work"
step() {
  local name=$1
  shift
  if ! "$@" > "$work/$name.log" 2>&1; then
    echo "run_consumer.sh: $name failed:"
    cat "$work/$name.log"
    exit 1
  fi
}
step install cmake --install "$build" --prefix "$work/prefix"
# Only what a user is meant to include is installed.
if find "$work/prefix/include" -name detail | grep -q .; then
  echo "run_consumer.sh: private headers were installed:"
  find "$work/prefix/include" -path '*/detail/*'
  exit 1
fi
# The walkthrough quotes the project, and the README its CMake file and the content project's
# (prefab_checks/, built by run_prefab_checks.sh): each cpp and cmake block of the walkthrough, and
# each cmake block of the README, must still stand in one of those files as it stands.
mkdir -p "$work/blocks"
extract() {
  awk -v dir="$work/blocks" -v prefix="$1" -v kinds="$2" '
    $0 ~ "^```(" kinds ")$" { n++; file = sprintf("%s/%s%03d", dir, prefix, n); inside = 1; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print > file }
  ' "$3"
}
extract walkthrough 'cpp|cmake' "$source/docs/first_component_module.md"
extract readme 'cmake' "$source/README.md"
for prefix in walkthrough readme; do
  if ! ls "$work/blocks/$prefix"* > /dev/null 2>&1; then
    echo "run_consumer.sh: no code blocks found for the $prefix"
    exit 1
  fi
done
for block in "$work/blocks"/*; do
  found=0
  for file in "$consumer"/CMakeLists.txt "$consumer"/*.h "$consumer"/*.cpp "$source/tests/consumer/prefab_checks/CMakeLists.txt"; do
    if awk -v RS='\001' 'NR == FNR { quoted = $0; next } index($0, quoted) { hit = 1 } END { exit !hit }' "$block" "$file"; then
      found=1
      break
    fi
  done
  if [ "$found" != 1 ]; then
    echo "run_consumer.sh: this block of the $(basename "$block" | tr -d 0-9) is not in examples/consumer or tests/consumer/prefab_checks:"
    cat "$block"
    exit 1
  fi
done
step configure cmake -S "$consumer" -B "$work/build" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags"
step build cmake --build "$work/build"
cd "$consumer"
exec bash "$source/tests/tools/check_output.sh" --stdout "$consumer/expected_output.txt" -- "$work/build/tower_defence" prefabs
