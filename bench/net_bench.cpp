// The peer session between two processes on 127.0.0.1: this program hosts, a
// kdx_peer process calls it. Small texts (the size of a move message of the demo)
// one way through the queued notifications; large ones (the demo's whole battle
// state, and 4 MB) in bytes per second; the round trip of a small text. The peer:
// the same bytes over a bare pair of QTcpSockets to the same process, in the same
// run (length-prefixed blocks, no worker thread, no queues). Goals: round trip
// median under 1 ms, at least 20,000 small texts a second, large texts at least
// half the bare pair's throughput. The relay: a caller's small texts for every
// player, which this host relays as its game takes them, to a second caller; at
// least 20,000 a second.

#include "QtBenchMain.h"

#include "ai/Control.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Startup.h"
#include "platform/XCPeerDP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The demo's message sizes: a move ("x", the two hexes' states) and the whole
// state a joining player gets ("s", the side and the battle).
struct DemoSizes {
    size_t move = 160;
    size_t state = 100000;
};

DemoSizes Demo()
{
    DemoSizes sizes;
    _GameHomeDirectory = KDX_GAME_DIR;
    Control engine;
    std::ifstream file(std::string(KDX_GAME_DIR) + "/Scenarios/kessick.scn", std::ios::binary);
    CountingStreamBuffer counting(file.rdbuf());
    std::istream in(&counting);
    TextString report;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    if (!engine.New(in, report, arrivals, released, hexes, {Control::kManual, Control::kManual})) {
        std::fprintf(stderr, "net_bench: the demo did not read; taking estimated sizes\n");
        return sizes;
    }
    std::ostringstream state;
    state << "s0\n";
    engine.Write(state);
    sizes.state = state.str().size() + 1;
    // A move between two occupied hexes.
    std::vector<std::string> hex_states;
    for (int c = 0; c < engine.Width() && hex_states.size() < 2; ++c)
        for (int r = 0; r < engine.Height() && hex_states.size() < 2; ++r)
            if (engine.TopUnitSide(c, r) >= 0) {
                std::ostringstream one;
                engine.WriteHex(one, c, r);
                hex_states.push_back(one.str());
            }
    if (hex_states.size() == 2)
        sizes.move = std::string("x011002 " + hex_states[0] + " 011003 " + hex_states[1]).size() + 1;
    return sizes;
}

const DemoSizes& Sizes()
{
    static const DemoSizes sizes = Demo();
    return sizes;
}

class Child
{
  public:
    Child()
    {
        process_.setProgram(KDX_PEER_PROGRAM);
        process_.start();
        process_.waitForStarted(10000);
    }
    ~Child()
    {
        Tell("quit");
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    void Tell(const std::string& line)
    {
        process_.write((line + "\n").c_str());
        process_.waitForBytesWritten(1000);
    }
    std::string WaitFor(const std::string& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            while (process_.canReadLine()) {
                const std::string line = process_.readLine().trimmed().toStdString();
                if (line.rfind(prefix, 0) == 0)
                    return line;
            }
            QCoreApplication::processEvents();
            process_.waitForReadyRead(10);
        }
        return {};
    }

  private:
    QProcess process_;
};

// This program hosts; the child calls. The child echoes what it is sent and keeps
// a bare socket server for the comparison.
struct Link {
    XCPeerDP host{kBreviskAppId};
    Child child;
    QTcpSocket bare;
    QTimer wake; // bounds every wait for events
    size_t received = 0;
    size_t received_bytes = 0;
    bool ready = false;

