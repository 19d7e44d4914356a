/*
 * Checks Phase, the turn and phase clock of a two-side battle. Next steps the side to move and the
 * phase through phase play, turn play with a melee phase, and plain turn play, and it refuses once
 * the last step of the last turn is reached. The helpers build a phase at the first side's
 * Movement phase and record every step. The other tests cover the title and name tables, Clear and
 * construction defaults, and the one-line text that Write produces and Read takes back. A failed
 * Read leaves the Phase untouched, and only out-of-range values set the shared read-error flag.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "foundation/ReadError.h"
#include "model/Phase.h"

namespace
{

// Turn length passed to every Next call; only a turn change adds it to the date.
constexpr int kMinutes = 20;

// Runs Next until it refuses and returns the (side, phase) of every step,
// starting with the state before the first call.
std::vector<std::pair<int, int>> Play(Phase& p, int firstSide, bool phasePlay, bool melee)
{
    // The first entry is the state before any call, so the vector always holds one entry more than
    // the number of successful calls.
    std::vector<std::pair<int, int>> steps{{p.SideToMove(), p.CurrentPhase()}};
    // The guard of 1000 ends the loop even if Next never refuses.
    for (int guard = 0; guard < 1000 && p.Next(firstSide, kMinutes, phasePlay, melee); ++guard)
        steps.emplace_back(p.SideToMove(), p.CurrentPhase());
    return steps;
}

// Every sequence starts at the first side's Movement phase at 1:00 PM, 1 July 1863, in turn 1,
// since construction sets the turn to 1.
Phase Start(int firstSide, int lastTurn)
{
    Phase p(firstSide, MovementPhase, Date(1863, 7, 1, 13, 0));
    p.SetLastTurn(lastTurn);
    return p;
}

struct Mode {
    const char* name;
    bool phasePlay;
    bool melee;
    // Entries recorded per full turn of both sides: four phases each in phase play, a movement and
    // a melee each in turn play with melee, and one movement each in plain turn play.
    int stepsPerTurn;
};

constexpr Mode kModes[] = {
    {"phase play", true, false, 8},
    {"turn play with melee phase", false, true, 4},
    {"turn play", false, false, 2},
    // The melee bit means nothing in phase play.
    {"phase play, melee bit set", true, true, 8},
};

TEST(PhaseTest, NextSucceedsForEveryStepOfEveryTurnButTheLast)
{
    for (const Mode& mode : kModes)
        for (int firstSide : {0, 1})
            for (int lastTurn : {1, 3}) {
                Phase p = Start(firstSide, lastTurn);
                auto steps = Play(p, firstSide, mode.phasePlay, mode.melee);
                // For phase play over 3 turns, 8 x 3 = 24 entries are recorded and 23 calls
                // succeed; the last step of the last turn has nothing after it.
                int calls = static_cast<int>(steps.size()) - 1;
                EXPECT_EQ(calls, mode.stepsPerTurn * lastTurn - 1)
                    << mode.name << ", first side " << firstSide << ", " << lastTurn << " turns";
                EXPECT_EQ(p.Turn(), lastTurn) << mode.name;
                // Only the turn changes move the clock, one turn length each.
                Date expected(1863, 7, 1, 13, 0);
                // Three turns make two turn changes, so the date ends at 1:40 PM.
                expected.AddMinutes(kMinutes * (lastTurn - 1));
                EXPECT_EQ(p.GetDate(), expected) << mode.name;
            }
}

TEST(PhaseTest, PhasePlaySequenceForEitherFirstSide)
{
    for (int f : {0, 1}) {
        int o = OtherSide(f);
        Phase p = Start(f, 2);
        auto steps = Play(p, f, true, false);
        // One full turn: the first side moves, the other side fires defensively, the first side
        // fires offensively and melees, and then the roles swap.
        std::vector<std::pair<int, int>> turn = {
            {f, MovementPhase}, {o, DefensiveFirePhase}, {f, OffensiveFirePhase}, {f, MeleePhase},
            {o, MovementPhase}, {f, DefensiveFirePhase}, {o, OffensiveFirePhase}, {o, MeleePhase},
        };
        std::vector<std::pair<int, int>> expected = turn;
        // The second turn repeats the same eight pairs, since the turn number is not part of a
        // recorded pair.
        expected.insert(expected.end(), turn.begin(), turn.end());
        EXPECT_EQ(steps, expected) << "first side " << f;
    }
}

TEST(PhaseTest, TurnPlaySequences)
{
    for (int f : {0, 1}) {
        int o = OtherSide(f);
        Phase melee = Start(f, 1);
        std::vector<std::pair<int, int>> withMelee = {
            {f, MovementPhase}, {f, MeleePhase}, {o, MovementPhase}, {o, MeleePhase}};
        EXPECT_EQ(Play(melee, f, false, true), withMelee);

        Phase plain = Start(f, 2);
        std::vector<std::pair<int, int>> turns = {
            {f, MovementPhase}, {o, MovementPhase}, {f, MovementPhase}, {o, MovementPhase}};
        EXPECT_EQ(Play(plain, f, false, false), turns);
    }
}

TEST(PhaseTest, RefusedNextChangesNothing)
{
    for (const Mode& mode : kModes) {
        Phase p = Start(0, 2);
        Play(p, 0, mode.phasePlay, mode.melee);
        // A copy taken before the refused call is the reference for every field checked below.
        Phase before = p;
        EXPECT_FALSE(p.Next(0, kMinutes, mode.phasePlay, mode.melee));
        EXPECT_EQ(p.SideToMove(), before.SideToMove());
        EXPECT_EQ(p.CurrentPhase(), before.CurrentPhase());
        EXPECT_EQ(p.Turn(), before.Turn());
        EXPECT_EQ(p.GetDate(), before.GetDate());
    }
}

// A fire phase left over from phase play ends the side's turn in turn play; for
// the second side in the last turn that is the end of the battle, never a turn
// past the last one.
TEST(PhaseTest, LeftoverFirePhaseNeverRunsPastTheLastTurn)
{
    for (bool melee : {true, false}) {
        // Side 1 moves second here because 0 is passed as the first side, so its Offensive Fire
        // phase is the last step of turn 3 of 3.
        Phase p(1, OffensiveFirePhase, Date());
        p.SetTurn(3);
        p.SetLastTurn(3);
        EXPECT_FALSE(p.Next(0, kMinutes, false, melee));
        EXPECT_EQ(p.Turn(), 3);

        // For the first side, a leftover Defensive Fire phase hands the move to side 1, even
        // though this phase stands in turn 1 of its default last turn 1.
        Phase first(0, DefensiveFirePhase, Date());
        ASSERT_TRUE(first.Next(0, kMinutes, false, melee));
        EXPECT_EQ(first.SideToMove(), 1);
        EXPECT_EQ(first.CurrentPhase(), MovementPhase);
    }
}

TEST(PhaseTest, TitleNamesSidePhaseAndTurn)
{
    Phase p(0, MovementPhase, Date(1863, 7, 1, 13, 5));
    p.SetTurn(3);
    p.SetLastTurn(20);
    // A one-digit hour is written with a leading space. In the Movement phase, the title without
    // phases says Turn, and the title with phases names the phase.
    EXPECT_STREQ(p.Title(false).Text(), " 1:05PM July 1 1863 Union Turn, Turn 3 of 20");
    EXPECT_STREQ(p.Title(true).Text(), " 1:05PM July 1 1863 Union Movement Phase, Turn 3 of 20");
    p.SetSideToMove(1);
    p.SetPhase(DefensiveFirePhase);
    // The title's word for side 1 differs from the one SideName(1) returns.
    EXPECT_STREQ(p.Title(true).Text(), " 1:05PM July 1 1863 Confederate Defensive Fire Phase, Turn 3 of 20");
    p.SetPhase(MeleePhase);
    // The Melee phase is named even with phases off, since melee is its own step in turn play.
    EXPECT_STREQ(p.Title(false).Text(), " 1:05PM July 1 1863 Confederate Melee Phase, Turn 3 of 20");
}

TEST(PhaseTest, SideAndPhaseNames)
{
    EXPECT_STREQ(PhaseName(0), "Movement Phase");
    EXPECT_STREQ(PhaseName(1), "Defensive Fire Phase");
    EXPECT_STREQ(PhaseName(2), "Offensive Fire Phase");
    EXPECT_STREQ(PhaseName(3), "Melee Phase");
    // Values outside the tables give an empty phase name, Unknown, X, or the value itself from
    // OtherSide.
    EXPECT_STREQ(PhaseName(4), "");
    EXPECT_STREQ(SideName(0), "Union");
    EXPECT_STREQ(SideName(1), "Rebel");
    EXPECT_STREQ(SideName(-1), "Unknown");
    EXPECT_EQ(SideLetter(0), 'A');
    EXPECT_EQ(SideLetter(1), 'B');
    EXPECT_EQ(SideLetter(2), 'X');
    EXPECT_EQ(OtherSide(0), 1);
    EXPECT_EQ(OtherSide(1), 0);
    EXPECT_EQ(OtherSide(-1), -1);
}

TEST(PhaseTest, ClearAndConstructionDefaults)
{
    // Construction takes a side, a phase and a date, and sets both the turn and the last turn to
    // 1.
    Phase p(1, MeleePhase, Date(1863, 7, 1, 13, 5));
    EXPECT_EQ(p.Turn(), 1);
    EXPECT_EQ(p.LastTurn(), 1);
    p.SetTurn(4);
    // Clear resets every field, the last turn and the date included, not only the turn changed
    // here.
    p.Clear();
    EXPECT_EQ(p.SideToMove(), 0);
    EXPECT_EQ(p.CurrentPhase(), MovementPhase);
    EXPECT_EQ(p.Turn(), 1);
    EXPECT_EQ(p.LastTurn(), 1);
    EXPECT_EQ(p.GetDate(), Date());
}

TEST(PhaseTest, PhaseLineRoundTrip)
{
    Phase p(1, OffensiveFirePhase, Date(1863, 7, 2, 16, 40));
    p.SetTurn(7);
    p.SetLastTurn(30);
    std::ostringstream out;
    p.Write(out);
    // Year, month, day, hour, minute, side, phase, turn and last turn, separated by single spaces
    // and with no line end.
    EXPECT_EQ(out.str(), "1863 7 2 16 40 1 2 7 30");

    std::istringstream in(out.str());
    Phase q;
    ASSERT_TRUE(q.Read(in));
    EXPECT_EQ(q.GetDate(), p.GetDate());
    EXPECT_EQ(q.SideToMove(), 1);
    EXPECT_EQ(q.CurrentPhase(), OffensiveFirePhase);
    EXPECT_EQ(q.Turn(), 7);
    EXPECT_EQ(q.LastTurn(), 30);
}

TEST(PhaseTest, ReadTakesNegativeTurnAsZero)
{
    std::istringstream in("1863 7 1 12 0 0 0 -3 10");
    Phase p;
    // A negative turn is clamped to 0 rather than refused, unlike the range checks on the other
    // fields.
    ASSERT_TRUE(p.Read(in));
    EXPECT_EQ(p.Turn(), 0);
}

TEST(PhaseTest, ReadRefusesBadPhaseLinesAndKeepsEverything)
{
    struct Case {
        const char* text;
        bool dataError;
    };
    const Case cases[] = {
        {"1863 7 1 12 0 2 0 1 10", true},  // side 2
        {"1863 7 1 12 0 -1 0 1 10", true}, // side -1
        {"1863 7 1 12 0 0 4 1 10", true},  // phase 4
        {"1863 7 1 12 0 0 0 1 0", true},   // no turns
        {"1863 13 1 12 0 0 0 1 10", true}, // month 13
        {"1863 7 1 12 0 0 0 1", false},    // truncated
        {"1863 7 1 12 0 x", false},
    };
    for (const Case& c : cases) {
        // The read-error flag is process-wide, so it is cleared before each case and again after
        // the loop for the tests that follow.
        ClearReadError();
        // Non-default values make any partial write by a failed Read show up in the checks.
        Phase p(1, MeleePhase, Date(1862, 5, 5, 5, 5));
        p.SetTurn(2);
        p.SetLastTurn(9);
        std::istringstream in(c.text);
        EXPECT_FALSE(p.Read(in)) << c.text;
        // Out-of-range values set the flag; a short or non-numeric stream makes Read fail without
        // setting it.
        EXPECT_EQ(_read_error, c.dataError) << c.text;
        EXPECT_EQ(p.GetDate(), Date(1862, 5, 5, 5, 5)) << c.text;
        EXPECT_EQ(p.SideToMove(), 1) << c.text;
        EXPECT_EQ(p.CurrentPhase(), MeleePhase) << c.text;
        EXPECT_EQ(p.Turn(), 2) << c.text;
        EXPECT_EQ(p.LastTurn(), 9) << c.text;
    }
    ClearReadError();
}

} // namespace
