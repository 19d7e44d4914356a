// What a player of the session may claim on its own word. A raw player joins with
// a key of its own, as anyone may, and proves nothing but its own id; it claims to
// host the session to the host and to the callers, and other players join with
// keys that can prove nothing or that another player holds. Nobody takes a role
// from it: the host keeps its players, the callers go to the player of the lowest
// id when their host goes, and the joins are refused in words, each with a line in
// the log.
#include "PeerTestSupport.h"

#include <QTcpSocket>

#include <algorithm>
#include <memory>

using namespace peertest;

namespace
{
// A new host waits the fast waits' 4 s for the raw player, who never comes back,
// before it says that it hosts: the bound on that, generous for a busy machine.
constexpr int kMigrated = 20000;

// One connection of the raw player: the frames it was sent, in order, and whether
// the other end closed it.
class RawLink
{
  public:
    explicit RawLink(uint16_t port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        socket_.bind(from, 0);
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { Read(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket_.waitForConnected(5000));
    }
    void Send(const std::string& frame) { socket_.write(frame.data(), static_cast<qint64>(frame.size())); }
    bool Closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    const std::vector<PeerFrameReader::Frame>& Frames() const { return frames_; }
    // The first frame of the type, once it came within the bound.
    std::optional<PeerFrameReader::Frame> WaitFrame(PeerFrameType type, int milliseconds = 8000)
    {
        std::optional<PeerFrameReader::Frame> found;
        PumpUntil(
            [&] {
                for (const PeerFrameReader::Frame& frame : frames_)
                    if (frame.type == type)
                        found = frame;
                return found || Closed();
            },
            milliseconds);
        return found;
    }
    // Called with each frame as it comes.
    std::function<void(const PeerFrameReader::Frame&)> on_frame;

  private:
    void Read()
    {
        const QByteArray bytes = socket_.readAll();
        reader_.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
        PeerFrameReader::Frame frame;
        while (reader_.Next(frame) == PeerFrameReader::Result::kFrame) {
            frames_.push_back(frame);
            if (on_frame)
                on_frame(frame);
        }
    }

    QTcpSocket socket_;
    PeerFrameReader reader_;
    std::vector<PeerFrameReader::Frame> frames_;
};

// A player that speaks the frames itself, with a key pair of its own.
class RawPlayer
{
  public:
    RawPlayer() : keys_(PeerKeys::Make()) { EXPECT_TRUE(keys_); }
    const PeerPublicKey& Public() const { return keys_->Public(); }

    // Joins the host at `port` with `key` (its own when none), from `from`: the
    // welcome, or none (then `refused` holds the host's answer, if it gave one).
    bool Join(uint16_t port, std::optional<PeerPublicKey> key = std::nullopt,
              const QHostAddress& from = QHostAddress::LocalHost)
    {
        join_ = std::make_unique<RawLink>(port, from);
        PeerHello hello;
        hello.app = kBreviskAppId;
        hello.name = "Rogue";
        hello.key = key.value_or(keys_->Public());
        join_->Send(EncodeHello(hello));
        PumpUntil([&] { return join_->Closed() || !join_->Frames().empty(); });
        if (join_->Frames().empty())
            return false;
        const PeerFrameReader::Frame& answer = join_->Frames().front();
        PeerWelcome welcome;
        if (answer.type == PeerFrameType::kWelcome && ParseWelcome(answer.body, welcome)) {
            id = welcome.your_id;
            for (const PeerRecord& record : welcome.peers)
                keys[record.id] = record.key;
            return true;
        }
        PeerRefused said;
        if (answer.type == PeerFrameType::kRefused && ParseRefused(answer.body, said))
            refused = said;
        return false;
    }

    // Connects to the player `to` at `port` and says that this player hosts the
    // session, established and with `players`, proven over `to`'s challenge with
    // this player's own key and `to`'s as the welcome named it.
    std::unique_ptr<RawLink> Announce(uint16_t port, uint32_t to, const std::vector<PeerPlayer>& players)
    {
        auto link = std::make_unique<RawLink>(port);
        PeerHello hello;
        hello.app = kBreviskAppId;
        hello.kind = PeerHelloKind::kHost;
        hello.name = "Rogue";
        hello.id = id;
        hello.nonce.fill(0x5a);
        hello.established = true;
        hello.with_players = !players.empty();
        hello.players = players;
        RawLink* raw = link.get();
        const PeerPublicKey theirs = keys[to];
        link->on_frame = [this, raw, hello, to, theirs](const PeerFrameReader::Frame& frame) mutable {
            PeerNonce challenge{};
            if (frame.type != PeerFrameType::kChallenge || hello.proof ||
                !ParseChallenge(frame.body, challenge))
                return;
            hello.proof = PeerProofBytes{}; // the proof covers the hello with its proof's flag set
            hello.proof = keys_->Prove(theirs, static_cast<uint8_t>(PeerFrameType::kHello), to, challenge,
                                       HelloClaim(hello));
            EXPECT_TRUE(hello.proof);
            raw->Send(EncodeHello(hello));
        };
        link->Send(EncodeHello(hello));
        return link;
    }

