/*
 * Drives a SoundMixer without an audio device. ManualSoundOutput renders only when Pull is called
 * and appends each block to a capture buffer. SilentSoundOutput renders into a scratch buffer that
 * is thrown away, as many frames as its clock says are due since Start; either its own 10 ms
 * thread or explicit Pump calls drive it. In both, Start stores the mixer and Stop clears it under
 * the mutex that every render also holds, so no render begins once Stop has returned.
 */
#include "platform/SoundOutput.h"

#include <algorithm>

bool ManualSoundOutput::Start(SoundMixer& mixer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    mixer_ = &mixer;
    return true;
}

void ManualSoundOutput::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    mixer_ = nullptr;
}

void ManualSoundOutput::Pull(int frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t at = capture_.size();
    // The new span is zero-filled first, so without a mixer the pulled frames are still recorded,
    // as silence; each frame takes kMixChannels samples.
    capture_.resize(at + size_t(frames) * kMixChannels, 0);
    if (mixer_)
        mixer_->Render(capture_.data() + at, frames);
}

std::vector<int16_t> ManualSoundOutput::Capture() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return capture_;
}

void ManualSoundOutput::ClearCapture()
{
    std::lock_guard<std::mutex> lock(mutex_);
    capture_.clear();
}

std::chrono::nanoseconds SilentSoundOutput::SteadyClock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

SilentSoundOutput::SilentSoundOutput(Clock clock, bool own_thread)
    : clock_(std::move(clock)), own_thread_(own_thread)
{
}

SilentSoundOutput::~SilentSoundOutput() { Stop(); }

bool SilentSoundOutput::Start(SoundMixer& mixer)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mixer_ = &mixer;
        // The start time and the consumed count are reset together, so counting of due frames
        // begins from zero on each Start.
        start_ = clock_();
        consumed_ = 0;
    }
    // Only one worker is made; a second Start while it runs just restarts the clock.
    if (own_thread_ && !thread_.joinable()) {
        stopping_ = false;
        thread_ = std::thread([this] {
            while (!stopping_.load()) {
                Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    return true;
}

void SilentSoundOutput::Stop()
{
    // The flag is set before the join, so the loop ends within one sleep.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    mixer_ = nullptr;
}

int64_t SilentSoundOutput::Pump()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!mixer_)
        return 0;
    const int64_t elapsed = (clock_() - start_).count();
    // Whole seconds and the remainder are scaled apart so that elapsed * kMixRate cannot overflow;
    // for 1.5e9 ns this gives kMixRate + 5e8 * kMixRate / 1e9, that is 1.5 * kMixRate frames,
    // rounded down.
    const int64_t due = elapsed / 1000000000 * kMixRate + elapsed % 1000000000 * kMixRate / 1000000000;
    // Negative when the clock reads earlier than before; then nothing is rendered and 0 is
    // returned.
    const int64_t frames = due - consumed_.load();
    constexpr int kStep = 4096;
    scratch_.resize(kStep * kMixChannels);
    for (int64_t done = 0; done < frames;) {
        // Rendering in steps of at most 4096 keeps scratch_ at a fixed size; 10000 due frames go
        // as 4096, 4096 and 1808.
        const int n = int(std::min<int64_t>(kStep, frames - done));
        mixer_->Render(scratch_.data(), n);
        done += n;
    }
    if (frames > 0)
        consumed_ += frames;
    return std::max<int64_t>(frames, 0);
}
