// The network game between real processes on 127.0.0.1: every peer is a headless
// kdx_peer playing the demo battle. Joining hands over the battle and the players,
// the side to move's actions reach the others, the phase advances everywhere, a
// caller leaving hands its side to the next player, and a rogue peer cannot speak
// for another or out of its role.
#include "HoldingRelay.h"
#include "PeerTestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

using namespace peertest;

namespace
{
// What "state" told.
struct GameState {
    int local_side = -1;
    int mover = -1;
    int phase = -1;
    int turn = -1;
    std::string digest;
    std::string players[2];
    std::string key;
    std::string mode;
};

GameState Parse(const std::string& line)
{
    GameState s;
    std::istringstream in(line);
    std::string word;
    in >> word >> s.local_side >> s.mover >> s.phase >> s.turn >> s.digest >> s.players[0] >> s.players[1] >> s.key >>
        s.mode;
    return s;
}

GameState StateOf(PeerProcess& peer)
{
    peer.Tell("state");
    return Parse(peer.WaitFor("state "));
}

// Asks for the state until `done` holds or the time is up; the last state.
GameState WaitState(PeerProcess& peer, const std::function<bool(const GameState&)>& done, int ms = 8000)
{
    return AskUntil(peer, [&] { return StateOf(peer); }, done, ms);
}

// The host with the demo battle; the port it listens on.
uint16_t StartGameHost(PeerProcess& host, const std::string& name = "Host")
{
    host.Tell(std::string("demo ") + KDX_GAME_DIR);
    EXPECT_EQ(host.WaitFor("demo "), "demo ok");
    host.Tell("gamehost 0 " + name);
    const std::string line = host.WaitFor("hosting ");
    std::istringstream in(line);
    std::string word;
    unsigned port = 0;
    in >> word >> port;
    return static_cast<uint16_t>(port);
}

std::string Call(PeerProcess& caller, uint16_t port, const std::string& name, bool same_side)
{
    caller.Tell(std::string("home ") + KDX_GAME_DIR);
    caller.Tell("gamecall 127.0.0.1:" + std::to_string(port) + " " + name + " " + (same_side ? "1" : "0"));
    return caller.WaitFor("connected ");
}

// Whether the peer has said a line starting with `prefix`, at any time (waits a while).
bool Said(PeerProcess& peer, const std::string& prefix, int ms = 8000)
{
    return PumpUntil([&] { return !peer.Lines(prefix).empty(); }, ms);
}

bool SameGame(const GameState& a, const GameState& b)
{
    return a.digest == b.digest && a.players[0] == b.players[0] && a.players[1] == b.players[1] &&
           a.phase == b.phase && a.mover == b.mover;
}

// Whether bytes wait unread at the process: on a connection it holds, or on one
// the system took at one of its listening ports that it has not yet accepted (a
// stopped process reads and accepts nothing).
bool BytesWaitUnreadAt(qint64 pid)
{
    namespace fs = std::filesystem;
    std::set<std::string> inodes;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(fd.path(), error).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    struct Entry {
        unsigned long port = 0;
        unsigned long state = 0;
        unsigned long unread = 0;
        std::string inode;
    };
    std::vector<Entry> entries;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heads
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            Entry entry;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                  timeout >> entry.inode))
                continue;
            entry.port = std::stoul(local.substr(local.find(':') + 1), nullptr, 16);
            entry.state = std::stoul(state, nullptr, 16);
            entry.unread = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
            entries.push_back(entry);
        }
    }
    constexpr unsigned long kListening = 0x0A;
    std::set<unsigned long> listening;
    for (const Entry& entry : entries)
        if (entry.state == kListening && inodes.count(entry.inode))
            listening.insert(entry.port);
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.unread > 0 && entry.state != kListening &&
               (inodes.count(entry.inode) || (entry.inode == "0" && listening.count(entry.port)));
    });
}

class Game : public testing::Test
{
  protected:
    // Host on side 0; Rebel, a caller on side 1 (its Commander); the side to move
    // of the demo is found from the host.
    void StartTwo()
    {
        port = StartGameHost(host);
        ASSERT_NE(port, 0);
        rebel.Tell("keyanswer Vicksburg");
        ASSERT_EQ(Call(rebel, port, "Rebel", false).substr(0, 12), "connected 2 ");
        const GameState h = WaitState(host, [](const GameState& s) { return s.players[1] != "none"; });
        const GameState r = WaitState(rebel, [&](const GameState& s) { return SameGame(s, h); });
        ASSERT_TRUE(SameGame(h, r));
    }

    PeerProcess host, rebel;
    uint16_t port = 0;
};

TEST_F(Game, ACallerGetsTheBattleAndThePlayersAndItsCommanderSendsTheKey)
{
    StartTwo();
    const GameState h = StateOf(host);
    const GameState r = StateOf(rebel);
    EXPECT_EQ(h.local_side, 0);
    EXPECT_EQ(r.local_side, 1);
    EXPECT_EQ(h.players[0].substr(0, 7), "1:Host:");
    EXPECT_EQ(h.players[1].substr(0, 8), "2:Rebel:");
    EXPECT_NE(h.players[1].substr(8, 2), "0:") << "the first player of a side commands it whole";
    // the Commander of the side not shared with the host was asked for the key
    EXPECT_TRUE(Said(rebel, "askkey -1"));
    EXPECT_TRUE(Said(rebel, "box Multi-Player Message: You are the Commander for your side"));
    const GameState keyed = WaitState(host, [](const GameState& s) { return s.key != "nokey"; });
    EXPECT_NE(keyed.key, "nokey");
    EXPECT_TRUE(Said(host, "status Player 'Rebel' has joined the game"));
    // The caller joined the host's game; the host did not join it.
    EXPECT_TRUE(Said(rebel, "status You have joined the game of 'Host'"));
    EXPECT_TRUE(rebel.Lines("status Player 'Host' has joined").empty());

    // a second player of the host's side commands nothing and is asked nothing
    PeerProcess second;
    ASSERT_FALSE(Call(second, port, "Second", true).empty());
    const GameState s = WaitState(second, [&](const GameState& st) {
        return st.players[0].find("Second") != std::string::npos && st.digest == h.digest;
    });
    EXPECT_EQ(s.local_side, 0);
    EXPECT_NE(s.players[0].find(":Second:0:"), std::string::npos) << s.players[0];
    EXPECT_TRUE(second.Lines("askkey").empty());
    const GameState h3 = WaitState(host, [&](const GameState& st) { return st.players[0] == s.players[0]; });
    EXPECT_EQ(h3.players[0], s.players[0]);
    // Every earlier player is told of the new one; the new one of the host alone.
    EXPECT_TRUE(Said(rebel, "status Player 'Second' has joined the game"));
    EXPECT_TRUE(Said(second, "status You have joined the game of 'Host'"));
    EXPECT_TRUE(second.Lines("status Player 'Rebel' has joined").empty());
}

