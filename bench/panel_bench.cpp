// The hex panel's redraw, which runs on every click and selection change: Output for
// a 12-counter stack (two leaders, infantry, cavalry, guns, a wagon and a gunboat of
// both sides) in the vertical strip (184 x 1000) and the band (1900 x 121), with the
// normal and the detail faces. Goal under 2 ms each. Needs the generated art of the
// build's game folder.
#include "QtBenchMain.h"
#include "foundation/Startup.h"
#include "model/Counter.h"
#include "model/Item.h"
#include "panels/HexInfo.h"
#include "platform/Bitmap.h"
#include "platform/Dib.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// Owns the engine the panel reads, the symbol sheet it draws from (handed over as a raw pointer at
// Create) and the panel itself, so battle and symbols must outlive the panel.
struct Fixture {
    BattleEngine battle;
    std::unique_ptr<XCBitmap> symbols;
    std::unique_ptr<HexInfo> panel;
};

Fixture& Shared()
{
    // Built once, on the first call, through a function-local static; every benchmark run then
    // shares the same panel and the same stack.
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        _GameHomeDirectory = TextString(KDX_GAME_COPY);
        f->battle.Resize(10, 10);
        f->battle.AllocateGrids();
        OB& ob = f->battle.Ob();
        // Each side gets an army, a brigade holding a leader and four units, and a gunboat under
        // the army: six counters a side, all stacked on hex (4, 4), twelve in all.
        for (int side = 0; side < 2; ++side) {
            auto* army = new CompoundItem(side, kArmy, nullptr, false);
            army->SetName(side == 0 ? "Bench Army" : "Other Army");
            ob.AddItem(army);
            auto* brigade = new CompoundItem(side, kBrigade, army, false);
            brigade->SetName("Bench Brigade");
            army->AddChild(brigade);
            auto* leader = new Leader(side, brigade, false);
            leader->SetName("Col. Bench");
            leader->Set(2, 3);
            brigade->AddChild(leader);
            f->battle.Stack(4, 4).Add(Counter(leader));
            for (int kind : {kInfantry, kCavalry, kGuns, kHorseGuns}) {
                auto* unit = new UnitItem(side, brigade, false);
                unit->SetName("Bench Unit");
                // Guns and horse guns get strength 6 and the rest 400; only kGuns takes 'N', the
                // others 'R'.
                unit->Set(kind == kGuns || kind == kHorseGuns ? 6 : 400, 3, kind, kind == kGuns ? 'N' : 'R', 0);
                brigade->AddChild(unit);
                Counter counter(unit);
                // Side 1's counters sit one below their item's strength, side 0's at full.
                counter.strength = unit->Strength() - side;
                f->battle.Stack(4, 4).Add(counter);
            }
            auto* boat = new Gunboat(side, 2, army, false);
            boat->SetName("Bench Boat");
            boat->Set(100, 3, 't', 0);
            army->AddChild(boat);
            Counter counter(boat);
            counter.strength = 100;
            f->battle.Stack(4, 4).Add(counter);
        }
        f->symbols = std::make_unique<XCBitmap>(Dib("Map\\2DSymbols50.bmp"));
        f->panel = std::make_unique<HexInfo>(f->battle);
        f->panel->Create(f->symbols.get());
        return f;
    }();
    return *fixture;
}

void BM_PanelOutput(benchmark::State& state)
{
    Fixture& f = Shared();
    const bool band = state.range(0) != 0;
    const bool tab = state.range(1) != 0;
    // range(0) picks band or vertical strip and range(1) detail or normal faces; all setup stays
    // outside the timed loop.
    f.panel->SetPosition(band ? HexInfo::Top : HexInfo::Left);
    f.panel->resize(band ? QSize(1904, HexInfo::kBandHeight) : QSize(HexInfo::kSideWidth, 1004));
    tab ? f.panel->OnTabDown() : f.panel->OnTabUp();
    const int rows[] = {0, 3};
    // Selects rows 0 and 3 of the stack: two rows, hence the count 2.
    f.panel->SetHex(4, 4, rows, 2);
    for (auto _ : state) {
        f.panel->Output();
        // Touching the buffer's bits keeps the redraw from being optimised away.
        benchmark::DoNotOptimize(f.panel->Buffer().constBits());
    }
    state.SetLabel(std::string(band ? "band" : "vertical") + (tab ? ", detail faces" : ", normal faces"));
}
// The product runs all four cases: (0,0), (0,1), (1,0) and (1,1).
BENCHMARK(BM_PanelOutput)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