    uint32_t id = 0;
    std::map<uint32_t, PeerPublicKey> keys; // every other player's, from the welcome
    std::optional<PeerRefused> refused;

  private:
    std::optional<PeerKeys> keys_;
    std::unique_ptr<RawLink> join_;
};

// Whether a hello of the kind came on the link.
bool HelloCame(const RawLink& link, PeerHelloKind kind)
{
    return std::any_of(link.Frames().begin(), link.Frames().end(), [&](const PeerFrameReader::Frame& frame) {
        PeerHello hello;
        return frame.type == PeerFrameType::kHello && ParseHello(frame.body, hello) && hello.kind == kind;
    });
}

// How often the log holds the text, and on a line that names `who` too.
size_t LogLines(const std::string& text, const std::string& who = {})
{
    std::istringstream log(ErrorLog());
    size_t count = 0;
    for (std::string line; std::getline(log, line);)
        count += line.find(text) != std::string::npos && line.find(who) != std::string::npos;
    return count;
}

// A host with Alpha (2) and Bravo (3), and the raw player joined (4).
struct Session {
    Session()
    {
        EXPECT_TRUE(StartHost(host, "Host"));
        EXPECT_TRUE(Join(alpha, "Alpha", Address(host)));
        EXPECT_TRUE(Join(bravo, "Bravo", Address(host)));
        EXPECT_TRUE(rogue.Join(host.Port()));
        EXPECT_EQ(rogue.id, 4u);
        for (Recorder* heard : {&heard_host, &heard_alpha, &heard_bravo})
            EXPECT_TRUE(heard->WaitCount(Heard::kJoined, 3));
    }
    // Each player has played what the host had sent or told before now: Alpha's
    // word reaches the host and is relayed to Bravo after all of it.
    bool Settled(const std::string& word)
    {
        const size_t before = heard_bravo.Count(Heard::kReceived);
        return alpha.SendText(0, word) && heard_bravo.WaitCount(Heard::kReceived, before + 1);
    }

    XCPeerDP host{kBreviskAppId}, alpha{kBreviskAppId}, bravo{kBreviskAppId};
    Recorder heard_host{host}, heard_alpha{alpha}, heard_bravo{bravo};
    RawPlayer rogue;
};
} // namespace

// The raw player claims to the host that it hosts the session with the host's two
// callers. The session's first host never meets another host (its players never
// lost it), and a host that took over meets none among its own players: each
// closes the connection at the claim, gives no challenge, splits nothing and tells
// nobody that anyone left.
TEST(PeerClaims, AHostTakesNoAnnouncementFromItsOwnPlayer)
{
    for (const bool took_over : {false, true}) {
        SCOPED_TRACE(took_over ? "a host that took over" : "the session's first host");
        Session session;
        XCPeerDP* host = &session.host;
        Recorder* heard_host = &session.heard_host;
        std::vector<PeerPlayer> players = {{2, "Alpha"}, {3, "Bravo"}};
        std::vector<Recorder*> others = {&session.heard_alpha, &session.heard_bravo};
        RawPlayer rogue_again;
        if (took_over) {
            // Alpha takes over; the raw player joins it afresh and claims Bravo.
            session.host.Close();
            ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1, kMigrated));
            ASSERT_TRUE(session.heard_bravo.WaitCount(Heard::kHostChanged, 1, kMigrated));
            ASSERT_TRUE(session.alpha.IsHosting());
            ASSERT_TRUE(rogue_again.Join(session.alpha.Port()));
            ASSERT_TRUE(session.heard_bravo.WaitCount(Heard::kJoined, 4));
            host = &session.alpha;
            heard_host = &session.heard_alpha;
            players = {{3, "Bravo"}};
            others = {&session.heard_bravo};
        }
        RawPlayer& rogue = took_over ? rogue_again : session.rogue;
        const size_t left_before = heard_host->Count(Heard::kLeft);
        const std::string refusal =
            took_over ? ", a player of this host, refused" : " to the session's first host, refused";
        const size_t logged = LogLines("announcement of player " + std::to_string(rogue.id) + refusal);

        const std::unique_ptr<RawLink> link = rogue.Announce(host->Port(), host->LocalId(), players);
        ASSERT_TRUE(PumpUntil([&] { return link->Closed(); })) << "the claim was taken";
        EXPECT_TRUE(link->Frames().empty()) << "answered with a challenge or an announcement";
        EXPECT_EQ(LogLines("announcement of player " + std::to_string(rogue.id) + refusal), logged + 1);

        if (took_over) {
            ASSERT_TRUE(session.bravo.SendText(0, "settled"));
            ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kReceived, 1));
        } else {
            ASSERT_TRUE(session.Settled("settled"));
        }
        EXPECT_EQ(heard_host->Count(Heard::kSplit), 0u);
        EXPECT_EQ(heard_host->Count(Heard::kLeft), left_before);
        for (Recorder* heard : others)
            EXPECT_EQ(heard->Count(Heard::kSplit), 0u);
        EXPECT_TRUE(host->IsHosting());
    }
}

