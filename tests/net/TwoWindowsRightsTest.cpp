// Network games between real game windows in which a player answers "OK to
// advance?" after he lost the right he pressed Next under (the host after the side
// with no player got one again, a Commander after he was switched to the other
// side) or after the host started a new battle. The answer does nothing and the
// status line says why; every machine stays in the phase, tells the same player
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

const char* const kRightLost =
    "script: status You may no longer give the order you were asked about: nothing was done";

std::string Calling(const std::string& name, bool same_side, const std::string& port, bool key)
{
    return "dialog PlayerDialog OK 101=" + name + " 102=" + (same_side ? "1" : "0") +
           "\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port + "\n" + (key ? "dialog KeyDialog OK 101=vicksburg\n" : "") + "command 1002\n";
}

// Every window stood in the Confederates' first Movement Phase only, told the
// lists given last and wrote the battle the first did.
void StayedInOneBattle(const fs::path& root, const std::string& lists,
                       const std::vector<std::pair<std::string, LineProcess*>>& windows)
{
    for (const auto& [home, window] : windows) {
        SCOPED_TRACE(home);
        for (const std::string& phase : PhasesSeen(*window))
            EXPECT_EQ(phase, "1 1 0") << Said(*window);
    }
    SameListsAndBattles(root, "rights.btl", lists, windows);
}

// The host, the Union's Commander, asks before advancing. Once the Rebels' only
// player has left (the test makes "left"), its Next in their Movement Phase asks
// to end it for them, and the box stays open until a new Rebel has joined.
std::string AskingHostScript()
{
    return Opening() +
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Union\n"
           "command 1001\n"
           "portfile host.port\n"
           "wait e Second\n"
           "wait e Rebel\n"
           "waitfile left\n"
           "command 1144\n"
           "box \"Ask Before Advancing\" OK after e\n"
           "command 201\n" +
           EndOfGame("rights.btl", "", "host done", {"second done", "late done"});
}

TEST_F(TwoWindows, TheHostsLateOkAfterTheEmptySideGotAPlayerEndsNoPhase)
{
    MakeGameHome(root_ / "late");
    std::unique_ptr<LineProcess> host = StartWindow("union", AskingHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second =
        StartWindow("second", Opening() + Calling("Second", true, port, false) +
                                  EndOfGame("rights.btl", "host done", "second done", {"late done"}));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << Said(*host);
    std::unique_ptr<LineProcess> rebel = StartWindow(
        "rebel", Opening() + Calling("Rebel", false, port, true) + "wait d Rebel\ncommand 1002\n");
    ASSERT_FALSE(
        host->WaitFor("script: box Multi-Player Message: Player 'Rebel' has left the game", kStartMs).empty())
        << Said(*host);
    std::ofstream(root_ / "union" / "left").put('\n');
    ASSERT_FALSE(host->WaitFor("script: box Ask Before Advancing: OK to advance", kStartMs).empty())
        << Said(*host);
    std::unique_ptr<LineProcess> late =
        StartWindow("late", Opening() + Calling("Late", false, port, true) +
                                EndOfGame("rights.btl", "host done", "late done", {"second done"}));

    FinishWindows(
        {{"host", host.get()}, {"second", second.get()}, {"rebel", rebel.get()}, {"late", late.get()}});

    // Asked while nobody played the Rebels, answered once Late did: nothing ended.
    EXPECT_EQ(host->Lines("script: box Ask Before Advancing closed OK at 1 1 0").size(), 1u) << Said(*host);
    EXPECT_EQ(host->Lines(kRightLost).size(), 1u) << Said(*host);
    StayedInOneBattle(root_, "Union: Union Second; Rebel: Late",
                      {{"union", host.get()}, {"second", second.get()}, {"late", late.get()}});
}

// The Rebels' Commander presses Next and leaves the question open; the host
// switches him to the Union once the test has seen the box (the file "asked"),
// while a second Rebel keeps the Rebels played. He is told, then answers OK.
std::string SwitchingHostScript()
{
    return Opening() +
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Union\n"
           "command 1001\n"
           "portfile host.port\n"
           "wait e Reb1\n"
           "wait e Reb2\n"
           "waitfile asked\n"
           "switch Reb1\n" +
           EndOfGame("rights.btl", "reb1 done", "host done", {"reb2 done"});
}

std::string AskingCommanderScript(const std::string& port)
{
    return Opening() + Calling("Reb1", false, port, true) +
           "wait d Reb2\n"
           "command 1144\n"
           "box \"Ask Before Advancing\" OK after u\n"
           "command 201\n" +
           EndOfGame("rights.btl", "", "reb1 done", {"host done", "reb2 done"});
}

TEST_F(TwoWindows, ASwitchedCommandersLateOkEndsNoPhase)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", SwitchingHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> reb1 = StartWindow("rebel", AskingCommanderScript(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << Said(*host);
    std::unique_ptr<LineProcess> reb2 =
        StartWindow("second", Opening() + Calling("Reb2", false, port, false) +
                                  EndOfGame("rights.btl", "host done", "reb2 done", {}));
    ASSERT_FALSE(reb1->WaitFor("script: box Ask Before Advancing: OK to advance", kGameMs).empty())
        << Said(*reb1);
    std::ofstream(root_ / "union" / "asked").put('\n');

    FinishWindows({{"host", host.get()}, {"reb1", reb1.get()}, {"reb2", reb2.get()}});

    // Told of the switch before his answer, which then ended nothing.
    const std::vector<std::string> boxes = BoxesInPlay(*reb1);
    const auto told =
        std::find(boxes.begin(), boxes.end(),
                  "script: box Multi-Player Message: You have been switched to the other side -> OK");
    const auto answered =
        std::find(boxes.begin(), boxes.end(), "script: box Ask Before Advancing closed OK at 1 1 0");
    ASSERT_NE(answered, boxes.end()) << Said(*reb1);
    EXPECT_LT(told, answered) << Said(*reb1);
    EXPECT_EQ(reb1->Lines(kRightLost).size(), 1u) << Said(*reb1);
    StayedInOneBattle(root_, "Union: Union Reb1; Rebel: Reb2",
                      {{"union", host.get()}, {"rebel", reb1.get()}, {"second", reb2.get()}});
}

