// The highlights that follow the hex panel's selection, as every selection change
// runs them, on the generated 200 by 200 battle: Fire Range for the longest-ranged
// gun and Reachable Hexes for a cavalry unit (goal under 20 ms each). The guns
// dialog's refill on the self-play benchmark's 200 by 200 battle of about 600
// counters (goal under 20 ms: it runs after every move while a battery is
// selected), and a unit command from the window against its bare engine form on
// the demo at zoom 1 (the window's share, goal under 2 ms). A whole computer
// phase of the demo in the window at Top Speed against the same phase headless
// (goal under 2x), with the longest time the event loop went unserved (goal under
// 250 ms). Needs the generated art of the build's game folder.
#include "QtBenchMain.h"
#include "GeneratedBattle.h"
#include "../tests/shell/BaseWindow.h"

#include "foundation/Startup.h"
#include "panels/HexInfo.h"
#include "shell/ApplWindow.h"
#include "shell/ArtDialog.h"
#include "shell/MeleeMenu.h"
#include "shell/AIMenu.h"
#include "shell/Settings.h"
#include "ai/AIStep.h"
#include "model/Misc.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
using BenchWindow = BaseWindow;

std::unique_ptr<BenchWindow> window;

// The Command menu's layers.
using CommandWindow = WithoutFiles<MeleeMenu>;

std::unique_ptr<CommandWindow> guns_window;
std::unique_ptr<CommandWindow> demo_window;

// A command window on an engine the factory makes.
std::unique_ptr<CommandWindow> MakeCommandWindow(ApplWindow::EngineFactory factory)
{
    auto old = ApplWindow::SetEngineFactory(std::move(factory));
    auto made = std::make_unique<CommandWindow>(false, 0);
    ApplWindow::SetEngineFactory(old);
    made->Create();
    made->resize(1280, 800);
    made->show();
    made->View().SetBeep(false);
    return made;
}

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

// The guns list of the side to move on the self-play benchmark's battle with its
// bands moved together, every enemy hex spotted.
void GunsRefill(benchmark::State& state)
{
    if (!guns_window)
        guns_window = MakeCommandWindow([] {
            // The two bands close enough for the guns to reach the enemy.
            BattleGenOptions options = BattleFolderOptions(1863);
            options.bandGap = 2;
            return std::make_unique<GeneratedBattle<GameEngine>>(KDX_GAME_DIR, options);
        });
    GameEngine& battle = guns_window->Engine();
    const int enemy = OtherSide(battle.SideToMove());
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            if (battle.TopUnitSide(c, r) == enemy)
                battle.SetSpotted(battle.SideToMove(), c, r, 1);
    ArtDialog& guns = *guns_window->Guns();
    for (auto _ : state)
        benchmark::DoNotOptimize(guns.Refill());
    int marked = 0;
    for (const BatteryRecord& record : guns.List()->Records())
        marked += record.can_fire ? 1 : 0;
    state.counters["batteries"] = double(guns.List()->Records().size());
    state.counters["can_fire"] = marked;
    state.counters["counters"] = static_cast<GeneratedBattle<GameEngine>&>(battle).Counters();
}
BENCHMARK(GunsRefill)->Unit(benchmark::kMillisecond);

// The shipped demo folder as the game's home while it lives: its scenario, map and
// parameter data, and the computer's own data file, which the build's game copy
// (generated art and sounds) lacks.
struct InDemoFolder {
    InDemoFolder() : saved(_GameHomeDirectory) { _GameHomeDirectory = TextString(KDX_GAME_DIR); }
    ~InDemoFolder() { _GameHomeDirectory = saved; }
    InDemoFolder(const InDemoFolder&) = delete;
    InDemoFolder& operator=(const InDemoFolder&) = delete;
    TextString saved;
};

// The demo at zoom 1, a stack of at least two counters of the side to move current.
CommandWindow& DemoWindow(HexCoor& hex)
{
    static HexCoor stack(-1, -1);
    if (!demo_window) {
        demo_window = MakeCommandWindow([] {
            auto engine = std::make_unique<GameEngine>();
            std::ifstream in(std::string(KDX_GAME_DIR) + "/Scenarios/kessick.scn", std::ios::binary);
            InDemoFolder home;
            engine->Units::New(in);
            return engine;
        });
        demo_window->View().SetZoom(1, 0, 0);
        GameEngine& battle = demo_window->Engine();
        for (int c = 0; c < battle.Width() && stack.column < 0; ++c)
            for (int r = 0; r < battle.Height() && stack.column < 0; ++r)
                if (battle.TopUnitSide(c, r) == battle.SideToMove() && battle.Stack(c, r).Length() >= 2)
                    stack = HexCoor(c, r);
    }
    hex = stack;
    return *demo_window;
}

// To Top of Stack of the second counter, the same selection made in the window
// before each: from the window (the frame, the redraw of the hex and the panel), or
// the engine form alone.
void ToTopOfStack(benchmark::State& state, bool window)
{
    HexCoor hex;
    CommandWindow& w = DemoWindow(hex);
    if (hex.column < 0) {
        state.SkipWithError("the demo has no stack of two");
        return;
    }
    for (auto _ : state) {
        const int row = 1;
        w.SetHexRange(hex.column, hex.row, &row, 1);
        const int position = 2;
        if (window)
            w.OnCommand(UnitsMenu::ID_TO_TOP);
        else
            benchmark::DoNotOptimize(w.Engine().ToTopOfStack(hex.column, hex.row, &position, 1));
    }
}
void CommandFromWindow(benchmark::State& state) { ToTopOfStack(state, true); }
BENCHMARK(CommandFromWindow)->Unit(benchmark::kMicrosecond);
void CommandEngineForm(benchmark::State& state) { ToTopOfStack(state, false); }
BENCHMARK(CommandEngineForm)->Unit(benchmark::kMicrosecond);

