// Attacks on a host from outside, each bounded in count and time: the host runs
// in its own process (a kdx_peer with its own log folder and, for one attack, an
// open-file limit of 1024), the attackers are raw sockets of this process bound
// to 127.0.0.2 (another machine, to the host), and well-behaved kdx_peer players
// join and exchange a move while the attack runs and after it. The host must live
// through it within 400 MB of memory and 5 MB of log.
#include "PeerTestSupport.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace peertest;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxHostMemory = size_t{400} << 20;
constexpr size_t kMaxHostLog = size_t{5} << 20;

// The sanitizers' own memory per allocation is no measure of the host's, and a
// sanitized host reads a flood several times slower than the game does, so a
// join in the middle of one is held to its bound only in the plain build; the
// join after the attack is checked in every build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresMemory = false;
constexpr bool kHostAtFullSpeed = false;
#else
constexpr bool kMeasuresMemory = true;
constexpr bool kHostAtFullSpeed = true;
#endif

// A kdx_peer that hosts on a free port, logs into a folder of its own, takes its
// received texts quietly and sends back the moves.
class AttackedHost : public LineProcess
{
  public:
    explicit AttackedHost(rlim_t open_files = 0)
        : LineProcess(KDX_PEER_PROGRAM, {}, QProcessEnvironment::systemEnvironment(), {}, open_files)
    {
        Tell(kFastWaits);
        Tell("logs " + folder_.path().toStdString());
        Tell("quiet");
        Tell("echo move");
        const std::string hosting = WaitFor("hosting", 10000, "host 0 Host");
        port = hosting.empty() ? 0 : static_cast<uint16_t>(std::stoi(hosting.substr(8)));
    }
    ~AttackedHost() override
    {
        Tell("quit");
        if (Finish(5000) == -1)
            Kill();
    }
    std::string WaitFor(const std::string& prefix, int milliseconds, const std::string& command)
    {
        Tell(command);
        return LineProcess::WaitFor(prefix, milliseconds);
    }
    // The most memory the process has held so far, from the system.
    size_t PeakMemory() const
    {
        std::ifstream in("/proc/" + std::to_string(Pid()) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stoull(line.substr(6)) * 1024;
        return 0;
    }
    std::string LogText() const
    {
        std::ifstream in(folder_.path().toStdString() + "/Logs/error.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t LogWritten() const
    {
        size_t bytes = 0;
        std::error_code error;
        for (const auto& file :
             std::filesystem::directory_iterator(folder_.path().toStdString() + "/Logs", error))
            bytes += static_cast<size_t>(file.file_size(error));
        return bytes;
    }

    uint16_t port = 0;

  private:
    QTemporaryDir folder_;
};

// The waits of a player that calls a host under attack: probes at 0, 1, 2 and
// 3 s, the host's answer awaited up to 15 s (the search ends at the answer, so
// this is only a bound for a host that a loaded machine starves), 10 s to
// connect.
constexpr const char* kGenerousWaits = "waits 3000 15000 1000 10000 10000 10000";

// A player that calls the host and sends it a move; how long the call took, or
// -1 when the player could not join or its move did not come back. The bound
// outlasts the player's own waits (the search, then connecting, each with the
// session's slack), so that the player always says how its call ended.
int JoinAndMove(const AttackedHost& host, const std::string& name, int bound_ms = 40000)
{
    PeerProcess player;
    player.Tell(kGenerousWaits);
    const auto start = Clock::now();
    player.Tell("call 127.0.0.1:" + std::to_string(host.port) + " " + name);
    if (player.WaitFor("connected", bound_ms).empty())
        return -1;
    const auto joined = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    player.Tell("send 1 move " + name);
    if (player.WaitFor("received 1 " + std::to_string(6 + name.size()) + " move " + name, bound_ms).empty())
        return -1;
    return static_cast<int>(joined);
}

// A socket from 127.0.0.2 (or `from`) to the host, its connection begun; -1 when
// the system has no more. Its port is chosen at the connect, as for any caller's
// socket: a port chosen at the bind could be one that a program of another test
// listens at on 127.0.0.1, and would keep that port from a listener on every
// address of the machine, such as a new host's at its battle's port.
int Dial(uint16_t port, uint32_t from_address = 0x7f000002)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int at_connect = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &at_connect, sizeof at_connect);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(from_address);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connections to the host, `count` at a time as a caller that waits for each
// does: added to `held` once the system has made them; those not made within
// three seconds are given up. False when the system has no more sockets.
bool DialMany(uint16_t port, int count, std::vector<int>& held, Clock::time_point until)
{
    std::vector<pollfd> dialing;
    for (int i = 0; i < count; ++i) {
        const int fd = Dial(port);
        if (fd < 0)
            break;
        dialing.push_back({fd, POLLOUT, 0});
    }
    size_t left = dialing.size();
    const auto bound = std::min(until, Clock::now() + std::chrono::seconds(3));
    while (left > 0 && Clock::now() < bound) {
        ::poll(dialing.data(), dialing.size(), 50);
        for (pollfd& one : dialing)
            if (one.fd >= 0 && one.revents != 0) {
                held.push_back(one.fd);
                one.fd = -1;
                --left;
            }
    }
    for (const pollfd& one : dialing)
        if (one.fd >= 0)
            ::close(one.fd);
    return !dialing.empty();
}

// Writes what the socket takes within the bound; false when it is closed or the
// time is up first.
bool SendAll(int fd, const std::string& bytes, Clock::time_point until)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (Clock::now() >= until)
            return false;
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 20);
    }
    return true;
}

