// The host's side of the session: it starts hosting, takes each connection's
// hello (a join it admits or refuses, a return to a new host it checks), keeps
// the table of players and routes their texts.

#include "platform/PeerWorker.h"

#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <chrono>

using namespace peer_worker;

void PeerWorker::StartHost(const std::string& name, const std::string& session_name,
                           const std::shared_ptr<PeerCall>& call)
{
    if (state_ != State::kIdle) {
        call->Finish(false, kPeerFail);
        return;
    }
    // A free port for both: the first TCP port whose UDP twin is free too. The
    // failure says when another program holds the port, so the player can be told.
    bool bound = false;
    uint32_t failure = kPeerFail;
    for (int attempt = 0; attempt < 20 && !bound; ++attempt) {
        if (server_)
            server_->close();
        if (!Listen(options_.port)) {
            if (server_->serverError() == QAbstractSocket::AddressInUseError)
                failure = kPeerPortInUse;
            break;
        }
        const int error = BindProbes();
        bound = error == 0;
        failure = error == EADDRINUSE ? kPeerPortInUse : kPeerFail;
        if (options_.port != 0)
            break;
    }
    keys_ = PeerKeys::Make();
    if (!bound || !keys_) {
        if (server_)
            server_->close();
        call->Finish(false, failure);
        return;
    }
    name_ = name;
    session_name_ = session_name;
    own_id_ = host_id_ = told_host_ = 1;
    shared_->host_id = host_id_;
    next_id_ = 2;
    instance_ = RandomBytes<16>();
    state_ = State::kHost;
    shared_->local_id = own_id_;
    shared_->hosting = true;
    session_port_ = server_->serverPort();
    shared_->port = session_port_;
    shared_->session_port = session_port_;
    call->Finish(true);
}

void PeerWorker::OnFrame(Conn& conn, PeerFrameReader::Frame& frame)
{
    if (frame.type == PeerFrameType::kChallenge) {
        OnChallenge(conn, frame);
        return;
    }
    if (conn.host_link) {
        OnHostFrame(conn, frame);
        return;
    }
    if (conn.id == 0) {
        OnHello(conn, frame);
        return;
    }
    PeerData data;
    const bool scanned = frame.scanned;
    const size_t zero = frame.zero;
    if (frame.type != PeerFrameType::kData || !ParseData(std::move(frame), data)) {
        Drop(conn, "unexpected or damaged frame of type " + std::to_string(static_cast<int>(frame.type)));
        return;
    }
    if (!WithinRate(conn)) {
        Drop(conn, "cut off: more messages a second than a game sends");
        return;
    }
    data.sender = conn.id;
    conn.spoke = true;
    // A chat line is acknowledged once it went on or the game took it: its sender
    // sends it again to the next host when this one goes before that.
    uint64_t receipt = 0;
    if (MayGoPrivately(data.bytes)) {
        receipt = (uint64_t{conn.serial} << 32) | ++conn.chat_received;
        if (state_ == State::kMigrating)
            conn.chat_in_takeover.insert(conn.chat_received);
    }
    if (scanned ? TerminateText(data.bytes, zero) : TerminateText(data.bytes))
        Log(conn, "data without its zero byte; one added");
    Route(std::move(data), conn.id, receipt);
}

void PeerWorker::OnHello(Conn& conn, const PeerFrameReader::Frame& frame)
{
    PeerHello hello;
    if (frame.type != PeerFrameType::kHello) {
        Drop(conn, "first frame is not a hello");
        return;
    }
    // A hello of another version may have another form after its version and
    // application id: the caller is told why it cannot join, in words it shows.
    const std::optional<uint16_t> version = LeadingVersion(frame.body);
    if (version && *version != options_.session_version && HelloOfApp(frame.body, app_)) {
        Refuse(conn, VersionRefusal(options_.session_version, *version));
        return;
    }
    if (!ParseHello(frame.body, hello)) {
        Drop(conn, "damaged hello or a name over 79 bytes");
        return;
    }
    if (hello.app != app_) {
        Drop(conn, "hello of another application");
        return;
    }
    if (hello.kind != PeerHelloKind::kJoin) {
        if (!hello.proof) {
            OnClaim(conn, hello);
            return;
        }
        const std::string what = (hello.kind == PeerHelloKind::kHost ? "announcement" : "return") +
                                 std::string(" of player ") + std::to_string(hello.id);
        if (!RecordOf(hello.id)) {
            Drop(conn, what + ", who is not in the session");
            return;
        }
        if (!ProofHolds(conn, hello)) {
            Drop(conn, what + " not proven");
            return;
        }
        conn.their_nonce = hello.nonce;
        conn.counterpart = hello.id;
    }
    OnHello(conn, hello);
}

