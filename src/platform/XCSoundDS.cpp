/*
 * Streams WAVE files through per-sound ring buffers that a mixer plays into an output. Play opens
 * and checks the file, sizes a ring from buffer_ and the sample rate, fills it once, hands the
 * voice to the mixer and then lists the entry. A worker thread calls RefillPass every refill_
 * period under list_mutex_ to top up each ring, dropping sounds that stopped playing or failed to
 * read. Notifications go out as posted Qt events, either when the file's data runs out or when the
 * finished sound is dropped. Destruction joins the worker before stopping the output and clearing
 * the list.
 */
#include "platform/XCSoundDS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "platform/QtSoundOutput.h"

#include <QCoreApplication>

namespace
{

// Builds one error line from the name, the reason and the code in hexadecimal; error 5 gives "name
// reason (error 0x5)".
std::string Describe(const char* file, const std::string& reason, int error)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%X", unsigned(error));
    return std::string(file) + " " + reason + " (error " + number + ")";
}

} // namespace

QEvent::Type SoundNotifyEvent::Type()
{
    // Function-local static, so the event type is registered on the first call only and every
    // later call returns that same value.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void SoundNotify::Post() const
{
    // Without a window the notification is dropped without any event.
    if (window)
        QCoreApplication::postEvent(window, new SoundNotifyEvent(message, first, second));
}

XCSoundDS::XCSoundDS(int buffer_seconds, int refill_seconds)
    : XCSoundDS(std::chrono::seconds(buffer_seconds), std::chrono::seconds(refill_seconds))
{
}

XCSoundDS::XCSoundDS(std::chrono::milliseconds buffer, std::chrono::milliseconds refill)
    : buffer_(buffer), refill_(refill)
{
}

XCSoundDS::~XCSoundDS()
{
    // The worker is joined first so that no RefillPass runs while the output and the sound list
    // are torn down.
    StopWorker();
    if (output_)
        output_->Stop();
    std::lock_guard<std::mutex> lock(list_mutex_);
    // Voices leave the mixer before their entries are destroyed, since the mixer was given raw
    // pointers from voice.get().
    for (auto& entry : sounds_)
        mixer_.Remove(entry->voice.get());
    sounds_.clear();
}

void XCSoundDS::LogError(const char* function, const std::string& text)
{
    logit(LOG_ERRORS, true, LOG_ERROR, 800, __FILE__, __LINE__, function, "%s", text.c_str());
}

void XCSoundDS::Create(std::unique_ptr<SoundOutput> output, bool start_worker)
{
    SetOutput(std::move(output));
    if (start_worker && !worker_.joinable()) {
        // StopWorker leaves stop_ true, which would end a newly started worker at once, so it is
        // reset first.
        stop_ = false;
        worker_ = std::thread(&XCSoundDS::Worker, this);
    }
}

void XCSoundDS::SetOutput(std::unique_ptr<SoundOutput> output)
{
    if (output_)
        output_->Stop();
    // A null output selects the Qt device output.
    output_ = output ? std::move(output) : std::make_unique<QtSoundOutput>();
    if (output_->Start(mixer_))
        return;
    // No audio device is no error: the game plays on without sound, and the notice
    // stays out of the error log, whose presence each new phase reports.
    logit(LOG_ENGINE, false, LOG_NOTICE, 800, __FILE__, __LINE__, "XCSoundDS::SetOutput",
          "No sound output could start; sounds play silently");
    // The silent fallback keeps output_ non-null, so Play keeps accepting sounds after a failed
    // start.
    output_ = std::make_unique<SilentSoundOutput>();
    output_->Start(mixer_);
}

int XCSoundDS::Play(const char* file, std::unique_ptr<SoundNotify> notify, bool notify_at_end_of_data)
{
    // Before Create there is no output, so nothing plays and 0 is returned.
    if (!output_)
        return 0;
    const char* name = file ? file : "";
    auto entry = std::make_unique<Entry>();
    if (int error = entry->reader.Open(ResolveGamePath(name)); error != 0) {
        LogError("XCSoundDS::Play", Describe(name, entry->reader.Reason(), error));
        return 0;
    }
    const WaveFormat& format = entry->reader.Format();
    if (!format.Playable()) {
        LogError("XCSoundDS::Play", Describe(name,
                                             "has format tag " + std::to_string(format.format_tag) +
                                                 ", which is not PCM and cannot be played",
                                             kWaveNotUsable));
        return 0;
    }
    // Whole frames, so that a frame is never split where the ring wraps.
    const uint64_t frames = uint64_t(format.rate) * uint64_t(buffer_.count()) / 1000;
    // The voice loops only when the file's data exceeds the ring; at 22050 Hz with a 4000 ms
    // buffer the ring holds 88200 frames, so with 4-byte frames a file over 352800 bytes streams
    // through it.
    const bool looping = uint64_t(entry->reader.DataBytes()) > frames * format.FrameBytes();
    try {
        entry->voice = std::make_unique<SoundVoice>(format, uint32_t(frames), looping);
    } catch (const std::bad_alloc&) {
        LogError("XCSoundDS::Play", Describe(name, "has no memory for its sound", kWaveNoMemory));
        return 0;
    }
    // next_id_ only advances on success, so failed plays use up no id.
    entry->id = next_id_;
    entry->notify = std::move(notify);
    entry->notify_at_end = notify_at_end_of_data;
    entry->name = name;
    // The first fill comes before the voice joins the mixer, so it never plays an empty ring; on
    // failure the entry and its notification are discarded.
    if (!Fill(*entry))
        return 0;
    mixer_.Add(entry->voice.get());
    {
        std::lock_guard<std::mutex> lock(list_mutex_);
        sounds_.push_back(std::move(entry));
    }
    return next_id_++;
}

bool XCSoundDS::Fill(Entry& entry)
{
    const char* name = entry.name.c_str();
    SoundVoice& voice = *entry.voice;
    // Free space may wrap, so it is written in two spans. With a 1000-byte ring, offset 800 and
    // 500 free, the first span is 200 bytes at the end and the second is 300 bytes at the start.
    const uint32_t free = voice.FreeBytes();
    if (free == 0)
        return true;
    const uint32_t size = voice.RingBytes();
    const uint32_t at = voice.WriteOffset();
    const uint32_t first = std::min(free, size - at);
    const uint32_t second = free - first;
    const uint8_t silence = voice.Format().SilenceByte();

    const long got = entry.reader.Read(first, voice.Ring() + at);
    if (got < 0) {
        LogError("XCSoundDS::Fill", Describe(name, "Error reading from wave file: " + entry.reader.Reason(),
                                             entry.reader.Error()));
        return false;
    }
    // A zero-byte read means the file has ended. The notification is posted once and reset, so
    // neither later fills nor RefillPass post it again.
    if (got == 0 && entry.notify_at_end && entry.notify) {
        entry.notify->Post();
        entry.notify.reset();
    }
    // Bytes the file did not supply become the format's silence byte, so a short read never leaves
    // old sound in the ring.
    std::memset(voice.Ring() + at + got, silence, first - uint32_t(got));
    if (second > 0) {
        const long more = entry.reader.Read(second, voice.Ring());
        if (more < 0) {
            LogError("XCSoundDS::Fill", Describe(name, "Error reading from wave file: " + entry.reader.Reason(),
                                                 entry.reader.Error()));
            return false;
        }
        std::memset(voice.Ring() + more, silence, second - uint32_t(more));
        // The file ended before the wrap: play the ring out to its end and stop.
        if (more == 0)
            voice.EndLooping();
    }
    // The whole free span is committed, padding included.
    voice.Commit(free);
    return true;
}

bool XCSoundDS::Stop(int id)
{
    std::lock_guard<std::mutex> lock(list_mutex_);
    auto found = std::find_if(sounds_.begin(), sounds_.end(), [id](const auto& entry) { return entry->id == id; });
    if (found == sounds_.end())
        return false;
    // Removed from the mixer before erasing. The notification is destroyed with the entry,
    // unposted.
    mixer_.Remove((*found)->voice.get());
    sounds_.erase(found);
    return true;
}

bool XCSoundDS::IsPlaying(int id)
{
    std::lock_guard<std::mutex> lock(list_mutex_);
    return std::any_of(sounds_.begin(), sounds_.end(), [id](const auto& entry) { return entry->id == id; });
}

int XCSoundDS::SoundCount()
{
    std::lock_guard<std::mutex> lock(list_mutex_);
    return int(sounds_.size());
}

void XCSoundDS::RefillPass()
{
    std::lock_guard<std::mutex> lock(list_mutex_);
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        Entry& entry = **it;
        // A sound stays only while its voice plays and its refill succeeds. Otherwise it leaves
        // the mixer, any notification it still holds is posted, and erase returns the next
        // iterator.
        if (entry.voice->Playing() && Fill(entry)) {
            ++it;
            continue;
        }
        mixer_.Remove(entry.voice.get());
        if (entry.notify)
            entry.notify->Post();
        it = sounds_.erase(it);
    }
}

void XCSoundDS::Worker()
{
    std::unique_lock<std::mutex> lock(stop_mutex_);
    // The predicate makes wait_for return true only once stop_ is set; a timeout with stop_ false
    // runs a pass. The lock is released during the pass so StopWorker can set stop_ meanwhile.
    while (!stop_event_.wait_for(lock, refill_, [this] { return stop_; })) {
        lock.unlock();
        RefillPass();
        lock.lock();
    }
}

void XCSoundDS::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(stop_mutex_);
        // Setting stop_ under stop_mutex_ keeps the worker from missing the wake between testing
        // the predicate and waiting.
        stop_ = true;
    }
    stop_event_.notify_all();
    if (worker_.joinable())
        worker_.join();
}