// A rogue that has joined: it said hello and read its welcome.
struct Joined {
    int fd = -1;
    uint32_t id = 0;
};

Joined JoinRogue(uint16_t port, uint32_t from_address = 0x7f000002)
{
    Joined rogue;
    rogue.fd = Dial(port, from_address);
    const auto until = Clock::now() + std::chrono::seconds(10);
    PeerHello hello;
    hello.app = kBreviskAppId;
    hello.name = "Rogue";
    hello.key = FreshKey();
    if (rogue.fd < 0 || !SendAll(rogue.fd, EncodeHello(hello), until))
        return rogue;
    PeerFrameReader reader;
    PeerFrameReader::Frame frame;
    char bytes[4096];
    while (reader.Next(frame) != PeerFrameReader::Result::kFrame && Clock::now() < until) {
        pollfd wait{rogue.fd, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(rogue.fd, bytes, sizeof bytes, 0);
        if (n <= 0)
            break;
        reader.Feed(bytes, static_cast<size_t>(n));
    }
    PeerWelcome welcome;
    if (frame.type == PeerFrameType::kWelcome && ParseWelcome(frame.body, welcome))
        rogue.id = welcome.your_id;
    return rogue;
}

// The attack runs on its own thread until it has done all it does, the time is up
// or it is told to stop.
class Attack
{
  public:
    explicit Attack(std::function<void(Attack&)> run)
        : thread_([this, run] {
              run(*this);
              finished = true;
          })
    {
    }
    ~Attack() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool Going(Clock::time_point until) const { return !stop_ && Clock::now() < until; }
    std::atomic<size_t> sent{0};
    std::atomic<bool> finished{false};

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Data frames from a joined rogue, written in batches until `count` frames are
// out or the time is up.
void Flood(Attack& attack, int fd, const std::string& frames, size_t per_batch, size_t count, int seconds)
{
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (attack.sent < count && attack.Going(until) && SendAll(fd, frames, until))
        attack.sent += per_batch;
}


// The bounds every attack is held to, the figures printed for the record.
// `most_memory` is lower for attacks that should cost the host little.
void ExpectSurvived(const char* attack, AttackedHost& host, int join_during,
                    size_t most_memory = kMaxHostMemory)
{
    const int join_after = JoinAndMove(host, "After");
    std::printf("[ attack   ] %s: peak memory %zu MB, log %zu KB, join %d ms during, %d ms after\n", attack,
                host.PeakMemory() >> 20, host.LogWritten() >> 10, join_during, join_after);
    EXPECT_TRUE(host.Running()) << attack;
    if (kHostAtFullSpeed) {
        EXPECT_GE(join_during, 0) << attack << ": a player could not join and move during the attack";
    }
    EXPECT_GE(join_after, 0) << attack << ": a player could not join and move after the attack";
    if (kMeasuresMemory) {
        EXPECT_LT(host.PeakMemory(), most_memory) << attack;
    }
    EXPECT_LT(host.LogWritten(), kMaxHostLog) << attack;
}

class PeerAttack : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The attacker holds thousands of sockets.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
};
} // namespace

