/*
 * Tests Count's questions about selected counters, hexes, single counters, weapon ranges, guns,
 * ammunition, time of day and move costs, and its reading of a parameter data file. CountTest
 * builds a 6 x 6 small battle with side 0 to move, and each test stacks counters by hand with Put.
 * TestCount replaces the computer-control and enemy-distance answers, so that tests can switch a
 * side to the computer. CountFileTest copies the battle fixtures into a temporary game folder of
 * its own, points the game folder at it and records message boxes, then puts everything back in
 * TearDown.
 */
#include "SmallBattle.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Count.h"
#include "model/Pdata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A Count whose computer-control answers a test can set: `aiSide` is played by
// the computer, and every hex lies `enemyDistance` from the nearest enemy.
class TestCount : public Count
{
  public:
    // Mode 2 stands for the computer side, 0 for a human one; the default aiSide of -1 leaves both
    // sides human.
    int AIMode(int side) const override { return side == aiSide ? 2 : 0; }
    // Ignores the hex, so a test sets a single distance for the whole map.
    int EnemyDistance(int, int) const override { return enemyDistance; }

    int aiSide = -1;
    int enemyDistance = 0;
};

class CountTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // ob keeps the items of the small order of battle that the tests name.
        ob = SetUpSmallBattle(count, 6, 6);
        count.SetSideToMove(0);
    }

    // Pushes counters on top of a hex, the last given ending on top.
    void Put(int c, int r, std::initializer_list<Counter> counters)
    {
        // Prepend puts each counter on top, so the last one listed holds position 1 as the
        // selections count it.
        for (const Counter& counter : counters)
            count.Stack(c, r).Prepend(counter);
    }

    // Overrides the strength from the order of battle, so the tests can choose exact numbers.
    Counter WithStrength(Item* item, int32_t strength, uint32_t flags = 0)
    {
        Counter counter = MakeCounter(item, Direction::Up, flags);
        counter.strength = strength;
        return counter;
    }

    // Passes a weapon table through the parameter data's own reader, so ranges come from text that
    // the test controls.
    bool ReadWeapons(const char* table)
    {
        std::istringstream in(table);
        return count.GetPdata().WeaponRead(in);
    }

    TestCount count;
    SmallOB ob;
};

// ---- Selections ----

class SelectionTest : public CountTest
{
  protected:
    void SetUp() override
    {
        CountTest::SetUp();
        // From the top: 1 general, 2 foot1 in column, 3 horse mounted and
        // embarked, 4 flotilla, 5 battery uncrewed, 6 foot2 embarked in line,
        // 7 foot3 disrupted.
        Put(0, 3,
            {MakeCounter(ob.foot3, Direction::Up, kDisrupted),
             MakeCounter(ob.foot2, Direction::Up, kEmbarked),
             MakeCounter(ob.battery, Direction::Up, kUncrewed), MakeCounter(ob.flotilla),
             MakeCounter(ob.horse, Direction::Up, kColumn | kEmbarked),
             MakeCounter(ob.foot1, Direction::Up, kColumn), MakeCounter(ob.general)});
    }
};

