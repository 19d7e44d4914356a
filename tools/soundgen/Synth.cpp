/*
 * Implements the integer primitives declared in Synth.h: a quarter-wave sine table built on first
 * use and read through quadrant symmetry, the conversion from frequency to phase step, the
 * low-pass coefficient, the buffer effects and a WAVE encoder. Echo and Fade change a buffer's
 * int32 samples in place. Normalized turns those samples into 16-bit values, which WaveBytes packs
 * after a 44-byte header.
 */
#include "Synth.h"

#include <algorithm>

namespace soundgen
{

namespace
{

// A quarter of a sine turn in 1024 steps, in Q15, from the odd polynomial
// x (1.5707963 - x^2 (0.6459640 - 0.0796926 x^2)) worked out in Q30.
struct SineTable {
    int32_t quarter[1025];
    SineTable()
    {
        constexpr int64_t c1 = 1686629713; // 1.5707963 * 2^30
        constexpr int64_t c3 = 693598342;  // 0.6459640 * 2^30
        constexpr int64_t c5 = 85568919;   // 0.0796926 * 2^30
        for (int i = 0; i <= 1024; ++i) {
            const int64_t x = int64_t(i) << 20; // Q30
            const int64_t x2 = x * x >> 30;
            int64_t t = c3 - (c5 * x2 >> 30);
            t = c1 - (t * x2 >> 30);
            const int64_t y = t * x >> 30;
            // Rounds from Q30 to Q15. The clamp is needed at i = 1024, where the polynomial gives
            // about 1.0045, which is 32915 before clamping.
            quarter[i] = int32_t(std::min<int64_t>((y + (1 << 14)) >> 15, 32767));
        }
    }
};

const SineTable& Table()
{
    static const SineTable table;
    return table;
}

} // namespace

int32_t Sine(uint32_t phase)
{
    // The top two bits of the 12-bit index pick the quadrant. Quadrants 1 and 3 read the table
    // mirrored, and its 1025th entry lets within = 0 read q[1024].
    const uint32_t index = phase >> 20; // 4096 steps a turn
    const uint32_t within = index & 1023;
    const int32_t* q = Table().quarter;
    switch (index >> 10) {
    case 0: return q[within];
    case 1: return q[1024 - within];
    case 2: return -q[within];
    default: return -q[1024 - within];
    }
}

uint32_t PhaseStep(int64_t millihertz)
{
    // For example, 440 Hz is 440000, which gives 440000 * 2^32 / 22050000, about 85.7 million per
    // sample.
    return uint32_t((millihertz << 32) / (int64_t(kRate) * 1000));
}

LowPass::LowPass(int hertz)
{
    // a = 2 pi f / rate, with pi as 355/113, kept below 1.
    a_ = std::min<int64_t>(int64_t(hertz) * 2 * 355 * 32768 / (113 * int64_t(kRate)), 32767);
}

void Buffer::Echo(int delay_ms, int32_t gain_q15, int repeats)
{
    const size_t delay = size_t(Ms(delay_ms)) * channels_;
    // Every repeat copies the dry signal, so echoes never feed back; repeat r is scaled by
    // gain_q15 to the power r.
    const std::vector<int32_t> dry = data_;
    int64_t gain = gain_q15;
    for (int r = 1; r <= repeats; ++r) {
        const size_t shift = delay * r;
        for (size_t i = shift; i < data_.size(); ++i)
            data_[i] += int32_t(dry[i - shift] * gain >> 15);
        gain = gain * gain_q15 >> 15;
    }
}

void Buffer::Fade(int in_ms, int out_ms)
{
    const int frames = Frames();
    const int in = std::min(Ms(in_ms), frames), out = std::min(Ms(out_ms), frames);
    for (int f = 0; f < frames; ++f) {
        // A fade-in reaches zero only at frame 0, and a fade-out only at the last frame.
        // Overlapping fades multiply. A zero length never divides, because its test is then never
        // true.
        int64_t gain = 32768;
        if (f < in)
            gain = gain * f / in;
        if (f >= frames - out)
            gain = gain * (frames - 1 - f) / out;
        for (int c = 0; c < channels_; ++c)
            data_[size_t(f) * channels_ + c] = int32_t(data_[size_t(f) * channels_ + c] * gain >> 15);
    }
}

std::vector<int16_t> Buffer::Normalized(int32_t peak) const
{
    // Starting at 1 keeps a silent buffer from dividing by zero, so it comes out all zeros.
    int64_t loudest = 1;
    for (int32_t v : data_)
        loudest = std::max<int64_t>(loudest, v < 0 ? -int64_t(v) : v);
    std::vector<int16_t> out(data_.size());
    for (size_t i = 0; i < data_.size(); ++i)
        out[i] = int16_t(int64_t(data_[i]) * peak / loudest);
    return out;
}

std::vector<uint8_t> WaveBytes(int channels, int rate, const std::vector<int16_t>& samples)
{
    const uint32_t data = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out(44 + size_t(data));
    size_t at = 0;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = uint8_t(v >> (8 * i));
    };
    auto tag = [&](const char* id) {
        for (int i = 0; i < 4; ++i)
            out[at++] = uint8_t(id[i]);
    };
    tag("RIFF");
    // The RIFF size is the file length minus 8: 36 header bytes after it plus the data.
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels * 2), 4);
    put(uint32_t(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (int16_t s : samples)
        put(uint16_t(s), 2);
    return out;
}

} // namespace soundgen