// A claim of a player this peer knows is answered with a fresh challenge; the
// claim counts once its proof over it has come (within the hello's bound).
void PeerWorker::OnClaim(Conn& conn, const PeerHello& hello)
{
    if (conn.own_nonce) {
        Drop(conn, "a second claim, of player " + std::to_string(hello.id));
        return;
    }
    if (!RecordOf(hello.id)) {
        Drop(conn, "claim of player " + std::to_string(hello.id) + ", who is not in the session");
        return;
    }
    if (hello.kind == PeerHelloKind::kHost && (state_ == State::kHost || state_ == State::kMigrating))
        if (const std::optional<std::string> refusal = AnnouncementRefusal(hello.id)) {
            Drop(conn, *refusal);
            return;
        }
    conn.their_nonce = hello.nonce;
    conn.counterpart = hello.id;
    conn.own_nonce = RandomBytes<32>();
    Send(conn, EncodeChallenge(*conn.own_nonce));
}

void PeerWorker::OnHello(Conn& conn, const PeerHello& hello)
{
    if (hello.kind == PeerHelloKind::kJoin) {
        if (state_ != State::kHost) {
            Refuse(conn, "this player is not the host");
            return;
        }
        if (const std::optional<KeyRefused> refusal = KeyRefusal(hello.key)) {
            Refuse(conn, refusal->reason, refusal->logged);
            return;
        }
        if (table_.size() + 1 >= static_cast<size_t>(kPeerMaxPlayers) && !MakeRoom()) {
            Refuse(conn, "the session is full");
            return;
        }
        Admit(conn, hello);
        return;
    }
    if (hello.kind == PeerHelloKind::kHost) {
        OnAnnouncement(conn, hello);
        return;
    }
    if (!RecordOf(hello.id)) {
        Drop(conn, "return of player " + std::to_string(hello.id) + ", who is not in the session");
        return;
    }
    const bool awaited = state_ == State::kMigrating && awaiting_.count(hello.id);
    if (state_ == State::kCaller || state_ == State::kReturning ||
        (state_ == State::kMigrating && !awaited && absent_.count(hello.id))) {
        // This peer has not yet seen its host go (or goes to another), or the player
        // comes after this new host stopped waiting for it: kept until this peer
        // hosts and has told its game so.
        if (conn.timer)
            conn.timer->stop();
        EndPending(conn);
        DropKept(hello.id, Kept::kReturns);
        conn.parked = hello;
        return;
    }
    if (state_ == State::kHost && absent_.count(hello.id)) {
        TakeBack(conn, hello);
        return;
    }
    if (!awaited) {
        Drop(conn, "return of player " + std::to_string(hello.id) + " not proven");
        return;
    }
    if (!Readmit(conn, hello.id))
        return;
    awaiting_.erase(hello.id);
    if (awaiting_.empty())
        FinishMigration();
}

// A joining player's key must make a pair key with every other player, and be its
// own: with a key of small order it could prove nothing to a new host, and with
// another player's key it could prove itself as that player.
std::optional<PeerWorker::KeyRefused> PeerWorker::KeyRefusal(const PeerPublicKey& key) const
{
    if (!keys_ || !keys_->Agrees(key))
        return KeyRefused{"This game's key cannot prove who it is: call again for a new one.",
                          "join refused: its key makes no pair key (zero or of small order)"};
    bool taken = key == keys_->Public();
    for (const auto* records : {&table_, &absent_})
        for (const auto& [id, record] : *records)
            taken = taken || record.key == key;
    if (taken)
        return KeyRefused{"Another player in this battle has this game's key: call again for a new one.",
                          "join refused: its key is another player's"};
    return std::nullopt;
}

PeerRecord PeerWorker::OwnRecord(QAbstractSocket* socket) const
{
    PeerRecord own;
    own.id = own_id_;
    own.name = name_;
    own.address = socket ? AddressText(socket->localAddress()) : std::string();
    own.port = server_ ? server_->serverPort() : 0;
    own.key = keys_ ? keys_->Public() : PeerPublicKey{};
    return own;
}

