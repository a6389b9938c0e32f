#!/usr/bin/env bash
# The test suite under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer, then the
# gos tool under the same checks on every sample prefab, so that a leak the tool's own output
# tests would not show (descriptors, sections and override records that keep each other alive)
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset ci-asan >/dev/null
cmake --build --preset ci-asan
ctest --preset ci-asan -j2

# Leak checks cannot run in a traced process (strace, gdb); there LeakSanitizer fails the process
# with exit status 1 rather than passing it unchecked.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
gos=build/ci-asan/tools/gos
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
prefabs=(examples/prefabs/*.prefab)
# Exit status 1 means problems found in the data, which the sample prefabs do not have.
runs=(
  "catalogue -o $out/catalogue.xml"
  "catalogue --list"
  "assets ${prefabs[*]}"
  "validate ${prefabs[*]}"
)
for prefab in "${prefabs[@]}"; do
  overrides="${prefab%.prefab}.overrides.xml"
  runs+=("inspect $prefab" "instantiate $prefab --count 20 --no-timing")
  if [ -f "$overrides" ]; then
    runs+=("instantiate $prefab --overrides $overrides --count 20 --no-timing"
           "apply $prefab $overrides -o $out/$(basename "$prefab")"
           "diff $prefab $out/$(basename "$prefab")")
  fi
done
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086 # the run's words are its arguments
  if ! "$gos" $run >"$out/stdout" 2>"$out/stderr"; then
    echo "gos $run failed under the sanitizers:"
    cat "$out/stderr"
    exit 1
  fi
done
echo "gos: ${#runs[@]} runs on the sample prefabs clean under ASan (leaks included) and UBSan"
