#include "multiplayer/NetSession.h"

#include "ai/Control.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "model/OB.h"
#include "model/Phase.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/ModemWindow.h"
#include "multiplayer/SessionMessage.h"
#include "multiplayer/TurnTimer.h"

namespace
{
constexpr const char* kTitle = "Multi-Player Message";
constexpr const char* kNewHostText = "You are now the host computer";
constexpr const char* kNewHostAloneText =
    "You are now the host computer, and no other player is in the game: the others have left or "
    "lost touch with the host. A player who comes back, or calls this computer, plays on with you.";
constexpr const char* kHostNoMoreText =
    "This computer is the host no more: another player took over as host too, and you play on in his "
    "game, with his battle.";
// The copies of the battle the host sends one player at most in the window.
constexpr size_t kCopies = 5;
constexpr auto kCopyWindow = std::chrono::seconds(10);
constexpr const char* kHostWaitsText =
    "The host starts its battle when it has an encryption key for its network saves: "
    "enter one (Cancel for none)";
constexpr const char* kKeySentText = "Encryption key sent: waiting for the host to start the battle";
constexpr const char* kKeyRefusedText =
    "The encryption key you sent did not open the host's battle.\n\nThe host is still waiting for the key "
    "its battle was saved with: enter it in the next box.";
constexpr const char* kNotStartedText = "The host has not started the battle: send your key again with Modes "
                                        "> New Encryption Key when it is ready";
constexpr const char* kNoKeySentText = "No encryption key sent: the host waits for the key of its battle. "
                                       "Send it with Modes > New Encryption Key";
constexpr const char* kNoKeyGivenText =
    "No encryption key given: the host's network saves of this battle stay "
    "without one. Send one with Modes > New Encryption Key";
constexpr const char* kSendAgain =
    "\n\nSend your key again with Modes > New Encryption Key when the host is ready.";
// What a caller's status line says of its resync once the host's copy has come.
constexpr const char* kResyncRefusedText = "The host did not take your resync: the host's battle stands";
constexpr const char* kResyncRefusedActedText =
    "The host did not take your resync: the host's battle stands, and what you did meanwhile was passed over";
constexpr const char* kCrossedResyncText = "What you did while your resync was on its way was passed over";
// Why the host sends a player no copy: its five in ten seconds are spent.
constexpr const char* kCopyLimitText = "five copies of the battle in ten seconds already";

// The caller's words for why the host could not start its battle with any key of
// this player's now; a reason the host gave only as text is shown as it came.
std::string KeyRefusalText(int code, const std::string& text)
{
    const std::string file = "The host could not start the battle: its battle file " + text;
    switch (static_cast<KeyRefusal>(code)) {
    case KeyRefusal::NoBattleChosen:
        return std::string("The host chose no battle to start.") + kSendAgain;
    case KeyRefusal::FileMissing:
        return file + " was not found." + kSendAgain;
    case KeyRefusal::FileNotOpened:
        return file + " could not be opened." + kSendAgain;
    case KeyRefusal::FileUnreadable:
        return file + " could not be read." + kSendAgain;
    case KeyRefusal::OtherKeyStarted:
        return "The host's battle was started with another player's encryption key: the key you sent was not "
               "taken.";
    case KeyRefusal::OtherSaveOpened:
        return "The host is opening its network save " + text +
               ", which opens only with the encryption key it was saved with.\n\nEnter that key in the next "
               "box.";
    default:
        if (code < 0)
            return text;
        return std::string("The host did not take the encryption key you sent.") + kSendAgain;
    }
}
} // namespace

NetSession::NetSession(ModeState& state, Control& engine, ModemWindow& window, PlayerLists& players)
    : m_state(state), m_engine(engine), m_window(window), m_players(players)
{
}

void NetSession::Attach(PeerLink* link)
{
    // What a read of the session before holds belongs to that session.
    for (Read& read : m_reads)
        read = Read();
    m_link = link;
    m_state.session_open = link != nullptr;
    m_state.local_player = link ? link->LocalId() : 0;
    m_state.host_player = link ? link->HostId() : 0;
    if (!link) {
        m_players.Clear();
        m_state.hands[0] = m_state.hands[1] = SideHand::kPlayers;
        m_hands_pending = m_hands_tell = false;
        m_joined.clear();
        m_early_joins.clear();
        m_departed.clear();
        m_copies.clear();
        m_unread_copies.clear();
        m_owed_copies.clear();
        // The key belonged to the battle of this session: a battle hosted or joined
        // later has its own, told by its host.
        if (m_keys)
            m_keys->SetModemKey({});
    }
    // A request for a copy was made of the host of the session before: a session
    // starts with none out, and none is asked for again in it.
    if (m_keys)
        m_keys->EndCopyRequest();
    RefreshCommander();
}

