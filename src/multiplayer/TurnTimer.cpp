/*
 * Runs the host's turn timer of network play and the text helpers around it. CountdownStart
 * decides whether a countdown runs on this machine and when its first expiry falls. CountdownAt
 * keeps one Running record, reused while the phase and the minutes stay the same and replaced
 * otherwise, and reports the time left from a caller-supplied clock. LastMinuteBegins fixes the
 * phase end one minute after that first expiry. Free functions parse the dialog's minutes, read a
 * shortened test minute from the environment and word the timer box.
 */
#include "multiplayer/TurnTimer.h"

#include "model/Units.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

std::optional<int> TurnTimer::CountdownStart(const ModeState& state, const Units& engine) const
{
    if (!IsNetworkPlay(state) || state.timer_minutes <= 0 || !ValidTimerMinutes(state.timer_minutes))
        return std::nullopt;
    if (!IsCommander(state, engine) && !HostEndsPhasesByHand(state, engine.SideToMove()))
        return std::nullopt;
    // The first expiry comes one minute before the phase ends, so the last minute can be
    // announced. With 5 minutes and the default minute this is Ms(4) = 240000 ms; with 1 minute it
    // is 0, an immediate expiry.
    return Ms(state.timer_minutes - 1);
}

std::optional<TurnTimer::Countdown> TurnTimer::CountdownAt(const ModeState& state, const Units& engine,
                                                           int64_t now_ms)
{
    const std::optional<int> first = CountdownStart(state, engine);
    if (!first) {
        m_running.reset();
        return std::nullopt;
    }
    const PhasePlace phase = PlaceOf(state, engine);
    // A new record starts with no ends_at, so a restarted countdown has not reached its last
    // minute, even when the previous record had.
    if (!m_running || !(m_running->phase == phase) || m_running->minutes != state.timer_minutes)
        m_running = Running{phase, state.timer_minutes, now_ms + *first, std::nullopt};
    // Time left is clamped to zero once the moment has passed, never negative.
    const auto left = [now_ms](int64_t at) { return static_cast<int>(at > now_ms ? at - now_ms : 0); };
    if (m_running->ends_at)
        return Countdown{left(*m_running->ends_at), true};
    return Countdown{left(m_running->last_minute_at), false};
}

int TurnTimer::LastMinuteBegins(int64_t now_ms)
{
    // With no countdown running, the minute is returned but no phase end is recorded.
    if (!m_running)
        return Ms(1);
    m_running->ends_at = now_ms + Ms(1);
    m_last_minute_of = m_running->phase;
    return Ms(1);
}

std::optional<int> ParseTimerMinutes(std::string_view text)
{
    text = text.substr(0, 255);
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    // A missing digit, including a lone sign or empty text, yields 0 rather than none.
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return 0;
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Stopping as soon as the value passes the maximum keeps long long from overflowing on
        // long digit runs; "1441" returns none here.
        if (value > TurnTimer::kMaxMinutes)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // This rejects negative numbers, so "-5" gives none while "-0" gives 0.
    if (!ValidTimerMinutes(value))
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> TestMinuteMs()
{
    const char* text = std::getenv("KDX_TEST_MINUTE_MS");
    if (text == nullptr)
        return std::nullopt;
    const char* end = text + std::strlen(text);
    int ms = 0;
    const auto [at, error] = std::from_chars(text, end, ms);
    // from_chars takes no blanks or '+', and `at != end` rejects trailing text, so " 500" and
    // "500ms" are both refused.
    if (error != std::errc() || at != end || text == end || ms < 1 || ms > TurnTimer::kMinuteMs)
        return std::nullopt;
    return ms;
}

const char* TimerBoxTitle()
{
    return "Timer Message";
}

std::string TimerBoxText(int minutes)
{
    if (minutes == 0)
        return "Timer has been canceled";
    return std::string("Timer has been set to ")
        .append(std::to_string(minutes))
        .append(minutes == 1 ? " minute" : " minutes");
}
