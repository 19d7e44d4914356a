// The peer session between real processes on 127.0.0.1: finding a host, joining
// and leaving, the order and the addressees of texts, and a new host when the old
// one dies. The test program is one peer; the others are kdx_peer processes.
#include "HoldingRelay.h"
#include "PeerTestSupport.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <tuple>

using namespace peertest;

namespace
{
std::string Joined(uint32_t id, const std::string& name)
{
    return "joined " + std::to_string(id) + " " + name;
}
} // namespace

TEST(PeerSession, CallingWithoutAHostFailsWithTheGeneralCode)
{
    // A port where something is bound but nothing answers.
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    XCPeerDP session(kBreviskAppId);
    session.SetOptions(FastOptions());
    ASSERT_TRUE(session.Init());
    session.SetPlayerName("Caller");
    testing::internal::CaptureStdout();
    const bool enumerated = session.EnumHosts("127.0.0.1:" + std::to_string(silent.localPort()));
    const bool connected = session.Connect();
    const bool bad_address = session.EnumHosts("[::1");
    const bool sent = session.SendText(0, "x");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(enumerated) << "probing ran; nobody answered";
    EXPECT_EQ(session.HostCount(), 0u);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(bad_address);
    EXPECT_FALSE(sent);
    EXPECT_EQ(printed, "Failed Duplicating Host Address: 0x80004005\n"
                       "Failed Creating Host Address: 0x80070057\n"
                       "Failed sending data: 0x80004005\n");
}

// Hosting on a port another program holds fails with the in-use code, whether it
// holds the callers' TCP port or the probes' UDP twin; freed, the port hosts.
TEST(PeerSession, HostingOnAPortInUseFailsWithTheInUseCode)
{
    for (const bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        // A port free for both kinds, so that once freed it hosts whatever other
        // programs (the tests beside this one) hold at other ports; the kind not
        // under test is let go at once.
        QTcpServer tcp_holder;
        QUdpSocket udp_holder;
        bool both = false;
        for (int tries = 0; tries < 100 && !both; ++tries) {
            ASSERT_TRUE(tcp_holder.listen(QHostAddress::LocalHost, 0));
            both = udp_holder.bind(QHostAddress::LocalHost, tcp_holder.serverPort(), QUdpSocket::DontShareAddress);
            if (!both)
                tcp_holder.close();
        }
        ASSERT_TRUE(both) << "no port free for both kinds";
        PeerOptions options = FastOptions();
        options.port = tcp_holder.serverPort();
        if (tcp)
            udp_holder.close();
        else
            tcp_holder.close();
        XCPeerDP session(kBreviskAppId);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(StartHost(session, "Host", options));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed Hosting: 0x80072740\n");
        EXPECT_EQ(session.HostFailure(), kPeerPortInUse);
        EXPECT_EQ(session.Port(), 0);
        session.Close();
        tcp_holder.close();
        udp_holder.close();
        XCPeerDP freed(kBreviskAppId);
        EXPECT_TRUE(StartHost(freed, "Host", options));
        EXPECT_EQ(freed.HostFailure(), 0u);
        EXPECT_EQ(freed.Port(), options.port);
    }
}

// A call to one address ends at its host's answer: the time given to the probes
// is only a bound, long for a host on a slow line or a starved machine.
TEST(PeerSession, CallToOneAddressEndsAtTheAnswer)
{
    XCPeerDP host(kBreviskAppId);
    ASSERT_TRUE(StartHost(host, "Host"));
    XCPeerDP caller(kBreviskAppId);
    PeerOptions options = FastOptions();
    options.probe_ms = 60000;
    caller.SetOptions(options);
    ASSERT_TRUE(caller.Init());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(caller.EnumHosts(Address(host)));
    EXPECT_LT(clock.elapsed(), options.probe_ms) << "the search waited out its bound";
    EXPECT_EQ(caller.HostCount(), 1u);
    EXPECT_TRUE(caller.SetPlayerName("Caller") && caller.Connect());
}