void NetSession::PutData(const std::string& text, uint32_t player)
{
    if (!m_link)
        return;
    if (IsHost() && !text.empty() && text[0] == 's')
        CountCopy(player);
    else if (!IsHost() && !text.empty())
        SentHere(text[0]);
    if (!m_reads.empty() && m_reads.back().holds && !m_reads.back().settled) {
        m_reads.back().held.emplace_back(text, player);
        return;
    }
    m_link->SendText(player, text);
}

NetSession::Reading::Reading(NetSession& net, uint32_t sender, const std::string* relay) : m_net(net)
{
    m_net.BeginRead(sender, relay);
}

NetSession::Reading::~Reading()
{
    m_net.EndRead(m_taken);
}

void NetSession::BeginRead(uint32_t sender, const std::string* relay)
{
    SettleRead();
    // Only a caller's message for every player has answers that must wait for it.
    // The session marks it so whenever it hosts, also before the game is told that
    // it became the host: the messages of the players who returned to it go on too.
    Read read;
    read.sender = sender;
    read.holds = relay != nullptr && m_link != nullptr;
    // A caller's whole battle is answered with the host's own copy, not relayed.
    if (read.holds && !relay->empty() && (*relay)[0] != 's')
        read.relay = relay;
    m_reads.push_back(std::move(read));
}

void NetSession::EndRead(bool taken)
{
    if (m_reads.empty())
        return;
    Read read = std::move(m_reads.back());
    m_reads.pop_back();
    if (!read.holds || read.settled || !m_link)
        return;
    if (taken && read.relay != nullptr)
        m_link->RelayText(read.sender, *read.relay);
    for (const auto& [text, player] : read.held)
        m_link->SendText(player, text);
}

void NetSession::SettleRead()
{
    if (m_reads.empty() || !m_reads.back().holds || m_reads.back().settled)
        return;
    Read& read = m_reads.back();
    read.settled = true;
    std::vector<std::pair<std::string, uint32_t>> held = std::move(read.held);
    if (!m_link)
        return;
    if (read.relay != nullptr)
        m_link->RelayText(read.sender, *read.relay);
    for (const auto& [text, player] : held)
        m_link->SendText(player, text);
}

// A player who comes to command the side to move here (a Switch, a Promote, the
// Commander before him leaving) runs its countdown from now on, and one who no
// longer does stops his: the turn timer is restarted whenever that changes.
void NetSession::RefreshCommander()
{
    const bool commanded_mover = IsCommander(m_state, m_engine);
    m_state.side_commander = !m_state.session_open || m_players.IsSideCommander(m_state.local_side, LocalId());
    if (m_link != nullptr && IsCommander(m_state, m_engine) != commanded_mover)
        m_window.ModemStatus();
    // Whether this player shares the host's side follows the lists, so that it
    // holds after a switch and after the host moved to another machine.
    if (IsHost())
        m_state.same_side_as_host = true;
    else if (const PlayerLists::Place host = m_players.Find(m_state.host_player); host.Found())
        m_state.same_side_as_host = host.side == m_state.local_side;
}

void NetSession::MarkAll(int side)
{
    int number = 1;
    for (const MultiPlayer& player : m_players.Side(side))
        m_window.MarkOrgs(player, number++, side);
}

void NetSession::StartPlayer()
{
    m_state.copy_from_host = false;
    m_resync_out = false;
    m_acted_after_resync = false;
    m_key_offered = false;
    m_sent_empty_key = false;
    m_players.Clear();
    m_state.hands[0] = m_state.hands[1] = SideHand::kPlayers;
    m_hands_pending = m_hands_tell = false;
    m_window.FillPlayerLists();
    m_window.FillTrees();
    m_state.scroll_to_enemy = true;
    m_window.ModemStatus();
    if (IsHost() && m_link) {
        AddPlayer(m_link->LocalName(), m_state.local_side, m_link->LocalId());
        m_window.SetHostControls(true);
        m_window.SetCommanderControls(true);
    }
    RefreshCommander();
}

void NetSession::SendJoin()
{
    if (m_link)
        PutData(session_text::Join(m_link->LocalId(), m_state.local_side, m_link->LocalName()), 0);
}

