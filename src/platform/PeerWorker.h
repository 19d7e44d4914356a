#pragma once

// The peer session's worker: every socket of the session, on the session's own
// thread. It touches only its own state and the shared queues.

#include "foundation/Throttle.h"
#include "platform/PeerFrames.h"
#include "platform/XCPeerDP.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PeerProbeSocket;
class QTcpServer;
class QAbstractSocket;
class QTimer;
class QUdpSocket;

// One blocking call of the session: the user-interface thread waits for it (with a
// bound), the worker finishes it.
class PeerCall
{
  public:
    // `reason`: why it failed, in words for the player (the host's refusal).
    void Finish(bool ok, uint32_t code = kPeerFail, const std::string& reason = {});
    // False when the bound passed first (the code is then a time-out).
    bool Wait(int milliseconds);
    bool ok() const { return ok_; }
    uint32_t code() const { return code_; }
    std::string reason()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reason_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool ok_ = false;
    uint32_t code_ = kPeerFail;
    std::string reason_;
};

class PeerWorker : public QObject
{
    Q_OBJECT

  public:
    PeerWorker(std::shared_ptr<PeerShared> shared, XCPeerDP* session, const PeerAppId& app,
               const PeerOptions& options);
    ~PeerWorker() override;

    // Each runs on the worker's thread.
    void StartHost(const std::string& name, const std::string& session_name,
                   const std::shared_ptr<PeerCall>& call);
    void StartEnum(const PeerAddress& address, const std::shared_ptr<PeerCall>& call);
    void StartConnect(const std::string& name, const std::shared_ptr<PeerCall>& call);
    // Sends what the user-interface thread queued.
    void Flush();
    // Reads again after the game took enough of the received queue.
    void Resume();
    // Reads one player's connection again after the game took half of its share.
    void ResumePlayer(uint32_t id);
    // Closes every socket; nothing is posted afterwards.
    void Shutdown();

  private:
    using Clock = std::chrono::steady_clock;
    // What one read takes at first when no large frame is begun: a connection's
    // buffer grows with what arrives, not ahead of it.
    static constexpr size_t kFirstRead = 4096;

    struct Conn {
        QAbstractSocket* socket = nullptr;
        uint32_t id = 0;        // 0 until its hello is accepted
        bool host_link = false; // this caller's connection to its host
        bool closing = false;
        bool removed = false;
        std::string address;    // the peer's, without its port
        bool pending = false;   // counted among the connections without a hello
        bool spoke = false;     // it has sent data since it joined or returned
        Clock::time_point admitted{};
        // The player's messages a second (see `PeerOptions::messages_a_second`).
        double tokens = -1; // none counted yet
        Clock::time_point tokens_seen{};
        size_t chunk = kFirstRead; // what one read takes when no large frame is begun
        // The frame begun: bytes read in all, and when the frame last made progress
        // (see `WatchFrame`).
        uint64_t read_total = 0;
        uint64_t frame_mark = 0;
        Clock::time_point frame_since{};
        PeerFrameReader reader;
        QTimer* timer = nullptr; // the hello's or the connection's bound
        std::optional<PeerHello> parked; // a return that came before this peer saw its host go
        // The player came back to this new host with a return: a link that breaks
        // then leaves the player in the session's records (see `Lost`).
        bool returned = false;
        // Another player's announcement that it hosts the session now, kept until this
        // peer's own host goes (see `OnAnnouncement`).
        std::optional<PeerHello> announced;
        // This new host's announcement to a player who has not come back (its id): the
        // player returns over it, or answers that it hosts too.
        uint32_t announce_to = 0;
        // The challenges of a connection on which players prove who they are: the one
        // this peer gave (in its claim, or in answer to the other end's) and the other
        // end's. Each proof is made over the other end's.
        std::optional<PeerNonce> own_nonce;
        std::optional<PeerNonce> their_nonce;
        // What this peer claimed here and proves once the other end's challenge
        // comes, and whom it proves itself to.
        std::optional<PeerHelloKind> to_prove;
        uint32_t counterpart = 0;
        // Tells this connection from every other, also from one of the same player
        // (a chat line's receipt names it).
        uint32_t serial = NextSerial();
        // The host: the chat lines the player has sent it on this connection, numbered
        // from 1, and how many of them are acknowledged: the first `chat_acked`, each
        // once it went on or the game took it; `chat_taken` holds those taken before
        // one that came earlier (see `unconfirmed_`).
        uint32_t chat_received = 0;
        uint32_t chat_acked = 0;
        std::set<uint32_t> chat_taken;
        // A new host: the player's chat lines (their numbers) that came while it took
        // over, and where the last one it passed on for the player went. Such a line
        // that missed a player the line was for is told to its sender (see
        // `TellMissed`).
        std::set<uint32_t> chat_in_takeover;
        struct Relayed {
            uint32_t addressee = 0;
            std::vector<uint32_t> reached;
        };
        std::optional<Relayed> chat_relayed;
        bool announced_here = false; // this peer's announcement went out on it
        QByteArray out; // small texts gathered for one write
        // Frames waiting for the system to take them, written piece by piece from
        // the arrays themselves (see `Pump`); `sent` bytes of the first are gone.
        std::deque<QByteArray> queue;
        qsizetype sent = 0;
        size_t queued = 0;
        std::string Who() const;
        // Whose refusals are throttled together: a player, or before its hello
        // every connection from one address.
        std::string Key() const;
    };
    static uint32_t NextSerial()
    {
        static std::atomic<uint32_t> next{0};
        return ++next;
    }
    enum class State { kIdle, kHost, kCaller, kReturning, kMigrating };

