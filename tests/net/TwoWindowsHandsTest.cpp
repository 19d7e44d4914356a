// A side that changes hands in the middle of its phase, between real game windows
// on 127.0.0.1. The host gives the Rebels to its computer and hosts the Union,
// with a second Union player beside it: a caller who joins the Rebels while the
// computer moves them takes them over at one message every machine agrees on; a
// Rebel player whose program dies in the middle of his phase leaves the rest of
// it to the host's computer; a host that dies while its computer plays a Rebel
// phase leaves it to the computer of the caller who hosts next. Each game goes on
// to the Union's next turn with one battle on every machine. Registered on its
// own with a time-out; elsewhere it skips itself.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
using twowindows::Said;

// The host gives the Rebels to the computer in the A/I Selection Dialog and hosts
// the Union; once `callers` players have joined it runs `speed` (its computer's
// pace) and the turn timer ends the Union's phases. At the Union's turn `turn`
// the timer goes and the host writes its battle; the others write theirs when it
// says so.
std::string HostScript(int callers, const std::string& speed, int turn = 2)
{
    std::string script = twowindows::ComputerRebelsHost();
    for (int i = 0; i < callers; ++i)
        script += "wait e\n";
    return script + speed +
           "dialog TimerDialog OK 101=1\n"
           "command 1012\n"
           "phase " +
           std::to_string(turn) +
           " 0 0\n"
           "dialog TimerDialog OK 101=0\n"
           "command 1012\n"
           "write turn2.btl\n"
           "chat host wrote turn two\n";
}

// The host's computer at a pace a player can follow (the A/I Play delay slowed
// down three times).
const char* const kSlowComputer = "command 1616\ncommand 1616\ncommand 1616\n";

// A caller of the Union (beside the host) or of the Rebels (the Commander of a
// side the host does not play, asked for the key), and what it does once in the game.
std::string CallerScript(const std::string& name, bool union_side, const std::string& port,
                         const std::string& then)
{
    return Opening() + "dialog PlayerDialog OK 101=" + name + (union_side ? " 102=1" : " 102=0") +
           "\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" +
           port +
           "\n"
           "dialog KeyDialog OK 101=kessick\n"
           "command 1002\n"
           "wait s\n" +
           then;
}

// A player who writes the battle where the host says it wrote its own.
std::string WritesOnTheHostsWord(const std::string& name)
{
    return "wait c host wrote turn two\n"
           "write turn2.btl\n"
           "chat " +
           name + " wrote turn two\n";
}

// The lines of the window's script from the first that begins with `from` on.
std::vector<std::string> LinesFrom(LineProcess& window, const std::string& from)
{
    std::vector<std::string> lines;
    for (const std::string& line : window.Lines("script: "))
        if (!lines.empty() || line.rfind(from, 0) == 0)
            lines.push_back(line);
    return lines;
}

// Whether, after the window's script said the line beginning with `from`, it took
// a message of the kind from the player.
bool TookSince(LineProcess& window, const std::string& from, char kind, uint32_t sender)
{
    const std::string took = std::string("script: took ") + kind + " " + std::to_string(sender) + " ";
    for (const std::string& line : LinesFrom(window, from))
        if (line.rfind(took, 0) == 0 && line.find(" dropped") == std::string::npos)
            return true;
    return false;
}

// ... after it stood in the phase.
bool TookAfter(LineProcess& window, const std::string& phase, char kind, uint32_t sender)
{
    return TookSince(window, "script: at " + phase, kind, sender);
}

// Every window named wrote the battle the first did.
void SameBattles(const fs::path& root, const std::vector<std::string>& homes)
{
    const std::string battle = FileText(root / homes[0] / "turn2.btl");
    ASSERT_FALSE(battle.empty());
    for (size_t i = 1; i < homes.size(); ++i) {
        SCOPED_TRACE(homes[i]);
        const std::string other = FileText(root / homes[i] / "turn2.btl");
        EXPECT_TRUE(other == battle) << FirstDifference(battle, other);
    }
}

