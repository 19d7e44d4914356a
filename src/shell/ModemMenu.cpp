#include "shell/ModemMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "model/Phase.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/NetworkSave.h"
#include "multiplayer/SessionMessage.h"
#include "multiplayer/TurnTimer.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"
#include "shell/CommDialog.h"
#include "shell/MapStatus.h"
#include "shell/ModemDialogs.h"
#include "shell/MultiDialog.h"
#include "shell/ReportDialog.h"
#include "shell/Settings.h"
#include "shell/SharedCommand.h"
#include "shell/XCPeerLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <random>
#include <sstream>
#include <utility>

namespace
{
// The control-state icons of the status bar.
constexpr int kIconNone = MapStatus::kNone;
constexpr int kIconLocal = MapStatus::kLocal;
constexpr int kIconRemote = MapStatus::kRemote;

// The status line of a host that waits for a caller's key to start its battle.
constexpr const char* kWaitingForKeyText =
    "Waiting for a caller's encryption key to start the battle: a caller is asked for it on joining "
    "(or sends it with Modes > New Encryption Key)";
// The Settings item "Ask Before Advancing".
constexpr int kAskBeforeAdvancing = 1144;

// The number of a battle this machine reads of its own. It is drawn, not counted:
// a count would begin again on every machine, and a caller's own first battle
// would carry the number of its host's.
uint64_t NewBattleNumber()
{
    std::random_device device;
    for (;;) {
        const uint64_t number = (uint64_t(device()) << 32) ^ device();
        if (number != 0)
            return number;
    }
}

} // namespace

// What the message readers ask of the window.
class ModemMenu::Readers : public ModemWindow
{
  public:
    explicit Readers(ModemMenu& window) : m_w(window) {}