    Link()
    {
        PeerOptions options;
        options.listen_address = QHostAddress::LocalHost;
        options.port = 0;
        options.probe_ms = 500;
        options.probe_interval_ms = 120;
        // The texts come as fast as the session carries them, far beyond a game's
        // rate: the cap on a player's messages a second is not what is timed.
        options.messages_a_second = 0;
        host.SetOptions(options);
        wake.start(50);
        if (!host.Init() || !host.SetPlayerName("Bench") || !host.Host("Brevisk"))
            return;
        QObject::connect(&host, &XCPeerDP::MessageReceived, &host, [this] {
            if (const auto message = host.GetReceived()) {
                ++received;
                received_bytes += message->text.size();
                // The host's game relays what it took, as the network game does.
                if (message->relay)
                    host.RelayText(message->sender, message->text);
            }
        });
        child.Tell("waits 1000 500 120 5000 5000 5000");
        child.Tell("call 127.0.0.1:" + std::to_string(host.Port()) + " Child");
        if (child.WaitFor("connected").empty())
            return;
        child.Tell("quiet");
        child.Tell("echo");
        child.Tell("bareserve");
        child.Tell("bareecho");
        const std::string bare_line = child.WaitFor("bare ");
        bare.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(std::stoi(bare_line.substr(5))));
        bare.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ready = bare.waitForConnected(5000);
    }

    // A second caller that counts what it is sent, for the relay.
    Child* Second()
    {
        if (!second) {
            second = std::make_unique<Child>();
            second->Tell("waits 1000 500 120 5000 5000 5000");
            second->Tell("call 127.0.0.1:" + std::to_string(host.Port()) + " Second");
            if (second->WaitFor("connected").empty())
                return nullptr;
            second->Tell("quiet");
        }
        return second.get();
    }
    std::unique_ptr<Child> second;

    bool WaitReceived(size_t count)
    {
        QElapsedTimer clock;
        clock.start();
        while (received < count) {
            if (clock.elapsed() > 60000)
                return false;
            // Sleeps until the session's notification (or the wake-up timer) comes.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    bool WaitBare(size_t bytes)
    {
        size_t got = 0;
        QElapsedTimer clock;
        clock.start();
        while (got < bytes) {
            if (clock.elapsed() > 60000)
                return false;
            if (bare.bytesAvailable() == 0)
                bare.waitForReadyRead(1);
            got += static_cast<size_t>(bare.readAll().size());
        }
        return true;
    }
    QByteArray Block(size_t size)
    {
        QByteArray block(static_cast<qsizetype>(size + 4), 'x');
        for (int i = 0; i < 4; ++i)
            block[i] = static_cast<char>(size >> (24 - 8 * i));
        return block;
    }
};

Link& TheLink()
{
    static Link* link = new Link;
    return *link;
}

void OneWay(benchmark::State& state, size_t size, size_t count)
{
    Link& link = TheLink();
    if (!link.ready) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        link.received = 0;
        link.child.Tell("flood 1 " + std::to_string(count) + " " + std::to_string(size));
        if (!link.WaitReceived(count)) {
            state.SkipWithError("texts missing");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * size));
    state.counters["size"] = static_cast<double>(size);
}

void BareOneWay(benchmark::State& state, size_t size, size_t count)
{
    Link& link = TheLink();
    if (!link.ready) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        link.child.Tell("bareflood " + std::to_string(count) + " " + std::to_string(size));
        if (!link.WaitBare(count * (size + 4))) {
            state.SkipWithError("bytes missing");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * size));
    state.counters["size"] = static_cast<double>(size);
}

void Percentiles(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_SmallTextsOneWay(benchmark::State& state)
{
    OneWay(state, Sizes().move, 20000);
}
void BM_BareSmallOneWay(benchmark::State& state)
{
    BareOneWay(state, Sizes().move, 20000);
}
void BM_DemoStateOneWay(benchmark::State& state)
{
    OneWay(state, Sizes().state, std::max<size_t>(16, (64u << 20) / Sizes().state));
}
void BM_BareDemoStateOneWay(benchmark::State& state)
{
    BareOneWay(state, Sizes().state, std::max<size_t>(16, (64u << 20) / Sizes().state));
}
void BM_FourMegabytesOneWay(benchmark::State& state)
{
    OneWay(state, 4u << 20, 16);
}
void BM_BareFourMegabytesOneWay(benchmark::State& state)
{
    BareOneWay(state, 4u << 20, 16);
}

// The second caller's count reaches `count` texts.
bool WaitCounted(Child& counter, size_t count)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        counter.Tell("count");
        const std::string line = counter.WaitFor("count ");
        if (!line.empty() && std::stoull(line.substr(6)) >= count)
            return true;
    }
    return false;
}

void BM_SmallTextsRelayed(benchmark::State& state)
{
    Link& link = TheLink();
    Child* second = link.ready ? link.Second() : nullptr;
    if (!second) {
        state.SkipWithError("no session");
        return;
    }
    constexpr size_t kCount = 20000;
    size_t counted = 0;
    for (auto _ : state) {
        link.child.Tell("flood 0 " + std::to_string(kCount) + " " + std::to_string(Sizes().move));
        counted += kCount;
        if (!WaitCounted(*second, counted)) {
            state.SkipWithError("texts missing");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * Sizes().move));
}

void BM_SmallTextRoundTrip(benchmark::State& state)
{
    Link& link = TheLink();
    if (!link.ready) {
        state.SkipWithError("no session");
        return;
    }
    const std::string text(Sizes().move - 1, 'x');
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const size_t before = link.received;
        link.host.SendText(2, text);
        if (!link.WaitReceived(before + 1)) {
            state.SkipWithError("no echo");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    Percentiles(state, micros);
}

void BM_BareSmallRoundTrip(benchmark::State& state)
{
    Link& link = TheLink();
    if (!link.ready) {
        state.SkipWithError("no session");
        return;
    }
    const QByteArray block = link.Block(Sizes().move);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        link.bare.write(block);
        link.bare.flush();
        if (!link.WaitBare(static_cast<size_t>(block.size()))) {
            state.SkipWithError("no echo");
            return;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    Percentiles(state, micros);
}
} // namespace

BENCHMARK(BM_SmallTextsOneWay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_SmallTextsRelayed)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareSmallOneWay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DemoStateOneWay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareDemoStateOneWay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_FourMegabytesOneWay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_BareFourMegabytesOneWay)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_SmallTextRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000)->UseRealTime();
BENCHMARK(BM_BareSmallRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(5000)->UseRealTime();

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, KDX_GAME_DIR, [] { delete &TheLink(); });
}