TEST_F(Game, CancellingTheKeySendsAnEmptyOne)
{
    port = StartGameHost(host);
    rebel.Tell("keycancel");
    ASSERT_FALSE(Call(rebel, port, "Rebel", false).empty());
    EXPECT_TRUE(Said(rebel, "askkey -1"));
    EXPECT_TRUE(Said(host, "took k 2 ok"));
    EXPECT_EQ(StateOf(host).key, "nokey");
}

TEST_F(Game, PlayingTheSameSideAsAHostOnSideOne)
{
    port = StartGameHost(host);
    host.Tell("side 1");
    ASSERT_EQ(WaitState(host, [](const GameState& s) { return s.local_side == 1; }).local_side, 1);
    ASSERT_FALSE(Call(rebel, port, "Friend", true).empty());
    const GameState f = WaitState(rebel, [](const GameState& s) { return s.players[1].find("Friend") != std::string::npos; });
    EXPECT_EQ(f.local_side, 1);
    EXPECT_EQ(f.players[1].substr(0, 7), "1:Host:");
    EXPECT_TRUE(rebel.Lines("askkey").empty());
}

TEST_F(Game, TheSideToMoveActsAndTheOthersFollowAndThePhaseAdvancesEverywhere)
{
    StartTwo();
    const GameState start = StateOf(host);
    PeerProcess& mover = start.mover == 0 ? host : rebel;
    PeerProcess& watcher = start.mover == 0 ? rebel : host;
    mover.Tell("move");
    ASSERT_FALSE(mover.WaitFor("moved ").empty());
    mover.Tell("fire");
    ASSERT_FALSE(mover.WaitFor("fired ").empty());
    const GameState acted = StateOf(mover);
    EXPECT_NE(acted.digest, start.digest);
    EXPECT_EQ(WaitState(watcher, [&](const GameState& s) { return s.digest == acted.digest; }).digest, acted.digest);

    // ready: the player is marked done everywhere; the phase's end clears it
    mover.Tell("ready");
    const char* mark = start.mover == 0 ? "1:Host:" : "2:Rebel:";
    auto done = [&](const GameState& s) {
        const std::string& list = s.players[start.mover];
        return list.find(mark) == 0 && list.find(":d") != std::string::npos;
    };
    EXPECT_TRUE(done(WaitState(watcher, done)));
    mover.Tell("next");
    const GameState after = WaitState(watcher, [&](const GameState& s) { return s.phase != start.phase || s.mover != start.mover; });
    const GameState mine = StateOf(mover);
    EXPECT_TRUE(after.phase != start.phase || after.mover != start.mover);
    EXPECT_EQ(after.phase, mine.phase);
    EXPECT_EQ(after.mover, mine.mover);
    EXPECT_EQ(after.players[start.mover].find(":d"), std::string::npos);
}

TEST_F(Game, ACallerLeavingHandsTheSideToTheNextPlayer)
{
    StartTwo();
    PeerProcess second;
    second.Tell("keyanswer unused");
    ASSERT_FALSE(Call(second, port, "Second", false).empty());
    WaitState(second, [](const GameState& s) { return s.players[1].find(",") != std::string::npos; });
    EXPECT_TRUE(second.Lines("askkey").empty()) << "only the side's first player is asked";
    rebel.Tell("quit");
    EXPECT_TRUE(Said(second, "box Multi-Player Message: Player 'Rebel' has left the game"));
    EXPECT_TRUE(Said(second, "box Multi-Player Message: You are the Commander for your side"));
    const GameState s = StateOf(second);
    EXPECT_EQ(s.players[1].substr(0, 9), "3:Second:");
    EXPECT_TRUE(Said(host, "box Multi-Player Message: Player 'Rebel' has left the game"));
}

TEST_F(Game, WhenTheHostLeavesTheLowestIdHostsAndItsMessagesAreTaken)
{
    StartTwo();
    PeerProcess second;
    ASSERT_FALSE(Call(second, port, "Second", true).empty());
    WaitState(second, [](const GameState& s) { return s.players[1] != "none"; });
    host.Tell("quit");
    EXPECT_TRUE(Said(rebel, "box Multi-Player Message: You are now the host computer"));
    EXPECT_EQ(WaitState(rebel, [](const GameState& s) { return s.mode == "mode1"; }).mode, "mode1");
    EXPECT_TRUE(Said(second, "hostchanged 0 3"));
    // only the new host may set the timer now
    rebel.Tell("raw 0 A5");
    EXPECT_TRUE(Said(second, "took A 2 ok"));
    EXPECT_TRUE(Said(second, "box Timer Message: Timer has been set to 5 minutes"));
    EXPECT_EQ(StateOf(second).players[0].find("1:Host"), std::string::npos) << "the old host left the lists";
}