void NetSession::NewPlayer(const std::string& name, uint32_t id)
{
    m_joined.insert(id);
    // A player told as left before comes back: it learned late that the host
    // before had gone, after the new host had stopped waiting for it.
    const auto departed = m_departed.find(id);
    const bool returned = departed != m_departed.end();
    const int returned_side = returned ? departed->second : 0;
    if (returned)
        m_departed.erase(departed);
    if (returned && !IsHost()) {
        m_window.StatusMessage("Player '" + name + "' has come back to the game");
        return;
    }
    if (!IsHost()) {
        // Ids are given in the order of joining: the players before this caller's
        // own were there already, and the one that matters is the host whose game
        // it joined.
        if (id > LocalId())
            m_window.StatusMessage("Player '" + name + "' has joined the game");
        else if (m_link != nullptr && id == m_link->HostId())
            m_window.StatusMessage("You have joined the game of '" + name + "'");
        return;
    }
    m_window.StatusMessage("Player '" + name +
                           (returned ? "' has come back to the game" : "' has joined the game"));
    // Who plays each side comes first, with the turn timer, whose countdown is the
    // joiner's once it commands the side to move: the copy after it begins no phase
    // of a side the host's computer plays, and the host's acts for such a side
    // that follow the copy are taken. The joiner learns them without a box: they
    // are not news to anyone.
    SendHands(id);
    // With its copy the player gets the battle's key, none included: it may come
    // to host the battle, and must not save with a key of an earlier one.
    if (SendCopy(id).empty())
        SendBattleKey(id);
    SendPlayers(id);
    // A player that comes back sends no join message: it counts itself in still,
    // and plays the side it played, entered like a joiner after the copy and the list.
    if (returned) {
        AddPlayer(name, returned_side, id);
        return;
    }
    // Its join message came first: the player is entered now, after the copy and
    // the list, so that it hears of itself once and behind the players before it.
    const auto early = m_early_joins.find(id);
    if (early != m_early_joins.end()) {
        const std::pair<std::string, int> join = std::move(early->second);
        m_early_joins.erase(early);
        EnterJoined(join.first, join.second, id);
    }
}

void NetSession::LostPlayer(const std::string& name, uint32_t id)
{
    const bool was_commander = m_players.IsSideCommander(m_state.local_side, LocalId());
    const PlayerLists::Place place = m_players.Find(id);
    if (place.Found())
        m_departed[id] = place.side;
    m_joined.erase(id);
    m_early_joins.erase(id);
    m_copies.erase(id);
    m_unread_copies.erase(id);
    m_owed_copies.erase(id);
    // On the host a side left empty is decided here and told (E): its computer
    // takes the side's phase up at once, or its countdown runs for it, and every
    // status line says who moves the battle on. A caller waits for the host's word.
    RemovePlayer(id);
    RefreshCommander();
    const bool left_empty = place.Found() && HostEndsPhasesOf(m_state, place.side);
    m_window.ShowStatus();
    m_window.Box("Player '" + name + "' has left the game", kTitle);
    // The side may have a player again by the time that box is answered (the one
    // who left called again): then it is told nothing more.
    if (left_empty && HostEndsPhasesOf(m_state, place.side))
        TellSideLeftEmpty(place.side);
    if (!was_commander && m_players.IsSideCommander(m_state.local_side, LocalId())) {
        m_window.Box("You are the Commander for your side", kTitle);
        m_window.SetCommanderControls(true);
    }
}

// The machine becomes host before it says so: while the box is up it already
// takes the host's part (joining players, the turn timer of a side left empty).
void NetSession::NewHost()
{
    if (!m_link)
        return;
    const bool was_host = IsHost();
    m_state.host_player = m_link->HostId();
    const bool hosting = m_link->IsHosting();
    if (hosting) {
        m_state.mode = kModeHost;
    } else if (was_host) {
        // This machine took over alone, and another that took over too, with players
        // or earlier, took it in: it plays on in that host's game, whose battle and
        // lists come next. What it kept as a host is void.
        m_state.mode = kModeCaller;
        m_copies.clear();
        m_unread_copies.clear();
        m_owed_copies.clear();
        m_early_joins.clear();
        m_window.SetHostControls(false);
    }
    RefreshCommander();
    if (!hosting) {
        if (was_host) {
            m_window.ModemStatus();
            m_window.ShowStatus();
            m_window.Box(kHostNoMoreText, kTitle);
        } else if (const MultiPlayer* host = m_players.Player(m_state.host_player)) {
            m_window.StatusMessage("Player '" + host->name + "' is now the host computer");
        }
        return;
    }
    // A resync of this machine's that was out went to the host before: no copy
    // of a host will answer it now.
    m_resync_out = false;
    m_window.SetHostControls(true);
    // What a caller sent the host before that it never read is lost, and the
    // machines may stand apart (a phase end the host before had not read stands on
    // its sender alone). Every machine takes the new host's battle at once, before
    // any box here waits for its player, and answers it (S) like any copy of the
    // host's. A machine that never had the old host's copy has no battle to give.
    if (m_state.copy_from_host && m_window.HoldsSessionBattle())
        SendBattle(0);
    // Every machine takes the new host's lists too: one that came back to it on
    // time may have counted out a player that this host still counts in.
    SendPlayers(0);
    // The new host decides from its own lists who plays each side and tells every
    // machine, whatever the host before said. Its computer takes up at once the
    // phase of a side the host before played for its computer, or ends it by hand.
    DecideHands(true);
    m_window.ModemStatus();
    m_window.ShowStatus();
    m_window.HandsChanged();
    m_window.Box(m_players.Count(0) + m_players.Count(1) > 1 ? kNewHostText : kNewHostAloneText, kTitle);
    for (int side = 0; side < 2; ++side)
        if (HostEndsPhasesOf(m_state, side))
            TellSideLeftEmpty(side);
}