TEST_F(SelectionTest, EveryAndSomeQuestions)
{
    struct Case {
        std::vector<int> positions;
        bool allLeaders, allGuns, allGunboats, allInColumn, allRouted, allEmbarked, allDisruptedOrRouted;
        bool anyGuns, anyGunboats, hasMounted;
        int nonLeaders, gunboats;
        int32_t strength;
    };
    // An empty selection answers yes to every "all" question but AllEmbarked. The general alone
    // (position 1) passes column, routed and disrupted-or-routed. The counts suggest foot1 400,
    // horse 250, foot2 300 and foot3 200, with leaders, uncrewed guns and the flotilla adding
    // nothing: {2, 3} is 400 + 250 = 650. Positions 9, 0 and -1 are skipped, which leaves the
    // empty answers.
    const Case cases[] = {
        // The fields in the order of Case: every ..., some ..., counts and strength.
        {{}, true, true, true, true, true, false, true, false, false, false, 0, 0, 0},
        {{1}, true, false, false, true, true, false, true, false, false, false, 0, 0, 0},
        {{2, 3}, false, false, false, true, false, false, false, false, false, true, 2, 0, 650},
        {{3, 4}, false, false, false, false, false, true, false, true, true, true, 2, 1, 250},
        {{4}, false, true, true, false, false, true, true, true, true, false, 1, 1, 0},
        {{5, 7}, false, false, false, false, false, false, false, true, false, false, 2, 0, 200},
        {{7}, false, false, false, false, false, false, true, false, false, false, 1, 0, 200},
        {{3, 6}, false, false, false, false, false, false, false, false, false, true, 2, 0, 550},
        // A position outside the stack names no counter.
        {{9, 0, -1}, true, true, true, true, true, false, true, false, false, false, 0, 0, 0},
    };
    for (const Case& test : cases) {
        const int* p = test.positions.data();
        const int n = static_cast<int>(test.positions.size());
        // Names the selection in any failure from the loop.
        SCOPED_TRACE(::testing::PrintToString(test.positions));
        EXPECT_EQ(count.AllLeaders(0, 3, p, n), test.allLeaders);
        EXPECT_EQ(count.AllGuns(0, 3, p, n), test.allGuns);
        EXPECT_EQ(count.AllGunboats(0, 3, p, n), test.allGunboats);
        EXPECT_EQ(count.AllInColumn(0, 3, p, n), test.allInColumn);
        EXPECT_EQ(count.AllRouted(0, 3, p, n), test.allRouted);
        EXPECT_EQ(count.AllEmbarked(0, 3, p, n), test.allEmbarked);
        EXPECT_EQ(count.AllDisruptedOrRouted(0, 3, p, n), test.allDisruptedOrRouted);
        EXPECT_EQ(count.AnyGuns(0, 3, p, n), test.anyGuns);
        EXPECT_EQ(count.AnyGunboats(0, 3, p, n), test.anyGunboats);
        EXPECT_EQ(count.HasMounted(0, 3, p, n), test.hasMounted);
        EXPECT_EQ(count.NonLeaders(0, 3, p, n), test.nonLeaders);
        EXPECT_EQ(count.SelectedGunboats(0, 3, p, n), test.gunboats);
        EXPECT_EQ(count.SelectedStackStrength(0, 3, p, n), test.strength);
    }
}

TEST_F(SelectionTest, EmptyHexAndDisembark)
{
    int none[] = {1};
    // On an empty hex, even an empty selection answers no. This differs from the empty selection
    // on the full stack above.
    EXPECT_FALSE(count.AllGuns(5, 5, none, 0));
    EXPECT_FALSE(count.AllGunboats(5, 5, none, 0));
    EXPECT_FALSE(count.HasMounted(5, 5, none, 1));
    // A hex off the map holds nothing either.
    EXPECT_FALSE(count.AllGuns(6, 0, none, 1));

    int horse[] = {3, 12};
    // Position 12 lies outside the stack and is skipped. The horse at 3 loses kEmbarked but keeps
    // kColumn, and foot2 at 6 stays embarked.
    count.Disembark(0, 3, horse, 2);
    EXPECT_EQ(count.Stack(0, 3).GetAt(3)->data.flags, static_cast<uint32_t>(kColumn));
    EXPECT_TRUE(count.Stack(0, 3).GetAt(6)->data.HasFlags(kEmbarked));
}

// ---- Hexes ----

class HexQuestionTest : public CountTest
{
  protected:
    void SetUp() override
    {
        CountTest::SetUp();
        // Here the general is on top, then foot1, then the battery.
        Put(0, 0, {MakeCounter(ob.battery), MakeCounter(ob.foot1), MakeCounter(ob.general)});
        Put(1, 0,
            {MakeCounter(ob.colonel), MakeCounter(ob.wagon),
             MakeCounter(ob.battery, Direction::Up, kColumn)});
        Put(2, 0, {MakeCounter(ob.enemyBattery, Direction::Up, kSpiked), MakeCounter(ob.enemyGeneral)});
        Put(3, 0, {MakeCounter(ob.enemyBattery, Direction::Up, kUncrewed)});
        Put(4, 0,
            {MakeCounter(ob.foot2, Direction::Up, kRouted), MakeCounter(ob.horse, Direction::Up, kColumn)});
        Put(0, 1, {MakeCounter(ob.enemyWagon), MakeCounter(ob.rifles)});
        Put(1, 1, {MakeCounter(ob.foot4), MakeCounter(ob.foot1, Direction::Up, kFiredOn)});
        Put(2, 1, {MakeCounter(ob.horse), MakeCounter(ob.foot3, Direction::Up, kAttacking)});
        Put(5, 1, {MakeCounter(ob.rifles), MakeCounter(ob.foot4)});
    }
};

