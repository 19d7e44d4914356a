// The peer worker's writing: small texts gathered into one write, large frames
// queued and handed to the system piece by piece from the frames themselves,
// the cap on what a connection leaves unread, and the spent frames handed back
// to the game for its next texts.

#include "platform/PeerWorker.h"

#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace peer_worker;

namespace
{
// Texts below this size are gathered before they are written.
constexpr size_t kGatherBelow = 64 * 1024;
// The most one write hands the system: a piece it cannot take is all the socket
// copies.
constexpr qint64 kWritePiece = 256 * 1024;
} // namespace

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

void PeerWorker::FlushPending(const std::vector<uint32_t>& missed)
{
    // The host stamps its own texts with its id and those its game relays with
    // their sender's; a caller's go out with 0, the host stamping them with the
    // connection's. A departure and a receipt go out in their place among the
    // game's texts. A peer taking over keeps them until it hosts (its game still
    // takes it for a caller), and its own chat lines then reach the players who
    // came back, or are told as undelivered to those who did not.
    if (state_ == State::kHost) {
        for (PeerOutgoing& data : pending_) {
            if (data.left != 0) {
                Broadcast(EncodeId(PeerFrameType::kPlayerLeft, data.left), data.left);
                continue;
            }
            if (data.receipt != 0) {
                TellMissed(data.receipt);
                Acknowledge(data.receipt);
                continue;
            }
            const uint32_t sender = data.sender != 0 ? data.sender : own_id_;
            PutDataHead(data.frame.data(), sender, data.addressee, data.TextSize());
            const std::vector<Conn*> targets = Targets(sender, data.addressee);
            if (data.sender != 0)
                NoteRelay(data, targets);
            else if (targets.empty())
                Undelivered(data, data.addressee != 0 ? std::vector<uint32_t>{data.addressee}
                                                      : std::vector<uint32_t>{});
            else if (data.addressee == 0 && !missed.empty())
                Undelivered(data, missed);
            for (Conn* target : targets)
                Send(*target, data);
        }
        pending_.clear();
        return;
    }
    Conn* host = host_link_ ? Find(host_link_) : nullptr;
    if (state_ != State::kCaller || !host)
        return; // kept until this peer has a host again
    for (PeerOutgoing& data : pending_) {
        // Relays, departures and receipts are a host's; a peer that no longer hosts
        // has none.
        if (data.sender != 0 || data.left != 0 || data.receipt != 0)
            continue;
        const bool chat =
            MayGoPrivately(std::string_view(data.frame.constData() + kPeerDataHead, data.TextSize()));
        // A line for one player who left meanwhile (the host that went, a player who
        // did not come back to the new host) reaches nobody: its sender is told.
        if (chat && data.addressee != 0 && data.addressee != host_id_ && !table_.count(data.addressee)) {
            Undelivered(data, {data.addressee});
            continue;
        }
        PutDataHead(data.frame.data(), 0, data.addressee, data.TextSize());
        Send(*host, data);
        if (chat)
            unconfirmed_.push_back(data);
    }
    pending_.clear();
}

void PeerWorker::Undelivered(const PeerOutgoing& data, const std::vector<uint32_t>& missed)
{
    std::vector<std::string> names;
    for (uint32_t id : missed)
        names.push_back(NameOf(id));
    TellUndelivered(data, std::move(names));
}

void PeerWorker::TellUndelivered(const PeerOutgoing& data, std::vector<std::string> missed_names)
{
    const std::string_view text(data.frame.constData() + kPeerDataHead, data.TextSize());
    if (!MayGoPrivately(text))
        return;
    PeerUndelivered note;
    note.text = std::string(text.substr(0, text.find('\0')));
    note.missed = std::move(missed_names);
    {
        std::lock_guard<std::mutex> lock(shared_->notes_mutex);
        shared_->undelivered.push_back(std::move(note));
    }
    Post(kUndelivered);
}

std::string PeerWorker::NameOf(uint32_t id) const
{
    if (const PeerRecord* record = RecordOf(id))
        return record->name;
    const auto it = departed_.find(id);
    return it != departed_.end() ? it->second : "player " + std::to_string(id);
}

