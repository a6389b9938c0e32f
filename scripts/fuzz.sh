#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang with ASan and UBSan) and runs each for a
# bounded time: scripts/fuzz.sh [seconds-per-target] (default 600). Each target starts from its
# committed seeds in fuzz/corpus/<target>/ and from what earlier runs found, kept in
# build/fuzz/corpus/<target>/ (new entries go there, never into the repository). A crash, a leak,
# undefined behaviour, an input slower than 10 s or one that needs more than 2 GB stops that target
# and fails the script; the input is left in build/fuzz/findings/. Set GOS_WITH_FUZZERS=1 to have
# scripts/setup.sh install clang and its fuzzer runtime first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
GOS_WITH_FUZZERS="${GOS_WITH_FUZZERS:-1}" bash scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

root="$PWD"
build="$root/build/fuzz"
mkdir -p "$build/findings"
targets=(override_records_fuzzer prefab_document_fuzzer catalogue_fuzzer event_signature_fuzzer text_round_trip_fuzzer)
failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  log="$build/findings/$target.log"
  echo "== $target: ${seconds}s"
  # Leaks are checked once per input set, at the end of each run, and after any input that
  # allocated more than it freed; -max_len keeps inputs to sizes a prefab or catalogue has in
  # practice, the hostile-input tests cover the huge ones.
  if ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
     UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
     "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/$target" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$build/findings/$target-" -print_final_stats=1 >"$log" 2>&1; then
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+ *DONE" "$log" | tr '\n' ' '
    echo
  else
    echo "FAILED: $target (log: $log)"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz findings in: ${failed[*]}"
  exit 1
fi
