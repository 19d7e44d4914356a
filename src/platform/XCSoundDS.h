#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SoundMixer.h"
#include "platform/SoundOutput.h"
#include "platform/WaveFile.h"

#include <QEvent>
#include <QObject>

// What a finished sound tells its window: an event carrying the message and the two
// parameters the caller chose, posted (never sent) so that the worker thread never
// waits for the window. A window that goes away stops its sounds first.
class SoundNotifyEvent : public QEvent
{
  public:
    SoundNotifyEvent(unsigned message, uintptr_t first, intptr_t second)
        : QEvent(Type()), message(message), first(first), second(second)
    {
    }
    static QEvent::Type Type();

    const unsigned message;
    const uintptr_t first;
    const intptr_t second;
};

// A sound's notification: a message with two parameters for a window.
struct SoundNotify {
    QObject* window = nullptr;
    unsigned message = 0;
    uintptr_t first = 0;
    intptr_t second = 0;

    // Posts a SoundNotifyEvent to the window; safe from any thread.
    void Post() const;
};

// The streaming sound player. Each playing sound has a ring of a few seconds that
// one worker thread refills from its file once a period; the mixer plays every ring
// into the output. Play, Stop and IsPlaying belong to the user-interface thread.
// Its users' tests stand in for it by overriding Create, Play, Stop and IsPlaying.
class XCSoundDS
{
  public:
    // The game makes it with 4 and 1.
    XCSoundDS(int buffer_seconds, int refill_seconds);
    XCSoundDS(std::chrono::milliseconds buffer, std::chrono::milliseconds refill);
    // Stops the worker and waits for it, stops the output, and drops every sound
    // with its notification unposted.
    virtual ~XCSoundDS();
    XCSoundDS(const XCSoundDS&) = delete;
    XCSoundDS& operator=(const XCSoundDS&) = delete;

    // Starts playing into `output` (by default the audio device), or into a silent
    // output at the real rate when it does not start, and starts the refilling
    // worker unless `start_worker` is false (tests then run RefillPass themselves).
    virtual void Create(std::unique_ptr<SoundOutput> output = nullptr, bool start_worker = true);
    // Moves playing to another output, as when the audio device fails.
    void SetOutput(std::unique_ptr<SoundOutput> output);

    // Plays a WAVE file named as data files name it ("Media\\cover.wav"). Returns
    // the new sound's id (1, 2, 3, ... in order of successful plays), or 0 after
    // logging why not. The notification is the player's from now on: posted when
    // the sound ends (or, with `notify_at_end_of_data`, as soon as the file has
    // no more sound), or dropped unposted when the sound fails or is stopped.
    virtual int Play(const char* file, std::unique_ptr<SoundNotify> notify, bool notify_at_end_of_data);
    // Stops and drops a sound at once, its notification unposted; false when no
    // sound of that id plays.
    virtual bool Stop(int id);
    virtual bool IsPlaying(int id);

    // One refill pass, as the worker runs it each period: every playing sound's
    // ring gets what was played since the last pass; finished sounds are dropped
    // and their notifications posted.
    void RefillPass();

    SoundMixer& Mixer() { return mixer_; }
    int SoundCount();

  private:
    struct Entry {
        std::unique_ptr<SoundVoice> voice;
        WaveFile reader;
        std::string name; // as the caller named the file, for error lines
        int id = 0;
        std::unique_ptr<SoundNotify> notify;
        bool notify_at_end = false;
    };

    bool Fill(Entry& entry);
    void Worker();
    void StopWorker();
    void LogError(const char* function, const std::string& text);

    std::chrono::milliseconds buffer_;
    std::chrono::milliseconds refill_;
    int next_id_ = 1;
    SoundMixer mixer_;
    std::unique_ptr<SoundOutput> output_;
    std::mutex list_mutex_;
    std::vector<std::unique_ptr<Entry>> sounds_;
    std::mutex stop_mutex_;
    std::condition_variable stop_event_;
    bool stop_ = false;
    std::thread worker_;
};
