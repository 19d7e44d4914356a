// A new host and the players it has not yet taken back: how often it announces
// itself to them and for how long.
#include "HoldingRelay.h"
#include "PeerTestSupport.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

using namespace peertest;

namespace
{
// An old host in this process with Alpha (id 2) calling it directly and Bravo (id
// 3) through a relay at 127.0.0.3 that holds Bravo's end open when the host goes:
// the host sees Bravo at 127.0.0.3, where nobody listens on Bravo's port, so that
// a new host's announcements to Bravo go where the test says.
// Where Alpha cannot be reached at the address the host saw (`alpha_apart`), it
// calls through a relay at 127.0.0.4 that does not hold its end.
struct HeldBravo {
    explicit HeldBravo(const PeerOptions& options, bool alpha_apart = false)
    {
        EXPECT_TRUE(StartHost(old_host, "Old", options));
        relay = std::make_unique<HoldingRelay>(bravo_at, old_host.Port(), bravo_at);
        EXPECT_TRUE(relay->Listening());
        std::string alpha_calls = Address(old_host);
        if (alpha_apart) {
            const QHostAddress alpha_at("127.0.0.4");
            alpha_relay = std::make_unique<HoldingRelay>(alpha_at, old_host.Port(), alpha_at, false);
            EXPECT_TRUE(alpha_relay->Listening());
            alpha_calls = "127.0.0.4:" + std::to_string(old_host.Port());
        }
        for (auto [session, name, at] :
             {std::tuple{&alpha, "Alpha", alpha_calls},
              std::tuple{&bravo, "Bravo", "127.0.0.3:" + std::to_string(old_host.Port())}}) {
            EXPECT_TRUE(Join(*session, name, at, options));
        }
        EXPECT_EQ(alpha.LocalId(), 2u);
        EXPECT_EQ(bravo.LocalId(), 3u);
        EXPECT_TRUE(heard_alpha.WaitCount(Heard::kJoined, 2));
        EXPECT_TRUE(heard_bravo.WaitCount(Heard::kJoined, 2));
    }

    const QHostAddress bravo_at{"127.0.0.3"};
    XCPeerDP old_host{kBreviskAppId};
    std::unique_ptr<HoldingRelay> relay, alpha_relay;
    XCPeerDP alpha{kBreviskAppId}, bravo{kBreviskAppId};
    Recorder heard_alpha{alpha}, heard_bravo{bravo};
};

// How many announcements to one player the back-off allows within `window_ms` of
// the first: the first, then one after each wait, the waits doubling from
// `announce_ms` up to 30 times it.
int AnnouncementsAllowed(int announce_ms, qint64 window_ms)
{
    int allowed = 1;
    qint64 at = 0;
    for (int delay = announce_ms; allowed < kPeerMaxAnnouncements; ++allowed) {
        at += delay;
        if (at > window_ms)
            break;
        delay = std::min(delay * 2, announce_ms * kPeerMaxAnnounceDelays);
    }
    return allowed;
}
} // namespace

