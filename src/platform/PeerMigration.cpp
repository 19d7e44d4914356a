// A new host when the host is lost: the player of the lowest id takes over, the
// others return to it and prove who they are, and those that do not return in
// time are told as gone.
//
// The players learn that their host went at different moments: a slow link or a
// crashed host may tell one of them seconds after another. So a new host
// announces itself to every player that has not come back to it and takes each
// back however late, and a player that learns late returns over the announcement
// of the player of the lowest id where that one made one. Two peers that both took
// over settle on one: a host that no player came back to gives way (see
// `GivesWayTo`). An announcement is a player's own word: it never puts a player
// before the order of the ids, nor reaches a host from one of its own players.

#include "platform/PeerWorker.h"

#include "platform/PeerProbes.h"
#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace peer_worker;

void PeerWorker::OnHostLost(bool lost_while_returning)
{
    const uint32_t old = host_id_;
    // The chat lines the host did not acknowledge go to the next one, first.
    pending_.insert(pending_.begin(), std::make_move_iterator(unconfirmed_.begin()),
                    std::make_move_iterator(unconfirmed_.end()));
    unconfirmed_.clear();
    chat_confirmed_ = 0;
    if (!lost_while_returning) {
        // A new host change: whom an earlier one waited for is no longer awaited.
        absent_.clear();
        announce_backoff_.clear();
        other_hosts_.clear();
        pending_splits_.clear();
    }
    const auto it = table_.find(old);
    if (it != table_.end()) {
        const std::string name = it->second.name;
        // A player this peer gave up on as its next host may take over yet, or come
        // back to this peer when it hosts.
        if (lost_while_returning)
            absent_[old] = it->second;
        table_.erase(it);
        QueuePlayer(name, old, false);
    }
    if (lost_while_returning) {
        const std::string who = "player " + std::to_string(old);
        Log(who, who, "did not take this player back as the new host");
    }
    DropKept(old, Kept::kBoth);
    ChooseHost();
}

// The next host is the remaining player of the lowest id, whoever announced what:
// an announcement is a player's own word, which any player can give while the
// host still plays. The one of that player is followed (over its connection, which
// reaches it also where its address cannot); the others wait, for the case that
// the order comes to their players.
void PeerWorker::ChooseHost()
{
    uint32_t lowest = own_id_;
    for (const auto& [id, record] : table_)
        lowest = std::min(lowest, id);
    for (const auto& [socket, conn] : conns_)
        if (conn->announced && !conn->closing && conn->announced->id != lowest) {
            const std::string who = "player " + std::to_string(conn->announced->id);
            Log(who, who,
                "announced that it hosts; not followed while player " + std::to_string(lowest) +
                    ", of a lower id, may host");
        }
    if (lowest == own_id_) {
        BecomeHost();
        return;
    }
    if (Conn* kept = KeptAnnouncement(lowest)) {
        ReturnOver(*kept, lowest);
        return;
    }
    const PeerRecord& record = table_[lowest];
    QHostAddress address;
    if (record.port == 0 || !address.setAddress(QString::fromStdString(record.address))) {
        host_id_ = lowest;
        OnHostLost(true);
        return;
    }
    state_ = State::kReturning;
    host_id_ = lowest;
    ConnectTo(address, record.port, options_.return_ms);
}

void PeerWorker::BecomeHost()
{
    state_ = State::kMigrating;
    took_over_ = true;
    host_id_ = own_id_;
    next_id_ = max_seen_ + 1;
    instance_ = RandomBytes<16>();
    if (server_ && server_->isListening()) {
        BindProbes();
        ListenAtSessionPort();
    }
    shared_->port = CallerPort();
    awaiting_.clear();
    takeover_missed_.clear();
    for (const auto& [id, record] : table_) {
        awaiting_.insert(id);
        absent_[id] = record;
    }
    // Those on their way back (a return kept) are not told where this host is; the
    // others are.
    for (const auto& [id, record] : std::map<uint32_t, PeerRecord>(absent_))
        Announce(id);
    const int round = ++migration_round_;
    if (!TakeParkedReturns())
        return; // the parked returns finished it
    if (awaiting_.empty()) {
        FinishMigration();
        return;
    }
    QTimer::singleShot(options_.return_ms, this, [this, round] {
        if (state_ == State::kMigrating && round == migration_round_)
            FinishMigration();
    });
}