bool PeerWorker::MakeRoom()
{
    const Clock::time_point now = Clock::now();
    Conn* silent = nullptr;
    for (auto& [socket, conn] : conns_)
        if (conn->id != 0 && !conn->host_link && !conn->closing && !conn->spoke &&
            now - conn->admitted >= std::chrono::milliseconds(options_.join_ms) &&
            (!silent || conn->admitted < silent->admitted))
            silent = conn.get();
    if (!silent)
        return false;
    Drop(*silent, "gave its place to a new player: it sent nothing since it joined");
    return true;
}

void PeerWorker::Admit(Conn& conn, const PeerHello& hello)
{
    conn.timer->stop();
    EndPending(conn);
    conn.reader.SetMaxFrame(kPeerMaxFrame);
    conn.admitted = Clock::now();
    PeerWelcome welcome;
    welcome.version = options_.session_version;
    welcome.your_id = next_id_++;
    welcome.host_id = own_id_;
    welcome.session_port = session_port_;
    SeeId(welcome.your_id);
    welcome.peers.push_back(OwnRecord(conn.socket));
    for (const auto& [id, record] : table_)
        welcome.peers.push_back(record);
    PeerRecord record;
    record.id = welcome.your_id;
    record.name = hello.name;
    record.address = AddressText(conn.socket->peerAddress());
    record.port = hello.listen_port;
    record.key = hello.key;
    conn.id = record.id;
    Send(conn, EncodeWelcome(welcome));
    Broadcast(EncodePlayerJoined(record), record.id);
    table_[record.id] = record;
    QueuePlayer(record.name, record.id, true);
}

std::vector<PeerWorker::Conn*> PeerWorker::Targets(uint32_t sender, uint32_t addressee)
{
    std::vector<Conn*> targets;
    if (addressee == 0) {
        for (auto& [socket, conn] : conns_)
            if (conn->id != 0 && conn->id != sender && !conn->closing && !conn->host_link)
                targets.push_back(conn.get());
    } else if (Conn* target = FindId(addressee)) {
        targets.push_back(target);
    } else if (!awaiting_.count(addressee)) {
        const std::string who = "player " + std::to_string(sender);
        Log(who, who, "data for player " + std::to_string(addressee) + ", who is not here");
    }
    return targets;
}

// A caller's message for every player goes to this host's game, which relays it
// once it took it (XCPeerDP::RelayText): the others then play the messages in the
// order the host's game did, and none that the host's game refused. A chat line
// for one other player goes on at once (or, for a player a new host still waits
// for, once the wait is over), and its sender is told when that player is not
// there; any other message for one other player would be played there alone,
// never taken by this host's game, and is dropped.
void PeerWorker::Route(PeerData data, uint32_t share, uint64_t receipt)
{
    if (data.addressee == own_id_ || data.addressee == 0) {
        const bool relay = data.addressee == 0;
        Deliver(std::move(data), share, relay, receipt);
        return;
    }
    if (!MayGoPrivately(data.bytes)) {
        const std::string who = "player " + std::to_string(data.sender);
        Log(who, who,
            "a message of kind " + KindForLog(data.bytes) + " for player " + std::to_string(data.addressee) +
                " alone, dropped: only chat goes from one player to another alone");
        return;
    }
    const std::string head = EncodeDataHead(data.sender, data.addressee, data.bytes.size());
    const std::vector<Conn*> targets = Targets(data.sender, data.addressee);
    if (targets.empty() && state_ == State::kMigrating && awaiting_.count(data.addressee)) {
        // A player this new host waits for: the line waits with what the host keeps
        // until it hosts, and goes to him when he came back, else its sender is told.
        PeerOutgoing line;
        line.sender = data.sender;
        line.addressee = data.addressee;
        line.frame.reserve(static_cast<qsizetype>(head.size() + data.bytes.size()));
        line.frame.append(head.data(), static_cast<qsizetype>(head.size()));
        line.frame.append(data.bytes.data(), static_cast<qsizetype>(data.bytes.size()));
        pending_.push_back(std::move(line));
        PeerOutgoing taken;
        taken.receipt = receipt;
        pending_.push_back(std::move(taken));
        return;
    }
    QByteArray framed;
    for (Conn* target : targets)
        Send(*target, head, data.bytes, framed);
    if (targets.empty())
        TellNotDelivered(receipt, {data.addressee});
    Acknowledge(receipt);
}