// Connections that never say hello, far more than the host may open files. The
// system makes connections on 127.0.0.1 slowly (a hundred or two a second), so
// the host's limit is 512 and the attack twice that, to run in seconds; 3000
// against 1024 behaves alike.
TEST_F(PeerAttack, ThousandsOfSilentConnectionsAgainstAFileLimit)
{
    constexpr rlim_t kOpenFiles = 512;
    AttackedHost host(kOpenFiles);
    ASSERT_NE(host.port, 0);
    std::vector<int> held;
    Attack attack([&](Attack& self) {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (held.size() < 2 * kOpenFiles && self.Going(until) && DialMany(host.port, 20, held, until))
            self.sent = held.size();
    });
    ASSERT_TRUE(PumpUntil([&] { return attack.sent >= kOpenFiles || attack.finished; }, 20000));
    const int during = JoinAndMove(host, "During");
    PumpUntil([&] { return attack.finished.load(); }, 65000);
    attack.Stop();
    EXPECT_GT(held.size(), kOpenFiles);
    // Past the host's bound for a hello, with every connection still held, a
    // silent one is dropped. It comes from 127.0.0.3: the host logs the refusals
    // of one address a few a second, and the attack's refusals from 127.0.0.2 may
    // have taken every line that address had, drops for time among them.
    const int silent = Dial(host.port, 0x7f000003);
    ASSERT_GE(silent, 0);
    const auto dropped = [&] {
        std::istringstream log(host.LogText());
        for (std::string line; std::getline(log, line);)
            if (line.find("127.0.0.3:") != std::string::npos &&
                line.find("no hello within") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(dropped, 30000)) << host.LogText();
    ::close(silent);
    const int later = JoinAndMove(host, "Later");
    EXPECT_GE(later, 0);
    for (const int fd : held)
        ::close(fd);
    ExpectSurvived("connections without a hello over the file limit", host, during);
}

// A joined rogue floods texts without their zero byte and texts for a player who
// is not here: each is refused, and the log tells only a few of them.
TEST_F(PeerAttack, RefusedTextsDoNotFloodTheLog)
{
    AttackedHost host;
    ASSERT_NE(host.port, 0);
    const Joined rogue = JoinRogue(host.port);
    ASSERT_NE(rogue.id, 0u);
    const std::string frames =
        Repeated(EncodeData({0, 1, "no zero"}) + EncodeData({0, 99, std::string("gone", 5)}), 1000);
    Attack attack([&](Attack& self) { Flood(self, rogue.fd, frames, 2000, 400000, 8); });
    ASSERT_TRUE(PumpUntil([&] { return attack.sent >= 20000; }, 20000));
    const int during = JoinAndMove(host, "During");
    attack.Stop();
    ::close(rogue.fd);
    ExpectSurvived("refused texts", host, during);
}

// Round after round a rogue floods refused texts while probes come in, and goes:
// the probe sent right after each flood is answered within the bound. Probes that
// come during a flood are answered between the rogue's read turns, and that must
// not leave the host deaf to the probes after it.
TEST_F(PeerAttack, ProbesAreAnsweredRightAfterAFloodOfRefusedTexts)
{
    AttackedHost host;
    ASSERT_NE(host.port, 0);
    const std::string frames =
        Repeated(EncodeData({0, 1, "no zero"}) + EncodeData({0, 99, std::string("gone", 5)}), 1000);
    const std::string probe = EncodeProbe(kBreviskAppId, 1);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(host.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto send_probe = [&](int fd) {
        ::sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    const int during = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(during, 0);
    uint32_t rogues = 0;
    for (int round = 0; round < 300; ++round) {
        // Each from an address of its own: the host takes only so many connections
        // a second from one address. A full session refuses one while the host
        // still reads what the rogues before it left; it is tried again.
        Joined rogue;
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (rogue.fd >= 0)
                    ::close(rogue.fd);
                rogue = JoinRogue(host.port, 0x7f000100 + rogues++);
                return rogue.id != 0;
            },
            20000))
            << "round " << round;
        {
            Attack attack([&](Attack& self) { Flood(self, rogue.fd, frames, 2000, 40000, 8); });
            char answer[512];
            while (!attack.finished) {
                send_probe(during);
                while (::recv(during, answer, sizeof answer, 0) > 0) {
                }
                pollfd wait{during, POLLIN, 0};
                ::poll(&wait, 1, 1);
            }
        }
        ::close(rogue.fd);
        // A socket of its own, so that its answer is the answer to this probe; sent
        // again every quarter second in case the system lost one.
        const int after = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(after, 0);
        const auto until = Clock::now() + std::chrono::seconds(5);
        bool answered = false;
        while (!answered && Clock::now() < until) {
            send_probe(after);
            pollfd wait{after, POLLIN, 0};
            answered = ::poll(&wait, 1, 250) > 0;
        }
        ::close(after);
        ASSERT_TRUE(answered) << "no answer within 5 s to the probe after flood " << round;
    }
    ::close(during);
}