TEST(PeerSession, HostIsListedOnceAndAnswersOnlyOurProbes)
{
    XCPeerDP host(kBreviskAppId);
    ASSERT_TRUE(StartHost(host, "Host"));
    XCPeerDP caller(kBreviskAppId);
    caller.SetOptions(FastOptions());
    ASSERT_TRUE(caller.Init());
    ASSERT_TRUE(caller.EnumHosts(Address(host)));
    EXPECT_EQ(caller.HostCount(), 1u) << "four probes, four answers, one listing";

    QUdpSocket rogue;
    ASSERT_TRUE(rogue.bind(QHostAddress::LocalHost, 0));
    PeerAppId other = kBreviskAppId;
    other[0] ^= 0xFF;
    const std::string ours = EncodeProbe(kBreviskAppId, 1);
    for (const std::string& probe : {EncodeProbe(other, 1), ours.substr(0, 50), ours})
        rogue.writeDatagram(probe.data(), static_cast<qint64>(probe.size()), QHostAddress::LocalHost, host.Port());
    // The host reads its probes in the order they came and answers each at once, so
    // once a later probe from another socket is answered, every answer to the
    // rogue's has arrived.
    QUdpSocket later;
    ASSERT_TRUE(later.bind(QHostAddress::LocalHost, 0));
    later.writeDatagram(ours.data(), static_cast<qint64>(ours.size()), QHostAddress::LocalHost, host.Port());
    ASSERT_TRUE(PumpUntil([&] { return later.hasPendingDatagrams(); }, 3000));
    std::vector<QByteArray> answers;
    while (rogue.hasPendingDatagrams())
        answers.push_back(rogue.receiveDatagram().data());
    ASSERT_EQ(answers.size(), 1u) << "only the right probe is answered";
    EXPECT_LE(static_cast<size_t>(answers[0].size()), ours.size());
    PeerAnswer answer;
    ASSERT_TRUE(ParseAnswer(std::string_view(answers[0].constData(), answers[0].size()), kBreviskAppId, answer));
    EXPECT_EQ(answer.session_name, "Brevisk");
    EXPECT_EQ(answer.port, host.Port());
}

TEST(PeerSession, JoinsAndLeavesPairNamesAndIds)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Hoster"));
    EXPECT_EQ(host.LocalId(), 1u);
    EXPECT_TRUE(host.IsHosting());

    PeerProcess alpha;
    alpha.Tell("call " + Address(host) + " Alpha");
    ASSERT_EQ(alpha.WaitFor("connected").substr(0, 11), "connected 2");
    EXPECT_EQ(alpha.WaitFor("joined"), Joined(1, "Hoster")) << "a newcomer hears of the host";
    PeerProcess bravo;
    bravo.Tell("call " + Address(host) + " Bravo");
    ASSERT_EQ(bravo.WaitFor("connected").substr(0, 11), "connected 3");
    EXPECT_EQ(bravo.WaitFor("joined"), Joined(1, "Hoster"));
    EXPECT_EQ(bravo.WaitFor("joined"), Joined(2, "Alpha")) << "and of every player already there";
    EXPECT_EQ(alpha.WaitFor("joined"), Joined(3, "Bravo"));
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 2));

    bravo.Tell("quit");
    EXPECT_EQ(alpha.WaitFor("left"), "left 3 Bravo");
    ASSERT_TRUE(heard.WaitCount(Heard::kLeft, 1));
    // Alpha heard of the leaving from the host, so a text it sends now is told after
    // everything the host's session tells of the players.
    alpha.Tell("send 1 last");
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, 1));
    ASSERT_EQ(heard.heard.size(), 4u) << "the host's own creation tells nothing";
    EXPECT_EQ(heard.heard[3].kind, Heard::kReceived);
    EXPECT_EQ(heard.heard[0].id, 2u);
    EXPECT_EQ(heard.heard[0].text, "Alpha");
    EXPECT_EQ(heard.heard[1].id, 3u);
    EXPECT_EQ(heard.heard[1].text, "Bravo");
    EXPECT_EQ(heard.heard[2].kind, Heard::kLeft);
    EXPECT_EQ(heard.heard[2].id, 3u);
    EXPECT_EQ(heard.heard[2].text, "Bravo");
    EXPECT_TRUE(alpha.Lines("joined 2").empty()) << "a caller never hears of itself";

    PeerProcess charlie;
    charlie.Tell("call " + Address(host) + " Charlie");
    EXPECT_EQ(charlie.WaitFor("connected").substr(0, 11), "connected 4") << "an id is never given twice";
}