// ---- a computer phase ----

// The A/I menu's layer over the demo, with the phase end left to the caller.
using AIWindow = WithoutFiles<AIMenu>;
std::unique_ptr<AIWindow> ai_window;

// The demo as a battle just begun, written once.
const std::string& DemoBattle()
{
    static std::string text;
    if (text.empty()) {
        InDemoFolder home;
        Control engine;
        // A new battle draws from the generators (command checks at the start).
        SeedTestRun(7);
        std::ifstream in(std::string(KDX_GAME_DIR) + "/Scenarios/kessick.scn", std::ios::binary);
        TextString report;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        List<HexCoor> hexes;
        engine.New(in, report, arrivals, released, hexes);
        std::ostringstream out;
        engine.Write(out);
        text = out.str();
    }
    return text;
}

// The demo read and handed to the computer, which plans with the generators: both
// seeded, so that every iteration and every run plays the same phase.
void ReadDemo(Control& engine)
{
    SeedTestRun(7);
    std::istringstream in(DemoBattle());
    InDemoFolder home;
    if (!engine.Read(in, false))
        std::abort();
    engine.SetFull(engine.SideToMove(), false);
}

// An engine made in the demo folder (its data file for the computer), the demo read.
std::unique_ptr<Control> NewDemoEngine()
{
    std::unique_ptr<Control> engine = [] {
        InDemoFolder home;
        return std::make_unique<Control>();
    }();
    ReadDemo(*engine);
    return engine;
}

// Every step of the machine until no action is left.
void PlayPhase(AIStep& step)
{
    step.ResumeAI();
    while (step.AICallback() == AIStep::Tick::Stepped) {
    }
}

// The first Movement Phase of the side to move under the computer, headless:
// every step of the machine until no action is left.
void ComputerPhaseHeadless(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<Control> engine = NewDemoEngine();
        SeedTestRun(7);
        AIStep step(*engine);
        state.ResumeTiming();
        PlayPhase(step);
    }
}
BENCHMARK(ComputerPhaseHeadless)->Unit(benchmark::kMillisecond);

// The battle the headless phase ends with, played once.
const std::string& HeadlessPhaseResult()
{
    static std::string text;
    if (text.empty()) {
        const std::unique_ptr<Control> engine = NewDemoEngine();
        SeedTestRun(7);
        AIStep step(*engine);
        PlayPhase(step);
        std::ostringstream out;
        engine->Write(out);
        text = out.str();
    }
    return text;
}

// The same phase in the offscreen window at Top Speed with results on the map:
// timer 1 paces the steps, the view and the panel draw what changed once a frame,
// the last frame included. `gap_ms` is the longest time the event loop went
// unserved (a 1 ms timer's longest wait); `steps` the steps of the phase;
// `as_headless` 1 when the window's battle at the end equals the headless one's,
// so that the two timings are of the same play.
void ComputerPhaseInWindow(benchmark::State& state)
{
    if (!ai_window) {
        auto old = ApplWindow::SetEngineFactory([] {
            InDemoFolder home;
            return std::make_unique<GameEngine>();
        });
        ai_window = std::make_unique<AIWindow>(false, 0);
        ApplWindow::SetEngineFactory(old);
        ai_window->Create();
        ai_window->resize(1280, 800);
        ai_window->show();
        ai_window->View().SetBeep(false);
    }
    AIWindow& w = *ai_window;
    OptionRegistry::SetValue("onmap", 1);
    OptionRegistry::SetValue("sound", 0);
    const uint32_t saved = Global_IsAI;
    Global_IsAI = 0;
    double longest = 0;
    const int first = w.StepsTaken();
    // Every iteration starts from the same view: the steps scroll the map to
    // follow the moves, and a view left where the last phase ended would make the
    // next one scroll back.
    ReadDemo(w.Engine());
    const int x = w.View().XPos();
    const int y = w.View().YPos();
    for (auto _ : state) {
        state.PauseTiming();
        ReadDemo(w.Engine());
        _isai[w.Engine().SideToMove()] = true;
        w.View().ScrollTo(x, y);
        w.View().Redraw();
        SeedTestRun(7);
        QElapsedTimer clock;
        qint64 last = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, static_cast<double>(now - last));
            last = now;
        });
        state.ResumeTiming();
        clock.start();
        probe.start();
        w.ResumeAI();
        // Until the last frame of the steps is drawn.
        while (w.IsArmed() || w.InStep() || w.FrameHeld())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, static_cast<double>(clock.elapsed() - last));
        probe.stop();
    }
    Global_IsAI = saved;
    std::ostringstream played;
    w.Engine().Write(played);
    state.counters["as_headless"] = played.str() == HeadlessPhaseResult() ? 1 : 0;
    state.counters["gap_ms"] = longest;
    state.counters["steps"] = double(w.StepsTaken() - first) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(ComputerPhaseInWindow)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, KDX_GAME_COPY, [] {
        // Every window ends (writing its settings) before any is deleted: a
        // window's deletion clears the settings all of them share.
        if (window)
            window->Destroy();
        if (guns_window)
            guns_window->Destroy();
        if (demo_window)
            demo_window->Destroy();
        if (ai_window)
            ai_window->Destroy();
        window.reset();
        guns_window.reset();
        demo_window.reset();
        ai_window.reset();
    });
}