// The host quits and its callers learn it at different moments: one of them
// through a relay that holds its end open until the test releases it, after the
// other has taken over. Either the player of the lowest id learned first and told
// the other as gone once its wait was over, while that one still counted itself
// in; or the other learned first, waited for the player of the lowest id in vain
// and took over, alone and told so. The late one comes into the session of the one
// that took over: one host, one battle and the same players on both machines,
// whose phase ends reach both. Where neither can reach the other at the address
// the host saw (each called through a relay) until both have taken over alone,
// the one of the higher id gives way once they can: it hosts no more, is told so,
// and plays on in the other's game.
//
// Each waits 1.5 s for the players it expects back, in vain here, while the late
// one waits the game's 5 s: for the welcome of the host it goes to, or, as the
// player of the lowest id, for that host's answer to its own announcement. A host
// that is slow to answer (a machine busy for a while, as a sanitizer's build on a
// cold, loaded machine is) still takes it back, and the late one is never told
// that it hosts. In the last case the one that took over stops just as the late
// one learns, and stays stopped until the late one's hello has waited unread at
// it for longer than the 1.5 s the late one would once have waited.
TEST_F(Game, CallersThatLearnAtDifferentMomentsThatTheHostLeftEndInOneSession)
{
    struct Case {
        const char* name;
        bool lowest_late;
        bool apart; // neither reaches the other until both took over
        bool stalls = false; // the one that took over stops for a while as the late one learns
    };
    for (const Case& c :
         {Case{"the player of the lowest id learns first", false, false},
          Case{"the player of the lowest id learns last", true, false},
          Case{"both take over before either can reach the other", true, true},
          Case{"the one that took over is slow to take the late one back", true, false, true}}) {
        SCOPED_TRACE(c.name);
        PeerProcess old_host, alpha, bravo;
        const bool waits_long[] = {false, c.lowest_late && !c.apart, !c.lowest_late};
        for (int i = 0; PeerProcess* peer : {&old_host, &alpha, &bravo})
            peer->Tell(waits_long[i++] ? "waits 1000 3000 150 3000 3000 5000 200"
                                       : "waits 1000 3000 150 3000 3000 1500 200");
        const uint16_t old_port = StartGameHost(old_host);
        ASSERT_NE(old_port, 0);
        // The late caller's relay holds its end; in the last case the host sees each
        // caller at its relay's address, where nobody listens.
        const QHostAddress held_at("127.0.0.3"), plain_at("127.0.0.4");
        HoldingRelay held(held_at, old_port, c.apart ? held_at : QHostAddress(QHostAddress::LocalHost));
        HoldingRelay plain(plain_at, old_port, plain_at, false);
        ASSERT_TRUE(held.Listening() && plain.Listening());
        const auto call = [&](PeerProcess& caller, const std::string& name, bool late, bool same_side) {
            const std::string at = late ? "127.0.0.3:" : c.apart ? "127.0.0.4:" : "127.0.0.1:";
            caller.Tell(std::string("home ") + KDX_GAME_DIR);
            caller.Tell("gamecall " + at + std::to_string(old_port) + " " + name + " " + (same_side ? "1" : "0"));
            return caller.WaitFor("connected ");
        };
        // Alpha commands the side the host does not play; Bravo plays with the host.
        alpha.Tell("keyanswer Vicksburg");
        ASSERT_EQ(call(alpha, "Alpha", c.lowest_late, false).substr(0, 12), "connected 2 ");
        const std::string bravo_connected = call(bravo, "Bravo", !c.lowest_late, true);
        ASSERT_EQ(bravo_connected.substr(0, 12), "connected 3 ");
        const GameState start = WaitState(old_host, [](const GameState& s) {
            return s.players[0].find("3:Bravo") != std::string::npos && s.players[1] != "none";
        });
        for (PeerProcess* peer : {&alpha, &bravo})
            ASSERT_TRUE(SameGame(WaitState(*peer, [&](const GameState& s) { return SameGame(s, start); }), start));

        PeerProcess& early = c.lowest_late ? bravo : alpha;
        PeerProcess& late = c.lowest_late ? alpha : bravo;
        const std::string early_id = c.lowest_late ? "3" : "2";
        const std::string late_id = c.lowest_late ? "2" : "3";
        old_host.Tell("quit");
        ASSERT_EQ(early.WaitFor("hostchanged "), "hostchanged 1 " + early_id);
        EXPECT_EQ(early.Lines("left " + late_id).size(), 1u) << "told as gone while it counts itself in";
        if (c.lowest_late) {
            EXPECT_TRUE(Said(early, "box Multi-Player Message: You are now the host computer, and no other player "
                                    "is in the game"));
        }
        EXPECT_TRUE(late.Lines("left ").empty());

        if (c.stalls)
            early.Stop();
        held.Release();
        if (c.stalls) {
            EXPECT_FALSE(late.WaitFor("left 1 ").empty());
            // Until the late one's hello has waited unread for longer than 1.5 s.
            QElapsedTimer unread;
            EXPECT_TRUE(PollUntil([&] {
                if (!BytesWaitUnreadAt(early.Pid())) {
                    unread.invalidate();
                    return false;
                }
                if (!unread.isValid())
                    unread.start();
                return unread.elapsed() > 1500;
            })) << "the late one's hello did not reach the stopped one";
            early.Continue();
        }
        PeerProcess& host = c.apart ? late : early;
        PeerProcess& caller = c.apart ? early : late;
        std::unique_ptr<HoldingRelay> mended;
        if (c.apart) {
            // Each hosts alone; then Bravo can be reached where the host saw it.
            ASSERT_EQ(late.WaitFor("hostchanged "), "hostchanged 1 " + late_id);
            mended = std::make_unique<HoldingRelay>(plain_at, std::stoi(bravo_connected.substr(12)),
                                                    QHostAddress(QHostAddress::LocalHost), false);
            ASSERT_TRUE(mended->Listening());
            EXPECT_EQ(early.WaitFor("hostchanged "), "hostchanged 0 " + early_id);
            EXPECT_TRUE(Said(early, "box Multi-Player Message: This computer is the host no more"));
        } else {
            EXPECT_EQ(late.WaitFor("hostchanged "), "hostchanged 0 " + late_id);
            EXPECT_TRUE(late.Lines("box Multi-Player Message: You are now the host").empty());
        }
        // The host's copy of the battle reaches the caller, which plays on from it.
        const std::string host_id = c.apart ? late_id : early_id;
        EXPECT_FALSE(caller.WaitFor("took s " + host_id + " ok").empty());
        const auto both = [&](const GameState& s) {
            return (s.players[0] + s.players[1]).find(late_id + ":") != std::string::npos &&
                   (s.players[0] + s.players[1]).find(early_id + ":") != std::string::npos;
        };
        const GameState hosts = WaitState(host, both);
        const GameState joined = WaitState(caller, [&](const GameState& s) { return SameGame(s, hosts); });
        EXPECT_TRUE(both(hosts)) << hosts.players[0] << " " << hosts.players[1];
        EXPECT_TRUE(SameGame(joined, hosts)) << joined.players[0] << " " << joined.players[1] << " against "
                                             << hosts.players[0] << " " << hosts.players[1];
        EXPECT_EQ(hosts.mode, "mode1");
        EXPECT_EQ(joined.mode, "mode2");

        // Alpha, the Commander of the side to move, ends its phase on both machines.
        alpha.Tell("next");
        const GameState ended = WaitState(
            host, [&](const GameState& s) { return s.phase != hosts.phase || s.mover != hosts.mover; });
        std::string told;
        for (PeerProcess* peer : {&host, &caller})
            for (const std::string& line : peer->Lines(""))
                told += (peer == &host ? "host: " : "caller: ") + line + "\n";
        EXPECT_TRUE(ended.phase != hosts.phase || ended.mover != hosts.mover) << told;
        EXPECT_TRUE(SameGame(WaitState(caller, [&](const GameState& s) { return SameGame(s, ended); }), ended));
    }
}

