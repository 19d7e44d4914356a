/*
 * Tests the hex queries of the Units layer on a 4 x 3 board that the battle fixture prepares:
 * which counter holds a hex, combat units and units below leaders, finding counters, visibility
 * under fog, spotted values, hex marks and works, flag resets, off-map hexes and the stack swap
 * used by undo. FogUnits overrides IsFOW so a test can set each side's fog directly. The fixture's
 * Stack and Make helpers build stacks from order-of-battle paths, and SetUp prepares the board
 * before every test.
 */
#include "BattleTestSupport.h"

#include <string>

namespace
{

// The fog-of-war flags come from the layers above; here a test sets them.
class FogUnits : public Units
{
  public:
    // The fog array has two entries, so side must be 0 or 1 here.
    bool IsFOW(int side) const override { return fog[side]; }
    bool fog[2] = {false, false};
};

class UnitsQueriesTest : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        // Hexes with c from 0 to 3 and r from 0 to 2 are on the map; the off-map test relies on
        // exactly these bounds.
        PrepareBoard(units, 4, 3);
    }

    // Counters are added in list order, so the first one given is the stack's Head and GetAt(1).
    void Stack(int c, int r, std::initializer_list<Counter> counters)
    {
        for (const Counter& counter : counters)
            units.Stack(c, r).Add(counter);
    }
    // The counter is for the item at an order-of-battle path such as "1.2.2", with the given flags
    // added.
    Counter Make(const char* path, uint32_t flags = 0) { return MakeCounter(units, path, flags); }

    FogUnits units;
};

TEST_F(UnitsQueriesTest, TheFirstCrewedUnspikedCounterHoldsTheHex)
{
    // Hex (0, 0) has an uncrewed gun above infantry; (1, 0) has only a spiked and an uncrewed gun;
    // (2, 0) has Confederate infantry above an uncrewed Union gun.
    Stack(0, 0, {Make("3.3", kUncrewed), Make("1.2.2")});
    Stack(1, 0, {Make("1.2.3", kSpiked), Make("3.3", kUncrewed)});
    Stack(2, 0, {Make("3.2"), Make("1.2.3", kUncrewed)});

    // GetAt is counted from 1, so GetAt(2) is the Union infantry below the uncrewed gun.
    EXPECT_EQ(units.TopUnit(0, 0), &units.Stack(0, 0).GetAt(2)->data);
    EXPECT_EQ(units.TopUnitSide(0, 0), 0) << "an uncrewed Confederate gun above Union infantry";
    EXPECT_EQ(units.TopUnit(1, 0), &units.Stack(1, 0).Head()->data) << "only abandoned guns: the first";
    EXPECT_EQ(units.TopUnitSide(1, 0), 0);
    EXPECT_EQ(units.TopUnitSide(2, 0), 1);
    // Hex (3, 0) is empty, so there is no top unit and the side is -1.
    EXPECT_EQ(units.TopUnit(3, 0), nullptr);
    EXPECT_EQ(units.TopUnitSide(3, 0), -1);
    EXPECT_TRUE(units.IsHexOccupied(1, 0));
    EXPECT_FALSE(units.IsHexOccupied(3, 0));
}

TEST_F(UnitsQueriesTest, CombatUnitsAndUnitsBelowTheLeaders)
{
    Stack(0, 0, {Make("1.1"), Make("2"), Make("1.2.2", kRouted)});
    Stack(1, 0, {Make("1.1"), Make("1.2.1"), Make("1.2.2"), Make("1.2.3")});
    // A routed unit does not count as a combat unit, nor do leaders or wagons.
    EXPECT_FALSE(units.HasCombatUnit(0, 0)) << "a leader, a wagon and a routed unit";
    EXPECT_TRUE(units.HasCombatUnit(1, 0));
    // UnitAt counts only the non-leader counters, starting at 1: the two leaders on top are
    // skipped, and a third unit does not exist.
    EXPECT_EQ(units.UnitAt(1, 0, 1)->item, units.Ob().FindItem("1.2.2"));
    EXPECT_EQ(units.UnitAt(1, 0, 2)->item, units.Ob().FindItem("1.2.3"));
    EXPECT_EQ(units.UnitAt(1, 0, 3), nullptr);
}

TEST_F(UnitsQueriesTest, FindCounterByItemOrByCommand)
{
    Stack(1, 2, {Make("1.2.2"), Make("1.2.1")});
    Stack(2, 0, {Make("1.2.3")});
    // (9, 9) is not on the board, so it shows whether FindCounter wrote the hex.
    HexCoor hex(9, 9);
    // The result is the counter's place in its stack, counted from 1; 0 means not found.
    EXPECT_EQ(units.FindCounter(units.Ob().FindItem("1.2.3"), hex, false), 1);
    EXPECT_EQ(hex, HexCoor(2, 0));
    // With true, the search looks for the item's commander; "1.2.1" is second in hex (1, 2).
    EXPECT_EQ(units.FindCounter(units.Ob().FindItem("1.2"), hex, true), 2)
        << "the brigade's commander, not its first unit";
    EXPECT_EQ(hex, HexCoor(1, 2));
    EXPECT_EQ(units.FindCounter(units.Ob().FindItem("3.2"), hex, false), 0);
    EXPECT_EQ(hex, HexCoor(1, 2)) << "unchanged when nothing is found";
}

