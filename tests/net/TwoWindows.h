// The harness of the network games between real game windows on 127.0.0.1: each
// window a "T" run of kdx following its test-run script, on an X server of the
// test's own (Xvfb) where one is installed, else offscreen. Each test file of
// these games includes it; the tests skip themselves unless KDX_TWO_WINDOWS is set
// (CMake registers each on its own with a time-out). The test programs are built
// in unity groups that share one unnamed namespace: a file that calls `Said` from
// its unnamed namespace declares `using twowindows::Said;` there, since another
// test's `Said` would hide the harness's.
#pragma once

#include "PeerTestSupport.h"


#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace twowindows
{
using namespace peertest;

namespace fs = std::filesystem;

// The length of a minute of the turn timer in these runs. Each phase lasts about
// one; the moves of a phase are made as it starts.
inline constexpr int kMinuteMs = 3000;
// The bound of every wait of the scripts, in seconds.
inline constexpr int kScriptWait = 90;
// The bound of the harness's waits, in milliseconds.
inline constexpr int kStartMs = 60000;
inline constexpr int kGameMs = 200000;

inline std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo battle as a network save at `path`, enciphered with `key`, written by
// the headless peer; false when the peer failed.
inline bool WriteNetworkSave(const fs::path& path, const std::string& key)
{
    PeerProcess peer;
    peer.Tell(std::string("demo ") + KDX_GAME_DIR);
    if (peer.WaitFor("demo ok").empty())
        return false;
    peer.Tell("key " + key);
    peer.Tell("save " + path.string());
    return !peer.WaitFor("saved").empty();
}

// What a window's test-run script said, for a failure's message.
inline std::string Said(LineProcess& window)
{
    std::string text;
    for (const std::string& line : window.Lines("script: "))
        text += line + "\n";
    return text;
}

// Each of the windows ends with 0, and none dropped a message it was sent.
inline void FinishWindows(const std::vector<std::pair<std::string, LineProcess*>>& windows)
{
    for (const auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(window->Finish(kGameMs), 0) << window->StandardError() << Said(*window);
        for (const std::string& line : window->Lines("script: took "))
            EXPECT_EQ(line.find(" dropped"), std::string::npos) << line << "\n" << Said(*window);
    }
}

// An X server of our own on a display it chose itself (no race for a number with
// other servers); none when Xvfb is not installed or does not start.
class XServer
{
  public:
    XServer()
    {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty())
            return;
        m_server = std::make_unique<LineProcess>(
            program, QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        const std::string number = m_server->WaitFor("", 10000);
        if (!number.empty())
            m_display = ":" + number;
    }
    // The display, "" when there is none.
    const std::string& Display() const { return m_display; }

  private:
    std::unique_ptr<LineProcess> m_server;
    std::string m_display;
};

class TwoWindows : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (std::getenv("KDX_TWO_WINDOWS") == nullptr)
            GTEST_SKIP() << "runs as its own CTest test (KDX_TWO_WINDOWS)";
        ASSERT_TRUE(m_dir.isValid());
        root_ = fs::path(m_dir.path().toStdString());
        MakeGameHome(root_ / "union");
        MakeGameHome(root_ / "rebel");
        MakeGameHome(root_ / "second");
    }

    // A window of the game in its home, following the script written there; a
    // seed makes its generators' draws the same at every run.
    std::unique_ptr<LineProcess> StartWindow(const std::string& home, const std::string& script,
                                             const char* seed = nullptr,
                                             const QStringList& arguments = {"-T", "kessick.scn"})
    {
        const fs::path folder = root_ / home;
        std::ofstream(folder / "run.txt") << script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder / "settings").string()));
        environment.insert("KDX_TEST_SCRIPT", "run.txt");
        if (seed != nullptr)
            environment.insert("KDX_TEST_SEED", seed);
        if (!m_x.Display().empty()) {
            environment.insert("DISPLAY", QString::fromStdString(m_x.Display()));
            environment.insert("QT_QPA_PLATFORM", "xcb");
        } else {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        }
        return std::make_unique<LineProcess>(KDX_PROGRAM, arguments, environment,
                                             QString::fromStdString(folder.string()));
    }

    // The port the host's window wrote into its home; "" when it ended first.
    std::string HostPort(LineProcess& host, const std::string& home)
    {
        const fs::path port_file = root_ / home / "host.port";
        if (!PumpUntil([&] { return fs::exists(port_file) || !host.Running(); }, kStartMs))
            return {};
        std::string port = FileText(port_file);
        while (!port.empty() && port.back() == '\n')
            port.pop_back();
        return port;
    }

    QTemporaryDir m_dir;
    fs::path root_;
    XServer m_x;
};

