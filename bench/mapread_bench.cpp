// Reading a large map file: a 500 x 500 map made by the map generator from a
// fixed seed, written in memory in the current form (sealed grids) and in the
// open and plain forms, then read back by Map::Read.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "model/Map.h"
#include "model/MapFile.h"
#include "model/MapGenerator.h"

namespace
{

constexpr int kSide = 500;
constexpr uint32_t kSeed = 20260912;

const Map& LargeMap()
{
    static const Map map = [] {
        Map made;
        GenerateMap(made, kSide, kSide, kSeed);
        return made;
    }();
    return map;
}

std::string MapText(int version, bool seal)
{
    MapFileOptions options;
    options.version = version;
    options.seal = seal;
    std::ostringstream out;
    LargeMap().Write(out, options);
    return out.str();
}

void ReadMap(benchmark::State& state, int version, bool seal)
{
    const std::string text = MapText(version, seal);
    MapFileOptions options;
    options.log = false;
    for (auto _ : state) {
        std::istringstream in(text);
        Map map;
        if (!map.Read(in, "bench.map", options)) {
            state.SkipWithError("the map did not read");
            break;
        }
        benchmark::DoNotOptimize(map.Width());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}

void BM_ReadSealed500(benchmark::State& state) { ReadMap(state, kMapVersionCurrent, true); }
void BM_ReadOpen500(benchmark::State& state) { ReadMap(state, kMapVersionCurrent, false); }
void BM_ReadPlain500(benchmark::State& state) { ReadMap(state, kMapVersionPlain, false); }

void BM_Generate500(benchmark::State& state)
{
    for (auto _ : state) {
        Map map;
        GenerateMap(map, kSide, kSide, kSeed);
        benchmark::DoNotOptimize(map.Width());
    }
}

} // namespace

BENCHMARK(BM_ReadSealed500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOpen500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlain500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
