// The network game of the Modes menu: hosting and calling, the session's events
// (messages, players joining and leaving, the host moving), and the modem key.
#include "shell/ModemNetwork.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "multiplayer/ChatLine.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/NetSession.h"
#include "multiplayer/SessionMessage.h"
#include "platform/Prompt.h"
#include "platform/Xc.h"
#include "shell/Application.h"
#include "shell/ModemDialogs.h"
#include "shell/ModemMenu.h"
#include "shell/SharedCommand.h"
#include "shell/XCPeerLink.h"

#include <QTimer>

#include <utility>

ModemNetwork::ModemNetwork(ModemMenu& window, ModeState& state, NetSession& net, MessageReader& reader)
    : m_window(window), m_state(state), m_net(net), m_copy_wait(std::make_unique<QTimer>()),
      m_box_reader(std::make_unique<QTimer>())
{
    m_box_reader->setInterval(20);
    // A timer does not fire again while its own slot runs: an event told from the
    // slot whose box waits would hold every later one until it is answered. The
    // events are told from a call of their own, and the timer goes on firing under
    // their boxes, however many stand one over the other.
    QObject::connect(m_box_reader.get(), &QTimer::timeout, &window, [this] {
        QMetaObject::invokeMethod(
            &m_window, [this] { ReadUnderBoxes(); }, Qt::QueuedConnection);
    });
    m_copy_wait->setSingleShot(true);
    QObject::connect(m_copy_wait.get(), &QTimer::timeout, &window, [&reader] { reader.CopyWaitOver(); });
}

ModemNetwork::~ModemNetwork() = default;

void ModemNetwork::CloseOnExit()
{
    if (m_session)
        m_session->Close();
}

void ModemNetwork::AskForCopy(int wait_ms)
{
    m_net.PutData(session_text::CopyRequest(), m_state.host_player);
    m_copy_wait->start(wait_ms);
}

void ModemNetwork::WaitForCopy(int wait_ms)
{
    m_copy_wait->start(wait_ms);
}

void ModemNetwork::EndCopyWait()
{
    m_copy_wait->stop();
}

bool ModemNetwork::OpenSession()
{
    CloseSession();
    m_session = std::make_unique<XCPeerDP>(kBreviskAppId);
    m_session->SetOptions(m_peer_options);
    QObject::connect(m_session.get(), &XCPeerDP::MessageReceived, &m_window, [this] { OnModemData(); });
    QObject::connect(m_session.get(), &XCPeerDP::PlayerJoined, &m_window, [this] { NewPlayer(); });
    QObject::connect(m_session.get(), &XCPeerDP::HostChanged, &m_window, [this] { NewHost(); });
    QObject::connect(m_session.get(), &XCPeerDP::PlayerLeft, &m_window, [this] { LostPlayer(); });
    QObject::connect(m_session.get(), &XCPeerDP::SessionSplit, &m_window, [this] { SessionSplit(); });
    QObject::connect(m_session.get(), &XCPeerDP::ChatUndelivered, &m_window, [this] { ChatUndelivered(); });
    // The status line names the port a new host takes callers at while it is not
    // the battle's.
    QObject::connect(m_session.get(), &XCPeerDP::PortChanged, &m_window, [this] { m_window.ShowStatus(); });
    if (!m_session->Init() || !m_session->CreateDeviceAddress()) {
        m_session.reset();
        logit(LOG_ERRORS, true, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OpenSession",
              "Error initializing Direct Play");
        return false;
    }
    m_link = std::make_unique<XCPeerLink>(*m_session);
    return true;
}

void ModemNetwork::CloseSession()
{
    m_window.Shared().SessionClosed();
    m_net.Attach(nullptr);
    if (m_session)
        m_session->Close();
    m_link.reset();
    m_session.reset();
}

// The start of 1001 and 1002: the campaign refusal; in the command's own mode it
// leaves the mode; another special mode on is left first, as the other modes do.
// True when the command goes on to start its mode.
bool ModemNetwork::NetworkModeWanted(int mode)
{
    if (m_window.IsCampaign()) {
        m_window.ErrorMessage(ModemMenu::kCampaignRefusal);
        return false;
    }
    if (m_state.mode == mode) {
        if (m_window.CanClose())
            m_window.StopMode();
        m_window.ModemStatus();
        return false;
    }
    return m_state.mode == kModeOff || m_window.ModemOff();
}

void ModemNetwork::OnModemServer()
{
    if (!NetworkModeWanted(kModeHost))
        return;
    bool same_side = true;
    const std::optional<std::string> name = AskPlayerName("Host", same_side);
    if (!name)
        return;
    m_window.update();
    m_state.same_side_as_host = true;
    if (!OpenSession())
        return;
    m_session->SetPlayerName(*name);
    if (!m_session->Host("Brevisk")) {
        const uint32_t failure = m_session->HostFailure();
        CloseSession();
        ShowHostFailure(failure);
        return;
    }
    EnterNetworkMode(kModeHost, 0);
}

