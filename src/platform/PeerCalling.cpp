// A caller's side of the session: it connects to the host it found, says hello,
// takes its welcome and then the host's frames.

#include "platform/PeerWorker.h"

#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QTcpServer>
#include <QTimer>

using namespace peer_worker;

void PeerWorker::StartConnect(const std::string& name, const std::shared_ptr<PeerCall>& call)
{
    PeerShared::Host host;
    {
        std::lock_guard<std::mutex> lock(shared_->hosts_mutex);
        if (shared_->hosts.empty() || state_ != State::kIdle) {
            call->Finish(false, kPeerFail);
            return;
        }
        host = shared_->hosts.front();
    }
    keys_ = PeerKeys::Make();
    if (!keys_) {
        call->Finish(false, kPeerFail);
        return;
    }
    name_ = name;
    // Callers listen too, so that one of them can take over as host.
    if (!Listen(0))
        Log("this player", "this player", "cannot listen; it cannot become the host");
    shared_->port = server_->isListening() ? server_->serverPort() : 0;
    session_port_ = host.answer.port;
    shared_->session_port = session_port_;
    connect_call_ = call;
    ConnectTo(host.address, host.answer.port, options_.connect_ms);
}

void PeerWorker::ConnectTo(const QHostAddress& address, uint16_t port, int bound_ms)
{
    host_link_ = Dial(address, port, bound_ms, true).socket;
}

