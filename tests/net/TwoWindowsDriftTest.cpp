// A machine of a network game that has parted ways with the host comes back by
// itself. The Rebel caller ends the Union's Movement Phase on its own machine
// alone (the script's `drift`), while the host, the Union's Commander, still
// moves in it. The host's phase end names the phase it ends, which the caller no
// longer stands in: the caller drops it and asks the host for its battle, and
// with the host's copy stands where the host does, with the host's battle,
// without anyone's action. From then on both machines go through the same phases
// and, at each check, hold the same player lists and write the same battle.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// Built in one unit with the other network tests, whose helpers of these names
// would hide the harness's.
using twowindows::PhasesSeen;
using twowindows::Said;

std::string DriftHostScript()
{
    return Opening() + "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e\n"
                       "phase 1 0 0\n"
                       "wait c drifted\n"
                       "move 11 10 11 9\n"
                       "command 201\n"
                       "phase 1 0 3\n"
                       "wait c back\n"
                       "write back.btl\n"
                       "players\n"
                       "chat checked\n"
                       "command 201\n"
                       "wait c turn two\n"
                       "write turn2.btl\n"
                       "players\n"
                       "chat host done\n";
}

// The Rebels' Commander ends his turn, then ends the Union's Movement Phase on his
// machine alone and does nothing more until the host's copy has come. He stays in
// the game until the host has told its lists.
std::string DriftCallerScript(const std::string& port)
{
    return Opening() + "dialog PlayerDialog OK 101=Rebel 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port +
           "\n"
           "dialog KeyDialog OK 101=vicksburg\n"
           "command 1002\n"
           "wait s\n"
           "wait d Rebel\n"
           "phase 1 1 0\n"
           "command 201\n"
           "phase 1 1 3\n"
           "command 201\n"
           "phase 1 0 0\n"
           "drift\n"
           "chat drifted\n"
           "wait s\n"
           "write back.btl\n"
           "players\n"
           "chat back\n"
           "wait c checked\n"
           "phase 2 1 0\n"
           "write turn2.btl\n"
           "players\n"
           "chat turn two\n"
           "wait c host done\n";
}

// The phases a window stood in from its `count`th "at" of `phase` on.
std::vector<std::string> PhasesFrom(LineProcess& window, const std::string& phase, int count)
{
    const std::vector<std::string> all = PhasesSeen(window);
    auto from = all.begin();
    for (int found = 0; from != all.end(); ++from)
        if (*from == phase && ++found == count)
            break;
    return std::vector<std::string>(from, all.end());
}

TEST_F(TwoWindows, AMachineThatDriftedIsBroughtBackByTheHostsCopy)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", DriftHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> caller = StartWindow("rebel", DriftCallerScript(port));

    const int host_code = host->Finish(kGameMs);
    const int caller_code = caller->Finish(kGameMs);
    EXPECT_EQ(host_code, 0) << host->StandardError() << Said(*host);
    EXPECT_EQ(caller_code, 0) << caller->StandardError() << Said(*caller);

    // The caller dropped the one phase end it could not follow and asked once.
    const std::vector<std::string> dropped = caller->Lines("script: took p 1 dropped");
    ASSERT_EQ(dropped.size(), 1u) << Said(*caller);
    EXPECT_NE(dropped[0].find("names another phase"), std::string::npos) << dropped[0];
    EXPECT_EQ(host->Lines("script: took R 2 ok").size(), 1u) << Said(*host);
    for (const std::string& line : host->Lines("script: took "))
        EXPECT_EQ(line.find(" dropped"), std::string::npos) << line;

    // Once back, the caller stood in each phase the host stood in, from the
    // Union's Melee Phase into the Rebels' second turn.
    const std::vector<std::string> union_phases = PhasesFrom(*host, "1 0 3", 1);
    EXPECT_EQ(union_phases, (std::vector<std::string>{"1 0 3", "2 1 0"})) << Said(*host);
    EXPECT_EQ(PhasesFrom(*caller, "1 0 3", 1), union_phases) << Said(*caller);

    for (const char* name : {"back.btl", "turn2.btl"}) {
        SCOPED_TRACE(name);
        const std::string union_battle = FileText(root_ / "union" / name);
        const std::string rebel_battle = FileText(root_ / "rebel" / name);
        ASSERT_FALSE(union_battle.empty());
        EXPECT_TRUE(union_battle == rebel_battle) << FirstDifference(union_battle, rebel_battle);
    }
    const std::vector<std::string> union_lists = host->Lines("script: players ");
    ASSERT_EQ(union_lists.size(), 2u) << Said(*host);
    EXPECT_EQ(caller->Lines("script: players "), union_lists);
    // Back, the caller's status line says the host's turn and phase; who is in
    // control aside. (Later a phase end's save may leave its own note there.)
    const auto first_status = [](LineProcess& window) {
        const std::vector<std::string> lines = window.Lines("script: statusline ");
        return lines.empty() ? std::string() : lines.front().substr(0, lines.front().find(" ("));
    };
    EXPECT_NE(first_status(*host).find("Union Melee Phase, Turn 1 of"), std::string::npos) << Said(*host);
    EXPECT_EQ(first_status(*caller), first_status(*host)) << Said(*caller);
}
} // namespace
