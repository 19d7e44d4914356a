#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/SoundMixer.h"

// Where the mixed sound goes. An output pulls frames from the mixer on its own
// thread (or, for tests, when told to) from Start until Stop.
class SoundOutput
{
  public:
    virtual ~SoundOutput() = default;
    // False when the output cannot run; the player then falls back to a silent one.
    virtual bool Start(SoundMixer& mixer) = 0;
    // After Stop returns the mixer is not called any more.
    virtual void Stop() = 0;
};

// Pulls only when a test says so and keeps everything it pulled.
class ManualSoundOutput : public SoundOutput
{
  public:
    bool Start(SoundMixer& mixer) override;
    void Stop() override;
    // Mixes `frames` frames and appends them (left, right, left, ...) to the capture.
    void Pull(int frames);
    std::vector<int16_t> Capture() const;
    void ClearCapture();

  private:
    mutable std::mutex mutex_;
    SoundMixer* mixer_ = nullptr;
    std::vector<int16_t> capture_;
};

// Consumes the mix at the real rate and throws it away, so that without an audio
// device sounds still end, and notify, when they would have been heard out. The
// clock can be replaced; without its own thread the output moves only on Pump.
class SilentSoundOutput : public SoundOutput
{
  public:
    using Clock = std::function<std::chrono::nanoseconds()>;
    static std::chrono::nanoseconds SteadyClock();

    explicit SilentSoundOutput(Clock clock = SteadyClock, bool own_thread = true);
    ~SilentSoundOutput() override;

    bool Start(SoundMixer& mixer) override;
    void Stop() override;
    // Mixes every frame due since Start at 22050 frames a second; returns how many it mixed now.
    int64_t Pump();
    int64_t FramesConsumed() const { return consumed_.load(); }

  private:
    Clock clock_;
    bool own_thread_;
    std::mutex mutex_;
    SoundMixer* mixer_ = nullptr;
    std::chrono::nanoseconds start_{0};
    std::atomic<int64_t> consumed_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<int16_t> scratch_;
};
