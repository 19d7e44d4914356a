// The computer opponent's per-phase and per-step work on the generated battle (a
// 250 x 250 generated map, about 300 counters in two facing bands, the demo's
// parameter data, the two bands overlapping by twenty rows so that units
// stand within reach of each other): the enemy-distance grid of a phase start, and one sweep of the
// fire search over every Union brigade's order, each shot found taken as fired
// so that the search goes on to the next firer.

#include "GeneratedBattle.h"

#include "ai/AIFire.h"
#include "foundation/Startup.h"

#include <benchmark/benchmark.h>

namespace
{

using Battle = GeneratedBattle<AIFire>;

Battle& TheBattle()
{
    // The opponent's parameters are read from the game folder when it is made.
    static Battle& battle = []() -> Battle& {
        _GameHomeDirectory = KDX_GAME_DIR;
        GeneratedBattleOptions options;
        options.bandGap = -10;
        static Battle made(KDX_GAME_DIR, options);
        return made;
    }();
    return battle;
}

void BM_MakeEnemyDistance(benchmark::State& state)
{
    Battle& battle = TheBattle();
    battle.SetSideToMove(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        battle.MakeEnemyDistance();
        benchmark::DoNotOptimize(battle.EnemyDistance(0, 0));
    }
    state.counters["hexes"] = static_cast<double>(battle.Width()) * battle.Height();
}

void ClearFired(Battle& battle)
{
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            battle.ResetFlags(c, r, kFired);
}

void BM_FireSearch(benchmark::State& state)
{
    Battle& battle = TheBattle();
    battle.SetSideToMove(0);
    battle.SetPhase(static_cast<int>(state.range(0)));
    battle.SetAIMode(0, AI::kFullControl);
    battle.Orders().ClearOrders(0);
    List<Item*> organizations;
    battle.Ob().CollectOrganizations(organizations);
    for (Item* organization : organizations) {
        if (organization->Side() != 0 || organization->Type() != kBrigade)
            continue;
        Order order;
        order.organization = organization;
        battle.Orders().AddOrder(order, 0);
    }
    battle.RebuildAreas(0);
    int shots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearFired(battle);
        battle.SetCurrentPosition(1);
        battle.StartScan();
        state.ResumeTiming();
        TextString text;
        HexCoor from, to;
        int position = 0;
        shots = 0;
        while (battle.FireAI(text, from, to, position, false).Length() != 0 && shots < 1000) {
            battle.Stack(from.column, from.row).GetAt(position)->data.SetFlags(kFired);
            ++shots;
        }
    }
    ClearFired(battle);
    state.counters["shots"] = shots;
}

} // namespace

BENCHMARK(BM_MakeEnemyDistance)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireSearch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