void PeerWorker::FinishMigration()
{
    // What this peer's game sent while it took over was for these players too.
    std::vector<uint32_t> missed;
    for (uint32_t id : awaiting_) {
        const auto it = table_.find(id);
        if (it == table_.end())
            continue;
        missed.push_back(id);
        const std::string name = it->second.name;
        table_.erase(it);
        const std::string who = "player " + std::to_string(id);
        Log(who, who, "did not return to the new host in time");
        QueuePlayer(name, id, false);
        Broadcast(EncodeId(PeerFrameType::kPlayerLeft, id), 0);
    }
    awaiting_.clear();
    takeover_missed_ = missed;
    // The session's port may have come free while the others returned; else it is
    // watched for as long as this peer hosts.
    ListenAtSessionPort();
    shared_->port = CallerPort();
    state_ = State::kHost;
    WatchSessionPort();
    Broadcast(EncodeId(PeerFrameType::kHostMoved, own_id_), 0);
    PostHostChanged(own_id_, true);
    for (const PeerSplit& split : std::exchange(pending_splits_, {}))
        TellSplit(split);
    FlushPending(missed);
    // Those that came back after the wait was over, or after this peer had given up
    // on them, come in now, once the game has been told that this peer hosts.
    TakeParkedReturns();
}

bool PeerWorker::TakeParkedReturns()
{
    const State state = state_;
    const int round = migration_round_;
    std::vector<Conn*> parked;
    for (auto& [socket, conn] : conns_)
        if (conn->parked && !conn->closing)
            parked.push_back(conn.get());
    for (Conn* conn : parked) {
        if (!Find(conn->socket) || conn->closing || !conn->parked)
            continue;
        if (ClosedByPeer(conn->socket)) {
            Close(*conn);
            continue;
        }
        const PeerHello hello = *conn->parked;
        conn->parked.reset();
        OnHello(*conn, hello);
        if (state_ != state || round != migration_round_)
            return false;
    }
    return true;
}

const PeerRecord* PeerWorker::RecordOf(uint32_t id) const
{
    if (id == own_id_)
        return nullptr;
    auto it = table_.find(id);
    if (it == table_.end()) {
        it = absent_.find(id);
        if (it == absent_.end())
            return nullptr;
    }
    return &it->second;
}

bool PeerWorker::HasPlayers() const
{
    for (const auto& [socket, conn] : conns_)
        if (conn->id != 0 && !conn->host_link && !conn->closing)
            return true;
    return false;
}

bool PeerWorker::Established() const
{
    return state_ == State::kHost || HasPlayers();
}

bool PeerWorker::GivesWayTo(const PeerHello& other) const
{
    if (HasPlayers())
        return false;
    if (other.with_players)
        return true;
    const bool established = Established();
    if (other.established != established)
        return other.established;
    return own_id_ > other.id;
}

std::vector<PeerPlayer> PeerWorker::PlayersHere() const
{
    std::vector<PeerPlayer> players;
    for (const auto& [socket, conn] : conns_)
        if (conn->id != 0 && !conn->host_link && !conn->closing) {
            const auto it = table_.find(conn->id);
            players.push_back({conn->id, it == table_.end() ? std::string() : it->second.name});
        }
    std::sort(players.begin(), players.end(),
              [](const PeerPlayer& a, const PeerPlayer& b) { return a.id < b.id; });
    return players;
}

PeerHello PeerWorker::Announcement() const
{
    PeerHello own = OwnHello(PeerHelloKind::kHost);
    own.established = Established();
    own.players = PlayersHere();
    own.with_players = !own.players.empty();
    return own;
}

void PeerWorker::Split(const PeerSplit& split)
{
    if (state_ == State::kMigrating) {
        pending_splits_.push_back(split);
        return;
    }
    TellSplit(split);
}

