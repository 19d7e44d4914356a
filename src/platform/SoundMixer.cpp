/*
 * Mixes every playing sound into 16-bit stereo at kMixRate. Each SoundVoice reads raw file bytes
 * from its ring, puts 8-bit unsigned, 16-bit little-endian and 32-bit float samples on one 16-bit
 * scale and adds them to a 32-bit sum. A voice at the mix rate is copied frame for frame; any
 * other is linearly resampled. Played bytes are returned to the producer through consumed_ only
 * after they have been read. Render sums the voices in chunks under the mixer's lock and saturates
 * the result.
 */
#include "platform/SoundMixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{

int32_t Sample16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
// 8-bit samples are unsigned with 128 as silence; times 256 puts them on the 16-bit scale, so 0
// becomes -32768 and 255 becomes 32512.
int32_t Sample8(const uint8_t* p) { return (int32_t(p[0]) - 128) * 256; }

// A floating-point sample at full scale 1.0; louder ones are clipped and a
// value that is not a number is silence.
int32_t SampleFloat(const uint8_t* p)
{
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    const float value = std::bit_cast<float>(bits);
    // NaN is the only value not equal to itself.
    if (!(value == value))
        return 0;
    return int32_t(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

template <int Bits>
int32_t Sample(const uint8_t* p)
{
    if constexpr (Bits == 32)
        return SampleFloat(p);
    else if constexpr (Bits == 16)
        return Sample16(p);
    else
        return Sample8(p);
}

template <int Bits, int Channels>
void AddFrames(int32_t* sum, const uint8_t* source, int frames)
{
    constexpr int kBytes = Bits / 8;
    for (int i = 0; i < frames; ++i, source += kBytes * Channels, sum += 2) {
        const int32_t left = Sample<Bits>(source);
        // A mono sample goes to both output channels.
        const int32_t right = Channels == 1 ? left : Sample<Bits>(source + kBytes);
        sum[0] += left;
        sum[1] += right;
    }
}

// 32 bits are floating point: the reader refuses 32-bit integer samples.
void AddFrames(const WaveFormat& format, int32_t* sum, const uint8_t* source, int frames)
{
    // Any channel count other than 2 is read as mono.
    if (format.bits == 32)
        format.channels == 2 ? AddFrames<32, 2>(sum, source, frames) : AddFrames<32, 1>(sum, source, frames);
    else if (format.bits == 16)
        format.channels == 2 ? AddFrames<16, 2>(sum, source, frames) : AddFrames<16, 1>(sum, source, frames);
    else
        format.channels == 2 ? AddFrames<8, 2>(sum, source, frames) : AddFrames<8, 1>(sum, source, frames);
}

} // namespace

SoundVoice::SoundVoice(const WaveFormat& format, uint32_t ring_frames, bool looping)
    : format_(format), frame_bytes_(format.FrameBytes()),
      ring_(size_t(std::max<uint32_t>(ring_frames, 1)) * format.FrameBytes(), format.SilenceByte()),
      consumed_(uint32_t(ring_.size())), looping_(looping)
{
}

void SoundVoice::Commit(uint32_t bytes)
{
    // The sum is taken in 64 bits so write_ plus bytes cannot wrap before the modulo.
    write_ = uint32_t((uint64_t(write_) + bytes) % ring_.size());
    // Release pairs with the mixer's acquire load, so the filled bytes are visible before the
    // mixer counts them as available.
    consumed_.fetch_sub(bytes, std::memory_order_release);
}

bool SoundVoice::AtEnd()
{
    // A looping voice rewinds to the ring's start; any other stops playing and reports the end.
    if (looping_.load(std::memory_order_acquire)) {
        read_ = 0;
        return false;
    }
    playing_.store(false, std::memory_order_release);
    return true;
}

void SoundVoice::Published(uint32_t& used)
{
    // Played bytes become free for the producer only here, after they have been read.
    if (used)
        consumed_.fetch_add(used, std::memory_order_release);
    used = 0;
}

void SoundVoice::MixInto(int32_t* sum, int frames)
{
    if (format_.rate == uint32_t(kMixRate))
        MixDirect(sum, frames);
    else
        MixResampled(sum, frames);
}

void SoundVoice::MixDirect(int32_t* sum, int frames)
{
    const uint32_t size = RingBytes();
    // Bytes written and not yet played.
    uint32_t available = size - consumed_.load(std::memory_order_acquire);
    uint32_t used = 0;
    int done = 0;
    while (done < frames) {
        if (available == 0) {
            Published(used);
            // Returning the used bytes first lets a refill made meanwhile be seen before giving
            // up.
            available = size - consumed_.load(std::memory_order_acquire);
            if (available == 0)
                break; // underrun: the rest of this call is silence, the place is held
        }
        // A run is bounded by the available bytes, the bytes left to the ring's end and the frames
        // still wanted. For example, with 4-byte frames, read_ at 8000 of 8820, 2000 available and
        // 512 wanted: min(2000, 820) / 4 gives 205 frames.
        const int run = int(std::min<uint64_t>(std::min(available, size - read_) / frame_bytes_, frames - done));
        AddFrames(format_, sum + 2 * done, ring_.data() + read_, run);
        const uint32_t bytes = uint32_t(run) * frame_bytes_;
        read_ += bytes;
        available -= bytes;
        used += bytes;
        done += run;
        if (read_ == size && AtEnd())
            break;
    }
    Published(used);
}

bool SoundVoice::NextFrame(int32_t& left, int32_t& right, uint32_t& available, uint32_t& used)
{
    // At the ring's end a looping voice rewinds here and goes on; any other ends.
    if (read_ == RingBytes() && AtEnd())
        return false;
    if (available < frame_bytes_) {
        Published(used);
        available = RingBytes() - consumed_.load(std::memory_order_acquire);
        if (available < frame_bytes_)
            return false;
    }
    int32_t frame[2] = {0, 0};
    AddFrames(format_, frame, ring_.data() + read_, 1);
    left = frame[0];
    right = frame[1];
    read_ += frame_bytes_;
    available -= frame_bytes_;
    used += frame_bytes_;
    return true;
}

void SoundVoice::MixResampled(int32_t* sum, int frames)
{
    uint32_t available = RingBytes() - consumed_.load(std::memory_order_acquire);
    uint32_t used = 0;
    for (int i = 0; i < frames; ++i) {
        bool held = false;
        // pending_ starts at 2 so the first output has both a and b filled; each frame taken
        // shifts b into a.
        while (pending_ > 0) {
            int32_t left, right;
            if (!NextFrame(left, right, available, used)) {
                held = true;
                break;
            }
            a_[0] = b_[0];
            a_[1] = b_[1];
            b_[0] = left;
            b_[1] = right;
            --pending_;
        }
        // The sound may have ended while frames were being taken.
        if (!Playing())
            break;
        if (held)
            continue; // underrun: silence, the phase and the place are held
        const int32_t phase = int32_t(phase_);
        // At 11025 Hz the phase runs 0, 11025, then reaches 22050, taking one frame and going back
        // to 0, so each input frame gives one output at a and one halfway to b.
        sum[2 * i] += a_[0] + (b_[0] - a_[0]) * phase / kMixRate;
        sum[2 * i + 1] += a_[1] + (b_[1] - a_[1]) * phase / kMixRate;
        phase_ += format_.rate;
        pending_ = phase_ / kMixRate;
        phase_ %= kMixRate;
    }
    Published(used);
}

void SoundMixer::Add(SoundVoice* voice)
{
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.push_back(voice);
}

void SoundMixer::Remove(SoundVoice* voice)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Every entry for the voice is removed.
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void SoundMixer::Render(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int done = 0; done < frames;) {
        // sum_ holds only kChunk frames, so longer requests are mixed in pieces.
        const int n = std::min(kChunk, frames - done);
        std::memset(sum_, 0, sizeof(int32_t) * kMixChannels * n);
        for (SoundVoice* voice : voices_)
            if (voice->Playing())
                voice->MixInto(sum_, n);
        for (int i = 0; i < n * kMixChannels; ++i)
            out[kMixChannels * done + i] = int16_t(std::clamp(sum_[i], -32768, 32767));
        done += n;
    }
}
