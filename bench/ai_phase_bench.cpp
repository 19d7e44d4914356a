// A whole computer phase, from its start (the phase advance with the rules'
// between-phase work and the computer's phase start) until no action is left
// and all reaction fire is resolved, with the path time limits off:
// - the demo battle, both sides' movement phases early (turn 2), in contact
//   (turn 5) and late (turn 10), from battles saved by a seeded self-play;
// - a generated 200 x 200 battle of 600 counters: each side's first movement
//   phase and one after contact (turn 2).
// Where the time goes is counted through the engine's profiling sink and shown
// as user counters per phase: the between-phase work, planning, movement
// decisions, path searches (count, total, longest), spotting updates, reaction
// fire, fire and melee choice (times in ms; scopes nest, so a movement
// decision includes its path searches).

#include "../tools/selfplay/SelfPlay.h"
#include "BattleGenerator.h"

#include "foundation/Logging.h"
#include "foundation/ProfileSink.h"
#include "foundation/Startup.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace
{

namespace fs = std::filesystem;
using PhaseKey = std::tuple<int, int, int>; // turn, side, phase

struct Battles {
    std::string home;
    std::string scenario;
    // The battle as saved after each phase, by the phase that comes next.
    std::map<PhaseKey, std::string> before;
};

// Plays the scenario to `lastTurn` and keeps the battle saved before each phase.
void Record(Battles& battles, uint32_t seed, int lastTurn)
{
    _GameHomeDirectory = battles.home.c_str();
    SelfPlayOptions options;
    options.seed = seed;
    options.checks = false;
    options.lastTurn = lastTurn;
    Control engine;
    SelfPlay play(engine, options);
    play.SetPhaseLine([](const std::string& line) { std::fprintf(stderr, "recording: %s\n", line.c_str()); });
    play.SetAfterPhase([&] {
        // What the next phase is: advance a copy.
        Control next;
        std::istringstream in(play.Written());
        if (!next.Read(in, false) || !next.NextPhase())
            return;
        battles.before[{next.Turn(), next.SideToMove(), next.CurrentPhase()}] = play.Written();
    });
    std::istringstream in(battles.scenario);
    if (!play.Start(in) || !play.Play())
        std::fprintf(stderr, "ai_phase_bench: recording stopped: %s\n", play.Failure().c_str());
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Battles& Demo()
{
    static Battles battles = [] {
        Battles b;
        b.home = KDX_GAME_DIR;
        b.scenario = FileText(b.home + "/Scenarios/kessick.scn");
        Record(b, 1, 10);
        return b;
    }();
    return battles;
}

Battles& Large()
{
    static Battles battles = [] {
        Battles b;
        const fs::path folder = fs::temp_directory_path() / "kdx_ai_phase_bench";
        const BattleGenOptions options = BattleFolderOptions(1863);
        const std::string data = GeneratedParameterData(KDX_GAME_DIR, options.maxVisibility);
        Count battle;
        GenerateBattle(battle, options, data);
        std::string why;
        if (!WriteBattleFolder(battle, data, folder.string(), options.name, why))
            std::fprintf(stderr, "ai_phase_bench: %s\n", why.c_str());
        fs::copy_file(fs::path(KDX_GAME_DIR) / "Data" / "main.ai", folder / "Data" / "main.ai",
                      fs::copy_options::overwrite_existing);
        b.home = folder.string();
        b.scenario = FileText(b.home + "/Scenarios/" + options.name + ".scn");
        Record(b, 1, 2);
        return b;
    }();
    return battles;
}

void Report(benchmark::State& state, const ProfileSink& sink, int64_t iterations)
{
    const double n = iterations > 0 ? static_cast<double>(iterations) : 1.0;
    for (int i = 0; i < ProfileSink::kEntries; ++i) {
        const ProfileEntry entry = static_cast<ProfileEntry>(i);
        const ProfileTally& tally = sink.Tally(entry);
        state.counters[std::string(ProfileSink::Name(entry)) + "_ms"] = tally.totalNs / 1e6 / n;
        if (entry == ProfileEntry::PathSearch) {
            state.counters["PathSearch_count"] = tally.count / n;
            state.counters["PathSearch_longest_ms"] = tally.longestNs / 1e6;
        }
    }
}

// One phase: the battle saved before it is read (untimed), then the phase
// advance, its between-phase work and every step until no action is left.
void PlayPhase(benchmark::State& state, Battles& battles, PhaseKey key, bool firstOfBattle)
{
    _GameHomeDirectory = battles.home.c_str();
    auto found = battles.before.find(key);
    if (!firstOfBattle && found == battles.before.end()) {
        state.SkipWithError("the recorded self-play did not reach this phase");
        return;
    }
    ProfileSink sink;
    int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetRandomSeed(1);
        auto engine = std::make_unique<Control>();
        engine->SetProfiling(&sink);
        std::istringstream in(firstOfBattle ? battles.scenario : found->second);
        bool read = false;
        if (!firstOfBattle)
            read = engine->Read(in, false);
        state.ResumeTiming();
        if (firstOfBattle) {
            TextString report;
            List<Units::Arrival> arrivals;
            List<int32_t> released;
            List<HexCoor> hexes;
            read = engine->New(in, report, arrivals, released, hexes, {AI::kFullControl, AI::kFullControl},
                               {false, false});
            engine->SetPathTimeLimit(0);
        }
        if (!read) {
            state.SkipWithError("the battle could not be read");
            break;
        }
        engine->SetPathTimeLimit(0);
        AIStep step(*engine);
        TextString report;
        if (!firstOfBattle)
            step.AdvanceNext(report);
        step.ResumeAI();
        for (int i = 0; i < 200000 && step.AICallback() == AIStep::Tick::Stepped; ++i)
            ++steps;
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    Report(state, sink, state.iterations());
    state.counters["steps"] = state.iterations() ? static_cast<double>(steps) / state.iterations() : 0.0;
}

void BM_DemoMovementPhase(benchmark::State& state)
{
    PlayPhase(state, Demo(), {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), MovementPhase},
              false);
}

// The first side's phase starts the battle; the second side's follows it.
void BM_LargeFirstMovementPhase(benchmark::State& state)
{
    Battles& large = Large();
    if (state.range(0) == 0) {
        PlayPhase(state, large, {1, 0, MovementPhase}, true);
        return;
    }
    PhaseKey second{0, 0, 0};
    for (const auto& [key, text] : large.before)
        if (std::get<0>(key) == 1 && std::get<2>(key) == MovementPhase)
            second = key;
    PlayPhase(state, large, second, false);
}

void BM_LargeMovementPhaseInContact(benchmark::State& state)
{
    PlayPhase(state, Large(), {2, static_cast<int>(state.range(0)), MovementPhase}, false);
}

} // namespace

BENCHMARK(BM_DemoMovementPhase)
    ->ArgsProduct({{2, 5, 10}, {0, 1}})
    ->ArgNames({"turn", "side"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFirstMovementPhase)->Arg(0)->Arg(1)->ArgName("second")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeMovementPhaseInContact)->Arg(0)->Arg(1)->ArgName("side")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    _GameHomeDirectory = KDX_GAME_DIR;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