// Every machine plays the messages in the order the host's game took them. The
// host (ids: host 1, Alpha 2, Delta 3, Charlie 4) plays the side not to move with
// Charlie; Alpha commands the side to move, Delta is its second player. The
// host's game holds its reading while Alpha moves and ends the phase, and the
// host switches Alpha to its own side before it reads them: it refuses Alpha's
// moves and phase end, and nobody plays them. Every machine then stands in the
// host's phase with the host's battle, without any player's action. A message
// the host took reaches the others as its sender's, from this host and from the
// next one.
TEST_F(Game, AMessageTheHostRefusesIsPlayedByNobody)
{
    host.Tell(std::string("demo ") + KDX_GAME_DIR);
    ASSERT_EQ(host.WaitFor("demo "), "demo ok");
    host.Tell("state");
    const GameState demo = Parse(host.WaitFor("state "));
    const int mover = demo.mover;
    const int host_side = 1 - mover;
    host.Tell("gamehost 0 Host");
    const std::string hosting = host.WaitFor("hosting ");
    std::istringstream in(hosting);
    std::string word;
    unsigned listening = 0;
    in >> word >> listening;
    port = static_cast<uint16_t>(listening);
    ASSERT_NE(port, 0);
    if (host_side != 0) {
        host.Tell("side 1");
        ASSERT_EQ(WaitState(host, [](const GameState& s) { return s.local_side == 1; }).local_side, 1);
    }
    PeerProcess alpha, delta, charlie;
    alpha.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(alpha, port, "Alpha", false).substr(0, 12), "connected 2 ");
    ASSERT_FALSE(WaitState(host, [](const GameState& s) { return s.key != "nokey"; }).key.empty());
    ASSERT_EQ(Call(delta, port, "Delta", false).substr(0, 12), "connected 3 ");
    ASSERT_EQ(Call(charlie, port, "Charlie", true).substr(0, 12), "connected 4 ");
    const GameState start = WaitState(host, [&](const GameState& s) {
        return s.players[mover].find("3:Delta") != std::string::npos &&
               s.players[host_side].find("4:Charlie") != std::string::npos;
    });
    ASSERT_EQ(start.players[mover].substr(0, 8), "2:Alpha:");
    // One battle, one phase and the players in the same seats (what each commands
    // is not asked here).
    const auto seats = [](const std::string& list) {
        std::string out;
        std::istringstream players(list);
        for (std::string player; std::getline(players, player, ',');)
            out += player.substr(0, player.find(':', player.find(':') + 1)) + ",";
        return out;
    };
    const auto same = [&](const GameState& a, const GameState& b) {
        return a.digest == b.digest && a.turn == b.turn && a.mover == b.mover && a.phase == b.phase &&
               seats(a.players[0]) == seats(b.players[0]) && seats(a.players[1]) == seats(b.players[1]);
    };
    const auto in_step = [&](const GameState& with) {
        return [&, with](const GameState& s) { return same(s, with); };
    };
    for (PeerProcess* peer : {&alpha, &delta, &charlie})
        ASSERT_TRUE(same(WaitState(*peer, in_step(start)), start));

    host.Tell("gamehold");
    ASSERT_EQ(StateOf(host).digest, start.digest);
    for (int i = 0; i < 3; ++i) {
        alpha.Tell("move");
        ASSERT_FALSE(alpha.WaitFor("moved ").empty());
    }
    alpha.Tell("next");
    ASSERT_FALSE(host.WaitFor("held 2 p").empty());
    host.Tell("switch 2 " + std::to_string(host_side));
    host.Tell("gametake");
    EXPECT_NE(host.WaitFor("took p 2 ").find(" dropped "), std::string::npos);
    const GameState after = WaitState(
        host, [&](const GameState& s) { return s.players[host_side].find(":Alpha:") != std::string::npos; });
    EXPECT_EQ(after.digest, start.digest) << "the host played none of Alpha's messages";
    EXPECT_EQ(after.phase, start.phase);
    EXPECT_EQ(after.mover, start.mover);
    EXPECT_EQ(after.turn, start.turn);
    for (PeerProcess* peer : {&delta, &charlie, &alpha}) {
        const GameState s = WaitState(*peer, in_step(after));
        EXPECT_TRUE(same(s, after)) << s.turn << " " << s.mover << " " << s.phase << " " << s.digest
                                    << " against " << after.turn << " " << after.mover << " " << after.phase
                                    << " " << after.digest;
    }
    EXPECT_TRUE(delta.Lines("took p 2").empty()) << "nobody but the host read the phase end";
    EXPECT_TRUE(charlie.Lines("took x 2").empty());

    // A message the host took reaches the others as its sender's: Delta is done.
    const auto done = [](const std::string& name) {
        return [name](const GameState& s) {
            std::istringstream players(s.players[0] + "," + s.players[1]);
            for (std::string player; std::getline(players, player, ',');)
                if (player.find(":" + name + ":") != std::string::npos && player.back() == 'd')
                    return true;
            return false;
        };
    };
    delta.Tell("ready");
    for (PeerProcess* peer : {&host, &alpha, &charlie})
        EXPECT_TRUE(done("Delta")(WaitState(*peer, done("Delta"))));
    EXPECT_FALSE(charlie.Lines("took j 3 ok").empty());

    // The next host relays too: Alpha, of the lowest id, hosts once the host left.
    host.Tell("quit");
    ASSERT_EQ(WaitState(alpha, [](const GameState& s) { return s.mode == "mode1"; }).mode, "mode1");
    ASSERT_TRUE(Said(charlie, "hostchanged 0 4"));
    charlie.Tell("ready");
    EXPECT_TRUE(done("Charlie")(WaitState(delta, done("Charlie"))));
    EXPECT_FALSE(delta.Lines("took j 4 ok").empty());
}

// The battle as the peer's engine writes it, and its removed-unit lines (12).
struct Dumped {
    std::string battle;
    std::vector<std::string> removed;
};

Dumped DumpOf(PeerProcess& peer, const std::string& path)
{
    peer.Tell("dump " + path);
    StateOf(peer); // the dump is written before the state is told
    Dumped dumped;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    dumped.battle = text.str();
    std::istringstream lines(dumped.battle);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("12 ", 0) == 0)
            dumped.removed.push_back(line);
    return dumped;
}

