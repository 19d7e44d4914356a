// The peer worker's connections: the listening side (what is accepted, the caps
// on connections without a hello), the sockets, and how a connection ends:
// refused, dropped for a breach with a throttled line in the log, or lost.

#include "platform/PeerWorker.h"

#include "foundation/Logging.h"
#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace peer_worker;

namespace
{
// Refusals of the session, in the error log; never a secret or a text.
constexpr int kPeerLogId = 910;

// Connections that have not said hello: at most so many in all and from one
// address, and at most a quarter of the descriptors the process may open.
constexpr size_t kMaxPending = 256;
constexpr size_t kMaxPendingPerAddress = 16;
// Descriptors no connection takes: the game's own files (logs, saves, sounds)
// still open while the session is full of connections.
constexpr rlim_t kSpareDescriptors = 64;

void LogRefusal(const std::string& who, const std::string& reason, uint64_t left_out)
{
    logit(LOG_ERRORS, false, LOG_WARNING, kPeerLogId, __FILE__, __LINE__, __func__, "Peer session: %s: %s%s",
          who.c_str(), reason.c_str(), Throttle::LeftOutNote(left_out).c_str());
}

// The open-file limit of the process (its soft limit), or none known.
rlim_t DescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur;
}

// The address of the peer at the other end of a descriptor; empty when the
// system does not tell it.
std::string PeerAddressText(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&storage), &size) != 0)
        return std::string();
    return AddressText(QHostAddress(reinterpret_cast<const sockaddr*>(&storage)));
}

// Hands each accepted connection's descriptor to the worker, which wraps it in a
// socket of its own kind (see `NewSocket`).
class PeerServer : public QTcpServer
{
  public:
    PeerServer(QObject* parent, std::function<void(qintptr)> accept)
        : QTcpServer(parent), accept_(std::move(accept))
    {
    }

  protected:
    void incomingConnection(qintptr descriptor) override { accept_(descriptor); }

  private:
    std::function<void(qintptr)> accept_;
};
} // namespace

QAbstractSocket* PeerWorker::NewSocket(QObject* parent)
{
    // A plain TCP socket has no read buffer of Qt's: what the system holds is read
    // into the frame being received, not copied through a buffer first.
    auto* socket = new QAbstractSocket(QAbstractSocket::TcpSocket, parent);
    // Players reach each other directly; a proxy of the desktop's is not asked.
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}

