// The map view's drawing speed: a full redraw of a 1920 by 1080 view of a seeded 250
// by 250 map at every zoom (goal under 16 ms at the flat zooms 0 to 2, under 33 ms
// at the raised zooms 3 and 4), and a one-column and a one-row scroll, shift plus
// exposed strip (goal under 2 ms flat; a raised scroll redraws the whole view). The
// map carries forces: one hex in eight holds a seeded stack of one to six counters
// of both sides, every kind, formation and facing, each on a spot of its own. The
// blink's redraw of one hex is timed at zoom 4. Needs the generated art of the
// build's game folder.
#include "QtBenchMain.h"
#include "foundation/Startup.h"
#include "model/Item.h"
#include "model/Map.h"
#include "model/MapGenerator.h"
#include "view/Draw.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace
{
using BenchView = Draw;

struct Fixture {
    BattleEngine battle;
    std::unique_ptr<BenchView> view;
};

// Units of every kind for both sides, and a leader each.
std::vector<Item*> MakeItems(OB& ob)
{
    std::vector<Item*> items;
    for (int side = 0; side < 2; ++side) {
        auto* army = new CompoundItem(side, kArmy, nullptr, false);
        army->SetName(side == 0 ? "Bench Army" : "Other Army");
        ob.AddItem(army);
        auto* leader = new Leader(side, army, false);
        leader->SetName("General");
        leader->Set(2, 3);
        army->AddChild(leader);
        items.push_back(leader);
        for (int kind : {kInfantry, kGuns, kCavalry, kHorseGuns}) {
            auto* unit = new UnitItem(side, army, false);
            unit->SetName("Unit");
            unit->Set(300, 3, kind, 'R', 0);
            army->AddChild(unit);
            items.push_back(unit);
        }
    }
    return items;
}

void PlaceForces(BattleEngine& battle)
{
    const std::vector<Item*> items = MakeItems(battle.Ob());
    std::mt19937 random(1212);
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r) {
            if (random() % 8 != 0)
                continue;
            const int count = 1 + int(random() % 6);
            for (int i = 0; i < count; ++i) {
                Counter counter(items[random() % items.size()]);
                counter.facing = Direction(1u << (random() % 6));
                // Each counter of a stack on a spot of its own in the raised views.
                counter.position = Direction(1u << (i % 6));
                if (random() % 2 == 0)
                    counter.flags |= kColumn;
                battle.Stack(c, r).Add(counter);
            }
        }
}

Fixture& Shared()
{
    static Fixture fixture;
    static bool made = false;
    if (!made) {
        GenerateMap(fixture.battle, 250, 250, 20261212);
        fixture.battle.AllocateGrids();
        PlaceForces(fixture.battle);
        made = true;
    }
    if (!fixture.view) {
        fixture.view = std::make_unique<BenchView>(fixture.battle);
        MapDraw& view = *fixture.view;
        view.resize(1920, 1080);
        view.show();
        // The client area, not the window, is 1920 by 1080.
        QSize extra = view.size() - view.viewport()->size();
        view.resize(QSize(1920, 1080) + extra);
    }
    return fixture;
}

// The second argument 0 hides the units, which leaves the terrain and the markers.
void FullRedraw(benchmark::State& state)
{
    Draw& view = static_cast<Draw&>(*Shared().view);
    view.ShowUnits(state.range(1) != 0);
    view.SetZoom(int(state.range(0)), 125, 125);
    for (auto _ : state)
        view.Redraw();
    view.ShowUnits(true);
    state.SetLabel(std::to_string(view.viewport()->width()) + "x" +
                   std::to_string(view.viewport()->height()));
}
BENCHMARK(FullRedraw)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})->Unit(benchmark::kMillisecond);

// Alternating steps keep the view in place; each is one shift and one strip.
void ScrollColumn(benchmark::State& state)
{
    MapDraw& view = *Shared().view;
    view.SetZoom(int(state.range(0)), 125, 125);
    bool left = true;
    for (auto _ : state) {
        view.OnHScroll(left ? SB_LINELEFT : SB_LINERIGHT);
        left = !left;
    }
}
BENCHMARK(ScrollColumn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void ScrollRow(benchmark::State& state)
{
    MapDraw& view = *Shared().view;
    view.SetZoom(int(state.range(0)), 125, 125);
    bool up = true;
    for (auto _ : state) {
        view.OnVScroll(up ? SB_LINEUP : SB_LINEDOWN);
        up = !up;
    }
}
BENCHMARK(ScrollRow)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The blink's redraw of the current hex at zoom 4, with the forces.
void BlinkHex(benchmark::State& state)
{
    BenchView& view = *Shared().view;
    view.SetZoom(4, 125, 125);
    for (auto _ : state)
        view.RedrawHex(125, 125);
    view.SetZoom(1, 125, 125);
}
BENCHMARK(BlinkHex)->Unit(benchmark::kMillisecond);

// A full redraw with an overlay or a map text at zooms 0 to 3: 1 Visible Hexes
// (a sight test per drawn hex; goal under 33 ms), 2 Command Range, 4 Reachable Hexes
// and 5 Fire Range over a list of 400 hexes, and 6 the unit-strength text (each of
// these under 3 ms more than the plain redraw).
void OverlayRedraw(benchmark::State& state)
{
    Draw& view = *Shared().view;
    BattleEngine& battle = Shared().battle;
    const int overlay = int(state.range(1));
    // The generated map has no parameter data, so every command distance is 0 and
    // the whole view would lie in range: Command Range reads the demo's, where an
    // army's leader reaches 20 hexes, and puts the data back after.
    Counter leader;
    std::optional<Pdata> saved_pdata;
    if (overlay == Draw::kCommandRange) {
        saved_pdata = battle.GetPdata();
        TextString message;
        const bool read = battle.GetPdata().ReadFile((std::string(KDX_GAME_DIR) + "/Data/kessick.pdt").c_str(), message);
        // The leader nearest the middle, measured from the middle.
        for (int c = 100; c < 150 && leader.item == nullptr; ++c)
            for (const Counter& counter : battle.Stack(c, 125))
                if (CounterType(counter) == kLeaderItem)
                    leader = counter;
        const int range = read ? battle.CommandRange(leader, false) : 0;
        if (range <= 0) {
            battle.GetPdata() = *saved_pdata;
            state.SkipWithError(read ? "no leader with a command range near the middle" : message.Text());
            return;
        }
        state.SetLabel("command range " + std::to_string(range));
    }
    view.SetZoom(int(state.range(0)), 125, 125);
    view.SelectHex(125, 125);
    List<HexCoor> hexes;
    for (int c = 115; c < 135; ++c)
        for (int r = 115; r < 135; ++r)
            hexes.Add(HexCoor(c, r));
    if (overlay == 6) {
        view.ToggleMapUnitStrength();
    } else {
        view.SetOverlay(overlay);
        if (overlay == Draw::kCommandRange)
            view.ShowCommandRange(leader, 125, 125);
        else if (overlay == Draw::kReachableHexes)
            view.ShowReachableHexes(hexes);
        else if (overlay == Draw::kFireRange)
            view.ShowFireRange(hexes);
    }
    for (auto _ : state)
        view.Redraw();
    if (overlay == 6)
        view.ToggleMapUnitStrength();
    else
        view.SetOverlay(overlay);
    if (saved_pdata)
        battle.GetPdata() = *saved_pdata;
    view.SetZoom(1, 125, 125);
}
BENCHMARK(OverlayRedraw)->ArgsProduct({{0, 1, 2, 3}, {1, 2, 4, 5, 6}})->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, KDX_GAME_COPY, [] { Shared().view.reset(); });
}