// Remove From Map on three machines: a caller who commands the side to move
// removes a unit from its exit hex. The others remove the same unit and record
// its removal as he does (the battle file's removed-unit line), so every machine
// writes the same battle, and a copy of the battle (the host's resync) keeps it.
TEST_F(Game, ARemovalIsRecordedOnEveryMachineAndACopyKeepsIt)
{
    host.Tell(std::string("demo ") + KDX_GAME_DIR);
    ASSERT_EQ(host.WaitFor("demo "), "demo ok");
    const int mover = StateOf(host).mover;
    host.Tell("gamehost 0 Host");
    std::istringstream hosting(host.WaitFor("hosting "));
    std::string word;
    unsigned listening = 0;
    hosting >> word >> listening;
    port = static_cast<uint16_t>(listening);
    ASSERT_NE(port, 0);
    // The host plays the side not to move, so that a caller commands the mover.
    if (mover == 0) {
        host.Tell("side 1");
        ASSERT_EQ(WaitState(host, [](const GameState& s) { return s.local_side == 1; }).local_side, 1);
    }
    PeerProcess remover, watcher;
    remover.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(remover, port, "Remover", false).substr(0, 12), "connected 2 ");
    ASSERT_EQ(Call(watcher, port, "Watcher", true).substr(0, 12), "connected 3 ");
    const GameState start = WaitState(host, [&](const GameState& s) {
        return s.players[mover].find("2:Remover") == 0 &&
               s.players[1 - mover].find("3:Watcher") != std::string::npos;
    });
    ASSERT_EQ(start.players[mover].find("2:Remover"), 0u) << start.players[mover];
    for (PeerProcess* peer : {&remover, &watcher})
        ASSERT_EQ(WaitState(*peer, [&](const GameState& s) { return s.digest == start.digest; }).digest,
                  start.digest);

    remover.Tell("remove");
    const std::string removed = remover.WaitFor("removed ");
    ASSERT_FALSE(removed.empty());
    const std::string path = removed.substr(removed.rfind(' ') + 1);
    const GameState after = StateOf(remover);
    ASSERT_NE(after.digest, start.digest);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto recorded_everywhere = [&](const char* when) {
        SCOPED_TRACE(when);
        const Dumped mine = DumpOf(remover, folder.filePath("remover.btl").toStdString());
        ASSERT_EQ(mine.removed.size(), 1u);
        EXPECT_EQ(mine.removed[0].rfind("12 " + path + " ", 0), 0u) << mine.removed[0];
        for (PeerProcess* peer : {&host, &watcher}) {
            EXPECT_EQ(WaitState(*peer, [&](const GameState& s) { return s.digest == after.digest; }).digest,
                      after.digest);
            const Dumped theirs = DumpOf(*peer, folder.filePath("other.btl").toStdString());
            EXPECT_EQ(theirs.removed, mine.removed);
            EXPECT_TRUE(theirs.battle == mine.battle) << "the battles differ";
        }
    };
    recorded_everywhere("after the removal");

    // The host's copy of the battle replaces every other machine's.
    const size_t copies[2] = {remover.Lines("took s 1 ").size(), watcher.Lines("took s 1 ").size()};
    host.Tell("resync");
    for (int i = 0; i < 2; ++i) {
        PeerProcess& peer = i == 0 ? remover : watcher;
        ASSERT_TRUE(PumpUntil([&] { return peer.Lines("took s 1 ").size() > copies[i]; }));
        EXPECT_EQ(peer.Lines("took s 1 ").back(), "took s 1 ok");
    }
    recorded_everywhere("after the host's resync");
}

// Every machine keeps the battle's key, so that whichever of them hosts next
// saves with it: the key's sender, the players who read it and a player who joins
// later, whom the host tells. After the host leaves, the new host's network save
// opens with the key alone.
TEST_F(Game, EveryPlayerKeepsTheBattlesKeyAndTheNextHostSavesWithIt)
{
    StartTwo();
    const std::string first = WaitState(host, [](const GameState& s) { return s.key != "nokey"; }).key;
    ASSERT_NE(first, "nokey");
    PeerProcess second;
    ASSERT_FALSE(Call(second, port, "Second", true).empty());
    const auto holds = [](const std::string& key) {
        return [key](const GameState& s) { return s.key == key; };
    };
    EXPECT_EQ(WaitState(second, holds(first)).key, first) << "a later player gets it from the host";
    EXPECT_EQ(WaitState(rebel, holds(first)).key, first) << "its sender keeps it";

    // A new key from the Rebel's Commander: every machine ends with it.
    rebel.Tell("sendkey Gettysburg");
    const std::string next = WaitState(host, [&](const GameState& s) { return s.key != first; }).key;
    ASSERT_NE(next, first);
    EXPECT_EQ(WaitState(second, holds(next)).key, next);
    EXPECT_EQ(WaitState(rebel, holds(next)).key, next);

    host.Tell("quit");
    ASSERT_EQ(WaitState(rebel, [](const GameState& s) { return s.mode == "mode1"; }).mode, "mode1");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("next.btx").toStdString();
    rebel.Tell("save " + path);
    ASSERT_EQ(rebel.WaitFor("save"), "saved");
    second.Tell("key");
    second.Tell("load " + path);
    EXPECT_EQ(second.WaitFor("load ").substr(0, 12), "load refused") << "the save is not plain";
    second.Tell("key Gettysburg");
    second.Tell("load " + path);
    EXPECT_EQ(second.WaitFor("load ok"), "load ok");
}

// The key belongs to its battle. A program that joined a keyed battle and left
// it hosts a new one in the same run with no key: its battle's key is none, and a
// player who joins learns that, whatever key it held before.
TEST_F(Game, ANewBattleHostedAfterAKeyedOneHasNoKeyAndItsJoinersLearnThat)
{
    StartTwo();
    ASSERT_NE(WaitState(rebel, [](const GameState& s) { return s.key != "nokey"; }).key, "nokey");
    rebel.Tell("close");
    EXPECT_EQ(WaitState(rebel, [](const GameState& s) { return s.key == "nokey"; }).key, "nokey")
        << "the key went with the session";
    const uint16_t second_port = StartGameHost(rebel, "Again");
    ASSERT_NE(second_port, 0);
    PeerProcess joiner;
    joiner.Tell("key Earlier");
    ASSERT_NE(StateOf(joiner).key, "nokey");
    ASSERT_FALSE(Call(joiner, second_port, "Joiner", true).empty());
    EXPECT_TRUE(Said(joiner, "took k 1 ok")) << "the host tells the battle's key, none included";
    EXPECT_EQ(WaitState(joiner, [](const GameState& s) { return s.key == "nokey"; }).key, "nokey");
    EXPECT_EQ(StateOf(rebel).key, "nokey");
}

// "turn side phase" of the phase the state stands in.
std::string PhaseOf(const GameState& s)
{
    return std::to_string(s.turn) + " " + std::to_string(s.mover) + " " + std::to_string(s.phase);
}