PeerWorker::Conn& PeerWorker::AddConn(QAbstractSocket* socket, bool host_link)
{
    auto conn = std::make_unique<Conn>();
    conn->socket = socket;
    conn->host_link = host_link;
    Conn& added = *conn;
    conns_[socket] = std::move(conn);
    added.reader.SplitData(true);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A paused reader leaves what comes in with the system, which stops the sender.
    connect(socket, &QAbstractSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QAbstractSocket::bytesWritten, this, [this, socket] {
        if (Conn* conn = Find(socket))
            Pump(*conn);
        if (!written_.empty())
            Recycle();
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { OnGone(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { OnGone(socket); });
    added.frame_since = Clock::now();
    if (!frame_timer_) {
        frame_timer_ = new QTimer(this);
        connect(frame_timer_, &QTimer::timeout, this, &PeerWorker::CheckFrames);
        frame_timer_->start(std::clamp(options_.frame_ms / 4, 10, 5000));
    }
    return added;
}

PeerWorker::Conn* PeerWorker::Find(QAbstractSocket* socket)
{
    const auto it = conns_.find(socket);
    return it == conns_.end() ? nullptr : it->second.get();
}

PeerWorker::Conn* PeerWorker::FindId(uint32_t id)
{
    for (auto& [socket, conn] : conns_)
        if (conn->id == id && !conn->closing)
            return conn.get();
    return nullptr;
}

QTcpServer* PeerWorker::NewServer()
{
    auto* server = new PeerServer(this, [this](qintptr descriptor) { OnNewConnection(descriptor); });
    server->setProxy(QNetworkProxy::NoProxy);
    connect(server, &QTcpServer::acceptError, this, &PeerWorker::OnAcceptError);
    return server;
}

bool PeerWorker::Listen(uint16_t port)
{
    if (!server_)
        server_ = NewServer();
    return server_->isListening() || server_->listen(options_.listen_address, port);
}

bool PeerWorker::MayAccept(qintptr descriptor, std::string& address)
{
    address = PeerAddressText(descriptor);
    const rlim_t limit = DescriptorLimit();
    const size_t most = limit == 0 ? kMaxPending
                                   : std::min<size_t>(kMaxPending, limit > kSpareDescriptors * 2
                                                                       ? (limit - kSpareDescriptors) / 4
                                                                       : 1);
    const char* why = nullptr;
    uint64_t ignored = 0;
    // The system gives the lowest free descriptor: one this high means few are left.
    if (limit != 0 && static_cast<rlim_t>(descriptor) + kSpareDescriptors >= limit)
        why = "refused: too few file descriptors left";
    else if (without_hello_ >= most)
        why = "refused: too many connections without a hello";
    else if (without_hello_by_address_[address] >= kMaxPendingPerAddress)
        why = "refused: too many connections without a hello from this address";
    else if (!accept_throttle_.Allow(address, ignored))
        why = "refused: too many connections a second from this address";
    if (without_hello_by_address_[address] == 0)
        without_hello_by_address_.erase(address);
    if (!why)
        return true;
    ::close(static_cast<int>(descriptor));
    Log(address, address, why);
    return false;
}

void PeerWorker::OnAcceptError()
{
    // The server stops accepting after an error such as running out of
    // descriptors; it starts again once some may have been freed.
    const auto* server = qobject_cast<QTcpServer*>(sender());
    Log("accept", "this host",
        "cannot accept a connection: " + (server ? server->errorString().toStdString() : std::string()));
    QTimer::singleShot(100, this, [this] {
        for (QTcpServer* server : {server_, session_server_})
            if (server && server->isListening())
                server->resumeAccepting();
    });
}

void PeerWorker::EndPending(Conn& conn)
{
    if (!conn.pending)
        return;
    conn.pending = false;
    --without_hello_;
    const auto it = without_hello_by_address_.find(conn.address);
    if (it != without_hello_by_address_.end() && --it->second == 0)
        without_hello_by_address_.erase(it);
}

void PeerWorker::OnNewConnection(qintptr descriptor)
{
    std::string address;
    if (!MayAccept(descriptor, address))
        return;
    QAbstractSocket* socket = NewSocket(this);
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    Conn& conn = AddConn(socket, false);
    conn.address = address;
    conn.pending = true;
    ++without_hello_;
    ++without_hello_by_address_[address];
    // Before its hello a connection sends nothing longer than a hello.
    conn.reader.SetMaxFrame(kPeerMaxHelloFrame);
    conn.timer = new QTimer(this);
    conn.timer->setSingleShot(true);
    connect(conn.timer, &QTimer::timeout, this, [this, socket] {
        if (Conn* late = Find(socket)) {
            if (late->closing)
                Close(*late);
            else if (late->id == 0)
                Drop(*late, "no hello within the time limit");
        }
    });
    conn.timer->start(options_.hello_ms);
    OnReadyRead(socket);
}

void PeerWorker::Log(const std::string& key, const std::string& who, const std::string& reason)
{
    uint64_t left_out = 0;
    if (log_throttle_.Allow(key, left_out))
        LogRefusal(who, reason, left_out);
}

void PeerWorker::Drop(Conn& conn, const std::string& reason)
{
    if (conn.closing)
        return;
    Log(conn, reason);
    Lost(conn);
}

void PeerWorker::Refuse(Conn& conn, const std::string& reason, const std::string& logged)
{
    Log(conn, logged.empty() ? reason : logged);
    Send(conn, EncodeRefused({kPeerFail, reason}));
    Goodbye(conn);
}

void PeerWorker::Goodbye(Conn& conn)
{
    conn.closing = true;
    conn.socket->disconnectFromHost();
    // Whatever happens to the goodbye, the connection is gone within the bound.
    if (conn.timer)
        conn.timer->start(options_.hello_ms);
}

// Forgets a connection once its socket has returned to the event loop.
void PeerWorker::Close(Conn& conn)
{
    if (conn.removed)
        return;
    conn.removed = true;
    conn.closing = true;
    EndPending(conn);
    QAbstractSocket* socket = conn.socket;
    socket->disconnect(this);
    socket->abort();
    if (conn.timer)
        conn.timer->deleteLater();
    conn.timer = nullptr;
    if (host_link_ == socket)
        host_link_ = nullptr;
    if (paused_by_ == socket)
        paused_by_ = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            const auto it = conns_.find(socket);
            if (it != conns_.end()) {
                conns_.erase(it);
                socket->deleteLater();
            }
        },
        Qt::QueuedConnection);
}

void PeerWorker::OnGone(QAbstractSocket* socket)
{
    Conn* conn = Find(socket);
    if (!conn)
        return;
    if (conn->closing) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            Close(*conn);
        return;
    }
    Lost(*conn);
}

void PeerWorker::Lost(Conn& conn)
{
    const uint32_t id = conn.id;
    const bool host_link = conn.host_link;
    const bool returned = conn.returned;
    const uint32_t announced_to = id == 0 && !host_link ? conn.announce_to : 0;
    Close(conn);
    if (announced_to != 0) {
        AnnounceLater(announced_to);
        return;
    }
    if (host_link) {
        if (connect_call_) {
            connect_call_->Finish(false, kPeerFail);
            connect_call_.reset();
            state_ = State::kIdle;
        } else if (state_ == State::kCaller || state_ == State::kReturning) {
            OnHostLost(state_ == State::kReturning);
        }
        return;
    }
    if (id == 0 || (state_ != State::kHost && state_ != State::kMigrating))
        return;
    const auto it = table_.find(id);
    if (it == table_.end())
        return;
    const std::string name = it->second.name;
    // A player that came back to this new host may be in the same trouble as the
    // host that went, or may have stopped waiting for this host's welcome and taken
    // over itself: it stays in the records, is announced to and is taken back
    // however late, so that two hosts of the session find each other.
    if (returned)
        absent_[id] = it->second;
    table_.erase(it);
    QueuePlayer(name, id, false, true);
    if (returned)
        AnnounceLater(id);
}

bool PeerWorker::ClosedByPeer(QAbstractSocket* socket)
{
    char byte = 0;
    const ssize_t got = ::recv(static_cast<int>(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}
