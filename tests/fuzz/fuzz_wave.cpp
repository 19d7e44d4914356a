// WAVE files. A refused file says why; an accepted one hands out exactly its
// whole frames, and mixing them from a ring stays inside every buffer whatever
// the format.

#include "FuzzSupport.h"
#include "platform/SoundMixer.h"
#include "platform/WaveFile.h"

#include <fstream>
#include <vector>

namespace
{
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    g_path = (std::filesystem::temp_directory_path() / ("kdx-fuzz-wave-" + std::to_string(getpid()) + ".wav")).string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    WaveFile wave;
    if (int error = wave.Open(g_path); error != 0) {
        FUZZ_CHECK(!wave.Reason().empty());
        return 0;
    }
    const WaveFormat& format = wave.Format();
    FUZZ_CHECK(format.channels >= 1 && format.channels <= 2);
    FUZZ_CHECK(format.rate >= 8000 && format.rate <= 96000);
    FUZZ_CHECK(wave.DataBytes() <= size);
    if (format.format_tag != WaveFormat::kPcm)
        return 0;
    FUZZ_CHECK(format.bits == 8 || format.bits == 16);
    FUZZ_CHECK(wave.DataBytes() % format.FrameBytes() == 0);

    // The first 10 ms into a ring, then mixed out in odd pieces past the ring's end.
    const uint32_t frames = format.rate / 100;
    SoundVoice voice(format, frames, false);
    const long got = wave.Read(voice.FreeBytes(), voice.Ring());
    FUZZ_CHECK(got >= 0 && uint32_t(got) == std::min(voice.FreeBytes(), wave.DataBytes()));
    voice.Commit(voice.FreeBytes());
    SoundMixer mixer;
    mixer.Add(&voice);
    std::vector<int16_t> out(2 * 331);
    for (int piece = 0; piece < 4; ++piece)
        mixer.Render(out.data(), 331);
    FUZZ_CHECK(!voice.Playing()); // the ring is shorter than what was mixed
    while (wave.DataLeft() > 0) {
        uint8_t rest[4096];
        FUZZ_CHECK(wave.Read(sizeof rest, rest) > 0);
    }
    return 0;
}