TEST(PeerSession, TextsKeepTheirOrderAndReachOnlyTheirAddressees)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host"));
    PeerProcess alpha, bravo;
    alpha.Tell("call " + Address(host) + " Alpha");
    ASSERT_FALSE(alpha.WaitFor("connected 2").empty());
    bravo.Tell("call " + Address(host) + " Bravo");
    ASSERT_FALSE(bravo.WaitFor("connected 3").empty());
    ASSERT_FALSE(alpha.WaitFor("joined 3").empty());

    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i)
        alpha.Tell("send 0 all " + std::to_string(i));
    alpha.Tell("send 3 c only bravo");
    alpha.Tell("send 1 only host");
    // Once the host has Alpha's last text, its own go out after all of Alpha's: the
    // texts for every player as the host's game relayed them, stamped with their
    // sender. The chat line for Bravo alone went on at once, ahead of those.
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, kCount + 1));
    ASSERT_TRUE(host.SendText(2, "only alpha"));
    ASSERT_TRUE(host.SendText(0, "from host"));
    int relayed = 0;
    int only_bravo = 0;
    for (int i = 0; i < kCount + 1; ++i) {
        const std::string line = bravo.WaitFor("received");
        if (line == "received 2 13 c only bravo") {
            ++only_bravo;
            continue;
        }
        ASSERT_EQ(line, "received 2 " + std::to_string(4 + std::to_string(relayed).size() + 1) + " all " +
                            std::to_string(relayed));
        ++relayed;
    }
    EXPECT_EQ(only_bravo, 1);
    EXPECT_EQ(bravo.WaitFor("received"), "received 1 10 from host");
    EXPECT_EQ(alpha.WaitFor("received"), "received 1 11 only alpha");
    EXPECT_EQ(alpha.WaitFor("received"), "received 1 10 from host");

    const std::vector<Heard> got = heard.Of(Heard::kReceived);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(got[i].id, 2u);
        ASSERT_EQ(got[i].text, "all " + std::to_string(i) + std::string(1, '\0')) << "with its zero byte";
        EXPECT_TRUE(got[i].relay) << "the host's game relays it";
    }
    EXPECT_EQ(got[kCount].text, std::string("only host\0", 10));
    EXPECT_FALSE(got[kCount].relay);
    // A last text from Alpha, sent after both callers had the host's texts, comes
    // after anything else that could reach the host.
    alpha.Tell("send 1 last");
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, kCount + 2));
    EXPECT_EQ(heard.Of(Heard::kReceived).back().text, std::string("last\0", 5))
        << "nothing else reached the host";
    EXPECT_TRUE(alpha.Lines("received 2").empty()) << "no loop-back";
    EXPECT_TRUE(bravo.Lines("received 1 11").empty());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(host.SendText(9, "nobody"));
    EXPECT_FALSE(host.SendText(1, "myself"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed sending data: 0x80070057\nFailed sending data: 0x80070057\n");
    // A chat line for a player who is not there (one the game still lists a moment
    // after he left) is told back as not delivered to him.
    EXPECT_TRUE(host.SendText(9, "c10(Host): nobody"));
    ASSERT_TRUE(heard.WaitCount(Heard::kUndelivered, 1));
    EXPECT_EQ(heard.Of(Heard::kUndelivered)[0].text, "c10(Host): nobody missed player 9");
}

// A peer of another version of the session's frames cannot join, and is told so
// in words its player is shown: a caller of the earlier form (a raw hello of
// version 4, which proves who it is with a secret it sends) reads the host's refusal, and a
// caller of another version, or one that calls a host of another version, fails
// its call with the host's words.
TEST(PeerSession, APeerOfAnotherVersionIsRefusedInWordsItsCallerShows)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host"));
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, host.Port());
    ASSERT_TRUE(raw.waitForConnected(3000));
    PeerHello hello;
    hello.version = 4;
    hello.app = kBreviskAppId;
    hello.name = "Earlier";
    const std::string hello_frame = EncodeHello(hello);
    raw.write(hello_frame.data(), static_cast<qint64>(hello_frame.size()));
    PeerFrameReader reader;
    PeerFrameReader::Frame frame;
    ASSERT_TRUE(PumpUntil([&] {
        raw.waitForReadyRead(20);
        const QByteArray bytes = raw.readAll();
        reader.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
        return reader.Next(frame) == PeerFrameReader::Result::kFrame;
    }));
    ASSERT_EQ(frame.type, PeerFrameType::kRefused);
    PeerRefused refused;
    ASSERT_TRUE(ParseRefused(frame.body, refused));
    EXPECT_EQ(refused.reason,
              "The host plays network battles of version " + std::to_string(kPeerVersion) +
                  " and this game those of version 4: both must run the same version of the game.");
    EXPECT_TRUE(raw.state() == QTcpSocket::UnconnectedState || raw.waitForDisconnected(4000));
    EXPECT_EQ(heard.Count(Heard::kJoined), 0u);

    // The headless peer says what its player would be shown.
    PeerProcess older;
    older.Tell("version 4");
    older.Tell("call " + Address(host) + " Older");
    EXPECT_EQ(older.WaitFor("call failed"), "call failed " + refused.reason);

    PeerProcess newer;
    newer.Tell("version " + std::to_string(kPeerVersion + 1));
    newer.Tell("host 0 Newer");
    const std::string hosting = newer.WaitFor("hosting ");
    ASSERT_FALSE(hosting.empty());
    XCPeerDP caller(kBreviskAppId);
    caller.SetOptions(FastOptions());
    ASSERT_TRUE(caller.Init());
    caller.SetPlayerName("Caller");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(caller.EnumHosts("127.0.0.1:" + hosting.substr(8, hosting.find(' ', 8) - 8)));
    EXPECT_FALSE(caller.Connect());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(caller.Refusal(), VersionRefusal(kPeerVersion + 1, kPeerVersion));
    EXPECT_TRUE(heard.Count(Heard::kJoined) == 0u);
}