// Each side's Commander ends its phases; its other players report done (j). A
// phase end from the second player of the side to move, naming the phase that
// stands or plain, is refused by the host, so it reaches no other machine, ends
// nothing anywhere, and asks no one for a copy.
TEST_F(Game, OnlyTheCommanderOfTheSideToMoveEndsItsPhase)
{
    StartTwo();
    const GameState start = StateOf(host);
    PeerProcess rogue;
    ASSERT_FALSE(Call(rogue, port, "Rogue", start.mover == 0).empty());
    const auto joined = [&](const GameState& s) {
        return s.players[start.mover].find(",3:Rogue") != std::string::npos;
    };
    ASSERT_TRUE(joined(WaitState(host, joined)));
    ASSERT_TRUE(joined(WaitState(rebel, joined)));
    for (const std::string& text : {"p0 " + PhaseOf(start), "p1 " + PhaseOf(start), std::string("p")}) {
        SCOPED_TRACE(text);
        rogue.Tell("raw 0 " + text);
        const std::string took = host.WaitFor("took p 3 ");
        EXPECT_NE(took.find(" dropped "), std::string::npos) << took;
    }
    // The Rebel's next word reaches the host after any request of its for a copy,
    // and after any relay of the rogue's phase ends had reached the Rebel.
    rebel.Tell("ready");
    EXPECT_FALSE(host.WaitFor("took j 2 ok").empty());
    EXPECT_TRUE(host.Lines("took R ").empty());
    EXPECT_TRUE(rebel.Lines("took p 3 ").empty()) << "a phase end the host refused reached the Rebel";
    for (PeerProcess* peer : {&host, &rebel})
        EXPECT_EQ(PhaseOf(StateOf(*peer)), PhaseOf(start));
}

// A caller who is not a player of the side to move sends the phase end of the
// phase that stands, again and again. The host refuses it and relays it to no
// one; no other machine is behind for it, so none asks the host for its battle,
// nor gets one.
TEST_F(Game, AStrayPhaseEndMakesNoCallerReloadTheBattle)
{
    StartTwo();
    const GameState start = StateOf(host);
    PeerProcess rogue;
    ASSERT_FALSE(Call(rogue, port, "Rogue", start.mover == 1).empty());
    const auto joined = [&](const GameState& s) {
        return s.players[1 - start.mover].find(",3:Rogue") != std::string::npos;
    };
    ASSERT_TRUE(joined(WaitState(host, joined)));
    ASSERT_TRUE(joined(WaitState(rebel, joined)));
    const size_t copies = rebel.Lines("took s ").size();
    for (int time = 0; time < 3; ++time) {
        rogue.Tell("raw 0 p0 " + PhaseOf(start));
        const std::string took = host.WaitFor("took p 3 ");
        EXPECT_NE(took.find(" dropped "), std::string::npos) << took;
    }
    rebel.Tell("ready");
    EXPECT_FALSE(host.WaitFor("took j 2 ok").empty());
    EXPECT_TRUE(host.Lines("took R ").empty());
    EXPECT_TRUE(rebel.Lines("took p 3 ").empty()) << "a phase end the host refused reached the Rebel";
    rebel.Tell("state");
    EXPECT_FALSE(rebel.WaitFor("state ").empty());
    EXPECT_EQ(rebel.Lines("took s ").size(), copies);
    EXPECT_EQ(PhaseOf(StateOf(rebel)), PhaseOf(start));
}

// The host with the demo battle on the side to move (`on_mover`) or the other;
// the port it listens on and the side to move.
uint16_t StartGameHostOn(PeerProcess& host, bool on_mover, int& mover)
{
    host.Tell(std::string("demo ") + KDX_GAME_DIR);
    EXPECT_EQ(host.WaitFor("demo "), "demo ok");
    host.Tell("state");
    mover = Parse(host.WaitFor("state ")).mover;
    host.Tell("gamehost 0 Host");
    std::istringstream in(host.WaitFor("hosting "));
    std::string word;
    unsigned port = 0;
    in >> word >> port;
    const int side = on_mover ? mover : 1 - mover;
    if (side != 0) {
        host.Tell("side 1");
        EXPECT_EQ(WaitState(host, [](const GameState& s) { return s.local_side == 1; }).local_side, 1);
    }
    return static_cast<uint16_t>(port);
}

// One battle: the same battle in the same phase.
bool SameBattle(const GameState& a, const GameState& b)
{
    return a.digest == b.digest && a.turn == b.turn && a.mover == b.mover && a.phase == b.phase;
}

// The peer's state once it holds the battle, or when the time is up.
GameState WaitForBattle(PeerProcess& peer, const GameState& battle)
{
    return WaitState(peer, [&](const GameState& s) { return SameBattle(s, battle); });
}

// Every peer ends with the host's battle, which stands still meanwhile.
void ExpectTheHostsBattle(PeerProcess& host, std::initializer_list<PeerProcess*> peers)
{
    const GameState hosts = StateOf(host);
    for (PeerProcess* peer : peers) {
        const GameState s = WaitForBattle(*peer, hosts);
        EXPECT_TRUE(SameBattle(s, hosts)) << PhaseOf(s) << " " << s.digest << " against the host's "
                                          << PhaseOf(hosts) << " " << hosts.digest;
    }
    EXPECT_TRUE(SameBattle(StateOf(host), hosts));
}

// A player's resync crosses the host's move: the host (the Commander of the side
// to move) moves a unit, and Yank, its second player, resends the battle before
// the move reached him (his game holds its reading until he has). The host takes
// Yank's battle as its own and answers every machine with it, so that the move
// survives nowhere, and the Rebel never reads Yank's copy itself.
TEST_F(Game, APlayersResyncThatCrossesTheHostsMoveLeavesEveryMachineTheHostsBattle)
{
    int mover = 0;
    port = StartGameHostOn(host, true, mover);
    ASSERT_NE(port, 0);
    PeerProcess yank;
    rebel.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(yank, port, "Yank", true).substr(0, 12), "connected 2 ");
    ASSERT_EQ(Call(rebel, port, "Rebel", false).substr(0, 12), "connected 3 ");
    const GameState start = WaitState(host, [&](const GameState& s) {
        return s.players[mover].find(",2:Yank:") != std::string::npos &&
               s.players[1 - mover].find("3:Rebel:") == 0;
    });
    for (PeerProcess* peer : {&yank, &rebel})
        ASSERT_TRUE(SameBattle(WaitForBattle(*peer, start), start));

    const size_t copies[2] = {yank.Lines("took s 1 ok").size(), rebel.Lines("took s 1 ok").size()};
    yank.Tell("gamehold");
    ASSERT_TRUE(SameBattle(StateOf(yank), start));
    host.Tell("move");
    ASSERT_FALSE(host.WaitFor("moved ").empty());
    ASSERT_FALSE(yank.WaitFor("held 1 x").empty());
    yank.Tell("resync");
    EXPECT_EQ(host.WaitFor("took s 2 "), "took s 2 ok");
    yank.Tell("gametake");
    ExpectTheHostsBattle(host, {&yank, &rebel});
    EXPECT_TRUE(SameBattle(StateOf(host), start)) << "the host's battle is Yank's";
    EXPECT_TRUE(rebel.Lines("took s 2").empty()) << "the host relayed Yank's copy";
    EXPECT_EQ(yank.Lines("took s 1 ok").size(), copies[0] + 1) << "the host's answer";
    EXPECT_EQ(rebel.Lines("took s 1 ok").size(), copies[1] + 1) << "the host's answer";
}

