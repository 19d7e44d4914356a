/*
 * Acts on the user-interface thread for the peer session, whose sockets a PeerWorker drives on its
 * own QThread. Host, EnumHosts and Connect post a start call to the worker and block on a shared
 * PeerCall for the worker's bound plus slack. Outgoing texts are framed here and appended to the
 * shared outgoing queue, and the worker is woken only when that queue was empty. Received
 * messages, player notices, splits and undelivered notes are popped from PeerShared queues under
 * their locks. Events the worker records are moved into local deques and emitted as signals in
 * order. Close stops and joins the worker and replaces the shared state, so Init can start again.
 */
#include "platform/XCPeerDP.h"

#include "platform/PeerWorker.h"

#include <QThread>

#include <cstdio>

namespace
{
// The failure texts go to standard output with their code; nothing is shown.
void PrintFailure(const char* format, uint32_t code)
{
    // The cast matches the %X conversion, which expects an unsigned int.
    std::printf(format, static_cast<unsigned>(code));
    std::fflush(stdout);
}

// The oldest entry of a queue the worker fills, taken under its lock.
template <class T> std::optional<T> PopFront(std::mutex& mutex, std::deque<T>& queue)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (queue.empty())
        return std::nullopt;
    // The entry is moved out, not copied, before it is removed.
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

// Some slack over the worker's own bound: the worker always answers first unless
// its thread is starved, as on a machine loaded far beyond its cores, where two
// seconds have been seen to pass before the worker ran at all. The slack is spent
// only then, so it is generous.
constexpr int kWaitSlackMs = 10000;
} // namespace

XCPeerDP::XCPeerDP(const PeerAppId& app, QObject* parent)
    : QObject(parent), app_(app), shared_(std::make_shared<PeerShared>())
{
}

XCPeerDP::~XCPeerDP()
{
    Close();
}

bool XCPeerDP::Init()
{
    // A second Init while the worker exists does nothing and succeeds.
    if (worker_)
        return true;
    shared_ = std::make_shared<PeerShared>();
    thread_ = new QThread;
    thread_->setObjectName("peer session");
    // The worker gets its own copy of the options, so SetOptions after this point does not reach
    // it.
    worker_ = new PeerWorker(shared_, this, app_, options_);
    // The worker is moved before the thread starts, so each queued call to it runs on the session
    // thread.
    worker_->moveToThread(thread_);
    thread_->start();
    if (!thread_->isRunning()) {
        PrintFailure("Failed Initializing DirectPlay: 0x%X\n", kPeerFail);
        // Close deletes the thread and the worker and resets the state, so a later Init starts
        // from scratch.
        Close();
        return false;
    }
    open_ = true;
    return true;
}

bool XCPeerDP::SetPlayerName(const std::string& name)
{
    // Names of kPeerMaxName bytes or fewer are kept whole.
    name_ = name.substr(0, kPeerMaxName);
    return true;
}

bool XCPeerDP::Host(const std::string& session_name)
{
    // Both threads hold the call through the shared pointer, so whichever finishes last frees it.
    // Without a worker it is finished as failed at once, and Wait returns at once.
    auto call = std::make_shared<PeerCall>();
    if (worker_) {
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, name = name_, session_name, call] {
                worker->StartHost(name, session_name, call);
            },
            Qt::QueuedConnection);
    } else {
        call->Finish(false, kPeerFail);
    }
    // host_failure_ is 0 on success and otherwise the call's code, which HostFailure then reports.
    host_failure_ = call->Wait(kWaitSlackMs) ? 0 : call->code();
    if (host_failure_ != 0) {
        PrintFailure("Failed Hosting: 0x%X\n", host_failure_);
        return false;
    }
    return true;
}

