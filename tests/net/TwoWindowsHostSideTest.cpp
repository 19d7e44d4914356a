// A host who chooses its side in the New Scenario Dialog while a caller is joined,
// between two real game windows on 127.0.0.1: the players go with the side they
// played beside, so the caller plays the side the host left. Registered on its own
// with a time-out; elsewhere it skips itself.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// Another test file of the same unity batch has helpers of these names in the
// unnamed namespace.
using twowindows::PhasesSeen;
using twowindows::Said;

// The host from the start-up's File Selection Dialog (Direct-Play Host,
// kessick.scn) waits for the caller's key; its New Scenario Dialog then chooses
// the Rebels, who move first. It moves a Rebel unit and ends the Rebel turn.
std::string RebelHostScript()
{
    return "dialog FileSelDialog OK 105=1\n"
           "timeout " + std::to_string(kScriptWait) +
           "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "dialog NewModemDialog OK 102=1\n"
           "portfile host.port\n"
           "wait k\n"
           "phase 1 1 0\n"
           "move 8 11 8 10\n"
           "command 201\n"
           "phase 1 1 3\n"
           "command 201\n"
           "wait c union turn\n"
           "write rebel.btl\n"
           "chat rebel seen union turn\n"
           "phase 2 1 0\n"
           "players\n"
           "write union.btl\n"
           "chat rebel turn two\n"
           "wait c bye\n";
}

// The caller, not on the host's side, sends its key and plays the Union turn.
std::string UnionCallerScript(const std::string& port)
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "dialog PlayerDialog OK 101=Bob 102=0\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port +
           "\n"
           "dialog KeyDialog OK 101=vicksburg\n"
           "wait s\n"
           "phase 1 0 0\n"
           "write rebel.btl\n"
           "chat union turn\n"
           "wait c rebel seen union turn\n"
           "move 11 10 11 9\n"
           "command 201\n"
           "phase 1 0 3\n"
           "command 201\n"
           "wait c rebel turn two\n"
           "players\n"
           "write union.btl\n"
           "chat bye\n";
}

// Where a window stood at each phase it saw, with who had control there.
std::vector<std::string> ControlSeen(LineProcess& window)
{
    std::vector<std::string> lines;
    for (const std::string& line : window.Lines("script: at "))
        lines.push_back(line.substr(std::string("script: at ").size()));
    return lines;
}

TEST_F(TwoWindows, AHostWhoChoosesTheRebelsTakesItsCallerToTheUnion)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", RebelHostScript(), nullptr, {"-T"});
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> caller =
        StartWindow("rebel", UnionCallerScript(port), nullptr, {"-T", "-c"});

    FinishWindows({{"host", host.get()}, {"caller", caller.get()}});
    EXPECT_FALSE(host->Lines("script: move 8 11 8 10").empty()) << Said(*host);
    EXPECT_FALSE(caller->Lines("script: move 11 10 11 9").empty()) << Said(*caller);

    // Both machines went through the same phases, each in control of its own side's.
    const std::vector<std::string> phases = PhasesSeen(*host);
    ASSERT_FALSE(phases.empty()) << Said(*host);
    EXPECT_EQ(PhasesSeen(*caller), phases) << Said(*caller) << Said(*host);
    for (const auto& [name, window, side] :
         {std::tuple{"host", host.get(), '1'}, std::tuple{"caller", caller.get(), '0'}})
        for (const std::string& at : ControlSeen(*window)) {
            SCOPED_TRACE(name);
            const bool own = at.size() > 2 && at[2] == side;
            EXPECT_EQ(at.substr(at.rfind(' ') + 1), own ? "local" : "remote") << at;
        }

    // Both Multi-Player Dialogs list the players the same way, and the battles are one.
    for (LineProcess* window : {host.get(), caller.get()}) {
        const std::vector<std::string> lists = window->Lines("script: players ");
        ASSERT_FALSE(lists.empty()) << Said(*window);
        EXPECT_EQ(lists.back(), "script: players Union: Bob; Rebel: Alice") << Said(*window);
    }
    for (const char* name : {"rebel.btl", "union.btl"}) {
        SCOPED_TRACE(name);
        const std::string host_battle = FileText(root_ / "union" / name);
        ASSERT_FALSE(host_battle.empty());
        const std::string caller_battle = FileText(root_ / "rebel" / name);
        EXPECT_TRUE(host_battle == caller_battle)
            << "the two windows' battles differ, " << FirstDifference(host_battle, caller_battle);
    }
}

} // namespace