    void SetChanged() override { m_w.SetChanged(true); }
    void CenterHex(HexCoor hex) override { m_w.CenterHex(hex.column, hex.row, true); }
    void DisplayHex(HexCoor hex) override { m_w.DisplayHex(hex.column, hex.row); }
    void RedrawHex(HexCoor hex) override { m_w.View().RedrawHex(hex.column, hex.row); }
    void RedrawFireLine() override { m_w.View().RedrawFireLine(); }
    void RedrawBetween(HexCoor a, HexCoor b) override
    {
        m_w.View().RedrawBetween(a.column, a.row, b.column, b.row);
    }
    void FireEffects(const Item* unit, Direction facing, HexCoor from, HexCoor to) override
    {
        const Counter* counter = nullptr;
        for (const Counter& c : m_w.Engine().Stack(from.column, from.row))
            if (c.item == unit)
                counter = &c;
        Counter stand_in(const_cast<Item*>(unit));
        stand_in.facing = facing;
        m_w.ApplWindow::FireEffects(counter ? counter : &stand_in, facing, from.column, from.row, to.column,
                                    to.row);
    }
    void MeleeEffects(HexCoor hex) override { m_w.ApplWindow::MeleeEffects(hex.column, hex.row); }
    void MineEffects(HexCoor hex) override { m_w.ApplWindow::MineEffects(nullptr, hex.column, hex.row); }
    bool ObjectivesShown() override { return m_w.View().ObjectivesShown(); }
    void RefreshHexPanel(HexCoor hex) override
    {
        if (m_w.View().CurrentHex() == hex)
            m_w.RefreshCurrentHex();
    }
    void PauseEdgeScroll(bool pause) override
    {
        if (pause)
            m_pause.emplace("ModemMenu::ProcessMessage");
        else
            m_pause.reset();
    }
    void SetMapText(HexCoor hex, const std::string& text) override
    {
        m_w.View().SetMapText(TextString(text.c_str()), hex.column, hex.row);
    }
    bool ShowsMapText() override { return !m_w.View().MapTextHex().IsNone(); }
    void WaitForMapText() override
    {
        if (m_w.ReportTime() > 0)
            QThread::msleep(static_cast<unsigned long>(m_w.ReportTime()));
    }
    void Report(const std::string& text) override
    {
        if (m_w.IsNetworkPlay()) {
            m_w.CommandReport(text.c_str(), m_w.m_state.local_side);
            return;
        }
        m_w.m_recording.Report(text);
        m_w.update();
    }
    void CommandReport(const std::string& text, int side) override { m_w.CommandReport(text.c_str(), side); }
    void Box(const std::string& text, const std::string& title) override
    {
        MessageBoxX(text.c_str(), title.c_str(), MB_OK);
    }
    void ModemStatus() override { m_w.ModemStatus(); }
    void ShowStatus() override { m_w.ShowStatus(); }
    void HandsChanged() override { m_w.MoverChangedHands(); }
    bool ComputerMidAction() const override { return m_w.ComputerMidAction(); }
    void LastMinuteTold() override { m_w.m_shared->LastMinuteTold(); }
    void KillTurnTimer() override { m_w.m_shared->StopCountdown(); }
    void BattleEndRead(std::optional<int> agreed_level) override { m_w.SetReadEnd(agreed_level); }
    // A peer's copy of an ended battle shows its ending once it has started, as a
    // file's does.
    bool Startup() override
    {
        const bool ok = m_w.Startup();
        if (ok && m_w.IsNetworkPlay() && m_w.BattleReadEnded())
            QTimer::singleShot(0, &m_w, [w = &m_w] { w->AfterReplay(); });
        return ok;
    }
    bool AdvanceNext(bool tell) override { return m_w.AdvanceNext(tell); }
    bool KeyArrived(const std::string& key, uint32_t sender) override { return m_w.KeyArrived(key, sender); }
    void SignalKey(const std::string&) override { m_w.SignalKey(); }
    void StatusMessage(const std::string& text) override { m_w.ErrorMessage(text.c_str()); }
    std::optional<std::string> AskKey(int kind) override { return m_w.AskKey(kind); }
    void SwapPlayerLists() override { m_w.m_net.SwapPlayerLists(); }
    bool SessionMessage(const ParsedMessage& message, uint32_t sender, std::string_view) override
    {
        std::string why;
        return m_w.m_net.Receive(message, sender, why);
    }
    // The Multi-Player dialog and the rest of shared command.
    void FillPlayerLists() override { m_w.m_shared->Dialog().FillPlayerLists(); }
    void FillTrees() override { m_w.m_shared->Dialog().FillTrees(); }
    void AddPlayerRow(const MultiPlayer& player, int side) override
    {
        m_w.m_shared->Dialog().AddPlayerRow(player, side);
    }
    void RemovePlayerRow(int side, int position) override
    {
        m_w.m_shared->Dialog().RemovePlayerRow(side, position);
    }
    void MarkOrgs(const MultiPlayer& player, int number, int side) override
    {
        m_w.m_shared->Dialog().MarkOrgs(player, number, side);
    }
    void UnmarkOrgs(const MultiPlayer& player, int side) override
    {
        m_w.m_shared->Dialog().UnmarkOrgs(player, side);
    }
    void SetCommanderControls(bool on) override { m_w.m_shared->Dialog().SetCommanderControls(on); }
    void SetHostControls(bool on) override { m_w.m_shared->Dialog().SetHostControls(on); }
    void RefreshDone() override { m_w.m_shared->Dialog().RefreshDone(); }
    void ShowChat(const std::string& line) override { m_w.m_shared->ShowChat(line); }
    void AssignmentsChanged(uint32_t id, int side) override { m_w.m_shared->AssignmentsChanged(id, side); }
    void PlayerSwitched(uint32_t id, const std::string& name, bool local) override
    {
        m_w.m_shared->PlayerSwitched(id, name, local);
    }
    void KeepAssignments(const OrgPaths& paths) override
    {
        ResolveOrgPaths(m_w.m_players, m_w.Engine().Ob(), paths);
        m_w.m_network.CopyKeptAssignments();
    }
    void BattleCopied(bool same, uint64_t number) override
    {
        m_w.m_read_number = number;
        m_w.m_network.CopyRead(same);
        // The host's battle is no battle of the caller's own file: once the caller
        // has left the game, or become host, its saves ask for a name.
        if (m_w.m_state.mode == kModeCaller)
            m_w.SetFileName("");
    }
    std::string ResendBattle(uint32_t id) override { return m_w.m_net.SendCopy(id); }
    std::string AnswerRefusedResync(uint32_t id) override { return m_w.m_net.AnswerRefusedResync(id); }
    std::string TakesBattleOf(uint32_t id) const override { return m_w.m_net.TakesBattleOf(id); }
    void AnswerPlayersBattle(uint32_t id) override { m_w.m_net.AnswerPlayersBattle(id); }
    void CopyRead(uint32_t resync_of) override { m_w.m_net.TellCopyRead(resync_of); }
    bool CopyUnread(uint32_t id) const override { return m_w.m_net.CopyUnread(id); }
    void AskForCopy(int wait_ms) override { m_w.m_network.AskForCopy(wait_ms); }
    void WaitForCopy(int wait_ms) override { m_w.m_network.WaitForCopy(wait_ms); }
    void EndCopyWait() override { m_w.m_network.EndCopyWait(); }
    // While keys are tried the engine may hold a battle half-read, or the one
    // played alone before.
    bool HoldsSessionBattle() const override
    {
        return !m_w.m_waiting_for_key && !m_w.m_trying_keys && m_w.HasBattle();
    }

