#pragma once

// The network game's peer session (docs/formats.md "Peer session"): one machine
// hosts, the others call it; afterwards every player sends zero-terminated texts to
// one player or to all the others. A star through the host: the host gives each
// player its id and stamps every message with the id of the connection it came
// on, so a receiver learns the sender from the session, never from the text. A
// caller's message for all goes to the host's game alone, which relays it
// (`RelayText`) once it took it: every player then plays the messages in the
// host's order, and one the host's game refused reaches nobody. A caller's chat
// line for one other player the host passes on at once; any other message for
// one other player is dropped, by the host and by a caller it reaches so (see
// `MayGoPrivately`).
//
// The sockets live on a worker thread that touches no game state. What arrives is
// copied into queues guarded by locks, and each event is told by one of four
// signals, emitted on the thread that owns this object (the user-interface thread)
// from a queued call; the receiver takes one queue entry per signal.

#include "platform/PeerFrames.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QThread;
class PeerWorker;

// A received message and who sent it, as the session saw it.
struct PeerMessage {
    uint32_t sender = 0;
    std::string text; // ends with its zero byte
    // A caller's message for every player, on the host: the others have it only
    // when the host's game relays it.
    bool relay = false;
    // On the host, a caller's chat line: the receipt its sender waits for, sent once
    // the game has taken the line (`XCPeerDP::Taken`); 0 for anything else.
    uint64_t receipt = 0;
};

// One of this peer's own chat lines that did not reach every player it was for.
struct PeerUndelivered {
    std::string text; // the whole message, as sent
    // The players it did not reach, when others had it or it was for one player
    // alone; empty when no other player was there to take it.
    std::vector<std::string> missed;
};

// Where to listen and how long to wait. The game takes the defaults; tests bind
// 127.0.0.1, take free ports and shorten the waits.
struct PeerOptions {
    QHostAddress listen_address = QHostAddress::Any;
    uint16_t port = kPeerDefaultPort; // the host's; 0 takes a free one
    int lookup_ms = 3000;             // resolving the host's name
    int probe_ms = 3000;              // probes go out and answers are taken this long
    int probe_interval_ms = 750;
    int connect_ms = 5000;            // connecting and the welcome
    int hello_ms = 5000;              // a caller's hello
    int return_ms = 5000;             // players returning to a new host
    // A new host announces itself to each player that has not come back; until the
    // player does, it tries again after this, then after twice as long each time, up
    // to 30 times this (half a minute), `kPeerMaxAnnouncements` times in all.
    int announce_ms = 1000;
    // A frame begun must bring at least a kilobyte more (or end) this often, or
    // its connection is closed: a peer cannot hold its place with a frame it
    // dribbles byte by byte. Generous, for slow lines.
    int frame_ms = 120000;
    // A player that has sent nothing this long after joining gives its place to
    // one who joins a full session: a connection that only said hello cannot keep
    // a player out.
    int join_ms = 10000;
    size_t max_unread = kPeerMaxUnread;
    // A player's messages on the host: a burst of this many at once, then this
    // many a second; a player beyond that is cut off. A game sends a message for
    // each thing a player or the computer does: a person a few a second; the
    // computer, two for each hex a unit moves and a few for each shot: up to some
    // 700 in a phase of the demo (in some 13 ms at top speed) and 8,500 in one of
    // a 200 x 200 battle (in half a second). The burst holds many such phases, the
    // rate is several times the fastest. 0 for either: no cap.
    double message_burst = 200000;
    double messages_a_second = 50000;
    // The version of the session's frames this peer speaks (see `kPeerVersion`):
    // tests take another to play a peer of another version of the game.
    uint16_t session_version = kPeerVersion;
};

// A new host's announcements to one player that has not come back: the last of
// them some 7.5 minutes after it took over, on the default waits.
constexpr int kPeerMaxAnnouncements = 20;
constexpr int kPeerMaxAnnounceDelays = 30; // the longest wait, in `announce_ms`

// How many of one player's received messages the queue holds before the host
// reads that player's connection no more, until the game has taken half of them:
// the others' messages do not wait behind a flood of small ones. (Large texts are
// held to the cap on the queue's memory, `PeerOptions::max_unread`, which the game
// takes quickly.)
constexpr size_t kPeerShareMessages = 4096;

// What a received message costs while it waits in the queue: its text and the
// queue's own memory for it (entry, string, events). The cap on received data
// counts this, so that many small messages reach it as many bytes do.
constexpr size_t kPeerMessageOverhead = 64;
inline size_t PeerMessageCost(size_t text_size)
{
    return text_size + kPeerMessageOverhead;
}