// Large texts go out in frames the session keeps and fills again: each goes out
// byte for byte as a fresh frame would, whether it is shorter or longer than the
// one before or is cut at a zero byte. The receiver is a raw socket that checks
// the frames themselves.
TEST(PeerSession, LargeTextsGoOutAsFreshFramesWhateverBuffersTheyReuse)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host"));
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, host.Port());
    ASSERT_TRUE(raw.waitForConnected(3000));
    PeerHello hello;
    hello.app = kBreviskAppId;
    hello.name = "Raw";
    hello.key = FreshKey();
    const std::string hello_frame = EncodeHello(hello);
    raw.write(hello_frame.data(), static_cast<qint64>(hello_frame.size()));
    PeerFrameReader reader;
    const auto next = [&]() -> std::optional<PeerFrameReader::Frame> {
        PeerFrameReader::Frame frame;
        QElapsedTimer clock;
        clock.start();
        while (reader.Next(frame) != PeerFrameReader::Result::kFrame) {
            if (clock.elapsed() > 5000)
                return std::nullopt;
            raw.waitForReadyRead(50);
            const QByteArray bytes = raw.readAll();
            reader.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
        }
        return frame;
    };
    const auto welcome_frame = next();
    PeerWelcome welcome;
    ASSERT_TRUE(welcome_frame && ParseWelcome(welcome_frame->body, welcome));
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 1));

    struct Case {
        size_t size;
        size_t zero; // where a zero byte cuts the text, or npos
    };
    const Case cases[] = {{1u << 20, std::string::npos}, {300000, std::string::npos}, {2u << 20, std::string::npos},
                          {600000, 400000}, {1u << 20, std::string::npos}, {280000, std::string::npos}};
    for (const Case& c : cases) {
        std::string text(c.size, '\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + (i * 7 + c.size) % 26);
        if (c.zero != std::string::npos)
            text[c.zero] = '\0';
        const size_t taken_back = host.FramesTakenBack();
        ASSERT_TRUE(host.SendText(welcome.your_id, text));
        const auto frame = next();
        ASSERT_TRUE(frame) << c.size;
        const std::string expected = text.substr(0, std::min(c.zero, text.size())) + std::string(1, '\0');
        EXPECT_TRUE(frame->body == EncodeData({1, welcome.your_id, expected}).substr(5)) << c.size;
        // The session takes a frame back once the socket has written it, and the
        // next text is written into it when it fits.
        ASSERT_TRUE(PumpUntil([&] { return host.FramesTakenBack() > taken_back; }, 5000)) << c.size;
    }
}

// Large texts from a caller: the host reads each whole, of any size against the
// reads' pieces, and relays it to both other callers, each getting every text in
// order, once, with its zero byte.
TEST(PeerSession, LargeTextsFromACallerReachTheHostAndAreRelayedWhole)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    ASSERT_TRUE(StartHost(host, "Host"));
    PeerProcess alpha, bravo, charlie;
    alpha.Tell("call " + Address(host) + " Alpha");
    ASSERT_FALSE(alpha.WaitFor("connected 2").empty());
    bravo.Tell("call " + Address(host) + " Bravo");
    ASSERT_FALSE(bravo.WaitFor("connected 3").empty());
    charlie.Tell("call " + Address(host) + " Charlie");
    ASSERT_FALSE(charlie.WaitFor("connected 4").empty());
    ASSERT_FALSE(alpha.WaitFor("joined 4").empty());

    // Sizes below, at and across the pieces a large text is read and written in.
    const size_t sizes[] = {70000, 256 * 1024, 256 * 1024 + 1, 3000001, 100, 1u << 20};
    for (size_t size : sizes)
        alpha.Tell("flood 0 1 " + std::to_string(size));
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, std::size(sizes), 20000));
    const std::vector<Heard> got = heard.Of(Heard::kReceived);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(got[i].id, 2u);
        ASSERT_EQ(got[i].text.size(), sizes[i]) << i;
        EXPECT_EQ(got[i].text.find_first_not_of('x'), sizes[i] - 1) << i;
        EXPECT_EQ(got[i].text.back(), '\0') << i;
    }
    for (PeerProcess* other : {&bravo, &charlie})
        for (size_t size : sizes)
            EXPECT_EQ(other->WaitFor("received", 20000).substr(0, 20),
                      ("received 2 " + std::to_string(size) + " xxxxxxxx").substr(0, 20));
}