// Another player's move crosses a resync. Blue commands the side to move and
// moves a unit; Yank, its second player, resends the battle before the move
// reached him (the move reaches the host first) or before the host read it (the
// resync does). Either way the host's answer puts every machine in one battle,
// Blue's too, and the move stands nowhere.
TEST_F(Game, AnotherPlayersMoveThatCrossesAResyncStandsOnNoMachine)
{
    for (const bool move_first : {true, false}) {
        SCOPED_TRACE(move_first ? "the move reaches the host first" : "the resync reaches the host first");
        PeerProcess host, blue, yank;
        int mover = 0;
        const uint16_t listening = StartGameHostOn(host, false, mover);
        ASSERT_NE(listening, 0);
        blue.Tell("keyanswer Vicksburg");
        ASSERT_EQ(Call(blue, listening, "Blue", false).substr(0, 12), "connected 2 ");
        ASSERT_EQ(Call(yank, listening, "Yank", false).substr(0, 12), "connected 3 ");
        const GameState start = WaitState(host, [&](const GameState& s) {
            return s.players[mover].find("2:Blue:") == 0 &&
                   s.players[mover].find(",3:Yank:") != std::string::npos;
        });
        for (PeerProcess* peer : {&blue, &yank})
            ASSERT_TRUE(SameBattle(WaitForBattle(*peer, start), start));

        if (move_first) {
            yank.Tell("gamehold");
            ASSERT_TRUE(SameBattle(StateOf(yank), start));
            blue.Tell("move");
            ASSERT_FALSE(blue.WaitFor("moved ").empty());
            EXPECT_EQ(host.WaitFor("took x 2 "), "took x 2 ok");
            ASSERT_FALSE(yank.WaitFor("held 2 x").empty());
            yank.Tell("resync");
            EXPECT_EQ(host.WaitFor("took s 3 "), "took s 3 ok");
            yank.Tell("gametake");
        } else {
            host.Tell("gamehold");
            ASSERT_TRUE(SameBattle(StateOf(host), start));
            yank.Tell("resync");
            ASSERT_FALSE(host.WaitFor("held 3 s").empty());
            blue.Tell("move");
            ASSERT_FALSE(blue.WaitFor("moved ").empty());
            ASSERT_FALSE(host.WaitFor("held 2 x").empty());
            host.Tell("gametake");
            EXPECT_EQ(host.WaitFor("took s 3 "), "took s 3 ok");
            EXPECT_NE(host.WaitFor("took x 2 ").find(" stale "), std::string::npos);
        }
        ExpectTheHostsBattle(host, {&blue, &yank});
        EXPECT_TRUE(SameBattle(StateOf(host), start)) << "the host's battle is Yank's";
    }
}

// The Commander of the side to move (Blue) and its second player (Yank) are
// callers. Yank's game holds its reading while Blue ends the phase; the host
// takes the phase end, and Yank resends the battle before he read it. The host
// stands a phase on and refuses the resync: taken, it would take the ended phase
// back on every machine, and its end would be played again. It answers Yank
// with its battle, his status line says that the host's battle stands, and every
// machine stands in the host's phase with the host's battle.
TEST_F(Game, AResyncThatLeftBeforeItsSenderReadThePhaseEndTakesNoPhaseBack)
{
    int mover = 0;
    port = StartGameHostOn(host, false, mover);
    ASSERT_NE(port, 0);
    PeerProcess blue, yank;
    blue.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(blue, port, "Blue", false).substr(0, 12), "connected 2 ");
    ASSERT_EQ(Call(yank, port, "Yank", false).substr(0, 12), "connected 3 ");
    const GameState start = WaitState(host, [&](const GameState& s) {
        return s.players[mover].find("2:Blue:") == 0 &&
               s.players[mover].find(",3:Yank:") != std::string::npos;
    });
    for (PeerProcess* peer : {&blue, &yank})
        ASSERT_TRUE(SameBattle(WaitForBattle(*peer, start), start));

    yank.Tell("gamehold");
    ASSERT_TRUE(SameBattle(StateOf(yank), start));
    blue.Tell("next");
    EXPECT_EQ(host.WaitFor("took p 2 "), "took p 2 ok");
    ASSERT_FALSE(yank.WaitFor("held 2 p").empty());
    const GameState ended = StateOf(host);
    ASSERT_NE(PhaseOf(ended), PhaseOf(start));
    yank.Tell("resync");
    EXPECT_EQ(host.WaitFor("took s 3 "), "took s 3 dropped a resync of another phase than the host's");
    yank.Tell("gametake");
    EXPECT_TRUE(Said(yank, "status The host did not take your resync: the host's battle stands"));
    ExpectTheHostsBattle(host, {&yank, &blue});
    EXPECT_TRUE(SameBattle(StateOf(host), ended)) << "the phase stands ended, its end not played again";
}

// A caller resends the battle and moves a unit before it read the host's answer
// (its game holds its reading). The host takes the resync and passes the move
// over; the caller's status line says so when the answer comes, and every
// machine holds the battle it resent.
TEST_F(Game, APlayerIsToldThatWhatHeDidWhileHisResyncWasOnItsWayWasPassedOver)
{
    int mover = 0;
    port = StartGameHostOn(host, false, mover);
    ASSERT_NE(port, 0);
    PeerProcess blue;
    blue.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(blue, port, "Blue", false).substr(0, 12), "connected 2 ");
    const GameState start =
        WaitState(host, [&](const GameState& s) { return s.players[mover].find("2:Blue:") == 0; });
    ASSERT_TRUE(SameBattle(WaitForBattle(blue, start), start));

    blue.Tell("gamehold");
    blue.Tell("resync");
    EXPECT_EQ(host.WaitFor("took s 2 "), "took s 2 ok");
    ASSERT_FALSE(blue.WaitFor("held 1 s").empty());
    blue.Tell("move");
    ASSERT_FALSE(blue.WaitFor("moved ").empty());
    EXPECT_NE(host.WaitFor("took x 2 ").find(" stale "), std::string::npos);
    blue.Tell("gametake");
    EXPECT_TRUE(Said(blue, "status What you did while your resync was on its way was passed over"));
    ExpectTheHostsBattle(host, {&blue});
    EXPECT_TRUE(SameBattle(StateOf(host), start));
}