    // The sockets read and write without Qt's buffers: a read goes from the system
    // straight into the frame reader, a write straight from the frame.
    static QAbstractSocket* NewSocket(QObject* parent);
    Conn& AddConn(QAbstractSocket* socket, bool host_link);
    Conn* Find(QAbstractSocket* socket);
    Conn* FindId(uint32_t id);
    void OnNewConnection(qintptr descriptor);
    // Whether a connection just accepted is taken: the descriptors kept for the
    // game's own files, the caps on connections without a hello (in all and from
    // one address) and on accepts a second from one address. `address` is the
    // peer's; a refused connection is logged and its descriptor closed at once.
    bool MayAccept(qintptr descriptor, std::string& address);
    void OnAcceptError();
    // The connection has said hello, or is gone: no longer counted as pending.
    void EndPending(Conn& conn);
    void OnReadyRead(QAbstractSocket* socket);
    // What taking the frames already read came to.
    enum class Taken { kAll, kHeld, kTurnOver, kClosed };
    // Handles the frames the reader holds, until none is left, the reading waits
    // for the game, the turn's time is up or the connection is closed.
    Taken TakeFrames(Conn& conn, Clock::time_point turn_end, bool& ended_one);
    // Reads the connection again from the event loop, after what waits there
    // (probes, new connections, the other players).
    void ReadLater(QAbstractSocket* socket);
    // Whether a player may send one more message now (see
    // `PeerOptions::messages_a_second`).
    bool WithinRate(Conn& conn);
    // Whether reading waits for the game to take its received messages. Only the
    // players' data is held back: a hello is small and read always.
    bool ReadingPaused(const Conn& conn);
    // What the reads of one wake-up tell the next: a larger read after full ones,
    // a smaller one and the buffer's memory back after short ones.
    void AdaptReads(Conn& conn, size_t read_now);
    // Notes the progress of the frame begun; `CheckFrames` closes a connection
    // whose frame stalls.
    void WatchFrame(Conn& conn, bool ended_one);
    void CheckFrames();
    // Logs a refusal, throttled by `key` (see `Throttle`).
    void Log(const std::string& key, const std::string& who, const std::string& reason);
    void Log(const Conn& conn, const std::string& reason) { Log(conn.Key(), conn.Who(), reason); }
    void OnGone(QAbstractSocket* socket);
    // Closes a connection for a breach of the rules and logs why.
    void Drop(Conn& conn, const std::string& reason);
    // Answers "refused" with `reason`, logs `logged` (when given, else the reason)
    // and closes.
    void Refuse(Conn& conn, const std::string& reason, const std::string& logged = {});
    // Closes once what was sent has gone (or the hello's bound has passed).
    void Goodbye(Conn& conn);
    void Close(Conn& conn);
    // What a connection's end means: a player left, or this caller lost its host.
    void Lost(Conn& conn);
    void Send(Conn& conn, const std::string& frame);
    // A relayed text: gathered with others when small, else framed into `framed`
    // (once for all its targets) and written from there.
    void Send(Conn& conn, const std::string& head, const std::string& bytes, QByteArray& framed);
    // One of this peer's own texts, framed.
    void Send(Conn& conn, const PeerOutgoing& data);
    // Whether a text of this size waits to go out with others; the connection is
    // then listed for the gathered write.
    bool Gather(Conn& conn, size_t text_size);
    void WriteOutLong(Conn& conn);
    void Broadcast(const std::string& frame, uint32_t except);
    void Write(Conn& conn, const std::string& bytes);
    void Write(Conn& conn, const QByteArray& bytes);
    // Hands queued frames to the system while it takes them whole; the piece it
    // does not take waits in the socket, whose bytesWritten brings the rest.
    void Pump(Conn& conn);
    void CheckUnread(Conn& conn);
    // Moves the large frames no socket holds any more to the spare frames.
    void Recycle();
    void DropSpares();
    void WriteOut(Conn& conn);
    void WriteGathered();

