#include "multiplayer/HeadlessWindow.h"

#include "ai/Control.h"

bool HeadlessWindow::AdvanceNext(bool)
{
    ++m_advances;
    const int phase = m_engine.CurrentPhase();
    const bool last_of_turn = m_engine.HasRule(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution)
                                  ? phase == MeleePhase
                                  : phase == MovementPhase;
    if (last_of_turn && m_engine.SideToMove() != m_engine.GetPdata().FirstSide())
        m_engine.SetSides();
    if (m_engine.NextPhase())
        return true;
    for (int side = 0; side < 2; ++side) {
        m_engine.SetManual(side);
        m_engine.SetFOW(side, false);
    }
    return false;
}