  private:
    ModemMenu& m_w;
    std::optional<AutoScrollPause> m_pause;
};

ModemMenu::ModemMenu(bool campaign, int campaign_number)
    : OptionsMenu(campaign, campaign_number), m_recording(*this, m_state, m_reader),
      m_readers(std::make_unique<Readers>(*this)), m_sender(m_state, Engine(), m_recording.LogFile()),
      m_reader(m_state, Engine(), *m_readers),
      m_turns(*this, m_state, m_sender, m_recording.LogFile(), ResolveGamePath(_saves_folder.Text())),
      m_net(m_state, Engine(), *m_readers, m_players), m_network(*this, m_state, m_net, m_reader)
{
    m_reader.SetPlayers(&m_players);
    m_net.SetKeyHolder(&m_reader);
    m_recording.LogFile().SetNetwork(&m_net);
    m_turn_timer = new QTimer(this);
    m_turn_timer->setSingleShot(true);
    connect(m_turn_timer, &QTimer::timeout, this, [this] { OnTimer(kTurnTimer); });
    m_shared = std::make_unique<SharedCommand>(*this);
}

ModemMenu::~ModemMenu()
{
    m_network.CloseOnExit();
    m_net.Attach(nullptr);
    m_recording.Close();
}

ModemWindow& ModemMenu::Window()
{
    return *m_readers;
}

bool ModemMenu::IsLocalControl()
{
    return ::IsLocalControl(m_state, Engine());
}

bool ModemMenu::IsCommander()
{
    return ::IsCommander(m_state, Engine());
}

bool ModemMenu::RunsPhase()
{
    return IsCommander() || HostPlaysForComputer(m_state, Engine().SideToMove());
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

bool ModemMenu::IsEncryptedEmail() const
{
    return m_turns.Email().IsEncrypted();
}

void ModemMenu::ModemStatus()
{
    m_turn_timer->stop();
    if (m_state.mode == kModeOff)
        StatusBar().SetStatus(kIconNone);
    else
        StatusBar().SetStatus(IsLocalControl() ? kIconLocal : kIconRemote);
    m_shared->StartCountdown();
}

void ModemMenu::CloseBoxesOfPhase()
{
    CloseModalDialogs();
}

void ModemMenu::OnTimer(int id)
{
    OptionsMenu::OnTimer(id);
    if (id == kTurnTimer) {
        m_turn_timer->stop();
        m_shared->TurnTimerTick();
    }
    if (id == kReplayTimer)
        m_recording.TimerFired();
}

void ModemMenu::keyPressEvent(QKeyEvent* event)
{
    OptionsMenu::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_recording.IsOpen())
        m_recording.StopReplayByKey();
}

MessageOutcome ModemMenu::ProcessMessage(MessageSource source, std::string_view text)
{
    // A bad network message is dropped (the reader logged it); a replay's records
    // come through the replay's own steps.
    const MessageOutcome outcome = m_reader.ProcessMessage(source, text);
    m_sender.RememberSpotting();
    return outcome;
}

// ---- the Modes menu ----

void ModemMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    OptionsMenu::MenuEntries(entries);
    const MenuEntry items[] = {
        {"Modes", ID_MODEM_SERVER, "Direct-Play Host"},
        {"Modes", ID_MODEM_CLIENT, "Direct-Play Caller"},
        {"Modes", ID_MODEM_EMAIL, "Play by E-Mail"},
        {"Modes", ID_MODEM_HOTSEAT, "Two-Player Hot-Seat"},
        {"Modes", ID_MODEM_RECORD, "Record Battle"},
        {"Modes", 0, ""},
        {"Modes", ID_MODEM_KEY, "New Encryption Key"},
        {"Modes", ID_MODEM_RESYNC, "Resync with Remote"},
        {"Modes", ID_MODEM_RESTART, "Restart Replay"},
        {"Modes", 0, ""},
        {"Modes", ID_MODEM_BID, "Place PBEM or AI Termination Bid"},
        {"Modes", ID_MODEM_RESPOND, "Respond to PBEM Termination Bid"},
        {"Modes", 0, ""},
        {"Modes", ID_MODEM_COMM, "Communication Dialog..."},
        {"Modes", ID_MODEM_TIMER, "Set Multi-Player Timer"},
        {"Modes", ID_MODEM_MULTI, "Multi-Player Dialog..."},
        {"Modes", 0, ""},
        {"Modes", ID_MODEM_SCROLL, "Scroll to Enemy Action"},
    };
    entries.insert(entries.end(), std::begin(items), std::end(items));
}

void ModemMenu::OnUpdateCommand(int id, CommandState& state)
{
    OptionsMenu::OnUpdateCommand(id, state);
    switch (id) {
    case ID_MODEM_SERVER:
        state.check = m_state.mode == kModeHost;
        break;
    case ID_MODEM_CLIENT:
        state.check = m_state.mode == kModeCaller;
        break;
    case ID_MODEM_EMAIL:
        state.check = m_state.mode == kModeEmail;
        break;
    case ID_MODEM_HOTSEAT:
        state.check = m_state.mode == kModeHotSeat;
        break;
    case ID_MODEM_RECORD:
        state.check = m_state.mode == kModeRecord;
        break;
    case ID_MODEM_SCROLL:
        state.check = m_state.scroll_to_enemy;
        break;
    case kAskBeforeAdvancing:
        // Play by e-mail and hot-seat ask before every advance, whatever the
        // setting says: the item shows that, and changes nothing there.
        if (IsEmailGame()) {
            state.check = true;
            state.enabled = false;
        }
        break;
    default:
        break;
    }
}

bool ModemMenu::OnCommand(int id)
{
    switch (id) {
    case ID_MODEM_SERVER:
        OnModemServer();
        return true;
    case ID_MODEM_CLIENT:
        OnModemClient();
        return true;
    case ID_MODEM_EMAIL:
        m_turns.FileModeChosen(kModeEmail);
        return true;
    case ID_MODEM_HOTSEAT:
        m_turns.FileModeChosen(kModeHotSeat);
        return true;
    case ID_MODEM_RECORD:
        m_recording.OnModemRecord();
        return true;
    case ID_MODEM_KEY:
        m_network.OnModemKey();
        return true;
    case ID_MODEM_RESYNC:
        m_network.OnModemResync();
        return true;
    case ID_MODEM_RESTART:
        m_recording.OnModemRestart();
        return true;
    case ID_MODEM_BID:
        m_turns.OnModemBid();
        return true;
    case ID_MODEM_RESPOND:
        m_turns.OnModemRespond();
        return true;
    case ID_MODEM_COMM:
        m_shared->OnModemComm();
        return true;
    case ID_MODEM_TIMER:
        m_shared->OnModemTimer();
        return true;
    case ID_MODEM_MULTI:
        m_shared->OnModemMulti();
        return true;
    case ID_MODEM_SCROLL:
        OnModemScroll();
        return true;
    default:
        return OptionsMenu::OnCommand(id);
    }
}

// ---- the battle's number and the modes' start and end ----

void ModemMenu::NumberOwnBattle()
{
    m_state.battle = NewBattleNumber();
    m_read_number = m_state.battle;
}

bool ModemMenu::ModemOff()
{
    return LeaveMode(true);
}

bool ModemMenu::LeaveMode(bool ask)
{
    switch (m_state.mode) {
    case kModeOff:
        return !ask || CanClose();
    case kModeHost:
    case kModeCaller:
        if (ask && !CanClose())
            return false;
        StopMode();
        return true;
    case kModeEmail:
    case kModeHotSeat:
        if (ask && !CanClose())
            return false;
        StopMode();
        Reset();
        return true;
    default:
        StopMode();
        return true;
    }
}