    void OnFrame(Conn& conn, PeerFrameReader::Frame& frame);
    // A hello as it came: a join, a claim (answered with a challenge), or a proven
    // return or announcement, checked against the challenge this peer gave.
    void OnHello(Conn& conn, const PeerFrameReader::Frame& frame);
    // A join, or a return or announcement whose proof has been checked.
    void OnHello(Conn& conn, const PeerHello& hello);
    void OnClaim(Conn& conn, const PeerHello& hello);
    // The other end's challenge to what this peer claimed on the connection.
    void OnChallenge(Conn& conn, const PeerFrameReader::Frame& frame);
    // Sends this peer's return or announcement to `verifier`: proven over its
    // challenge when the connection has it, else claimed with a challenge of this
    // peer's, and proven once the other end's comes.
    void SendProven(Conn& conn, PeerHelloKind kind, uint32_t verifier);
    // Whether the hello's proof is the one its claimed player makes over the
    // challenge this peer gave on the connection.
    bool ProofHolds(const Conn& conn, const PeerHello& hello) const;
    bool WelcomeProofHolds(const Conn& conn, const PeerWelcome& welcome) const;
    void OnHostFrame(Conn& conn, PeerFrameReader::Frame& frame);
    void OnHostAnswer(Conn& conn, const PeerFrameReader::Frame& frame);
    void TakeWelcome(const PeerWelcome& welcome);
    void OnHostData(Conn& conn, PeerFrameReader::Frame& frame);
    void OnPlayerRecord(Conn& conn, const PeerFrameReader::Frame& frame);
    void OnPlayerLeft(Conn& conn, const PeerFrameReader::Frame& frame);
    void OnHostMoved(Conn& conn, const PeerFrameReader::Frame& frame);
    // A join to a full session: the player that has sent nothing for longest since
    // it joined, over the bound, gives up its place. False when none may.
    bool MakeRoom();
    // Why a join with this public key is refused, in words for the joining player;
    // none when the key is sound and no other player's.
    struct KeyRefused {
        std::string reason; // for the player
        std::string logged; // for the log, which never holds the key
    };
    std::optional<KeyRefused> KeyRefusal(const PeerPublicKey& key) const;
    void Admit(Conn& conn, const PeerHello& hello);
    // Where a text goes: every other player's connection for 0, else the one
    // addressee's (none, and logged, when that player is not here).
    std::vector<Conn*> Targets(uint32_t sender, uint32_t addressee);
    // `share`: the player whose share of the received queue a message counts in
    // (0: none, see `kPeerShareMessages`). A caller's message for every player goes
    // to the host's game alone, marked for it to relay (`PeerMessage::relay`); one
    // for another player alone goes on only when it is a chat line.
    // `receipt`: a chat line's, acknowledged once the line went on or the game took
    // it (see `PeerMessage::receipt`).
    void Route(PeerData data, uint32_t share = 0, uint64_t receipt = 0);
    void Deliver(PeerData data, uint32_t share = 0, bool relay = false, uint64_t receipt = 0);