// Holder, what each side has spotted of the hex, and each side's fog, against
// the answer; the tests stand in a fixed order, so each row hits one of them.
TEST_F(UnitsQueriesTest, VisibilityUnderEveryFogCombination)
{
    struct Case {
        int holder; // -1 empty
        int spotted0;
        int spotted1;
        bool fog0;
        bool fog1;
        bool visible;
    };
    const Case cases[] = {
        // Neither side under fog: everything is visible.
        {-1, 0, 0, false, false, true},
        {0, 0, 0, false, false, true},
        // The enemy has seen the hex.
        {0, 0, 1, true, true, true},
        {1, 2, 0, true, true, true},
        // Seen only by the holder itself does not count as the enemy's sight...
        {0, 1, 0, true, true, false},
        // ...but its holder plays without fog.
        {0, 0, 0, false, true, true},
        {1, 0, 0, true, false, true},
        {1, 0, 0, false, true, false},
        // An empty hex one side has seen while playing without fog.
        {-1, 1, 0, false, true, true},
        {-1, 0, 1, true, false, true},
        {-1, 1, 0, true, false, false},
        // Otherwise hidden as soon as either side plays under fog.
        {-1, 0, 0, true, false, false},
        {-1, 0, 0, false, true, false},
        {-1, 0, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "holder " << c.holder << " spotted " << c.spotted0 << "/"
                                        << c.spotted1 << " fog " << c.fog0 << "/" << c.fog1);
        // Every row clears the hex and sets both spotted values and both fog flags, so nothing
        // carries over from the row before.
        units.Stack(0, 0).Clear();
        if (c.holder == 0)
            Stack(0, 0, {Make("1.2.2")});
        if (c.holder == 1)
            Stack(0, 0, {Make("3.2")});
        units.SetSpotted(0, 0, 0, c.spotted0);
        units.SetSpotted(1, 0, 0, c.spotted1);
        units.fog[0] = c.fog0;
        units.fog[1] = c.fog1;
        EXPECT_EQ(units.IsHexVisible(0, 0), c.visible);
    }
}

TEST_F(UnitsQueriesTest, SpottedValuesOfTheEnemy)
{
    EXPECT_EQ(units.HexSpotted(0, 0), 0);
    EXPECT_FALSE(units.UnknownUnits(0, 0));
    units.SetSpotted(1, 0, 0, kDetectedOnly);
    EXPECT_EQ(units.HexSpotted(0, 0), 0) << "an empty hex";
    Stack(0, 0, {Make("1.2.2")});
    EXPECT_EQ(units.HexSpotted(0, 0), kDetectedOnly) << "side 1's grid for a hex of side 0";
    EXPECT_TRUE(units.UnknownUnits(0, 0));
    units.SetSpotted(1, 0, 0, kSpotted);
    EXPECT_FALSE(units.UnknownUnits(0, 0));
    units.ClearSpotted();
    EXPECT_EQ(units.Spotted(1, 0, 0), 0);
}

TEST_F(UnitsQueriesTest, MarksAndWorksOfAHex)
{
    // The fired mark is a bit ORed into the cost value, so clearing it gives back the plain cost
    // of 3.
    units.SetCost(1, 1, 3);
    units.SetHexFired(1, 1);
    EXPECT_TRUE(units.HexFired(1, 1));
    EXPECT_EQ(units.Cost(1, 1), 3 | kHexFiredBit);
    units.ClearFired(1, 1);
    EXPECT_FALSE(units.HexFired(1, 1));
    EXPECT_EQ(units.Cost(1, 1), 3);

    // One entry sets both the casualty count of side 0 and mark A, as the next three checks show.
    units.SetBodiesEntry(1, 1, 0, 0x4005);
    EXPECT_EQ(units.Bodies(1, 1, 0), 5);
    EXPECT_EQ(units.BodiesMarkA(1, 1), 1);
    EXPECT_EQ(units.BodiesMarkB(1, 1), 0);
    units.SetBodiesMarkB(1, 2);
    EXPECT_TRUE(units.HasBodies(1, 2)) << "the marker alone counts";
    EXPECT_EQ(units.Bodies(1, 2, 1), 0);

    // HasHexFlags is true when any of the given bits is set, so the mine alone satisfies it; once
    // the mine is cleared, no trench remains.
    units.AddHexFlags(2, 2, kHexAbatis | kHexMine);
    EXPECT_TRUE(units.HasHexFlags(2, 2, kHexMine | kHexTrench));
    units.ClearHexFlags(2, 2, kHexMine);
    EXPECT_FALSE(units.HasHexFlags(2, 2, kHexMine | kHexTrench));

    // Breastworks accumulate: the second call adds Down to Up instead of replacing it.
    units.AddBreastworks(2, 2, DirectionSet(Direction::Up));
    units.AddBreastworks(2, 2, DirectionSet(Direction::Down));
    EXPECT_EQ(units.Breastworks(2, 2).Mask(), int32_t(Direction::Up | Direction::Down));

    EXPECT_FALSE(units.BridgeOrTrail(3, 1));
    units.SetBridge(3, 1, Bridge{Direction::UpRight, 200});
    EXPECT_TRUE(units.HasBridge(3, 1));
    // A default Bridge removes the bridge, so the trail hexside alone makes BridgeOrTrail true
    // below.
    units.SetBridge(3, 1, Bridge());
    units.SetSideSet(3, 1, HexsideTrail, DirectionSet(Direction::Down));
    EXPECT_TRUE(units.BridgeOrTrail(3, 1));
}