// One of the game's own texts, framed once when it is sent: the worker writes the
// frame as it stands (sockets keep a reference to it rather than a copy) and only
// fills in the sender, which depends on whether this peer hosts when it goes out.
struct PeerOutgoing {
    uint32_t addressee = 0;
    // A caller's message the host's game relays: its sender, whom it does not go
    // back to (0: this peer's own text).
    uint32_t sender = 0;
    // Not a text: the player who left, announced to the others (the frame is empty).
    uint32_t left = 0;
    // Not a text: a received chat line the game has taken, acknowledged to its
    // sender in its place among the game's texts (see `PeerMessage::receipt`).
    uint64_t receipt = 0;
    QByteArray frame; // a data frame: head, text, zero byte
    size_t TextSize() const { return static_cast<size_t>(frame.size()) - kPeerDataHead; }
};

// What the worker and the user-interface thread share, each part under its lock.
struct PeerShared {
    std::mutex players_mutex; // the two player queues stay paired under it
    std::deque<std::string> player_names;
    std::deque<uint32_t> player_ids;
    std::set<uint32_t> known_ids; // the other players now in the session

    // The splits of the session and this peer's chat lines that reached nobody, for
    // the game (`XCPeerDP::GetSplit`, `GetUndelivered`), each told by its event.
    std::mutex notes_mutex;
    std::deque<PeerSplit> splits;
    std::deque<PeerUndelivered> undelivered;

    std::mutex received_mutex;
    // Each message with the player whose share it counts in (see
    // `kPeerShareMessages`): its sender on the host, 0 (no share) for what comes
    // from this caller's host.
    struct Received {
        PeerMessage message;
        uint32_t share = 0;
    };
    std::deque<Received> received;
    size_t received_cost = 0; // see `PeerMessageCost`
    bool reading_paused = false;
    struct Share {
        size_t messages = 0;
        bool held = false; // its connection is not read until half is taken
    };
    std::map<uint32_t, Share> shares;

    struct Host {
        PeerAnswer answer;
        QHostAddress address;
    };
    std::mutex hosts_mutex;
    std::vector<Host> hosts; // most recent first

    std::mutex outgoing_mutex;
    std::vector<PeerOutgoing> outgoing;
    // Large frames the sockets are done with, for the next large texts: a burst of
    // them then reuses memory already in place instead of the system's fresh pages.
    std::vector<QByteArray> spare_frames;
    size_t spare_bytes = 0;
    std::atomic<size_t> frames_taken_back{0}; // large frames the sockets were done with

    // The events not yet told, in order; one queued call tells all of them.
    std::mutex events_mutex;
    std::vector<int> events;
    // The host (and whether it is this peer) that each host-change event not yet
    // taken names, in order. The game sees the new host when that event is told,
    // in its place among the messages: a message the old host sent before the
    // change, told after it was received, is still the host's.
    std::vector<std::pair<uint32_t, bool>> host_changes;
    // For each player-left event not yet told: the player, and whether this host
    // announces the departure to the others when the event is told (see
    // `XCPeerDP::TellQueued`).
    std::vector<std::pair<uint32_t, bool>> departures;

    // Whether this peer hosts, and the host's id, as the game was last told.
    std::atomic<bool> hosting{false};
    std::atomic<uint32_t> host_id{0};
    std::atomic<uint32_t> local_id{0};
    // Where this peer takes connections (a new host: where callers find it), and the
    // session's port: where its first host took callers.
    std::atomic<uint16_t> port{0};
    std::atomic<uint16_t> session_port{0};
};

class XCPeerDP : public QObject
{
    Q_OBJECT

  public:
    explicit XCPeerDP(const PeerAppId& app, QObject* parent = nullptr);
    ~XCPeerDP() override;
    XCPeerDP(const XCPeerDP&) = delete;
    XCPeerDP& operator=(const XCPeerDP&) = delete;

    // Before `Init`.
    void SetOptions(const PeerOptions& options) { options_ = options; }