// The Player Dialog of hosting and calling: the player's name, and whether a caller
// plays on the host's side (a host always does: its box is checked and fixed).
// Nothing on Cancel.
std::optional<std::string> ModemNetwork::AskPlayerName(const char* default_name, bool& same_side)
{
    PlayerDialog dialog(default_name, same_side, &m_window);
    if (RunModalDialog(dialog, "PlayerDialog") != QDialog::Accepted)
        return std::nullopt;
    same_side = dialog.SameSide();
    return dialog.Name().toStdString();
}

// The session stands: this machine's player lists begin, a caller announces itself
// to the host, the chat window opens, and the battle on screen goes on in the mode.
void ModemNetwork::EnterNetworkMode(int mode, int local_side)
{
    m_state.mode = mode;
    m_state.local_side = local_side;
    m_net.Attach(m_link.get());
    m_net.StartPlayer();
    if (mode == kModeCaller)
        m_net.SendJoin();
    m_window.Shared().OnModemComm();
    m_window.Reset();
}

void ModemNetwork::ShowHostFailure(uint32_t failure)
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

void ModemNetwork::ShowCallerRefusal(const std::string& reason)
{
    logit(LOG_ERRORS, false, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OnModemClient",
          "Error establishing system as caller: %s", EscapeControlBytes(reason, false).c_str());
    // The host's words, of a host that may be anyone's: shown as text, no more.
    const std::string text =
        "The host did not take this caller into its network battle.\n\n" + EscapeChatText(reason);
    if (!_unattended_test)
        MessageBoxX(text.c_str(), "Direct-Play Caller", MB_OK | MB_ICONWARNING);
}

void ModemNetwork::ShowCallFailure(const std::string& address, bool host_found)
{
    const bool readable = ParsePeerAddress(address).has_value();
    const char* why = !readable    ? "the address cannot be read"
                      : host_found ? "the host did not take the call"
                                   : "no host answered";
    logit(LOG_ERRORS, false, LOG_ERROR, 900, __FILE__, __LINE__, "ModemMenu::OnModemClient",
          "Error establishing system as caller: %s", why);
    // The address is the player's own text: shown as text, no more.
    const std::string at = "'" + EscapeChatText(address) + "'";
    std::string text;
    if (!readable)
        text = at +
               " is not an address this game can call.\n\nGive the host's name or address, followed by "
               "\":\" and the port when the host uses another one than " +
               std::to_string(kPeerDefaultPort) + ", and choose Direct-Play Caller again.";
    else if (host_found)
        text = "A network battle answered at " + at +
               ", but its host did not take this caller in: it may have left the battle just then, or the "
               "connection was lost.\n\nChoose Direct-Play Caller again.";
    else
        text = "No network battle answered at " + at +
               ": no game is hosting one there now. Its host may have left it or not started it yet, or the "
               "address or port may be wrong.\n\nCheck the address with the host and choose Direct-Play "
               "Caller again.";
    if (!_unattended_test)
        MessageBoxX(text.c_str(), "Direct-Play Caller", MB_OK | MB_ICONWARNING);
}

void ModemNetwork::OnModemClient()
{
    if (!NetworkModeWanted(kModeCaller))
        return;
    bool same_side = false;
    const std::optional<std::string> name = AskPlayerName("Caller", same_side);
    if (!name)
        return;
    IPAddressDialog address(&m_window);
    if (RunModalDialog(address, "IPAddressDialog") != QDialog::Accepted)
        return;
    const std::string host = address.Address().toStdString();
    m_window.update();
    m_state.same_side_as_host = same_side;
    if (!OpenSession())
        return;
    m_session->SetPlayerName(*name);
    const bool enumerated = m_session->EnumHosts(host);
    const bool host_found = enumerated && m_session->HostCount() > 0;
    if (!enumerated || !m_session->Connect()) {
        const std::string refusal = m_session->Refusal();
        CloseSession();
        if (!refusal.empty())
            ShowCallerRefusal(refusal);
        else
            ShowCallFailure(host, host_found);
        return;
    }
    EnterNetworkMode(kModeCaller, same_side ? 0 : 1);
}

void ModemNetwork::OnModemData()
{
    if (!m_session)
        return;
    // The message before is still being read: this one waits its turn, unless that
    // read only waits for the player's answer to a box (the reader below goes on).
    if (m_in_message && !WaitsForAnswerOnly()) {
        QTimer::singleShot(20, &m_window, [this] { OnModemData(); });
        return;
    }
    ReadNextMessage();
}

// One message from the session's queue.
void ModemNetwork::ReadNextMessage()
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
        outcome = m_window.ProcessMessage(MessageSource::Peer(message->sender, !message->relay), text);
        read.Taken(outcome.Taken());
    });
    // Read, and relayed when taken: a caller's chat line is acknowledged only now.
    if (m_session)
        m_session->Taken(*message);
    if (m_message_observer)
        m_message_observer(message->sender, text, outcome);
}

