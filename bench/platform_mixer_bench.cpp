// The sound mixer's cost: one second of output with 1, 8 and 32 sounds playing,
// one of them at 11025 Hz so that the resampler runs too. The goal is 32 sounds
// under 1 % of one core, that is mixing at least 100 times faster than real time:
// "times_real_time" says how many seconds of sound one second of one core mixes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/SoundMixer.h"

namespace
{

std::unique_ptr<SoundVoice> Voice(uint16_t channels, uint32_t rate, int seed)
{
    WaveFormat format;
    format.format_tag = WaveFormat::kPcm;
    format.channels = channels;
    format.rate = rate;
    format.bits = 16;
    auto voice = std::make_unique<SoundVoice>(format, rate * 4, true);
    // Fill the ring as the first fill would: loud, busy sound.
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    uint8_t* ring = voice->Ring();
    for (uint32_t i = 0; i < voice->RingBytes(); ++i) {
        state = state * 1664525u + 1013904223u;
        ring[i] = uint8_t(state >> 24);
    }
    voice->Commit(voice->FreeBytes());
    return voice;
}

void MixOneSecond(benchmark::State& state)
{
    const int sounds = int(state.range(0));
    std::vector<std::unique_ptr<SoundVoice>> voices;
    SoundMixer mixer;
    voices.push_back(Voice(1, 11025, 0));
    for (int i = 1; i < sounds; ++i)
        voices.push_back(Voice(i % 2 ? 2 : 1, kMixRate, i));
    for (auto& voice : voices)
        mixer.Add(voice.get());
    constexpr int kPull = 1024; // what an audio output asks for at a time
    std::vector<int16_t> out(kPull * kMixChannels);
    for (auto _ : state) {
        for (int done = 0; done < kMixRate; done += kPull) {
            mixer.Render(out.data(), std::min(kPull, kMixRate - done));
            benchmark::DoNotOptimize(out.data());
        }
        state.PauseTiming();
        for (auto& voice : voices)
            voice->Commit(voice->FreeBytes()); // the worker's refill
        state.ResumeTiming();
    }
    state.counters["times_real_time"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(MixOneSecond)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
