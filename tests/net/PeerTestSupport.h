#pragma once

// The pieces of the peer session's tests: a headless peer in its own process
// (told commands, read line by line, every wait bounded), a recorder of one
// in-process session's signals, and short waits for all of it on 127.0.0.1.

#include "../Poll.h"
#include "foundation/Logging.h"
#include "platform/XCPeerDP.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace peertest
{
// Short waits: everything is on this machine. The probes' window is the game's:
// a call to one address ends at the host's answer, so the window costs nothing
// while the host answers, and a host that a busy machine holds up for a moment
// (a whole suite of tests on two cores) is still found.
inline PeerOptions FastOptions()
{
    PeerOptions options;
    options.listen_address = QHostAddress::LocalHost;
    options.port = 0;
    options.lookup_ms = 1000;
    options.probe_ms = 3000;
    options.probe_interval_ms = 150;
    options.connect_ms = 3000;
    options.hello_ms = 3000;
    options.return_ms = 4000; // a loaded machine may take a while to notice and come back
    return options;
}
inline const char* kFastWaits = "waits 1000 3000 150 3000 3000 4000";

// Runs this thread's events until `done` holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds = 8000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A program in its own process, told lines on standard input and read line by
// line from its standard output, every wait bounded. It dies with the test: a
// test killed at its time-out leaves no child behind.
class LineProcess
{
  public:
    // `open_files`, when not 0, is the process's limit of open files.
    LineProcess(const QString& program, const QStringList& arguments = {},
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                const QString& folder = {}, rlim_t open_files = 0)
    {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessEnvironment(environment);
        if (!folder.isEmpty())
            process_.setWorkingDirectory(folder);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setChildProcessModifier([open_files] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (open_files != 0) {
                const rlimit limit{open_files, open_files};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
        });
        process_.start();
        EXPECT_TRUE(process_.waitForStarted(10000)) << program.toStdString();
    }
    virtual ~LineProcess() { Kill(); }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    void Tell(const std::string& line)
    {
        process_.write((line + "\n").c_str());
        process_.waitForBytesWritten(1000);
    }
    // Freezes the process, as a machine that hangs. The signal stops a process
    // with several threads only once one of them takes it; until then the others
    // run on and may still answer. So this waits until every thread is stopped.
    void Stop()
    {
        const long pid = static_cast<long>(process_.processId());
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
        stopped_ = true;
        ASSERT_TRUE(PollUntil([&] { return AllThreadsStopped(pid); })) << "the process did not stop";
    }
    // Lets a stopped process run on.
    void Continue()
    {
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
        stopped_ = false;
    }
    void Kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    qint64 Pid() const { return process_.processId(); }
    // Waits for the end; the exit code, or -1 when it did not end in time (or crashed).
    int Finish(int milliseconds)
    {
        const bool ended = PumpUntil(
            [&] {
                Read();
                return process_.state() == QProcess::NotRunning || process_.waitForFinished(5);
            },
            milliseconds);
        Read();
        if (!ended || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

    // The next line, after the last one taken, that starts with `prefix`; the lines
    // passed over stay readable through Lines(). Empty when none came in time.
    std::string WaitFor(const std::string& prefix, int milliseconds = 8000)
    {
        std::string found;
        PumpUntil(
            [&] {
                Read();
                for (size_t i = next_; i < lines_.size(); ++i)
                    if (lines_[i].rfind(prefix, 0) == 0) {
                        found = lines_[i];
                        next_ = i + 1;
                        return true;
                    }
                if (process_.bytesAvailable() == 0)
                    process_.waitForReadyRead(5);
                return false;
            },
            milliseconds);
        if (found.empty()) {
            std::fprintf(stderr, "no \"%s\" from %s; it said:\n", prefix.c_str(),
                         process_.program().toStdString().c_str());
            for (const std::string& line : lines_)
                std::fprintf(stderr, "  %s\n", line.c_str());
            std::fprintf(stderr, "%s\n", StandardError().c_str());
        }
        return found;
    }
    // Waits until the process says a line after the last one WaitFor took;
    // whether it did in time.
    bool WaitForMore(int milliseconds)
    {
        return PumpUntil(
            [&] {
                Read();
                if (lines_.size() > next_)
                    return true;
                process_.waitForReadyRead(5);
                return false;
            },
            milliseconds);
    }
    // Lines so far that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix)
    {
        Read();
        std::vector<std::string> out;
        for (const std::string& line : lines_)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    // Everything written on standard error so far.
    std::string StandardError()
    {
        errors_ += process_.readAllStandardError().toStdString();
        return errors_;
    }

  protected:
    bool stopped_ = false;

  private:
    // Whether every thread of the process is stopped ("T" in its stat line).
    static bool AllThreadsStopped(long pid)
    {
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code error;
        bool any = false;
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream in(task.path() / "stat");
            std::string stat;
            std::getline(in, stat);
            // The state follows the name, which is in parentheses and may hold any byte.
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size())
                continue; // the thread ended meanwhile
            if (stat[close + 2] != 'T')
                return false;
            any = true;
        }
        return any;
    }

    void Read()
    {
        partial_ += process_.readAllStandardOutput().toStdString();
        size_t end;
        while ((end = partial_.find('\n')) != std::string::npos) {
            lines_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }

    QProcess process_;
    std::string partial_;
    std::string errors_;
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// The headless peer program, on short waits; it is asked to quit at the end.
class PeerProcess : public LineProcess
{
  public:
    PeerProcess() : LineProcess(KDX_PEER_PROGRAM) { Tell(kFastWaits); }
    ~PeerProcess() override
    {
        if (!Running() || stopped_)
            return;
        Tell("quit");
        if (Finish(5000) == -1)
            Kill();
    }
};

// Asks the peer with `ask` (a command and the WaitFor of its answer) until `done`
// holds for the answer or the time is up; the last answer. The peer's game changes
// only in the handlers that also say a line (a message taken, a player joining or
// leaving, a new host), so it is asked again each time it has said something after
// the last answer, and a change is never missed between two askings.
template <class Ask, class Done>
auto AskUntil(LineProcess& peer, Ask&& ask, Done&& done, int milliseconds = 8000) -> decltype(ask())
{
    QElapsedTimer clock;
    clock.start();
    auto answer = ask();
    while (!done(answer)) {
        const int left = milliseconds - static_cast<int>(clock.elapsed());
        if (left <= 0 || !peer.WaitForMore(left))
            break;
        answer = ask();
    }
    return answer;
}

// What one session told its receiver, one entry per signal, the queue entry taken.
struct Heard {
    enum Kind { kReceived, kJoined, kHostChanged, kLeft, kSplit, kUndelivered } kind;
    uint32_t id = 0; // the sender, or the player, or the other host
    // The received text with its zero byte, or the player's name, or the other host's
    // name and its players' ("Bravo: 5 Echo, 6 Foxtrot"), or the chat line that
    // did not reach every player, and after " missed " the players it missed.
    std::string text;
    bool hosting = false; // as the session said at the signal
    uint32_t host = 0;    // the host's id, as the session said at the signal
    bool relay = false;   // a caller's message for every player, which the host relays
};

// The receiver of one session, as a game that takes every message: on a host it
// relays each caller's message for every player as it takes it.
class Recorder : public QObject
{
  public:
    explicit Recorder(XCPeerDP& session) : session_(session)
    {
        connect(&session, &XCPeerDP::MessageReceived, this, [this] {
            const auto message = session_.GetReceived();
            heard.push_back({Heard::kReceived, message ? message->sender : 0, message ? message->text : "?",
                             session_.IsHosting(), session_.HostId(), message && message->relay});
            if (message && message->relay)
                session_.RelayText(message->sender, message->text);
            if (message)
                session_.Taken(*message);
        });
        connect(&session, &XCPeerDP::PlayerJoined, this, [this] { Player(Heard::kJoined); });
        connect(&session, &XCPeerDP::PlayerLeft, this, [this] { Player(Heard::kLeft); });
        connect(&session, &XCPeerDP::HostChanged, this, [this] {
            heard.push_back(
                {Heard::kHostChanged, session_.LocalId(), "", session_.IsHosting(), session_.HostId()});
        });
        connect(&session, &XCPeerDP::SessionSplit, this, [this] {
            const std::optional<PeerSplit> split = session_.GetSplit();
            std::string text = split ? split->host_name + ":" : "?";
            for (size_t i = 0; split && i < split->players.size(); ++i)
                text +=
                    (i ? ", " : " ") + std::to_string(split->players[i].id) + " " + split->players[i].name;
            heard.push_back(
                {Heard::kSplit, split ? split->host_id : 0, text, session_.IsHosting(), session_.HostId()});
        });
        connect(&session, &XCPeerDP::ChatUndelivered, this, [this] {
            const std::optional<PeerUndelivered> note = session_.GetUndelivered();
            std::string text = note ? note->text : "?";
            for (size_t i = 0; note && i < note->missed.size(); ++i)
                text += (i ? ", " : " missed ") + note->missed[i];
            heard.push_back({Heard::kUndelivered, 0, text, session_.IsHosting(), session_.HostId()});
        });
    }

    size_t Count(Heard::Kind kind) const
    {
        size_t count = 0;
        for (const Heard& one : heard)
            count += one.kind == kind;
        return count;
    }
    bool WaitCount(Heard::Kind kind, size_t count, int milliseconds = 8000)
    {
        return PumpUntil([&] { return Count(kind) >= count; }, milliseconds);
    }
    std::vector<Heard> Of(Heard::Kind kind) const
    {
        std::vector<Heard> out;
        for (const Heard& one : heard)
            if (one.kind == kind)
                out.push_back(one);
        return out;
    }

    std::vector<Heard> heard;

  private:
    void Player(Heard::Kind kind)
    {
        const auto name = session_.GetPlayerName();
        heard.push_back(
            {kind, session_.GetPlayerId(), name.value_or("?"), session_.IsHosting(), session_.HostId()});
    }
    XCPeerDP& session_;
};

// An in-process host on a free port of 127.0.0.1.
inline bool StartHost(XCPeerDP& session, const std::string& name, PeerOptions options = FastOptions())
{
    session.SetOptions(options);
    return session.Init() && session.SetPlayerName(name) && session.Host("Brevisk");
}

// An in-process caller that calls the address and joins its host.
inline bool Join(XCPeerDP& session, const std::string& name, const std::string& address,
                 PeerOptions options = FastOptions())
{
    session.SetOptions(options);
    return session.Init() && session.SetPlayerName(name) && session.EnumHosts(address) && session.Connect();
}

// The frame written `times` times over, as one block.
inline std::string Repeated(const std::string& frame, size_t times)
{
    std::string out;
    out.reserve(frame.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += frame;
    return out;
}

// A public key of a key pair of its own, as a joining player gives: a host refuses
// a key that makes no pair key, and one that another player holds.
inline PeerPublicKey FreshKey()
{
    const std::optional<PeerKeys> keys = PeerKeys::Make();
    EXPECT_TRUE(keys);
    return keys ? keys->Public() : PeerPublicKey{};
}

inline std::string Address(const XCPeerDP& host)
{
    return "127.0.0.1:" + std::to_string(host.Port());
}

inline std::string ErrorLog()
{
    std::ifstream in(_error_log_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
// A game folder for a run of the game program: the shipped data copied, the built
// art, sounds and manuals linked from the build's game folder, an empty pass file
// (a test run asks for it at every phase), the settings in a folder of its own (no
// intro, no sound, no delays).
inline void MakeGameHome(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path built(KDX_GAME_COPY);
    fs::copy(KDX_GAME_DIR, root, fs::copy_options::recursive);
    for (const char* folder : {"Map", "Media", "Music", "Manuals", "Screens"}) {
        fs::remove_all(root / folder);
        if (fs::exists(built / folder))
            fs::create_directory_symlink(built / folder, root / folder);
    }
    fs::create_directories(root / "Info");
    for (const auto& picture : fs::directory_iterator(built / "Info"))
        if (!fs::exists(root / "Info" / picture.path().filename()))
            fs::create_symlink(picture.path(), root / "Info" / picture.path().filename());
    fs::create_symlink(built / "Data" / "sounds.dat", root / "Data" / "sounds.dat");
    std::ofstream(root / "pass") << "\n";
    fs::create_directories(root / "settings" / "Vantrel");
    std::ofstream(root / "settings" / "Vantrel" / "kdx.ini")
        << "[Options]\nintro=0\nsound=0\nmusic=0\ndelay=0\ndelayisai=0\nbeep=0\n";
}
} // namespace peertest