// A player's machine that has not come back to the new host may have something else
// at its address now (a program in no session, a restarted machine, a firewall)
// that takes the connection and closes it at once. The new host's announcements to
// it keep their back-off all the same, and stop after the bound.
TEST(PeerMigration, AnnouncementsToAnAddressThatTakesTheConnectionAndClosesItBackOffAndEnd)
{
    struct Case {
        const char* name;
        int announce_ms;
        qint64 window_ms; // the connections counted: within this of the first, or 0: all
    };
    for (const Case& c : {Case{"the waits double", 100, 2000}, Case{"the announcements end", 4, 0}}) {
        SCOPED_TRACE(c.name);
        PeerOptions options = FastOptions();
        options.return_ms = 500;
        options.announce_ms = c.announce_ms;
        HeldBravo session(options);

        // Where the host saw Bravo, a program takes each connection and closes it.
        QTcpServer closer;
        ASSERT_TRUE(closer.listen(session.bravo_at, session.bravo.Port()));
        QElapsedTimer clock;
        std::vector<qint64> taken;
        QObject::connect(&closer, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = closer.nextPendingConnection()) {
                if (taken.empty())
                    clock.start();
                taken.push_back(clock.elapsed());
                socket->close();
                socket->deleteLater();
            }
        });
        session.old_host.Close();
        ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1));
        ASSERT_TRUE(session.alpha.IsHosting());

        if (c.window_ms > 0) {
            PumpUntil([&] { return !taken.empty() && clock.elapsed() > c.window_ms; }, 8000);
            const auto within =
                std::count_if(taken.begin(), taken.end(), [&](qint64 at) { return at <= c.window_ms; });
            EXPECT_GE(within, 3) << "announced again";
            EXPECT_LE(within, AnnouncementsAllowed(c.announce_ms, c.window_ms))
                << "connections in " << c.window_ms << " ms";
        } else {
            const qint64 longest = c.announce_ms * kPeerMaxAnnounceDelays;
            PumpUntil([&] { return taken.size() >= static_cast<size_t>(kPeerMaxAnnouncements); }, 15000);
            // Twice the longest wait with none: the host has stopped.
            PumpUntil([&] { return !taken.empty() && clock.elapsed() > taken.back() + 2 * longest + 500; },
                      15000);
            EXPECT_EQ(taken.size(), static_cast<size_t>(kPeerMaxAnnouncements));
        }
        EXPECT_TRUE(session.alpha.IsHosting());
    }
}

namespace
{
// A program at an address the session connects to, which takes what comes and keeps
// the frames of its first connection; it answers a hello with a challenge of its
// own, as the player it pretends to be would.
class FrameRecorder
{
  public:
    FrameRecorder(const QHostAddress& address, uint16_t port)
    {
        EXPECT_TRUE(server_.listen(address, port));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                if (first_) {
                    socket->close();
                    socket->deleteLater();
                    continue;
                }
                first_ = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, [this] { Read(); });
            }
        });
    }
    // The frames it was sent, whole, in order.
    const std::vector<std::string>& Frames() const { return frames_; }
    bool HasHello() const
    {
        return std::any_of(frames_.begin(), frames_.end(),
                           [](const std::string& frame) { return frame[4] == char(PeerFrameType::kHello); });
    }

  private:
    void Read()
    {
        const QByteArray bytes = first_->readAll();
        reader_.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
        PeerFrameReader::Frame frame;
        while (reader_.Next(frame) == PeerFrameReader::Result::kFrame) {
            frames_.push_back(EncodeFrame(frame.type, frame.body));
            if (frame.type == PeerFrameType::kHello && !challenged_) {
                challenged_ = true;
                const std::string challenge = EncodeFrame(PeerFrameType::kChallenge, std::string(32, 'c'));
                first_->write(challenge.data(), static_cast<qint64>(challenge.size()));
            }
        }
    }

    QTcpServer server_;
    QTcpSocket* first_ = nullptr;
    PeerFrameReader reader_;
    bool challenged_ = false;
    std::vector<std::string> frames_;
};
} // namespace

