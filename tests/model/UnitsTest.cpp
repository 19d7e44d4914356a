#include "BattleTestSupport.h"

#include "model/Misc.h"

#include <string>
#include <tuple>
#include <vector>

namespace
{

class UnitsTest : public BattleTest
{
  protected:
    static std::string Full() { return BattleFixture("Scenarios/full.scn"); }

    static bool LastBoxSays(const std::string& part)
    {
        return !RecordedBoxes().empty() && RecordedBoxes().back().find(part) != std::string::npos;
    }

    // Nothing of an earlier battle: a 1 x 1 map with empty grids, no order of
    // battle and no records.
    static void ExpectClearedBattle(Units& units)
    {
        EXPECT_EQ(units.Width(), 1);
        EXPECT_EQ(units.Height(), 1);
        EXPECT_TRUE(units.Stack(0, 0).IsEmpty());
        EXPECT_EQ(units.ObjectiveAt(0, 0).holder, kNoObjective);
        EXPECT_EQ(units.Source(0, 0), -1);
        EXPECT_TRUE(units.Ob().Items().IsEmpty());
        EXPECT_TRUE(units.ScheduledGroups().IsEmpty());
        EXPECT_TRUE(units.FallenLeaders().IsEmpty());
        EXPECT_TRUE(units.Releases().IsEmpty());
        EXPECT_TRUE(units.Reinforcements(0).IsEmpty());
        EXPECT_TRUE(units.Reinforcements(1).IsEmpty());
        EXPECT_TRUE(units.Exited().IsEmpty());
        EXPECT_TRUE(units.Dead().IsEmpty());
        EXPECT_TRUE(units.Saved().IsEmpty());
        EXPECT_EQ(units.ScriptCount(), 1);
        EXPECT_TRUE(units.Script(0).entries.IsEmpty());
    }
};

TEST_F(UnitsTest, ConstructionAndClearSetTheDefaults)
{
    _unattended_test = true;
    Units units;
    _unattended_test = false;
    EXPECT_EQ(units.Width(), 1);
    EXPECT_EQ(units.Height(), 1);
    EXPECT_EQ(units.Version(), kBattleVersion);
    EXPECT_EQ(units.Rules(), 0x06FFFCD4);
    EXPECT_EQ(units.PointValue(kPointsGunboats, 0), 30);
    EXPECT_EQ(units.PointValue(kPointsGunboats, 1), 30);
    EXPECT_EQ(units.OrderTypeOf(0), kOrderNone);
    EXPECT_EQ(units.AutoFireLevel(kAutoFireGuns1), 1);
    EXPECT_EQ(units.ScriptCount(), 1);
    EXPECT_STREQ(units.Script(0).name.Text(), "AI Script #1");
    EXPECT_TRUE(units.OnMapReports()) << "the unattended-test switch starts the on-map reports";
    EXPECT_TRUE(units.Stack(0, 0).IsEmpty());
    EXPECT_EQ(units.Source(0, 0), -1);
    EXPECT_TRUE(units.BridgeAt(0, 0).IsNone());

    units.SetPointValue(kPointsInfantry, 1, 99);
    units.SetAdvantage(40);
    units.Stack(0, 0).Add(Counter());
    units.SetSource(0, 0, 1);
    units.Clear();
    EXPECT_EQ(units.PointValue(kPointsGunboats, 0), 0);
    EXPECT_EQ(units.PointValue(kPointsInfantry, 1), 10);
    EXPECT_EQ(units.PointValue(kPointsGuns, 1), 30);
    EXPECT_EQ(units.Advantage(), 0);
    EXPECT_TRUE(units.Stack(0, 0).IsEmpty());
    EXPECT_EQ(units.Source(0, 0), -1);
    EXPECT_TRUE(units.OnMapReports()) << "Clear keeps the on-map flag";
}

TEST_F(UnitsTest, TitleShowsThePhaseOnlyInPhasePlay)
{
    Units units;
    units.SetOptions(kDefaultRules & ~kRuleManualDefensiveFire);
    EXPECT_EQ(std::string(units.Title().Text()).find("Phase"), std::string::npos);
    units.SetOptions(kDefaultRules | kRuleManualDefensiveFire);
    EXPECT_NE(std::string(units.Title().Text()).find("Movement Phase"), std::string::npos);
}

TEST_F(UnitsTest, ReadingASecondBattleReplacesTheFirst)
{
    Units units;
    ASSERT_TRUE(ReadText(units, Full()));
    ASSERT_EQ(units.Width(), 6);
    // The same records on a 4 x 3 map: the old grids and lists are gone.
    std::string smaller = WithLine(BattleFixture("Scenarios/v9.scn"), 9, "small.map");
    ASSERT_TRUE(ReadText(units, smaller));
    EXPECT_EQ(units.Width(), 4);
    EXPECT_EQ(units.Height(), 3);
    int counters = 0;
    for (int c = 0; c < units.Width(); ++c)
        for (int r = 0; r < units.Height(); ++r)
            counters += units.Stack(c, r).Length();
    EXPECT_EQ(counters, 1);
    EXPECT_TRUE(units.ScheduledGroups().IsEmpty());
    EXPECT_TRUE(units.Dead().IsEmpty());
    EXPECT_EQ(units.ObjectiveAt(3, 2).holder, kNoObjective);
}

TEST_F(UnitsTest, ModuleDataFailuresLeaveAClearedBattle)
{
    // The error log has the reader's line; the player is told in one box, in
    // words, of a named file that is missing or damaged.
    struct Case {
        int line;
        const char* name;
        const char* id;
        const char* message;
        const char* box;
    };
    const Case cases[] = {
        {9, "", "ID 1000]", "The map file name is empty", "The map file name is empty"},
        {9, "missing.map", "ID 100]", "Maps/missing.map not found", "The file Maps\\missing.map is missing."},
        {9, "broken.map", "ID 1000]", "Maps/broken.map data read error", "The file Maps\\broken.map is damaged"},
        {10, "", "ID 1000]", "The order-of-battle file name is empty", "The order-of-battle file name is empty"},
        {10, "missing.oob", "ID 100]", "OOBs/missing.oob not found", "The file OOBs\\missing.oob is missing."},
        {10, "broken.oob", "ID 1000]", "OOBs/broken.oob file data error, at or before line 4",
         "The file OOBs\\broken.oob is damaged: reading stopped at line 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Units units;
        ASSERT_TRUE(ReadText(units, Full()));
        RecordedBoxes().clear();
        EXPECT_FALSE(ReadText(units, WithLine(Full(), c.line, c.name)));
        EXPECT_TRUE(_read_error);
        EXPECT_TRUE(ErrorLogHas(c.id, c.message));
        ASSERT_EQ(RecordedBoxes().size(), 1u);
        EXPECT_TRUE(LastBoxSays(c.box)) << RecordedBoxes().back();
        ExpectClearedBattle(units);
    }
}

// Four counters in two hexes: per side an infantry counter on top of an
// uncrewed gun, each carrying every flag the turn advance may touch.
class NextTest : public UnitsTest
{
  protected:
    static constexpr uint32_t kAll =
        kDismounting | kMeleed | kOverrun | kFired | kFiredOn | kMovedUnlimbered | kRouted;

    void SetUp() override
    {
        UnitsTest::SetUp();
        PrepareBoard(units, 2, 1);
        units.SetOptions(kDefaultRules | kRuleManualDefensiveFire);
        units.SetLastTurn(5);
        for (int side = 0; side < 2; ++side) {
            units.Stack(side, 0).Add(MakeCounter(units, side == 0 ? "1.2.2" : "3.2"));
            units.Stack(side, 0).Add(MakeCounter(units, side == 0 ? "1.2.3" : "3.3"));
        }
    }

    void Mark()
    {
        for (int side = 0; side < 2; ++side) {
            for (Counter& counter : units.Stack(side, 0)) {
                counter.flags = kAll | (counter.item->IsGun() ? uint32_t{kUncrewed} : 0u);
                counter.movement = 4;
            }
        }
    }

    Counter& Infantry(int side) { return units.Stack(side, 0).Head()->data; }
    Counter& Gun(int side) { return units.Stack(side, 0).Head()->next->data; }

    Units units;
};

TEST_F(NextTest, EachPhaseResetsItsOwnFlags)
{
    // Phase play from side 0's movement: side 1 defends, side 1 fires, side 1's
    // melee, side 1 moves... each step reports the phase and the side to move.
    for (int step = 0; step < 6; ++step) {
        Mark();
        ASSERT_TRUE(units.Next(0, 20));
        const int phase = units.CurrentPhase();
        const int mover = units.SideToMove();
        const int other = OtherSide(mover);
        SCOPED_TRACE(testing::Message() << "phase " << phase << " side " << mover);
        for (int side = 0; side < 2; ++side) {
            for (Counter* counter : {&Infantry(side), &Gun(side)}) {
                EXPECT_EQ(counter->HasFlags(kDismounting | kMeleed), phase != MovementPhase);
                EXPECT_EQ(counter->HasFlags(kFired), phase == MeleePhase);
                EXPECT_EQ(counter->HasFlags(kFiredOn), phase == MeleePhase || side != other);
                const bool moved_reset = phase == MovementPhase || phase == MeleePhase;
                EXPECT_EQ(counter->movement, moved_reset ? 0 : 4);
                EXPECT_EQ(counter->HasFlags(kMovedUnlimbered), !moved_reset);
                EXPECT_TRUE(counter->HasFlags(kRouted)) << "not a per-phase flag";
            }
            // The overrun mark of uncrewed guns goes only in the mover's hexes.
            EXPECT_EQ(Gun(side).HasFlags(kOverrun), !(phase == MovementPhase && side == mover));
            EXPECT_TRUE(Infantry(side).HasFlags(kOverrun)) << "only uncrewed counters lose it";
        }
    }
}

TEST_F(NextTest, MovementResetKeepsTheMarkOfCountersThatDidNotMove)
{
    units.SetPhase(OffensiveFirePhase);
    Mark();
    Infantry(0).movement = 0;
    ASSERT_TRUE(units.Next(0, 20));
    ASSERT_EQ(units.CurrentPhase(), MeleePhase);
    EXPECT_TRUE(Infantry(0).HasFlags(kMovedUnlimbered));
    EXPECT_FALSE(Infantry(1).HasFlags(kMovedUnlimbered));
}

TEST_F(UnitsTest, CanContinueWeighsForcesAgainstGoals)
{
    struct Case {
        const char* values;
        int holder;
        bool union_forces;
        bool rebel_forces;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, 0, false, false, true}, // no goal for either side: the battle goes on
        {"10", 0, true, false, false},    // worth 10 to side 1, which has nothing left
        {"10", 0, false, true, true},     // side 1 can still take it
        {"-5", 0, true, false, true},     // an exit objective is side 0's own goal
        {"-5", 0, false, true, false},
        {"10", -2, true, true, true}, // held by neither side: no goal, goes on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.values ? c.values : "none") << " held by " << c.holder);
        Units units;
        PrepareBoard(units, 3, 1);
        units.SetLastTurn(5);
        if (c.union_forces)
            units.Stack(0, 0).Add(MakeCounter(units, "1.2.2"));
        if (c.rebel_forces)
            units.Stack(1, 0).Add(MakeCounter(units, "3.2"));
        if (c.values) {
            Objective& objective = units.ObjectiveAt(2, 0);
            objective.Allocate(5);
            ASSERT_TRUE(objective.ParseObjectiveValues(c.values, 5, false));
            objective.holder = c.holder;
        }
        EXPECT_EQ(units.CanContinue(), c.expected);
        EXPECT_EQ(units.Next(0, 20), c.expected);
    }
}

TEST_F(UnitsTest, ScheduledGroupsCountAsForces)
{
    Units units;
    PrepareBoard(units, 2, 1);
    units.SetLastTurn(5);
    units.Stack(0, 0).Add(MakeCounter(units, "1.2.2"));
    Objective& objective = units.ObjectiveAt(1, 0);
    objective.Allocate(5);
    ASSERT_TRUE(objective.ParseObjectiveValues("10", 5, false));
    objective.holder = 0;
    EXPECT_FALSE(units.CanContinue());
    Scheduled group;
    group.counters.Add(MakeCounter(units, "3.2"));
    units.ScheduledGroups().Add(group);
    EXPECT_TRUE(units.CanContinue());
}

TEST_F(UnitsTest, AdvantageMovesValuesTowardsTheFavouredSide)
{
    Units units;
    int32_t value = 5;
    // Full advantage: every draw is below 1, so the favoured side's loss goes to 0
    // and the other side's to the maximum.
    units.SetAdvantage(100);
    units.ApplyAdvantage(value, 9, 0);
    EXPECT_EQ(value, 0);
    value = 5;
    units.ApplyAdvantage(value, 9, 1);
    EXPECT_EQ(value, 9);
    units.SetAdvantage(-100);
    value = 5;
    units.ApplyAdvantage(value, 9, 1);
    EXPECT_EQ(value, 0);

    // No advantage: one draw and no change.
    units.SetAdvantage(0);
    SetRandomSeed(1234);
    value = 5;
    units.ApplyAdvantage(value, 9, 0);
    EXPECT_EQ(value, 5);
    const double next = RandomFraction();
    SetRandomSeed(1234);
    RandomFraction();
    EXPECT_EQ(RandomFraction(), next) << "exactly one draw";
}

// The advantage comes from the file unchecked: its lowest value still counts as
// a full advantage for side 1.
TEST_F(UnitsTest, TheLowestAdvantageIsAFullAdvantageForSideOne)
{
    Units units;
    units.SetAdvantage(INT32_MIN);
    int32_t value = 5;
    units.ApplyAdvantage(value, 9, 1);
    EXPECT_EQ(value, 0);
    value = 5;
    units.ApplyAdvantage(value, 9, 0);
    EXPECT_EQ(value, 9);
}

TEST_F(UnitsTest, PartialAdvantageIsAFractionNotAWholeNumber)
{
    Units units;
    units.SetAdvantage(50);
    SetRandomSeed(77);
    int lowered = 0;
    for (int trial = 0; trial < 200; ++trial) {
        int32_t value = 10;
        units.ApplyAdvantage(value, 10, 0);
        EXPECT_LE(value, 10);
        lowered += value < 10;
    }
    // About half the trials are lowered; a whole-number fraction would give none.
    EXPECT_GT(lowered, 60);
    EXPECT_LT(lowered, 140);
}

TEST_F(UnitsTest, SupplyOverdrawEmptiesAndRemovesTheWagon)
{
    Units units;
    PrepareBoard(units, 2, 1);
    units.Stack(0, 0).Add(MakeCounter(units, "1.2.2"));
    units.Stack(0, 0).Add(MakeCounter(units, "2", 0, 100));
    units.Stack(1, 0).Add(MakeCounter(units, "2", 0, 100));

    units.UseSupply(40, 1, 0, 0, 0);
    ASSERT_EQ(units.Stack(0, 0).Length(), 2);
    EXPECT_EQ(units.Stack(0, 0).GetAt(2)->data.strength, 60);

    units.UseSupply(75, 1, 0, 0, 0);
    EXPECT_EQ(units.Stack(0, 0).Length(), 1) << "an overdrawn wagon is gone";

    units.UseSupply(500, 1, 0, 1, 0);
    ASSERT_EQ(units.Stack(1, 0).Length(), 1) << "the wagon at the source hex stays";
    EXPECT_EQ(units.Stack(1, 0).Head()->data.strength, 0) << "never negative";

    units.UseSupply(10, 1, 0, 7, 7);
}

// The map part can be resized on its own (the editor does); the grids keep the
// size they were made for, and a hex beyond them is off the map for the layer.
TEST_F(UnitsTest, HexesBeyondTheGridsAreIgnoredWhenTheMapPartGrew)
{
    Units units;
    PrepareBoard(units, 2, 1);
    ASSERT_TRUE(units.Resize(8, 8));
    units.UseSupply(5, 0, 0, 6, 6);
    units.AddBodies(5, 6, 6, 0);
    units.AddLoss(units.Ob().FindItem("1.2.2"), 6, 6, 5, false, false);
    units.CaptureObjective(6, 6);
    EXPECT_EQ(units.Bodies(6, 6, 0), 0);
    EXPECT_EQ(units.Losses(kLossInfantry, 0), 5) << "the loss is booked all the same";
}

TEST_F(UnitsTest, GunAmmunitionPerGun)
{
    Units units;
    PrepareBoard(units, 2, 1);
    units.Stack(0, 0).Add(MakeCounter(units, "1.2.3", 0, 6));
    units.Stack(0, 0).Add(MakeCounter(units, "1.2.3", kUncrewed, 6));
    units.Stack(1, 0).Add(MakeCounter(units, "1.3", 0, 100));
    units.SetAmmo(0, 1060);
    units.SetAmmo(1, 30);
    EXPECT_EQ(units.GunAmmo(0), 10) << "6 guns and 100 of gunboats; uncrewed guns do not count";
    EXPECT_EQ(units.GunAmmo(1), 0) << "no guns";

    units.UseAmmo(0, 2000);
    EXPECT_EQ(units.Ammo(0), 0) << "never below 0";
    units.UseAmmo(2, 5);

    // Per gun: ammunition times guns over counters; a side without guns keeps its own.
    units.SetAmmo(0, 50);
    Scheduled group;
    group.counters.Add(MakeCounter(units, "1.2.3", 0, 4));
    units.ScheduledGroups().Add(group);
    units.SetOptions(kDefaultRules | kRuleAmmoPerGun);
    EXPECT_EQ(units.Ammo(0), 50 * (6 + 100 + 4) / 3);
    EXPECT_EQ(units.Ammo(1), 30);
}

TEST_F(UnitsTest, OrganizationsSumTheirUnits)
{
    Units units;
    ASSERT_TRUE(ReadText(units, Full()));
    units.UpdateOrganizations(20);
    // Full battle: 450 infantry and 6 guns of First Brigade at (2, 2), the
    // routed Confederate infantry (400) at (3, 3); leaders and wagons count nothing.
    std::vector<std::tuple<std::string, int, int>> seen;
    for (const Organization& o : units.Organizations())
        seen.emplace_back(units.Ob().ItemPath(o.item).Text(), o.strength, o.disrupted);
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"1", 570, 0}, {"1.2", 570, 0}, {"3", 400, 400}};
    EXPECT_EQ(seen, expected);
}