TEST(PeerSession, NothingIsToldAfterClose)
{
    XCPeerDP host(kBreviskAppId);
    Recorder heard(host);
    PeerOptions options = FastOptions();
    options.max_unread = 1; // reading pauses at the first text: a sign that it is queued
    ASSERT_TRUE(StartHost(host, "Host", options));
    PeerProcess alpha;
    alpha.Tell("call " + Address(host) + " Alpha");
    ASSERT_FALSE(alpha.WaitFor("connected").empty());
    // The text waits in the host's queue, and its signal is still to be told: this
    // thread runs no events until the session is closed.
    alpha.Tell("send 1 late");
    ASSERT_TRUE(PollUntil([&] { return host.ReadingPaused(); }));
    host.Close();
    const size_t before = heard.heard.size();
    // Close stops the worker, so every call it queued to this thread is queued
    // before this one: once it has run, all of them have.
    bool after_close = false;
    QMetaObject::invokeMethod(&host, [&after_close] { after_close = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(PumpUntil([&] { return after_close; }));
    EXPECT_EQ(heard.heard.size(), before);
    EXPECT_FALSE(host.GetReceived());
    EXPECT_EQ(host.GetPlayerId(), 0u);
    EXPECT_FALSE(host.IsHosting());
    EXPECT_EQ(alpha.WaitFor("left"), "left 1 Host");
}

// A slot that waits (a box it opened waits for the player) holds back every
// later event until it returns, unless it has them told meanwhile: TellPending
// tells them through the slots, once each and in their order, joins among the
// texts; what comes after the slot has returned is told as ever.
TEST(PeerSession, ASlotThatWaitsHasTheLaterEventsToldInOrder)
{
    XCPeerDP host(kBreviskAppId);
    PeerProcess alpha, bravo;
    std::vector<std::string> heard;
    const auto has = [&heard](const std::string& what) {
        return std::find(heard.begin(), heard.end(), what) != heard.end();
    };
    // The box of "wait": while it is up the host is told of "one", then Bravo
    // joins, and once the host has been told of that, Alpha sends its last text.
    QObject::connect(&host, &XCPeerDP::MessageReceived, [&] {
        const std::optional<PeerMessage> message = host.GetReceived();
        const std::string text = message ? message->text.c_str() : "?";
        heard.push_back(text);
        if (text != "wait")
            return;
        bool called = false, sent = false;
        const bool ended = PumpUntil([&] {
            host.TellPending();
            if (!called && has("one")) {
                bravo.Tell("call " + Address(host) + " Bravo");
                called = true;
            }
            if (!sent && has("joined Bravo 3")) {
                alpha.Tell("send 1 end");
                sent = true;
            }
            return has("end");
        });
        heard.push_back(ended ? "box closed" : "box timed out");
    });
    QObject::connect(&host, &XCPeerDP::PlayerJoined, [&] {
        const std::string name = host.GetPlayerName().value_or("?");
        heard.push_back("joined " + name + " " + std::to_string(host.GetPlayerId()));
    });
    ASSERT_TRUE(StartHost(host, "Host"));
    alpha.Tell("call " + Address(host) + " Alpha");
    ASSERT_FALSE(alpha.WaitFor("connected 2").empty());
    alpha.Tell("send 1 wait");
    alpha.Tell("send 1 one");
    ASSERT_TRUE(PumpUntil([&] { return has("box closed") || has("box timed out"); }));
    alpha.Tell("send 1 after");
    ASSERT_TRUE(PumpUntil([&] { return has("after"); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"joined Alpha 2", "wait", "one", "joined Bravo 3", "end",
                                               "box closed", "after"}));
}

namespace
{
// "Old" hosts and "Alpha" (id 2) has joined it: the session's address, or "" when
// either failed.
std::string HostOldCalledByAlpha(PeerProcess& old_host, PeerProcess& alpha)
{
    old_host.Tell("host 0 Old");
    const std::string hosting = old_host.WaitFor("hosting");
    if (hosting.empty())
        return {};
    const std::string address = "127.0.0.1:" + hosting.substr(8, hosting.find(' ', 8) - 8);
    alpha.Tell("call " + address + " Alpha");
    return alpha.WaitFor("connected 2").empty() ? std::string() : address;
}
} // namespace

TEST(PeerSession, LowestIdHostsWhenTheHostDies)
{
    PeerProcess old_host, alpha, bravo;
    const std::string address = HostOldCalledByAlpha(old_host, alpha);
    ASSERT_FALSE(address.empty());
    const std::string alpha_connected = alpha.Lines("connected 2").front();
    bravo.Tell("call " + address + " Bravo");
    ASSERT_FALSE(bravo.WaitFor("connected 3").empty());
    XCPeerDP caller(kBreviskAppId);
    Recorder heard(caller);
    caller.SetOptions(FastOptions());
    ASSERT_TRUE(caller.Init() && caller.SetPlayerName("Charlie") && caller.EnumHosts(address) && caller.Connect());
    EXPECT_EQ(caller.LocalId(), 4u);
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 3));
    ASSERT_FALSE(alpha.WaitFor("joined 4 Charlie").empty());

    // Bravo hangs and the host dies: Bravo never returns to the new host.
    bravo.Stop();
    old_host.Kill();
    EXPECT_EQ(alpha.WaitFor("left 1"), "left 1 Old");
    EXPECT_EQ(alpha.WaitFor("hostchanged"), "hostchanged 1 2") << "the lowest id hosts";
    EXPECT_EQ(alpha.Lines("left 3"), std::vector<std::string>{"left 3 Bravo"});
    ASSERT_TRUE(heard.WaitCount(Heard::kHostChanged, 1));
    ASSERT_EQ(heard.heard.size(), 6u);
    EXPECT_EQ(heard.heard[3].kind, Heard::kLeft);
    EXPECT_EQ(heard.heard[3].id, 1u);
    EXPECT_EQ(heard.heard[4].kind, Heard::kLeft);
    EXPECT_EQ(heard.heard[4].id, 3u);
    EXPECT_EQ(heard.heard[4].text, "Bravo");
    EXPECT_EQ(heard.heard[5].kind, Heard::kHostChanged) << "after every leaving";
    EXPECT_FALSE(heard.heard[5].hosting);

    alpha.Tell("send 0 again");
    ASSERT_TRUE(heard.WaitCount(Heard::kReceived, 1));
    EXPECT_EQ(heard.Of(Heard::kReceived)[0].id, 2u);
    ASSERT_TRUE(caller.SendText(2, "back"));
    EXPECT_EQ(alpha.WaitFor("received"), "received 4 5 back");

    // A newcomer finds the new host where it listens; ids go on after the highest.
    PeerProcess delta;
    delta.Tell("call 127.0.0.1:" + alpha_connected.substr(12) + " Delta");
    EXPECT_EQ(delta.WaitFor("connected").substr(0, 11), "connected 5");
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 4));
    EXPECT_EQ(heard.Of(Heard::kJoined)[3].text, "Delta");
}