// Texts of two bytes, many of them, while the host's game takes nothing: the
// session stops reading at its cap on what they cost in memory, and once the game
// takes them again a player's move gets through the flood.
TEST_F(PeerAttack, SmallTextsWaitWithinTheCapOnTheirMemory)
{
    AttackedHost host;
    ASSERT_NE(host.port, 0);
    host.Tell("hold");
    const Joined rogue = JoinRogue(host.port);
    ASSERT_NE(rogue.id, 0u);
    const std::string frames = Repeated(EncodeData({0, 1, std::string("x", 2)}), 4096);
    Attack attack([&](Attack& self) { Flood(self, rogue.fd, frames, 4096, 12'000'000, 10); });
    PeerProcess player;
    player.Tell(kGenerousWaits);
    const auto start = Clock::now();
    player.Tell("call 127.0.0.1:" + std::to_string(host.port) + " During");
    const bool joined = !player.WaitFor("connected", 40000).empty();
    const int during = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    // The flood goes on until the host stops reading it (the rogue's writes stall)
    // or it has sent all it sends.
    size_t seen = 0;
    auto changed = Clock::now();
    ASSERT_TRUE(PumpUntil(
        [&] {
            const size_t now = attack.sent;
            if (now != seen) {
                seen = now;
                changed = Clock::now();
            }
            return (now > 0 && Clock::now() - changed > std::chrono::milliseconds(500)) || now >= 12'000'000;
        },
        30000));
    host.Tell("take");
    player.Tell("send 1 move During");
    const bool moved = joined && !player.WaitFor("received 1 12 move During", 30000).empty();
    attack.Stop();
    ::close(rogue.fd);
    ExpectSurvived("two-byte texts", host, moved ? during : -1);
}

