#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>

// Every wait inside a computer step goes through here: the time passes with the
// event loop running, so that the window paints, the view scrolls and zooms and
// keys arrive while a report is read. The clock can be replaced (tests run a
// chain of one-second reports without waiting). A wait that is left while the
// game is paused keeps waiting until the pause ends; a close cuts every wait,
// the running one and those still to come, to 0 until the cut is lifted.
class WaitService
{
  public:
    using Clock = std::function<std::chrono::milliseconds()>;

    static WaitService& Instance();

    // An empty clock puts the steady clock back.
    void SetClock(Clock clock);
    std::chrono::milliseconds Now() const;

    // Serves the event loop for `ms` milliseconds by the clock; false when the
    // wait was cut short.
    bool Wait(uint32_t ms);
    // Handles what is pending in the event loop, without waiting.
    void Serve();
    // Cuts the running and every later wait to 0, until Uncut.
    void Cut() { m_cut = true; }
    void Uncut() { m_cut = false; }
    bool IsCut() const { return m_cut; }
    // How many waits are running now (nested waits count each).
    int Depth() const { return m_depth; }

    // The input hook of the engine's pause (PumpWait): handles pending events and
    // answers whether a key press or a left or right button press arrived; such
    // an event is taken and not passed on.
    bool PumpInput();

  private:
    WaitService() = default;
    void ServeFor(std::chrono::milliseconds slice);

    Clock m_clock;
    bool m_cut = false;
    int m_depth = 0;
};
