// What a rogue or broken peer may do to the host, or a host to its caller: each
// breach is refused or cut off and logged, and the other players play on. The
// rogues are raw sockets in this process; the player who plays on is a kdx_peer
// process.
#include "PeerTestSupport.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <iterator>
#include <memory>

using namespace peertest;

namespace
{
std::string Hello(const std::string& name, const PeerAppId& app = kBreviskAppId)
{
    PeerHello hello;
    hello.app = app;
    hello.name = name;
    hello.key = FreshKey();
    return EncodeHello(hello);
}

// A hello whose name is one byte over the cap (the encoder would cut it).
std::string HelloWithLongName()
{
    std::string body = Hello("").substr(5);
    body.back() = static_cast<char>(kPeerMaxName + 1);
    body.append(kPeerMaxName + 1, 'n');
    return EncodeFrame(PeerFrameType::kHello, body);
}

std::unique_ptr<QTcpSocket> Raw(const XCPeerDP& host, const std::string& bytes, bool small_window = false)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, host.Port());
    EXPECT_TRUE(socket->waitForConnected(3000));
    // A peer that does not read: Qt takes no more than a little from the system,
    // whose window for it stays small.
    if (small_window) {
        socket->setReadBufferSize(4096);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    }
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket->waitForBytesWritten(3000);
    return socket;
}

// The next frame the raw socket reads, waiting at most `milliseconds`.
std::optional<PeerFrameReader::Frame> ReadFrame(QTcpSocket& socket, PeerFrameReader& reader, int milliseconds = 3000)
{
    PeerFrameReader::Frame frame;
    QElapsedTimer clock;
    clock.start();
    while (reader.Next(frame) != PeerFrameReader::Result::kFrame) {
        if (clock.elapsed() > milliseconds ||
            (!socket.waitForReadyRead(50) && socket.state() != QTcpSocket::ConnectedState))
            return std::nullopt;
        const QByteArray bytes = socket.readAll();
        reader.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return frame;
}

bool ClosedByHost(QTcpSocket& socket)
{
    return socket.state() == QTcpSocket::UnconnectedState || socket.waitForDisconnected(4000);
}

// Alpha, a kdx_peer, calls the host and becomes player 2.
void CallAlpha(PeerProcess& alpha, const XCPeerDP& host)
{
    alpha.Tell("call " + Address(host) + " Alpha");
    ASSERT_FALSE(alpha.WaitFor("connected 2").empty());
}

// A raw player of the name that the host has welcomed; null (and a failure) when
// the host sent anything else.
std::unique_ptr<QTcpSocket> Welcomed(const XCPeerDP& host, const std::string& name)
{
    auto socket = Raw(host, Hello(name));
    PeerFrameReader reader;
    const auto welcome = ReadFrame(*socket, reader);
    const bool welcomed = welcome && welcome->type == PeerFrameType::kWelcome;
    EXPECT_TRUE(welcomed) << name;
    return welcomed ? std::move(socket) : nullptr;
}

// Alpha still plays: a text of its reaches the host.
bool AlphaStillHeard(PeerProcess& alpha, Recorder& heard)
{
    alpha.Tell("send 1 still here");
    return PumpUntil([&] {
        for (const Heard& one : heard.Of(Heard::kReceived))
            if (one.id == 2 && one.text == std::string("still here\0", 11))
                return true;
        return false;
    });
}
} // namespace

