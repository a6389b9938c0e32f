#!/usr/bin/env bash
# Builds the release configuration, runs every benchmark program (each figure next to its baseline
# in the same run) and prints the ratio table, then the whole-process table of the gos subcommands
# at scale (scripts/bench_scale.py). Every benchmark runs 5 times, interleaved at random
# with the others of its program, and the table takes each one's fastest run. Arguments go to
# every program and come last, so they win: for example --benchmark_repetitions=1 or
# --benchmark_filter=Load.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
programs=(gos_bench_load gos_bench_sections gos_bench_overrides gos_bench_prefab gos_bench_catalogue gos_bench_hierarchy
          gos_bench_scale)
cmake --preset release -DGOS_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release --target "${programs[@]}" gos gos_bench_generate_sample gos_bench_process
out=build/release/bench-results
mkdir -p "$out"
rm -f "$out"/*.json
for program in "${programs[@]}"; do
  echo "== $program"
  "build/release/bench/$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/$program.json" --benchmark_out_format=json "$@"
done
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); $(date -u +%Y-%m-%d)"
echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
python3 scripts/bench_ratios.py "$out"/*.json || status=$?
echo
# The gos subcommands and the load baselines as whole processes, at 1 000 to 100 000 game objects.
python3 scripts/bench_scale.py build/release || status=$?
exit $status