// While their host plays on, the raw player tells each caller, proven with its own
// key, that it hosts the session. When the host then goes, the callers go to the
// player of the lowest id, Alpha, and never return to the raw player; each says in
// its log why it did not follow the announcement.
TEST(PeerClaims, CallersFollowNoAnnouncementMadeWhileTheirHostPlaysOn)
{
    Session session;
    const size_t logged = LogLines("player 4: announced that it hosts; not followed while player 2");
    std::vector<std::unique_ptr<RawLink>> links;
    for (XCPeerDP* caller : {&session.alpha, &session.bravo})
        links.push_back(
            session.rogue.Announce(caller->Port(), caller->LocalId(), {{2, "Alpha"}, {3, "Bravo"}}));
    // Each caller checked the proof: its challenge came and the claim was proven.
    for (const auto& link : links)
        ASSERT_TRUE(link->WaitFrame(PeerFrameType::kChallenge)) << "the claim was closed";
    ASSERT_TRUE(session.Settled("proven"));
    EXPECT_TRUE(session.alpha.SendText(1, "c still here"));
    ASSERT_TRUE(session.heard_host.WaitCount(Heard::kReceived, 2)) << "the host plays on";
    for (const auto& link : links)
        EXPECT_FALSE(link->Closed()) << "an announcement is kept until the host goes";

    session.host.Close();
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1, kMigrated));
    ASSERT_TRUE(session.heard_bravo.WaitCount(Heard::kHostChanged, 1, kMigrated));
    EXPECT_TRUE(session.alpha.IsHosting());
    EXPECT_EQ(session.bravo.HostId(), 2u);
    for (const Heard& change : session.heard_bravo.Of(Heard::kHostChanged))
        EXPECT_EQ(change.host, 2u);
    for (const auto& link : links)
        EXPECT_FALSE(HelloCame(*link, PeerHelloKind::kReturn)) << "a caller returned to the raw player";
    EXPECT_EQ(LogLines("player 4: announced that it hosts; not followed while player 2"), logged + 2);
}

// Joins with a key that makes no pair key with anyone (zero, or another point of
// small order, in any of its forms) or with another player's key are refused in
// words the caller shows, each with one line in the log and none of the key; the
// players hear of no one. Each comes from an address of its own, so that no line
// of another attempt holds its line back.
TEST(PeerClaims, AJoinWithAKeyThatCannotProveOrIsAnotherPlayersIsRefusedInWords)
{
    XCPeerDP host(kBreviskAppId), alpha(kBreviskAppId);
    Recorder heard_host(host), heard_alpha(alpha);
    ASSERT_TRUE(StartHost(host, "Host"));
    ASSERT_TRUE(Join(alpha, "Alpha", Address(host)));
    RawPlayer probe;
    ASSERT_TRUE(probe.Join(host.Port()));
    ASSERT_TRUE(heard_alpha.WaitCount(Heard::kJoined, 2));
    const auto key = [](const char* hex) {
        PeerPublicKey out{};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
        return out;
    };
    struct Case {
        const char* name;
        PeerPublicKey key;
        bool taken; // another player's key
    };
    const std::vector<Case> cases = {
        {"zero", PeerPublicKey{}, false},
        {"one", key("0100000000000000000000000000000000000000000000000000000000000000"), false},
        {"a point of order 8", key("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"),
         false},
        {"the other point of order 8",
         key("5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157"), false},
        {"p - 1", key("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), false},
        {"p", key("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), false},
        {"p + 1", key("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"), false},
        {"zero with the top bit set", key("0000000000000000000000000000000000000000000000000000000000000080"),
         false},
        {"the host's key", probe.keys[1], true},
        {"Alpha's key", probe.keys[2], true},
        {"the key of a raw player that joined", probe.Public(), true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string from = "127.0.0." + std::to_string(20 + i);
        const size_t joined = heard_alpha.Count(Heard::kJoined);
        RawPlayer rogue;
        EXPECT_FALSE(rogue.Join(host.Port(), c.key, QHostAddress(QString::fromStdString(from))));
        ASSERT_TRUE(rogue.refused);
        const std::string expected =
            c.taken ? "Another player in this battle has this game's key: call again for a new one."
                    : "This game's key cannot prove who it is: call again for a new one.";
        EXPECT_EQ(rogue.refused->reason, expected);
        EXPECT_EQ(LogLines(c.taken ? "join refused: its key is another player's"
                                   : "join refused: its key makes no pair key",
                           from + ":"),
                  1u);
        EXPECT_EQ(LogLines("join refused", from + ":"), 1u);
        EXPECT_EQ(heard_alpha.Count(Heard::kJoined), joined) << "announced to the players";
    }
    EXPECT_EQ(heard_host.Count(Heard::kJoined), 2u) << "Alpha and the raw player with a key of its own";
}
