// Network games between three real game windows in which a side loses its last
// player or gets one while the host's turn timer ends its phases. Which side
// nobody plays, and who ends its phases, is the host's word to every machine: a
// player who joins later learns it, and the side's new player takes its phases
// over at once. After each phase end every machine stands in the same phase, at
// the end they hold the same player lists and write the same battle.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// Built in one unit with the other network tests, whose helpers of these names
// would hide the harness's.
using twowindows::PhasesSeen;
using twowindows::Said;

std::string Joining(const std::string& name, bool same_side, const std::string& port)
{
    return "dialog PlayerDialog OK 101=" + name + " 102=" + (same_side ? "1" : "0") +
           "\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port + "\n";
}

// The close of every game, in the Union's second turn: the host cancels the timer.
// The machine of the Union's Commander, which begins the phase, tells its lists,
// writes and says so; the other, once told, does the same.
std::string Close(const std::string& file, const std::string& said, const std::string& heard, bool first)
{
    const std::string own = "players\n"
                            "write " + file + "\n"
                            "chat " + said + "\n";
    return first ? own + "wait c " + heard + "\n" : "wait c " + heard + "\n" + own;
}

std::string HostClose(const std::string& file, const std::string& heard, bool first = true)
{
    return "phase 2 0 0\n"
           "dialog TimerDialog OK 101=0\n"
           "command 1012\n" +
           Close(file, "host done", heard, first);
}

// A caller who writes first may act in the phase before (`act`).
std::string CallerClose(const std::string& file, const std::string& said, bool first = false,
                        const std::string& act = "")
{
    return (first ? "wait A 0\n" + act : "") + Close(file, said, "host done", first);
}

// The phases `later` stood in since it joined are the end of those `first` went
// through, from the one `later` first stood in.
void FollowedFrom(LineProcess& first, LineProcess& later, const char* name)
{
    SCOPED_TRACE(name);
    const std::vector<std::string> all = PhasesSeen(first);
    const std::vector<std::string> seen = PhasesInGame(later);
    ASSERT_FALSE(seen.empty()) << Said(later);
    const auto from = std::find(all.begin(), all.end(), seen.front());
    ASSERT_NE(from, all.end()) << Said(later);
    EXPECT_EQ(seen, std::vector<std::string>(from, all.end())) << Said(later);
}

// The Rebels' only player, who leaves as soon as the timer is set.
std::string LeavingRebelScript(const std::string& port, bool say_bye)
{
    return Opening() + "minute 30000\n" + Joining("Rebel", false, port) +
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "wait A\n" +
           (say_bye ? "chat bye\n" : "") + "command 1002\n";
}

// A caller who joins while a side has nobody. The Rebels' only player leaves in
// their first turn, as the host sets its timer. A second Union player joins in
// the Rebels' Movement Phase, which the host's timer, its minute as long as a
// join may take, cannot end first: he is told that no Rebel is left. Once he has
// said so, the host ends that phase with Next and its timer, its minute short
// now, the phases after; he follows the host's phase ends, the Rebels' among
// them, into the Union's second turn.
std::string EmptySideHostScript()
{
    return Opening() + "minute 60000\n"
                       "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e Rebel\n"
                       "dialog TimerDialog OK 101=1\n"
                       "command 1012\n"
                       "wait e Second\n"
                       "wait c told\n"
                       "minute 6000\n"
                       "command 201\n" +
           HostClose("sides.btl", "second done");
}

std::string LateUnionScript(const std::string& port)
{
    return Opening() + Joining("Second", true, port) +
           "command 1002\n"
           "wait d Second\n"
           "players\n"
           "chat told\n" +
           CallerClose("sides.btl", "second done");
}

TEST_F(TwoWindows, ACallerWhoJoinsWhileASideHasNoPlayerFollowsTheHostsPhaseEnds)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", EmptySideHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", LeavingRebelScript(port, false));
    ASSERT_FALSE(host->WaitFor("script: box Multi-Player Message: Player 'Rebel' has left the game", kStartMs).empty())
        << Said(*host);
    std::unique_ptr<LineProcess> second = StartWindow("second", LateUnionScript(port));

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"second", second.get()}});

    // Joined in the Rebels' Movement Phase, the second player was told that nobody
    // plays them.
    const std::vector<std::string> status = second->Lines("script: statusline ");
    ASSERT_EQ(status.size(), 2u) << Said(*second);
    EXPECT_NE(status[0].find("Confederate"), std::string::npos) << status[0];
    EXPECT_NE(status[0].find("(Remote Control: no Rebel player is left; the host ends the phase)"),
              std::string::npos)
        << status[0];
    const std::vector<std::string> seen = PhasesInGame(*second);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& phase) { return phase[2] == '1'; }))
        << "no Rebel phase after the join\n"
        << Said(*second);

    FollowedFrom(*host, *second, "second");
    EXPECT_EQ(PhasesSeen(*host).back(), "2 0 0") << Said(*host);
    SameListsAndBattles(root_, "sides.btl", "Union: Union Second; Rebel:",
                        {{"union", host.get()}, {"second", second.get()}});
}