TEST_F(UnitsQueriesTest, ResetFlagsClearsTheBitsOfEveryCounterOfTheHex)
{
    Stack(1, 1, {Make("1.2.2", kFixed | kRouted), Make("1.2.3", kFixed)});
    Stack(2, 1, {Make("3.2", kFixed)});
    units.ResetFlags(1, 1, kFixed);
    for (const Counter& counter : units.Stack(1, 1))
        EXPECT_FALSE(counter.HasFlags(kFixed));
    EXPECT_TRUE(units.Stack(1, 1).Head()->data.HasFlags(kRouted)) << "other bits stay";
    EXPECT_TRUE(units.Stack(2, 1).Head()->data.HasFlags(kFixed)) << "other hexes stay";
    // An off-map hex is accepted and ignored.
    units.ResetFlags(-1, 9, kFixed);
}

TEST_F(UnitsQueriesTest, HexesOffTheMapAreEmptyAndIgnored)
{
    // Hexes just past each edge of the 4 x 3 board, and one far beyond it: every write is dropped
    // and every read gives the empty default.
    const int hexes[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-1, -1}, {100000, 7}};
    for (const auto& h : hexes) {
        const int c = h[0], r = h[1];
        units.Stack(c, r).Add(Make("1.2.2"));
        EXPECT_TRUE(units.Stack(c, r).IsEmpty());
        EXPECT_EQ(units.TopUnit(c, r), nullptr);
        units.SetCost(c, r, 5);
        units.SetSpotted(0, c, r, 1);
        units.AddHexFlags(c, r, kHexMine);
        units.SetBodiesMarkA(c, r);
        units.SetTrenchValue(c, r, 9);
        units.SetSource(c, r, 0);
        units.ObjectiveAt(c, r).holder = 0;
        EXPECT_EQ(units.Cost(c, r), 0);
        EXPECT_EQ(units.Spotted(0, c, r), 0);
        EXPECT_FALSE(units.HasHexFlags(c, r, kHexMine));
        EXPECT_EQ(units.BodiesMarkA(c, r), 0);
        EXPECT_EQ(units.TrenchValue(c, r), 0);
        EXPECT_EQ(units.Source(c, r), -1);
        EXPECT_EQ(units.ObjectiveAt(c, r).holder, kNoObjective);
    }
    // A side outside 0 and 1 reads as 0 and ignores writes; a casualty index of 5 reads as 0;
    // reinforcements of side 7 are empty.
    EXPECT_EQ(units.Spotted(2, 0, 0), 0);
    units.SetSpotted(-1, 0, 0, 1);
    EXPECT_EQ(units.Bodies(0, 0, 5), 0);
    EXPECT_TRUE(units.Reinforcements(7).IsEmpty());
}

TEST_F(UnitsQueriesTest, SwappingAStackForUndo)
{
    Stack(1, 1, {Make("1.2.2")});
    units.ObjectiveAt(1, 1).holder = 1;
    List<Counter> saved;
    saved.Add(Make("3.2"));
    saved.Add(Make("3.3"));
    int32_t holder = 0;
    // The stack and the saved list trade places, and so do the objective's holder and the holder
    // argument: the hex gets the two Confederate counters and holder 0, while saved gets "1.2.2"
    // and holder becomes 1.
    units.SwapHexCounters(1, 1, saved, holder);
    EXPECT_EQ(units.Stack(1, 1).Length(), 2);
    EXPECT_EQ(units.TopUnitSide(1, 1), 1);
    ASSERT_EQ(saved.Length(), 1);
    EXPECT_EQ(saved.Head()->data.item, units.Ob().FindItem("1.2.2"));
    EXPECT_EQ(units.ObjectiveAt(1, 1).holder, 0);
    EXPECT_EQ(holder, 1);
}

} // namespace
