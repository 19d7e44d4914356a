/*
 * Carries out a window's network-play commands: the chat dialog, the Multi-Player dialog for
 * assigning organisations to the players of a side, promoting and switching players, and the
 * host's turn timer. Everything works through the window m_w, reading its m_state, sending through
 * m_net and changing m_players. The constructor wires the dialogs' callbacks to the handlers here.
 * The turn timer runs from StartCountdown through TurnTimerTick to EndPhaseWhenIdle. It re-arms a
 * single-shot retry timer until no nested event loop stands in the way of ending the phase.
 */
#include "shell/SharedCommand.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Item.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/Players.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/CommDialog.h"
#include "shell/MapStatus.h"
#include "shell/ModemMenu.h"
#include "shell/MultiDialog.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>

namespace
{
constexpr int kCommandedMode = 15;
constexpr const char* kMultiTitle = "Multi-Player Message";

// Removes every entry of the item from the list.
void RemoveOrg(List<Item*>& organisations, const Item* organisation)
{
    // The list is 1-based and walked from its end, so a deletion never shifts an entry not yet
    // visited. Every duplicate is removed.
    for (int i = organisations.Length(); i >= 1; --i)
        if (organisations.GetAt(i)->data == organisation)
            organisations.Delete(organisations.GetAt(i));
}

bool Holds(const List<Item*>& organisations, const Item* organisation)
{
    for (const Item* held : organisations)
        if (held == organisation)
            return true;
    return false;
}
} // namespace

SharedCommand::SharedCommand(ModemMenu& window)
    : m_w(window), m_chat(std::make_unique<CommDialog>(&window)),
      m_chat_number(QRandomGenerator::global()->generate()),
      m_dialog(std::make_unique<MultiDialog>(window.Engine(), window.m_players, &window))
{
    m_chat->SetSendCallback([this] { SendChat(); });
    m_dialog->SetCallbacks({[this] { OnOrgSelected(); }, [this] { OnAssign(); }, [this] { OnDeassign(); },
                            [this] { OnPromote(); }, [this] { OnSwitch(); }});
    // A test minute length, when given, shortens the timer's minute.
    if (const std::optional<int> minute = TestMinuteMs())
        m_timer.SetMinuteMs(*minute);
    // Single-shot, so each check of EndPhaseWhenIdle schedules at most one further check.
    m_idle_retry = new QTimer(this);
    m_idle_retry->setSingleShot(true);
    connect(m_idle_retry, &QTimer::timeout, this, [this] { EndPhaseWhenIdle(); });
}

SharedCommand::~SharedCommand() = default;

// ---- the commands ----

void SharedCommand::OnModemComm()
{
    if (!m_w.Session()) {
        m_w.ErrorMessage("Comm dialog only available when modem is being used");
        return;
    }
    m_chat->SetPlayerName(m_w.Session()->LocalName());
    m_chat->StartSession();
    m_chat->Reveal();
}

void SharedCommand::OnModemMulti()
{
    if (!m_w.Session()) {
        m_w.ErrorMessage("Multi-Player dialog only available under network play");
        return;
    }
    m_dialog->show();
    m_dialog->raise();
}

void SharedCommand::OnModemTimer()
{
    if (!m_w.Session()) {
        m_w.ErrorMessage("Timer can only be established under network play");
        return;
    }
    if (m_w.m_state.mode != kModeHost) {
        m_w.ErrorMessage("Only the modem host can establish timer");
        return;
    }
    // Holds back automatic scrolling while the modal dialog runs.
    AutoScrollPause pause("SharedCommand::OnModemTimer");
    TimerDialog dialog(m_w.m_state.timer_minutes, &m_w);
    if (RunModalDialog(dialog, "TimerDialog") != QDialog::Accepted)
        return;
    m_w.m_state.timer_minutes = dialog.Minutes();
    // A countdown already running is dropped, so the new minutes take effect at the next
    // StartCountdown.
    StopCountdown();
    m_w.ModemStatus();
    // The new length goes out as "A" followed by the minutes, for example "A5". It uses the same
    // recipient 0 as a public chat line.
    m_w.m_net.PutData(std::string("A").append(std::to_string(dialog.Minutes())), 0);
}

// ---- the Multi-Player dialog ----

bool SharedCommand::HighlightsCommanded() const
{
    // kCommandedMode is the view's highlight mode under which DisplayCommanded's highlighting is
    // kept up to date.
    return m_w.View().HighlightMode() == kCommandedMode;
}

void SharedCommand::OnOrgSelected()
{
    m_w.View().HighlightOrganization(m_dialog->SelectedOrg());
}

