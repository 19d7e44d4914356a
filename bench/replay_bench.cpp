// The replay of a whole recorded battle: a seeded self-play of the demo
// recorded through the broadcast hooks (phases driven as the Turn menu drives
// them) and replayed headless into a fresh engine, without the delays a window
// waits. Counters: the records, the time per kind (count and mean), the share of
// the spotting updates, and the whole battle (message s) read from the record
// against the same battle read from its text as a saved battle.

#include "../tests/multiplayer/RecordedPlay.h"

#include "foundation/Logging.h"
#include "foundation/ProfileSink.h"
#include "foundation/Startup.h"
#include "multiplayer/HeadlessWindow.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/ReplayStepper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

namespace
{

struct Recording {
    std::string log;
    std::string first_battle; // the text of the first record's battle
};

const Recording& Demo()
{
    static Recording recording = [] {
        Recording r;
        _GameHomeDirectory = KDX_GAME_DIR;
        std::ifstream in(std::string(KDX_GAME_DIR) + "/Scenarios/kessick.scn", std::ios::binary);
        std::ostringstream scenario;
        scenario << in.rdbuf();
        RecordedSelfPlay play(1);
        std::string failure;
        if (!play.Play(scenario.str(), failure))
            std::fprintf(stderr, "replay_bench: recording stopped: %s\n", failure.c_str());
        r.log = play.Log();
        std::istringstream records(r.log);
        std::string first;
        if (ReadRecord(records, first) == RecordRead::Record && first.size() > 3)
            r.first_battle = first.substr(first.find('\n') + 1);
        return r;
    }();
    return recording;
}

void WholeReplay(benchmark::State& state)
{
    const Recording& recording = Demo();
    _GameHomeDirectory = KDX_GAME_DIR;
    std::map<char, std::pair<int64_t, int64_t>> kinds; // count, ns
    ProfileSink sink;
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Control>();
        engine->SetProfiling(&sink);
        ModeState mode;
        HeadlessWindow window(*engine);
        MessageReader reader(mode, *engine, window);
        ReplayStepper replay(mode, reader);
        replay.Start(std::make_unique<std::istringstream>(recording.log));
        state.ResumeTiming();
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const ReplayStepper::Step step = replay.Next();
            const auto ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            if (step.ended)
                break;
            if (step.error) {
                state.SkipWithError(("a record was refused: " + step.reason).c_str());
                break;
            }
            auto& [count, total] = kinds[step.kind];
            ++count;
            total += ns;
            ++records;
        }
    }
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["records"] = records / n;
    int64_t all_ns = 0;
    for (const auto& [kind, tally] : kinds) {
        const std::string name(1, kind);
        state.counters[name + "_count"] = tally.first / n;
        state.counters[name + "_mean_us"] = tally.first ? tally.second / 1e3 / tally.first : 0;
        all_ns += tally.second;
    }
    const ProfileTally& spotting = sink.Tally(ProfileEntry::Spotting);
    state.counters["Spotting_ms"] = spotting.totalNs / 1e6 / n;
    state.counters["Spotting_share"] = all_ns > 0 ? static_cast<double>(spotting.totalNs) / all_ns : 0;
}
BENCHMARK(WholeReplay)->Unit(benchmark::kMillisecond);

// The whole-battle record alone, read as the replay reads it (a scratch engine
// first, then the battle), against the same battle read as a saved battle.
void BattleRecord(benchmark::State& state)
{
    const Recording& recording = Demo();
    _GameHomeDirectory = KDX_GAME_DIR;
    const std::string record = "s0\n" + recording.first_battle;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Control>();
        ModeState mode;
        mode.replaying = true;
        HeadlessWindow window(*engine);
        MessageReader reader(mode, *engine, window);
        state.ResumeTiming();
        if (!reader.ProcessMessage(MessageSource::File(), record).ok)
            state.SkipWithError("the battle record was refused");
    }
}
BENCHMARK(BattleRecord)->Unit(benchmark::kMillisecond);

void BattleFile(benchmark::State& state)
{
    const Recording& recording = Demo();
    _GameHomeDirectory = KDX_GAME_DIR;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Control>();
        std::istringstream in(recording.first_battle);
        state.ResumeTiming();
        if (!engine->Read(in, false))
            state.SkipWithError("the battle could not be read");
    }
}
BENCHMARK(BattleFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