// Host: who plays each side, decided again from the lists and the battle; when
// that changed (or `tell` asks), every machine is told (E). A side to move that
// changes hands does so at once, at that message: the host's computer takes up
// or leaves its phase, the host's countdown starts or stops for it. While the
// host's computer is in the middle of an action the decision waits for the
// action's end, so that no act of the computer's follows the message.
void NetSession::DecideHands(bool tell)
{
    if (!IsHost())
        return;
    if (m_window.ComputerMidAction()) {
        m_hands_pending = true;
        m_hands_tell = m_hands_tell || tell;
        return;
    }
    tell = tell || std::exchange(m_hands_tell, false);
    m_hands_pending = false;
    bool changed = false;
    bool mover_changed = false;
    const bool was_computer = m_state.hands[m_engine.SideToMove()] == SideHand::kHostComputer;
    for (int side = 0; side < 2; ++side) {
        const bool computer = side != m_state.local_side && m_engine.AIMode(side) != Control::kManual;
        const SideHand hand = m_players.DecideHand(side, computer, m_state.hands[side]);
        if (hand == m_state.hands[side])
            continue;
        m_state.hands[side] = hand;
        changed = true;
        mover_changed = mover_changed || side == m_engine.SideToMove();
    }
    // The computer that leaves the side to move hands on its plan first: whoever
    // plays on goes on with it, and every battle holds it.
    if (mover_changed && was_computer)
        SendPlan();
    if (changed || tell)
        SendHands(0);
    if (mover_changed)
        MoverChangedHands();
}

void NetSession::SendPlan()
{
    if (!IsOpen())
        return;
    const ComputerPlan plan = m_engine.SavePlan();
    PutData(session_text::Plan(plan.ranks, plan.text), 0);
}

void NetSession::ComputerActionEnded()
{
    if (m_hands_pending)
        DecideHands(false);
}

void NetSession::SendHands(uint32_t to)
{
    if (IsHost())
        PutData(session_text::Hands(static_cast<int>(m_state.hands[0]), static_cast<int>(m_state.hands[1]),
                                    m_state.timer_minutes),
                to);
}

// Every machine: the host's word on who plays each side. When it changed for the
// side to move, that side's phase changes hands here and now: the host's computer
// leaves it or takes it up, its Commander's countdown starts (or the host's
// stops), and the status line says who plays it.
void NetSession::HandsTold(const int hands[2], int minutes)
{
    const int mover = m_engine.SideToMove();
    const SideHand before = m_state.hands[mover];
    const bool timer_changed = minutes != m_state.timer_minutes;
    for (int side = 0; side < 2; ++side)
        m_state.hands[side] = static_cast<SideHand>(hands[side]);
    m_state.timer_minutes = minutes;
    if (m_state.hands[mover] != before) {
        MoverChangedHands();
        if (before == SideHand::kHostComputer && mover == m_state.local_side)
            m_window.StatusMessage(std::string("The host's computer has left the ") + SideName(mover) +
                                   " side to its players: you play on from here");
        return;
    }
    if (timer_changed)
        m_window.ModemStatus();
    m_window.ShowStatus();
}

void NetSession::MoverChangedHands()
{
    m_window.ModemStatus();
    m_window.ShowStatus();
    m_window.HandsChanged();
}

// The host is the one who can move on a battle whose side has nobody left. A side
// its computer plays goes on by itself: the host is only told.
void NetSession::TellSideLeftEmpty(int side)
{
    if (ComputerPlays(m_state, side)) {
        m_window.StatusMessage(std::string("The ") + SideName(side) +
                               " side has no player left: this computer plays it");
        return;
    }
    const std::string who =
        std::string("The ") + SideName(side) + " side has no player left. As the host you end its phases: ";
    const std::string how =
        m_state.timer_minutes > 0
            ? "the turn timer ends each of them, or choose Next (Ctrl+N) to end one at once."
            : "choose Next (Ctrl+N) to end each of them, or set the turn timer (Modes > Set "
              "Multi-Player Timer) to end them.";
    m_window.Box(who + how + "\n\nSwitch in the Multi-Player Dialog gives the side a player.", kTitle);
}

void NetSession::AddPlayer(const std::string& name, int side, uint32_t id)
{
    Enter(name, side, id);
    DecideHands(false);
}

// The host's Switch: the player's new place (d), the switch itself (u), and only
// then, once every machine holds the lists as they stand, the sides nobody plays
// (E): a player moved from one list to the other leaves no side empty in between.
void NetSession::SwitchPlayer(uint32_t id, int side)
{
    const MultiPlayer* player = m_players.Player(id);
    if (!IsHost() || player == nullptr)
        return;
    Enter(player->name, side, id);
    if (const MultiPlayer* moved = m_players.Player(id))
        SendSwitch(*moved, side & 1);
    DecideHands(false);
}