TEST(PeerCaps, EachBreachIsCutOffAndLoggedAndTheOthersPlayOn)
{
    PeerOptions options = FastOptions();
    options.hello_ms = 400;
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host", options));
    PeerProcess alpha;
    ASSERT_NO_FATAL_FAILURE(CallAlpha(alpha, host));

    PeerAppId other = kBreviskAppId;
    other[3] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"oversized frame", Hello("Big") + std::string("\x04\x00\x00\x01\x06", 5), "frame of 67108865 bytes"},
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "frame of 1195725856 bytes"},
        {"another application", Hello("Other", other), "hello of another application"},
        {"no hello", "", "no hello within the time limit"},
        {"over-long name", HelloWithLongName(), "damaged hello or a name over 79 bytes"},
        {"data before the hello", EncodeData({0, 0, "x"}), "first frame is not a hello"},
        {"unknown frame", Hello("Odd") + EncodeFrame(static_cast<PeerFrameType>(99), "?"),
         "unexpected or damaged frame of type 99"},
        {"a second hello", Hello("Twice") + Hello("Twice"), "unexpected or damaged frame of type 1"},
    };
    for (const Case& c : cases) {
        auto rogue = Raw(host, c.bytes);
        EXPECT_TRUE(ClosedByHost(*rogue)) << c.what;
        EXPECT_TRUE(PumpUntil([&] { return ErrorLog().find(c.logged) != std::string::npos; }, 3000)) << c.what;
    }

    // A full session: the host, Alpha and fourteen more; the seventeenth is refused.
    std::vector<std::unique_ptr<QTcpSocket>> players;
    for (int i = 0; i < kPeerMaxPlayers - 2; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        players.push_back(Welcomed(host, name));
        ASSERT_TRUE(players.back()) << i;
    }
    auto seventeenth = Raw(host, Hello("Late"));
    PeerFrameReader reader;
    const auto refused = ReadFrame(*seventeenth, reader);
    ASSERT_TRUE(refused && refused->type == PeerFrameType::kRefused);
    PeerRefused why;
    ASSERT_TRUE(ParseRefused(refused->body, why));
    EXPECT_EQ(why.reason, "the session is full");
    EXPECT_EQ(why.code, kPeerFail);
    EXPECT_TRUE(ClosedByHost(*seventeenth));

    // A text without its zero byte, claiming to come from the host: it arrives
    // terminated and stamped with the connection it came on.
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, kPeerMaxPlayers - 1 + 3));
    const std::string forged = EncodeData({1, 0, "abc"});
    players.back()->write(forged.data(), static_cast<qint64>(forged.size()));
    players.back()->waitForBytesWritten(1000);
    EXPECT_EQ(alpha.WaitFor("received"), "received " + std::to_string(heard.Of(Heard::kJoined).back().id) + " 4 abc");
    EXPECT_TRUE(PumpUntil([] { return ErrorLog().find("data without its zero byte") != std::string::npos; }));

    EXPECT_TRUE(AlphaStillHeard(alpha, heard));
}

TEST(PeerCaps, PeerThatDoesNotReadIsCutOffAndTheHostStillGetsEverything)
{
    PeerOptions options = FastOptions();
    options.max_unread = 1 << 20;
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host", options));
    PeerProcess alpha;
    ASSERT_NO_FATAL_FAILURE(CallAlpha(alpha, host));
    auto sleeper = Raw(host, Hello("Sleeper"), true); // never reads
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 2));

    alpha.Tell("quiet");
    constexpr int kCount = 48;
    alpha.Tell("flood 0 " + std::to_string(kCount) + " 1000000");
    // The host's game takes nothing until the session has stopped reading at the
    // cap; then it takes everything, and nothing is lost.
    ASSERT_TRUE(PollUntil([&] { return host.ReadingPaused(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, kCount, 20000));
    EXPECT_FALSE(host.ReadingPaused());
    for (const Heard& one : heard.Of(Heard::kReceived))
        ASSERT_EQ(one.text.size(), 1000000u);
    ASSERT_TRUE(heard.WaitCount(Heard::kLeft, 1));
    EXPECT_EQ(heard.Of(Heard::kLeft)[0].text, "Sleeper");
    EXPECT_NE(ErrorLog().find("more unread bytes than the cap"), std::string::npos);
}

// A frame begun that stalls closes its connection once the bound passes; a player
// that sent nothing since it joined gives its place to a join to a full session.
TEST(PeerCaps, StalledFramesAndSilentPlayersDoNotHoldTheirPlaces)
{
    PeerOptions options = FastOptions();
    options.frame_ms = 300;
    options.join_ms = 0;
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host", options));
    auto stalled = Raw(host, Hello("Slow") + EncodeData({0, 1, "begun"}).substr(0, 8));
    EXPECT_TRUE(ClosedByHost(*stalled));
    EXPECT_TRUE(
        PumpUntil([] { return ErrorLog().find("a frame begun and not finished") != std::string::npos; }));

    std::vector<std::unique_ptr<QTcpSocket>> players;
    for (int i = 0; i < kPeerMaxPlayers - 1; ++i) {
        std::string name = "P";  // built by appending: GCC 12 warns wrongly on "P" + std::string
        name += std::to_string(i);
        players.push_back(Welcomed(host, name));
        ASSERT_TRUE(players.back()) << i;
    }
    // One of them speaks; a newcomer takes the place of the first silent one.
    const std::string spoken = EncodeData({0, 1, std::string("hi", 3)});
    players[0]->write(spoken.data(), static_cast<qint64>(spoken.size()));
    players[0]->waitForBytesWritten(1000);
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, 1));
    auto late = Welcomed(host, "Late");
    ASSERT_TRUE(late);
    EXPECT_TRUE(ClosedByHost(*players[1]));
    EXPECT_EQ(players[0]->state(), QTcpSocket::ConnectedState);
}

