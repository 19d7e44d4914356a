// The map view's drawing speed: a full redraw of a 1920 by 1080 view of a seeded 250
// by 250 map at the three flat zooms (goal under 16 ms each), and a one-column and a
// one-row scroll, shift plus exposed strip (goal under 2 ms). Needs the generated art
// of the build's game folder.
#include "foundation/Startup.h"
#include "model/Map.h"
#include "model/MapGenerator.h"
#include "view/MapDraw.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
struct Fixture {
    Map map;
    std::unique_ptr<MapDraw> view;
};

Fixture& Shared()
{
    static Fixture fixture = [] {
        Fixture f;
        GenerateMap(f.map, 250, 250, 20261212);
        return f;
    }();
    if (!fixture.view) {
        fixture.view = std::make_unique<MapDraw>(fixture.map);
        MapDraw& view = *fixture.view;
        view.resize(1920, 1080);
        view.show();
        // The client area, not the window, is 1920 by 1080.
        QSize extra = view.size() - view.viewport()->size();
        view.resize(QSize(1920, 1080) + extra);
    }
    return fixture;
}

void FullRedraw(benchmark::State& state)
{
    MapDraw& view = *Shared().view;
    view.SetZoom(int(state.range(0)), 125, 125);
    for (auto _ : state)
        view.Redraw();
    state.SetLabel(std::to_string(view.viewport()->width()) + "x" +
                   std::to_string(view.viewport()->height()));
}
BENCHMARK(FullRedraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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
BENCHMARK(ScrollColumn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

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
BENCHMARK(ScrollRow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    _GameHomeDirectory = TextString(KDX_GAME_COPY);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Shared().view.reset();
    benchmark::Shutdown();
    return 0;
}