void PeerWorker::TellSplit(const PeerSplit& split)
{
    {
        std::lock_guard<std::mutex> lock(shared_->notes_mutex);
        shared_->splits.push_back(split);
    }
    Post(kSplit);
    if (state_ == State::kHost)
        Broadcast(EncodeSplit(split), 0);
}

void PeerWorker::OnAnnouncement(Conn& conn, const PeerHello& hello)
{
    const uint32_t id = hello.id;
    if (!RecordOf(id)) {
        Drop(conn, "announcement of player " + std::to_string(id) + ", who is not in the session");
        return;
    }
    if (conn.timer)
        conn.timer->stop();
    EndPending(conn);
    switch (state_) {
    case State::kCaller:
    case State::kReturning:
        KeepAnnouncement(conn, hello);
        return;
    case State::kMigrating:
    case State::kHost:
        AnswerAnnouncement(conn, hello);
        return;
    case State::kIdle:
        break;
    }
    Drop(conn, "announcement of player " + std::to_string(id) + " to a peer in no session");
}

// A caller keeps an announcement for when its own host goes: until then the host it
// has stands. A peer on its way to the player of the lowest id keeps it for when
// the order comes to the announcer (see `ChooseHost`). One from the host it has, or
// returns to, is closed: the return to it is on its way.
void PeerWorker::KeepAnnouncement(Conn& conn, const PeerHello& hello)
{
    if (hello.id == host_id_) {
        Close(conn);
        return;
    }
    DropKept(hello.id, Kept::kAnnouncements);
    conn.announced = hello;
}

// A host (or a peer taking over) that another announces itself to: it refuses a
// claim no host change allows, gives way, stays apart from a host that has players
// too, or announces itself back so that the other gives way.
void PeerWorker::AnswerAnnouncement(Conn& conn, const PeerHello& hello)
{
    const uint32_t id = hello.id;
    if (const std::optional<std::string> refusal = AnnouncementRefusal(id)) {
        Drop(conn, *refusal);
        return;
    }
    if (GivesWayTo(hello)) {
        GiveWay(conn, id);
        return;
    }
    if (HasPlayers() && hello.with_players) {
        StayApart(conn, hello);
        return;
    }
    if (conn.announce_to == id) {
        // Its answer, from what it knew before this peer's own changed: asked again.
        Close(conn);
        AnnounceLater(id);
        return;
    }
    // This peer hosts on; the other gives way over the same connection.
    conn.announce_to = id;
    conn.reader.SetMaxFrame(kPeerMaxHelloFrame);
    SendProven(conn, PeerHelloKind::kHost, id);
    if (conn.timer)
        conn.timer->start(options_.hello_ms);
}

// Each host has players that came back to it: they stay apart. The other learns it
// from this peer's announcement, and every player is told. A host that announces
// again has not heard this peer's answer: it is answered again, and the players are
// told once.
void PeerWorker::StayApart(Conn& conn, const PeerHello& hello)
{
    const uint32_t id = hello.id;
    const bool known = !other_hosts_.insert(id).second;
    if (!known) {
        const std::string who = "player " + std::to_string(id);
        Log(who, who, "hosts this session too, and neither gives way: its players stay with it");
    }
    if (!conn.announced_here)
        SendProven(conn, PeerHelloKind::kHost, id);
    if (!conn.closing)
        Goodbye(conn);
    if (!known)
        Split({id, hello.name, hello.players});
}

void PeerWorker::GiveWay(Conn& conn, uint32_t host)
{
    Log("this player", "this player",
        "gives way to player " + std::to_string(host) + ", which hosts the session already");
    conn.announce_to = 0;
    // The other host may be one this peer gave up on: its record, which checks its
    // welcome, stays while this peer returns to it.
    const PeerRecord* other = RecordOf(host);
    const std::optional<PeerRecord> record = other ? std::optional<PeerRecord>(*other) : std::nullopt;
    StopHosting();
    if (record && !table_.count(host))
        absent_[host] = *record;
    awaiting_.clear();
    ++migration_round_;
    ReturnOver(conn, host);
}