void NetSession::Enter(const std::string& name, int side, uint32_t id)
{
    side &= 1;
    m_window.PauseEdgeScroll(true);
    // Told of itself again (a repeated list), the side's only player was its
    // Commander already and is not asked for the key a second time.
    const bool was_alone = m_players.Count(side) == 1 && m_players.At(side, 0)->id == id;
    // The name may be the record that TakeOut deletes.
    const std::string entered = name;
    const PlayerLists::Place was = m_players.Find(id);
    const std::optional<MultiPlayer> left = TakeOut(id);
    const MultiPlayer& record = m_players.AddPlayer(entered, side, id, &m_engine.Ob());
    m_window.AddPlayerRow(record, side);
    if (IsHost())
        SendPlayer(record, side, 0);
    if (left && was.side != side)
        PassOrganisations(*left, was.side);
    RefreshCommander();
    if (m_state.mode == kModeCaller && id == LocalId())
        EnteredHere(m_players.Count(side) == 1 && !was_alone);
    if (side != m_state.local_side && m_players.Count(side) > 1)
        m_state.scroll_to_enemy = false;
    m_window.PauseEdgeScroll(false);
}

// The caller's own entry. The Commander of a side not shared with the host is
// asked for the key of the network saves when the battle has none; not of a
// battle that has its key already (a player who joins, comes back or is switched
// into the side gets it from the host with its copy): the question would only
// bring the key back or, cancelled, nothing. Cancel there sends an empty key, as
// on joining, which keeps the battle without one, and says so. A host that sent no copy of the battle before
// this entry waits for a key to start its battle: whichever side this caller plays, it is asked, once, so
// that a battle can start at all.
void NetSession::EnteredHere(bool alone_on_side)
{
    const bool commander = !m_state.same_side_as_host && alone_on_side;
    const bool host_waits = !m_state.copy_from_host && !m_key_offered;
    if (commander) {
        m_window.Box("You are the Commander for your side", kTitle);
        m_window.SetCommanderControls(true);
    }
    const bool keyed = m_keys != nullptr && !m_keys->ModemKey().empty();
    if (!host_waits && (!commander || keyed))
        return;
    m_key_offered = true;
    if (host_waits)
        m_window.StatusMessage(kHostWaitsText);
    const std::optional<std::string> key = m_window.AskKey(-1);
    SendKey(key.value_or(std::string()));
    // The empty key of a Cancel changes no key of a running battle: it stays without one.
    if (!key && !host_waits) {
        m_window.StatusMessage(kNoKeyGivenText);
        return;
    }
    if (host_waits && !m_state.copy_from_host)
        m_window.StatusMessage(kKeySentText);
}

// The host could not open its battle with the key this caller sent and waits on.
// The player is told so and asked again. Cancel sends no key, as on joining; but
// when no key was what the host refused, Cancel sends nothing, so that a player
// who has no key is not asked round and round. Once the host's battle has come
// (another player's key opened it), nothing is asked and nothing sent. When the
// host gives a reason (its battle file is missing, none was chosen, another key
// opened it), no key of this player's could do better now: the player is told
// the reason and not asked.
void NetSession::KeyRefused(int code, const std::string& text)
{
    if (m_state.mode != kModeCaller)
        return;
    if (code == static_cast<int>(KeyRefusal::OtherSaveOpened)) {
        HostOpensSave(text);
        return;
    }
    if (code != static_cast<int>(KeyRefusal::NotOpened)) {
        m_window.Box(KeyRefusalText(code, text), kTitle);
        if (!m_state.copy_from_host)
            m_window.StatusMessage(kNotStartedText);
        return;
    }
    if (m_state.copy_from_host)
        return;
    const bool refused_empty = m_sent_empty_key;
    m_window.Box(kKeyRefusedText, kTitle);
    if (m_state.copy_from_host)
        return;
    const std::optional<std::string> key = m_window.AskKey(-1);
    if (m_state.copy_from_host)
        return;
    if (!key && refused_empty) {
        m_window.StatusMessage(kNoKeySentText);
        return;
    }
    SendKey(key.value_or(std::string()));
    m_window.StatusMessage(kKeySentText);
}

// The host put the battle of the session away to open a network save that the
// battle's key does not open, and waits for that save's key: the battle here is
// no longer the host's, and the next copy to come is the save's. The player is
// asked for its key as on joining a waiting host (Cancel sends an empty key).
void NetSession::HostOpensSave(const std::string& file)
{
    m_state.copy_from_host = false;
    m_key_offered = true;
    m_window.Box(KeyRefusalText(static_cast<int>(KeyRefusal::OtherSaveOpened), file), kTitle);
    if (m_state.copy_from_host)
        return;
    m_window.StatusMessage(kHostWaitsText);
    const std::optional<std::string> key = m_window.AskKey(-1);
    if (m_state.copy_from_host)
        return;
    SendKey(key.value_or(std::string()));
    m_window.StatusMessage(kKeySentText);
}

