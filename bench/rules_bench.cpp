// A full spotting update (Spotted::UpdateAll) for the side to move on the
// generated battle: a 250 x 250 generated map, about 300 counters in two facing
// bands, the demo's parameter data with a maximum visibility of 70. Reports the
// line-of-sight tests of one update and the time per test.

#include "GeneratedBattle.h"

#include "rules/Target.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

} // namespace

BENCHMARK_MAIN();
