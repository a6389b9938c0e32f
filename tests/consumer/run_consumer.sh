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
if find "$work/prefix/include" -name '*_internal.h' | grep -q .; then
  echo "run_consumer.sh: private headers were installed:"
  find "$work/prefix/include" -name '*_internal.h'
  exit 1
fi
step configure cmake -S "$consumer" -B "$work/build" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags"
step build cmake --build "$work/build"
cd "$consumer"
exec bash "$source/tests/tools/check_output.sh" --stdout "$consumer/expected_output.txt" -- "$work/build/tower_defence" prefabs