void NetSession::EnterJoined(const std::string& name, int side, uint32_t id)
{
    AddPlayer(name, m_state.local_side != 0 ? OtherSide(side) : side, id);
}

void NetSession::RemovePlayer(uint32_t id)
{
    const PlayerLists::Place place = m_players.Find(id);
    const std::optional<MultiPlayer> gone = TakeOut(id);
    if (!gone)
        return;
    PassOrganisations(*gone, place.side);
    RefreshCommander();
    DecideHands(false);
}

std::optional<MultiPlayer> NetSession::TakeOut(uint32_t id)
{
    const PlayerLists::Place place = m_players.Find(id);
    if (!place.Found())
        return std::nullopt;
    MultiPlayer gone = *m_players.At(place.side, place.position);
    m_players.RemovePlayer(id);
    m_window.RemovePlayerRow(place.side, place.position);
    m_window.UnmarkOrgs(gone, place.side);
    MarkAll(place.side);
    return gone;
}

// What a player held when he left the side, by a Switch or by leaving the game,
// goes to the side's Commander (the new one when he was the Commander), so that
// none of its units is left without a holder. Every machine passes them alike from
// the same lists; the host tells the result to all (t) as well. A side left with
// no player keeps nothing: whoever comes to it first gets the whole side.
void NetSession::PassOrganisations(const MultiPlayer& gone, int side)
{
    MultiPlayer* commander = m_players.At(side, 0);
    if (commander == nullptr)
        return;
    bool changed = false;
    for (Item* organisation : gone.organisations) {
        bool held = false;
        for (const Item* own : commander->organisations)
            held = held || own == organisation;
        if (!held) {
            commander->organisations.Add(organisation);
            changed = true;
        }
    }
    if (!changed)
        return;
    m_window.UnmarkOrgs(*commander, side);
    MarkAll(side);
    if (IsHost())
        SendAssign(*commander, side, 0);
    m_window.AssignmentsChanged(commander->id, side);
}

void NetSession::Promote(int position, int side)
{
    side &= 1;
    const MultiPlayer* former = m_players.At(side, 0);
    const uint32_t former_id = former ? former->id : 0;
    if (!m_players.Promote(position, side))
        return;
    m_window.FillPlayerLists();
    m_window.FillTrees();
    RefreshCommander();
    if (m_state.mode != kModeCaller)
        return;
    const uint32_t local = LocalId();
    const uint32_t promoted = m_players.At(side, 0)->id;
    if (former_id == local && promoted != local) {
        m_window.Box("You have been demoted from Commander of your side", kTitle);
        m_window.SetCommanderControls(false);
    }
    if (promoted == local && former_id != local) {
        m_window.Box("You have been promoted to Commander of your side", kTitle);
        m_window.SetCommanderControls(true);
    }
}

void NetSession::ResetPlayerOrgs(int side)
{
    m_players.ResetPlayerOrgs(side, m_engine.Ob());
}

void NetSession::MarkDone(uint32_t id, int side)
{
    if (m_players.MarkDone(id, side))
        m_window.RefreshDone();
}

void NetSession::ClearDone()
{
    m_players.ClearDone(m_engine.SideToMove());
    m_window.RefreshDone();
}

void NetSession::SwapPlayerLists()
{
    // Who plays a side goes with its players.
    m_players.SwapPlayerLists();
    std::swap(m_state.hands[0], m_state.hands[1]);
    m_window.FillPlayerLists();
    m_window.FillTrees();
    RefreshCommander();
}

void NetSession::SetLocalSide(int side)
{
    side &= 1;
    const bool changed = side != m_state.local_side;
    m_state.local_side = side;
    if (changed && IsOpen()) {
        SwapPlayerLists();
        SendSwap();
    }
    RefreshCommander();
}

void NetSession::Ready()
{
    if (!IsOpen())
        return;
    MarkDone(LocalId(), m_state.local_side);
    PutData(session_text::Ready(LocalId()), 0);
}

// ---- senders ----

// The one place that decides whether a copy goes and to whom: from the host, of a
// battle of the session (a host that waits for a key to start its battle has
// none, whatever its engine still holds from a battle played alone), to one
// player of the game, and at most five copies in ten seconds a player, so that a
// peer sending bad messages or asking again and again cannot make the host send
// large ones without end.
std::string NetSession::SendCopy(uint32_t id)
{
    if (!IsHost() || !IsOpen())
        return "only the host sends its battle";
    if (!m_window.HoldsSessionBattle())
        return "the host has no battle of the session yet";
    if (id == 0 || id == LocalId() || (!m_joined.count(id) && !m_players.Find(id).Found()))
        return "not a player of the game";
    if (!WithinCopyLimit(id))
        return kCopyLimitText;
    RecordCopy(id);
    SendBattle(id);
    return {};
}