// Whatever now listens where an absent player was (here a program that also
// challenges, as that player would) records the new host's announcement and sends
// it to another player of the session that has not yet learned that its host went
// (and cannot be reached where the host saw it). That player finds no proof in it
// over a challenge of its own and drops it; when it learns, it returns to the new
// host, never over the recorded announcement: nothing it sends there could be
// taken for it.
TEST(PeerMigration, ARecordedAnnouncementSentAgainToAPlayerCapturesNobody)
{
    PeerOptions options = FastOptions();
    options.return_ms = 800;
    options.hello_ms = 1000;
    HeldBravo session(options);
    XCPeerDP charlie(kBreviskAppId);
    Recorder heard_charlie(charlie);
    ASSERT_TRUE(Join(charlie, "Charlie", "127.0.0.3:" + std::to_string(session.old_host.Port()), options));
    ASSERT_EQ(charlie.LocalId(), 4u);
    for (Recorder* heard : {&session.heard_alpha, &heard_charlie})
        ASSERT_TRUE(heard->WaitCount(Heard::kJoined, 3));
    FrameRecorder recorder(session.bravo_at, session.bravo.Port());

    session.old_host.Close();
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1));
    ASSERT_TRUE(PumpUntil([&] { return recorder.HasHello(); }));
    // What the new host proved, if anything, is in by now.
    PumpUntil([&] { return recorder.Frames().size() >= 2; }, 1000);

    QTcpSocket replay;
    replay.connectToHost(QHostAddress::LocalHost, charlie.Port());
    ASSERT_TRUE(replay.waitForConnected(3000));
    for (const std::string& frame : recorder.Frames())
        replay.write(frame.data(), static_cast<qint64>(frame.size()));
    PeerFrameReader answers;
    std::vector<PeerFrameType> answered;
    const auto read = [&] {
        const QByteArray bytes = replay.readAll();
        answers.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
        PeerFrameReader::Frame frame;
        while (answers.Next(frame) == PeerFrameReader::Result::kFrame)
            answered.push_back(frame.type);
    };
    QObject::connect(&replay, &QTcpSocket::readyRead, read);
    EXPECT_TRUE(PumpUntil([&] { return replay.state() == QAbstractSocket::UnconnectedState; }, 4000))
        << "the replay is dropped";
    EXPECT_NE(ErrorLog().find("announcement of player 2 not proven"), std::string::npos);

    // Charlie learns that its host went, and returns to the new host.
    session.relay->Release();
    ASSERT_TRUE(heard_charlie.WaitCount(Heard::kHostChanged, 1));
    EXPECT_FALSE(charlie.IsHosting());
    EXPECT_EQ(charlie.HostId(), 2u);
    read();
    EXPECT_EQ(std::count(answered.begin(), answered.end(), PeerFrameType::kHello), 0)
        << "Charlie said hello over the replay";
}

namespace
{
// The same, with Charlie (id 4), who calls the old host directly.
struct HeldBravoAndCharlie : HeldBravo {
    explicit HeldBravoAndCharlie(const PeerOptions& options) : HeldBravo(options)
    {
        EXPECT_TRUE(Join(charlie, "Charlie", Address(old_host), options));
        EXPECT_EQ(charlie.LocalId(), 4u);
        for (Recorder* heard : {&heard_alpha, &heard_bravo})
            EXPECT_TRUE(heard->WaitCount(Heard::kJoined, 3));
    }
    XCPeerDP charlie{kBreviskAppId};
    Recorder heard_charlie{charlie};
};
} // namespace