TEST_F(HexQuestionTest, StateOfAHex)
{
    // (0,0) general, foot1, battery   (1,0) limbered battery, wagon, colonel
    // (2,0) enemy general, spiked battery   (3,0) uncrewed enemy battery
    // (4,0) mounted horse, routed foot2   (5,0) empty   (0,1) rifles, enemy wagon
    EXPECT_FALSE(count.AllLimbered(0, 0));
    // The limbered battery with a wagon and a colonel counts as limbered. The unlimbered battery
    // at (0,0) does not, and an empty hex answers no.
    EXPECT_TRUE(count.AllLimbered(1, 0));
    EXPECT_TRUE(count.AllLimbered(2, 0)); // nothing but a leader and an abandoned gun
    EXPECT_FALSE(count.AllLimbered(5, 0));

    // Only uncrewed guns are abandoned: a spiked gun is not, and an empty hex answers no.
    EXPECT_TRUE(count.AllAbandoned(3, 0));
    EXPECT_FALSE(count.AllAbandoned(2, 0));
    EXPECT_FALSE(count.AllAbandoned(5, 0));

    EXPECT_TRUE(count.CanBeCaptured(1, 2, 0));
    EXPECT_TRUE(count.CanBeCaptured(1, 3, 0));
    EXPECT_FALSE(count.CanBeCaptured(0, 2, 0));
    EXPECT_FALSE(count.CanBeCaptured(1, 0, 1));
    EXPECT_FALSE(count.CanBeCaptured(1, 0, 0));
    int selection[] = {1, 2};
    // With n = 1 only position 1, the general, is selected, so the capture fails.
    EXPECT_TRUE(count.CanCapture(0, 0, 2, 0, selection, 2));
    EXPECT_FALSE(count.CanCapture(0, 0, 2, 0, selection, 1)); // the general alone cannot

    // Count's HasCombatUnit leaves out hexes holding only leaders and spiked or uncrewed guns,
    // unlike the Units version.
    EXPECT_TRUE(count.HasCombatUnit(0, 0));
    EXPECT_TRUE(count.HasCombatUnit(1, 0));
    EXPECT_FALSE(count.HasCombatUnit(2, 0));
    EXPECT_FALSE(count.HasCombatUnit(3, 0));
    EXPECT_TRUE(count.Units::HasCombatUnit(3, 0)); // the Units question counts abandoned guns

    EXPECT_TRUE(count.HasOtherSideUnit(0, 1));
    EXPECT_FALSE(count.HasOtherSideUnit(0, 0));
    // The limbered battery at (1,0) counts only when the last argument is true.
    EXPECT_TRUE(count.HasGuns(0, 0, 0, false));
    EXPECT_FALSE(count.HasGuns(1, 0, 0, false));
    EXPECT_TRUE(count.HasGuns(1, 0, 0, true));
    EXPECT_FALSE(count.HasGuns(0, 0, 1, true));
    EXPECT_TRUE(count.HasAttacker(2, 1));
    EXPECT_FALSE(count.HasAttacker(0, 0));

    EXPECT_TRUE(count.HasEnemy(0, 0, 1));
    EXPECT_FALSE(count.HasEnemy(0, 0, 0));
    EXPECT_TRUE(count.HasEnemy(0, 1, 0));
    // A hex off the map holds no enemy.
    EXPECT_FALSE(count.HasEnemy(-1, -1, 0));
    EXPECT_TRUE(count.HasFriendly(0, 1, 1));
    EXPECT_FALSE(count.HasFriendly(0, 1, 0));

    EXPECT_FALSE(count.HasForces(3, 0));
    EXPECT_TRUE(count.HasForces(2, 0)); // a spiked gun still has its crew
    EXPECT_TRUE(count.HasLeader(1, 0));
    EXPECT_FALSE(count.HasLeader(3, 0));
    // The wagon at (1,0) covers a need of exactly 500 but not 501.
    EXPECT_TRUE(count.HasSupply(1, 0, 500));
    EXPECT_FALSE(count.HasSupply(1, 0, 501));

    EXPECT_TRUE(count.HasFiredOn(1, 1, ob.brigade));
    EXPECT_FALSE(count.HasFiredOn(1, 1, ob.brigade2));
    // A null formation matches any counter marked kFiredOn.
    EXPECT_TRUE(count.HasFiredOn(1, 1, nullptr));
    EXPECT_FALSE(count.HasFiredOn(0, 0, nullptr));
    // Stack(1,1) has foot1 on top, over foot4.
    EXPECT_TRUE(count.IsMixed(1, 1, &count.Stack(1, 1).Head()->data));
    EXPECT_FALSE(count.IsMixed(0, 0, &count.Stack(0, 0).GetAt(2)->data));
    EXPECT_FALSE(count.IsMixed(0, 0, &count.Stack(0, 0).GetAt(3)->data));

    EXPECT_TRUE(count.AdjacentEnemy(0, 0, 0));
    EXPECT_FALSE(count.AdjacentEnemy(3, 4, 0));
    EXPECT_FALSE(count.AdjacentEnemy(0, 2, 1)); // rifles are its own side
}