// The new host switches a Rebel to the Union, which nobody plays, in the Union
// turn. The host, the Union's only player, leaves as that turn starts; the first
// Rebel becomes host and its timer ends the Union's phases until it switches the
// second Rebel over, in the Union's Melee Phase. From then on the second Rebel
// plays the Union: the new host's countdown, shorter than his, stops for it, and
// his own ends that phase, once, on both machines; in the Union's next turn his
// Next ends its first phase on both.
std::string LeavingUnionHostScript()
{
    return Opening() + "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e Reb1\n"
                       "wait e Reb2\n"
                       "dialog TimerDialog OK 101=1\n"
                       "command 1012\n"
                       "phase 1 0 0\n"
                       "command 1001\n";
}

std::string SwitchingHostScript(const std::string& port)
{
    return Opening() + Joining("Reb1", false, port) +
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "phase 1 0 3\n"
           "switch Reb2\n" +
           HostClose("switch.btl", "reb2 done", false);
}

std::string SwitchedRebelScript(const std::string& port)
{
    return Opening() + "minute 6000\n" + Joining("Reb2", false, port) +
           "command 1002\n"
           "wait u Reb2\n" +
           CallerClose("switch.btl", "reb2 done", true, "command 201\n");
}

TEST_F(TwoWindows, ARebelSwitchedToTheUnionNobodyPlaysTakesItsTurnOverAtOnce)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", LeavingUnionHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> reb1 = StartWindow("rebel", SwitchingHostScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << host->StandardError();
    std::unique_ptr<LineProcess> reb2 = StartWindow("second", SwitchedRebelScript(port));

    FinishWindows({{"host", host.get()}, {"reb1", reb1.get()}, {"reb2", reb2.get()}});

    // Both machines went through the same phases into the Union's second turn,
    // and past its first phase.
    const std::vector<std::string> phases = PhasesInGame(*reb1);
    EXPECT_EQ(PhasesInGame(*reb2), phases) << Said(*reb2);
    ASSERT_GE(phases.size(), 2u) << Said(*reb1);
    EXPECT_EQ(phases[phases.size() - 2], "2 0 0");
    EXPECT_EQ(phases.back().rfind("2 0 ", 0), 0u);
    EXPECT_TRUE(reb2->Lines("script: status Cannot advance phase").empty()) << Said(*reb2);
    SameListsAndBattles(root_, "switch.btl", "Union: Reb2; Rebel: Reb1", {{"rebel", reb1.get()}, {"second", reb2.get()}});
}

// A caller joins the Rebel side, which nobody plays, during the host's countdown
// of its Melee Phase. The host's countdown, shorter than the joiner's, stops for
// it; the joiner's own ends that phase on every machine, and he plays the Rebels'
// next turn. The host's minute leaves the joiner's window time to start and join
// within the Melee Phase on a busy machine.
std::string MeleeHostScript()
{
    return Opening() + "minute 20000\n"
                       "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e Rebel\n"
                       "dialog TimerDialog OK 101=1\n"
                       "command 1012\n"
                       "wait c bye\n"
                       "command 201\n"
                       "wait e Joiner\n"
                       "phase 1 0 0\n"
                       "command 201\n"
                       "phase 1 0 3\n"
                       "command 201\n" +
           HostClose("melee.btl", "joiner done");
}

std::string MeleeJoinerScript(const std::string& port)
{
    return Opening() + "minute 30000\n" + Joining("Joiner", false, port) +
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "wait d Joiner\n"
           "phase 2 1 0\n"
           "command 201\n"
           "phase 2 1 3\n"
           "command 201\n" +
           CallerClose("melee.btl", "joiner done");
}

TEST_F(TwoWindows, ACallerWhoJoinsTheEmptySideInItsMeleePhaseEndsItOnEveryMachine)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", MeleeHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", LeavingRebelScript(port, true));
    ASSERT_FALSE(host->WaitFor("script: at 1 1 3", kGameMs).empty()) << Said(*host);
    std::unique_ptr<LineProcess> joiner = StartWindow("second", MeleeJoinerScript(port));

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"joiner", joiner.get()}});

    const std::vector<std::string> seen = PhasesInGame(*joiner);
    ASSERT_FALSE(seen.empty()) << Said(*joiner);
    ASSERT_EQ(seen.front(), "1 1 3") << "joined after the Melee Phase\n" << Said(*joiner);
    FollowedFrom(*host, *joiner, "joiner");
    EXPECT_EQ(PhasesSeen(*host).back(), "2 0 0") << Said(*host);
    EXPECT_TRUE(joiner->Lines("script: status Cannot advance phase").empty()) << Said(*joiner);
    SameListsAndBattles(root_, "melee.btl", "Union: Union; Rebel: Joiner",
                        {{"union", host.get()}, {"second", joiner.get()}});
}
} // namespace