// A player that floods while the host's game is busy fills no more than its share
// of the received queue: another player's message waits behind that share at
// most, not behind the flood, and nothing of the flood is lost.
TEST(PeerCaps, AFloodingPlayerDelaysTheOthersByItsShareAtMost)
{
    PeerOptions options = FastOptions();
    options.messages_a_second = 0; // the flood is not cut off here
    XCPeerDP host(kBreviskAppId);
    ASSERT_TRUE(StartHost(host, "Host", options));
    size_t told = 0;
    QObject::connect(&host, &XCPeerDP::MessageReceived, [&told] { ++told; });
    PeerProcess alpha;
    ASSERT_NO_FATAL_FAILURE(CallAlpha(alpha, host));
    auto flooder = Welcomed(host, "Flood");
    ASSERT_TRUE(flooder);

    constexpr size_t kFlood = 5 * kPeerShareMessages;
    const std::string frames = Repeated(EncodeData({0, 1, std::string("x", 2)}), kFlood);
    flooder->write(frames.data(), static_cast<qint64>(frames.size()));
    // The flood is coming in before Alpha speaks; the game takes nothing yet.
    ASSERT_TRUE(PumpUntil([&] { return told >= kPeerShareMessages / 2; }, 20000));
    alpha.Tell("send 1 hi");
    ASSERT_TRUE(PumpUntil([&] { return told > kPeerShareMessages; }, 20000));
    size_t before = 0;
    size_t flood = 0;
    bool found = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            while (const auto message = host.GetReceived()) {
                if (message->sender == 2) {
                    EXPECT_EQ(message->text, std::string("hi\0", 3));
                    found = true;
                } else {
                    ++flood;
                    before += found ? 0 : 1;
                }
            }
            return found && flood == kFlood;
        },
        30000))
        << flood << " of the flood, Alpha's text " << (found ? "taken" : "not taken");
    EXPECT_LE(before, kPeerShareMessages);
}

// A player whose messages come far faster than a game sends them is cut off, and
// the log tells it once; the others play on.
TEST(PeerCaps, APlayerFarBeyondAGamesRateIsCutOffAndLoggedOnce)
{
    PeerOptions options = FastOptions();
    options.message_burst = 100;
    options.messages_a_second = 100;
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host", options));
    PeerProcess alpha;
    ASSERT_NO_FATAL_FAILURE(CallAlpha(alpha, host));
    auto flooder = Welcomed(host, "Flood");
    ASSERT_TRUE(flooder);
    const std::string frames = Repeated(EncodeData({0, 1, std::string("x", 2)}), 20000);
    flooder->write(frames.data(), static_cast<qint64>(frames.size()));
    EXPECT_TRUE(ClosedByHost(*flooder));
    ASSERT_TRUE(heard.WaitCount(Heard::kLeft, 1));
    EXPECT_EQ(heard.Of(Heard::kLeft)[0].text, "Flood");
    EXPECT_LT(heard.Count(Heard::kReceived), 20000u);
    const std::string cut = "player 3: cut off: more messages a second than a game sends";
    ASSERT_TRUE(PumpUntil([&] { return ErrorLog().find(cut) != std::string::npos; }));
    const std::string log = ErrorLog();
    EXPECT_EQ(log.find(cut), log.rfind(cut)) << "logged once";

    EXPECT_TRUE(AlphaStillHeard(alpha, heard));
}