void PeerWorker::OnReceipt(Conn& conn, const PeerFrameReader::Frame& frame)
{
    uint32_t count = 0;
    if (!ParseReceipt(frame.body, count) || count < chat_confirmed_ ||
        count - chat_confirmed_ > unconfirmed_.size()) {
        Drop(conn, "damaged receipt");
        return;
    }
    for (; chat_confirmed_ < count; ++chat_confirmed_)
        unconfirmed_.pop_front();
}

// The line's number on its connection is its place among the caller's lines not
// yet acknowledged: the caller finds it there, and it comes before the receipt.
void PeerWorker::OnNotDelivered(Conn& conn, const PeerFrameReader::Frame& frame)
{
    PeerNotDelivered note;
    if (!ParseNotDelivered(frame.body, note) || note.line <= chat_confirmed_ ||
        note.line - chat_confirmed_ > unconfirmed_.size()) {
        Drop(conn, "damaged notice of a chat line not delivered");
        return;
    }
    std::vector<std::string> names;
    for (const PeerPlayer& player : note.missed)
        names.push_back(player.name);
    TellUndelivered(unconfirmed_[note.line - chat_confirmed_ - 1], std::move(names));
}

PeerWorker::Conn* PeerWorker::ReceiptConn(uint64_t receipt)
{
    const auto serial = static_cast<uint32_t>(receipt >> 32);
    for (auto& [socket, conn] : conns_)
        if (receipt != 0 && conn->serial == serial && !conn->closing)
            return conn.get();
    return nullptr;
}

void PeerWorker::NoteRelay(const PeerOutgoing& data, const std::vector<Conn*>& targets)
{
    Conn* from = FindId(data.sender);
    if (!from || !MayGoPrivately(std::string_view(data.frame.constData() + kPeerDataHead, data.TextSize())))
        return;
    Conn::Relayed relayed;
    relayed.addressee = data.addressee;
    for (const Conn* target : targets)
        relayed.reached.push_back(target->id);
    from->chat_relayed = std::move(relayed);
}

// The game passes a caller's chat line on before it is done with it, and is done
// with it before it reads the next: the last line passed on for the caller is this
// one, unless the game did not pass it on (a line it showed before, sent again).
void PeerWorker::TellMissed(uint64_t receipt)
{
    Conn* conn = ReceiptConn(receipt);
    if (!conn)
        return;
    const std::optional<Conn::Relayed> relayed = std::exchange(conn->chat_relayed, std::nullopt);
    if (!conn->chat_in_takeover.erase(static_cast<uint32_t>(receipt)) || !relayed)
        return;
    const std::vector<uint32_t>& reached = relayed->reached;
    std::vector<uint32_t> missed;
    for (uint32_t id : relayed->addressee != 0 ? std::vector<uint32_t>{relayed->addressee} : takeover_missed_)
        if (id != conn->id && std::find(reached.begin(), reached.end(), id) == reached.end())
            missed.push_back(id);
    TellNotDelivered(receipt, missed);
}

void PeerWorker::TellNotDelivered(uint64_t receipt, const std::vector<uint32_t>& missed)
{
    Conn* conn = ReceiptConn(receipt);
    if (!conn || missed.empty())
        return;
    PeerNotDelivered note;
    note.line = static_cast<uint32_t>(receipt);
    for (uint32_t id : missed)
        note.missed.push_back({id, NameOf(id)});
    Send(*conn, EncodeNotDelivered(note));
}

void PeerWorker::Acknowledge(uint64_t receipt)
{
    const auto number = static_cast<uint32_t>(receipt);
    Conn* conn = ReceiptConn(receipt);
    if (!conn || number <= conn->chat_acked)
        return;
    conn->chat_taken.insert(number);
    const uint32_t before = conn->chat_acked;
    while (conn->chat_taken.erase(conn->chat_acked + 1))
        ++conn->chat_acked;
    if (conn->chat_acked == before)
        return;
    // What went on for the lines (the relays gathered for the others) is handed to
    // the system before their sender learns that they need not be sent again.
    WriteGathered();
    Send(*conn, EncodeReceipt(conn->chat_acked));
}
