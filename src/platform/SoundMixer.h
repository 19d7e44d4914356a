#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/WaveFile.h"

// The output every sound is mixed into: 2 channels of 16 bits, 22050 frames a second.
constexpr int kMixRate = 22050;
constexpr int kMixChannels = 2;

// One playing sound: a ring of a few seconds of the file's own bytes, refilled by
// one thread (the producer: the first fill and the worker's refills) and played by
// the mixer (the consumer). The free space is what the mixer consumed since the
// last fill; equal cursors alone could not tell a full ring from an empty one,
// and a stalled output would lose unplayed sound.
class SoundVoice
{
  public:
    // The ring holds `ring_frames` whole frames. A looping voice plays the ring
    // round and round; one that does not stops at the ring's end.
    SoundVoice(const WaveFormat& format, uint32_t ring_frames, bool looping);

    const WaveFormat& Format() const { return format_; }
    uint32_t RingBytes() const { return uint32_t(ring_.size()); }

    // Producer side. The free bytes start at the write offset and may wrap round
    // the ring's end; Commit hands them back to the mixer and moves the offset.
    uint32_t FreeBytes() const { return consumed_.load(std::memory_order_acquire); }
    uint32_t WriteOffset() const { return write_; }
    uint8_t* Ring() { return ring_.data(); }
    void Commit(uint32_t bytes);
    // Plays on to the ring's end and stops there.
    void EndLooping() { looping_.store(false, std::memory_order_release); }
    bool Playing() const { return playing_.load(std::memory_order_acquire); }

    // Consumer side: adds `frames` output frames of this sound to `sum`
    // (interleaved left and right). When no unplayed sound is in the ring it adds
    // silence and holds its place, so the sound comes later, never skipped or
    // repeated.
    void MixInto(int32_t* sum, int frames);

  private:
    // Takes the next frame into `left` and `right`; false when none is there yet
    // or the sound has ended.
    bool NextFrame(int32_t& left, int32_t& right, uint32_t& available, uint32_t& used);
    bool AtEnd();
    void MixDirect(int32_t* sum, int frames);
    void MixResampled(int32_t* sum, int frames);
    void Published(uint32_t& used);

    WaveFormat format_;
    uint32_t frame_bytes_;
    std::vector<uint8_t> ring_;
    std::atomic<uint32_t> consumed_;
    std::atomic<bool> looping_;
    std::atomic<bool> playing_{true};
    uint32_t write_ = 0; // producer only
    uint32_t read_ = 0;  // mixer only
    // Linear resampler (mixer only): output falls `phase_ / kMixRate` of the way
    // from frame a to frame b; `pending_` frames are still to be taken in.
    int32_t a_[2] = {0, 0};
    int32_t b_[2] = {0, 0};
    uint32_t phase_ = 0;
    uint32_t pending_ = 2;
};

// Sums every playing voice. Render runs on the output's thread and holds only the
// mixer's own short lock, never the player's list lock, under which files are read.
class SoundMixer
{
  public:
    void Add(SoundVoice* voice);
    // After Remove returns the mixer no longer touches the voice.
    void Remove(SoundVoice* voice);
    // Writes `frames` interleaved stereo frames: the plain sum of every voice,
    // saturated to 16 bits.
    void Render(int16_t* out, int frames);

  private:
    static constexpr int kChunk = 512;
    std::mutex mutex_;
    std::vector<SoundVoice*> voices_;
    int32_t sum_[kChunk * kMixChannels];
};