TEST_F(HexQuestionTest, CountsAndStrengths)
{
    // With false the hex gives 400 men; with true it gives 6 guns. StackStrength weighs each gun
    // at 80 in the first form and 50 in the second.
    EXPECT_EQ(count.HexStrength(0, 0, false), 400);
    EXPECT_EQ(count.HexStrength(0, 0, true), 6);
    EXPECT_EQ(count.StackStrength(0, 0, false), 400 + 6 * 80);
    EXPECT_EQ(count.StackStrength(0, 0, true), 400 + 6 * 50);
    EXPECT_EQ(count.StackStrength(2, 0, false), 0);
    EXPECT_EQ(count.GunStackStrength(0, 0), 480);
    // The spiked enemy battery still adds its 4 guns at 80 each, 320.
    EXPECT_EQ(count.GunStackStrength(2, 0), 320);
    EXPECT_EQ(count.InfantryStrength(4, 0), 300);
    // Foot3 counts in full, and the horse in line counts three quarters: 200 + 187 = 387.
    EXPECT_EQ(count.InfantryStrength(2, 1), 200 + 250 * 3 / 4);
    EXPECT_EQ(count.HexGunboats(0, 0), 0);
    EXPECT_EQ(count.HexNonLeaders(0, 0), 2);
    EXPECT_EQ(count.ForeignCounters(5, 1), 1);
    EXPECT_EQ(count.ForeignCounters(0, 1), 0);
    // At (4,0) only the mounted horse counts, not the routed foot2. The general and the spiked gun
    // at (2,0) give 0.
    EXPECT_EQ(count.ActiveCounters(4, 0), 1);
    EXPECT_EQ(count.ActiveCounters(2, 0), 0);
}

TEST_F(CountTest, RoundedStrengthShowsLeadingDigits)
{
    // Strengths 8, 57, 349 and 1250 come back as 1, 50, 300 and 1000, 1351 in all. The battery is
    // left out of the men's total.
    Put(2, 2,
        {WithStrength(ob.foot1, 8), WithStrength(ob.foot2, 57), WithStrength(ob.foot3, 349),
         WithStrength(ob.foot4, 1250), WithStrength(ob.battery, 6)});
    Put(3, 3,
        {WithStrength(ob.battery, 6), WithStrength(ob.enemyBattery, 4, kColumn),
         WithStrength(ob.battery, 3, kSpiked | kColumn)});
    // limbered is passed in as true and written by the gun query. The unlimbered battery at (2,2)
    // clears it.
    bool limbered = true;
    EXPECT_EQ(count.RoundedStrength(2, 2, 0, limbered, false), 1 + 50 + 300 + 1000);
    EXPECT_EQ(count.RoundedStrength(2, 2, 0, limbered, true), 6);
    EXPECT_FALSE(limbered);
    EXPECT_EQ(count.RoundedStrength(3, 3, 0, limbered, true), 6);
    EXPECT_TRUE(limbered);
}

// ---- Counters ----