bool XCPeerDP::EnumHosts(const std::string& address)
{
    const auto parsed = ParsePeerAddress(address);
    // A malformed address fails here with kPeerBadArgument, and the worker is never asked.
    if (!parsed) {
        PrintFailure("Failed Creating Host Address: 0x%X\n", kPeerBadArgument);
        return false;
    }
    auto call = std::make_shared<PeerCall>();
    if (worker_)
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, host = *parsed, call] { worker->StartEnum(host, call); },
            Qt::QueuedConnection);
    else
        call->Finish(false, kPeerFail);
    // On the default options this waits up to 3000 + 3000 + 10000 = 16000 ms.
    if (!call->Wait(options_.lookup_ms + options_.probe_ms + kWaitSlackMs)) {
        PrintFailure("Failed Enumerating the Hosts:  0x%X\n", call->code());
        return false;
    }
    return true;
}

bool XCPeerDP::Connect()
{
    // Connect uses the list from the last EnumHosts; with nobody listed it fails without asking
    // the worker.
    if (HostCount() == 0) {
        PrintFailure("Failed Duplicating Host Address: 0x%x\n", kPeerFail);
        return false;
    }
    auto call = std::make_shared<PeerCall>();
    if (worker_) {
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, name = name_, call] { worker->StartConnect(name, call); },
            Qt::QueuedConnection);
    } else {
        call->Finish(false, kPeerFail);
    }
    // The defaults give 5000 + 10000 = 15000 ms. refusal_ is emptied on success, so Refusal
    // describes only the last Connect.
    const bool connected = call->Wait(options_.connect_ms + kWaitSlackMs);
    refusal_ = connected ? std::string() : call->reason();
    if (!connected) {
        PrintFailure("Failed Connecting to Host: 0x%x\n", call->code());
        return false;
    }
    return true;
}

size_t XCPeerDP::HostCount()
{
    std::lock_guard<std::mutex> lock(shared_->hosts_mutex);
    return shared_->hosts.size();
}

bool XCPeerDP::ReadingPaused()
{
    std::lock_guard<std::mutex> lock(shared_->received_mutex);
    return shared_->reading_paused;
}

bool XCPeerDP::SendText(uint32_t player, const std::string& text)
{
    uint32_t code = 0;
    // Local id 0 means this peer is not yet in a session, so nothing can be sent.
    if (!worker_ || shared_->local_id == 0) {
        code = kPeerFail;
    } else if (player == shared_->local_id) {
        code = kPeerBadArgument;
    } else if (player != 0 && !MayGoPrivately(text)) {
        // A chat line for a player who has just left (the game may not know yet) goes
        // to the worker all the same, which tells the game whom it did not reach.
        std::lock_guard<std::mutex> lock(shared_->players_mutex);
        if (!shared_->known_ids.count(player))
            code = kPeerBadArgument;
    }
    if (code != 0) {
        PrintFailure("Failed sending data: 0x%x\n", code);
        return false;
    }
    // Sender 0 marks the text as this peer's own.
    Queue(Frame(0, player, text));
    return true;
}

bool XCPeerDP::RelayText(uint32_t sender, const std::string& text)
{
    // Sender 0 would mark the text as this peer's own, so a relay needs a real sender.
    if (!worker_ || sender == 0)
        return false;
    Queue(Frame(sender, 0, text));
    return true;
}

void XCPeerDP::Taken(const PeerMessage& message)
{
    // Receipt 0 means the message was not a chat line waiting for an acknowledgement.
    if (!worker_ || message.receipt == 0)
        return;
    PeerOutgoing receipt;
    receipt.receipt = message.receipt;
    // The receipt joins the outgoing queue behind the texts already queued, so it leaves after
    // whatever the game sent for that message.
    Queue(std::move(receipt));
}