void PeerWorker::ReturnOver(Conn& conn, uint32_t host)
{
    conn.announced.reset();
    conn.parked.reset();
    conn.announce_to = 0;
    conn.host_link = true;
    host_link_ = conn.socket;
    state_ = State::kReturning;
    host_id_ = host;
    // The welcome names every player.
    conn.reader.SetMaxFrame(kPeerMaxFrame);
    Bound(conn, options_.return_ms);
    SendReturn(conn);
}

PeerWorker::Conn* PeerWorker::KeptAnnouncement(uint32_t id)
{
    for (auto& [socket, conn] : conns_)
        if (conn->announced && !conn->closing && conn->announced->id == id && RecordOf(id))
            return conn.get();
    return nullptr;
}

std::optional<std::string> PeerWorker::AnnouncementRefusal(uint32_t id) const
{
    const std::string what = "announcement of player " + std::to_string(id);
    if (!took_over_)
        return what + " to the session's first host, refused: no host change happened";
    if (table_.count(id) && !absent_.count(id))
        return what + ", a player of this host, refused";
    return std::nullopt;
}

std::optional<PeerWelcome> PeerWorker::ReturnWelcome(Conn& conn, uint32_t id) const
{
    PeerWelcome welcome;
    welcome.version = options_.session_version;
    welcome.your_id = id;
    welcome.host_id = own_id_;
    welcome.peers.push_back(OwnRecord(conn.socket));
    for (const auto& [other, record] : table_)
        if (other != id)
            welcome.peers.push_back(record);
    // The proof covers the welcome with its proof's flag set.
    welcome.proof = PeerProofBytes{};
    const PeerRecord* returning = RecordOf(id);
    std::optional<PeerProofBytes> proof;
    if (returning && keys_ && conn.their_nonce)
        proof = keys_->Prove(returning->key, static_cast<uint8_t>(PeerFrameType::kWelcome), id,
                             *conn.their_nonce, WelcomeClaim(welcome));
    if (!proof)
        return std::nullopt;
    welcome.proof = proof;
    return welcome;
}

void PeerWorker::TakeBack(Conn& conn, const PeerHello& hello)
{
    const uint32_t id = hello.id;
    const auto it = absent_.find(id);
    if (it == absent_.end()) {
        Drop(conn, "return of player " + std::to_string(id) + " not proven");
        return;
    }
    PeerRecord record = it->second;
    if (hello.listen_port != 0)
        record.port = hello.listen_port;
    record.address = AddressText(conn.socket->peerAddress());
    record.name = hello.name;
    if (!Readmit(conn, id))
        return;
    Send(conn, EncodeId(PeerFrameType::kHostMoved, own_id_));
    Broadcast(EncodePlayerJoined(record), id);
    table_[id] = record;
    const std::string who = "player " + std::to_string(id);
    Log(who, who, "came back after the new host's wait and is taken back");
    QueuePlayer(record.name, id, true);
}

bool PeerWorker::Readmit(Conn& conn, uint32_t id)
{
    if (conn.timer)
        conn.timer->stop();
    conn.id = id;
    conn.returned = true;
    conn.spoke = true;
    conn.admitted = Clock::now();
    conn.parked.reset();
    conn.announce_to = 0;
    EndPending(conn);
    conn.reader.SetMaxFrame(kPeerMaxFrame);
    const std::optional<PeerWelcome> welcome = ReturnWelcome(conn, id);
    absent_.erase(id);
    announce_backoff_.erase(id);
    // Its other ways here (an announcement, a return kept) are spent.
    for (auto& [socket, other] : conns_)
        if (other.get() != &conn && !other->closing &&
            (other->announce_to == id || (other->parked && other->parked->id == id)))
            Close(*other);
    if (!welcome) {
        Drop(conn, "cannot prove this host to player " + std::to_string(id));
        return false;
    }
    Send(conn, EncodeWelcome(*welcome));
    return true;
}