TEST_F(CountTest, CounterQuestions)
{
    // The test expects skirmishers of 40 to give 1, of 200 to give 150, and a unit in formation to
    // keep its 40.
    EXPECT_EQ(Count::EffectiveStrength(WithStrength(ob.foot1, 40, kSkirmishers)), 1);
    EXPECT_EQ(Count::EffectiveStrength(WithStrength(ob.foot1, 200, kSkirmishers)), 150);
    EXPECT_EQ(Count::EffectiveStrength(WithStrength(ob.foot1, 40)), 40);

    struct Case {
        Counter counter;
        bool column, line, mounted;
    };
    // Horse in column counts as mounted, not as column, and stays mounted when routed. Routed foot
    // is neither column nor line, and guns and leaders are neither.
    const Case cases[] = {
        {MakeCounter(ob.foot1, Direction::Up, kColumn), true, false, false},
        {MakeCounter(ob.foot1), false, true, false},
        {MakeCounter(ob.foot1, Direction::Up, kColumn | kRouted), false, false, false},
        {MakeCounter(ob.horse, Direction::Up, kColumn), false, false, true},
        {MakeCounter(ob.horse), false, true, false},
        {MakeCounter(ob.horse, Direction::Up, kRouted | kColumn), false, false, true},
        {MakeCounter(ob.battery), false, false, false},
        {MakeCounter(ob.general), false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.counter.Name());
        EXPECT_EQ(Count::IsColumn(test.counter), test.column);
        EXPECT_EQ(Count::IsInLine(test.counter), test.line);
        EXPECT_EQ(Count::IsMountedCavalry(test.counter), test.mounted);
    }

    EXPECT_TRUE(Count::CanFireIndirect(ob.flotilla));
    EXPECT_FALSE(Count::CanFireIndirect(ob.battery));
    EXPECT_FALSE(Count::CanFireIndirect(nullptr));
    // Rewriting the battery's item changes its answer, so the question depends on the item's data,
    // not on the counter.
    ob.battery->Set(6, 3, kGuns, 'd', 0);
    EXPECT_TRUE(Count::CanFireIndirect(ob.battery));
}

TEST_F(CountTest, RangesComeFromTheWeaponTable)
{
    // Each weapon line ends with -1 and "$" ends the table. Weapon B is absent, so its maximum
    // range is 0.
    ASSERT_TRUE(ReadWeapons("R 1 4.0 4 3.0 8 1.5 12 0.5 -1\nN 1 2.5 6 2.0 20 0.5 -1\n$\n"));
    for (char weapon : {'R', 'N', 'B'}) {
        int medium = 0;
        int maximum = 0;
        count.GetPdata().WeaponRanges(weapon, 0, medium, maximum);
        EXPECT_EQ(count.MaxRange(weapon), maximum) << weapon;
    }
    EXPECT_GT(count.MaxRange('N'), count.MaxRange('R'));
    EXPECT_EQ(count.MaxRange('B'), 0);

    // The hex stays melee-only with the horse on weapon B and with foot1 out of ammunition. Foot2,
    // with weapon N, ends it.
    EXPECT_TRUE(count.MeleeOnly(4, 4));
    count.Stack(4, 4).Add(MakeCounter(ob.horse)); // weapon B has no range
    EXPECT_TRUE(count.MeleeOnly(4, 4));
    count.Stack(4, 4).Add(MakeCounter(ob.foot1, Direction::Up, kNoAmmo));
    EXPECT_TRUE(count.MeleeOnly(4, 4));
    count.Stack(4, 4).Add(MakeCounter(ob.foot2));
    EXPECT_FALSE(count.MeleeOnly(4, 4));
}

TEST_F(CountTest, GunsMayStepBackOverOpenLevelGround)
{
    // The rule kRuleGunRearMove must be on; without it, the last check refuses a move that would
    // otherwise pass.
    count.SetOptions(count.Rules() | kRuleGunRearMove);
    const Counter gun = MakeCounter(ob.battery, Direction::Up);
    // A gun facing Up may step only straight Down, and only when it is not disrupted.
    EXPECT_TRUE(count.CanMoveToRear(gun, 2, 2, Direction::Down));
    EXPECT_FALSE(count.CanMoveToRear(gun, 2, 2, Direction::DownLeft));
    EXPECT_FALSE(
        count.CanMoveToRear(MakeCounter(ob.battery, Direction::Up, kDisrupted), 2, 2, Direction::Down));
    EXPECT_FALSE(count.CanMoveToRear(gun, 2, 5, Direction::Down)); // off the map
    // Raising the hex behind it blocks the step. A gun at level 1 facing Down may still step Up
    // onto the lower (2,2).
    count.SetLevel(2, 3, 1);
    EXPECT_FALSE(count.CanMoveToRear(gun, 2, 2, Direction::Down));
    EXPECT_TRUE(count.CanMoveToRear(MakeCounter(ob.battery, Direction::Down), 2, 3, Direction::Up));
    // Forest in the hex behind blocks the step even on level ground.
    count.SetTerrain(2, 1, TerrainForest);
    EXPECT_FALSE(count.CanMoveToRear(MakeCounter(ob.battery, Direction::Down), 2, 2, Direction::Up));
    count.SetOptions(count.Rules() & ~kRuleGunRearMove);
    EXPECT_FALSE(count.CanMoveToRear(gun, 3, 3, Direction::Down));
}

