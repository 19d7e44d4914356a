// A new host when the host is lost: the player of the lowest id takes over, the
// others return to it and prove who they are, and those that do not return in
// time are told as gone.

#include "platform/PeerWorker.h"

#include "platform/PeerWorkerHelpers.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>

using namespace peer_worker;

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
    if (server_ && server_->isListening()) {
        BindProbes();
        ListenAtSessionPort();
    }
    shared_->port = CallerPort();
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
    // The session's port may have come free while the others returned.
    ListenAtSessionPort();
    shared_->port = CallerPort();
    state_ = State::kHost;
    Broadcast(EncodeId(PeerFrameType::kHostMoved, own_id_), 0);
    PostHostChanged(own_id_, true);
    FlushPending();
}
