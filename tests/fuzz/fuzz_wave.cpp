// WAVE files. A refused file says why; an accepted one hands out exactly its
// whole frames, and mixing them from a ring stays inside every buffer whatever
// the format.

#include "FuzzSupport.h"
#include "platform/SoundMixer.h"
#include "platform/WaveFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace
{
// The input goes into a file that lives in memory only, named through the
// process's own descriptor: no run leaves a file behind, however it ends.
int g_fd = -1;
std::string g_path;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietProcess();
    g_fd = memfd_create("kdx-fuzz-wave", MFD_CLOEXEC);
    FUZZ_CHECK(g_fd >= 0);
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ_CHECK(ftruncate(g_fd, 0) == 0);
    for (size_t done = 0; done < size;) {
        const ssize_t written = pwrite(g_fd, data + done, size - done, off_t(done));
        FUZZ_CHECK(written > 0);
        done += size_t(written);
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
    if (!format.Playable())
        return 0;
    FUZZ_CHECK(format.bits == 8 || format.bits == 16 || format.bits == 32);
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