// The game learns of a new host in its place among the session's events. While a
// slot holds this player's game (as a box left open does), its host dies, the next
// player takes over and sends to all, then leaves too, and this player takes over.
// Told afterwards, in order: the first change names the first new host, whose
// message is then its host's; only the second makes this player the host.
TEST(PeerSession, ANewHostIsToldInItsPlaceAmongTheMessages)
{
    PeerProcess old_host, alpha;
    const std::string address = HostOldCalledByAlpha(old_host, alpha);
    ASSERT_FALSE(address.empty());
    XCPeerDP caller(kBreviskAppId);
    Recorder heard(caller);
    caller.SetOptions(FastOptions());
    ASSERT_TRUE(caller.Init() && caller.SetPlayerName("Charlie") && caller.EnumHosts(address) &&
                caller.Connect());
    ASSERT_EQ(caller.LocalId(), 3u);
    ASSERT_FALSE(alpha.WaitFor("joined 3 Charlie").empty());

    bool held = false;
    bool took_over = false;
    std::unique_ptr<PeerProcess> delta;
    QObject::connect(&caller, &XCPeerDP::MessageReceived, &heard, [&] {
        if (held)
            return;
        held = true;
        old_host.Kill();
        ASSERT_EQ(alpha.WaitFor("hostchanged"), "hostchanged 1 2");
        alpha.Tell("send 0 from the first new host");
        alpha.Tell("quit");
        ASSERT_TRUE(PumpUntil([&] { return !alpha.Running(); }));
        // Once this player's session hosts, a newcomer joins it.
        took_over = PumpUntil([&] {
            delta = std::make_unique<PeerProcess>();
            delta->Tell("call 127.0.0.1:" + std::to_string(caller.Port()) + " Delta");
            return delta->WaitFor("c").rfind("connected 4", 0) == 0;
        });
    });
    old_host.Tell("send 0 hold");
    ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 3));
    ASSERT_TRUE(held);
    ASSERT_TRUE(took_over);
    ASSERT_TRUE(heard.WaitCount(Heard::kHostChanged, 2));

    const std::vector<Heard> changes = heard.Of(Heard::kHostChanged);
    EXPECT_EQ(changes[0].host, 2u);
    EXPECT_FALSE(changes[0].hosting) << "this player was told it hosts before its host's message";
    EXPECT_EQ(changes[1].host, 3u);
    EXPECT_TRUE(changes[1].hosting);
    const std::vector<Heard> received = heard.Of(Heard::kReceived);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].id, 2u);
    EXPECT_EQ(received[1].host, 2u) << "the first new host's message came from another host";
    // Each leaving is told before the change it caused.
    std::vector<std::string> order;
    for (const Heard& one : heard.heard)
        order.push_back(std::to_string(one.kind) + " " + std::to_string(one.id) + " " +
                        std::to_string(one.host));
    EXPECT_EQ(order, (std::vector<std::string>{"1 1 1", "1 2 1", "0 1 1", "3 1 1", "2 3 2", "0 2 2", "3 2 2",
                                                "2 3 3", "1 4 3"}));
}

