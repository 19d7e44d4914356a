#include "platform/PeerWorker.h"

#include "foundation/Logging.h"

#include <QCryptographicHash>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QAbstractSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Refusals of the session, in the error log; never a secret or a text.
constexpr int kPeerLogId = 910;
// The most one read takes when no large frame is begun.
constexpr size_t kReadChunk = 256 * 1024;
// Connections that have not said hello: at most so many in all and from one
// address, and at most a quarter of the descriptors the process may open.
constexpr size_t kMaxPending = 256;
constexpr size_t kMaxPendingPerAddress = 16;
// Descriptors no connection takes: the game's own files (logs, saves, sounds)
// still open while the session is full of connections.
constexpr rlim_t kSpareDescriptors = 64;
// The most one connection's reads take before the others, the probes and the
// game's texts have their turn: a peer that sends without pause cannot hold the
// worker.
constexpr size_t kReadTurn = 1024 * 1024;
// And the longest one connection's turn lasts, however small its frames: looked
// at every so many frames.
constexpr auto kReadTurnTime = std::chrono::milliseconds(4);
constexpr size_t kFramesBetweenLooks = 64;
// A frame begun makes progress by this many bytes, or by ending.
constexpr uint64_t kFrameProgress = 1024;
// Texts below this size are gathered before they are written.
constexpr size_t kGatherBelow = 64 * 1024;
// The most one write hands the system: a piece it cannot take is all the socket
// copies.
constexpr qint64 kWritePiece = 256 * 1024;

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

template <size_t N> std::array<uint8_t, N> RandomBytes()
{
    std::array<uint8_t, N> bytes;
    std::array<quint32, (N + 3) / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::memcpy(bytes.data(), words.data(), N);
    return bytes;
}

PeerHash Hash(const PeerSecret& secret)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(secret.data()), secret.size()), QCryptographicHash::Sha256);
    PeerHash hash{};
    std::memcpy(hash.data(), digest.constData(), hash.size());
    return hash;
}

// An IPv4 peer on a dual-stack socket shows as "::ffff:1.2.3.4"; the others need
// the plain form to reach it.
std::string AddressText(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    const QString text = v4 ? QHostAddress(ipv4).toString() : address.toString();
    return text.toStdString().substr(0, kPeerMaxAddress);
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

enum { kReceived, kJoined, kHostChanged, kLeft };

// Hands each accepted connection's descriptor to the worker, which wraps it in a
// socket of its own kind (see `NewSocket`).
class PeerServer : public QTcpServer
{
  public:
    PeerServer(QObject* parent, std::function<void(qintptr)> accept) : QTcpServer(parent), accept_(std::move(accept)) {}

  protected:
    void incomingConnection(qintptr descriptor) override { accept_(descriptor); }

  private:
    std::function<void(qintptr)> accept_;
};
} // namespace

void PeerCall::Finish(bool ok, uint32_t code)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_)
            return;
        done_ = true;
        ok_ = ok;
        code_ = ok ? 0 : code;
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

