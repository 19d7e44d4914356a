// The peer session's worker: the calls the session waits for, the events it is
// told of, and the end of the session. The worker's other concerns each have a
// file of their own: PeerConnections.cpp (the listening side: accepting,
// refusing and closing connections), PeerReadTurns.cpp (reading: each
// connection's turn, the per-sender hold and the received queue),
// PeerOutgoingQueues.cpp (writing), PeerProbes.cpp (answering probes and sending
// them), PeerHosting.cpp (the host's hellos, players and routing),
// PeerCalling.cpp (a caller's side) and PeerMigration.cpp (a new host).

#include "platform/PeerWorker.h"

#include "platform/PeerProbes.h"
#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QTcpServer>
#include <QTimer>

#include <cstring>

using namespace peer_worker;

namespace peer_worker
{
// An IPv4 peer on a dual-stack socket shows as "::ffff:1.2.3.4"; the others need
// the plain form to reach it.
std::string AddressText(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    const QString text = v4 ? QHostAddress(ipv4).toString() : address.toString();
    return text.toStdString().substr(0, kPeerMaxAddress);
}
} // namespace peer_worker

void PeerCall::Finish(bool ok, uint32_t code, const std::string& reason)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_)
            return;
        done_ = true;
        ok_ = ok;
        code_ = ok ? 0 : code;
        reason_ = reason;
    }
    done_cv_.notify_all();
}

bool PeerCall::Wait(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done_; })) {
        done_ = true;
        ok_ = false;
        code_ = kPeerTimedOut;
    }
    return ok_;
}

std::string PeerWorker::Conn::Key() const
{
    return id != 0 ? "player " + std::to_string(id) : address;
}

std::string PeerWorker::Conn::Who() const
{
    if (id != 0)
        return "player " + std::to_string(id);
    if (!socket)
        return "peer";
    return AddressText(socket->peerAddress()) + ":" + std::to_string(socket->peerPort());
}

PeerWorker::PeerWorker(std::shared_ptr<PeerShared> shared, XCPeerDP* session, const PeerAppId& app,
                       const PeerOptions& options)
    : shared_(std::move(shared)), session_(session), app_(app), options_(options)
{
}

PeerWorker::~PeerWorker() = default;

void PeerWorker::Post(int event)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(shared_->events_mutex);
        first = shared_->events.empty();
        shared_->events.push_back(event);
    }
    // One queued call for a burst; the session tells each event with its signal.
    if (first) {
        XCPeerDP* session = session_;
        QMetaObject::invokeMethod(session, [session] { session->Notify(); }, Qt::QueuedConnection);
    }
}

void PeerWorker::PostHostChanged(uint32_t host, bool hosting)
{
    told_host_ = host;
    {
        std::lock_guard<std::mutex> lock(shared_->events_mutex);
        shared_->host_changes.emplace_back(host, hosting);
    }
    Post(kHostChanged);
}

void PeerWorker::QueuePlayer(const std::string& name, uint32_t id, bool joined, bool announce)
{
    if (!joined) {
        departed_[id] = name;
        std::lock_guard<std::mutex> lock(shared_->events_mutex);
        shared_->departures.emplace_back(id, announce);
    }
    {
        std::lock_guard<std::mutex> lock(shared_->players_mutex);
        shared_->player_names.push_back(name);
        shared_->player_ids.push_back(id);
        if (joined)
            shared_->known_ids.insert(id);
        else
            shared_->known_ids.erase(id);
    }
    Post(joined ? kJoined : kLeft);
}

void PeerWorker::Shutdown()
{
    // The listening ends close first: a player who sees this host's connections end
    // may take over as host at once, at the session's port on this machine too.
    for (QTcpServer* server : {server_, session_server_})
        if (server)
            server->close();
    delete probe_socket_;
    delete session_probes_;
    probe_socket_ = nullptr;
    session_probes_ = nullptr;
    // What was sent before the close still goes out: the gathered texts are written
    // (their queued write would come after this) and every socket hands what it
    // holds to the system before it is closed.
    WriteGathered();
    for (auto& [socket, conn] : conns_)
        if (!conn->closing && socket->state() == QAbstractSocket::ConnectedState) {
            socket->flush();
            Pump(*conn);
        }
    ++enum_round_;
    if (enum_call_)
        enum_call_->Finish(false, kPeerFail);
    if (connect_call_)
        connect_call_->Finish(false, kPeerFail);
    enum_call_.reset();
    connect_call_.reset();
    for (auto& [socket, conn] : conns_) {
        socket->disconnect(this);
        socket->abort();
    }
    conns_.clear();
    // Every socket, server and timer is a child; they go with the thread's objects.
    const auto children = this->children();
    for (QObject* child : children)
        delete child;
    server_ = nullptr;
    probe_socket_ = nullptr;
    session_server_ = nullptr;
    session_probes_ = nullptr;
    session_port_timer_ = nullptr;
    session_port_ = 0;
    enum_socket_ = nullptr;
    enum_timer_ = nullptr;
    host_link_ = nullptr;
    spare_timer_ = nullptr;
    frame_timer_ = nullptr;
    paused_by_ = nullptr;
    without_hello_ = 0;
    without_hello_by_address_.clear();
    written_.clear();
    state_ = State::kIdle;
    table_.clear();
    keys_.reset();
    told_host_ = 0;
    awaiting_.clear();
    takeover_missed_.clear();
    absent_.clear();
    announce_backoff_.clear();
    other_hosts_.clear();
    ++migration_round_;
    took_over_ = false;
    pending_.clear();
    pending_splits_.clear();
    unconfirmed_.clear();
    chat_confirmed_ = 0;
    departed_.clear();
}