// A player whose resync the host refused stands apart with the battle he sent;
// what he does next he does on it. The host's copy brings him back, and the
// transport keeps his order: what he sends before he read it is passed over. A
// copy the limit holds back now is owed: his acts are passed over until a copy
// has gone to him, which he asks for (R) once the limit allows.
std::string NetSession::AnswerRefusedResync(uint32_t id)
{
    std::string refusal = SendCopy(id);
    if (refusal == kCopyLimitText)
        m_owed_copies.insert(id);
    return refusal;
}

// Caller: what it sent while its resync was out. The host answers the resync
// with a copy (or has one on its way already), so whatever the caller sends after
// it, before it read that copy, is passed over; a second resync too.
void NetSession::SentHere(char kind)
{
    if (kind == 's' && !m_resync_out) {
        m_resync_out = true;
        m_acted_after_resync = false;
        if (m_keys)
            m_keys->ResyncSent();
    } else if (m_resync_out && (kind == 's' || kind == 'p' || IsBattleKind(kind))) {
        m_acted_after_resync = true;
    }
}

bool NetSession::WithinCopyLimit(uint32_t id) const
{
    const auto sent = m_copies.find(id);
    if (sent == m_copies.end())
        return true;
    const auto now = std::chrono::steady_clock::now();
    size_t recent = 0;
    for (const auto& at : sent->second)
        recent += now - at < kCopyWindow;
    return recent < kCopies;
}

void NetSession::RecordCopy(uint32_t id)
{
    const auto now = std::chrono::steady_clock::now();
    std::deque<std::chrono::steady_clock::time_point>& sent = m_copies[id];
    while (!sent.empty() && now - sent.front() >= kCopyWindow)
        sent.pop_front();
    sent.push_back(now);
}

void NetSession::SendBattle(uint32_t to, uint32_t resync_of)
{
    PutData(message_text::Battle(m_engine, m_state.local_side, m_state.battle, resync_of, BattleEnd(m_state)), to);
}

// A player's resync is a copy of the battle like the host's, and the host decides
// which battle every machine holds: its game takes the player's battle as its own
// and answers every machine with it, so that an act that crossed the resync (the
// host's own, another player's) survives on no machine. Without this answer the
// player's battle stands on the machines that read it after that act, and the act
// on those that read it before.
std::string NetSession::TakesBattleOf(uint32_t id) const
{
    if (!IsHost() || !IsOpen())
        return {};
    if (!m_window.HoldsSessionBattle())
        return "the host has no battle of the session yet";
    if (!WithinCopyLimit(id))
        return kCopyLimitText;
    return {};
}

void NetSession::AnswerPlayersBattle(uint32_t id)
{
    if (!IsHost() || !IsOpen())
        return;
    RecordCopy(id);
    SendBattle(0, id);
}

// Every copy of the host's battle, to one player or to all (a new battle, a
// resync), is counted for each player it goes to until that player answers it.
void NetSession::CountCopy(uint32_t player)
{
    if (player != 0) {
        ++m_unread_copies[player];
        m_owed_copies.erase(player);
        return;
    }
    for (const uint32_t id : m_joined)
        if (id != LocalId())
            ++m_unread_copies[id];
    m_owed_copies.clear();
}

// The copy read answers this caller's resync when it names this caller: the host
// took the resync. Any other copy read while the resync is out means it was not
// taken (refused, or passed over for a copy that was on its way), and the host's
// battle stands. Either way what the caller did after the resync was passed over.
void NetSession::TellCopyRead(uint32_t resync_of)
{
    if (m_link == nullptr || IsHost() || m_state.host_player == 0)
        return;
    PutData(session_text::CopyRead(), m_state.host_player);
    if (!std::exchange(m_resync_out, false))
        return;
    const bool acted = std::exchange(m_acted_after_resync, false);
    if (resync_of != LocalId())
        m_window.StatusMessage(acted ? kResyncRefusedActedText : kResyncRefusedText);
    else if (acted)
        m_window.StatusMessage(kCrossedResyncText);
}

bool NetSession::CopyUnread(uint32_t id) const
{
    const auto unread = m_unread_copies.find(id);
    return IsHost() &&
           (m_owed_copies.count(id) != 0 || (unread != m_unread_copies.end() && unread->second > 0));
}

void NetSession::SendPlayers(uint32_t id)
{
    for (int side = 0; side < 2; ++side)
        for (const MultiPlayer& player : m_players.Side(side)) {
            SendPlayer(player, side, id);
            SendAssign(player, side, id);
        }
}

void NetSession::SendPlayer(const MultiPlayer& player, int side, uint32_t to)
{
    PutData(session_text::Player(side, player.id, player.name), to);
}

void NetSession::SendAssign(const MultiPlayer& player, int side, uint32_t to)
{
    std::vector<std::string> paths;
    for (const Item* item : player.organisations)
        paths.emplace_back(m_engine.Ob().ItemPath(item).Text());
    PutData(session_text::Assign(side, player.id, paths), to);
}

