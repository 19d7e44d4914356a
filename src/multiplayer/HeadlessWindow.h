#pragma once

#include "multiplayer/ModemWindow.h"

class Control;

// The window of an engine that follows another player's messages without a
// screen (tests, benchmarks, a headless watcher): a phase message advances the
// battle as the Turn menu of a player without control does, the other questions
// answer as the null window's.
class HeadlessWindow : public ModemWindow
{
  public:
    explicit HeadlessWindow(Control& engine) : m_engine(engine) {}

    // The end of the phase (the turn's objective holders after the last phase of
    // a side that is not the point side) and the engine's advance; at the end of
    // the battle both sides under human control and without fog of war.
    bool AdvanceNext(bool tell) override;
    int Advances() const { return m_advances; }
    // A phase message found no phase left: the battle has ended.
    bool Ended() const { return m_ended; }

  private:
    Control& m_engine;
    int m_advances = 0;
    bool m_ended = false;
};