// ---- Sides, time and costs ----

TEST_F(CountTest, FiringGunsAndAmmunitionToSpare)
{
    // Without kRuleAmmoPerGun, FiringGuns counts side 0's unlimbered, unspiked batteries, here
    // one. With the rule it counts their guns, 6.
    count.SetOptions(count.Rules() & ~kRuleAmmoPerGun);
    count.SetLastTurn(10);
    count.SetTurn(5);
    count.SetAmmo(0, 10);
    Put(1, 1,
        {MakeCounter(ob.battery), MakeCounter(ob.battery, Direction::Up, kColumn),
         MakeCounter(ob.battery, Direction::Up, kSpiked), MakeCounter(ob.enemyBattery)});
    EXPECT_EQ(count.FiringGuns(0), 1);
    // Ammunition is to spare only above the guns' need for the turns left: 10 is, 4 is not.
    EXPECT_TRUE(count.AmmoToSpare(0)); // 10 shots for one gun over 4 turns
    count.SetAmmo(0, 4);
    EXPECT_FALSE(count.AmmoToSpare(0));
    count.SetOptions(count.Rules() | kRuleAmmoPerGun);
    EXPECT_EQ(count.FiringGuns(0), 6);

    // A computer side leaves out guns that cannot reach the enemy.
    ASSERT_TRUE(ReadWeapons("N 1 2.5 6 2.0 -1\n$\n"));
    count.aiSide = 0;
    // A range equal to the enemy distance still counts for the computer side, and one hex more
    // drops every gun.
    count.enemyDistance = count.MaxRange('N');
    EXPECT_EQ(count.FiringGuns(0), 6);
    count.enemyDistance = count.MaxRange('N') + 1;
    EXPECT_EQ(count.FiringGuns(0), 0);

    // Without guns there is ammunition to spare only after the last turn.
    count.SetTurn(9);
    EXPECT_FALSE(count.AmmoToSpare(0));
    count.SetTurn(10);
    EXPECT_TRUE(count.AmmoToSpare(0));
}

TEST_F(CountTest, OpportunityFireWeight)
{
    count.SetLastTurn(10);
    count.SetTurn(5);
    const Counter gun = WithStrength(ob.battery, 6);
    // A human side always weighs 1. For the computer side a 6-gun battery weighs 6 and 400 men
    // weigh 8, while 40 men, an empty battery and the last turn all give 1.
    EXPECT_EQ(count.OpportunityFireWeight(gun), 1);
    EXPECT_EQ(count.OpportunityFireWeight(WithStrength(ob.foot1, 400)), 1);
    count.aiSide = 0;
    EXPECT_EQ(count.OpportunityFireWeight(gun), 6);
    EXPECT_EQ(count.OpportunityFireWeight(WithStrength(ob.foot1, 400)), 8);
    EXPECT_EQ(count.OpportunityFireWeight(WithStrength(ob.foot1, 40)), 1);
    EXPECT_EQ(count.OpportunityFireWeight(WithStrength(ob.battery, 0)), 1);
    count.SetTurn(10);
    EXPECT_EQ(count.OpportunityFireWeight(gun), 1);
}