// Before their hello: connections that announce frames of 64 MiB and send on, and
// many connections that send one byte each.
TEST_F(PeerAttack, ConnectionsWithoutAHelloCostLittle)
{
    AttackedHost host;
    ASSERT_NE(host.port, 0);
    std::vector<int> held;
    Attack attack([&](Attack& self) {
        const auto until = Clock::now() + std::chrono::seconds(30);
        // A hello's length field of 64 MiB and its type, then its body a megabyte
        // at a time.
        const std::string head = std::string("\x04\x00\x00\x00", 4) + '\x01';
        const std::string body(1 << 20, 'h');
        for (int i = 0; i < 24 && self.Going(until); ++i) {
            const int fd = Dial(host.port);
            if (fd < 0)
                break;
            held.push_back(fd);
            const auto bound = std::min(until, Clock::now() + std::chrono::seconds(3));
            if (SendAll(fd, head, bound))
                for (int megabyte = 0; megabyte < 28 && SendAll(fd, body, bound); ++megabyte) {
                }
        }
        const size_t big_ones = held.size();
        const auto more = Clock::now() + std::chrono::seconds(15);
        while (held.size() < big_ones + 2000 && self.Going(more)) {
            const size_t from = held.size();
            if (!DialMany(host.port, 20, held, more))
                break;
            for (size_t i = from; i < held.size(); ++i)
                ::send(held[i], "\x00", 1, MSG_NOSIGNAL);
            self.sent = held.size() - big_ones;
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return attack.sent >= 500 || attack.finished; }, 60000));
    const int during = JoinAndMove(host, "During");
    PumpUntil([&] { return attack.finished.load(); }, 30000);
    attack.Stop();
    for (const int fd : held)
        ::close(fd);
    // A connection costs a few kilobytes until its hello.
    ExpectSurvived("connections without a hello", host, during, size_t{100} << 20);
}

// --- the game itself hosting -------------------------------------------------------
//
// A measurement, not a check of the build: the game (kdx in its test run, hosting
// on 127.0.0.1 with an open-file limit of 1024) under each of four 25-second
// attacks from 127.0.0.2, a headless player calling it with the game's own waits
// 10 s into the attack and another right after it. Each line of the table tells
// whether the host lived, how long each join took (from the call until the host
// took its join message and the player took the host's battle; -1: it failed),
// the host's peak memory and its log. Runs only with KDX_ATTACK_GAME set:
//   KDX_ATTACK_GAME=1 build/release/net_tests --gtest_filter='PeerAttackGame.*'
namespace
{
namespace fs = std::filesystem;

constexpr int kGameAttackSeconds = 25;
constexpr int kJoinAtSeconds = 10;

class GameHost
{
  public:
    GameHost()
    {
        home_ = fs::path(dir_.path().toStdString()) / "host";
        MakeGameHome(home_);
        std::ofstream(home_ / "run.txt") << "dialog ChooseDialog OK\n"
                                            "timeout 3600\n"
                                            "listen 127.0.0.1 0\n"
                                            "dialog PlayerDialog OK 101=Union\n"
                                            "command 1001\n"
                                            "portfile host.port\n"
                                            "wait c never said\n";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "settings").string()));
        environment.insert("KDX_TEST_SCRIPT", "run.txt");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_ = std::make_unique<LineProcess>(KDX_PROGRAM, QStringList{"-T", "kessick.scn"}, environment,
                                                 QString::fromStdString(home_.string()), 1024);
        PumpUntil(
            [&] {
                std::ifstream in(home_ / "host.port");
                unsigned value = 0;
                if (in >> value)
                    port = static_cast<uint16_t>(value);
                Drain();
                return port != 0;
            },
            60000);
    }
    LineProcess& Process() { return *process_; }
    // Reads what the game said, so that its output never waits for the pipe.
    void Drain() { process_->Lines("\x01"); }
    size_t PeakMemory() const
    {
        std::ifstream in("/proc/" + std::to_string(process_->Pid()) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stoull(line.substr(6)) * 1024;
        return 0;
    }
    size_t LogWritten() const
    {
        size_t bytes = 0;
        std::error_code error;
        for (const auto& file : fs::recursive_directory_iterator(home_ / "Logs", error))
            if (file.is_regular_file(error))
                bytes += static_cast<size_t>(file.file_size(error));
        return bytes;
    }

    uint16_t port = 0;

  private:
    QTemporaryDir dir_;
    fs::path home_;
    std::unique_ptr<LineProcess> process_;
};

