#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QThread>

#include "platform/SoundOutput.h"

class QtSoundPump;

// Plays the mix on the default audio device: a QAudioSink on a thread of its own
// pulls frames from the mixer. Without a device, or when the device fails later,
// it goes on as a silent output at the real rate, so sounds still end on time.
class QtSoundOutput : public SoundOutput
{
  public:
    QtSoundOutput();
    ~QtSoundOutput() override;

    // False when there is no audio device that takes 2 channels of 16 bits at 22050 Hz.
    bool Start(SoundMixer& mixer) override;
    void Stop() override;
    // Whether the device failed after starting and the output went silent.
    bool FellSilent() const { return fell_silent_.load(); }

  private:
    friend class QtSoundPump;
    void DeviceFailed();

    SoundMixer* mixer_ = nullptr;
    QThread thread_;
    QtSoundPump* pump_ = nullptr;
    std::mutex silent_mutex_;
    std::unique_ptr<SilentSoundOutput> silent_;
    std::atomic<bool> fell_silent_{false};
};
