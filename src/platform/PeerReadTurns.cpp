// The peer worker's reading: each connection reads in turns bounded in bytes and
// time, so that a peer that sends without pause cannot hold the worker; a sender
// whose share of the received queue is full is held (the per-sender hold) until
// the game takes half of it, and all reading waits while the queue is full; a
// frame that stalls is closed; a player over the message rate is cut off.

#include "platform/PeerWorker.h"

#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>

#include <algorithm>
#include <chrono>

using namespace peer_worker;

namespace
{
// The most one read takes when no large frame is begun.
constexpr size_t kReadChunk = 256 * 1024;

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
} // namespace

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
            if (probe_socket_ || session_probes_)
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

void PeerWorker::Deliver(PeerData data, uint32_t share, bool relay, uint64_t receipt)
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
        shared_->received.push_back({{data.sender, std::move(data.bytes), relay, receipt}, share});
    }
    Post(kReceived);
}
