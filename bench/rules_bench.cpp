// A full spotting update (Spotted::UpdateAll) for the side to move on the
// generated battle: a 250 x 250 generated map, about 300 counters in two facing
// bands, the demo's parameter data with a maximum visibility of 70. Reports the
// line-of-sight tests of one update and the time per test. Also reaction fire
// (TripFire::TripWire) and the between-phase processing of a Movement Phase
// (Scenario::NewPhase) on the same kind of battle.

#include "GeneratedBattle.h"

#include "rules/Target.h"
#include "model/Misc.h"
#include "rules/Scenario.h"
#include "rules/TripFire.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

GeneratedBattle<Target>& Battle()
{
    static GeneratedBattle<Target> battle(KDX_GAME_DIR);
    return battle;
}

void BM_UpdateAll(benchmark::State& state)
{
    GeneratedBattle<Target>& battle = Battle();
    battle.SetSideToMove(static_cast<int>(state.range(0)));
    uint64_t tests = 0;
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) {
        const uint64_t before = battle.SightTests();
        const auto start = std::chrono::steady_clock::now();
        battle.UpdateAll();
        spent += std::chrono::steady_clock::now() - start;
        tests = battle.SightTests() - before;
        benchmark::DoNotOptimize(battle.Units::Spotted(0, 0, 0));
    }
    state.counters["counters"] = battle.Counters();
    state.counters["los_tests"] = static_cast<double>(tests);
    // The whole update's time shared out over its tests.
    state.counters["ns_per_test"] =
        tests ? static_cast<double>(spent.count()) / (static_cast<double>(tests) * state.iterations()) : 0.0;
}
BENCHMARK(BM_UpdateAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Reaction fire after moves along the front: one TripFire::TripWire per
// iteration, at the Union hexes of the front rows in turn (the hexes nearest the
// enemy band, where units move within reach of enemy fire). Each trip starts
// from the factor 1 and nothing is resolved, so every trip sees the same battle.
// Reports the candidate hexes, the fire-legality and the line-of-sight tests of
// a trip on average.
GeneratedBattle<TripFire>& TripBattle()
{
    static GeneratedBattle<TripFire> battle(KDX_GAME_DIR);
    return battle;
}

// A skirmish line along the front: Union stacks nearest the enemy, each moved
// straight down toward the enemy band (over empty land) until an enemy combat
// unit is 3 hexes away or less; the first 32 that the enemy then sees. Made
// once; later calls find it in place.
std::vector<HexCoor> FrontHexes(GeneratedBattle<TripFire>& battle)
{
    static std::vector<HexCoor> line;
    if (!line.empty())
        return line;
    std::vector<HexCoor> own, enemy;
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            if (battle.HasCombatUnit(c, r))
                (battle.TopUnitSide(c, r) == 0 ? own : enemy).emplace_back(c, r);
    const auto nearest = [&](HexCoor hex) {
        int best = 1 << 20;
        for (const HexCoor& e : enemy)
            best = std::min(best, HexDistance(hex.column, hex.row, e.column, e.row));
        return best;
    };
    std::sort(own.begin(), own.end(), [&](HexCoor a, HexCoor b) { return nearest(a) < nearest(b); });
    for (HexCoor hex : own) {
        if (line.size() == 32)
            break;
        HexCoor to = hex;
        while (nearest(to) > 3 && battle.Stack(to.column, to.row + 1).IsEmpty() &&
               battle.Terrain(to.column, to.row + 1) != TerrainWater &&
               battle.Terrain(to.column, to.row + 1) != TerrainBlocked)
            to.row += 1;
        if (to != hex) {
            const int n = battle.Stack(hex.column, hex.row).Length();
            std::vector<int> all(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                all[static_cast<size_t>(i)] = i + 1;
            int count = n;
            battle.MoveTo(hex.column, hex.row, to.column, to.row, all.data(), count);
        }
        // Only hexes the enemy sees: elsewhere a trip ends before it looks round.
        if (battle.IsSpottedBy(to.column, to.row, -1))
            line.push_back(to);
    }
    return line;
}

void BM_TripWire(benchmark::State& state)
{
    GeneratedBattle<TripFire>& battle = TripBattle();
    battle.SetSideToMove(0);
    battle.SetOptions(kDefaultRules);
    const std::vector<HexCoor> front = FrontHexes(battle);
    SetRandomSeed(1863);
    uint64_t trips = 0, candidates = 0, fireChecks = 0, shots = 0;
    const uint64_t sightBefore = battle.SightTests();
    size_t next = 0;
    for (auto _ : state) {
        const HexCoor hex = front[next];
        next = (next + 1) % front.size();
        battle.reactionFactor = 1;
        shots += battle.TripWire(hex.column, hex.row) ? 1 : 0;
        ++trips;
        candidates += static_cast<uint64_t>(battle.tripCandidates);
        fireChecks += static_cast<uint64_t>(battle.tripFireChecks);
    }
    const double n = trips ? static_cast<double>(trips) : 1.0;
    state.counters["front_hexes"] = static_cast<double>(front.size());
    state.counters["candidates_per_trip"] = static_cast<double>(candidates) / n;
    state.counters["fire_checks_per_trip"] = static_cast<double>(fireChecks) / n;
    state.counters["los_tests_per_trip"] = static_cast<double>(battle.SightTests() - sightBefore) / n;
    state.counters["shots_per_trip"] = static_cast<double>(shots) / n;
}
BENCHMARK(BM_TripWire)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The between-phase processing of a Movement Phase (Scenario::NewPhase) for the
// side to move, with the isolation rule on. Before every run the battle is
// unsettled as for the checks (disrupted and low units, full wagons), so that
// every step has work.
void BM_NewPhase(benchmark::State& state)
{
    static GeneratedBattle<Scenario> battle(KDX_GAME_DIR);
    const int side = static_cast<int>(state.range(0));
    battle.SetOptions(battle.Rules() | kRuleIsolation);
    SetRandomSeed(1863);
    SetRandomSeed(1863, true);
    int64_t listed = 0;
    int64_t reported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle.SetSideToMove(side);
        battle.SetPhase(MovementPhase);
        battle.Unsettle();
        state.ResumeTiming();
        TextString report;
        List<HexCoor> hexes;
        List<HexCoor> passed;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        battle.NewPhase(report, hexes, passed, arrivals, released);
        listed += hexes.Length();
        reported += report.Length();
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["counters"] = battle.Counters();
    state.counters["hexes_listed"] = static_cast<double>(listed) / n;
    state.counters["report_bytes"] = static_cast<double>(reported) / n;
}
BENCHMARK(BM_NewPhase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