// After a battle read here the host's Commanders hold their whole sides; the
// players, who keep their assignments through a copy, are told what the host holds.
void NetSession::SendAssignments()
{
    if (!IsHost() || !IsOpen())
        return;
    for (int side = 0; side < 2; ++side)
        for (const MultiPlayer& player : m_players.Side(side))
            SendAssign(player, side, 0);
}

// The sender keeps the key it sends: it saves with it should it become host. A
// host answers every key it reads with the key it then holds (`SendBattleKey`),
// so that every machine ends with the host's. An empty key is a Key Dialog
// cancelled: it changes no key, here or anywhere, and the host announces nothing
// for it.
void NetSession::SendKey(const std::string& key)
{
    m_sent_empty_key = key.empty();
    PutData(session_text::Key(key), 0);
    if (m_keys && !key.empty())
        m_keys->SetModemKey(key);
}

void NetSession::SendBattleKey(uint32_t to)
{
    if (IsHost() && m_keys)
        PutData(session_text::Key(m_keys->ModemKey()), to);
}

void NetSession::SendKeyRefused(uint32_t to, KeyRefusal why, const std::string& file)
{
    if (IsHost() && to != 0)
        PutData(session_text::KeyRefused(why, file), to);
}

void NetSession::SendPromote(int position, int side)
{
    PutData(session_text::Promote(position, side), 0);
}

void NetSession::SendSwitch(const MultiPlayer& player, int side)
{
    PutData(session_text::Switch(side, player.id, player.name), 0);
}

void NetSession::SendSwap()
{
    PutData("q", 0);
}

// ---- receipt ----

bool NetSession::Receive(const ParsedMessage& message, uint32_t sender, std::string& /*why*/)
{
    switch (message.kind) {
    case 'd': {
        // The host's lists name every player's side: this machine's own is where
        // the host puts it, and its countdown and status follow at once.
        const bool moved_here = message.id == LocalId() && message.side != m_state.local_side;
        if (message.id == LocalId())
            m_state.local_side = message.side;
        AddPlayer(message.text, message.side, message.id);
        if (moved_here) {
            m_window.ModemStatus();
            m_window.ShowStatus();
        }
        return true;
    }
    case 'e':
        // Only the host enters joining players; the others hear of them by d. A join
        // message read before the session told of the join waits for it: entered
        // now, the player would be told of itself here and again with the list.
        if (!IsHost())
            return true;
        if (!m_joined.count(message.id)) {
            m_early_joins[message.id] = {message.text, message.side};
            return true;
        }
        EnterJoined(message.text, message.side, message.id);
        return true;
    case 'j':
        MarkDone(message.id, 0);
        MarkDone(message.id, 1);
        return true;
    case 't':
        AssignOrg(message.id, message.side, message.paths);
        return true;
    case 'u':
        ReadSwitch(message.side, message.id);
        m_window.PlayerSwitched(message.id, message.text, message.id == LocalId());
        return true;
    case 'y':
        Promote(message.number, message.side);
        return true;
    case 'S':
        if (CopyUnread(sender))
            --m_unread_copies[sender];
        return true;
    case 'K':
        KeyRefused(message.number, message.text);
        return true;
    case 'E':
        HandsTold(message.hands, message.number);
        return true;
    case 'k':
        // A caller's key, taken or given back (a save it does not open): every
        // machine learns the key the host now holds, in the host's order. An empty
        // one changed nothing anywhere and is not announced.
        if (!message.text.empty())
            SendBattleKey(0);
        return true;
    default:
        return true;
    }
}

void NetSession::AssignOrg(uint32_t id, int side, const std::vector<std::string>& paths)
{
    MultiPlayer* player = nullptr;
    int number = 1;
    for (MultiPlayer& one : m_players.Side(side)) {
        if (one.id == id) {
            player = &one;
            break;
        }
        ++number;
    }
    if (!player)
        return;
    List<Item*> received;
    for (const std::string& path : paths) {
        if (Item* item = m_engine.Ob().FindItem(path.c_str()))
            received.Add(item);
        ClearReadError();
    }
    // The host repeats every assignment after a battle of its own: a player is told
    // only of a change.
    bool changed = received.Length() != player->organisations.Length();
    for (int i = 1; !changed && i <= received.Length(); ++i)
        changed = received.GetAt(i)->data != player->organisations.GetAt(i)->data;
    if (!changed)
        return;
    m_window.UnmarkOrgs(*player, side);
    player->organisations = std::move(received);
    m_window.MarkOrgs(*player, number, side);
    m_window.AssignmentsChanged(id, side);
}

void NetSession::ReadSwitch(int side, uint32_t id)
{
    if (id == LocalId()) {
        m_state.local_side = side;
        const bool fow = m_engine.IsFOW(side);
        m_engine.SetFOW(side, false);
        m_engine.SetFOW(OtherSide(side), fow);
    }
    m_window.FillTrees();
    RefreshCommander();
    m_window.SetCommanderControls(m_players.IsSideCommander(m_state.local_side, LocalId()));
}