TEST_F(CountTest, BridgeWeights)
{
    count.SetOptions(count.Rules() | kRuleBridgeRepair);
    const int32_t maximum = count.GetPdata().BridgeMaximum();
    // With bridge repair on, guns, cavalry and infantry weigh three quarters, a half and a quarter
    // of the bridge maximum. With it off, each weighs 1.
    EXPECT_EQ(count.GunBridgeWeight(), maximum * 3 / 4);
    EXPECT_EQ(count.CavalryBridgeWeight(), maximum / 2);
    EXPECT_EQ(count.InfantryBridgeWeight(), maximum / 4);
    count.SetOptions(count.Rules() & ~kRuleBridgeRepair);
    EXPECT_EQ(count.GunBridgeWeight(), 1);
    EXPECT_EQ(count.CavalryBridgeWeight(), 1);
    EXPECT_EQ(count.InfantryBridgeWeight(), 1);
}

enum TimeOfDay { Night, Dawn, Day, Dusk };

// Exactly one of dawn, day, dusk and night must hold, and daylight covers the first three.
void ExpectTimeOfDay(TestCount& count, int hour, int minute, TimeOfDay expected)
{
    count.SetDate(Date(1863, 7, 1, hour, minute));
    SCOPED_TRACE(testing::Message() << hour << ":" << minute);
    EXPECT_EQ(count.IsDawn(), expected == Dawn);
    EXPECT_EQ(count.IsDay(), expected == Day);
    EXPECT_EQ(count.IsDusk(), expected == Dusk);
    EXPECT_EQ(count.IsNight(), expected == Night);
    EXPECT_EQ(count.IsDaylight(), expected != Night);
}

TEST_F(CountTest, TimesOfDayOnTheHour)
{
    // Dawn 6:00, end of dusk 18:00, one hour of twilight.
    ASSERT_EQ(count.GetPdata().DawnHour(), 6);
    // Dawn runs through the first twilight hour and dusk through the last one before the dusk
    // hour, so 17:00 to 17:59 is dusk.
    ASSERT_EQ(count.GetPdata().DuskHour(), 18);
    ASSERT_EQ(count.GetPdata().TwilightHours(), 1);
    const struct {
        int hour, minute;
        TimeOfDay expected;
    } cases[] = {{0, 0, Night}, {5, 59, Night}, {6, 0, Dawn},   {6, 59, Dawn},  {7, 0, Day},
                 {16, 59, Day}, {17, 0, Dusk},  {17, 59, Dusk}, {18, 0, Night}, {23, 59, Night}};
    for (const auto& test : cases)
        ExpectTimeOfDay(count, test.hour, test.minute, test.expected);
}

TEST_F(CountTest, TimesOfDayWithMinutes)
{
    // tiny.pdt: dawn 5:30, end of dusk 19:00, one hour of twilight.
    TextString message;
    // The fixture's dawn minute of 30 shifts both ends: dawn runs 5:30 to 6:29, day to 17:59, and
    // dusk 18:00 to 18:59.
    ASSERT_TRUE(
        count.GetPdata().ReadFile((std::string(KDX_TEST_DATA) + "/battle/Data/tiny.pdt").c_str(), message))
        << message.Text();
    ASSERT_EQ(count.GetPdata().DawnMinute(), 30);
    const struct {
        int hour, minute;
        TimeOfDay expected;
    } cases[] = {{5, 29, Night}, {5, 30, Dawn}, {6, 29, Dawn},  {6, 30, Day},
                 {17, 59, Day},  {18, 0, Dusk}, {18, 59, Dusk}, {19, 0, Night}};
    for (const auto& test : cases)
        ExpectTimeOfDay(count, test.hour, test.minute, test.expected);
}

TEST_F(CountTest, WeatherMoveCostNeverLeavesASlowerCostUnchanged)
{
    // For a cost of 2 the test expects Rain 3, Storm 3 and Frost 1, and 3 for cost 10 in Rain.
    // Weather 0 leaves costs as they are.
    std::istringstream weather("1 1863 7 1 0 0 10 50 120 100 0 0 Rain\n"
                               "1 1863 7 1 0 0 10 50 150 100 0 0 Storm\n"
                               "1 1863 7 1 0 0 10 50 80 100 0 0 Frost\n0\n");
    ASSERT_TRUE(count.GetPdata().ReadWeather(weather));
    const struct {
        int32_t weather, cost, expected;
    } cases[] = {
        {1, 2, 3}, // 2.4 truncated to 2, raised by one
        {2, 2, 3}, {3, 2, 1}, {0, 2, 2}, {1, 0, 0}, {1, 10, 12}, {3, 1, 0},
    };
    for (const auto& test : cases) {
        count.SetWeather(test.weather);
        EXPECT_EQ(count.WeatherMoveCost(test.cost), test.expected) << test.weather << " " << test.cost;
    }
}