// A rogue program, the Commander of the side to move, sends its messages of the
// battle to the host alone: a move, a removal with its hex, a phase end. The host
// refuses each (only chat and the word on its copies go to it alone), so that no
// machine plays them and the host and the other player keep one battle.
TEST_F(Game, ABattleMessageForTheHostAloneIsRefusedAndTheBattlesStayOne)
{
    int mover = 0;
    port = StartGameHostOn(host, false, mover);
    ASSERT_NE(port, 0);
    PeerProcess rogue, watcher;
    rogue.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(rogue, port, "Rogue", false).substr(0, 12), "connected 2 ");
    ASSERT_EQ(Call(watcher, port, "Watcher", true).substr(0, 12), "connected 3 ");
    const GameState start = WaitState(host, [&](const GameState& s) {
        return s.players[mover].find("2:Rogue:") == 0 &&
               s.players[1 - mover].find("3:Watcher") != std::string::npos;
    });
    for (PeerProcess* peer : {&rogue, &watcher})
        ASSERT_TRUE(SameBattle(WaitForBattle(*peer, start), start));

    rogue.Tell("tohost");
    rogue.Tell("move");
    ASSERT_FALSE(rogue.WaitFor("moved ").empty());
    rogue.Tell("remove");
    ASSERT_FALSE(rogue.WaitFor("removed ").empty());
    rogue.Tell("next");
    const std::string refusal = " dropped for the host alone: only chat, S and R go to the host alone";
    for (const char* kind : {"x", "X", "g", "p"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(host.WaitFor(std::string("took ") + kind + " 2 "),
                  std::string("took ") + kind + " 2" + refusal);
    }
    ExpectTheHostsBattle(host, {&watcher});
    EXPECT_TRUE(SameBattle(StateOf(host), start));
    EXPECT_TRUE(watcher.Lines("took x 2").empty());
}

// The host quits while the Commander's phase end is on its way to it (the host's
// game holds its reading), and the Commander, of the lowest id, takes over. The
// phase end stands on the Commander alone; as the new host he sends every machine
// his battle at once, and each stands in his phase without a further phase end.
TEST_F(Game, TheNewHostSendsEveryMachineItsBattleAtOnce)
{
    int mover = 0;
    port = StartGameHostOn(host, false, mover);
    ASSERT_NE(port, 0);
    PeerProcess commander, second, friend_;
    commander.Tell("keyanswer Vicksburg");
    ASSERT_EQ(Call(commander, port, "Commander", false).substr(0, 12), "connected 2 ");
    ASSERT_EQ(Call(second, port, "Second", false).substr(0, 12), "connected 3 ");
    ASSERT_EQ(Call(friend_, port, "Friend", true).substr(0, 12), "connected 4 ");
    const GameState start = WaitState(host, [&](const GameState& s) {
        return s.players[mover].find(",3:Second:") != std::string::npos &&
               s.players[1 - mover].find(",4:Friend:") != std::string::npos;
    });
    ASSERT_EQ(start.players[mover].substr(0, 12), "2:Commander:");
    for (PeerProcess* peer : {&commander, &second, &friend_})
        ASSERT_TRUE(SameBattle(WaitForBattle(*peer, start), start));

    host.Tell("gamehold");
    ASSERT_TRUE(SameBattle(StateOf(host), start));
    commander.Tell("next");
    ASSERT_FALSE(host.WaitFor("held 2 p").empty());
    const GameState ahead = StateOf(commander);
    ASSERT_NE(PhaseOf(ahead), PhaseOf(start));
    host.Tell("quit");
    ASSERT_EQ(WaitState(commander, [](const GameState& s) { return s.mode == "mode1"; }).mode, "mode1");
    ExpectTheHostsBattle(commander, {&second, &friend_});
    EXPECT_EQ(PhaseOf(StateOf(second)), PhaseOf(ahead));
    EXPECT_FALSE(second.Lines("took s 2 ok").empty()) << "the copy is the new host's";
}

TEST_F(Game, ARoguePeerIsDroppedAndLoggedWithoutABox)
{
    StartTwo();
    // the rogue plays the host's side as its second player
    PeerProcess rogue;
    ASSERT_FALSE(Call(rogue, port, "Rogue", true).empty());
    // its own join reaches every player first
    ASSERT_FALSE(rebel.WaitFor("took e 3 ").empty());
    const GameState joined = WaitState(rebel, [](const GameState& s) { return s.players[0].find("Rogue") != std::string::npos; });
    ASSERT_NE(joined.players[0].find("3:Rogue"), std::string::npos);
    const GameState before = StateOf(rebel);
    const size_t boxes = rebel.Lines("box ").size();
    const int mover = before.mover;
    const std::string other = std::to_string(1 - mover);
    struct Case {
        const char* name;
        std::string text;
        char kind;
    };
    std::vector<Case> cases = {
        {"e naming another id", "e2 0 Rogue", 'e'},
        {"j naming another id", "j2", 'j'},
        {"d from a caller", "d0 2 Rogue", 'd'},
        {"y from a caller", "y1 1", 'y'},
        {"u from a caller", "u0 2 Rebel", 'u'},
        {"q from a caller", "q", 'q'},
        {"A from a caller", "A5", 'A'},
        {"t from a player who is not the side's Commander", "t0 1 0", 't'},
        {"a second join naming the other side", "e3 1 Rogue", 'e'},
    };
    // the rogue's side (0) must not be moving for these two
    if (mover != 0) {
        cases.push_back({"a battle message from the side not to move", "C0", 'C'});
        cases.push_back({"s from the side not to move", "s0\\nnothing", 's'});
    }
    // The host's game refuses each, and a message it refused reaches nobody.
    ASSERT_FALSE(host.WaitFor("took e 3 ").empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rogue.Tell("raw 0 " + c.text);
        const std::string took = host.WaitFor(std::string("took ") + c.kind + " 3 ");
        EXPECT_NE(took.find(" dropped "), std::string::npos) << took;
    }
    // The host did not move the rogue for its second join either.
    EXPECT_TRUE(Said(host, "took e 3 dropped the sender is already a player of the game"));
    // a join from the host (a k from the host is the battle's key, kept everywhere)
    host.Tell("raw 2 e1 0 Host");
    EXPECT_NE(rebel.WaitFor("took e 1 ").find(" dropped "), std::string::npos);
    std::vector<std::string> from_rogue;
    for (const std::string& line : rebel.Lines("took "))
        if (line.substr(6, 3) == " 3 ")
            from_rogue.push_back(line);
    EXPECT_EQ(from_rogue, std::vector<std::string>{"took e 3 ok"}) << "only its join came through the host";
    const GameState after = StateOf(rebel);
    EXPECT_EQ(after.digest, before.digest);
    EXPECT_EQ(after.players[0], before.players[0]);
    EXPECT_EQ(after.players[1], before.players[1]);
    EXPECT_EQ(after.local_side, before.local_side);
    EXPECT_EQ(rebel.Lines("box ").size(), boxes);
    // the other players play on
    EXPECT_EQ(StateOf(host).digest, before.digest);
}
} // namespace
