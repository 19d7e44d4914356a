#include "shell/ModemMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "model/Phase.h"
#include "multiplayer/Bids.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/ScratchFile.h"
#include "multiplayer/SessionMessage.h"
#include "multiplayer/TurnTimer.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"
#include "shell/BattleCaption.h"
#include "shell/MapStatus.h"
#include "shell/ModemDialogs.h"
#include "shell/XCPeerLink.h"
#include "multiplayer/NetworkSave.h"
#include "shell/CommDialog.h"
#include "shell/MultiDialog.h"
#include "shell/ReportDialog.h"
#include "shell/SharedCommand.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

namespace
{
// The control-state icons of the status bar.
constexpr int kIconNone = MapStatus::kNone;
constexpr int kIconLocal = MapStatus::kLocal;
constexpr int kIconRemote = MapStatus::kRemote;

constexpr const char* kCampaignRefusal = "Special mode cannot be invoked during campaign battle";
// The status line of a host that waits for a caller's key to start its battle.
constexpr const char* kWaitingForKeyText =
    "Waiting for a caller's encryption key to start the battle: a caller is asked for it on joining "
    "(or sends it with Modes > New Encryption Key)";
// The Settings item "Ask Before Advancing".
constexpr int kAskBeforeAdvancing = 1144;

std::string GamePath(const char* name)
{
    return ResolveGamePath(name);
}

// The disk path a battle file name stands for, for telling whether two names are
// the same file.
std::string SameFileKey(const std::string& name)
{
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::weakly_canonical(std::filesystem::path(ResolveGamePath(name.c_str())), error);
    return error ? ResolveGamePath(name.c_str()) : path.string();
}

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
    void RedrawBetween(HexCoor a, HexCoor b) override { m_w.View().RedrawBetween(a.column, a.row, b.column, b.row); }
    void FireEffects(const Item* unit, Direction facing, HexCoor from, HexCoor to) override
    {
        const Counter* counter = nullptr;
        for (const Counter& c : m_w.Engine().Stack(from.column, from.row))
            if (c.item == unit)
                counter = &c;
        Counter stand_in(const_cast<Item*>(unit));
        stand_in.facing = facing;
        m_w.ApplWindow::FireEffects(counter ? counter : &stand_in, facing, from.column, from.row, to.column, to.row);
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
        if (m_w.m_show_replay_reports) {
            ReportDialog box("ReportOKCancelDialog", &m_w, true);
            box.SetReport(text.c_str(), "Report");
            if (RunModalDialog(box, "ReportOKCancelDialog") != QDialog::Accepted) {
                m_w.m_show_replay_reports = false;
                m_w.m_report_delay_cleared = true;
                m_w.SetReportDelay(0);
            }
        }
        m_w.update();
    }
    void CommandReport(const std::string& text, int side) override { m_w.CommandReport(text.c_str(), side); }
    void Box(const std::string& text, const std::string& title) override
    {
        MessageBoxX(text.c_str(), title.c_str(), MB_OK);
    }
    void ModemStatus() override { m_w.ModemStatus(); }
    void ShowStatus() override { m_w.ShowStatus(); }
    void SetStatusIcon(int icon) override { m_w.StatusBar().SetStatus(icon); }
    void KillTurnTimer() override { m_w.m_turn_timer->stop(); }
    bool Startup() override { return m_w.Startup(); }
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
    void RemovePlayerRow(int side, int position) override { m_w.m_shared->Dialog().RemovePlayerRow(side, position); }
    void MarkOrgs(const MultiPlayer& player, int number, int side) override
    {
        m_w.m_shared->Dialog().MarkOrgs(player, number, side);
    }
    void UnmarkOrgs(const MultiPlayer& player, int side) override { m_w.m_shared->Dialog().UnmarkOrgs(player, side); }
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
        m_w.m_keep_assignments = true;
    }
    void BattleCopied(bool, uint64_t number) override { m_w.m_read_number = number; }
    std::string ResendBattle(uint32_t id) override { return m_w.m_net.SendCopy(id); }
    std::string AnswerRefusedResync(uint32_t id) override { return m_w.m_net.AnswerRefusedResync(id); }
    std::string TakesBattleOf(uint32_t id) const override { return m_w.m_net.TakesBattleOf(id); }
    void AnswerPlayersBattle(uint32_t id) override { m_w.m_net.AnswerPlayersBattle(id); }
    void CopyRead(uint32_t resync_of) override { m_w.m_net.TellCopyRead(resync_of); }
    bool CopyUnread(uint32_t id) const override { return m_w.m_net.CopyUnread(id); }
    void AskForCopy(int wait_ms) override
    {
        m_w.m_net.PutData(session_text::CopyRequest(), m_w.m_state.host_player);
        m_w.m_copy_wait->start(wait_ms);
    }
    void WaitForCopy(int wait_ms) override { m_w.m_copy_wait->start(wait_ms); }
    void EndCopyWait() override { m_w.m_copy_wait->stop(); }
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