// A player with the game's own waits joins the game: milliseconds from the call
// until the host took its join and it took the host's battle; -1 when it failed
// within 20 s.
int GameJoin(GameHost& host, const std::string& name)
{
    PeerProcess player;
    player.Tell("waits 3000 3000 750 5000 5000 5000");
    player.Tell(std::string("home ") + KDX_GAME_DIR);
    const auto start = Clock::now();
    player.Tell("gamecall 127.0.0.1:" + std::to_string(host.port) + " " + name + " 0");
    const std::string connected = player.WaitFor("connected ", 20000);
    if (connected.empty())
        return -1;
    const std::string id = connected.substr(10, connected.find(' ', 10) - 10);
    bool battle = false;
    bool taken = false;
    PumpUntil(
        [&] {
            battle = battle || !player.Lines("took s 1 ok").empty();
            taken = taken || !host.Process().Lines("script: took e " + id + " ok").empty();
            return battle && taken;
        },
        20000);
    if (!battle || !taken) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(),
                     !battle ? "the host's battle did not come" : "the host did not tell it took the join");
        return -1;
    }
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A rogue that has joined and sends what `frames` holds again and again, joining
// anew each time the host cuts it off; at most `per_second` frames a second
// (0: as fast as it goes).
void RogueFlood(Attack& attack, uint16_t port, const std::string& frames, size_t per_batch, double per_second,
                Clock::time_point until)
{
    const auto start = Clock::now();
    while (attack.Going(until)) {
        const Joined rogue = JoinRogue(port);
        if (rogue.id == 0) {
            if (rogue.fd >= 0)
                ::close(rogue.fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        while (attack.Going(until)) {
            if (per_second > 0) {
                const double due = std::chrono::duration<double>(Clock::now() - start).count() * per_second;
                if (static_cast<double>(attack.sent) >= due) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
            }
            if (!SendAll(rogue.fd, frames, until))
                break;
            attack.sent += per_batch;
        }
        ::close(rogue.fd);
    }
}

// Connections without a hello, `most` held or being made at once: each the host
// closes, and each not made within three seconds, is made again. `first` is sent
// on each new connection.
void Reconnecting(Attack& attack, uint16_t port, size_t most, const std::string& first,
                  Clock::time_point until)
{
    struct Dialing {
        int fd;
        Clock::time_point since;
    };
    std::vector<Dialing> dialing;
    std::vector<int> held;
    std::vector<pollfd> polled;
    while (attack.Going(until)) {
        while (dialing.size() + held.size() < most) {
            const int fd = Dial(port);
            if (fd < 0)
                break;
            dialing.push_back({fd, Clock::now()});
        }
        polled.clear();
        for (const Dialing& one : dialing)
            polled.push_back({one.fd, POLLOUT, 0});
        for (const int fd : held)
            polled.push_back({fd, POLLIN, 0});
        ::poll(polled.data(), polled.size(), 10);
        const auto now = Clock::now();
        std::vector<Dialing> still;
        for (size_t i = 0; i < dialing.size(); ++i) {
            const short events = polled[i].revents;
            if (events & (POLLERR | POLLHUP)) {
                ::close(dialing[i].fd);
            } else if (events & POLLOUT) {
                held.push_back(dialing[i].fd);
                if (!first.empty())
                    ::send(dialing[i].fd, first.data(), first.size(), MSG_NOSIGNAL);
                ++attack.sent;
            } else if (now - dialing[i].since > std::chrono::seconds(3)) {
                ::close(dialing[i].fd);
            } else {
                still.push_back(dialing[i]);
            }
        }
        // The held ones the host closed go (their polled entries come after).
        std::vector<int> kept;
        for (size_t i = dialing.size(); i < polled.size(); ++i) {
            const int fd = polled[i].fd;
            char byte;
            if (polled[i].revents != 0) {
                const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(fd);
                    continue;
                }
            }
            kept.push_back(fd);
        }
        // The ones made in this round were appended to `held` after the polled ones.
        for (size_t i = polled.size() - dialing.size(); i < held.size(); ++i)
            kept.push_back(held[i]);
        held.swap(kept);
        dialing.swap(still);
    }
    for (const Dialing& one : dialing)
        ::close(one.fd);
    for (const int fd : held)
        ::close(fd);
}

class PeerAttackGame : public PeerAttack
{
  protected:
    void SetUp() override
    {
        if (std::getenv("KDX_ATTACK_GAME") == nullptr)
            GTEST_SKIP() << "a measurement: runs with KDX_ATTACK_GAME set";
    }
    void Measure(const char* name, const std::function<void(Attack&, uint16_t, Clock::time_point)>& run)
    {
        GameHost host;
        ASSERT_NE(host.port, 0);
        const auto until = Clock::now() + std::chrono::seconds(kGameAttackSeconds);
        Attack attack([&](Attack& self) { run(self, host.port, until); });
        PumpUntil(
            [&] {
                host.Drain();
                return Clock::now() >= until - std::chrono::seconds(kGameAttackSeconds - kJoinAtSeconds);
            },
            kGameAttackSeconds * 1000);
        const int during = GameJoin(host, "During");
        PumpUntil(
            [&] {
                host.Drain();
                return attack.finished.load();
            },
            (kGameAttackSeconds + 30) * 1000);
        attack.Stop();
        const int after = GameJoin(host, "After");
        std::printf("| %s (%zu) | %s | %d ms | %d ms | %zu MB | %.2f MB |\n", name, attack.sent.load(),
                    host.Process().Running() ? "yes" : "no", during, after, host.PeakMemory() >> 20,
                    static_cast<double>(host.LogWritten()) / (1 << 20));
        std::fflush(stdout);
        EXPECT_TRUE(host.Process().Running());
    }
};
} // namespace

