#pragma once

#include <chrono>
#include <functional>

// The clock that SleepSeconds, WaitForFile and the engine's pause (PumpWait) wait
// by: the steady clock and the thread's own sleep, unless a test installs a clock
// that it moves itself. Installing one with an empty member restores the real one
// there; the old clock is returned.
struct WaitClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::steady_clock::duration)> sleep;
};
WaitClock SetWaitClock(WaitClock clock);
std::chrono::steady_clock::time_point WaitClockNow();
void WaitClockSleep(std::chrono::steady_clock::duration span);
