#include "shell/ModemMenu.h"

#include "foundation/Logging.h"
#include "shell/MapStatus.h"

#include <QTimer>

namespace
{
bool NotYet(const char* function)
{
    logit(LOG_ERRORS, false, LOG_ERROR, 4, __FILE__, __LINE__, function, "%s: this special mode is not available",
          function);
    return false;
}

// The control-state icons of the status bar.
constexpr int kIconNone = MapStatus::kNone;
constexpr int kIconLocal = MapStatus::kLocal;
constexpr int kIconRemote = MapStatus::kRemote;
} // namespace

ModemMenu::ModemMenu(bool campaign, int campaign_number) : OptionsMenu(campaign, campaign_number)
{
    m_turn_timer = new QTimer(this);
    m_turn_timer->setSingleShot(true);
    connect(m_turn_timer, &QTimer::timeout, this, [this] { OnTimer(kTurnTimer); });
}

ModemMenu::~ModemMenu() = default;

bool ModemMenu::IsLocalControl()
{
    return ::IsLocalControl(m_state, Engine());
}

bool ModemMenu::IsCommander()
{
    return ::IsCommander(m_state, Engine());
}

bool ModemMenu::IsVisibleToWatcher(HexCoor hex)
{
    return ::IsVisibleToWatcher(Engine(), hex);
}

bool ModemMenu::ShouldScrollTo(HexCoor hex)
{
    return ::ShouldScrollTo(m_state, Engine(), hex);
}

bool ModemMenu::IsEmailAutoFire()
{
    return ::IsEmailAutoFire(m_state, Engine());
}

void ModemMenu::ModemStatus()
{
    m_turn_timer->stop();
    if (m_state.mode == kModeOff)
        StatusBar().SetStatus(kIconNone);
    else
        StatusBar().SetStatus(IsLocalControl() ? kIconLocal : kIconRemote);
    if (m_state.mode != kModeOff && IsCommander() && m_state.timer_minutes != 0)
        m_turn_timer->start((m_state.timer_minutes - 1) * 60000);
}

void ModemMenu::OnTimer(int id)
{
    OptionsMenu::OnTimer(id);
    if (id == kTurnTimer)
        m_turn_timer->stop();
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