void SharedCommand::OnAssign()
{
    const int side = m_dialog->SelectedSide();
    const Item* organisation = m_dialog->SelectedOrg();
    const int row = m_dialog->SelectedRow();
    if (side < 0 || organisation == nullptr || row < 0) {
        m_w.ErrorMessage("No selections have been made for assignment");
        return;
    }
    if (side != m_w.m_state.local_side) {
        m_w.ErrorMessage("Cannot make assignments for other side");
        return;
    }
    if (organisation->Side() != side) {
        m_w.ErrorMessage("Cannot make assignments across sides");
        return;
    }
    // Takes the organisation away from whichever player of the side holds it, so it belongs to at
    // most one player. If the row has no player, it stays unassigned.
    OnDeassign();
    MultiPlayer* player = m_w.m_players.At(side, row);
    if (player == nullptr)
        return;
    player->organisations.Add(const_cast<Item*>(organisation));
    // MarkOrgs takes the 1-based player number, the same numbering OnDeassign counts with.
    m_dialog->MarkOrgs(*player, row + 1, side);
    if (HighlightsCommanded() && side == m_w.m_state.local_side)
        DisplayCommanded();
    m_w.m_net.SendAssign(*player, side, 0);
}

void SharedCommand::OnDeassign()
{
    const Item* organisation = m_dialog->SelectedOrg();
    if (organisation == nullptr || organisation->Side() != m_w.m_state.local_side)
        return;
    const int side = organisation->Side();
    // Counts players from 1, matching row + 1 in OnAssign.
    int number = 0;
    for (MultiPlayer& player : m_w.m_players.Side(side)) {
        ++number;
        if (!Holds(player.organisations, organisation))
            continue;
        m_dialog->UnmarkOrgs(player, side);
        RemoveOrg(player.organisations, organisation);
        m_dialog->MarkOrgs(player, number, side);
        if (HighlightsCommanded() && side == m_w.m_state.local_side)
            DisplayCommanded();
        m_w.m_net.SendAssign(player, side, 0);
        // Only the first holder is handled, since OnAssign never leaves more than one.
        return;
    }
}

void SharedCommand::OnPromote()
{
    const int row = m_dialog->SelectedRow();
    const int side = m_dialog->SelectedSide();
    // Row 0 is the Commander already.
    if (row <= 0 || side < 0)
        return;
    // Applied locally and then sent, with the 1-based player number.
    m_w.m_net.Promote(row + 1, side);
    m_w.m_net.SendPromote(row + 1, side);
}

void SharedCommand::OnSwitch()
{
    const int row = m_dialog->SelectedRow();
    const int side = m_dialog->SelectedSide();
    const MultiPlayer* player = row >= 0 ? m_w.m_players.At(side, row) : nullptr;
    // The local player cannot be switched from this dialog.
    if (player == nullptr || player->id == m_w.m_state.local_player)
        return;
    m_w.m_net.SwitchPlayer(player->id, OtherSide(side));
    if (HighlightsCommanded())
        DisplayCommanded();
}

void SharedCommand::DisplayCommanded()
{
    List<const Item*> local;
    List<const Item*> other;
    // When no session is open, both lists stay empty and the commanded highlighting is cleared.
    if (m_w.m_state.session_open)
        for (const MultiPlayer& player : m_w.m_players.Side(m_w.m_state.local_side))
            for (const Item* organisation : player.organisations)
                (player.id == m_w.m_state.local_player ? local : other).Add(organisation);
    m_w.View().HighlightCommandedUnits(local, other);
}

void SharedCommand::AssignmentsChanged(uint32_t id, int side)
{
    if (HighlightsCommanded() && side == m_w.m_state.local_side)
        DisplayCommanded();
    // Only the player whose assignments changed gets the dialog and the message box.
    if (id != m_w.m_state.local_player)
        return;
    OnModemMulti();
    MessageBoxX("Your org assignments have been changed", kMultiTitle, MB_OK);
}

void SharedCommand::PlayerSwitched(uint32_t id, const std::string& name, bool local)
{
    (void)id;
    m_dialog->FillTrees();
    if (local) {
        if (HighlightsCommanded())
            DisplayCommanded();
        else
            m_w.View().Redraw();
        m_w.ShowCurrentHex();
        m_w.ClearOld();
        MessageBoxX("You have been switched to the other side", kMultiTitle, MB_OK);
    } else {
        if (HighlightsCommanded())
            DisplayCommanded();
        const std::string text = "Player '" + name + "' has changed sides";
        // The player's name comes from the network, so it is escaped before it is shown.
        MessageBoxX(EscapeChatText(text).c_str(), kMultiTitle, MB_OK);
    }
    // A switch can change who commands the local side, so the commander controls are refreshed.
    m_dialog->SetCommanderControls(m_w.IsSideCommander(m_w.m_state.local_side));
}

// ---- chat ----

