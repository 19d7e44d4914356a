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
struct HeldBravo {
    explicit HeldBravo(const PeerOptions& options)
    {
        EXPECT_TRUE(StartHost(old_host, "Old", options));
        relay = std::make_unique<HoldingRelay>(bravo_at, old_host.Port(), bravo_at);
        EXPECT_TRUE(relay->Listening());
        for (auto [session, name, at] : {std::tuple{&alpha, "Alpha", Address(old_host)},
                                         std::tuple{&bravo, "Bravo", "127.0.0.3:" + std::to_string(old_host.Port())}}) {
            session->SetOptions(options);
            EXPECT_TRUE(session->Init() && session->SetPlayerName(name) && session->EnumHosts(at) &&
                        session->Connect());
        }
        EXPECT_EQ(alpha.LocalId(), 2u);
        EXPECT_EQ(bravo.LocalId(), 3u);
        EXPECT_TRUE(heard_alpha.WaitCount(Heard::kJoined, 2));
    }

    const QHostAddress bravo_at{"127.0.0.3"};
    XCPeerDP old_host{kBreviskAppId};
    std::unique_ptr<HoldingRelay> relay;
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
            const auto within = std::count_if(taken.begin(), taken.end(),
                                              [&](qint64 at) { return at <= c.window_ms; });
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