PeerOutgoing XCPeerDP::Frame(uint32_t sender, uint32_t addressee, const std::string& text)
{
    // The text up to its first zero byte, and one zero byte.
    PeerOutgoing data;
    data.addressee = addressee;
    data.sender = sender;
    // A 10-byte text needs kPeerDataHead + 11 bytes.
    const size_t frame_size = kPeerDataHead + text.size() + 1;
    // Only frames of at least kPeerSpareFrom bytes look for a spare. The first spare with enough
    // capacity is taken, and its capacity is taken off spare_bytes.
    if (frame_size >= kPeerSpareFrom) {
        std::lock_guard<std::mutex> lock(shared_->outgoing_mutex);
        auto& spares = shared_->spare_frames;
        for (auto it = spares.begin(); it != spares.end(); ++it)
            if (static_cast<size_t>(it->capacity()) >= frame_size) {
                shared_->spare_bytes -= static_cast<size_t>(it->capacity());
                data.frame = std::move(*it);
                spares.erase(it);
                break;
            }
    }
    if (data.frame.isNull())
        data.frame = QByteArray(static_cast<qsizetype>(frame_size), Qt::Uninitialized);
    else
        data.frame.resize(static_cast<qsizetype>(frame_size));
    const size_t size = CopyText(data.frame.data() + kPeerDataHead, text);
    // CopyText stops at a zero byte: "ab\0cd" copies 2 bytes, and the frame shrinks to
    // kPeerDataHead + 3.
    if (size < text.size())
        data.frame.resize(static_cast<qsizetype>(kPeerDataHead + size + 1));
    char* frame = data.frame.data();
    // The length written into the head counts the closing zero byte.
    PutDataHead(frame, sender, addressee, size + 1);
    frame[kPeerDataHead + size] = '\0';
    return data;
}

void XCPeerDP::Queue(PeerOutgoing data)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(shared_->outgoing_mutex);
        wake = shared_->outgoing.empty();
        shared_->outgoing.push_back(std::move(data));
    }
    // One wake-up for a burst: the worker takes everything queued by then.
    if (wake)
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Flush(); }, Qt::QueuedConnection);
}

std::optional<PeerMessage> XCPeerDP::GetReceived()
{
    std::optional<PeerMessage> message;
    bool resume = false;
    uint32_t resume_share = 0;
    {
        std::lock_guard<std::mutex> lock(shared_->received_mutex);
        if (shared_->received.empty())
            return std::nullopt;
        PeerShared::Received& front = shared_->received.front();
        message = std::move(front.message);
        const uint32_t share_id = front.share;
        shared_->received.pop_front();
        // A 100-byte text costs 164 here, the same amount it added when it was queued.
        const size_t cost = PeerMessageCost(message->text.size());
        shared_->received_cost -= cost;
        // Reading stays paused until the unread cost falls to half of max_unread, so it does not
        // flip on and off with every message.
        if (shared_->reading_paused && shared_->received_cost <= options_.max_unread / 2) {
            shared_->reading_paused = false;
            resume = true;
        }
        const auto share = shared_->shares.find(share_id);
        if (share_id != 0 && share != shared_->shares.end()) {
            share->second.messages -= 1;
            // A held player is read again once 2048 of its kPeerShareMessages (4096) messages
            // remain, and an empty share that is not held is dropped from the map.
            if (share->second.held && share->second.messages <= kPeerShareMessages / 2) {
                share->second.held = false;
                resume_share = share_id;
            }
            if (share->second.messages == 0 && !share->second.held)
                shared_->shares.erase(share);
        }
    }
    // The worker is called only after received_mutex is released.
    if (resume && worker_)
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Resume(); }, Qt::QueuedConnection);
    else if (resume_share != 0 && worker_)
        QMetaObject::invokeMethod(
            worker_, [worker = worker_, resume_share] { worker->ResumePlayer(resume_share); },
            Qt::QueuedConnection);
    return message;
}

std::optional<std::string> XCPeerDP::GetPlayerName()
{
    // Names and ids are separate queues, and each PlayerJoined or PlayerLeft is taken by popping
    // one of each.
    return PopFront(shared_->players_mutex, shared_->player_names);
}

uint32_t XCPeerDP::GetPlayerId()
{
    std::lock_guard<std::mutex> lock(shared_->players_mutex);
    if (shared_->player_ids.empty())
        return 0;
    const uint32_t id = shared_->player_ids.front();
    shared_->player_ids.pop_front();
    return id;
}