// A chat line sent while its sender has not yet learned that its host went goes
// into a connection nobody reads. Once the sender is in a session again the line
// reaches its players; where it takes over and nobody comes back to it, or the one
// player it was for was the host that went, the game is told whom it missed.
TEST(PeerMigration, AChatLineSentBeforeItsSenderLearnsThatTheHostWentIsDeliveredOrToldUndelivered)
{
    struct Case {
        const char* name;
        bool alone;         // the sender takes over alone, else it comes back to Alpha
        uint32_t addressee; // 0: every player; 1: the old host alone (its only side-mate)
        const char* missed; // whom it is told the line missed ("": nobody had it)
    };
    for (const Case& c :
         {Case{"comes back to the new host", false, 0, nullptr}, Case{"takes over alone", true, 0, ""},
          Case{"comes back, a line for the host alone", false, 1, " missed Old"},
          Case{"takes over alone, a line for the host alone", true, 1, " missed Old"}}) {
        SCOPED_TRACE(c.name);
        const std::string line =
            std::string(c.addressee ? "c10(Bravo): are you there?" : "c00Bravo: are you there?");
        PeerOptions options = FastOptions();
        options.return_ms = 600;
        HeldBravo session(options, c.alone);
        session.old_host.Close();
        ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1));
        ASSERT_TRUE(PumpUntil([&] { return session.relay->Held() == 1; }));
        ASSERT_TRUE(session.bravo.SendText(c.addressee, line));
        ASSERT_TRUE(PumpUntil([&] { return session.relay->LostBytes() > 0; })) << "sent into the gap";

        session.relay->Release();
        ASSERT_TRUE(session.heard_bravo.WaitCount(Heard::kHostChanged, 1));
        EXPECT_EQ(session.bravo.IsHosting(), c.alone);
        if (c.missed) {
            ASSERT_TRUE(session.heard_bravo.WaitCount(Heard::kUndelivered, 1));
            EXPECT_EQ(session.heard_bravo.Of(Heard::kUndelivered)[0].text, line + c.missed);
            EXPECT_EQ(session.heard_alpha.Count(Heard::kReceived), 0u);
        } else {
            EXPECT_EQ(session.bravo.HostId(), 2u);
            ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kReceived, 1));
            EXPECT_EQ(session.heard_alpha.Of(Heard::kReceived)[0].id, 3u);
            EXPECT_EQ(session.heard_alpha.Of(Heard::kReceived)[0].text, line + '\0');
            EXPECT_EQ(session.heard_bravo.Count(Heard::kUndelivered), 0u);
        }
        // A line sent once the session stands again goes straight on, or is told at once.
        const size_t received = session.heard_alpha.Count(Heard::kReceived);
        ASSERT_TRUE(session.bravo.SendText(0, "c00Bravo: again"));
        if (c.alone) {
            EXPECT_TRUE(session.heard_bravo.WaitCount(Heard::kUndelivered, 2));
        } else {
            ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kReceived, received + 1));
            EXPECT_EQ(session.heard_alpha.Of(Heard::kReceived).back().text,
                      std::string("c00Bravo: again") + '\0');
        }
    }
}

// The player who takes over sends two lines to every player before its game learns
// that it hosts: Charlie, who came back in time, has them; Bravo, who learns that
// the host went only after the wait, cannot, and the sender is told so.
TEST(PeerMigration, ChatLinesOfTheNewHostThatMissAPlayerWhoComesBackLateAreToldUndelivered)
{
    const PeerOptions options = FastOptions();
    HeldBravoAndCharlie session(options);
    ASSERT_EQ(session.charlie.LocalId(), 4u);
    XCPeerDP& charlie = session.charlie;
    Recorder& heard_charlie = session.heard_charlie;

    session.old_host.Close();
    const std::vector<std::string> lines = {"c00Alpha: who is here?", "c00Alpha: Charlie?"};
    for (const std::string& line : lines)
        ASSERT_TRUE(session.alpha.SendText(0, line));
    // Alpha waits for Bravo for the whole of its wait.
    ASSERT_TRUE(heard_charlie.WaitCount(Heard::kHostChanged, 1, 3 * options.return_ms));
    EXPECT_EQ(charlie.HostId(), 2u);
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1));
    ASSERT_TRUE(heard_charlie.WaitCount(Heard::kReceived, 2));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(heard_charlie.Of(Heard::kReceived)[i].id, 2u);
        EXPECT_EQ(heard_charlie.Of(Heard::kReceived)[i].text, lines[i] + '\0');
    }
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kUndelivered, 2));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(session.heard_alpha.Of(Heard::kUndelivered)[i].text, lines[i] + " missed Bravo");

    // Bravo comes back later; what Alpha says now reaches him.
    session.relay->Release();
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kJoined, 4));
    ASSERT_TRUE(session.alpha.SendText(0, "c00Alpha: welcome back"));
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<Heard> got = session.heard_bravo.Of(Heard::kReceived);
        return !got.empty() && got.back().text == std::string("c00Alpha: welcome back") + '\0';
    }));
    EXPECT_EQ(session.heard_alpha.Count(Heard::kUndelivered), 2u);
}