    // `announce`: a caller that left this host, announced to the others once the
    // game is told (see `XCPeerDP::AnnounceDeparture`).
    void QueuePlayer(const std::string& name, uint32_t id, bool joined, bool announce = false);
    void Post(int event);
    // A new host, told to the game with its event (see PeerShared::host_changes).
    void PostHostChanged(uint32_t host, bool hosting);
    void SeeId(uint32_t id) { max_seen_ = std::max(max_seen_, id); }
    PeerRecord OwnRecord(QAbstractSocket* socket) const;

    QTcpServer* NewServer();
    bool Listen(uint16_t port);
    // 0, or the system's error number when the probe port cannot be bound.
    int BindProbes();
    // A new host: takes callers at the session's port as well, when that is free
    // here. False when it does not (logged unless `quiet`).
    bool ListenAtSessionPort(bool quiet = false);
    // A host that takes callers at a port of its own tries the session's port again
    // every `kSessionPortRetryMs`, for as long as it hosts, and takes it once it is
    // free: a port that another program held, or that a host on this machine held
    // until its crash had been cleared away.
    void WatchSessionPort();
    static constexpr int kSessionPortRetryMs = 1000;
    // The port a host tells callers to connect to.
    uint16_t CallerPort() const;
    void OnProbe();
    void AnswerProbes(PeerProbeSocket* socket);
    void ProbeAddresses(std::vector<QHostAddress> addresses, uint16_t port);
    void OnAnswer();
    void FinishEnum(bool ok, uint32_t code);

    void ConnectTo(const QHostAddress& address, uint16_t port, int bound_ms);
    // A connection this peer makes (to its host, or to announce itself): it says its
    // hello once connected (`OnConnected`) and is lost when `bound_ms` passes first.
    Conn& Dial(const QHostAddress& address, uint16_t port, int bound_ms, bool host_link);
    // The connection is lost, with a line in the log when it is a host's, unless it
    // is answered within `bound_ms` (a welcome; an announcement's hello sent).
    void Bound(Conn& conn, int bound_ms);
    void OnConnected(Conn& conn);
    // The hello of this peer's return to the host it goes to (`host_id_`).
    void SendReturn(Conn& conn);
    void OnHostLost(bool lost_while_returning);
    void ChooseHost();
    void BecomeHost();
    void FinishMigration();
    // `missed`: the players a new host waited for in vain, who were still players
    // of its game when it sent what it kept.
    void FlushPending(const std::vector<uint32_t>& missed = {});
    // A chat line of this peer's own that did not reach the players `missed` (none:
    // no other player was there to take it), told to the game.
    void Undelivered(const PeerOutgoing& data, const std::vector<uint32_t>& missed = {});
    // The same, with the names of the players it missed.
    void TellUndelivered(const PeerOutgoing& data, std::vector<std::string> missed_names);
    void OnReceipt(Conn& conn, const PeerFrameReader::Frame& frame);
    // The host's word that one of this caller's chat lines missed players.
    void OnNotDelivered(Conn& conn, const PeerFrameReader::Frame& frame);
    // A received chat line went on or its game took it: the receipt to its sender
    // counts every line up to the first that has not.
    void Acknowledge(uint64_t receipt);
    // The connection a received chat line came on, while it is open.
    Conn* ReceiptConn(uint64_t receipt);
    // Where a caller's chat line that this host's game took went (see
    // `Conn::chat_relayed`).
    void NoteRelay(const PeerOutgoing& data, const std::vector<Conn*>& targets);
    // A caller's chat line taken while this peer took over, told to its sender when
    // it missed the one player it was for, or players this host waited for in vain
    // (`takeover_missed_`) when it was for every player; before its receipt.
    void TellMissed(uint64_t receipt);
    // Tells the sender of a received chat line which players it did not reach.
    void TellNotDelivered(uint64_t receipt, const std::vector<uint32_t>& missed);
    // A player's name: one of the session, or one that left it.
    std::string NameOf(uint32_t id) const;