void PeerWorker::QueuePlayer(const std::string& name, uint32_t id, bool joined)
{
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

// --- connections -----------------------------------------------------------------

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
    Log("accept", "this host", "cannot accept a connection: " + server_->errorString().toStdString());
    QTimer::singleShot(100, this, [this] {
        if (server_ && server_->isListening())
            server_->resumeAccepting();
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

bool PeerWorker::ReadingPaused(const Conn& conn)
{
    if (conn.id == 0)
        return false;
    std::lock_guard<std::mutex> lock(shared_->received_mutex);
    if (shared_->reading_paused)
        return true;
    if (conn.host_link)
        return false;
    const auto share = shared_->shares.find(conn.id);
    return share != shared_->shares.end() && share->second.held;
}

void PeerWorker::OnReadyRead(QAbstractSocket* socket)
{
    Conn* conn = Find(socket);
    if (!conn || conn->closing)
        return;
    const Clock::time_point turn_end = Clock::now() + kReadTurnTime;
    size_t read_now = 0;
    bool ended_one = false;
    bool short_read = false;
    for (;;) {
        // The frames already read come first: a turn that ended, or reading that
        // waited for the game, may have left some in the reader.
        const Taken taken = TakeFrames(*conn, turn_end, ended_one);
        if (taken == Taken::kClosed)
            return;
        if (taken == Taken::kHeld) {
            if (filled_queue_)
                paused_by_ = socket;
            filled_queue_ = false;
            break;
        }
        if (taken == Taken::kTurnOver || read_now >= kReadTurn) {
            ReadLater(socket);
            break;
        }
        // The system had no more: the socket tells when there is.
        if (short_read)
            break;
        // A large text is read in pieces of at most a chunk, each handled while
        // it is in the cache.
        const size_t want = std::min(conn->reader.Wanted(conn->chunk), kReadChunk);
        const qint64 count = socket->read(conn->reader.Room(want), static_cast<qint64>(want));
        conn->reader.Commit(count > 0 ? static_cast<size_t>(count) : 0);
        if (count < 0) {
            // The end of the stream or an error: an unbuffered socket tells it only here.
            OnGone(socket);
            return;
        }
        read_now += static_cast<size_t>(count);
        conn->read_total += static_cast<uint64_t>(count);
        if (count == 0)
            break;
        short_read = static_cast<size_t>(count) < want;
        if (!short_read && want == conn->chunk)
            conn->chunk = std::min(conn->chunk * 2, kReadChunk);
    }
    AdaptReads(*conn, read_now);
    WatchFrame(*conn, ended_one);
}

PeerWorker::Taken PeerWorker::TakeFrames(Conn& conn, Clock::time_point turn_end, bool& ended_one)
{
    if (ReadingPaused(conn))
        return Taken::kHeld;
    PeerFrameReader::Frame frame;
    for (size_t taken = 1;; ++taken) {
        const PeerFrameReader::Result result = conn.reader.Next(frame);
        if (result == PeerFrameReader::Result::kNeedMore)
            return Taken::kAll;
        if (result == PeerFrameReader::Result::kError) {
            Drop(conn, conn.reader.Error());
            return Taken::kClosed;
        }
        ended_one = true;
        filled_ = false;
        OnFrame(conn, frame);
        if (conn.closing)
            return Taken::kClosed;
        if (filled_)
            return Taken::kHeld;
        if (taken % kFramesBetweenLooks == 0 && Clock::now() >= turn_end)
            return Taken::kTurnOver;
    }
}

void PeerWorker::ReadLater(QAbstractSocket* socket)
{
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            // A caller probing now has only a few seconds: its probe is answered
            // before this connection's next turn.
            if (probe_socket_)
                OnProbe();
            OnReadyRead(socket);
        },
        Qt::QueuedConnection);
}

bool PeerWorker::WithinRate(Conn& conn)
{
    if (options_.messages_a_second <= 0 || options_.message_burst <= 0)
        return true;
    const Clock::time_point now = Clock::now();
    if (conn.tokens < 0)
        conn.tokens = options_.message_burst;
    else
        conn.tokens = std::min(options_.message_burst,
                               conn.tokens + std::chrono::duration<double>(now - conn.tokens_seen).count() *
                                                 options_.messages_a_second);
    conn.tokens_seen = now;
    if (conn.tokens < 1)
        return false;
    conn.tokens -= 1;
    return true;
}

void PeerWorker::AdaptReads(Conn& conn, size_t read_now)
{
    if (read_now >= conn.chunk / 4)
        return;
    conn.chunk = std::max(conn.chunk / 2, kFirstRead);
    conn.reader.Trim(2 * conn.chunk);
}

void PeerWorker::WatchFrame(Conn& conn, bool ended_one)
{
    if (ended_one || conn.reader.Buffered() == 0 || conn.read_total - conn.frame_mark >= kFrameProgress) {
        conn.frame_mark = conn.read_total;
        conn.frame_since = Clock::now();
    }
}

// A frame that has begun and stalled holds its connection's place and memory: it
// is closed once the frame has brought too little for too long. A connection
// held back by the paused reading is not at fault and is not timed meanwhile.
void PeerWorker::CheckFrames()
{
    const Clock::time_point now = Clock::now();
    const auto bound = std::chrono::milliseconds(options_.frame_ms);
    std::vector<Conn*> stalled;
    for (auto& [socket, conn] : conns_) {
        if (conn->closing || conn->reader.Buffered() == 0)
            continue;
        if (ReadingPaused(*conn))
            conn->frame_since = now;
        else if (now - conn->frame_since > bound)
            stalled.push_back(conn.get());
    }
    for (Conn* conn : stalled)
        Drop(*conn, "a frame begun and not finished within the time limit");
}

// The connection that filled the queue is read last, so that a peer that floods
// cannot fill it again before the others are read.
void PeerWorker::Resume()
{
    std::vector<QAbstractSocket*> sockets;
    for (auto& [socket, conn] : conns_)
        if (socket != paused_by_)
            sockets.push_back(socket);
    if (paused_by_ && conns_.count(paused_by_))
        sockets.push_back(paused_by_);
    paused_by_ = nullptr;
    for (QAbstractSocket* socket : sockets)
        OnReadyRead(socket);
}

void PeerWorker::ResumePlayer(uint32_t id)
{
    Conn* conn = FindId(id);
    if (conn && !conn->host_link)
        OnReadyRead(conn->socket);
}

void PeerWorker::Send(Conn& conn, const std::string& frame)
{
    if (conn.closing)
        return;
    WriteOut(conn);
    Write(conn, frame);
    conn.socket->flush();
}

// Small texts are gathered and written together once the worker has handled what
// woke it: one system call for a burst, not one for each text.
bool PeerWorker::Gather(Conn& conn, size_t text_size)
{
    if (text_size >= kGatherBelow)
        return false;
    if (conn.out.isEmpty()) {
        gathered_.push_back(conn.socket);
        // Room for the texts gathered before a long burst is written out, so that
        // the gathered bytes are not moved again as they grow.
        conn.out.reserve(static_cast<qsizetype>(kGatherBelow + kGatherBelow / 2));
    }
    if (!write_scheduled_) {
        write_scheduled_ = true;
        QMetaObject::invokeMethod(this, [this] { WriteGathered(); }, Qt::QueuedConnection);
    }
    return true;
}

// A long burst goes out in pieces, so that the first bytes do not wait for the last.
void PeerWorker::WriteOutLong(Conn& conn)
{
    if (static_cast<size_t>(conn.out.size()) >= kGatherBelow) {
        WriteOut(conn);
        if (!conn.closing)
            conn.socket->flush();
    }
}

void PeerWorker::Send(Conn& conn, const std::string& head, const std::string& bytes, QByteArray& framed)
{
    if (conn.closing)
        return;
    if (Gather(conn, bytes.size())) {
        conn.out.append(head.data(), static_cast<qsizetype>(head.size()));
        conn.out.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        WriteOutLong(conn);
        return;
    }
    // Framed once, on its first target; the others share the array.
    if (framed.isEmpty()) {
        framed.reserve(static_cast<qsizetype>(head.size() + bytes.size()));
        framed.append(head.data(), static_cast<qsizetype>(head.size()));
        framed.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    WriteOut(conn);
    Write(conn, framed);
    conn.socket->flush();
}

void PeerWorker::Send(Conn& conn, const PeerOutgoing& data)
{
    if (conn.closing)
        return;
    if (Gather(conn, data.TextSize())) {
        conn.out.append(data.frame);
        WriteOutLong(conn);
        return;
    }
    WriteOut(conn);
    Write(conn, data.frame);
    if (data.frame.size() >= static_cast<qsizetype>(kPeerSpareFrom) && written_.size() < 64)
        written_.push_back(data.frame);
    conn.socket->flush();
}

// A frame no socket refers to any more is held by this list alone; the lock hands
// it to the user-interface thread, which writes the next text into it.
void PeerWorker::Recycle()
{
    std::vector<QByteArray> spent;
    for (auto it = written_.begin(); it != written_.end();)
        if (it->isDetached()) {
            spent.push_back(std::move(*it));
            it = written_.erase(it);
        } else {
            ++it;
        }
    if (spent.empty())
        return;
    shared_->frames_taken_back += spent.size();
    {
        std::lock_guard<std::mutex> lock(shared_->outgoing_mutex);
        for (QByteArray& frame : spent) {
            const size_t bytes = static_cast<size_t>(frame.capacity());
            if (shared_->spare_bytes + bytes > kPeerMaxSpare)
                break;
            shared_->spare_bytes += bytes;
            shared_->spare_frames.push_back(std::move(frame));
        }
    }
    if (!spare_timer_) {
        spare_timer_ = new QTimer(this);
        spare_timer_->setSingleShot(true);
        connect(spare_timer_, &QTimer::timeout, this, &PeerWorker::DropSpares);
    }
    spare_timer_->start(2000);
}

void PeerWorker::DropSpares()
{
    std::vector<QByteArray> spares;
    {
        std::lock_guard<std::mutex> lock(shared_->outgoing_mutex);
        spares.swap(shared_->spare_frames);
        shared_->spare_bytes = 0;
    }
}

void PeerWorker::Write(Conn& conn, const std::string& bytes)
{
    Write(conn, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The frame waits in the queue as it stands; several connections may share it.
void PeerWorker::Write(Conn& conn, const QByteArray& bytes)
{
    if (conn.closing || bytes.isEmpty())
        return;
    conn.queue.push_back(bytes);
    conn.queued += static_cast<size_t>(bytes.size());
    Pump(conn);
    CheckUnread(conn);
}

void PeerWorker::Pump(Conn& conn)
{
    QAbstractSocket* socket = conn.socket;
    while (!conn.closing && !conn.queue.empty() && socket->bytesToWrite() == 0 &&
           socket->state() == QAbstractSocket::ConnectedState) {
        const QByteArray& front = conn.queue.front();
        const qint64 piece = std::min<qint64>(kWritePiece, front.size() - conn.sent);
        // Taken whole: what the system did not take, the socket keeps a copy of.
        if (socket->write(front.constData() + conn.sent, piece) < 0) {
            Lost(conn);
            return;
        }
        conn.sent += piece;
        conn.queued -= static_cast<size_t>(piece);
        if (conn.sent == front.size()) {
            conn.queue.pop_front();
            conn.sent = 0;
        }
    }
}

void PeerWorker::CheckUnread(Conn& conn)
{
    if (!conn.closing && conn.queued + static_cast<size_t>(conn.socket->bytesToWrite()) > options_.max_unread)
        Drop(conn, "more unread bytes than the cap");
}

void PeerWorker::WriteOut(Conn& conn)
{
    if (conn.out.isEmpty())
        return;
    QByteArray out;
    out.swap(conn.out);
    Write(conn, out);
}

void PeerWorker::WriteGathered()
{
    write_scheduled_ = false;
    std::vector<QAbstractSocket*> sockets;
    sockets.swap(gathered_);
    for (QAbstractSocket* socket : sockets)
        if (Conn* conn = Find(socket)) {
            WriteOut(*conn);
            if (!conn->closing)
                socket->flush();
        }
}

void PeerWorker::Broadcast(const std::string& frame, uint32_t except)
{
    std::vector<Conn*> targets;
    for (auto& [socket, conn] : conns_)
        if (conn->id != 0 && conn->id != except && !conn->closing && !conn->host_link)
            targets.push_back(conn.get());
    for (Conn* conn : targets)
        Send(*conn, frame);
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

void PeerWorker::Refuse(Conn& conn, const std::string& reason)
{
    Log(conn, reason);
    Send(conn, EncodeRefused({kPeerFail, reason}));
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
    Close(conn);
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
    table_.erase(it);
    QueuePlayer(name, id, false);
    Broadcast(EncodeId(PeerFrameType::kPlayerLeft, id), id);
}

// --- frames ----------------------------------------------------------------------

void PeerWorker::OnFrame(Conn& conn, PeerFrameReader::Frame& frame)
{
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
    if (scanned ? TerminateText(data.bytes, zero) : TerminateText(data.bytes))
        Log(conn, "data without its zero byte; one added");
    Route(std::move(data), conn.id);
}

void PeerWorker::OnHello(Conn& conn, const PeerFrameReader::Frame& frame)
{
    PeerHello hello;
    if (frame.type != PeerFrameType::kHello) {
        Drop(conn, "first frame is not a hello");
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
    if (hello.version != kPeerVersion) {
        Refuse(conn, "version " + std::to_string(hello.version) + " is not spoken here");
        return;
    }
    OnHello(conn, hello);
}

void PeerWorker::OnHello(Conn& conn, const PeerHello& hello)
{
    if (hello.kind == PeerHelloKind::kJoin) {
        if (state_ != State::kHost) {
            Refuse(conn, "this player is not the host");
            return;
        }
        if (table_.size() + 1 >= static_cast<size_t>(kPeerMaxPlayers) && !MakeRoom()) {
            Refuse(conn, "the session is full");
            return;
        }
        Admit(conn, hello);
        return;
    }
    if (state_ == State::kCaller) {
        // This peer has not yet seen the old host go; the return waits for that.
        conn.parked = hello;
        return;
    }
    const auto it = table_.find(hello.id);
    if (state_ != State::kMigrating || !awaiting_.count(hello.id) || it == table_.end() ||
        Hash(hello.secret) != it->second.hash) {
        Drop(conn, "return of player " + std::to_string(hello.id) + " not proven");
        return;
    }
    conn.timer->stop();
    conn.id = hello.id;
    conn.spoke = true;
    EndPending(conn);
    conn.reader.SetMaxFrame(kPeerMaxFrame);
    awaiting_.erase(hello.id);
    PeerWelcome welcome;
    welcome.your_id = hello.id;
    welcome.host_id = own_id_;
    Send(conn, EncodeWelcome(welcome));
    if (awaiting_.empty())
        FinishMigration();
}

PeerRecord PeerWorker::OwnRecord(QAbstractSocket* socket) const
{
    PeerRecord own;
    own.id = own_id_;
    own.name = name_;
    own.address = socket ? AddressText(socket->localAddress()) : std::string();
    own.port = server_ ? server_->serverPort() : 0;
    own.hash = Hash(secret_);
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
    welcome.your_id = next_id_++;
    welcome.host_id = own_id_;
    welcome.secret = RandomBytes<kPeerSecretSize>();
    SeeId(welcome.your_id);
    welcome.peers.push_back(OwnRecord(conn.socket));
    for (const auto& [id, record] : table_)
        welcome.peers.push_back(record);
    PeerRecord record;
    record.id = welcome.your_id;
    record.name = hello.name;
    record.address = AddressText(conn.socket->peerAddress());
    record.port = hello.listen_port;
    record.hash = Hash(welcome.secret);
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

void PeerWorker::Route(PeerData data, uint32_t share)
{
    if (data.addressee == own_id_) {
        Deliver(std::move(data), share);
        return;
    }
    const std::string head = EncodeDataHead(data.sender, data.addressee, data.bytes.size());
    QByteArray framed;
    for (Conn* target : Targets(data.sender, data.addressee))
        Send(*target, head, data.bytes, framed);
    if (data.addressee == 0 && data.sender != own_id_)
        Deliver(std::move(data), share);
}

void PeerWorker::Deliver(PeerData data, uint32_t share)
{
    {
        std::lock_guard<std::mutex> lock(shared_->received_mutex);
        const size_t cost = PeerMessageCost(data.bytes.size());
        shared_->received_cost += cost;
        if (shared_->received_cost > options_.max_unread && !shared_->reading_paused) {
            shared_->reading_paused = true;
            filled_ = filled_queue_ = true;
        }
        if (share != 0) {
            PeerShared::Share& mine = shared_->shares[share];
            mine.messages += 1;
            if (mine.messages >= kPeerShareMessages) {
                mine.held = true;
                filled_ = true;
            }
        }
        shared_->received.push_back({{data.sender, std::move(data.bytes)}, share});
    }
    Post(kReceived);
}

void PeerWorker::Flush()
{
    std::vector<PeerOutgoing> outgoing;
    {
        std::lock_guard<std::mutex> lock(shared_->outgoing_mutex);
        outgoing.swap(shared_->outgoing);
    }
    pending_.insert(pending_.end(), std::make_move_iterator(outgoing.begin()),
                    std::make_move_iterator(outgoing.end()));
    FlushPending();
    Recycle();
}

void PeerWorker::FlushPending()
{
    // The host stamps its own texts with its id; a caller's go out with 0, the
    // host stamping them with the connection's.
    if (state_ == State::kHost || state_ == State::kMigrating) {
        for (PeerOutgoing& data : pending_) {
            PutDataHead(data.frame.data(), own_id_, data.addressee, data.TextSize());
            for (Conn* target : Targets(own_id_, data.addressee))
                Send(*target, data);
        }
        pending_.clear();
        return;
    }
    Conn* host = host_link_ ? Find(host_link_) : nullptr;
    if (state_ != State::kCaller || !host)
        return; // kept until this peer has a host again
    for (PeerOutgoing& data : pending_) {
        PutDataHead(data.frame.data(), 0, data.addressee, data.TextSize());
        Send(*host, data);
    }
    pending_.clear();
}

// --- hosting ---------------------------------------------------------------------

bool PeerWorker::Listen(uint16_t port)
{
    if (!server_) {
        server_ = new PeerServer(this, [this](qintptr descriptor) { OnNewConnection(descriptor); });
        server_->setProxy(QNetworkProxy::NoProxy);
        connect(server_, &QTcpServer::acceptError, this, &PeerWorker::OnAcceptError);
    }
    return server_->isListening() || server_->listen(options_.listen_address, port);
}

PeerProbeSocket::~PeerProbeSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool PeerProbeSocket::Bind(const QHostAddress& address, uint16_t port)
{
    const auto try_bind = [this](int family, const sockaddr* where, socklen_t size, bool v6_only) {
        const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int only = v6_only ? 1 : 0;
        if ((family == AF_INET6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0) ||
            ::bind(fd, where, size) != 0) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    };
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    const auto bind_v4 = [&] { return try_bind(AF_INET, reinterpret_cast<const sockaddr*>(&v4), sizeof v4, false); };
    const auto bind_v6 = [&](bool only) {
        return try_bind(AF_INET6, reinterpret_cast<const sockaddr*>(&v6), sizeof v6, only);
    };
    bool bound = false;
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        bound = bind_v4();
        break;
    case QAbstractSocket::IPv6Protocol: {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, bytes.c, sizeof v6.sin6_addr);
        v6.sin6_scope_id = address.scopeId().toUInt();
        bound = bind_v6(true);
        break;
    }
    default: // any address: both protocols, or IPv4 alone where the system has no IPv6
        v6.sin6_addr = in6addr_any;
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = bind_v6(false) || bind_v4();
        break;
    }
    if (!bound)
        return false;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PeerProbeSocket::Readable);
    return true;
}

bool PeerProbeSocket::Receive(std::string& bytes, size_t most)
{
    bytes.clear();
    if (fd_ < 0)
        return false;
    for (;;) {
        bytes.resize(most);
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const ssize_t count =
            ::recvfrom(fd_, bytes.data(), most, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
        if (count >= 0) {
            bytes.resize(static_cast<size_t>(count));
            from_size_ = std::min<unsigned>(size, from_.size());
            std::memcpy(from_.data(), &from, from_size_);
            return true;
        }
        bytes.clear();
        // None waits, or an error the notifier tells again while a datagram waits
        // behind it (a report of an answer that did not arrive is read once).
        if (errno != EINTR)
            return false;
    }
}

void PeerProbeSocket::Reply(const std::string& bytes)
{
    if (fd_ >= 0 && from_size_ > 0)
        ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(from_.data()),
                 from_size_);
}

void PeerWorker::BindProbes()
{
    delete probe_socket_;
    probe_socket_ = new PeerProbeSocket(this);
    if (!probe_socket_->Bind(options_.listen_address, server_->serverPort())) {
        delete probe_socket_;
        probe_socket_ = nullptr;
        return;
    }
    connect(probe_socket_, &PeerProbeSocket::Readable, this, &PeerWorker::OnProbe);
}

void PeerWorker::StartHost(const std::string& name, const std::string& session_name,
                           const std::shared_ptr<PeerCall>& call, uint16_t* port)
{
    if (state_ != State::kIdle) {
        call->Finish(false, kPeerFail);
        return;
    }
    // A free port for both: the first TCP port whose UDP twin is free too.
    bool bound = false;
    for (int attempt = 0; attempt < 20 && !bound; ++attempt) {
        if (server_)
            server_->close();
        if (!Listen(options_.port))
            break;
        BindProbes();
        bound = probe_socket_ != nullptr;
        if (options_.port != 0)
            break;
    }
    if (!bound) {
        if (server_)
            server_->close();
        call->Finish(false, kPeerFail);
        return;
    }
    name_ = name;
    session_name_ = session_name;
    own_id_ = host_id_ = 1;
    shared_->host_id = host_id_;
    next_id_ = 2;
    secret_ = RandomBytes<kPeerSecretSize>();
    instance_ = RandomBytes<16>();
    state_ = State::kHost;
    shared_->local_id = own_id_;
    shared_->hosting = true;
    *port = server_->serverPort();
    call->Finish(true);
}

void PeerWorker::OnProbe()
{
    std::string bytes;
    while (probe_socket_ && probe_socket_->Receive(bytes, 512)) {
        if (state_ != State::kHost || !IsProbe(bytes, app_))
            continue;
        const std::string answer =
            EncodeAnswer({app_, instance_, server_->serverPort(), session_name_}, bytes.size());
        if (!answer.empty())
            probe_socket_->Reply(answer);
    }
}

// --- finding a host --------------------------------------------------------------

void PeerWorker::StartEnum(const PeerAddress& address, const std::shared_ptr<PeerCall>& call)
{
    {
        std::lock_guard<std::mutex> lock(shared_->hosts_mutex);
        shared_->hosts.clear();
    }
    enum_call_ = call;
    const int round = ++enum_round_;
    const QString host = QString::fromStdString(address.host);
    QHostAddress literal;
    if (literal.setAddress(host)) {
        ProbeAddresses({literal}, address.port);
        return;
    }
    const uint16_t port = address.port;
    const int lookup = QHostInfo::lookupHost(host, this, [this, round, port](const QHostInfo& info) {
        if (round != enum_round_ || !enum_call_ || enum_socket_)
            return;
        std::vector<QHostAddress> found;
        for (const QHostAddress& one : info.addresses())
            if (found.size() < 4)
                found.push_back(one);
        if (info.error() != QHostInfo::NoError || found.empty())
            FinishEnum(false, kPeerFail);
        else
            ProbeAddresses(found, port);
    });
    QTimer::singleShot(options_.lookup_ms, this, [this, round, lookup] {
        if (round == enum_round_ && enum_call_ && !enum_socket_) {
            QHostInfo::abortHostLookup(lookup);
            FinishEnum(false, kPeerTimedOut);
        }
    });
}

void PeerWorker::ProbeAddresses(std::vector<QHostAddress> addresses, uint16_t port)
{
    enum_socket_ = new QUdpSocket(this);
    enum_socket_->setProxy(QNetworkProxy::NoProxy);
    if (!enum_socket_->bind(QHostAddress::Any, 0) && !enum_socket_->bind(QHostAddress::AnyIPv4, 0)) {
        FinishEnum(false, kPeerFail);
        return;
    }
    connect(enum_socket_, &QUdpSocket::readyRead, this, &PeerWorker::OnAnswer);
    auto sent = std::make_shared<uint32_t>(0);
    auto probe = [this, addresses, port, sent] {
        if (!enum_socket_)
            return;
        const std::string bytes = EncodeProbe(app_, ++*sent);
        for (const QHostAddress& address : addresses)
            enum_socket_->writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), address, port);
    };
    probe();
    QTimer* timer = enum_timer_ = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [probe, sent, timer] {
        if (*sent < 4)
            probe();
        else
            timer->stop();
    });
    enum_timer_->start(options_.probe_interval_ms);
    enum_one_address_ = addresses.size() == 1;
    const int round = enum_round_;
    QTimer::singleShot(options_.probe_ms, this, [this, round] {
        if (round != enum_round_)
            return;
        // An answer that came within the time counts even when this thread was
        // starved and the time-out is handled first.
        OnAnswer();
        if (round == enum_round_)
            FinishEnum(true, 0);
    });
}

void PeerWorker::OnAnswer()
{
    while (enum_socket_ && enum_socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = enum_socket_->receiveDatagram(512);
        const QByteArray bytes = datagram.data();
        PeerAnswer answer;
        if (!ParseAnswer(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), app_, answer))
            continue;
        {
            std::lock_guard<std::mutex> lock(shared_->hosts_mutex);
            bool seen = false;
            for (const PeerShared::Host& host : shared_->hosts)
                seen = seen || host.answer.instance == answer.instance;
            if (!seen)
                shared_->hosts.insert(shared_->hosts.begin(), {answer, datagram.senderAddress()});
        }
        // Only one host listens at one address and port: once it has answered
        // there is nothing more to wait for, however long the probes may take.
        if (enum_one_address_) {
            FinishEnum(true, 0);
            return;
        }
    }
}