void PeerWorker::FollowWelcome(const PeerWelcome& welcome)
{
    std::map<uint32_t, PeerRecord> now;
    for (const PeerRecord& record : welcome.peers)
        if (record.id != own_id_)
            now[record.id] = record;
    if (now.empty())
        return;
    for (auto it = table_.begin(); it != table_.end();) {
        if (now.count(it->first)) {
            ++it;
            continue;
        }
        const uint32_t id = it->first;
        const std::string name = it->second.name;
        it = table_.erase(it);
        DropKept(id, Kept::kBoth);
        QueuePlayer(name, id, false);
    }
    for (auto& [id, record] : now) {
        SeeId(id);
        const bool fresh = !table_.count(id);
        table_[id] = record;
        if (fresh)
            QueuePlayer(record.name, id, true);
    }
}

void PeerWorker::Announce(uint32_t id)
{
    if ((state_ != State::kMigrating && state_ != State::kHost) || other_hosts_.count(id))
        return;
    const auto it = absent_.find(id);
    if (it == absent_.end())
        return;
    for (auto& [socket, conn] : conns_)
        if (!conn->closing &&
            (conn->id == id || conn->announce_to == id || (conn->parked && conn->parked->id == id)))
            return; // here already, on its way back, or told
    QHostAddress address;
    if (it->second.port == 0 || !address.setAddress(QString::fromStdString(it->second.address)))
        return;
    Backoff& backoff = announce_backoff_[id];
    if (backoff.made >= kPeerMaxAnnouncements)
        return;
    if (++backoff.made == kPeerMaxAnnouncements) {
        const std::string who = "player " + std::to_string(id);
        Log(who, who, "announced to " + std::to_string(kPeerMaxAnnouncements) + " times: no more");
    }
    Conn& conn = Dial(address, it->second.port, options_.connect_ms, false);
    conn.announce_to = id;
    conn.reader.SetMaxFrame(kPeerMaxHelloFrame);
}

void PeerWorker::AnnounceLater(uint32_t id)
{
    if ((state_ != State::kMigrating && state_ != State::kHost) || !absent_.count(id) ||
        other_hosts_.count(id))
        return;
    Backoff& backoff = announce_backoff_[id];
    if (backoff.made >= kPeerMaxAnnouncements)
        return;
    const int first = std::max(1, options_.announce_ms);
    const int wait = backoff.delay_ms <= 0 ? first : backoff.delay_ms;
    backoff.delay_ms = std::min(first * kPeerMaxAnnounceDelays, wait * 2);
    const int due = backoff.due = ++announce_tickets_;
    QTimer::singleShot(wait, this, [this, id, due] {
        const auto it = announce_backoff_.find(id);
        if (it != announce_backoff_.end() && it->second.due == due)
            Announce(id);
    });
}

void PeerWorker::StopHosting()
{
    delete probe_socket_;
    probe_socket_ = nullptr;
    delete session_probes_;
    session_probes_ = nullptr;
    if (session_server_)
        session_server_->close();
    if (session_port_timer_)
        session_port_timer_->stop();
    std::vector<Conn*> spent;
    for (auto& [socket, conn] : conns_)
        if (!conn->closing && (conn->announce_to != 0 || conn->parked))
            spent.push_back(conn.get());
    for (Conn* conn : spent)
        Close(*conn);
    absent_.clear();
    announce_backoff_.clear();
    other_hosts_.clear();
    shared_->port = server_ && server_->isListening() ? server_->serverPort() : 0;
}

void PeerWorker::DropKept(uint32_t id, Kept kind)
{
    const bool returns = kind != Kept::kAnnouncements;
    const bool announcements = kind != Kept::kReturns;
    std::vector<Conn*> spent;
    for (auto& [socket, conn] : conns_) {
        if (conn->closing)
            continue;
        const bool a_return = returns && conn->parked && (id == 0 || conn->parked->id == id);
        const bool an_announcement =
            announcements && conn->announced && (id == 0 || conn->announced->id == id);
        if (a_return || an_announcement)
            spent.push_back(conn.get());
    }
    for (Conn* conn : spent)
        Close(*conn);
}