    // A player of the session: one this peer counts in, or one this new host waits
    // for however late (none for this peer itself, or a stranger).
    const PeerRecord* RecordOf(uint32_t id) const;
    // A host's announcement arriving on a connection: a caller, or a peer on its way
    // to a new host, keeps it for when the order of `ChooseHost` comes to its player;
    // a peer that took over gives way or answers with its own, unless the announcer
    // is one of its players (see `AnnouncementRefusal`).
    void OnAnnouncement(Conn& conn, const PeerHello& hello);
    void KeepAnnouncement(Conn& conn, const PeerHello& hello);
    void AnswerAnnouncement(Conn& conn, const PeerHello& hello);
    void StayApart(Conn& conn, const PeerHello& hello);
    // Whether a player has come back to this new host (or joined it), and who.
    bool HasPlayers() const;
    std::vector<PeerPlayer> PlayersHere() const;
    // Another host of the session that keeps players of its own: this peer's game
    // and players are told that the session split, once the game knows it hosts.
    void Split(const PeerSplit& split);
    // Tells the game of a split (and the players, on a host).
    void TellSplit(const PeerSplit& split);
    // Whether this new host has been told that it hosts, or has players.
    bool Established() const;
    // Whether this peer gives way to another that hosts the session. A host with
    // players gives way to none (it would have to bring them over); one without
    // gives way to a host with players, then to an established one, and between
    // two alike the higher id gives way. So of two hosts exactly one gives way,
    // unless both have players: they stay apart.
    bool GivesWayTo(const PeerHello& other) const;
    // This peer's hello of a kind: its version, application, port and name, and for
    // a join its public key, for a return or a host's announcement its id (the
    // announcement as `Announcement` makes it).
    PeerHello OwnHello(PeerHelloKind kind) const;
    // The hello of this peer's announcement, or its answer to another's.
    PeerHello Announcement() const;
    // This peer stops hosting and returns to the player that hosts, over the
    // connection its announcement came on.
    void GiveWay(Conn& conn, uint32_t host);
    void ReturnOver(Conn& conn, uint32_t host);
    // The announcement the player of `id` made to this peer, kept until its host
    // goes, if any (and that player is still counted in).
    Conn* KeptAnnouncement(uint32_t id);
    // Why this hosting peer takes no announcement from the player of `id`: it took
    // over in no host change (a host whose players never lost it meets no other
    // host), or that player is one of its own (it has no host to announce beside
    // this one, and would only claim this host's players). None when it takes it.
    std::optional<std::string> AnnouncementRefusal(uint32_t id) const;
    // A player that came back to a new host after its wait was over, or after this
    // host gave up on it: the session takes it back (see `absent_`).
    void TakeBack(Conn& conn, const PeerHello& hello);
    // What every proven return to this new host does: the connection becomes the
    // player's, its other ways here are closed, it is announced to no more, and it is
    // welcomed with every player this host counts in. False when the welcome could
    // not be proven (the connection is then dropped).
    bool Readmit(Conn& conn, uint32_t id);
    // Takes in the returns kept until this peer hosts, in the order they came: a
    // return whose player has closed its end meanwhile (it stopped waiting, and took
    // over or went elsewhere) is not taken. False when one of them changed what this
    // peer is doing (it finished the migration).
    bool TakeParkedReturns();
    // Whether the other end has closed the connection, or it broke, before this peer
    // has read as much: the system knows it before the socket tells it.
    static bool ClosedByPeer(QAbstractSocket* socket);
    // The returning player's welcome: its id, this host's, and every other player,
    // proven over the player's challenge; none when it cannot be proven.
    std::optional<PeerWelcome> ReturnWelcome(Conn& conn, uint32_t id) const;
    // A return's welcome names every player the new host counts in: this peer's
    // table follows it, telling the game who joined and who left.
    void FollowWelcome(const PeerWelcome& welcome);
    // A new host tells each absent player where it is (see `absent_`), at most
    // `kMaxAnnouncements` times.
    void Announce(uint32_t id);
    // The next announcement, after the player's back-off (see `announce_backoff_`).
    void AnnounceLater(uint32_t id);
    // A peer that no longer hosts: no announcements, no probes, no session port.
    void StopHosting();
    // What a player has kept on this peer's connections.
    enum class Kept { kReturns, kAnnouncements, kBoth };
    // Closes what a player (0: every player) kept here of that kind.
    void DropKept(uint32_t id, Kept kind);

    std::shared_ptr<PeerShared> shared_;
    XCPeerDP* session_;
    PeerAppId app_;
    PeerOptions options_;

