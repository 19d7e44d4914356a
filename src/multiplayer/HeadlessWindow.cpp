/*
 * Advances the followed battle one phase per phase message, counting each advance and ending the
 * game when no phase remains.
 */
#include "multiplayer/HeadlessWindow.h"

#include "ai/AIStep.h"
#include "ai/Control.h"

bool HeadlessWindow::AdvanceNext(bool)
{
    ++m_advances;
    AIStep::RecordTurnEnd(m_engine);
    if (m_engine.NextPhase())
        return true;
    // NextPhase found no phase left, so the battle ends and Ended() reports true from now on.
    AIStep::EndGame(m_engine);
    m_ended = true;
    return false;
}