    // Starts the worker; must come before every other call.
    bool Init();
    // Nothing to make here; kept for the callers' sequence.
    bool CreateDeviceAddress() { return worker_ != nullptr; }
    // Stores the local name (cut at 79 bytes); the others learn it on joining.
    bool SetPlayerName(const std::string& name);
    // Hosts a session under the name; the host's own id is 1. On failure
    // `HostFailure` says why: kPeerPortInUse when another program holds the port.
    bool Host(const std::string& session_name);
    uint32_t HostFailure() const { return host_failure_; }
    // Probes the address ("name", "name:port", "[v6]:port") and lists the hosts
    // that answer, most recent first, each once. True when the probing ran, even
    // when nobody answered.
    bool EnumHosts(const std::string& address);
    // Connects to the first host listed; on success every player already there
    // has been queued as joined.
    bool Connect();
    // Queues the text and its zero byte for one player, or every other for 0. A chat
    // line for a player no longer in the session is told back as undelivered
    // (`ChatUndelivered`); any other text for him fails.
    bool SendText(uint32_t player, const std::string& text);
    // The host: a received message marked `relay`, which its game took, to every
    // other player but its sender, stamped with the sender's id (a peer that no
    // longer hosts drops it).
    bool RelayText(uint32_t sender, const std::string& text);
    // The oldest received message, or none.
    std::optional<PeerMessage> GetReceived();
    // The game has taken a received message (shown it, relayed it or refused it):
    // a caller's chat line is acknowledged to its sender only now, after what the
    // game sent for it, so that a host that goes before leaves the line with its
    // sender, which sends it to the next host.
    void Taken(const PeerMessage& message);
    // The oldest joined or left player's name (none when empty) and id (0).
    std::optional<std::string> GetPlayerName();
    uint32_t GetPlayerId();
    // The oldest split of the session not yet taken: another host kept players of
    // its own, and this peer plays on apart from them.
    std::optional<PeerSplit> GetSplit();
    // The oldest chat line of this peer's that did not reach every player it was
    // for, and whom it missed.
    std::optional<PeerUndelivered> GetUndelivered();
    // Tells the events queued so far, each by its signal, from inside a slot that
    // is waiting (a box it opened waits for the player): the session tells nothing
    // else while a slot runs, and the events after it need not wait for the
    // player. What is still queued when the slot returns is told after it.
    void TellPending();
    // Ends the session: no signal comes after it, the queues and the host list are
    // emptied and the worker stops. Init may start the object again.
    void Close();

    // Whether this peer hosts and who does, as told: a new host counts from its
    // HostChanged signal.
    bool IsHosting() const { return shared_->hosting; }
    uint32_t LocalId() const { return shared_->local_id; }
    uint32_t HostId() const { return shared_->host_id; }
    const std::string& LocalName() const { return name_; }
    // The port the session listens on (the host's probes and callers), 0 when none.
    // A caller that becomes host takes new callers at the session's port when it is
    // free on this machine, else here at the port it listened on as a caller.
    uint16_t Port() const { return shared_->port; }
    // The port the session's first host took callers at (0 before hosting or calling).
    uint16_t SessionPort() const { return shared_->session_port; }
    // The hosts the last EnumHosts found (answers' addresses and ports).
    size_t HostCount();
    // Why the last Connect failed in words the player can read, when the host said
    // why (its refusal) or spoke another version of the session; else empty.
    const std::string& Refusal() const { return refusal_; }
    // Whether the session has stopped reading because the game left more than
    // `max_unread` bytes of received texts untaken; it reads on once half is taken.
    bool ReadingPaused();
    // How many large frames the sockets have finished with since Init: each is then
    // kept for a later large text (within the spare frames' limit).
    size_t FramesTakenBack() const { return shared_->frames_taken_back; }

  signals:
    void MessageReceived();
    void PlayerJoined();
    void HostChanged();
    void PlayerLeft();
    void SessionSplit();
    void ChatUndelivered();
    // This new host now takes callers at another port (see `Port`).
    void PortChanged();

  private:
    friend class PeerWorker;
    enum class Event { kReceived, kJoined, kHostChanged, kLeft, kSplit, kUndelivered, kPortChanged };
    // Called on this object's thread by the worker's queued call: one signal for
    // each event queued since.
    void Notify();
    // Moves the worker's events into those to tell; tells them in order.
    void TakeEvents();
    void TellQueued();
    // The text framed for the worker, in a large frame the sockets are done with
    // when one fits.
    PeerOutgoing Frame(uint32_t sender, uint32_t addressee, const std::string& text);
    void Queue(PeerOutgoing data);
    void AnnounceDeparture();

    PeerAppId app_;
    PeerOptions options_;
    std::string name_;
    uint32_t host_failure_ = 0;
    std::string refusal_;
    std::shared_ptr<PeerShared> shared_;
    QThread* thread_ = nullptr;
    PeerWorker* worker_ = nullptr;
    bool open_ = false;
    std::deque<int> telling_; // events taken from the worker, not yet told
    std::deque<std::pair<uint32_t, bool>> telling_hosts_; // the host changes among them
    std::deque<std::pair<uint32_t, bool>> telling_departures_; // the players left among them
    bool in_notify_ = false;
};