// The Rebels' Commander moves a unit, presses Next and leaves the question open;
// once the test has seen the box (the file "asked") the host starts a new battle
// of the same scenario. The OK given in it ends nothing: every machine stays in
// the new battle's first phase.
std::string NewBattleHostScript()
{
    return Opening() +
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Union\n"
           "command 1001\n"
           "portfile host.port\n"
           "wait e Rebel\n"
           "wait x\n"
           "waitfile asked\n"
           "file Scenarios/kessick.scn\n"
           "dialog NewModemDialog OK\n"
           "command 101\n" +
           EndOfGame("rights.btl", "rebel done", "host done", {});
}

std::string AskingMoverScript(const std::string& port)
{
    return Opening() + Calling("Rebel", false, port, true) +
           "wait s\n"
           "wait d Rebel\n"
           "phase 1 1 0\n"
           "command 1144\n"
           "move 8 11 8 10\n"
           "box \"Ask Before Advancing\" OK after s\n"
           "command 201\n" +
           EndOfGame("rights.btl", "", "rebel done", {"host done"});
}

TEST_F(TwoWindows, ANewBattleOfTheSameScenarioVoidsTheOldBattlesQuestion)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", NewBattleHostScript());
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", AskingMoverScript(port));
    ASSERT_FALSE(rebel->WaitFor("script: box Ask Before Advancing: OK to advance", kGameMs).empty())
        << Said(*rebel);
    std::ofstream(root_ / "union" / "asked").put('\n');

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}});

    EXPECT_EQ(rebel->Lines("script: box Ask Before Advancing closed OK at 1 1 0").size(), 1u) << Said(*rebel);
    EXPECT_EQ(
        rebel->Lines("script: status The phase you were asked about has ended: nothing was done").size(), 1u)
        << Said(*rebel);
    StayedInOneBattle(root_, "Union: Union; Rebel: Rebel", {{"union", host.get()}, {"rebel", rebel.get()}});
}
} // namespace
