/*
 * Tests of the AI move steps that come from unit actions in the first brigade's area. Each test
 * places counters, calls DefendWithoutObjective to build enemy distances, give the order, start
 * the scan and drop path time limits, then plays the steps. Play returns each step's report with
 * the hexes it lists. The cases cover actions that change nothing (which yield no step), starting
 * and stopping bridge repair, and the report text of spiking, recrewing, deploying, falling back
 * and stopping construction.
 */
#include "AIMoveSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace
{

using Steps = std::vector<std::string>;

// The First Brigade under a defend order without objective (so that only the
// unit actions of its area are tried), its scan started, no path time limits.
void DefendWithoutObjective(AIBoard& board)
{
    // Enemy distances are built before the order is given and started, so the scan can use them.
    board.E().MakeEnemyDistance();
    board.Give(board.ob.brigade, kOrderDefend);
    board.Start();
    board.E().SetPathTimeLimit(0);
}

Steps Play(AIBoard& board)
{
    return PlaySteps(board.E());
}

// ---- Actions that change nothing never end a step ----

TEST(AIMoveNoChange, AColumnThatHasMovedNearTheEnemyInPhasePlayLetsThePassEnd)
{
    for (int32_t movement : {0, 1}) {
        SCOPED_TRACE(movement);
        AIBoard board;
        // The default rules with manual defensive fire added.
        board.E().SetOptions(kDefaultRules | kRuleManualDefensiveFire);
        Counter& foot = board.Put(5, 6, board.ob.foot1, Direction::Up, kColumn);
        foot.movement = movement;
        board.Put(5, 3, board.ob.rifles, Direction::Down);
        DefendWithoutObjective(board);
        const Steps steps = Play(board);
        // A column that has not moved changes formation and leaves column; one that has moved
        // yields no step and stays in column.
        if (movement == 0) {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0], "[Changing formation of units at (5, 6)\n    1st Foot] (5,6)");
            EXPECT_FALSE(board.E().Stack(5, 6).Head()->data.HasFlags(kColumn));
        } else {
            EXPECT_TRUE(steps.empty());
            EXPECT_TRUE(board.E().Stack(5, 6).Head()->data.HasFlags(kColumn));
        }
    }
}

TEST(AIMoveNoChange, AUnitWhoseTurnIsRefusedLetsThePassEnd)
{
    for (uint32_t flags : {0u, static_cast<uint32_t>(kEmplaced)}) {
        SCOPED_TRACE(flags);
        AIBoard board;
        board.Put(5, 6, board.ob.foot1, Direction::Down, flags);
        board.Put(5, 3, board.ob.rifles, Direction::Down);
        DefendWithoutObjective(board);
        const Steps steps = Play(board);
        // An unflagged unit turns to face the rifles at (5, 3); an emplaced one yields no step and
        // still faces Down.
        if (flags == 0) {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0], "[Changed facing of\n    1st Foot\nto Up at (5, 6)] (5,6)");
        } else {
            EXPECT_TRUE(steps.empty());
            EXPECT_EQ(board.E().Stack(5, 6).Head()->data.facing, Direction(Direction::Down));
        }
    }
}