void ModemMenu::ModemEmailStart()
{
    if (m_turns.StartFileMode(kModeEmail))
        ModemStatus();
}

void ModemMenu::FileWritten(bool saved)
{
    if (saved)
        ++m_files_written;
    m_turns.FileWritten(saved);
}

std::optional<std::string> ModemMenu::AskKey(int kind)
{
    KeyDialog dialog(kind, this);
    if (RunModalDialog(dialog, "KeyDialog") != QDialog::Accepted)
        return std::nullopt;
    return dialog.Key().toStdString();
}

void ModemMenu::StopMode()
{
    const bool file_mode = m_state.mode != kModeOff && !IsNetworkPlay();
    m_state.mode = kModeOff;
    // No caller is left to send the key a waiting host read its battle on.
    StopWaitingForKey();
    if (!file_mode) {
        m_network.CloseSession();
        Reset();
        return;
    }
    if (!m_recording.CloseMessageLog())
        MessageBoxX("Error closing replay file", "Modem Error", MB_OK);
}

void ModemMenu::ModemNew()
{
    m_turns.Email().ClearPasswords();
    m_turns.Email().SetBids(-1, -1);
    m_turns.Email().SetAgreedLevel(-1);
    m_state.turn_completed = false;
    if (IsEmailGame())
        m_turns.Email().RestartLog();
}

// ---- the chain's operations ----

void ModemMenu::GetStatusLine(TextString& text)
{
    OptionsMenu::GetStatusLine(text);
    if (m_waiting_for_key && m_state.mode == kModeHost) {
        text = kWaitingForKeyText;
        return;
    }
    if (!HasBattle())
        return;
    std::string line = text.Text();
    if (m_state.turn_completed)
        line += " (Completed)";
    else if (ComputerPlays(m_state, Engine().SideToMove()))
        // No player plays the side to move, and the battle hands it to the computer.
        line += std::string(" (Remote Control: ") +
                (m_state.mode == kModeHost ? "this computer plays the " : "the host's computer plays the ") +
                SideName(Engine().SideToMove()) + " side)";
    else if (!IsNormalMode() && m_state.local_side == Engine().SideToMove())
        line += " (Local Control)";
    else if (HandOf(m_state, Engine().SideToMove()) == SideHand::kNobody)
        // Nobody plays the side to move: everyone learns who moves the battle on.
        line += std::string(" (Remote Control: no ") + SideName(Engine().SideToMove()) + " player is left; " +
                (m_state.mode == kModeHost ? "Next ends the phase)" : "the host ends the phase)");
    else if (!IsNormalMode())
        line += " (Remote Control)";
    text = (line + m_network.CallersPortNote()).c_str();
}

bool ModemMenu::Startup()
{
    // A peer's copy of the battle on screen (a resync, the host's answer to a
    // refused message, a drifted machine's copy) keeps its number, and the
    // questions of its phase stand. Any other copy takes the number it came with,
    // and any read of this machine's own (a file opened, even again, a new
    // scenario) draws a new one: every question open here or on a peer is void in it.
    const std::optional<uint64_t> number = std::exchange(m_read_number, std::nullopt);
    m_state.battle = number ? *number : NewBattleNumber();
    // A plain battle (a file, a new scenario, a recording's, a peer's copy) is agreed
    // on and ended only as its file says; the e-mail modes keep the agreement their
    // file brought.
    const std::optional<int> read_end = std::exchange(m_read_end, std::nullopt);
    m_battle_read_ended = HoldsPlainBattle() && read_end.has_value();
    if (!IsEmailGame())
        m_turns.Email().SetAgreedLevel(read_end.value_or(-1));
    // After a copy from a peer every player keeps what it held; any other read
    // hands each side to its Commander, on the host and, told by it, everywhere.
    if (!m_network.TakeKeepAssignments()) {
        m_net.ResetPlayerOrgs(0);
        m_net.ResetPlayerOrgs(1);
        // The copy just sent keeps the players' old assignments: they learn the new.
        m_net.SendAssignments();
    }
    m_readers->FillTrees();
    ModemStatus();
    CoverBattle(false);
    // Another machine's resync changes the battle, not where this player looks.
    const bool keep_view = m_network.TakeKeepView();
    const HexCoor current = View().CurrentHex();
    const int x = View().XPos();
    const int y = View().YPos();
    const bool started = OptionsMenu::Startup();
    if (keep_view && Engine().OnMap(current.column, current.row)) {
        SetHex(current.column, current.row);
        View().ScrollTo(x, y);
    }
    return started;
}