void PeerWorker::FinishEnum(bool ok, uint32_t code)
{
    if (enum_socket_) {
        enum_socket_->deleteLater();
        enum_socket_ = nullptr;
    }
    if (enum_timer_) {
        enum_timer_->stop();
        enum_timer_->deleteLater();
        enum_timer_ = nullptr;
    }
    ++enum_round_;
    if (enum_call_)
        enum_call_->Finish(ok, code);
    enum_call_.reset();
}

// --- calling ---------------------------------------------------------------------

void PeerWorker::StartConnect(const std::string& name, const std::shared_ptr<PeerCall>& call, uint16_t* port)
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
    name_ = name;
    secret_ = RandomBytes<kPeerSecretSize>();
    // Callers listen too, so that one of them can take over as host.
    if (!Listen(0))
        Log("this player", "this player", "cannot listen; it cannot become the host");
    *port = server_->isListening() ? server_->serverPort() : 0;
    connect_call_ = call;
    ConnectTo(host.address, host.answer.port, options_.connect_ms);
}

void PeerWorker::ConnectTo(const QHostAddress& address, uint16_t port, int bound_ms)
{
    QAbstractSocket* socket = NewSocket(this);
    Conn& conn = AddConn(socket, true);
    conn.address = AddressText(address);
    host_link_ = socket;
    conn.timer = new QTimer(this);
    conn.timer->setSingleShot(true);
    connect(conn.timer, &QTimer::timeout, this, [this, socket] {
        if (Conn* late = Find(socket); late && !late->closing) {
            Log(*late, "no welcome within the time limit");
            Lost(*late);
        }
    });
    conn.timer->start(bound_ms);
    connect(socket, &QAbstractSocket::connected, this, [this, socket] {
        if (Conn* now = Find(socket))
            OnConnected(*now);
    });
    socket->connectToHost(address, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void PeerWorker::OnConnected(Conn& conn)
{
    PeerHello hello;
    hello.app = app_;
    hello.listen_port = server_ && server_->isListening() ? server_->serverPort() : 0;
    hello.name = name_;
    if (state_ == State::kReturning) {
        hello.kind = PeerHelloKind::kReturn;
        hello.id = own_id_;
        hello.secret = secret_;
    }
    Send(conn, EncodeHello(hello));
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
            connect_call_->Finish(false, refused.code);
        Drop(conn, "refused");
        return;
    }
    if (frame.type != PeerFrameType::kWelcome || !ParseWelcome(frame.body, welcome) ||
        welcome.version != kPeerVersion) {
        Drop(conn, "no welcome");
        return;
    }
    conn.timer->stop();
    conn.id = welcome.host_id;
    TakeWelcome(welcome);
}

// A return to a new host keeps this player's id, secret and table: the welcome
// only confirms it. A first welcome gives them all, and every player already
// there is told to the game as joined before the call returns.
void PeerWorker::TakeWelcome(const PeerWelcome& welcome)
{
    if (state_ == State::kReturning) {
        state_ = State::kCaller;
        FlushPending();
        return;
    }
    own_id_ = welcome.your_id;
    host_id_ = welcome.host_id;
    shared_->host_id = host_id_;
    secret_ = welcome.secret;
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
// the host has logged it already.
void PeerWorker::OnHostData(Conn& conn, PeerFrameReader::Frame& frame)
{
    PeerData data;
    const bool scanned = frame.scanned;
    const size_t zero = frame.zero;
    if (!ParseData(std::move(frame), data)) {
        Drop(conn, "damaged data");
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
}

void PeerWorker::OnHostMoved(Conn& conn, const PeerFrameReader::Frame& frame)
{
    uint32_t id = 0;
    if (!ParseId(frame.body, id)) {
        Drop(conn, "damaged host id");
        return;
    }
    host_id_ = id;
    shared_->host_id = id;
    shared_->hosting = id == own_id_;
    Post(kHostChanged);
}

// --- a new host ------------------------------------------------------------------

void PeerWorker::OnHostLost(bool lost_while_returning)
{
    const uint32_t old = host_id_;
    const auto it = table_.find(old);
    if (it != table_.end()) {
        const std::string name = it->second.name;
        table_.erase(it);
        QueuePlayer(name, old, false);
    }
    if (lost_while_returning) {
        const std::string who = "player " + std::to_string(old);
        Log(who, who, "did not take this player back as the new host");
    }
    ChooseHost();
}

void PeerWorker::ChooseHost()
{
    uint32_t lowest = own_id_;
    for (const auto& [id, record] : table_)
        lowest = std::min(lowest, id);
    if (lowest == own_id_) {
        BecomeHost();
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
    host_id_ = own_id_;
    next_id_ = max_seen_ + 1;
    instance_ = RandomBytes<16>();
    if (server_ && server_->isListening())
        BindProbes();
    awaiting_.clear();
    for (const auto& [id, record] : table_)
        awaiting_.insert(id);
    std::vector<Conn*> parked;
    for (auto& [socket, conn] : conns_)
        if (conn->parked && !conn->closing)
            parked.push_back(conn.get());
    for (Conn* conn : parked) {
        const PeerHello hello = *conn->parked;
        conn->parked.reset();
        OnHello(*conn, hello);
    }
    if (state_ != State::kMigrating)
        return; // the parked returns finished it
    if (awaiting_.empty()) {
        FinishMigration();
        return;
    }
    QTimer::singleShot(options_.return_ms, this, [this] {
        if (state_ == State::kMigrating)
            FinishMigration();
    });
}

void PeerWorker::FinishMigration()
{
    for (uint32_t id : awaiting_) {
        const auto it = table_.find(id);
        if (it == table_.end())
            continue;
        const std::string name = it->second.name;
        table_.erase(it);
        const std::string who = "player " + std::to_string(id);
        Log(who, who, "did not return to the new host in time");
        QueuePlayer(name, id, false);
        Broadcast(EncodeId(PeerFrameType::kPlayerLeft, id), 0);
    }
    awaiting_.clear();
    state_ = State::kHost;
    shared_->host_id = own_id_;
    shared_->hosting = true;
    Broadcast(EncodeId(PeerFrameType::kHostMoved, own_id_), 0);
    Post(kHostChanged);
    FlushPending();
}

void PeerWorker::Shutdown()
{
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
    awaiting_.clear();
    pending_.clear();
}