TEST_F(PeerAttackGame, ThreeThousandReconnectingConnectionsWithoutAHello)
{
    Measure("3,000 connections without a hello, reconnecting",
            [](Attack& attack, uint16_t port, Clock::time_point until) {
                Reconnecting(attack, port, 3000, "", until);
            });
}

TEST_F(PeerAttackGame, HelloFramesOf64MiBAndOneByteConnections)
{
    Measure("64 MiB hello frames and one-byte connections", [](Attack& attack, uint16_t port,
                                                               Clock::time_point until) {
        std::thread big([&] {
            const std::string head = std::string("\x04\x00\x00\x00", 4) + '\x01';
            const std::string body(1 << 20, 'h');
            while (attack.Going(until)) {
                const int fd = Dial(port);
                if (fd < 0)
                    break;
                const auto bound = std::min(until, Clock::now() + std::chrono::seconds(3));
                if (SendAll(fd, head, bound))
                    for (int megabyte = 0; megabyte < 64 && SendAll(fd, body, bound); ++megabyte) {
                    }
                ::close(fd);
            }
        });
        Reconnecting(attack, port, 3000, std::string(1, '\0'), until);
        big.join();
    });
}

TEST_F(PeerAttackGame, TextsWithoutTheirZeroByte)
{
    Measure("an admitted player's texts without a zero byte",
            [](Attack& attack, uint16_t port, Clock::time_point until) {
                RogueFlood(attack, port, Repeated(EncodeData({0, 1, "no zero"}), 4096), 4096, 0, until);
            });
}

TEST_F(PeerAttackGame, TwoByteTextsAt400000ASecond)
{
    Measure("an admitted player's 2-byte messages at 400,000 a second",
            [](Attack& attack, uint16_t port, Clock::time_point until) {
                RogueFlood(attack, port, Repeated(EncodeData({0, 1, std::string("x", 2)}), 4096), 4096,
                           400000, until);
            });
}