void ModemMenu::TellReadEndInCopies()
{
    _game_over = m_read_end.has_value();
    if (m_read_end && !IsEmailGame())
        m_turns.Email().SetAgreedLevel(*m_read_end);
}

// A caller's battle is the host's to save; a half-replayed battle is no one's.
bool ModemMenu::CanClose()
{
    if (m_state.mode == kModeCaller || _in_replay)
        return true;
    return OptionsMenu::CanClose();
}

bool ModemMenu::AdvanceNext(bool tell)
{
    m_net.ClearDone();
    return OptionsMenu::AdvanceNext(tell);
}

void ModemMenu::StopWaitingForKey()
{
    m_waiting_for_key = false;
    m_queued_keys.clear();
}

// ---- the questions whose answers wait on the battle's place ----

bool ModemMenu::HostEndsPhase()
{
    return HostEndsPhasesByHand(m_state, Engine().SideToMove());
}

void ModemMenu::EndPhaseOfAbsentPlayer()
{
    const bool before = std::exchange(m_state.timer_ends_phase, true);
    AdvanceNext(true);
    m_state.timer_ends_phase = before;
}

PhasePlace ModemMenu::PlaceNow()
{
    return PlaceOf(m_state, Engine());
}

AskedPhase ModemMenu::PhaseAsked(AskedRight right)
{
    return {PlaceNow(), right};
}

bool ModemMenu::StillInPhase(const AskedPhase& asked)
{
    if (!(PlaceNow() == asked.place)) {
        StatusText("The phase you were asked about has ended: nothing was done");
        return false;
    }
    if (!HoldsRight(asked.right)) {
        StatusText("You may no longer give the order you were asked about: nothing was done");
        return false;
    }
    return true;
}

bool ModemMenu::HoldsRight(AskedRight right)
{
    switch (right) {
    case AskedRight::LocalControl:
        return IsLocalControl();
    case AskedRight::Commander:
        return IsCommander();
    case AskedRight::HostForAbsentSide:
        return HostEndsPhase();
    }
    return false;
}

// ---- the network save and the caller's key ----

bool ModemMenu::ModemRead(std::istream& in)
{
    m_save_refused = false;
    int side = 0;
    std::string battle;
    std::string why;
    bool read = ::ModemOpen(in, m_reader.ModemKey(), side, battle, why);
    if (read && !ReadSavedBattle(battle)) {
        read = false;
        why = "the battle cannot be read";
    }
    if (!read) {
        m_save_refused = true;
        // Never the key: only why the file was refused.
        logit(LOG_ERRORS, false, LOG_ERROR, 1000, __FILE__, __LINE__, "ModemMenu::ModemRead",
              "network save refused: %s", why.c_str());
        return false;
    }
    if (side != m_state.local_side) {
        // The players go with the side they played beside: on the host every
        // machine is told (q), so that all hold the same lists, side by side.
        if (m_state.mode == kModeHost) {
            m_net.SetLocalSide(side);
        } else {
            m_net.SwapPlayerLists();
            m_state.local_side = side;
        }
    }
    // The battle's organisations are new: the Commanders get their whole sides.
    m_net.ResetPlayerOrgs(0);
    m_net.ResetPlayerOrgs(1);
    return true;
}

bool ModemMenu::ReadSavedBattle(const std::string& text)
{
    {
        Control scratch;
        std::istringstream in(text);
        const bool ok = scratch.Read(in, true);
        ClearReadError();
        if (!ok)
            return false;
    }
    std::istringstream in(text);
    return Engine().Read(in, true);
}

bool ModemMenu::KeyArrived(const std::string& key, uint32_t sender)
{
    if (m_state.mode != kModeHost || (!m_waiting_for_key && !m_trying_keys))
        return true;
    m_queued_keys.push_back({sender, key});
    TryKeys();
    return false;
}

bool ModemMenu::ModemWrite(std::ostream& out)
{
    return ::ModemWrite(out, Engine(), m_state.local_side, m_reader.ModemKey(), BattleEnd(m_state));
}

void ModemMenu::DisplayCommanded()
{
    m_shared->DisplayCommanded();
}
