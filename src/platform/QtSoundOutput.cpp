/*
 * Plays the mixer's output on the default audio device, or keeps the mixer running silently when
 * that device fails. A QtSoundPump moved to its own thread creates and owns the QAudioSink there.
 * The sink pulls from a MixerDevice, whose every read renders fresh frames from the mixer. Start
 * blocks until Open has run on that thread. If the sink later stops with an error, DeviceFailed
 * switches to a SilentSoundOutput under a mutex. Stop closes the sink on its thread, joins the
 * thread, then stops any silent output.
 */
#include "platform/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include "foundation/Logging.h"

// The device the sink pulls from: every read is mixed on the spot.
class MixerDevice : public QIODevice
{
  public:
    explicit MixerDevice(SoundMixer& mixer) : mixer_(mixer) {}
    bool isSequential() const override { return true; }
    // Frames are made on demand and never run out, so a fixed 1 MiB is always reported as ready.
    qint64 bytesAvailable() const override { return 1 << 20; }

  protected:
    qint64 readData(char* data, qint64 max) override
    {
        // Whole frames only: with 2 channels, max 4098 gives 1024 frames, 4096 bytes are returned,
        // and the last 2 bytes are left unwritten.
        const int frames = int(max / (kMixChannels * 2));
        mixer_.Render(reinterpret_cast<int16_t*>(data), frames);
        return qint64(frames) * kMixChannels * 2;
    }
    // The device is read-only, so every write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    SoundMixer& mixer_;
};

// Lives on the output's thread: opens and closes the sink there, and watches it.
class QtSoundPump : public QObject
{
  public:
    QtSoundPump(QtSoundOutput& output, SoundMixer& mixer) : output_(output), device_(mixer) {}

    bool Open()
    {
        QAudioFormat format;
        format.setSampleRate(kMixRate);
        format.setChannelCount(kMixChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format))
            return false;
        // Parented to the pump, so the sink lives on the pump's thread and is created there.
        sink_ = new QAudioSink(device, format, this);
        // About 100 ms in the device: short enough for effects to start on time.
        sink_->setBufferSize(kMixRate / 10 * kMixChannels * 2);
        // closing_ keeps the stop made by Close from being reported as a device failure.
        QObject::connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError && !closing_)
                output_.DeviceFailed();
        });
        // The device must be open before the sink starts pulling from it.
        device_.open(QIODevice::ReadOnly);
        sink_->start(&device_);
        return sink_->error() == QAudio::NoError;
    }

    void Close()
    {
        closing_ = true;
        if (sink_)
            sink_->stop();
        delete sink_;
        sink_ = nullptr;
        device_.close();
    }

  private:
    QtSoundOutput& output_;
    MixerDevice device_;
    QAudioSink* sink_ = nullptr;
    bool closing_ = false;
};

QtSoundOutput::QtSoundOutput() = default;

QtSoundOutput::~QtSoundOutput() { Stop(); }

bool QtSoundOutput::Start(SoundMixer& mixer)
{
    mixer_ = &mixer;
    pump_ = new QtSoundPump(*this, mixer);
    pump_->moveToThread(&thread_);
    thread_.start();
    bool opened = false;
    // The blocking call runs Open on thread_ and waits for it, so `opened` can be a local captured
    // by reference.
    QMetaObject::invokeMethod(pump_, [this, &opened] { opened = pump_->Open(); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        Stop();
        return false;
    }
    return true;
}

void QtSoundOutput::DeviceFailed()
{
    // DeviceFailed runs on the pump thread; the mutex orders it against the reset of silent_ in
    // Stop.
    std::lock_guard<std::mutex> lock(silent_mutex_);
    // Only the first failure switches to silent output, and never before Start has set a mixer.
    if (silent_ || !mixer_)
        return;
    // A notice, as when no device starts: it goes to the engine log, not the error log.
    logit(LOG_ENGINE, false, LOG_NOTICE, 800, __FILE__, __LINE__, "QtSoundOutput::DeviceFailed",
          "The audio device failed; sounds play silently");
    silent_ = std::make_unique<SilentSoundOutput>();
    silent_->Start(*mixer_);
    fell_silent_ = true;
}

void QtSoundOutput::Stop()
{
    if (pump_) {
        // The sink belongs to the pump thread, so it is closed there before the thread is quit,
        // joined and the pump deleted.
        QMetaObject::invokeMethod(pump_, [this] { pump_->Close(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        delete pump_;
        pump_ = nullptr;
    }
    std::lock_guard<std::mutex> lock(silent_mutex_);
    if (silent_)
        silent_->Stop();
    silent_.reset();
}