// Charlie sends a line to every player and one to Bravo alone just as the host
// goes; they reach Alpha, who takes over, while it still waits for Bravo, who
// learns only after the wait that the host went. Neither reaches Bravo, and
// Charlie is told so, once each, naming him; Bravo, who comes back later, never
// gets them.
TEST(PeerMigration, ACallersChatLinesThatANewHostTakesWhileItTakesOverAndThatMissALatePlayerAreToldToHim)
{
    const PeerOptions options = FastOptions();
    HeldBravoAndCharlie session(options);

    session.old_host.Close();
    struct Line {
        uint32_t addressee; // 0: every player
        std::string text;
    };
    const std::vector<Line> lines = {{0, "c00Charlie: who is here?"},
                                     {3, "c10(Charlie): Bravo, are you there?"}};
    for (const Line& line : lines)
        ASSERT_TRUE(session.charlie.SendText(line.addressee, line.text));
    ASSERT_TRUE(session.heard_charlie.WaitCount(Heard::kHostChanged, 1, 3 * options.return_ms));
    ASSERT_EQ(session.charlie.HostId(), 2u);
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kReceived, 1));
    EXPECT_EQ(session.heard_alpha.Of(Heard::kReceived)[0].text, lines[0].text + '\0');
    EXPECT_FALSE(session.heard_alpha.Of(Heard::kReceived)[0].hosting) << "taken while Alpha took over";
    ASSERT_TRUE(session.heard_charlie.WaitCount(Heard::kUndelivered, lines.size()));
    std::vector<std::string> told;
    for (const Heard& one : session.heard_charlie.Of(Heard::kUndelivered))
        told.push_back(one.text);
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told,
              (std::vector<std::string>{lines[0].text + " missed Bravo", lines[1].text + " missed Bravo"}));

    // Bravo comes back; what Charlie says now reaches him, and the two lines never do.
    session.relay->Release();
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kJoined, 4));
    const std::string after = std::string("c00Charlie: welcome back") + '\0';
    ASSERT_TRUE(session.charlie.SendText(0, after));
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<Heard> got = session.heard_bravo.Of(Heard::kReceived);
        return !got.empty() && got.back().text == after;
    }));
    for (const Heard& got : session.heard_bravo.Of(Heard::kReceived))
        for (const Line& line : lines)
            EXPECT_NE(got.text, line.text + '\0');
    EXPECT_EQ(session.heard_charlie.Count(Heard::kUndelivered), lines.size());
}

// A host acknowledges a chat line only once its game took it. A host that goes
// before leaves the line with its sender, which sends it to the next host; one
// that took it (and relayed it) does not have it sent again.
TEST(PeerMigration, AChatLineTheHostWentBeforeTakingIsSentToTheNextHostAndOneItTookIsNot)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the host took the line" : "the host went before taking it");
        const PeerOptions options = FastOptions();
        XCPeerDP old_host(kBreviskAppId), alpha(kBreviskAppId), bravo(kBreviskAppId);
        ASSERT_TRUE(StartHost(old_host, "Old", options));
        Recorder heard_alpha(alpha), heard_bravo(bravo);
        ASSERT_TRUE(Join(alpha, "Alpha", Address(old_host), options));
        ASSERT_TRUE(Join(bravo, "Bravo", Address(old_host), options));
        ASSERT_EQ(bravo.LocalId(), 3u);
        // Alpha knows Bravo before the host goes: a return of a player it has not yet
        // been told of is refused, and Bravo would take over and Alpha give way to it.
        ASSERT_TRUE(heard_alpha.WaitCount(Heard::kJoined, 2));
        // The old host's game: it takes the line (relaying it) only when asked to.
        size_t arrived = 0;
        QObject::connect(&old_host, &XCPeerDP::MessageReceived, [&] {
            ++arrived;
            if (!taken)
                return;
            const std::optional<PeerMessage> message = old_host.GetReceived();
            ASSERT_TRUE(message);
            old_host.RelayText(message->sender, message->text);
            old_host.Taken(*message);
        });
        const std::string line = std::string("c00Bravo: hold on") + '\0';
        ASSERT_TRUE(bravo.SendText(0, line));
        ASSERT_TRUE(PumpUntil([&] { return arrived == 1; }));
        // A text of the host's after it: whatever the host sent Bravo before has come.
        ASSERT_TRUE(old_host.SendText(3, "c00Old: noted"));
        ASSERT_TRUE(heard_bravo.WaitCount(Heard::kReceived, 1));

        old_host.Close();
        ASSERT_TRUE(heard_alpha.WaitCount(Heard::kHostChanged, 1));
        ASSERT_TRUE(heard_bravo.WaitCount(Heard::kHostChanged, 1));
        EXPECT_EQ(bravo.HostId(), 2u);
        const std::string after = std::string("c00Bravo: after") + '\0';
        ASSERT_TRUE(bravo.SendText(0, after));
        ASSERT_TRUE(PumpUntil([&] {
            const std::vector<Heard> got = heard_alpha.Of(Heard::kReceived);
            return !got.empty() && got.back().text == after;
        }));
        const std::vector<Heard> got = heard_alpha.Of(Heard::kReceived);
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const Heard& one) { return one.text == line; }),
                  1)
            << "the line reaches Alpha once";
    }
}