// A caller listens at a port of its own; when it becomes host, callers that know
// only the session's address and port find it there, where that port is free on its
// machine: on the leaving host's own machine once that host has gone. Where another
// program holds it, the new host takes them at its own port and says so (Port), and
// the probes answered there name that port.
TEST(PeerSession, ANewHostTakesCallersAtTheSessionsPortWhereThatIsFree)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the session's port is taken on the new host's machine"
                           : "the new host on the leaving host's machine");
        // Another machine: 127.0.0.2, where a program holds the port the old host
        // then takes on 127.0.0.1.
        PeerOptions there = FastOptions();
        PeerOptions first = FastOptions();
        QTcpServer holder;
        if (taken) {
            there.listen_address = QHostAddress("127.0.0.2");
            ASSERT_TRUE(holder.listen(there.listen_address, 0));
            first.port = holder.serverPort();
        }
        const std::string machine = there.listen_address.toString().toStdString();
        XCPeerDP old_host(kBreviskAppId);
        ASSERT_TRUE(StartHost(old_host, "Old", first));
        const uint16_t session_port = old_host.Port();
        XCPeerDP alpha(kBreviskAppId);
        Recorder heard(alpha);
        alpha.SetOptions(there);
        ASSERT_TRUE(alpha.Init() && alpha.SetPlayerName("Alpha") && alpha.EnumHosts(Address(old_host)) &&
                    alpha.Connect());
        EXPECT_EQ(alpha.SessionPort(), session_port);
        const uint16_t own_port = alpha.Port();
        ASSERT_NE(own_port, session_port);

        old_host.Close();
        ASSERT_TRUE(heard.WaitCount(Heard::kHostChanged, 1));
        EXPECT_TRUE(alpha.IsHosting());
        EXPECT_EQ(alpha.Port(), taken ? own_port : session_port);
        EXPECT_EQ(alpha.SessionPort(), session_port);

        // A newcomer calls the new host at the port it says.
        XCPeerDP newcomer(kBreviskAppId);
        newcomer.SetOptions(FastOptions());
        ASSERT_TRUE(newcomer.Init() && newcomer.SetPlayerName("Delta"));
        ASSERT_TRUE(newcomer.EnumHosts(machine + ":" + std::to_string(alpha.Port())));
        ASSERT_TRUE(newcomer.Connect());
        EXPECT_EQ(newcomer.HostId(), alpha.LocalId());
        EXPECT_EQ(newcomer.SessionPort(), session_port) << "the battle's port, not the host's own";
        ASSERT_TRUE(heard.WaitCount(Heard::kJoined, 2));
        EXPECT_EQ(heard.Of(Heard::kJoined)[1].text, "Delta");
        if (taken) {
            // The session's port is the holder's: no host answers a probe there.
            XCPeerDP lost(kBreviskAppId);
            lost.SetOptions(FastOptions());
            ASSERT_TRUE(lost.Init() && lost.SetPlayerName("Echo"));
            EXPECT_FALSE(lost.EnumHosts(machine + ":" + std::to_string(session_port)) && lost.Connect());
        }
    }
}

