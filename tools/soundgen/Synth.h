#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Integer sound synthesis for the sound generator. Everything is whole-number
// arithmetic with our own sine table and noise, so that the same seed gives the
// same bytes on every machine and compiler.
namespace soundgen
{

constexpr int kRate = 22050;

// Milliseconds to samples.
constexpr int Ms(int ms) { return int(int64_t(ms) * kRate / 1000); }

// Sine of a 32-bit phase (a full turn is 2^32), in Q15.
int32_t Sine(uint32_t phase);
// The phase step of a frequency given in thousandths of a hertz.
uint32_t PhaseStep(int64_t millihertz);

// xorshift32: a small generator of its own, seeded per sound.
class Noise
{
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // -32768 .. 32767
    int32_t Sample() { return int32_t(Next() >> 16) - 32768; }
    // lo .. hi inclusive
    int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }

  private:
    uint32_t state_;
};

// One-pole low-pass filter; the cutoff is in hertz.
class LowPass
{
  public:
    explicit LowPass(int hertz);
    int32_t operator()(int32_t x)
    {
        y_ += (int64_t(x) - y_) * a_ / 32768;
        return int32_t(y_);
    }

  private:
    int64_t a_;
    int64_t y_ = 0;
};

// A band of noise: the difference of two low-passes.
class BandPass
{
  public:
    BandPass(int low_hertz, int high_hertz) : low_(low_hertz), high_(high_hertz) {}
    int32_t operator()(int32_t x) { return high_(x) - low_(x); }

  private:
    LowPass low_, high_;
};

// An exponential decay in Q30 that loses a factor e every `samples` samples.
class Decay
{
  public:
    explicit Decay(int samples) : step_((int64_t(1) << 30) - (int64_t(1) << 30) / std::max(samples, 1)) {}
    // The current level in Q15, then one step down.
    int32_t operator()()
    {
        const int32_t now = int32_t(level_ >> 15);
        level_ = level_ * step_ >> 30;
        return now;
    }

  private:
    int64_t step_;
    int64_t level_ = int64_t(1) << 30;
};

// A sound being made: int32 samples, mono or interleaved stereo.
class Buffer
{
  public:
    Buffer(int channels, int samples) : channels_(channels), data_(size_t(channels) * samples, 0) {}
    int Channels() const { return channels_; }
    int Frames() const { return int(data_.size() / channels_); }
    // Adds `value` at `frame` with a left and right gain in Q15 (a mono buffer takes the left one).
    void Add(int frame, int32_t value, int32_t left = 32768, int32_t right = 32768)
    {
        if (frame < 0 || frame >= Frames())
            return;
        if (channels_ == 1) {
            data_[frame] += int32_t(int64_t(value) * left >> 15);
        } else {
            data_[2 * frame] += int32_t(int64_t(value) * left >> 15);
            data_[2 * frame + 1] += int32_t(int64_t(value) * right >> 15);
        }
    }
    // Adds delayed, quieter copies of the whole buffer (an echo from woods and hills).
    void Echo(int delay_ms, int32_t gain_q15, int repeats);
    // Fades the last `ms` out to silence and the first `in_ms` in.
    void Fade(int in_ms, int out_ms);
    // Scales so that the loudest sample is `peak` and returns the 16-bit samples.
    std::vector<int16_t> Normalized(int32_t peak) const;

  private:
    int channels_;
    std::vector<int32_t> data_;
};

// The bytes of a plain WAVE file: a 16-byte PCM "fmt " chunk and the "data" chunk.
std::vector<uint8_t> WaveBytes(int channels, int rate, const std::vector<int16_t>& samples);

} // namespace soundgen
