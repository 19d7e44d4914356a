// Network games between three real game windows in which the command of the side
// to move passes from one player to another while it plays: the host switches the
// Rebels' Commander to the Union, and the Rebels' second player becomes their
// Commander. He runs the turn timer's countdown from then on, he holds what the
// Commander held, and the automatic defensive fire levels the Commander set before
// are the same on every machine. At the end every machine tells the same player
// lists and writes the same battle.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// Built in one unit with the other network tests, whose helpers of these names
// would hide the harness's.
using twowindows::PhasesSeen;
using twowindows::Said;

std::string CallingRebels(const std::string& name, const std::string& port, bool key)
{
    return "dialog PlayerDialog OK 101=" + name +
           " 102=0\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port + "\n" + (key ? "dialog KeyDialog OK 101=vicksburg\n" : "") + "command 1002\n";
}

// The host plays the Union. In the Rebels' first Movement Phase, with which the
// battle begins, it sets the turn timer and, once the Rebels' Commander has
// begun their last minute, switches him to the Union. The Rebels' second player, now their Commander, must
// end their phases with his own countdown; the host's ends the Union's. In the
// Union's second turn the host cancels the timer.
std::string TimerHostScript()
{
    return Opening() +
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Union\n"
           "command 1001\n"
           "portfile host.port\n"
           "wait e Reb1\n"
           "wait e Reb2\n"
           "dialog TimerDialog OK 101=1\n"
           "command 1012\n"
           "wait z\n"
           "switch Reb1\n"
           "phase 2 0 0\n"
           "dialog TimerDialog OK 101=0\n"
           "command 1012\n" +
           EndOfGame("pass.btl", "", "host done", {"reb1 done", "reb2 done"});
}

// The Rebels' Commander's minute is long: his countdown would not end their
// Movement Phase within the test.
std::string TimedCommanderScript(const std::string& port)
{
    return Opening() + "minute 60000\n" + CallingRebels("Reb1", port, true) + "wait u Reb1\n" +
           EndOfGame("pass.btl", "host done", "reb1 done", {"reb2 done"});
}

std::string TimedSecondScript(const std::string& port)
{
    return Opening() + CallingRebels("Reb2", port, false) + "wait u Reb1\n" +
           EndOfGame("pass.btl", "reb1 done", "reb2 done", {});
}

TEST_F(TwoWindows, ARebelWhoBecomesCommanderMidPhaseRunsTheCountdown)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", TimerHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> reb1 = StartWindow("rebel", TimedCommanderScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << Said(*host);
    std::unique_ptr<LineProcess> reb2 = StartWindow("second", TimedSecondScript(port));

    FinishWindows({{"host", host.get()}, {"reb1", reb1.get()}, {"reb2", reb2.get()}});

    // The new Commander's countdown ended the Rebels' phases, the host's the
    // Union's; every machine went through the same phases.
    EXPECT_EQ(host->Lines("script: took p 3 ok").size(), 4u) << Said(*host);
    EXPECT_TRUE(host->Lines("script: took p 2").empty()) << Said(*host);
    const std::vector<std::string> phases = PhasesSeen(*host);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "2 0 0");
    for (LineProcess* window : {reb1.get(), reb2.get()}) {
        const std::vector<std::string> seen = PhasesInGame(*window);
        ASSERT_FALSE(seen.empty()) << Said(*window);
        const auto from = std::find(phases.begin(), phases.end(), seen.front());
        ASSERT_NE(from, phases.end()) << Said(*window);
        EXPECT_EQ(seen, std::vector<std::string>(from, phases.end())) << Said(*window);
    }
    SameListsAndBattles(root_, "pass.btl", "Union: Union Reb1; Rebel: Reb2",
                        {{"union", host.get()}, {"rebel", reb1.get()}, {"second", reb2.get()}});
}

// In the Rebels' first Movement Phase, with which the battle begins, their
// Commander sets the automatic defensive fire levels (Alt+F: infantry Min, guns
// Max); their second player may not. Then the host switches the Commander to the
// Union: the second player, now the Rebels' Commander, holds the whole side and
// moves one of its units.
std::string LevelsHostScript()
{
    return Opening() +
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Union\n"
           "command 1001\n"
           "portfile host.port\n"
           "wait e Reb1\n"
           "wait e Reb2\n"
           "wait c levels set\n"
           "wait c refused\n"
           "switch Reb1\n"
           "wait c moved\n" +
           EndOfGame("pass.btl", "", "host done", {"reb1 done", "reb2 done"});
}

std::string SettingCommanderScript(const std::string& port)
{
    return Opening() + CallingRebels("Reb1", port, true) +
           "wait d Reb2\n"
           "dialog ADFDialog OK 101=1 106=1\n"
           "command 909\n"
           "chat levels set\n"
           "wait c moved\n" +
           EndOfGame("pass.btl", "host done", "reb1 done", {"reb2 done"});
}

std::string NewCommanderScript(const std::string& port)
{
    return Opening() + CallingRebels("Reb2", port, false) +
           "wait c levels set\n"
           "command 909\n"
           "chat refused\n"
           "wait u Reb1\n"
           "move 8 11 8 10\n"
           "chat moved\n" +
           EndOfGame("pass.btl", "reb1 done", "reb2 done", {});
}

TEST_F(TwoWindows, ASwitchedCommandersSideAndLevelsStayWithHisSide)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", LevelsHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> reb1 = StartWindow("rebel", SettingCommanderScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << Said(*host);
    std::unique_ptr<LineProcess> reb2 = StartWindow("second", NewCommanderScript(port));

    FinishWindows({{"host", host.get()}, {"reb1", reb1.get()}, {"reb2", reb2.get()}});

    EXPECT_FALSE(
        reb2->Lines("script: status Only the Commander of your side can set Auto Defensive Fire").empty())
        << Said(*reb2);
    EXPECT_FALSE(reb2->Lines("script: move 8 11 8 10").empty()) << Said(*reb2);
    EXPECT_FALSE(
        reb2->Lines("script: box Multi-Player Message: Your org assignments have been changed -> OK").empty())
        << Said(*reb2);
    // The Rebels' levels, infantry Min and guns Max, in the battle every machine wrote.
    EXPECT_NE(FileText(root_ / "union" / "pass.btl").find("\n1 1 0 2\n"), std::string::npos);
    SameListsAndBattles(root_, "pass.btl", "Union: Union Reb1; Rebel: Reb2",
                        {{"union", host.get()}, {"rebel", reb1.get()}, {"second", reb2.get()}});
}
} // namespace