// What both windows do first: both sides Manual with fog of war off (the
// selection dialog as shown), the shortened minute and the waits' bound.
inline std::string Opening()
{
    return "dialog ChooseDialog OK\n"
           "timeout " + std::to_string(kScriptWait) + "\n"
           "minute " + std::to_string(kMinuteMs) + "\n";
}

// A host whose A/I Selection Dialog gives the Rebels to the computer (its Rebel
// Automatic button) and who hosts the Union as Alice, its port written to
// host.port, with the shortened minute and the waits' bound.
inline std::string ComputerRebelsHost()
{
    return "dialog ChooseDialog OK 109=1\n"
           "timeout " + std::to_string(kScriptWait) + "\n"
           "minute " + std::to_string(kMinuteMs) + "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "command 1001\n"
           "portfile host.port\n";
}

// The phases a window went through, from its "script: at <turn> <side> <phase>" lines.
inline std::vector<std::string> PhasesSeen(LineProcess& window)
{
    std::vector<std::string> phases;
    for (const std::string& line : window.Lines("script: at ")) {
        std::istringstream words(line.substr(std::string("script: at ").size()));
        std::string turn, side, phase;
        words >> turn >> side >> phase;
        phases.push_back(turn + " " + side + " " + phase);
    }
    return phases;
}

// The phases a window stood in once it had the host's battle (a caller's own
// demo before it joined aside).
inline std::vector<std::string> PhasesInGame(LineProcess& window)
{
    std::vector<std::string> phases;
    bool joined = false;
    for (const std::string& line : window.Lines("script: ")) {
        joined = joined || line.rfind("script: took s ", 0) == 0;
        if (joined && line.rfind("script: at ", 0) == 0)
            phases.push_back(
                line.substr(11, line.find(' ', line.find(' ', line.find(' ', 11) + 1) + 1) - 11));
    }
    return phases;
}

// The boxes a window's script answered while it played: once its script is done,
// another player's leaving may still reach the window before it has closed.
inline std::vector<std::string> BoxesInPlay(LineProcess& window)
{
    std::vector<std::string> boxes;
    for (const std::string& line : window.Lines("script: ")) {
        if (line.rfind("script: done", 0) == 0)
            break;
        if (line.rfind("script: box ", 0) == 0)
            boxes.push_back(line);
    }
    return boxes;
}

// Where two battles first differ: the line of each, for the failure's message.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream in_a(a), in_b(b);
    std::string line_a, line_b;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(in_a, line_a));
        const bool more_b = static_cast<bool>(std::getline(in_b, line_b));
        if (!more_a && !more_b)
            return "no difference";
        if (!more_a || !more_b || line_a != line_b)
            return "line " + std::to_string(line) + ": \"" + (more_a ? line_a : "<end>") + "\" against \"" +
                   (more_b ? line_b : "<end>") + "\"";
    }
}

// The end of every window of a game: it tells its lists, writes the battle to
// `file` and says so, after waiting for the one before it; then it waits for
// those after it.
inline std::string EndOfGame(const std::string& file, const std::string& before, const std::string& said,
                             const std::vector<std::string>& after)
{
    std::string text = (before.empty() ? "" : "wait c " + before + "\n") + "players\nwrite " + file +
                       "\nchat " + said + "\n";
    for (const std::string& heard : after)
        text += "wait c " + heard + "\n";
    return text;
}

// Every window told the same lists last, those given; each wrote the battle the
// first did.
inline void SameListsAndBattles(const fs::path& root, const std::string& file, const std::string& lists,
                                const std::vector<std::pair<std::string, LineProcess*>>& windows)
{
    const std::string battle = FileText(root / windows[0].first / file);
    ASSERT_FALSE(battle.empty());
    for (const auto& [home, window] : windows) {
        SCOPED_TRACE(home);
        const std::vector<std::string> told = window->Lines("script: players ");
        ASSERT_FALSE(told.empty()) << Said(*window);
        EXPECT_EQ(told.back(), "script: players " + lists);
        const std::string other = FileText(root / home / file);
        EXPECT_TRUE(other == battle) << FirstDifference(battle, other);
    }
}

} // namespace twowindows