// Two players take over, each unable to reach the other, and each gets players of
// its own: Charlie comes back to Alpha; Bravo, who learns last, takes over, and
// Echo calls it. When the two hosts reach each other they stay apart, and every
// player is told that the session split and who plays on in the other game.
TEST(PeerMigration, TwoHostsWithPlayersStayApartAndEveryPlayerIsToldWhoPlaysInTheOtherGame)
{
    PeerOptions options = FastOptions();
    options.return_ms = 600;
    options.announce_ms = 100;
    HeldBravo session(options, true);
    const QHostAddress charlie_at("127.0.0.5");
    HoldingRelay charlie_relay(charlie_at, session.old_host.Port());
    ASSERT_TRUE(charlie_relay.Listening());
    XCPeerDP charlie(kBreviskAppId), echo(kBreviskAppId);
    Recorder heard_charlie(charlie), heard_echo(echo);
    ASSERT_TRUE(Join(charlie, "Charlie", "127.0.0.5:" + std::to_string(session.old_host.Port()), options));
    ASSERT_EQ(charlie.LocalId(), 4u);
    for (Recorder* heard : {&session.heard_alpha, &session.heard_bravo, &heard_charlie})
        ASSERT_TRUE(heard->WaitCount(Heard::kJoined, 3));

    session.old_host.Close();
    ASSERT_TRUE(session.heard_alpha.WaitCount(Heard::kHostChanged, 1));
    EXPECT_TRUE(session.alpha.IsHosting());
    charlie_relay.Release();
    ASSERT_TRUE(heard_charlie.WaitCount(Heard::kHostChanged, 1));
    ASSERT_EQ(charlie.HostId(), 2u) << "Charlie came back to Alpha";
    session.relay->Release();
    ASSERT_TRUE(session.heard_bravo.WaitCount(Heard::kHostChanged, 1));
    ASSERT_TRUE(session.bravo.IsHosting()) << "Alpha could not be reached";
    ASSERT_TRUE(Join(echo, "Echo", "127.0.0.1:" + std::to_string(session.bravo.Port()), options));
    ASSERT_EQ(echo.LocalId(), 5u);

    // Alpha's next announcement reaches Bravo where the old host saw it.
    HoldingRelay mended(session.bravo_at, session.bravo.Port(), QHostAddress(QHostAddress::LocalHost), false);
    ASSERT_TRUE(mended.Listening());
    for (Recorder* heard : {&session.heard_alpha, &heard_charlie, &session.heard_bravo, &heard_echo})
        ASSERT_TRUE(heard->WaitCount(Heard::kSplit, 1)) << ErrorLog();
    for (Recorder* heard : {&session.heard_alpha, &heard_charlie}) {
        EXPECT_EQ(heard->Of(Heard::kSplit)[0].id, 3u);
        EXPECT_EQ(heard->Of(Heard::kSplit)[0].text, "Bravo: 5 Echo");
    }
    for (Recorder* heard : {&session.heard_bravo, &heard_echo}) {
        EXPECT_EQ(heard->Of(Heard::kSplit)[0].id, 2u);
        EXPECT_EQ(heard->Of(Heard::kSplit)[0].text, "Alpha: 4 Charlie");
    }
    EXPECT_TRUE(session.alpha.IsHosting());
    EXPECT_TRUE(session.bravo.IsHosting());
    EXPECT_EQ(charlie.HostId(), 2u);
    EXPECT_EQ(echo.HostId(), 3u);
}

