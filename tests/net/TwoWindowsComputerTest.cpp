// A battle whose Rebels the computer plays, hosted by the Union's player, with a
// caller who joins the Union as its second player, between two real game windows
// on 127.0.0.1: the host's computer plays the Rebels' turns on every machine, and
// both windows go through the same phases to turn 3 with one battle. Registered on
// its own with a time-out; elsewhere it skips itself.
#include "TwoWindows.h"

#include <algorithm>

using namespace peertest;
using namespace twowindows;

namespace
{
// Another test file of the same unity batch has helpers of these names in the
// unnamed namespace.
using twowindows::PhasesInGame;
using twowindows::Said;

// The host gives the Rebels to the computer in the A/I Selection Dialog, hosts
// and plays the Union. Once the caller has joined the computer plays at top
// speed, and the turn timer ends the Union's phases. In turn 3 the timer goes,
// and the host resends its battle before both write it.
std::string ComputerHostScript()
{
    return twowindows::ComputerRebelsHost() +
           "wait e\n"
           "command 1622\n"
           "dialog TimerDialog OK 101=1\n"
           "command 1012\n"
           "phase 3 0 0\n"
           "dialog TimerDialog OK 101=0\n"
           "command 1012\n"
           "command 1007\n"
           "write turn3.btl\n"
           "chat host wrote turn three\n"
           "wait c caller wrote turn three\n";
}

// The caller plays the Union beside the host.
std::string SecondUnionCallerScript(const std::string& port)
{
    return Opening() +
           "dialog PlayerDialog OK 101=Bob 102=1\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port +
           "\n"
           "command 1002\n"
           "wait s\n"
           "wait c host wrote turn three\n"
           "write turn3.btl\n"
           "chat caller wrote turn three\n";
}

TEST_F(TwoWindows, TheComputersSideOnTheHostIsPlayedOnEveryMachineToTurnThree)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", ComputerHostScript(), "5");
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> caller = StartWindow("rebel", SecondUnionCallerScript(port), "5");

    // Both end their scripts, and neither dropped a message of the other.
    FinishWindows({{"host", host.get()}, {"caller", caller.get()}});
    // The computer's moves, fire and phase ends reached the caller.
    EXPECT_FALSE(caller->Lines("script: took x ").empty()) << Said(*caller);
    EXPECT_FALSE(caller->Lines("script: took p ").empty()) << Said(*caller);
    // From its join on, the caller stood in every phase the host was seen in (the
    // host's script sees a phase the computer passes at top speed only now and
    // then), the computer's turns 2 and 3 among them.
    const std::vector<std::string> phases = PhasesInGame(*caller);
    ASSERT_FALSE(phases.empty()) << Said(*caller);
    EXPECT_EQ(phases.back(), "3 0 0") << Said(*caller);
    for (const char* computers : {"2 1 0", "2 1 3", "3 1 0", "3 1 3"})
        EXPECT_NE(std::find(phases.begin(), phases.end(), computers), phases.end())
            << computers << Said(*caller);
    const std::vector<std::string> host_phases = PhasesSeen(*host);
    auto seen = std::find(host_phases.begin(), host_phases.end(), phases.front());
    auto at = phases.begin();
    for (; seen != host_phases.end(); ++seen) {
        at = std::find(at, phases.end(), *seen);
        ASSERT_NE(at, phases.end()) << "the caller never stood in the host's phase " << *seen
                                    << Said(*caller);
    }

    const std::string host_battle = FileText(root_ / "union" / "turn3.btl");
    ASSERT_FALSE(host_battle.empty());
    const std::string caller_battle = FileText(root_ / "rebel" / "turn3.btl");
    EXPECT_TRUE(host_battle == caller_battle)
        << "the two windows' battles differ, " << FirstDifference(host_battle, caller_battle);
}

} // namespace