// Strength times crew of three batteries of a million guns is beyond an int:
// the sums saturate instead of overflowing.
TEST_F(UnitsTest, OrganizationSumsSaturate)
{
    Units units;
    PrepareBoard(units, 4, 4);
    for (int i = 0; i < 3; ++i)
        units.Stack(1, 1).Add(MakeCounter(units, "1.2.3", kRouted, 1000000));
    units.UpdateOrganizations(1000);
    for (const Organization& o : units.Organizations()) {
        if (!o.item->Contains(units.Ob().FindItem("1.2.3")))
            continue;
        EXPECT_EQ(o.strength, INT32_MAX);
        EXPECT_EQ(o.disrupted, INT32_MAX);
    }
}

// A refused scenario still takes the script draw, so the draws after it stay in step.
TEST_F(UnitsTest, ARefusedNewStillMakesItsDraw)
{
    Units units;
    SetRandomSeed(5);
    RandomFraction();
    const double after = RandomFraction();
    SetRandomSeed(5);
    std::istringstream in(WithLine(Full(), 1, "99"));
    EXPECT_FALSE(units.New(in));
    EXPECT_EQ(RandomFraction(), after);
    EXPECT_TRUE(units.Dead().IsEmpty());
    EXPECT_TRUE(units.Exited().IsEmpty());
}

