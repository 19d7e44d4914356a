// The computer opponent's movement on the generated battle (a 250 x 250
// generated map, about 300 counters): the costs that the nearest-unit search
// weighs, from every hex holding a Union unit to one target, found by one
// side-path search per hex (as each candidate alone would be costed) and by the
// one backward search that the movement uses. The ratio of the two is the gain.

#include "GeneratedBattle.h"

#include "ai/AIMove.h"
#include "foundation/Startup.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using Battle = GeneratedBattle<AIMove>;

Battle& TheBattle()
{
    static Battle& battle = []() -> Battle& {
        _GameHomeDirectory = KDX_GAME_DIR;
        static Battle made(KDX_GAME_DIR);
        made.SetSideToMove(0);
        return made;
    }();
    return battle;
}

std::vector<HexCoor> UnionHexes(Battle& battle)
{
    std::vector<HexCoor> hexes;
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            if (battle.TopUnitSide(c, r) == 0)
                hexes.emplace_back(c, r);
    return hexes;
}

// The middle of the map, beyond the Union's band.
HexCoor Target(Battle& battle)
{
    return HexCoor(battle.Width() / 2, battle.Height() / 2);
}

void BM_NearestUnitCostsOneSearchPerHex(benchmark::State& state)
{
    Battle& battle = TheBattle();
    const std::vector<HexCoor> hexes = UnionHexes(battle);
    const HexCoor t = Target(battle);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const HexCoor& h : hexes) {
            List<HexCoor> path;
            int cost = 0;
            if (battle.FindSidePath(h.column, h.row, t.column, t.row, path, cost, 1, 0) >= 0)
                sum += cost;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["candidates"] = static_cast<double>(hexes.size());
}

void BM_NearestUnitCostsOneBackwardSearch(benchmark::State& state)
{
    Battle& battle = TheBattle();
    const std::vector<HexCoor> hexes = UnionHexes(battle);
    const HexCoor t = Target(battle);
    std::vector<int> costs;
    for (auto _ : state) {
        battle.SideCostsTo(t, costs);
        int64_t sum = 0;
        for (const HexCoor& h : hexes)
            sum += costs[static_cast<size_t>(h.row) * battle.Width() + h.column];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["candidates"] = static_cast<double>(hexes.size());
}

} // namespace

BENCHMARK(BM_NearestUnitCostsOneSearchPerHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestUnitCostsOneBackwardSearch)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
