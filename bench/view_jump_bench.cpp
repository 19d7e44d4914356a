// The overview map of the jump dialog: building the picture at 640 by 480 for seeded
// 250 by 250 and 500 by 500 battles (goal under 50 ms), and the dialog's one-second
// redraw on a built picture: a dot for every hex that holds units, the objectives,
// the view frame and the current hex (goal under 5 ms). Every hex of the map holds a
// stack of one of both sides, the worst case for the dots. Needs the generated art
// of the build's game folder.
#include "QtBenchMain.h"
#include "foundation/Startup.h"
#include "model/Item.h"
#include "model/Map.h"
#include "model/MapGenerator.h"
#include "model/Objective.h"
#include "view/Canvas.h"
#include "view/Draw.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace
{
struct Fixture {
    BattleEngine battle;
    std::unique_ptr<Draw> view;
};

Fixture& Shared(int side)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& fixture = fixtures[side];
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        BattleEngine& battle = fixture->battle;
        GenerateMap(battle, side, side, 20261213);
        battle.AllocateGrids();
        Item* units[2] = {};
        for (int s = 0; s < 2; ++s) {
            auto* army = new CompoundItem(s, kArmy, nullptr, false);
            army->SetName(s == 0 ? "Bench Army" : "Other Army");
            battle.Ob().AddItem(army);
            auto* unit = new UnitItem(s, army, false);
            unit->SetName("Unit");
            unit->Set(300, 3, kInfantry, 'R', 0);
            army->AddChild(unit);
            units[s] = unit;
        }
        for (int c = 0; c < side; ++c)
            for (int r = 0; r < side; ++r) {
                battle.Stack(c, r).Add(Counter(units[(c + r) % 2]));
                if ((c * 7 + r * 3) % 97 == 0)
                    battle.ObjectiveAt(c, r).holder = (c + r) % 2;
            }
        fixture->view = std::make_unique<Draw>(battle);
        fixture->view->resize(1920, 1080);
        fixture->view->SetZoom(1, side / 2, side / 2);
    }
    return *fixture;
}

void BuildOverview(benchmark::State& state)
{
    Fixture& fixture = Shared(int(state.range(0)));
    QImage target(640, 480, QImage::Format_RGB32);
    for (auto _ : state) {
        fixture.view->FreeJumpBitmap();
        QPainter painter(&target);
        PainterCanvas dc(painter);
        fixture.view->JumpMap::DrawJumpMap(dc, 640, 480);
    }
}
BENCHMARK(BuildOverview)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void DrawJumpView(benchmark::State& state)
{
    Fixture& fixture = Shared(int(state.range(0)));
    QImage target(640, 480, QImage::Format_RGB32);
    {
        QPainter painter(&target);
        PainterCanvas dc(painter);
        fixture.view->DrawJumpView(dc, 640, 480);
    }
    for (auto _ : state) {
        QPainter painter(&target);
        PainterCanvas dc(painter);
        fixture.view->DrawJumpView(dc, 640, 480);
    }
}
BENCHMARK(DrawJumpView)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, KDX_GAME_COPY);
}
