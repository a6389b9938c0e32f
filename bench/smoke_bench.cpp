#include <benchmark/benchmark.h>

#include "game_objects_serialization/host/uuid.h"

// Keeps the benchmark build exercised until the real figures land.
static void BM_UuidGenerate(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Tarn::Uuid::generate());
    }
}
BENCHMARK(BM_UuidGenerate);