// A unit in column facing a repairable bridge: at night two hexes from the
// enemy it neither starts nor stops; farther off by day it starts, and a
// repairing unit that the enemy comes near stops.
TEST(AIMoveBridge, StartsAboveTwoHexesFromTheEnemyAndStopsNearer)
{
    // Each case gives the enemy's row, whether it is night, the unit's flags, and the expected
    // report, or null for no step.
    const struct {
        int enemyRow;
        bool night;
        uint32_t flags;
        const char* step;
    } cases[] = {
        {6, true, kColumn, nullptr},
        {2, false, kColumn, "[Units repairing bridge at (5, 8)\n    1st Foot] (5,8)"},
        {6, true, kColumn | kRepairing, "[Units stopped repair at (5, 8)\n    1st Foot] (5,8)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.enemyRow);
        AIBoard board;
        if (test.night)
            board.E().SetDate(Date(1863, 7, 2, 23, 0));
        board.Put(5, 8, board.ob.foot1, Direction::Up, test.flags);
        board.Put(5, test.enemyRow, board.ob.rifles, Direction::Down);
        // The bridge at (5, 7) stands between the unit at (5, 8) and the hex it faces.
        board.E().SetBridge(5, 7, Bridge{Direction::Down, 0});
        DefendWithoutObjective(board);
        const Steps steps = Play(board);
        const Counter& foot = board.E().Stack(5, 8).Head()->data;
        if (!test.step) {
            EXPECT_TRUE(steps.empty());
            EXPECT_FALSE(foot.HasFlags(kRepairing));
            continue;
        }
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0], test.step);
        // Starting a repair sets kRepairing; stopping one clears it.
        EXPECT_EQ(foot.HasFlags(kRepairing), (test.flags & kRepairing) == 0);
    }
}

// ---- Each unit action with its report ----

TEST(AIMoveActions, EachActionReportsWithItsHex)
{
    // Each case names itself, sets up its board, and gives the expected report of the first step.
    const struct {
        const char* name;
        std::function<void(AIBoard&)> setUp;
        const char* step;
    } cases[] = {
        {"enemy guns met first are spiked first",
         [](AIBoard& b) {
             // An uncrewed enemy battery sharing a hex with the 1st Foot.
             b.Put(5, 6, b.ob.enemyBattery, Direction::Down, kUncrewed);
             b.Put(5, 6, b.ob.foot1, Direction::Up);
             b.Put(5, 1, b.ob.rifles, Direction::Down);
         },
         "[Spiking Guns at (5, 6)\n    Battery Z] (5,6)"},
        {"uncrewed guns recrewed",
         [](AIBoard& b) {
             b.Put(5, 6, b.ob.battery, Direction::Up, kUncrewed);
             b.Put(5, 6, b.ob.foot1, Direction::Up);
             b.Put(5, 1, b.ob.rifles, Direction::Down);
         },
         "[Recrewing Guns at (5, 6)\n    Battery A] (5,6)"},
        {"limbered guns near the enemy deploy",
         [](AIBoard& b) {
             b.Put(5, 7, b.ob.foot1, Direction::Up);
             b.Put(5, 6, b.ob.battery, Direction::Up, kColumn);
             b.Put(5, 2, b.ob.rifles, Direction::Down);
         },
         "[Changing formation of units at (5, 6)\n    Battery A] (5,6)"},
        {"a routed unit falls back from the enemy",
         [](AIBoard& b) {
             b.Put(5, 6, b.ob.foot1, Direction::Up, kRouted);
             b.Put(5, 4, b.ob.rifles, Direction::Down);
         },
         "[Moving units at (5, 6)\n    1st Foot\nto hex at (6, 6)] (5,6) (6,6)"},
        {"entrenching units stop near the enemy",
         [](AIBoard& b) {
             b.Put(5, 6, b.ob.foot1, Direction::Up, kWorks);
             b.Put(5, 4, b.ob.rifles, Direction::Down);
         },
         "[Units stopped construction at (5, 6)\n    1st Foot] (5,6)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Fixed random and clock seeds make the steps repeatable across cases.
        SetRandomSeed(1);
        SetClockSeedForTesting(1u << 16);
        AIBoard board;
        test.setUp(board);
        DefendWithoutObjective(board);
        const Steps steps = Play(board);
        ASSERT_FALSE(steps.empty());
        // The reaction fire a step set up follows its report.
        EXPECT_EQ(steps[0].substr(0, steps[0].find("\n  pending fire: ")), test.step);
    }
    // Clears the clock seed so that later tests do not inherit it.
    SetClockSeedForTesting(std::nullopt);
}

} // namespace