TEST_F(UnitsTest, NewKeepsTheEntriesOfOneChosenScript)
{
    std::string text = Full();
    // Three lists of one entry each, the same formation with different dates.
    const std::string scripts = "3 0\n1 Left\n1.2 1863 7 1 6 0 3 2 1\n1 Centre\n1.2 1863 7 1 7 0 3 2 1\n"
                                "1 Right\n1.2 1863 7 1 8 0 3 2 1\n";
    text = text.substr(0, text.rfind("0\n2 1\n")) + "0\n" + scripts;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        Units units;
        SetRandomSeed(seed);
        const int expected = static_cast<int>(RandomFraction() * 3);
        SetRandomSeed(seed);
        std::istringstream in(text);
        ASSERT_TRUE(units.New(in));
        EXPECT_EQ(units.ChosenScript(), expected);
        ASSERT_EQ(units.ScriptCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(units.Script(i).entries.Length(), i == expected ? 1 : 0);
        EXPECT_STREQ(units.Script(2).name.Text(), "Right");
        EXPECT_TRUE(units.Dead().IsEmpty()) << "a new scenario starts without dead";
        EXPECT_TRUE(units.Exited().IsEmpty());
        EXPECT_FALSE(units.Saved().IsEmpty());
    }
}

TEST_F(UnitsTest, LossesAndPointsThroughTheLayer)
{
    Units units;
    PrepareBoard(units, 2, 1);
    units.Stack(1, 0).Add(MakeCounter(units, "3.2"));
    // A gun of side 0 lost in a hex held by side 1 is taken, not booked; the
    // casualties grow all the same.
    units.AddLoss(units.Ob().FindItem("1.2.3"), 1, 0, 2, false, false);
    EXPECT_EQ(units.Losses(kLossGuns, 0), 0);
    EXPECT_EQ(units.Bodies(1, 0, 0), 2);
    units.AddLoss(units.Ob().FindItem("1.2.2"), 0, 0, 24, false, false);
    EXPECT_EQ(units.Losses(kLossInfantry, 0), 24);
    EXPECT_EQ(units.LossPoints().infantry_points[0], 9);

    // The casualty count never reaches the marker bit.
    units.SetBodiesMarkA(0, 0);
    units.AddBodies(0x10000, 0, 0, 0);
    EXPECT_EQ(units.BodiesMarkA(0, 0), 1);
    EXPECT_EQ(units.Bodies(0, 0, 0), kBodiesMark - 1);
    units.AddBodies(5, -1, 0, 0);
    units.AddBodies(5, 0, 0, 3);
}

} // namespace
