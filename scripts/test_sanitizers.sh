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
  "validate ${prefabs[*]} --stamp $out/samples.checked --depfile $out/samples.d"
  "assets ${prefabs[*]} --depfile $out/assets.d --target assets"
  "validate examples/prefabs"
  "validate --format json examples/prefabs"
  "inspect --format json ${prefabs[0]}"
  "assets --format json ${prefabs[*]}"
  "catalogue --list --format json"
)
for prefab in "${prefabs[@]}"; do
  overrides="${prefab%.prefab}.overrides.xml"
  runs+=("inspect $prefab" "inspect $prefab --provenance" "graph $prefab -o $out/graph.dot"
         "instantiate $prefab --count 20 --no-timing")
  if [ -f "$overrides" ]; then
    runs+=("inspect $prefab --provenance --overrides $overrides"
           "instantiate $prefab --overrides $overrides --count 20 --no-timing"
           "apply $prefab $overrides -o $out/$(basename "$prefab")"
           "diff $prefab $out/$(basename "$prefab")"
           "diff --format json $prefab $out/$(basename "$prefab")")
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

# Bad content: every subcommand finds problems (status 1) or refuses the input (status 2) and says
# so, never crashing; a sanitizer's report ends the process with another status.
broken=tests/tools/broken
bad_runs=(
  "1 validate $broken/bad_values.prefab $broken/links.prefab $broken/uuids.prefab $broken/unknown_type.prefab"
  "0 inspect $broken/bad_values.prefab"
  "1 instantiate $broken/bad_values.prefab --count 5 --no-timing"
  "2 instantiate examples/prefabs/drone.prefab --overrides $broken/stray_text.overrides.xml --no-timing"
  "2 instantiate examples/prefabs/drone.prefab --overrides $broken/misspelled_root.overrides.xml"
  "1 assets $broken/nested.prefab"
  "1 diff examples/prefabs/drone.prefab $broken/bad_values.prefab"
  "1 apply $broken/bad_values.prefab examples/prefabs/turret.overrides.xml -o $out/bad.prefab"
  "2 validate $broken/malformed.prefab"
  "0 graph $broken/links.prefab -o $out/links.dot"
  "0 graph tests/tools/graph/hostile_names.prefab -o $out/hostile.dot"
  "0 inspect --provenance --overrides $broken/outpost_bad.overrides.xml"
  "0 inspect $broken/bad_values.prefab --provenance"
  "2 validate $broken"
  "2 validate --format json $broken"
  "1 diff --format json examples/prefabs/outpost.prefab tests/tools/outpost_restructured.prefab"
)
for entry in "${bad_runs[@]}"; do
  expected=${entry%% *}
  run=${entry#* }
  status=0
  # shellcheck disable=SC2086 # the run's words are its arguments
  "$gos" $run >"$out/stdout" 2>"$out/stderr" || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "gos $run ended with status $status under the sanitizers, not $expected:"
    cat "$out/stderr"
    exit 1
  fi
done
echo "gos: ${#runs[@]} runs on the sample prefabs clean and ${#bad_runs[@]} on bad content without a crash under ASan (leaks included) and UBSan"