// What a play-by-e-mail turn asks of the window.
class ModemMenu::Host : public EmailHost
{
  public:
    explicit Host(ModemMenu& window) : m_w(window) {}

    std::optional<std::string> AskPassword(int side) override { return m_w.AskKey(side); }
    void Box(const std::string& text, const std::string& title) override
    {
        MessageBoxX(text.c_str(), title.c_str(), MB_OK);
        m_w.update();
    }
    char ReplayQuestion(const std::string& text) override
    {
        const int answer = MessageBoxX(text.c_str(), "Replay Message", MB_YESNOCANCEL);
        m_w.update();
        return answer == IDYES ? 'y' : answer == IDNO ? 'n' : 'c';
    }
    // At one screen the next player must not see the last one's view; a player
    // at his own machine sees his own, only the status line would be stale.
    void HideBattle() override
    {
        if (m_w.m_state.mode == kModeHotSeat)
            m_w.CoverBattle(true);
        else
            m_w.SetStatusLine(QString());
    }
    void ShowBattle() override
    {
        m_w.CoverBattle(false);
        m_w.ModemStatus();
    }
    void StartReplay(const std::string& path) override { m_w.ModemReplay(path.c_str()); }
    void Reset() override { m_w.Reset(); }
    bool Startup() override { return m_w.Startup(); }
    void ShowTurn(bool reset_view) override { m_w.ShowStartedTurn(reset_view); }
    void NewPhase() override { m_w.NewPhase(); }
    void StartMusic() override { m_w.StartMusic(); }
    bool IsCampaign() override { return m_w.IsCampaign(); }
    void CloseWindow() override
    {
        QTimer::singleShot(0, &m_w, [this] { m_w.close(); });
    }
    bool EncryptSetting() override { return OptionRegistry::GetBool("encrypt"); }
    void Beep() override
    {
        if (OptionRegistry::GetBool("beep"))
            QApplication::beep();
    }

  private:
    ModemMenu& m_w;
};

ModemMenu::ModemMenu(bool campaign, int campaign_number)
    : OptionsMenu(campaign, campaign_number), m_readers(std::make_unique<Readers>(*this)),
      m_host(std::make_unique<Host>(*this)), m_sender(m_state, Engine(), m_log_file),
      m_reader(m_state, Engine(), *m_readers), m_replay(m_state, m_reader),
      m_email(m_state, Engine(), m_sender, m_log_file, *m_host, GamePath(_saves_folder.Text())),
      m_net(m_state, Engine(), *m_readers, m_players)
{
    m_reader.SetPlayers(&m_players);
    m_net.SetKeyHolder(&m_reader);
    m_log_file.SetNetwork(&m_net);
    m_replay_timer = new QTimer(this);
    m_replay_timer->setSingleShot(true);
    connect(m_replay_timer, &QTimer::timeout, this, [this] { OnTimer(kReplayTimer); });
    m_box_reader = new QTimer(this);
    m_box_reader->setInterval(20);
    // A timer does not fire again while its own slot runs: an event told from the
    // slot whose box waits would hold every later one until it is answered. The
    // events are told from a call of their own, and the timer goes on firing under
    // their boxes, however many stand one over the other.
    connect(m_box_reader, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(this, [this] { ReadUnderBoxes(); }, Qt::QueuedConnection);
    });
    m_turn_timer = new QTimer(this);
    m_turn_timer->setSingleShot(true);
    connect(m_turn_timer, &QTimer::timeout, this, [this] { OnTimer(kTurnTimer); });
    m_copy_wait = new QTimer(this);
    m_copy_wait->setSingleShot(true);
    connect(m_copy_wait, &QTimer::timeout, this, [this] { m_reader.CopyWaitOver(); });
    m_shared = std::make_unique<SharedCommand>(*this);
}