// One event of the session: a message, a player joining or leaving, the host
// moving. While what it opened (a box, a dialog) waits for the player's answer,
// the events after it are told and handled meanwhile (the session tells of them
// only once this one has returned): the player may be away, and the battle goes
// on without him. Inside anything else (a pump of its effects) they wait.
void ModemNetwork::HandleSessionEvent(const std::function<void()>& handle)
{
    const bool outer = std::exchange(m_in_message, true);
    if (!outer)
        m_box_reader->start();
    else
        m_net.SettleRead();
    const std::pair<int, int> runs_before =
        std::exchange(m_runs_at_read, std::make_pair(XcNestedRun::Depth(), XcNestedRun::Answers()));
    handle();
    m_runs_at_read = runs_before;
    m_in_message = outer;
    if (!outer)
        m_box_reader->stop();
}

void ModemNetwork::ReadUnderBoxes()
{
    if (m_in_message && WaitsForAnswerOnly() && m_session) {
        m_net.SettleRead();
        m_session->TellPending();
    }
}

// Every run of events begun since the message's read began waits for an answer.
bool ModemNetwork::WaitsForAnswerOnly() const
{
    const int runs = XcNestedRun::Depth() - m_runs_at_read.first;
    const int answers = XcNestedRun::Answers() - m_runs_at_read.second;
    return runs > 0 && runs == answers;
}

void ModemNetwork::NewPlayer()
{
    if (!m_session)
        return;
    const std::optional<std::string> name = m_session->GetPlayerName();
    const uint32_t id = m_session->GetPlayerId();
    if (!name)
        return;
    HandleSessionEvent([&] {
        m_net.NewPlayer(*name, id);
        if (m_window.WaitingForKey() && m_state.mode == kModeHost)
            m_window.StatusText(
                ("Player '" + *name + "' has joined the game: waiting for its encryption key").c_str());
    });
}

void ModemNetwork::LostPlayer()
{
    if (!m_session)
        return;
    const std::optional<std::string> name = m_session->GetPlayerName();
    const uint32_t id = m_session->GetPlayerId();
    if (!name)
        return;
    HandleSessionEvent([&] { m_net.LostPlayer(*name, id); });
}

void ModemNetwork::SessionSplit()
{
    const std::optional<PeerSplit> split = m_session ? m_session->GetSplit() : std::nullopt;
    if (!split)
        return;
    std::vector<std::string> players;
    for (const PeerPlayer& player : split->players)
        players.push_back(player.name);
    HandleSessionEvent(
        [&] { m_window.Window().Box(SessionSplitText(split->host_name, players), "Multi-Player Message"); });
}

void ModemNetwork::ChatUndelivered()
{
    if (const std::optional<PeerUndelivered> note = m_session ? m_session->GetUndelivered() : std::nullopt)
        m_window.Shared().ChatUndelivered(note->text, note->missed);
}

void ModemNetwork::NewHost()
{
    if (m_session)
        HandleSessionEvent([this] {
            m_net.NewHost();
            // A host that another host took in waits for no key of its own: that
            // host's battle comes, or its wait for a key is the callers' to answer.
            if (m_state.mode == kModeCaller)
                m_window.StopWaitingForKey();
            m_window.WaitForKeyAsNewHost();
        });
}

void ModemNetwork::OnModemKey()
{
    if (m_state.mode != kModeCaller) {
        m_window.ErrorMessage("Encryption keys are only used with modem callers");
        return;
    }
    if (const std::optional<std::string> key = m_window.AskKey(-1))
        m_net.SendKey(*key);
}

void ModemNetwork::OnModemResync()
{
    if (m_state.mode == kModeOff)
        m_window.ErrorMessage("Resync only applies when using modem");
    else if (m_window.WaitingForKey() && m_state.mode == kModeHost)
        // No battle yet: a copy would hand the callers an empty one.
        m_window.ErrorMessage("Waiting for connection from Modem Caller");
    else if (m_state.local_side == m_window.Engine().SideToMove())
        m_window.SendAll();
    else
        m_window.ErrorMessage("Resync can only be performed under local control");
}

void ModemNetwork::TellKeySender(uint32_t sender, KeyRefusal why, const std::string& file,
                                 const std::string& status)
{
    m_net.SendKeyRefused(sender, why, file);
    const MultiPlayer* player = m_window.Players().Player(sender);
    const std::string who = player ? "'" + player->name + "'" : "a caller";
    m_window.StatusText(("The encryption key of " + who + " " + status).c_str());
}

void ModemNetwork::RefuseKey(uint32_t sender, const std::string& file_name)
{
    std::string base = LastComponent(file_name);
    if (base.empty())
        base = "the battle";
    TellKeySender(sender, KeyRefusal::NotOpened, {},
                  "did not open " + base +
                      ": still waiting for the key it was saved with (the caller is asked again)");
}

// A caller who took over as host takes new callers at the port the battle was
// hosted at; where another program holds that port on this machine it takes them
// at its own, which its status line then names.
std::string ModemNetwork::CallersPortNote() const
{
    if (m_state.mode != kModeHost || !m_session || m_session->SessionPort() == 0 ||
        m_session->Port() == m_session->SessionPort())
        return {};
    return " (callers join at port " + std::to_string(m_session->Port()) + ")";
}