// A caller's message for another caller alone: only a chat line goes on. A move,
// a phase end or a whole battle would be played there alone, never taken by the
// host's game: the host drops it and logs the sender and the kind, never the
// text. What a caller addresses to the host itself reaches the host's game.
TEST(PeerCaps, OnlyChatGoesFromOneCallerToAnotherAlone)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host"));
    PeerProcess alpha;
    ASSERT_NO_FATAL_FAILURE(CallAlpha(alpha, host));
    auto rogue = Welcomed(host, "Rogue"); // player 3
    ASSERT_TRUE(rogue);
    ASSERT_FALSE(alpha.WaitFor("joined 3").empty());

    struct Case {
        uint32_t addressee;
        std::string text;
        const char* refused_kind; // as the host's log names it; null: it goes on
    };
    const Case cases[] = {
        {2, "x11 10 secret-state 11 9 secret-state", "x"},
        {2, "p0 1 0 0", "p"},
        {2, "s0 7\nsecret-battle", "s"},
        {2, "\x1b]0;secret\x07", "0x1b"},
        {2, "c10(Rogue): for Alpha alone", nullptr},
        {1, "S", nullptr},
    };
    // Last, a line for every player: the host's game relays it after anything that
    // went on to Alpha at once.
    const std::string last = "c00(Rogue): last";
    std::string frames;
    std::vector<std::string> for_alpha, for_host;
    for (const Case& c : cases) {
        frames += EncodeData({0, c.addressee, c.text + '\0'});
        if (c.refused_kind == nullptr && c.addressee == 2)
            for_alpha.push_back("received 3 " + std::to_string(c.text.size() + 1) + " " + c.text);
        if (c.refused_kind == nullptr && c.addressee == 1)
            for_host.push_back(c.text + '\0');
    }
    frames += EncodeData({0, 0, last + '\0'});
    for_alpha.push_back("received 3 " + std::to_string(last.size() + 1) + " " + last);
    for_host.push_back(last + '\0');
    rogue->write(frames.data(), static_cast<qint64>(frames.size()));
    rogue->waitForBytesWritten(1000);

    std::vector<std::string> at_alpha;
    do {
        at_alpha.push_back(alpha.WaitFor("received 3 "));
    } while (!at_alpha.back().empty() && at_alpha.back().find(last) == std::string::npos);
    EXPECT_EQ(at_alpha, for_alpha);
    std::vector<std::string> at_host;
    for (const Heard& one : heard.Of(Heard::kReceived))
        at_host.push_back(one.text);
    EXPECT_EQ(at_host, for_host) << "the host's game took none of the refused";

    const std::string log = ErrorLog();
    for (const Case& c : cases) {
        if (c.refused_kind) {
            EXPECT_NE(
                log.find("Peer session: player 3: a message of kind " + std::string(c.refused_kind) +
                         " for player 2 alone, dropped: only chat goes from one player to another alone"),
                std::string::npos)
                << c.refused_kind;
        }
    }
    EXPECT_EQ(log.find("secret"), std::string::npos) << "a refused text is never logged";
}