// The host crashes, then the player that took over on another machine crashes
// too; the last player hosts on the first host's machine, where the battle's port
// is not yet free when it takes over (a program holds it here, as a crashed host's
// port may be held for a moment). It takes callers at a port of its own, and at
// the battle's port once that is free: a newcomer who calls the battle's address
// finds it there.
TEST(PeerMigration, AfterTwoCrashesTheLastHostTakesTheBattlesPortOnceItIsFree)
{
    PeerProcess old_host, first_new;
    old_host.Tell("host 0 Old");
    const std::string hosting = old_host.WaitFor("hosting ");
    ASSERT_FALSE(hosting.empty());
    const uint16_t battle_port =
        static_cast<uint16_t>(std::stoi(hosting.substr(8, hosting.find(' ', 8) - 8)));
    const std::string battle = "127.0.0.1:" + std::to_string(battle_port);
    // The first to take over is on another machine, 127.0.0.2, where the old host
    // sees it (it calls through a relay from there).
    const QHostAddress there("127.0.0.2");
    HoldingRelay from_there(QHostAddress("127.0.0.6"), battle_port, there, false);
    ASSERT_TRUE(from_there.Listening());
    first_new.Tell("listen 127.0.0.2");
    first_new.Tell("call 127.0.0.6:" + std::to_string(battle_port) + " First");
    ASSERT_FALSE(first_new.WaitFor("connected 2").empty());
    const PeerOptions options = FastOptions();
    XCPeerDP last(kBreviskAppId);
    Recorder heard(last);
    size_t port_changes = 0;
    QObject::connect(&last, &XCPeerDP::PortChanged, [&] { ++port_changes; });
    ASSERT_TRUE(Join(last, "Last", battle, options));
    ASSERT_EQ(last.LocalId(), 3u);
    ASSERT_FALSE(first_new.WaitFor("joined 3 Last").empty()) << "the first to take over knows the last";

    old_host.Kill();
    ASSERT_TRUE(heard.WaitCount(Heard::kHostChanged, 1));
    EXPECT_EQ(last.HostId(), 2u);
    QTcpServer holder;
    ASSERT_TRUE(PumpUntil([&] { return holder.listen(QHostAddress::LocalHost, battle_port); }))
        << "the old host's port comes free";

    first_new.Kill();
    ASSERT_TRUE(heard.WaitCount(Heard::kHostChanged, 2));
    ASSERT_TRUE(last.IsHosting());
    EXPECT_NE(last.Port(), battle_port) << "the battle's port is held";
    EXPECT_EQ(last.SessionPort(), battle_port);

    holder.close();
    EXPECT_TRUE(PumpUntil([&] { return last.Port() == battle_port; }, 5000)) << "taken once free";
    EXPECT_TRUE(PumpUntil([&] { return port_changes == 1; }));
    XCPeerDP newcomer(kBreviskAppId);
    ASSERT_TRUE(Join(newcomer, "Newcomer", battle, FastOptions()));
    EXPECT_EQ(newcomer.HostId(), 3u);
    EXPECT_TRUE(heard.WaitCount(Heard::kJoined, 3));
}