// The Rebels' player (Carol, id 3) joins while the Union's first turn stands, and
// her own computer plays her side. Her program dies in the middle of the Rebels'
// second Movement Phase, after a move of hers: the host's computer plays the rest
// of that turn on every machine, and the host and the second Union player reach
// the Union's second turn with one battle.
TEST_F(TwoWindows, TheHostsComputerTakesUpTheRestOfAPhaseWhoseRebelPlayerDied)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", HostScript(2, "command 1622\n"), "5");
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second =
        StartWindow("second", CallerScript("Bob", true, port, WritesOnTheHostsWord("second")), "5");
    ASSERT_TRUE(
        PumpUntil([&] { return !host->Lines("script: took e 2").empty() || !host->Running(); }, kStartMs))
        << Said(*host);
    ASSERT_TRUE(
        PumpUntil([&] { return !host->Lines("script: at 1 0 0").empty() || !host->Running(); }, kStartMs))
        << Said(*host);
    std::unique_ptr<LineProcess> rebel =
        StartWindow("rebel", CallerScript("Carol", false, port, "phase 9 1 0\n"), "5");

    // Carol moves in the Rebels' second turn; then her program dies.
    ASSERT_TRUE(PumpUntil([&] { return TookAfter(*host, "2 1 0", 'x', 3) || !host->Running(); }, kGameMs))
        << Said(*host) << Said(*rebel);
    rebel->Kill();

    FinishWindows({{"host", host.get()}, {"second", second.get()}});
    // The host's computer moved the Rebels after she left, and Bob took its moves.
    EXPECT_TRUE(TookAfter(*second, "2 1 0", 'x', 1)) << Said(*second);
    EXPECT_TRUE(TookAfter(*second, "2 1 3", 'p', 1)) << Said(*second);
    SameBattles(root_, {"union", "second"});
}

// The Rebels' player (Carol) joins while the host's computer moves the Rebels in
// their second turn: the host's computer stops at one message, after which her
// computer plays on; no machine refuses an act of either, her computer plays the
// Rebels' third turn, and all three reach the Union's third turn with one battle.
TEST_F(TwoWindows, ARebelWhoJoinsWhileTheHostsComputerMovesTheRebelsTakesThemOverAtOneAct)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", HostScript(1, kSlowComputer, 3), "5");
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    std::unique_ptr<LineProcess> second =
        StartWindow("second", CallerScript("Bob", true, port, WritesOnTheHostsWord("second")), "5");
    // Carol calls once Bob has seen the host's computer move the Rebels in their second turn.
    ASSERT_TRUE(PumpUntil([&] { return TookAfter(*second, "2 1 0", 'x', 1) || !second->Running(); }, kGameMs))
        << Said(*second);
    std::unique_ptr<LineProcess> rebel =
        StartWindow("rebel", CallerScript("Carol", false, port, WritesOnTheHostsWord("rebel")), "5");

    FinishWindows({{"host", host.get()}, {"second", second.get()}, {"rebel", rebel.get()}});
    // Carol joined in the Rebels' second turn, and her computer moved them in the
    // third; the others took it.
    EXPECT_TRUE(TookAfter(*rebel, "2 1", 'x', 1) || TookAfter(*rebel, "2 1", 'p', 1)) << Said(*rebel);
    EXPECT_TRUE(TookAfter(*host, "3 1 0", 'x', 3)) << Said(*host);
    EXPECT_TRUE(TookAfter(*second, "3 1 0", 'x', 3)) << Said(*second);
    SameBattles(root_, {"union", "second", "rebel"});
}

// The host's computer plays the Rebels with two callers on the Union. The host's
// program dies while its computer moves the Rebels: Bob, who hosts next, plays the
// rest of that Rebel turn with his computer, and he and Dave reach the Union's
// second turn with one battle.
TEST_F(TwoWindows, WhenTheHostDiesInItsComputersPhaseTheNextHostsComputerPlaysItOut)
{
    std::unique_ptr<LineProcess> host = StartWindow("union", HostScript(2, kSlowComputer), "5");
    const std::string port = HostPort(*host, "union");
    ASSERT_FALSE(port.empty()) << host->StandardError();
    const std::string new_host = "phase 2 0 0\n"
                                 "dialog TimerDialog OK 101=0\n"
                                 "command 1012\n"
                                 "write turn2.btl\n"
                                 "chat host wrote turn two\n"
                                 "wait c dave wrote turn two\n";
    std::unique_ptr<LineProcess> bob = StartWindow("second", CallerScript("Bob", true, port, new_host), "5");
    ASSERT_TRUE(
        PumpUntil([&] { return !host->Lines("script: took e 2").empty() || !host->Running(); }, kStartMs))
        << Said(*host);
    std::unique_ptr<LineProcess> dave =
        StartWindow("rebel", CallerScript("Dave", true, port, WritesOnTheHostsWord("dave")), "5");

    // The host's computer moves in the Rebels' second turn; then its program dies.
    ASSERT_TRUE(PumpUntil([&] { return TookAfter(*dave, "2 1 0", 'x', 1) || !dave->Running(); }, kGameMs))
        << Said(*dave);
    host->Kill();

    FinishWindows({{"bob", bob.get()}, {"dave", dave.get()}});
    EXPECT_TRUE(TookAfter(*dave, "2 1 0", 'p', 2)) << Said(*dave);
    SameBattles(root_, {"second", "rebel"});
}

} // namespace