// Players learn at different moments that their host went: a slow link (here a
// relay that holds one caller's end open until the test releases it) tells one of
// them long after the other, after the new host stopped waiting for it, or after
// the first to learn gave up waiting for the player of the lowest id and took over
// itself. The late one comes into the session of the one that took over, which
// takes it back: one session, whose messages go both ways. Where the late one
// cannot be reached at the address its host saw, it takes over on learning, hears
// from the one that took over first, and gives way to it.
TEST(PeerSession, APlayerThatLearnsLateThatItsHostWentJoinsThePlayerThatTookOver)
{
    struct Case {
        const char* name;
        bool lowest_late;
        bool unreachable;
    };
    for (const Case& c :
         {Case{"the player of the lowest id learns first and takes the other back after its wait", false,
               false},
          Case{"the player of the lowest id learns last and joins the one that took over meanwhile", true,
               false},
          Case{"the player of the lowest id learns last, cannot be reached, and gives way", true, true}}) {
        SCOPED_TRACE(c.name);
        PeerOptions options = FastOptions();
        options.return_ms = 1000;
        options.announce_ms = 200;
        XCPeerDP old_host(kBreviskAppId);
        ASSERT_TRUE(StartHost(old_host, "Old", options));
        const QHostAddress relay_address("127.0.0.3");
        HoldingRelay relay(relay_address, old_host.Port(),
                           c.unreachable ? relay_address : QHostAddress(QHostAddress::LocalHost));
        ASSERT_TRUE(relay.Listening());
        const std::string held = "127.0.0.3:" + std::to_string(old_host.Port());
        XCPeerDP alpha(kBreviskAppId), bravo(kBreviskAppId);
        Recorder heard_alpha(alpha), heard_bravo(bravo);
        for (auto [session, name, late] :
             {std::tuple{&alpha, "Alpha", c.lowest_late}, std::tuple{&bravo, "Bravo", !c.lowest_late}}) {
            session->SetOptions(options);
            ASSERT_TRUE(session->Init() && session->SetPlayerName(name) &&
                        session->EnumHosts(late ? held : Address(old_host)) && session->Connect());
        }
        ASSERT_EQ(alpha.LocalId(), 2u);
        ASSERT_EQ(bravo.LocalId(), 3u);
        XCPeerDP& early = c.lowest_late ? bravo : alpha;
        XCPeerDP& late = c.lowest_late ? alpha : bravo;
        Recorder& heard_early = c.lowest_late ? heard_bravo : heard_alpha;
        Recorder& heard_late = c.lowest_late ? heard_alpha : heard_bravo;
        ASSERT_TRUE(heard_early.WaitCount(Heard::kJoined, 2));
        ASSERT_TRUE(heard_late.WaitCount(Heard::kJoined, 2));

        old_host.Close();
        // The early one takes over, having waited for the late one in vain.
        ASSERT_TRUE(heard_early.WaitCount(Heard::kHostChanged, 1));
        EXPECT_TRUE(early.IsHosting());
        const std::vector<Heard> gone = heard_early.Of(Heard::kLeft);
        ASSERT_EQ(gone.size(), 2u);
        EXPECT_EQ(gone[0].id, 1u);
        EXPECT_EQ(gone[1].id, late.LocalId()) << "the late one is told as gone at first";
        EXPECT_TRUE(PumpUntil([&] { return relay.Held() == 1; })) << "the relay holds the late one's end";
        EXPECT_TRUE(heard_late.Of(Heard::kLeft).empty()) << "the late one counts itself in still";

        relay.Release();
        ASSERT_TRUE(heard_late.WaitCount(Heard::kHostChanged, 1));
        ASSERT_TRUE(heard_early.WaitCount(Heard::kJoined, 3));
        EXPECT_EQ(heard_early.Of(Heard::kJoined)[2].id, late.LocalId()) << "taken back";
        const std::vector<Heard> told = heard_late.Of(Heard::kHostChanged);
        EXPECT_EQ(told.size(), 1u) << "the late one was never told that it hosts";
        EXPECT_EQ(told[0].host, early.LocalId());
        EXPECT_FALSE(told[0].hosting);
        EXPECT_EQ(heard_late.Of(Heard::kLeft).size(), 1u) << "only the old host left";
        EXPECT_FALSE(late.IsHosting());
        EXPECT_EQ(late.HostId(), early.LocalId());

        ASSERT_TRUE(late.SendText(0, "back"));
        ASSERT_TRUE(heard_early.WaitCount(Heard::kReceived, 1));
        EXPECT_EQ(heard_early.Of(Heard::kReceived)[0].id, late.LocalId());
        EXPECT_EQ(heard_early.Of(Heard::kReceived)[0].text, std::string("back\0", 5));
        ASSERT_TRUE(early.SendText(0, "welcome"));
        ASSERT_TRUE(heard_late.WaitCount(Heard::kReceived, 1));
        EXPECT_EQ(heard_late.Of(Heard::kReceived)[0].id, early.LocalId());
    }
}