void SharedCommand::SendChat()
{
    // Skips 0 when the counter wraps.
    if (++m_chat_number == 0)
        m_chat_number = 1;
    const ChatMessage message{m_chat->IsPrivate(), m_w.m_state.same_side_as_host, m_chat->Line(),
                              m_chat_number};
    const std::string text = ChatMessageText(message);
    if (!message.is_private) {
        m_w.m_net.PutData(text, 0);
        return;
    }
    // A line for the own side goes to its players only.
    bool sent = false;
    for (const MultiPlayer& player : m_w.m_players.Side(m_w.m_state.local_side))
        if (player.id != m_w.m_state.local_player) {
            m_w.m_net.PutData(text, player.id);
            sent = true;
        }
    // With no other player on the own side, the line is shown as undelivered in the local chat.
    if (!sent)
        ChatUndelivered(text);
}

void SharedCommand::ChatUndelivered(const std::string& message, const std::vector<std::string>& missed)
{
    // Without a session, the local name is empty.
    m_chat->AddText(
        UndeliveredChatLine(m_w.Session() ? m_w.Session()->LocalName() : std::string(), message, missed));
}

void SharedCommand::ShowChat(const std::string& line)
{
    m_chat->AddText(line);
    if (OptionRegistry::GetBool("beep"))
        QApplication::beep();
}

// ---- the turn timer ----

namespace
{
int64_t NowMs()
{
    // A steady clock keeps the countdown unaffected by changes to the wall clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void SharedCommand::StartCountdown()
{
    // A new countdown cancels any phase end still waiting from the last one.
    m_timer.SetEndPending(false);
    m_idle_retry->stop();
    const std::optional<TurnTimer::Countdown> countdown =
        m_timer.CountdownAt(m_w.m_state, m_w.Engine(), NowMs());
    // The last minute shows through a copy of its phase, on the machine that counts
    // it down and on those it told.
    const bool last_minute =
        countdown ? countdown->last_minute : m_w.IsNetworkPlay() && m_timer.LastMinuteMarked(m_w.PlaceNow());
    if (last_minute)
        m_w.StatusBar().SetStatus(TurnTimer::LastMinuteIcon(m_w.IsLocalControl()));
    if (countdown)
        m_w.m_turn_timer->start(countdown->ms);
}

void SharedCommand::TurnTimerTick()
{
    // The first expiry marks the start of the last minute. The timer restarts for that minute, and
    // "z" tells the other machines, which call LastMinuteTold. The expiry after that ends the
    // phase.
    if (TurnTimer::OnExpiry(m_w.StatusBar().Status()) == TurnTimer::Expiry::kLastMinute) {
        m_w.StatusBar().SetStatus(TurnTimer::LastMinuteIcon(m_w.IsLocalControl()));
        m_w.m_turn_timer->start(m_timer.LastMinuteBegins(NowMs()));
        m_w.m_net.PutData("z", 0);
        return;
    }
    EndPhaseWhenIdle();
}

void SharedCommand::StopCountdown()
{
    m_w.m_turn_timer->stop();
    m_timer.Forget();
}

void SharedCommand::LastMinuteTold()
{
    // Recorded against the current place, so StartCountdown can show the icon again through
    // LastMinuteMarked.
    m_timer.MarkLastMinute(m_w.PlaceNow());
    m_w.StatusBar().SetStatus(TurnTimer::LastMinuteIcon(m_w.IsLocalControl()));
}

// The phase ends between actions, never inside a command or a computer step that
// is pumping events. The timer is for a player who has walked away: the boxes and
// dialogs of the phase do not wait for him but close, also those that open while
// the end waits, and the phase ends once the actions that showed them have
// returned.
void SharedCommand::EndPhaseWhenIdle()
{
    // The host ends the phase of a side that has no player left. Its own boxes are
    // not that side's, and its player may be there to read them: they stay open,
    // and the phase ends under those that only wait for an answer, as a phase
    // another machine ends does.
    if (m_w.HostEndsPhase()) {
        // More nested runs than those waiting only for an answer means some action is still in
        // progress. The check is repeated after kRecheckMs.
        if (XcNestedRun::Depth() > XcNestedRun::Answers()) {
            m_timer.SetEndPending(true);
            m_idle_retry->start(XcNestedRun::kRecheckMs);
            return;
        }
        m_timer.SetEndPending(false);
        m_w.EndPhaseOfAbsentPlayer();
        return;
    }
    if (XcNestedRun::Active()) {
        // Runs on each retry.
        m_w.CloseBoxesOfPhase();
        m_timer.SetEndPending(true);
        m_idle_retry->start(XcNestedRun::kRecheckMs);
        return;
    }
    m_timer.SetEndPending(false);
    m_w.EndPhaseOfAbsentPlayer();
}

void SharedCommand::SessionClosed()
{
    if (m_w.Session())
        m_chat->EndSession();
    // A minutes value of 0 leaves no timer for later phases.
    m_w.m_state.timer_minutes = 0;
    StopCountdown();
    m_timer.SetEndPending(false);
    // A pending retry would otherwise try to end a phase after the session has gone.
    m_idle_retry->stop();
}
