#pragma once

#include "multiplayer/ModeState.h"
#include "multiplayer/Players.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Units;

// The host's turn timer of network play: the side to move has a number of minutes
// for each phase. The countdown runs on the machine of the side's Commander only,
// or on the host's for a side nobody plays (not even the computer); the others learn the last
// minute from message z and the end from message p.
//
// A phase's countdown runs from its start: whatever copies of that phase are read
// meanwhile, it goes on where it stood, its last minute too. It starts afresh only
// for another phase or battle, for minutes set anew, and on a machine that takes
// up the countdown during the phase (its player became the side's Commander, or
// the host the side's only hand).
class TurnTimer
{
  public:
    // The longest timer the dialog and message A take: one day.
    static constexpr int kMaxMinutes = 1440;
    static constexpr int kMinuteMs = 60000;

    // The status icons of the last minute, under local and under remote control.
    static constexpr int kLastMinuteLocal = 2;
    static constexpr int kLastMinuteRemote = 3;

    // Every duration of the timer passes through here; tests shorten the minute.
    int Ms(int minutes) const { return minutes * m_minute_ms; }
    void SetMinuteMs(int ms) { m_minute_ms = ms > 0 ? ms : 1; }
    int MinuteMs() const { return m_minute_ms; }

    // The first expiry after a phase start, or none when no countdown runs here:
    // network play (a host or a caller), the local player the Commander of the side
    // to move (or the host, when that side has no player left), and a timer set.
    // The last minute starts at the first expiry.
    std::optional<int> CountdownStart(const ModeState& state, const Units& engine) const;

    // The countdown as it stands at `now_ms` (a steady clock in milliseconds), when
    // one runs here: the time to its next expiry and whether its last minute has
    // begun. The countdown of the phase standing goes on where it stood; any other
    // begins now.
    struct Countdown {
        int ms = 0;
        bool last_minute = false;
        bool operator==(const Countdown&) const = default;
    };
    std::optional<Countdown> CountdownAt(const ModeState& state, const Units& engine, int64_t now_ms);
    // The countdown's first expiry came at `now_ms`: its last minute runs from then.
    // The time to the phase's end.
    int LastMinuteBegins(int64_t now_ms);
    // The minutes were set anew, the sides swapped or the session closed: the next
    // countdown begins afresh, and no last minute is told.
    void Forget()
    {
        m_running.reset();
        m_last_minute_of.reset();
    }

    // The last minute of the phase was told here (by this machine's countdown or
    // message z): the icon shows it through any copy of that phase.
    void MarkLastMinute(const PhasePlace& phase) { m_last_minute_of = phase; }
    bool LastMinuteMarked(const PhasePlace& phase) const { return m_last_minute_of == phase; }

    // What an expiry does: the last minute begins (icon, one minute more, message z)
    // unless the icon already shows it; then the phase ends.
    enum class Expiry { kLastMinute, kEndPhase };
    static Expiry OnExpiry(int icon) { return IsLastMinuteIcon(icon) ? Expiry::kEndPhase : Expiry::kLastMinute; }
    static bool IsLastMinuteIcon(int icon) { return icon == kLastMinuteLocal || icon == kLastMinuteRemote; }
    static int LastMinuteIcon(bool local_control) { return local_control ? kLastMinuteLocal : kLastMinuteRemote; }

    // A phase end that came while a command or a computer step was still running
    // (pumping events or showing a box) waits for it to return.
    bool EndPending() const { return m_end_pending; }
    void SetEndPending(bool pending) { m_end_pending = pending; }

  private:
    // The countdown running here: its phase and minutes, when its last minute
    // begins (or began) and, once it has, when the phase ends.
    struct Running {
        PhasePlace phase;
        int minutes = 0;
        int64_t last_minute_at = 0;
        std::optional<int64_t> ends_at;
    };
    int m_minute_ms = kMinuteMs;
    bool m_end_pending = false;
    std::optional<Running> m_running;
    std::optional<PhasePlace> m_last_minute_of;
};

inline bool ValidTimerMinutes(long long minutes)
{
    return minutes >= 0 && minutes <= TurnTimer::kMaxMinutes;
}

// The minutes typed into the timer dialog: a decimal number after any blanks
// (at most 255 characters read); text that is not a number is 0. None when the
// number lies outside 0 to 1440.
std::optional<int> ParseTimerMinutes(std::string_view text);

// The timer's minute that a test of the real window asks for: the environment
// variable KDX_TEST_MINUTE_MS, a whole number of milliseconds from 1 to 60000;
// nothing when it is not set or not such a number.
std::optional<int> TestMinuteMs();

// The text of the timer's box on receipt of message A.
const char* TimerBoxTitle();
std::string TimerBoxText(int minutes);
