// The highlights that follow the hex panel's selection, as every selection change
// runs them, on the generated 200 by 200 battle: Fire Range for the longest-ranged
// gun and Reachable Hexes for a cavalry unit (goal under 20 ms each). Needs the
// generated art of the build's game folder.
#include "QtBenchMain.h"
#include "GeneratedBattle.h"
#include "../tests/shell/BaseWindow.h"

#include "foundation/Startup.h"
#include "panels/HexInfo.h"
#include "shell/ApplWindow.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
using BenchWindow = BaseWindow;

std::unique_ptr<BenchWindow> window;

BenchWindow& Window()
{
    if (!window) {
        GeneratedBattleOptions options;
        options.width = 200;
        options.height = 200;
        window = std::make_unique<BenchWindow>(false, 0,
                                               std::make_unique<GeneratedBattle<GameEngine>>(KDX_GAME_DIR, options));
        window->Create();
        window->resize(1280, 800);
        window->show();
        window->View().SetBeep(false);
    }
    return *window;
}

// Selects, in the hex panel, the counter the test picks first among all hexes:
// the one it scores highest.
template <class Score> void SelectBest(BenchWindow& window, Score score)
{
    GameEngine& battle = window.Engine();
    int best = 0, best_row = -1;
    HexCoor best_hex;
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r) {
            int row = 0;
            for (const Counter& counter : battle.Stack(c, r)) {
                if (const int s = score(counter); s > best)
                    best = s, best_row = row, best_hex = HexCoor(c, r);
                ++row;
            }
        }
    window.SetHex(best_hex.column, best_hex.row);
    window.Panel().SelectUnit(best_row);
}

void FireRange(benchmark::State& state)
{
    BenchWindow& window = Window();
    GameEngine& battle = window.Engine();
    window.View().SetOverlay(Draw::kFireRange);
    SelectBest(window, [&](const Counter& c) {
        return c.item != nullptr && c.item->IsGun() ? battle.MaxRange(c.item->Weapon()) : 0;
    });
    for (auto _ : state)
        window.UpdateHighlights();
    state.counters["hexes"] = window.View().FireRangeHexes().Length();
    window.View().SetOverlay(Draw::kFireRange);
}
BENCHMARK(FireRange)->Unit(benchmark::kMillisecond);

void ReachableHexes(benchmark::State& state)
{
    BenchWindow& window = Window();
    window.View().SetOverlay(Draw::kReachableHexes);
    SelectBest(window, [](const Counter& c) { return c.item != nullptr && c.item->Kind() == kCavalry ? 1 : 0; });
    for (auto _ : state)
        window.UpdateHighlights();
    state.counters["hexes"] = window.View().ReachableHexes().Length();
    window.View().SetOverlay(Draw::kReachableHexes);
}
BENCHMARK(ReachableHexes)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, KDX_GAME_COPY, [] { window.reset(); });
}