std::optional<PeerSplit> XCPeerDP::GetSplit()
{
    return PopFront(shared_->notes_mutex, shared_->splits);
}

std::optional<PeerUndelivered> XCPeerDP::GetUndelivered()
{
    return PopFront(shared_->notes_mutex, shared_->undelivered);
}

void XCPeerDP::TakeEvents()
{
    // All three lists move under one lock, so an event and its host-change or departure entry
    // always arrive together.
    std::lock_guard<std::mutex> lock(shared_->events_mutex);
    telling_.insert(telling_.end(), shared_->events.begin(), shared_->events.end());
    shared_->events.clear();
    telling_hosts_.insert(telling_hosts_.end(), shared_->host_changes.begin(), shared_->host_changes.end());
    shared_->host_changes.clear();
    telling_departures_.insert(telling_departures_.end(), shared_->departures.begin(),
                               shared_->departures.end());
    shared_->departures.clear();
}

void XCPeerDP::Notify()
{
    // Events are taken even during a nested call, so none wait in the worker's lists.
    TakeEvents();
    // A slot may open a box whose event loop comes back here: the events are still
    // told once each and in order, by the outer call (or by TellPending).
    if (in_notify_)
        return;
    in_notify_ = true;
    TellQueued();
    in_notify_ = false;
}

void XCPeerDP::TellPending()
{
    TakeEvents();
    // The outer flag is restored, so a Notify that is still running keeps its guard after this
    // returns.
    const bool outer = in_notify_;
    in_notify_ = true;
    TellQueued();
    in_notify_ = outer;
}

void XCPeerDP::TellQueued()
{
    // A receiver may close the session in its slot; nothing is told after that.
    while (open_ && !telling_.empty()) {
        const auto event = static_cast<Event>(telling_.front());
        // The event is popped before its signal, so a nested TellPending never tells it again.
        telling_.pop_front();
        switch (event) {
        case Event::kReceived:
            emit MessageReceived();
            break;
        case Event::kJoined:
            emit PlayerJoined();
            break;
        case Event::kHostChanged:
            if (!telling_hosts_.empty()) {
                // The new host is stored just before HostChanged, so messages told earlier still
                // see the old host.
                shared_->host_id = telling_hosts_.front().first;
                shared_->hosting = telling_hosts_.front().second;
                telling_hosts_.pop_front();
            }
            emit HostChanged();
            break;
        case Event::kLeft:
            // The announcement is queued before PlayerLeft's slots run, behind whatever the game
            // has already relayed for that player.
            AnnounceDeparture();
            emit PlayerLeft();
            break;
        case Event::kSplit:
            emit SessionSplit();
            break;
        case Event::kUndelivered:
            emit ChatUndelivered();
            break;
        case Event::kPortChanged:
            emit PortChanged();
            break;
        }
    }
}

// A caller that left is announced to the others when the host's game is told:
// the messages it sent before it left, which the game relays as it takes them,
// reach the others before its departure does.
void XCPeerDP::AnnounceDeparture()
{
    if (telling_departures_.empty())
        return;
    // One departure entry is used up for every left event, announced or not, so the deque stays in
    // step with the events.
    const auto [id, announce] = telling_departures_.front();
    telling_departures_.pop_front();
    if (!announce || !worker_)
        return;
    PeerOutgoing left;
    left.left = id;
    Queue(std::move(left));
}

void XCPeerDP::Close()
{
    // open_ is cleared first, so a TellQueued loop still running stops emitting.
    open_ = false;
    if (worker_) {
        // The blocking call returns only after Shutdown has run on the worker thread, and the
        // thread is joined before the worker and thread are deleted.
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Shutdown(); },
                                  Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete worker_;
        delete thread_;
        worker_ = nullptr;
        thread_ = nullptr;
    }
    telling_.clear();
    telling_hosts_.clear();
    telling_departures_.clear();
    // A fresh shared state empties the host list and every queue, and resets the ids and ports the
    // getters report.
    shared_ = std::make_shared<PeerShared>();
}
