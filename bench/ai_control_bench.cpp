// The computer's planning of a phase on a large generated battle (200 x 200
// hexes, about 600 counters: two armies of 25 brigades in facing bands, the
// demo's parameter data) with sixteen objective hexes, half held by each side:
// the plan alone (assessment, goals and their evaluation over the goal radius,
// the top-level orders) and the whole expansion down to every brigade with the
// passes after it, next to the enemy-distance grid that every phase start
// makes, as the yardstick of a phase's fixed cost.

#include "GeneratedBattle.h"

#include "ai/Control.h"
#include "foundation/Startup.h"

#include <benchmark/benchmark.h>

namespace
{

using Battle = GeneratedBattle<Control>;

Battle& TheBattle()
{
    static Battle& battle = []() -> Battle& {
        _GameHomeDirectory = KDX_GAME_DIR;
        GeneratedBattleOptions options;
        options.width = 200;
        options.height = 200;
        options.brigadesPerSide = 24;
        options.regimentsPerBrigade = 10;
        options.bandGap = -5;
        static Battle made(KDX_GAME_DIR, options);
        for (int i = 0; i < 16; ++i) {
            Objective& objective = made.ObjectiveAt(20 + (i % 4) * 50, 40 + (i / 4) * 40);
            objective.ParseObjectiveValues("10", made.LastTurn(), false);
            objective.holder = i % 2;
        }
        made.SetOrderType(0, kOrderAttack);
        made.SetOrderType(1, kOrderDefend);
        made.SetAIMode(0, AI::kFullControl);
        made.MakeEnemyDistance();
        return made;
    }();
    return battle;
}

void BM_EnemyDistance(benchmark::State& state)
{
    Battle& battle = TheBattle();
    for (auto _ : state) {
        battle.MakeEnemyDistance();
        benchmark::DoNotOptimize(battle.EnemyDistance(0, 0));
    }
    state.counters["counters"] = battle.Counters();
}

void BM_MakeGoals(benchmark::State& state)
{
    Battle& battle = TheBattle();
    for (auto _ : state) {
        battle.ClearSideOrders(0);
        battle.MakeGoals();
        benchmark::DoNotOptimize(battle.NeedQueue().size());
    }
    state.counters["goals"] = static_cast<double>(battle.Goals().size());
    state.counters["records"] = battle.Orders().Assessments().Length();
}

void BM_PlanPhase(benchmark::State& state)
{
    Battle& battle = TheBattle();
    Order order;
    List<Order> subs;
    for (auto _ : state) {
        battle.ClearSideOrders(0);
        battle.MakeGoals();
        benchmark::DoNotOptimize(battle.NextAction(order, subs));
    }
    state.counters["orders"] = battle.Orders().Orders(0).Length();
}

BENCHMARK(BM_EnemyDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeGoals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanPhase)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
