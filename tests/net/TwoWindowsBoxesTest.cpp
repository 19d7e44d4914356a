// Network games between three real game windows under a shortened minute, in
// which boxes are left open while the battle goes on: a late answer acts only on
// the phase it was asked in, and stacked boxes of received session events hold
// no machine back. Registered on their own with a time-out; elsewhere they skip
// themselves.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// The unity build shares this unnamed namespace with other tests that have a Said of
// their own, which would hide the harness's.
using twowindows::Said;

// The host, the Union's only player, sets the turn timer once both callers have
// joined and leaves the game in the Union turn: the Confederate Commander becomes
// host and the Union's phases end by its countdown from then on.
std::string HostLeavingUnderTheTimer(int minutes)
{
    return Opening() + "listen 127.0.0.1 0\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait e Rebel\n"
                       "wait e Second\n"
                       "dialog TimerDialog OK 101=" +
           std::to_string(minutes) +
           "\n"
           "command 1012\n"
           "phase 1 0 0\n"
           "command 1001\n";
}

std::string JoinAs(const std::string& name, const std::string& port, bool key)
{
    return "dialog PlayerDialog OK 101=" + name + " 102=0\n" +
           "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n" +
           (key ? "dialog KeyDialog OK 101=vicksburg\n" : "") + "command 1002\n";
}

// The second Confederate player writes his battle once the new host has written
// its own, and says so.
std::string FollowingSecond(const std::string& holds, const std::string& port, const std::string& file)
{
    return Opening() + holds + JoinAs("Second", port, false) + "wait c rebel done\n" + "write " + file +
           "\n"
           "chat second done\n";
}

// What each machine went through, and that the two that stay hold one battle.
void ExpectOneBattle(LineProcess& rebel, LineProcess& second, const fs::path& rebel_file,
                     const fs::path& second_file)
{
    EXPECT_EQ(PhasesSeen(second), PhasesSeen(rebel)) << Said(rebel) << Said(second);
    const std::string rebel_battle = FileText(rebel_file);
    ASSERT_FALSE(rebel_battle.empty());
    const std::string second_battle = FileText(second_file);
    EXPECT_TRUE(rebel_battle == second_battle)
        << "new host and second caller differ, " << FirstDifference(rebel_battle, second_battle);
}

// The new host asks before advancing. It gives Next in the second Union turn,
// which nobody plays, and leaves the question open; its countdown ends that
// turn's phases meanwhile, and the OK given in the Confederate turn after ends
// nothing: the Confederates play their turn. There the new host cancels the
// timer and both write their battles.
std::string AskingNewHost(const std::string& port)
{
    return Opening() + JoinAs("Rebel", port, true) +
           "command 1144\n"
           "box \"Ask Before Advancing\" OK at 3 1 0\n"
           "phase 2 0 0\n"
           "command 201\n"
           "dialog TimerDialog OK 101=0\n"
           "command 1012\n"
           "write ask.btl\n"
           "chat rebel done\n"
           "wait c second done\n";
}

TEST_F(TwoWindows, AnOkToAdvanceGivenAfterTheTimerEndedItsPhaseEndsNoOther)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", HostLeavingUnderTheTimer(2));
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", AskingNewHost(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second = StartWindow("second", FollowingSecond("", port, "ask.btl"));

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"second", second.get()}});

    // The question was asked in the Union turn and answered in the Confederate one,
    // which went on: the new host is told that its answer came too late.
    EXPECT_EQ(
        rebel
            ->Lines("script: box Ask Before Advancing: OK to advance to next turn/phase? Press Cancel to "
                    "continue reviewing/moving units. left open at 2 0 0")
            .size(),
        1u)
        << Said(*rebel);
    EXPECT_EQ(rebel->Lines("script: box Ask Before Advancing closed OK at 3 1 0").size(), 1u) << Said(*rebel);
    EXPECT_EQ(
        rebel->Lines("script: status The phase you were asked about has ended: nothing was done").size(), 1u)
        << Said(*rebel);
    ASSERT_FALSE(PhasesSeen(*rebel).empty()) << Said(*rebel);
    EXPECT_EQ(PhasesSeen(*rebel).back(), "3 1 0") << Said(*rebel);
    ExpectOneBattle(*rebel, *second, root_ / "rebel" / "ask.btl", root_ / "second" / "ask.btl");
}

// The second Confederate player is away: the box of the timer the host set in the
// Confederate turn is still open when the box telling that the host has left opens
// over it in the Union turn. Behind the two his machine follows the phases the new
// host's countdowns end, and both boxes close in the next Union turn.
std::string NewHostOfTwoBoxes(const std::string& port)
{
    return Opening() + JoinAs("Rebel", port, true) +
           "phase 2 0 0\n"
           "dialog TimerDialog OK 101=0\n"
           "command 1012\n"
           "write boxes.btl\n"
           "chat rebel done\n"
           "wait c second done\n";
}

TEST_F(TwoWindows, TwoStackedBoxesOfReceivedEventsHoldNoMachineBack)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", HostLeavingUnderTheTimer(1));
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> rebel = StartWindow("rebel", NewHostOfTwoBoxes(port));
    ASSERT_FALSE(host->WaitFor("script: took e 2 ok", kStartMs).empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second = StartWindow(
        "second", FollowingSecond("box \"Timer Message\" OK at 2 0 0\n"
                                  "box \"Multi-Player Message\" OK at 2 0 0\n",
                                  port, "boxes.btl"));

    FinishWindows({{"host", host.get()}, {"rebel", rebel.get()}, {"second", second.get()}});

    ASSERT_FALSE(PhasesSeen(*host).empty()) << Said(*host);
    EXPECT_EQ(PhasesSeen(*host).back(), "1 0 0") << Said(*host);
    const std::vector<std::string> phases = PhasesSeen(*rebel);
    const auto union_turn = std::find(phases.begin(), phases.end(), "2 0 0");
    ASSERT_NE(union_turn, phases.end()) << Said(*rebel);
    EXPECT_GE(union_turn - phases.begin(), 2) << Said(*rebel);

    // The timer's box opened in the Confederate turn before, the other over it in
    // the Union turn the host left in; both stayed until the next Union turn.
    EXPECT_EQ(
        second->Lines("script: box Timer Message: Timer has been set to 1 minute left open at 1 1 0").size(),
        1u)
        << Said(*second);
    EXPECT_EQ(
        second->Lines("script: box Multi-Player Message: Player 'Union' has left the game left open at 1 0 0")
            .size(),
        1u)
        << Said(*second);
    EXPECT_EQ(second->Lines("script: box Multi-Player Message closed OK at 2 0 0").size(), 1u)
        << Said(*second);
    EXPECT_EQ(second->Lines("script: box Timer Message closed OK at 2 0 0").size(), 1u) << Said(*second);
    ExpectOneBattle(*rebel, *second, root_ / "rebel" / "boxes.btl", root_ / "second" / "boxes.btl");
}

} // namespace