    State state_ = State::kIdle;
    std::string name_;
    std::string session_name_;
    uint32_t own_id_ = 0;
    uint32_t host_id_ = 0;
    uint32_t next_id_ = 2;
    uint32_t max_seen_ = 1;
    // This peer's key pair, made when it hosts or calls (see PeerProof.h).
    std::optional<PeerKeys> keys_;
    std::array<uint8_t, 16> instance_{};
    std::map<uint32_t, PeerRecord> table_; // every other player
    std::set<uint32_t> awaiting_;          // players a new host waits for
    // The players this new host waited for in vain when it took over: the chat lines
    // for every player that it took meanwhile did not reach them.
    std::vector<uint32_t> takeover_missed_;
    // The players a new host announces itself to and takes back however late: those
    // it waited for that have not come back (told to the game as left once the wait
    // was over) and those it gave up on as host before it took over.
    std::map<uint32_t, PeerRecord> absent_;
    // Each absent player's announcements: how many were made, the wait before the
    // next (doubling after each that did not bring the player back, whatever the
    // other end did: refused it, or took the connection and closed it), and which
    // of the scheduled ones is due, so that one wait is never cut short by another.
    struct Backoff {
        int made = 0;
        int delay_ms = 0;
        int due = 0;
    };
    std::map<uint32_t, Backoff> announce_backoff_;
    int announce_tickets_ = 0; // numbers the scheduled announcements
    // Other hosts of the session that give way no more than this one does: they are
    // announced to no more.
    std::set<uint32_t> other_hosts_;
    // Splits learnt before the game was told that this peer hosts.
    std::vector<PeerSplit> pending_splits_;
    // Counts the host changes this peer took over in: a wait's end belongs to its own.
    int migration_round_ = 0;
    // This peer hosts since it took over in a host change, not as the session's
    // first host: only such a host meets another host of the session.
    bool took_over_ = false;
    // The host the game was last told of (see `PostHostChanged`).
    uint32_t told_host_ = 0;

    QTcpServer* server_ = nullptr;
    PeerProbeSocket* probe_socket_ = nullptr; // the host's: answers probes
    // The port of the session: where its first host listened (a caller: the port
    // it called). A caller listens at a port of its own; when it becomes host it
    // takes callers at the session's port too, on the server and probe socket below.
    uint16_t session_port_ = 0;
    QTcpServer* session_server_ = nullptr;
    PeerProbeSocket* session_probes_ = nullptr;
    QTimer* session_port_timer_ = nullptr;
    std::map<QAbstractSocket*, std::unique_ptr<Conn>> conns_;
    QAbstractSocket* host_link_ = nullptr;
    std::shared_ptr<PeerCall> connect_call_;
    std::vector<PeerOutgoing> pending_; // the game's own data while there is no host to send it to
    // A caller's chat lines sent to its host that the host has not yet acknowledged,
    // and how many it has on the connection: when the host goes, those that may not
    // have reached it are sent again to the next host (or, on a peer that then hosts
    // with nobody to take them, told to the game as undelivered).
    std::deque<PeerOutgoing> unconfirmed_;
    uint32_t chat_confirmed_ = 0;
    // The names of the players that left, for the chat lines that missed them.
    std::map<uint32_t, std::string> departed_;
    std::vector<QAbstractSocket*> gathered_; // connections with small texts waiting
    std::vector<QByteArray> written_;    // large frames handed to sockets
    QTimer* spare_timer_ = nullptr;      // spare frames go when none came back for a while
    bool write_scheduled_ = false;
    QTimer* frame_timer_ = nullptr;      // see `CheckFrames`
    QAbstractSocket* paused_by_ = nullptr; // whose read last found the reading paused
    // Set by `Deliver` when the message filled its sender's share or the queue:
    // the frames after it wait in the reader.
    bool filled_ = false;
    bool filled_queue_ = false;

    // Refusals: a few lines for each peer, then one a second with a count.
    Throttle log_throttle_;
    // Accepted connections from one address: a burst, then 32 a second; from all
    // addresses at most 256 a second.
    Throttle accept_throttle_{64, std::chrono::milliseconds(31), 256, 8};
    size_t without_hello_ = 0; // connections that have not said hello
    std::map<std::string, size_t> without_hello_by_address_;

    QUdpSocket* enum_socket_ = nullptr;
    QTimer* enum_timer_ = nullptr;
    std::shared_ptr<PeerCall> enum_call_;
    int enum_round_ = 0;
    // The probes go to one address: its host's answer ends the search.
    bool enum_one_address_ = false;
};