ModemMenu::~ModemMenu()
{
    if (m_session)
        m_session->Close();
    m_net.Attach(nullptr);
    m_replay.Close();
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
    return m_email.IsEncrypted();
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
    if (id == kReplayTimer) {
        m_replay_timer->stop();
        // A box or dialog of a command is up (the Action Speed box of a replay
        // speed key): the replay waits until it is closed, as the computer's
        // steps do, so that no report or phase box comes over it.
        if (XcNestedRun::Active()) {
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            m_replay_timer->start(XcNestedRun::kRecheckMs);
            return;
        }
        ReplayTimeout();
    }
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
        FileModeChosen(kModeEmail);
        return true;
    case ID_MODEM_HOTSEAT:
        FileModeChosen(kModeHotSeat);
        return true;
    case ID_MODEM_RECORD:
        OnModemRecord();
        return true;
    case ID_MODEM_KEY:
        OnModemKey();
        return true;
    case ID_MODEM_RESYNC:
        OnModemResync();
        return true;
    case ID_MODEM_RESTART:
        OnModemRestart();
        return true;
    case ID_MODEM_BID:
        OnModemBid();
        return true;
    case ID_MODEM_RESPOND:
        OnModemRespond();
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

// ---- the network game ----

bool ModemMenu::OpenSession()
{
    CloseSession();
    m_session = std::make_unique<XCPeerDP>(kBreviskAppId);
    m_session->SetOptions(m_peer_options);
    connect(m_session.get(), &XCPeerDP::MessageReceived, this, [this] { OnModemData(); });
    connect(m_session.get(), &XCPeerDP::PlayerJoined, this, [this] { NewPlayer(); });
    connect(m_session.get(), &XCPeerDP::HostChanged, this, [this] { NewHost(); });
    connect(m_session.get(), &XCPeerDP::PlayerLeft, this, [this] { LostPlayer(); });
    if (!m_session->Init() || !m_session->CreateDeviceAddress()) {
        m_session.reset();
        logit(LOG_ERRORS, true, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OpenSession",
              "Error initializing Direct Play");
        return false;
    }
    m_link = std::make_unique<XCPeerLink>(*m_session);
    return true;
}

void ModemMenu::CloseSession()
{
    m_shared->SessionClosed();
    m_net.Attach(nullptr);
    if (m_session)
        m_session->Close();
    m_link.reset();
    m_session.reset();
}

// The start of 1001 and 1002: the campaign refusal; in the command's own mode it
// leaves the mode; another special mode on is left first, as the other modes do.
// True when the command goes on to start its mode.
bool ModemMenu::NetworkModeWanted(int mode)
{
    if (IsCampaign()) {
        ErrorMessage(kCampaignRefusal);
        return false;
    }
    if (m_state.mode == mode) {
        if (CanClose())
            StopMode();
        ModemStatus();
        return false;
    }
    return m_state.mode == kModeOff || ModemOff();
}

void ModemMenu::OnModemServer()
{
    if (!NetworkModeWanted(kModeHost))
        return;
    PlayerDialog dialog("Host", true, this);
    if (RunModalDialog(dialog, "PlayerDialog") != QDialog::Accepted)
        return;
    const std::string name = dialog.Name().toStdString();
    update();
    m_state.same_side_as_host = true;
    if (!OpenSession())
        return;
    m_session->SetPlayerName(name);
    if (!m_session->Host("Brevisk")) {
        const uint32_t failure = m_session->HostFailure();
        CloseSession();
        ShowHostFailure(failure);
        return;
    }
    m_state.mode = kModeHost;
    m_state.local_side = 0;
    m_net.Attach(m_link.get());
    m_net.StartPlayer();
    m_shared->OnModemComm();
    Reset();
}

void ModemMenu::ShowHostFailure(uint32_t failure)
{
    const unsigned port = m_peer_options.port;
    logit(LOG_ERRORS, false, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OnModemServer",
          "Error establishing system as host: port %u, failure 0x%X", port, static_cast<unsigned>(failure));
    std::string text;
    if (failure == kPeerPortInUse)
        text = "This game could not host a network battle: port " + std::to_string(port) +
               " is already in use on this machine, most likely by another game that is hosting one.\n\n"
               "End that game's network battle or close the program that holds the port, then choose "
               "Direct-Play Host again.";
    else
        text = "This game could not host a network battle: the system did not let it listen for callers on "
               "port " +
               std::to_string(port) + ".\n\nChoose Direct-Play Host again.";
    if (!_unattended_test)
        MessageBoxX(text.c_str(), "Direct-Play Host", MB_OK | MB_ICONWARNING);
}

void ModemMenu::ShowCallerRefusal(const std::string& reason)
{
    logit(LOG_ERRORS, false, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OnModemClient",
          "Error establishing system as caller: %s", EscapeControlBytes(reason, false).c_str());
    // The host's words, of a host that may be anyone's: shown as text, no more.
    const std::string text =
        "The host did not take this caller into its network battle.\n\n" + EscapeChatText(reason);
    if (!_unattended_test)
        MessageBoxX(text.c_str(), "Direct-Play Caller", MB_OK | MB_ICONWARNING);
}

void ModemMenu::OnModemClient()
{
    if (!NetworkModeWanted(kModeCaller))
        return;
    PlayerDialog dialog("Caller", false, this);
    if (RunModalDialog(dialog, "PlayerDialog") != QDialog::Accepted)
        return;
    const std::string name = dialog.Name().toStdString();
    const bool same_side = dialog.SameSide();
    IPAddressDialog address(this);
    if (RunModalDialog(address, "IPAddressDialog") != QDialog::Accepted)
        return;
    const std::string host = address.Address().toStdString();
    update();
    m_state.same_side_as_host = same_side;
    if (!OpenSession())
        return;
    m_session->SetPlayerName(name);
    if (!m_session->EnumHosts(host) || !m_session->Connect()) {
        const std::string refusal = m_session->Refusal();
        CloseSession();
        if (!refusal.empty()) {
            ShowCallerRefusal(refusal);
            return;
        }
        logit(LOG_ERRORS, true, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OnModemClient",
              "Error establishing system as caller");
        return;
    }
    m_state.mode = kModeCaller;
    m_state.local_side = same_side ? 0 : 1;
    m_net.Attach(m_link.get());
    m_net.StartPlayer();
    m_net.SendJoin();
    m_shared->OnModemComm();
    Reset();
}

void ModemMenu::OnModemData()
{
    if (!m_session)
        return;
    // The message before is still being read: this one waits its turn, unless that
    // read only waits for the player's answer to a box (the reader below goes on).
    if (m_in_message && !WaitsForAnswerOnly()) {
        QTimer::singleShot(20, this, [this] { OnModemData(); });
        return;
    }
    ReadNextMessage();
}

// One message from the session's queue.
void ModemMenu::ReadNextMessage()
{
    const std::optional<PeerMessage> message = m_session ? m_session->GetReceived() : std::nullopt;
    if (!message)
        return;
    const std::string_view text(message->text.c_str());
    MessageOutcome outcome;
    HandleSessionEvent([&] {
        NetSession::Reading read(m_net, message->sender, message->relay ? &message->text : nullptr);
        // On the host a caller's message for every player is relayed once taken; one
        // that is not was addressed to the host alone.
        outcome = ProcessMessage(MessageSource::Peer(message->sender, !message->relay), text);
        read.Taken(outcome.Taken());
    });
    if (m_message_observer)
        m_message_observer(message->sender, text, outcome);
}

// One event of the session: a message, a player joining or leaving, the host
// moving. While what it opened (a box, a dialog) waits for the player's answer,
// the events after it are told and handled meanwhile (the session tells of them
// only once this one has returned): the player may be away, and the battle goes
// on without him. Inside anything else (a pump of its effects) they wait.
void ModemMenu::HandleSessionEvent(const std::function<void()>& handle)
{
    const bool outer = std::exchange(m_in_message, true);
    if (!outer)
        m_box_reader->start();
    else
        m_net.SettleRead();
    const std::pair<int, int> runs_before = std::exchange(
        m_runs_at_read, std::make_pair(XcNestedRun::Depth(), XcNestedRun::Answers()));
    handle();
    m_runs_at_read = runs_before;
    m_in_message = outer;
    if (!outer)
        m_box_reader->stop();
}

void ModemMenu::ReadUnderBoxes()
{
    if (m_in_message && WaitsForAnswerOnly() && m_session) {
        m_net.SettleRead();
        m_session->TellPending();
    }
}

// Every run of events begun since the message's read began waits for an answer.
bool ModemMenu::WaitsForAnswerOnly() const
{
    const int runs = XcNestedRun::Depth() - m_runs_at_read.first;
    const int answers = XcNestedRun::Answers() - m_runs_at_read.second;
    return runs > 0 && runs == answers;
}

void ModemMenu::NewPlayer()
{
    if (!m_session)
        return;
    const std::optional<std::string> name = m_session->GetPlayerName();
    const uint32_t id = m_session->GetPlayerId();
    if (!name)
        return;
    HandleSessionEvent([&] {
        m_net.NewPlayer(*name, id);
        if (m_waiting_for_key && m_state.mode == kModeHost)
            StatusText(
                ("Player '" + *name + "' has joined the game: waiting for its encryption key").c_str());
    });
}

void ModemMenu::LostPlayer()
{
    if (!m_session)
        return;
    const std::optional<std::string> name = m_session->GetPlayerName();
    const uint32_t id = m_session->GetPlayerId();
    if (!name)
        return;
    HandleSessionEvent([&] { m_net.LostPlayer(*name, id); });
}

void ModemMenu::NewHost()
{
    if (m_session)
        HandleSessionEvent([this] {
            m_net.NewHost();
            // A host that another host took in waits for no key of its own: that
            // host's battle comes, or its wait for a key is the callers' to answer.
            if (m_state.mode == kModeCaller) {
                m_waiting_for_key = false;
                m_queued_keys.clear();
            }
            WaitForKeyAsNewHost();
        });
}

bool ModemMenu::HostEndsPhase()
{
    return IsNetworkPlay() && HostEndsPhasesOf(m_state, m_players, Engine().SideToMove());
}

void ModemMenu::EndPhaseOfAbsentPlayer()
{
    const bool before = std::exchange(m_state.timer_ends_phase, true);
    AdvanceNext(true);
    m_state.timer_ends_phase = before;
}

PhasePlace ModemMenu::PlaceNow()
{
    const GameEngine& engine = Engine();
    return {m_state.battle, engine.Turn(), engine.SideToMove(), engine.CurrentPhase()};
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

void ModemMenu::NumberOwnBattle()
{
    m_state.battle = NewBattleNumber();
    m_read_number = m_state.battle;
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

void ModemMenu::OnModemKey()
{
    if (m_state.mode != kModeCaller) {
        ErrorMessage("Encryption keys are only used with modem callers");
        return;
    }
    if (const std::optional<std::string> key = AskKey(-1))
        m_net.SendKey(*key);
}

void ModemMenu::OnModemResync()
{
    if (m_state.mode == kModeOff)
        ErrorMessage("Resync only applies when using modem");
    else if (m_waiting_for_key && m_state.mode == kModeHost)
        // No battle yet: a copy would hand the callers an empty one.
        ErrorMessage("Waiting for connection from Modem Caller");
    else if (m_state.local_side == Engine().SideToMove())
        SendAll();
    else
        ErrorMessage("Resync can only be performed under local control");
}

void ModemMenu::OnModemEmail()
{
    ToggleFileMode(kModeEmail);
}

void ModemMenu::ModemEmailStart()
{
    if (StartFileMode(kModeEmail))
        ModemStatus();
}

void ModemMenu::OnModemHotSeat()
{
    ToggleFileMode(kModeHotSeat);
}

// Play by e-mail or hot-seat, from its menu item: off after the save question when
// it is on, else on once any other mode is off.
void ModemMenu::ToggleFileMode(int mode)
{
    if (IsCampaign()) {
        ErrorMessage(kCampaignRefusal);
        return;
    }
    if (m_state.mode == mode) {
        if (CanClose()) {
            StopMode();
            Reset();
        }
        ModemStatus();
        return;
    }
    if (!ModemOff())
        return;
    if (mode == kModeEmail)
        ModemEmailStart();
    else
        StartFileMode(mode);
}

// Play by E-Mail and Two-Player Hot-Seat chosen from the Modes menu: a battle on
// screen goes on in the mode entered.
void ModemMenu::FileModeChosen(int mode)
{
    const int before = m_state.mode;
    ToggleFileMode(mode);
    if (before != mode && m_state.mode == mode && HasBattle())
        TakeBattleIntoFileMode();
}

// The battle on screen goes on in the mode chosen from the Modes menu as a new
// battle of the mode starts: the player of the side to move plays it, his own
// units in sight. Hot-seat greets him at the covered map and hides the other
// side's units, as its start does; play by e-mail keeps the other side's fog as
// the battle had it. The turn log begins with the battle as the mode took it, so
// that the next player's replay starts from it.
void ModemMenu::TakeBattleIntoFileMode()
{
    GameEngine& engine = Engine();
    const int side = engine.SideToMove();
    if (m_state.mode == kModeHotSeat) {
        if (OptionRegistry::GetBool("beep"))
            QApplication::beep();
        CoverBattle(true);
        MessageBoxX(side == 0 ? "Ready for Union player" : "Ready for Confederate player", "Hot-Seat Play",
                    MB_OK | MB_ICONINFORMATION);
        engine.SetFOW(OtherSide(side), true);
    }
    m_state.local_side = side;
    engine.SetFOW(side, false);
    SendAll();
    View().Redraw();
    CoverBattle(false);
    ModemStatus();
    ShowStatus();
}

// A file mode on, with a new empty turn log, the local side the first.
bool ModemMenu::StartFileMode(int mode)
{
    if (!m_email.RestartLog())
        return false;
    m_email.SetAgreedLevel(-1);
    m_state.mode = mode;
    m_state.local_side = 0;
    m_state.same_side_as_host = false;
    Reset();
    return true;
}

bool ModemMenu::ModemOff()
{
    switch (m_state.mode) {
    case kModeOff:
        return CanClose();
    case kModeHost:
    case kModeCaller:
        if (!CanClose())
            return false;
        StopMode();
        return true;
    case kModeEmail:
    case kModeHotSeat:
        if (!CanClose())
            return false;
        StopMode();
        Reset();
        return true;
    default:
        StopMode();
        return true;
    }
}

void ModemMenu::StopMode()
{
    const bool file_mode = m_state.mode != kModeOff && !IsNetworkPlay();
    m_state.mode = kModeOff;
    // No caller is left to send the key a waiting host read its battle on.
    m_waiting_for_key = false;
    m_queued_keys.clear();
    if (!file_mode) {
        CloseSession();
        Reset();
        return;
    }
    if (!m_log_file.Close())
        MessageBoxX("Error closing replay file", "Modem Error", MB_OK);
}

void ModemMenu::ModemNew()
{
    m_email.ClearPasswords();
    m_email.SetBids(-1, -1);
    m_email.SetAgreedLevel(-1);
    m_state.turn_completed = false;
    if (IsEmailGame())
        m_email.RestartLog();
}

bool ModemMenu::OpenMessageLog(const std::string& path, bool append)
{
    return m_log_file.Open(path, append);
}

void ModemMenu::CloseMessageLog()
{
    m_log_file.Close();
}

// ---- recording and replay ----

bool ModemMenu::OpenLogFile()
{
    AutoScrollPause pause("ModemMenu::OpenLogFile");
    SetFolder(_saves_folder.Text());
    FileDialogRequest request;
    request.save = true;
    request.directory = QString::fromStdString(GamePath(_saves_folder.Text()));
    request.file_name = QString::fromStdString(GamePath("Saves\\battle.btr"));
    request.filter = "Replay Files (*.btr)";
    request.default_suffix = "btr";
    request.parent = this;
    const std::optional<QString> name = AskFileName(request);
    if (!name)
        return false;
    update();
    CloseMessageLog();
    if (!OpenMessageLog(name->toStdString(), false)) {
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return false;
    }
    return true;
}

void ModemMenu::OnModemRecord()
{
    if (IsCampaign()) {
        ErrorMessage(kCampaignRefusal);
        return;
    }
    if (m_state.mode == kModeRecord) {
        StopMode();
        return;
    }
    if (m_state.mode != kModeOff) {
        MessageBoxX("Must toggle special modes off before starting Record", "Modem State Error", MB_OK);
        return;
    }
    if (!OpenLogFile())
        return;
    m_state.mode = kModeRecord;
    m_state.local_side = Engine().IsFOW(0) ? 1 : 0;
    m_state.same_side_as_host = false;
    if (Engine().Title().Length() != 0)
        SendAll();
}

void ModemMenu::ModemReplay(const char* path)
{
    m_show_replay_reports = true;
    m_report_delay_cleared = false;
    m_replay.Close();
    auto in = std::make_unique<std::ifstream>(path ? path : "", std::ios::binary);
    if (!path || !IsRegularFile(path) || !*in) {
        // A hot-seat turn waiting for this replay shows its battle with the error.
        CoverBattle(false);
        MessageBoxX("Error opening replay file", "Replay Error", MB_OK);
        return;
    }
    SetReportDelay(static_cast<int>(Delay(-1)));
    View().ShowObjectives(false);
    m_replay.Start(std::move(in), path);
    m_replay_timer->start(0);
}

void ModemMenu::ArmReplayTimer(uint32_t ms)
{
    if (IsNetworkPlay() || !m_replay.IsOpen())
        return;
    if (ms != 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_replay_timer->start(static_cast<int>(ms));
}

void ModemMenu::ReplayTimeout()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    const ReplayStepper::Step step = m_replay.Next();
    if (step.ended) {
        EndReplay();
        return;
    }
    if (step.error) {
        // The stream is closed: the next tick ends the replay.
        m_replay_timer->start(0);
        return;
    }
    ArmReplayTimer(step.delay_ms);
}

void ModemMenu::EndReplay()
{
    MessageBoxX("End of Battle Replay", "Replay Message", MB_OK);
    update();
    if (m_report_delay_cleared)
        RestoreReportDelay();
    m_report_delay_cleared = false;
    m_replay.Close();
    if (IsEmailGame())
        StartTurnAfterReplay();
    AfterReplay();
}

// A replay whose battle never showed leaves the cover up; a turn that cannot
// start shows what is there with its error.
void ModemMenu::StartTurnAfterReplay()
{
    View().ShowObjectives(true);
    EmailBattleStart(true, false);
    CoverBattle(false);
}

void ModemMenu::StopReplayByKey()
{
    if (!m_replay.IsOpen())
        return;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_replay_timer->stop();
    if (m_report_delay_cleared)
        RestoreReportDelay();
    m_report_delay_cleared = false;
    if (IsEmailGame()) {
        m_replay.Close();
        StartTurnAfterReplay();
        AfterReplay();
    }
}

void ModemMenu::keyPressEvent(QKeyEvent* event)
{
    OptionsMenu::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_replay.IsOpen())
        StopReplayByKey();
}

void ModemMenu::OnModemRestart()
{
    if (m_state.mode != kModeOff) {
        ErrorMessage("Restart cannot be used when special mode is on");
        return;
    }
    if (!m_replay.IsOpen()) {
        ErrorMessage("No replay file is currently open");
        return;
    }
    ArmReplayTimer(0);
}

MessageOutcome ModemMenu::ProcessMessage(MessageSource source, std::string_view text)
{
    // A bad network message is dropped (the reader logged it); a replay's records
    // come through the replay's own steps.
    const MessageOutcome outcome = m_reader.ProcessMessage(source, text);
    m_sender.RememberSpotting();
    return outcome;
}

// ---- play by e-mail and hot-seat ----

std::optional<std::string> ModemMenu::AskKey(int kind)
{
    KeyDialog dialog(kind, this);
    if (RunModalDialog(dialog, "KeyDialog") != QDialog::Accepted)
        return std::nullopt;
    return dialog.Key().toStdString();
}

// The closing box is decided here but shown by FileWritten: the stream is a
// temporary file, and until it replaces the old file under the battle's name a
// copy taken from there would be the old file (a turn saved in its middle, which
// asks the opponent for the writer's key).
bool ModemMenu::EmailWrite(std::ostream& out)
{
    m_written_notice = WrittenNotice::None;
    m_writing_last_turn.clear();
    // After the end of the battle the machine whose play ended it sends that last
    // turn once: the first file it writes then is the last turn's, and so is every
    // later save under that file's name, which stays the file to send. Any other
    // file written after the end (there, or on a machine that read the last turn or
    // an ended file) holds the ended battle alone, with no turn to replay.
    const bool ended = m_state.mode == kModeEmail && _game_over;
    bool with_turn = true;
    if (ended) {
        const std::string key = SameFileKey(FileName());
        const std::string& sent = m_email.SentLastTurn();
        with_turn = !m_email.ReceivedTurnEndsBattle() && (sent.empty() || sent == key);
        if (with_turn)
            m_writing_last_turn = key;
    }
    if (!m_email.Write(out, with_turn))
        return false;
    if (ended && !with_turn)
        m_written_notice = WrittenNotice::GameEnded;
    else if (m_state.turn_completed && m_state.mode == kModeEmail && m_state.local_side != Engine().SideToMove())
        m_written_notice = WrittenNotice::GameEnded;
    else if (out.good() && m_state.mode == kModeEmail && !IsLocalControl() && !IsEmailAutoFire())
        m_written_notice = IsCampaign() ? WrittenNotice::CampaignReady : WrittenNotice::ReadyToMail;
    update();
    return out.good();
}

void ModemMenu::FileWritten(bool saved)
{
    const WrittenNotice notice = std::exchange(m_written_notice, WrittenNotice::None);
    const std::string last_turn = std::exchange(m_writing_last_turn, std::string());
    if (!saved)
        return;
    if (!last_turn.empty())
        m_email.SetSentLastTurn(last_turn);
    switch (notice) {
    case WrittenNotice::GameEnded:
        MessageBoxX("End of Play-by-Email game", "PBEM Message", MB_OK);
        break;
    case WrittenNotice::ReadyToMail:
        MessageBoxX("Battle file is ready to be E-Mailed to your opponent", "PBEM Message", MB_OK);
        break;
    case WrittenNotice::CampaignReady:
        _email_campaign_marker = 2;
        break;
    case WrittenNotice::None:
        break;
    }
    update();
}

bool ModemMenu::EmailRead(std::istream& in)
{
    AutoScrollPause pause("ModemMenu::EmailRead");
    m_turn_started = false;
    if (m_email.Read(in)) {
        // Taken, but the turn did not start after the greeting (its battle could
        // not be loaded, or the replay not opened): the cover comes down with the
        // error, over what the failed load left. A running replay uncovers the
        // battle when it shows it.
        if (!m_replay.IsOpen())
            CoverBattle(false);
        // A turn started without its replay (No at the question) that ended the
        // battle ends it here too, once the read is over.
        if (!m_replay.IsOpen() && m_email.LastRead() == EmailPlay::ReadEnd::Taken &&
            m_email.ReceivedTurnEndsBattle())
            QTimer::singleShot(0, this, [this] { AfterReplay(); });
        return true;
    }
    CoverBattle(false);
    logit(LOG_ERRORS, false, LOG_ERROR, 1000, __FILE__, __LINE__, "ModemMenu::EmailRead",
          "play-by-e-mail file refused: %s", m_email.Failure().c_str());
    return false;
}

bool ModemMenu::EmailBattleStart(bool start_turn, bool reset_view)
{
    return m_email.BattleStart(start_turn, reset_view);
}

// The battle was read anew: nothing shown may point into the old one. The phase
// start that follows shows the phase box, once.
void ModemMenu::ShowStartedTurn(bool reset_view)
{
    m_turn_started = true;
    // A window that showed no battle shows this one from scratch.
    const bool first_battle = !HasBattle();
    if (first_battle)
        reset_view = true;
    EndNoBattle();
    MapView& view = View();
    view.ForgetBattle();
    HideDialogs();
    if (reset_view) {
        view.ClearOverlay();
        view.ClearHighlight();
        view.Startup();
        const HexCoor centre = ForcesCentre(Engine());
        if (Engine().OnMap(centre.column, centre.row))
            MoveToHex(centre, true);
    } else {
        view.Redraw();
    }
    ShowCaption();
    CoverBattle(false);
    // A turn file read at start-up and answered No at the replay question shows
    // the first battle here, without a read's Startup: its start is announced
    // here instead, as a Startup announces it.
    if (first_battle)
        AnnounceStartup();
}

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

void ModemMenu::TellKeySender(uint32_t sender, KeyRefusal why, const std::string& file,
                              const std::string& status)
{
    m_net.SendKeyRefused(sender, why, file);
    const MultiPlayer* player = m_players.Player(sender);
    const std::string who = player ? "'" + player->name + "'" : "a caller";
    StatusText(("The encryption key of " + who + " " + status).c_str());
}

void ModemMenu::RefuseKey(uint32_t sender, const std::string& file_name)
{
    std::string base = LastComponent(file_name);
    if (base.empty())
        base = "the battle";
    TellKeySender(sender, KeyRefusal::NotOpened, {},
                  "did not open " + base +
                      ": still waiting for the key it was saved with (the caller is asked again)");
}

bool ModemMenu::ModemWrite(std::ostream& out)
{
    return ::ModemWrite(out, Engine(), m_state.local_side, m_reader.ModemKey());
}

// ---- termination bids ----

void ModemMenu::OnModemBid()
{
    AutoScrollPause pause("ModemMenu::OnModemBid");
    if (m_state.mode != kModeEmail && !IsCampaign()) {
        ErrorMessage("Termination bid may only be placed during PBEM or Campaign Game");
        return;
    }
    if (const char* closed = BidsClosed(false)) {
        ErrorMessage(closed);
        return;
    }
    const VictoryStanding standing = CurrentVictoryLevel(Engine());
    QString names[5];
    for (int level = 0; level < 5; ++level)
        names[level] = QString::fromUtf8(LevelName(standing.side, level).Text());
    BidDialog dialog(QString::fromUtf8(LevelName(standing.side, standing.level).Text()), names, OwnBid(), this);
    const int result = RunModalDialog(dialog, "BidDialog");
    const int bid = dialog.Bid();
    m_email.SetBids(bid, OpponentBid());
    if (result == QDialog::Accepted && bid != -1 && m_state.mode != kModeEmail) {
        m_email.SetBids(bid, bid);
        EndByBid(standing.side);
    }
}

void ModemMenu::OnModemRespond()
{
    AutoScrollPause pause("ModemMenu::OnModemRespond");
    if (m_state.mode != kModeEmail) {
        ErrorMessage("Bids may only be responded to during PBEM");
        return;
    }
    if (const char* closed = BidsClosed(true)) {
        ErrorMessage(closed);
        return;
    }
    if (OpponentBid() == -1) {
        ErrorMessage("There is no bid from your opponent to respond to");
        return;
    }
    const VictoryStanding standing = CurrentVictoryLevel(Engine());
    RespondDialog dialog(QString::fromUtf8(LevelName(standing.side, standing.level).Text()),
                         QString::fromUtf8(LevelName(standing.side, OpponentBid()).Text()), this);
    if (RunModalDialog(dialog, "RespondDialog") == QDialog::Accepted)
        EndByBid(standing.side);
}

const char* ModemMenu::BidsClosed(bool respond) const
{
    if (_game_over)
        return respond ? "Battle has ended: there is no bid to respond to"
                       : "Battle has ended: no further bid may be placed";
    if (AgreedLevel() != -1)
        return respond ? "A termination bid has been accepted: there is no bid to respond to"
                       : "A termination bid has been accepted: no further bid may be placed";
    return nullptr;
}

void ModemMenu::EndByBid(int side)
{
    _campaign_result_level = ::EndByBid(Engine(), side, OpponentBid());
    // The agreement replaces the bids: it goes out with every later file, and no
    // bid is offered for an answer again.
    m_email.SetAgreedLevel(_campaign_result_level);
    m_email.SetBids(-1, -1);
    // The turn log takes the battle as the accept left it, so that the opponent's
    // replay of this turn goes on from the phase that ends the battle.
    if (IsEmailGame())
        SendAll();
    ModemStatus();
    // The status line says the phase the battle now ends with, and its new last turn.
    ShowStatus();
    SetFolder(_saves_folder.Text());
    OnFileSave();
    if (IsCampaign())
        QTimer::singleShot(0, this, [this] { close(); });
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
    else if (!IsNormalMode() && m_state.local_side == Engine().SideToMove())
        line += " (Local Control)";
    else if (!IsNormalMode() && IsNetworkPlay() && m_players.Abandoned(Engine().SideToMove()))
        // Nobody plays the side to move: everyone learns who moves the battle on.
        line += std::string(" (Remote Control: no ") + SideName(Engine().SideToMove()) + " player is left; " +
                (m_state.mode == kModeHost ? "Next ends the phase)" : "the host ends the phase)");
    else if (!IsNormalMode())
        line += " (Remote Control)";
    text = (line + CallersPortNote()).c_str();
}

// A caller who took over as host takes new callers at the port the battle was
// hosted at; where another program holds that port on this machine it takes them
// at its own, which its status line then names.
std::string ModemMenu::CallersPortNote() const
{
    if (m_state.mode != kModeHost || !m_session || m_session->SessionPort() == 0 ||
        m_session->Port() == m_session->SessionPort())
        return {};
    return " (callers join at port " + std::to_string(m_session->Port()) + ")";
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
    // A plain battle (a file, a new scenario, a recording's) is agreed on and ended
    // only as its file says; the e-mail modes keep their own agreement.
    const std::optional<int> read_end = std::exchange(m_read_end, std::nullopt);
    m_battle_read_ended = IsNormalMode() && read_end.has_value();
    if (IsNormalMode())
        m_email.SetAgreedLevel(read_end.value_or(-1));
    // After a copy from a peer every player keeps what it held; any other read
    // hands each side to its Commander, on the host and, told by it, everywhere.
    if (!std::exchange(m_keep_assignments, false)) {
        m_net.ResetPlayerOrgs(0);
        m_net.ResetPlayerOrgs(1);
        // The copy just sent keeps the players' old assignments: they learn the new.
        m_net.SendAssignments();
    }
    m_readers->FillTrees();
    ModemStatus();
    CoverBattle(false);
    return OptionsMenu::Startup();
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

void ModemMenu::DisplayCommanded()
{
    m_shared->DisplayCommanded();
}