namespace
{
// A host of this process's own making on 127.0.0.1: it answers probes and welcomes
// one caller as player 2, with itself (1) and Other (3) already there, and then
// sends the caller whatever frames a test gives it.
class RawHost
{
  public:
    RawHost()
    {
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
            server_.close();
            if (server_.listen(QHostAddress::LocalHost, 0) &&
                probes_.bind(QHostAddress::LocalHost, server_.serverPort()))
                port = server_.serverPort();
        }
    }
    // Answers probes until a caller connects, takes its hello and welcomes it.
    bool Welcome()
    {
        const bool connected = PumpUntil([&] {
            while (probes_.hasPendingDatagrams()) {
                const QNetworkDatagram probe = probes_.receiveDatagram();
                const std::string bytes = probe.data().toStdString();
                if (IsProbe(bytes, kBreviskAppId))
                    probes_.writeDatagram(probe.makeReply(QByteArray::fromStdString(
                        EncodeAnswer({kBreviskAppId, {}, port, "Brevisk"}, bytes.size()))));
            }
            return server_.hasPendingConnections();
        });
        if (!connected)
            return false;
        caller_.reset(server_.nextPendingConnection());
        const auto hello = ReadFrame(*caller_, reader_);
        if (!hello || hello->type != PeerFrameType::kHello)
            return false;
        PeerWelcome welcome;
        welcome.your_id = 2;
        welcome.host_id = 1;
        welcome.session_port = port;
        welcome.peers = {{1, "Host", "127.0.0.1", port, {}}, {3, "Other", "127.0.0.1", 1, {}}};
        Send(EncodeWelcome(welcome));
        return true;
    }
    void Send(const std::string& bytes)
    {
        caller_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        caller_->waitForBytesWritten(1000);
    }

    uint16_t port = 0;

  private:
    QTcpServer server_;
    QUdpSocket probes_;
    std::unique_ptr<QTcpSocket> caller_;
    PeerFrameReader reader_;
};
} // namespace

// What another player addressed to this caller alone and the host did not relay
// (a host that passes such messages on): the caller plays a chat line of it, and
// drops and logs anything else. The host's own messages and those it relays (for
// every player) are played.
TEST(PeerCaps, ACallerPlaysNoBattleMessageThatCameByTheHostUnrelayed)
{
    RawHost host;
    ASSERT_NE(host.port, 0);
    QTemporaryDir logs;
    PeerProcess alpha;
    alpha.Tell("logs " + logs.path().toStdString());
    alpha.Tell("call 127.0.0.1:" + std::to_string(host.port) + " Alpha");
    ASSERT_TRUE(host.Welcome());
    ASSERT_FALSE(alpha.WaitFor("connected 2").empty());

    struct Case {
        uint32_t sender;
        uint32_t addressee;
        std::string text;
        bool played;
    };
    const Case cases[] = {
        {3, 2, "x11 10 secret-state 11 9 secret-state", false},
        {3, 2, "p0 1 0 0", false},
        {3, 2, "s0 7\nsecret-battle", false},
        {3, 2, "c10(Other): for Alpha alone", true},
        {3, 0, "p0 1 0 1", true},               // relayed by the host
        {1, 2, "s0 7 the host's battle", true}, // the host's own
    };
    std::string frames;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        frames += EncodeData({c.sender, c.addressee, c.text + '\0'});
        if (c.played)
            expected.push_back("received " + std::to_string(c.sender) + " " +
                               std::to_string(c.text.size() + 1) + " " + c.text);
    }
    frames += EncodeData({1, 0, std::string("c00(Host): last", 16)});
    expected.push_back("received 1 16 c00(Host): last");
    host.Send(frames);

    std::vector<std::string> received;
    do {
        received.push_back(alpha.WaitFor("received "));
    } while (!received.back().empty() && received.back().find("last") == std::string::npos);
    EXPECT_EQ(received, expected);

    std::string log;
    ASSERT_TRUE(PumpUntil([&] {
        std::ifstream in(logs.path().toStdString() + "/Logs/error.log");
        log.assign(std::istreambuf_iterator<char>(in), {});
        return log.find("kind s ") != std::string::npos;
    }));
    for (const char* kind : {"x", "p", "s"})
        EXPECT_NE(log.find(std::string("player 3: a message of kind ") + kind +
                           " for this player alone that the host did not relay, dropped"),
                  std::string::npos)
            << kind;
    EXPECT_EQ(log.find("secret"), std::string::npos);
}
