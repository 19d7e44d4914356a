// The between-phase checks of isolation, command and supply for the side to
// move on the generated battle (a 250 x 250 generated map, about 300 counters
// in two facing bands, the demo's parameter data). Before every run the marks
// the checks clear are put back: every other unit disrupted, every third low on
// ammunition, the wagons full.

#include "GeneratedBattle.h"

#include "model/Misc.h"
#include "rules/Isolation.h"

#include <benchmark/benchmark.h>

namespace
{

using Battle = GeneratedBattle<Isolation>;

Battle& TheBattle()
{
    static Battle battle(KDX_GAME_DIR);
    return battle;
}

template <class Check> void RunCheck(benchmark::State& state, Check check)
{
    Battle& battle = TheBattle();
    battle.SetSideToMove(static_cast<int>(state.range(0)));
    battle.SetOptions(battle.Rules() | kRuleIsolation);
    SetRandomSeed(1863);
    for (auto _ : state) {
        state.PauseTiming();
        battle.Unsettle();
        state.ResumeTiming();
        TextString report;
        List<HexCoor> hexes;
        check(battle, report, hexes);
        benchmark::DoNotOptimize(report.Length());
    }
    state.counters["counters"] = battle.Counters();
}

void BM_IsolationCheck(benchmark::State& state)
{
    RunCheck(state, [](Battle& b, TextString& report, List<HexCoor>& hexes) { b.IsolationCheck(report, hexes); });
}

void BM_CommandCheck(benchmark::State& state)
{
    RunCheck(state, [](Battle& b, TextString& report, List<HexCoor>& hexes) { b.CommandCheck(report, hexes); });
}

void BM_ResupplyCheck(benchmark::State& state)
{
    RunCheck(state, [](Battle& b, TextString& report, List<HexCoor>& hexes) { b.ResupplyCheck(report, hexes); });
}

BENCHMARK(BM_IsolationCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResupplyCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
