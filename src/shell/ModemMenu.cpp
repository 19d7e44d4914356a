#include "shell/ModemMenu.h"

#include "foundation/Logging.h"

namespace
{
bool NotYet(const char* function)
{
    logit(LOG_ERRORS, false, LOG_ERROR, 4, __FILE__, __LINE__, function, "%s: this special mode is not available",
          function);
    return false;
}
} // namespace

bool ModemMenu::IsLocalControl()
{
    switch (m_mode) {
    case 1:
    case 2:
    case 5:
        return m_local_side == Engine().SideToMove();
    case 3:
        return m_local_side == Engine().SideToMove() && !m_battle_completed;
    default:
        return true;
    }
}

bool ModemMenu::EmailRead(std::istream&)
{
    return NotYet("ModemMenu::EmailRead");
}

bool ModemMenu::EmailWrite(std::ostream&)
{
    return NotYet("ModemMenu::EmailWrite");
}

bool ModemMenu::ModemRead(std::istream&)
{
    return NotYet("ModemMenu::ModemRead");
}

bool ModemMenu::ModemWrite(std::ostream&)
{
    return NotYet("ModemMenu::ModemWrite");
}

void ModemMenu::DisplayCommanded()
{
    if (View().HighlightMode() != 15)
        View().ToggleHighlightMode(15);
}