PeerWorker::Conn& PeerWorker::Dial(const QHostAddress& address, uint16_t port, int bound_ms, bool host_link)
{
    QAbstractSocket* socket = NewSocket(this);
    Conn& conn = AddConn(socket, host_link);
    conn.address = AddressText(address);
    Bound(conn, bound_ms);
    connect(socket, &QAbstractSocket::connected, this, [this, socket] {
        if (Conn* now = Find(socket))
            OnConnected(*now);
    });
    socket->connectToHost(address, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    return conn;
}

void PeerWorker::Bound(Conn& conn, int bound_ms)
{
    if (conn.timer) {
        conn.timer->disconnect(this);
        conn.timer->stop();
        conn.timer->deleteLater();
    }
    conn.timer = new QTimer(this);
    conn.timer->setSingleShot(true);
    QAbstractSocket* socket = conn.socket;
    connect(conn.timer, &QTimer::timeout, this, [this, socket] {
        Conn* late = Find(socket);
        if (!late)
            return;
        if (late->closing) {
            Close(*late);
            return;
        }
        if (late->host_link)
            Log(*late, "no welcome within the time limit");
        Lost(*late);
    });
    conn.timer->start(bound_ms);
}

PeerHello PeerWorker::OwnHello(PeerHelloKind kind) const
{
    PeerHello hello;
    hello.version = options_.session_version;
    hello.app = app_;
    hello.kind = kind;
    hello.listen_port = server_ && server_->isListening() ? server_->serverPort() : 0;
    hello.name = name_;
    if (kind == PeerHelloKind::kJoin)
        hello.key = keys_ ? keys_->Public() : PeerPublicKey{};
    else
        hello.id = own_id_;
    return hello;
}

void PeerWorker::SendProven(Conn& conn, PeerHelloKind kind, uint32_t verifier)
{
    PeerHello hello = kind == PeerHelloKind::kHost ? Announcement() : OwnHello(kind);
    conn.announced_here = conn.announced_here || kind == PeerHelloKind::kHost;
    if (!conn.own_nonce)
        conn.own_nonce = RandomBytes<32>();
    hello.nonce = *conn.own_nonce;
    conn.counterpart = verifier;
    if (!conn.their_nonce) {
        conn.to_prove = kind;
        Send(conn, EncodeHello(hello));
        return;
    }
    conn.to_prove.reset();
    const PeerRecord* record = RecordOf(verifier);
    hello.proof = PeerProofBytes{};
    std::optional<PeerProofBytes> proof;
    if (record && keys_)
        proof = keys_->Prove(record->key, static_cast<uint8_t>(PeerFrameType::kHello), verifier,
                             *conn.their_nonce, HelloClaim(hello));
    if (!proof) {
        Drop(conn, "cannot prove this player to player " + std::to_string(verifier));
        return;
    }
    hello.proof = proof;
    Send(conn, EncodeHello(hello));
}

void PeerWorker::OnChallenge(Conn& conn, const PeerFrameReader::Frame& frame)
{
    PeerNonce nonce{};
    if (!conn.to_prove || conn.their_nonce || !ParseChallenge(frame.body, nonce)) {
        Drop(conn, "a challenge to nothing this player claimed");
        return;
    }
    conn.their_nonce = nonce;
    SendProven(conn, *conn.to_prove, conn.counterpart);
}

bool PeerWorker::ProofHolds(const Conn& conn, const PeerHello& hello) const
{
    const PeerRecord* record = RecordOf(hello.id);
    return record && keys_ && conn.own_nonce && hello.proof &&
           keys_->Holds(record->key, static_cast<uint8_t>(PeerFrameType::kHello), own_id_, *conn.own_nonce,
                        HelloClaim(hello), *hello.proof);
}

bool PeerWorker::WelcomeProofHolds(const Conn& conn, const PeerWelcome& welcome) const
{
    const PeerRecord* record = RecordOf(welcome.host_id);
    return record && keys_ && conn.own_nonce && welcome.proof && welcome.your_id == own_id_ &&
           keys_->Holds(record->key, static_cast<uint8_t>(PeerFrameType::kWelcome), own_id_, *conn.own_nonce,
                        WelcomeClaim(welcome), *welcome.proof);
}

void PeerWorker::OnConnected(Conn& conn)
{
    if (conn.announce_to != 0) {
        // A new host's announcement: the player keeps it, or returns over it.
        if (conn.timer)
            conn.timer->stop();
        SendProven(conn, PeerHelloKind::kHost, conn.announce_to);
        return;
    }
    if (state_ == State::kReturning) {
        SendReturn(conn);
        return;
    }
    Send(conn, EncodeHello(OwnHello(PeerHelloKind::kJoin)));
}

void PeerWorker::SendReturn(Conn& conn)
{
    SendProven(conn, PeerHelloKind::kReturn, host_id_);
}

// A caller's connection to its host: first the host's answer to the hello, then
// the session's frames. Each kind is read by its own function, which drops the
// host when the frame is damaged: a host that sends garbage cannot be trusted
// with the rest of the session either.
void PeerWorker::OnHostFrame(Conn& conn, PeerFrameReader::Frame& frame)
{
    if (conn.id == 0) {
        OnHostAnswer(conn, frame);
        return;
    }
    switch (frame.type) {
    case PeerFrameType::kData:
        OnHostData(conn, frame);
        return;
    case PeerFrameType::kPlayerJoined:
        OnPlayerRecord(conn, frame);
        return;
    case PeerFrameType::kPlayerLeft:
        OnPlayerLeft(conn, frame);
        return;
    case PeerFrameType::kHostMoved:
        OnHostMoved(conn, frame);
        return;
    case PeerFrameType::kReceipt:
        OnReceipt(conn, frame);
        return;
    case PeerFrameType::kNotDelivered:
        OnNotDelivered(conn, frame);
        return;
    case PeerFrameType::kSplit: {
        PeerSplit split;
        if (!ParseSplit(frame.body, split)) {
            Drop(conn, "damaged split");
            return;
        }
        TellSplit(split);
        return;
    }
    default:
        Drop(conn, "unexpected frame of type " + std::to_string(static_cast<int>(frame.type)));
        return;
    }
}

// The answer to the hello: a refusal ends the call with the host's code, so that
// the caller prints it; anything but a welcome of this version ends it too.
void PeerWorker::OnHostAnswer(Conn& conn, const PeerFrameReader::Frame& frame)
{
    PeerWelcome welcome;
    PeerRefused refused;
    if (frame.type == PeerFrameType::kRefused && ParseRefused(frame.body, refused)) {
        Log(conn, "refused: " + refused.reason);
        if (connect_call_)
            connect_call_->Finish(false, refused.code, refused.reason);
        Drop(conn, "refused");
        return;
    }
    // A welcome of another version may have another form after its version.
    const std::optional<uint16_t> version =
        frame.type == PeerFrameType::kWelcome ? LeadingVersion(frame.body) : std::nullopt;
    if (version && *version != options_.session_version) {
        const std::string reason = VersionRefusal(*version, options_.session_version);
        if (connect_call_)
            connect_call_->Finish(false, kPeerFail, reason);
        Drop(conn, "welcome of version " + std::to_string(*version));
        return;
    }
    if (frame.type != PeerFrameType::kWelcome || !ParseWelcome(frame.body, welcome)) {
        Drop(conn, "no welcome");
        return;
    }
    // A new host proves who it is: whatever else listens where this peer returns
    // cannot take it in.
    if (state_ == State::kReturning && (welcome.host_id != host_id_ || !WelcomeProofHolds(conn, welcome))) {
        Drop(conn, "welcome of player " + std::to_string(welcome.host_id) + " not proven");
        return;
    }
    conn.timer->stop();
    conn.id = welcome.host_id;
    TakeWelcome(welcome);
}

// A return to a new host keeps this player's id, keys and table: the welcome
// only confirms it. A first welcome gives them all, and every player already
// there is told to the game as joined before the call returns.
void PeerWorker::TakeWelcome(const PeerWelcome& welcome)
{
    if (state_ == State::kReturning) {
        state_ = State::kCaller;
        host_id_ = welcome.host_id;
        StopHosting();
        // A peer whose game was told that it hosts gave way to this host: its game
        // learns that it hosts no more before the players it holds change.
        if (told_host_ == own_id_)
            PostHostChanged(host_id_, false);
        FollowWelcome(welcome);
        FlushPending();
        return;
    }
    own_id_ = welcome.your_id;
    host_id_ = welcome.host_id;
    told_host_ = host_id_;
    // The port the caller found this host at is the session's only while the first
    // host hosts: a later host may take callers at a port of its own.
    if (welcome.session_port != 0) {
        session_port_ = welcome.session_port;
        shared_->session_port = session_port_;
    }
    shared_->host_id = host_id_;
    SeeId(own_id_);
    shared_->local_id = own_id_;
    state_ = State::kCaller;
    for (const PeerRecord& record : welcome.peers) {
        if (record.id == own_id_ || table_.count(record.id))
            continue;
        table_[record.id] = record;
        SeeId(record.id);
        QueuePlayer(record.name, record.id, true);
    }
    connect_call_->Finish(true);
    connect_call_.reset();
    FlushPending();
}

// The host stamped the sender; a text without its zero byte gets one, silently:
// the host has logged it already. Another player's message addressed to this one
// alone came past the host's game (its relays are addressed to every player):
// only a chat line may, and anything else is dropped, so that this machine plays
// nothing of the battle that the host never took.
void PeerWorker::OnHostData(Conn& conn, PeerFrameReader::Frame& frame)
{
    PeerData data;
    const bool scanned = frame.scanned;
    const size_t zero = frame.zero;
    if (!ParseData(std::move(frame), data)) {
        Drop(conn, "damaged data");
        return;
    }
    if (data.sender != conn.id && data.addressee != 0 && !MayGoPrivately(data.bytes)) {
        const std::string who = "player " + std::to_string(data.sender);
        Log(who, who,
            "a message of kind " + KindForLog(data.bytes) +
                " for this player alone that the host did not relay, dropped: only chat goes from one "
                "player to another alone");
        return;
    }
    if (scanned)
        TerminateText(data.bytes, zero);
    else
        TerminateText(data.bytes);
    Deliver(std::move(data));
}

// A record may come again (a returning player's): the game hears of a player once.
void PeerWorker::OnPlayerRecord(Conn& conn, const PeerFrameReader::Frame& frame)
{
    PeerRecord record;
    if (!ParsePlayerJoined(frame.body, record) || record.id == own_id_) {
        Drop(conn, "damaged player record");
        return;
    }
    SeeId(record.id);
    const bool fresh = !table_.count(record.id);
    table_[record.id] = record;
    if (fresh)
        QueuePlayer(record.name, record.id, true);
}

void PeerWorker::OnPlayerLeft(Conn& conn, const PeerFrameReader::Frame& frame)
{
    uint32_t id = 0;
    if (!ParseId(frame.body, id)) {
        Drop(conn, "damaged player id");
        return;
    }
    const auto it = table_.find(id);
    if (it != table_.end()) {
        const std::string name = it->second.name;
        table_.erase(it);
        QueuePlayer(name, id, false);
    }
    // What it announced, or a return it began, no longer counts: it is not in the
    // session its host holds.
    DropKept(id, Kept::kBoth);
}

void PeerWorker::OnHostMoved(Conn& conn, const PeerFrameReader::Frame& frame)
{
    uint32_t id = 0;
    if (!ParseId(frame.body, id)) {
        Drop(conn, "damaged host id");
        return;
    }
    host_id_ = id;
    // A host this peer's game has been told of already (a peer that gave way was
    // told at its welcome) is not told again.
    if (id != told_host_)
        PostHostChanged(id, id == own_id_);
}