// ---- Parameter data file ----

// A game folder of its own with the map and order of battle of the battle
// fixtures, the good parameter data and one whose fifth line is damaged.
class CountFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep concurrent runs from sharing a folder.
        m_folder = fs::temp_directory_path() / ("count_" + std::string(info->name()) + "_" +
                                                std::to_string(static_cast<long>(::getpid())));
        const fs::path fixtures = fs::path(KDX_TEST_DATA) / "battle";
        for (const char* folder : {"Maps", "OOBs", "Data"})
            fs::create_directories(m_folder / folder);
        fs::copy_file(fixtures / "Maps" / "tiny.map", m_folder / "Maps" / "tiny.map");
        fs::copy_file(fixtures / "OOBs" / "tiny.oob", m_folder / "OOBs" / "tiny.oob");
        fs::copy_file(fixtures / "Data" / "tiny.pdt", m_folder / "Data" / "tiny.pdt");
        std::ifstream good(fixtures / "Data" / "tiny.pdt");
        std::ofstream bad(m_folder / "Data" / "bad.pdt");
        int line = 0;
        for (std::string text; std::getline(good, text);)
            bad << (++line == 5 ? "half past" : text) << '\n';

        // Saves the global game folder, unattended flag and box hook before changing them;
        // TearDown restores them.
        m_home = _GameHomeDirectory;
        m_unattended = _unattended_test;
        _GameHomeDirectory = m_folder.string().c_str();
        _unattended_test = false;
        m_hook = SetMessageBoxHook(&CountFileTest::Record);
        s_boxes.clear();
    }
    void TearDown() override
    {
        SetMessageBoxHook(m_hook);
        _GameHomeDirectory = m_home;
        _unattended_test = m_unattended;
        fs::remove_all(m_folder);
    }

    // A plain static function, because the hook takes a function pointer; it records into the
    // static s_boxes.
    static int Record(const char* text, const char*, unsigned)
    {
        s_boxes.push_back(text);
        return IDOK;
    }

    static inline std::vector<std::string> s_boxes;
    fs::path m_folder;
    TextString m_home;
    bool m_unattended = false;
    MessageBoxHook m_hook = nullptr;
};

TEST_F(CountFileTest, ReadsTheNamedParameterDataAndKeepsItForAnEmptyName)
{
    Count count;
    // The names use backslashes and are resolved against the temporary game folder.
    count.SetFileNames("Maps\\tiny.map", "OOBs\\tiny.oob", "Data\\tiny.pdt");
    ASSERT_TRUE(count.ReadModuleData());
    EXPECT_EQ(count.GetPdata().DawnMinute(), 30);
    // An empty name keeps the parameter data read before, and no message box is shown.
    count.SetFileNames("Maps\\tiny.map", "OOBs\\tiny.oob", "");
    EXPECT_TRUE(count.ReadModuleData());
    EXPECT_EQ(count.GetPdata().DawnMinute(), 30);
    EXPECT_TRUE(s_boxes.empty());
}

TEST_F(CountFileTest, AMissingOrDamagedFileFailsAndLeavesNoOldParameterData)
{
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"Data\\missing.pdt", "The file Data\\missing.pdt is missing."},
        {"Data\\bad.pdt", "The file Data\\bad.pdt is damaged: reading stopped at line 5."},
    };
    // Each case first reads the good file, so the check shows that a failed read drops the old
    // data: DawnMinute falls back to 0.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Count count;
        count.SetFileNames("Maps\\tiny.map", "OOBs\\tiny.oob", "Data\\tiny.pdt");
        ASSERT_TRUE(count.ReadModuleData());
        s_boxes.clear();
        count.SetFileNames("Maps\\tiny.map", "OOBs\\tiny.oob", test.name);
        EXPECT_FALSE(count.ReadModuleData());
        // Exactly one box must be shown, naming the file and, for damage, the line where reading
        // stopped.
        ASSERT_EQ(s_boxes.size(), 1u);
        EXPECT_NE(s_boxes[0].find(test.message), std::string::npos) << s_boxes[0];
        EXPECT_EQ(count.GetPdata().DawnMinute(), 0);
    }
}

} // namespace