namespace
{
// Between a player's address as the others saw it and the player itself: it passes
// the first connection on, and when the connecting end closes it keeps the
// player's end open, refusing every other connection, until the test lets go. The
// player so holds a return whose sender has stopped waiting, as a busy machine
// that has not yet read the close does.
class StaleLink
{
  public:
    StaleLink(const QHostAddress& at, uint16_t port, uint16_t player_port) : player_port_(player_port)
    {
        EXPECT_TRUE(server_.listen(at, port));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                if (!released_ && (from_ || closed_)) {
                    socket->abort();
                    socket->deleteLater();
                } else {
                    Pass(socket);
                }
            }
        });
    }
    // The connecting end of the first connection has closed.
    bool Closed() const { return closed_; }
    void Release()
    {
        released_ = true;
        if (to_)
            to_->disconnectFromHost();
    }

  private:
    void Pass(QTcpSocket* from)
    {
        auto* to = new QTcpSocket(from);
        const bool first = !from_ && !released_;
        if (first) {
            from_ = from;
            to_ = to;
        }
        QObject::connect(from, &QTcpSocket::readyRead, [from, to] { to->write(from->readAll()); });
        QObject::connect(to, &QTcpSocket::readyRead, [from, to] { from->write(to->readAll()); });
        QObject::connect(from, &QTcpSocket::disconnected, [this, to, first] {
            if (first && !released_)
                closed_ = true;
            else
                to->disconnectFromHost();
        });
        QObject::connect(to, &QTcpSocket::disconnected, [from] { from->disconnectFromHost(); });
        to->connectToHost(QHostAddress::LocalHost, player_port_);
    }

    uint16_t player_port_;
    QTcpServer server_;
    QTcpSocket* from_ = nullptr;
    QTcpSocket* to_ = nullptr;
    bool closed_ = false;
    bool released_ = false;
};
} // namespace

// Bravo learns first that the host went and returns to Alpha, the player of the
// lowest id, who has not yet learned it and keeps the return; Bravo stops waiting,
// closes it and takes over. Alpha, busy, has not read that close when it learns
// too: it takes the return in and welcomes Bravo, then finds the link closed. It
// does not forget Bravo: the two hosts find each other and end in one session
// (both alone and established, the one of the higher id gives way).
TEST(PeerMigration, AReturnTakenAfterItsPlayerStoppedWaitingLeavesOneSession)
{
    PeerOptions options = FastOptions();
    options.return_ms = 500;
    options.announce_ms = 100;
    XCPeerDP old_host(kBreviskAppId), alpha(kBreviskAppId), bravo(kBreviskAppId);
    ASSERT_TRUE(StartHost(old_host, "Old", options));
    // The host sees Alpha at 127.0.0.7, where the test's link stands for it.
    const QHostAddress alpha_at("127.0.0.7");
    HoldingRelay held(QHostAddress("127.0.0.3"), old_host.Port(), alpha_at);
    ASSERT_TRUE(held.Listening());
    Recorder heard_alpha(alpha), heard_bravo(bravo);
    ASSERT_TRUE(Join(alpha, "Alpha", "127.0.0.3:" + std::to_string(old_host.Port()), options));
    ASSERT_TRUE(Join(bravo, "Bravo", Address(old_host), options));
    ASSERT_TRUE(heard_alpha.WaitCount(Heard::kJoined, 2));
    StaleLink link(alpha_at, alpha.Port(), alpha.Port());

    old_host.Close();
    ASSERT_TRUE(heard_bravo.WaitCount(Heard::kHostChanged, 1));
    ASSERT_TRUE(bravo.IsHosting()) << "Bravo stopped waiting for Alpha and took over";
    ASSERT_TRUE(PumpUntil([&] { return link.Closed(); }));
    held.Release();
    ASSERT_TRUE(heard_alpha.WaitCount(Heard::kHostChanged, 1));
    link.Release();

    // One session: Bravo gives way to Alpha and is taken back.
    EXPECT_TRUE(PumpUntil([&] { return !bravo.IsHosting() && bravo.HostId() == 2u; }, 8000));
    EXPECT_TRUE(alpha.IsHosting());
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<Heard> joined = heard_alpha.Of(Heard::kJoined);
        return joined.size() >= 3 && joined.back().id == 3u;
    }));
}
