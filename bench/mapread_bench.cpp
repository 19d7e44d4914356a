// Reading a large map file: a 500 x 500 map made by the map generator from a
// fixed seed, written in memory in the current form (sealed grids) and in the
// open and plain forms, then read back by Map::Read. And a sub-map file that
// brings 160,000 labels of its own, merged into the window's labels.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "foundation/BufferEncryption.h"
#include "foundation/BytesBuffer.h"
#include "foundation/Startup.h"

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
        // Read in place: a string stream would copy the whole file on every round,
        // time the reader does not spend and that grows with the form's size (the
        // sealed form is twice the others).
        BytesBuffer file(text);
        std::istream in(&file);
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

// The sealed form's fixed cost: the key derivation its format asks for, which a
// sealed read pays once on top of the scrambled read.
void BM_SealKeyDerivation(benchmark::State& state)
{
    const std::array<std::uint8_t, CryptBuffer::SaltLength> salt{1, 2, 3, 4, 5, 6, 7, 8};
    std::array<std::uint8_t, CryptBuffer::KeyLength> key{};
    const MapFileOptions options;
    for (auto _ : state) {
        if (CryptBuffer::DeriveKey(std::string_view(options.seal_password.Text()), salt, options.seal_iterations,
                                   key) != CryptStatus::Ok) {
            state.SkipWithError("the key did not derive");
            break;
        }
        benchmark::DoNotOptimize(key.data());
    }
}

void BM_Generate500(benchmark::State& state)
{
    for (auto _ : state) {
        Map map;
        GenerateMap(map, kSide, kSide, kSeed);
        benchmark::DoNotOptimize(map.Width());
    }
}

// A window of the large map (its file in a temporary game folder) with 160,000
// label lines of random texts: each is merged before the first label whose text
// is greater.
void BM_SubMapLabels160k(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("kdx-bench-" + std::to_string(getpid()));
    fs::create_directories(home / "Maps");
    {
        std::ofstream file(home / "Maps" / "large.map", std::ios::binary);
        MapFileOptions plain;
        plain.version = kMapVersionPlain;
        LargeMap().Write(file, plain);
    }
    const TextString saved = _GameHomeDirectory;
    _GameHomeDirectory = home.string().c_str();
    std::mt19937 generator(160000);
    std::ostringstream text;
    text << "map 3\nsubmap\nMaps\\large.map\n0 0 400 400\nlabels\n";
    for (int i = 0; i < 160000; ++i)
        text << (generator() % 400) << ' ' << (generator() % 400) << " 1 1 0 Place " << generator() % 100000 << '\n';
    const std::string file = text.str();
    for (auto _ : state) {
        Map map;
        std::istringstream in(file);
        MapFileOptions options;
        options.log = false;
        if (!map.Read(in, "labels.map", options) || map.Labels().Length() < 160000)
            state.SkipWithError("the sub-map did not read");
        benchmark::DoNotOptimize(map);
    }
    _GameHomeDirectory = saved;
    fs::remove_all(home);
}

} // namespace

BENCHMARK(BM_SubMapLabels160k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSealed500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOpen500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlain500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealKeyDerivation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
