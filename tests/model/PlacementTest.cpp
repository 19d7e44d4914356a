/*
 * Exercises the Units engine on a small battle: where counters stand inside a hex, and MoveTo and
 * the other stack commands on selections of 1-based stack positions. It also covers mines that may
 * sink a gunboat, scheduled reinforcements and releases, and the texts that copy a hex, ammunition
 * and losses, and fallen leaders between two engines. The fixtures build the battle with
 * SetUpSmallBattle and pick units by role from the SmallOB it returns. Dice come from a
 * process-wide generator, so each random test seeds it first, and PlacementDraws and ArrivalDraws
 * pin the throws those seeds give. Version-gated texts are written and read with the same version
 * on both engines.
 */
#include "SmallBattle.h"

#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "model/Objective.h"
#include "model/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Fixture with a fresh small battle per test; stack positions passed to At and in selections count
// from 1 at the top.
class PlacementTest : public ::testing::Test
{
  protected:
    // An 8 by 8 map, so column or row 8 lies off the map.
    void SetUp() override { ob = SetUpSmallBattle(units, 8, 8); }
    // The mine hex is process-wide; no test leaves an attack behind for another.
    void TearDown() override { Units::_mine_hex = HexCoor(); }

    // Pushes counters on top of a hex, the last given ending on top.
    void Stack(int c, int r, std::initializer_list<Counter> counters)
    {
        for (const Counter& counter : counters)
            units.Stack(c, r).Prepend(counter);
    }

    // Returns a reference into the list node, which is valid only while that counter stays in the
    // stack.
    const Counter& At(int c, int r, int position) { return units.Stack(c, r).GetAt(position)->data; }

    // The text of one hex serves as a snapshot: equal text before and after a call means the hex
    // did not change.
    std::string HexText(const Units& engine, int c, int r)
    {
        std::ostringstream out;
        engine.WriteHex(out, c, r);
        return out.str();
    }

    Units units;
    SmallOB ob;
};

// ---- In-hex positions ----

TEST_F(PlacementTest, PlacesAlternateAroundTheFacingForOddAndEvenCounts)
{
    const Direction U = Direction::Up, UR = Direction::UpRight, DR = Direction::DownRight;
    const Direction UL = Direction::UpLeft, DL = Direction::DownLeft;
    struct Case {
        int count;
        std::vector<Direction> places;
    };
    // Even counts never try the base direction before the fifth rotation, so
    // six counters leave Down free and the sixth falls back to its facing.
    const Case cases[] = {
        {1, {U}},
        {2, {UL, UR}},
        {3, {U, UL, UR}},
        {4, {UL, UR, DL, DR}},
        {5, {U, UL, UR, DL, DR}},
        {6, {UL, UR, DL, DR, U, U}},
        {7, {U, UL, UR, DL, DR, U, U}},
    };
    // The largest case needs seven counters, so the three infantry items repeat.
    UnitItem* items[] = {ob.foot1, ob.foot2, ob.foot3, ob.foot1, ob.foot2, ob.foot3, ob.foot1};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.count);
        // Both hexes are cleared in each case because moved counters stay in the destination.
        units.Stack(1, 1).Clear();
        units.Stack(1, 2).Clear();
        for (int i = 0; i < test.count; ++i)
            units.Stack(1, 1).Add(MakeCounter(items[i], Direction::Up));
        std::vector<int> selection;
        for (int i = 1; i <= test.count; ++i)
            selection.push_back(i);
        // The selection names every counter by its position from the top.
        EXPECT_TRUE(units.MoveTo(1, 1, 1, 2, selection.data(), test.count));
        for (int i = 0; i < test.count; ++i)
            EXPECT_EQ(At(1, 2, i + 1).position, test.places[i]) << "counter " << i + 1;
    }
}

TEST_F(PlacementTest, LeadersAndUnitsChooseTheirPlacesApart)
{
    // An enemy leader already stands at Up in the destination hex.
    Counter standing = MakeCounter(ob.enemyGeneral, Direction::Up);
    standing.position = Direction::Up;
    Stack(3, 3, {standing});
    Stack(3, 4, {MakeCounter(ob.foot1), MakeCounter(ob.colonel), MakeCounter(ob.general)});
    // general on top, then colonel, then foot1
    int selection[] = {1, 2, 3};
    // The two leaders are placed as a count of two (UpLeft, UpRight) and the lone unit as a count
    // of one, each class apart from the other.
    ASSERT_TRUE(units.MoveTo(3, 4, 3, 3, selection, 3));
    EXPECT_EQ(At(3, 3, 1).item, ob.general);
    EXPECT_EQ(At(3, 3, 1).position, Direction(Direction::UpLeft));
    EXPECT_EQ(At(3, 3, 2).position, Direction(Direction::UpRight));
    // The leader at Up does not block a unit.
    EXPECT_EQ(At(3, 3, 3).position, Direction(Direction::Up));
    // Moved counters go on top, so the counter that was already there ends at position 4.
    EXPECT_EQ(At(3, 3, 4).item, ob.enemyGeneral);
}

TEST_F(PlacementTest, ArrangeBackwardUsesTheOppositeOfTheFacingAndIgnoresOldPlaces)
{
    Counter a = MakeCounter(ob.foot1, Direction::Up);
    a.position = Direction::Down;
    Counter b = MakeCounter(ob.foot2, Direction::Up);
    b.position = Direction::UpLeft;
    // a ends on top, and the old places of both counters, Down and UpLeft, are discarded.
    Stack(2, 2, {b, a});
    int selection[] = {1, 2};
    units.ArrangeBackward(2, 2, selection, 2);
    // With facing Up the base is Down, and a count of two gives DownRight then DownLeft, the
    // mirror of UpLeft then UpRight.
    EXPECT_EQ(At(2, 2, 1).position, Direction(Direction::DownRight));
    EXPECT_EQ(At(2, 2, 2).position, Direction(Direction::DownLeft));
    // A count of 1 rearranges only position 1, which as a single counter takes its facing, Up.
    units.ArrangeCounters(2, 2, selection, 1);
    EXPECT_EQ(At(2, 2, 1).position, Direction(Direction::Up));
}

TEST_F(PlacementTest, PlaceCounterTakesTheNextFreePlaceOfItsClassAndGoesToTheBottom)
{
    Counter first = MakeCounter(ob.foot1, Direction::Down);
    first.position = Direction::Down;
    Counter leader = MakeCounter(ob.general, Direction::Down);
    leader.position = Direction::DownRight;
    // first ends on top at Down, and the leader beneath it stands at DownRight.
    Stack(4, 4, {first, leader});
    units.PlaceCounter(MakeCounter(ob.foot2, Direction::Down), 4, 4);
    units.PlaceCounter(MakeCounter(ob.foot3, Direction::Down), 4, 4);
    // Each placed counter is added at the bottom, so foot2 is third and foot3 fourth.
    ASSERT_EQ(units.Stack(4, 4).Length(), 4);
    EXPECT_EQ(At(4, 4, 3).item, ob.foot2);
    // Down is taken, -1 from Down is Down-Right (a leader's, which does not count).
    EXPECT_EQ(At(4, 4, 3).position, Direction(Direction::DownRight));
    // foot3 takes the other side of Down once DownRight is used by foot2.
    EXPECT_EQ(At(4, 4, 4).position, Direction(Direction::DownLeft));
}

// ---- MoveTo ----

TEST_F(PlacementTest, MoveKeepsLineFacingsAndTurnsColumnsRoutedAndBoats)
{
    Stack(2, 2,
          {MakeCounter(ob.foot4), MakeCounter(ob.flotilla), MakeCounter(ob.foot3, Direction::Up, kColumn),
           MakeCounter(ob.foot2, Direction::Up, kRouted), MakeCounter(ob.foot1)});
    // top: foot1, foot2 (routed), foot3 (column), flotilla, foot4
    int selection[] = {4, 1, 2, 3};
    ASSERT_TRUE(units.MoveTo(2, 2, 2, 3, selection, 4));
    // Moved counters keep their stack order, not the selection's, and the array itself is sorted
    // in place.
    EXPECT_EQ(StackItems(units, 2, 3), (std::vector<const Item*>{ob.flotilla, ob.foot1, ob.foot2, ob.foot3}));
    EXPECT_EQ(StackItems(units, 2, 2), (std::vector<const Item*>{ob.foot4}));
    EXPECT_EQ(std::vector<int>(selection, selection + 4), (std::vector<int>{1, 2, 3, 4}));
    // Going from row 2 to row 3 of one column is a move Down. The flotilla, the routed foot2 and
    // the column foot3 turn Down, while foot1 in line keeps Up.
    EXPECT_EQ(At(2, 3, 1).facing, Direction(Direction::Down));
    EXPECT_EQ(At(2, 3, 2).facing, Direction(Direction::Up));
    EXPECT_EQ(At(2, 3, 3).facing, Direction(Direction::Down));
    EXPECT_EQ(At(2, 3, 4).facing, Direction(Direction::Down));
}

TEST_F(PlacementTest, MoveCapturesTheObjectiveOfTheNewHex)
{
    // Side 1 holds the objective before side 0's unit enters the hex.
    units.ObjectiveAt(5, 5).holder = 1;
    units.ObjectiveAt(5, 5).fixed[0] = units.ObjectiveAt(5, 5).fixed[1] = 20;
    Stack(5, 4, {MakeCounter(ob.foot1)});
    int selection[] = {1};
    ASSERT_TRUE(units.MoveTo(5, 4, 5, 5, selection, 1));
    EXPECT_EQ(units.ObjectiveAt(5, 5).holder, 0);
}

TEST_F(PlacementTest, BadSelectionsChangeNothing)
{
    Stack(2, 2, {MakeCounter(ob.foot2), MakeCounter(ob.foot1)});
    // Every command below must leave this text unchanged.
    const std::string before = HexText(units, 2, 2);
    const std::vector<int> selections[] = {
        {1, 1}, // the same counter twice would be freed twice
        {3},    // past the stack
        {0},    // positions count from 1
        {-1},
    };
    for (std::vector<int> selection : selections) {
        const int count = static_cast<int>(selection.size());
        // A refused selection still makes MoveTo return true; in these tests, false comes only
        // with a mine sinking a counter.
        EXPECT_TRUE(units.MoveTo(2, 2, 2, 3, selection.data(), count));
        units.ToTop(2, 2, selection.data(), count);
        units.ToBottom(2, 2, selection.data(), count);
        units.Eliminate(2, 2, selection.data(), count);
        units.ExitUnits(2, 2, selection.data(), count);
        units.AboutFace(2, 2, selection.data(), count);
        EXPECT_EQ(HexText(units, 2, 2), before);
    }
    int one[] = {1};
    // Column 8 is off the 8-wide map and (-1, -1) is no hex, so neither destination takes the
    // counter.
    for (HexCoor to : {HexCoor(8, 3), HexCoor(-1, -1)})
        EXPECT_TRUE(units.MoveTo(2, 2, to.column, to.row, one, 1));
    // A count above kMaxSelection, a negative count and a null selection are each refused without
    // touching the hex.
    units.MoveTo(2, 2, 2, 3, one, Units::kMaxSelection + 1);
    units.MoveTo(2, 2, 2, 3, one, -1);
    units.MoveTo(2, 2, 2, 3, nullptr, 1);
    EXPECT_EQ(HexText(units, 2, 2), before);
    // None of the calls above eliminated, exited or moved anything.
    EXPECT_TRUE(units.Dead().IsEmpty());
    EXPECT_TRUE(units.Exited().IsEmpty());
    EXPECT_TRUE(units.Stack(2, 3).IsEmpty());
}

TEST_F(PlacementTest, HexesBeyondTheGridsAreRefusedWhenTheMapPartGrew)
{
    Stack(2, 2, {MakeCounter(ob.foot1)});
    // The map grows to 12 by 12, yet (10, 10) is refused below as a hex beyond the grids.
    ASSERT_TRUE(units.Resize(12, 12));
    int none[] = {1};
    EXPECT_TRUE(units.MoveTo(2, 2, 10, 10, none, 1));
    // A count of 0 from the hex beyond the grids.
    units.MoveTo(10, 10, 2, 2, none, 0);
    units.PlaceCounter(MakeCounter(ob.foot2), 10, 10);
    std::ostringstream out;
    // WriteHex reports the refusal by returning false and writing nothing usable.
    EXPECT_FALSE(units.WriteHex(out, 10, 10));
    // The counter never left (2, 2).
    EXPECT_EQ(units.Stack(2, 2).Length(), 1);
}

// ---- Mines and torpedoes ----

// The draws the tests rely on, from the rules' generator.
TEST(PlacementDraws, SeedsGiveTheThrowsTheMineTestsUse)
{
    // Each seed is set again before its draws, so every value depends only on the seed and the
    // order of the calls.
    SetRandomSeed(2);
    EXPECT_EQ(RollDie(1), 1);
    EXPECT_EQ(RollDie(100), 70);
    SetRandomSeed(17);
    EXPECT_EQ(RollDie(2), 2);
    EXPECT_EQ(RollDie(100), 51);
    SetRandomSeed(1);
    EXPECT_EQ(RollDie(2), 2);
    EXPECT_EQ(RollDie(100), 18);
    SetRandomSeed(2);
    EXPECT_EQ(RollDie(2), 1);
}

TEST_F(PlacementTest, TorpedoSinksAGunboatOnAThrowAbove50)
{
    // Only a hex flagged with kHexMine rolls for a torpedo.
    units.AddHexFlags(6, 6, kHexMine);
    Stack(6, 6, {MakeCounter(ob.foot4)});
    Stack(6, 5, {MakeCounter(ob.flotilla)});
    Units::_mine_hex = HexCoor();
    // The gunboat lands on top: a throw of 2 of 2 strikes it, then 51 sinks it.
    SetRandomSeed(17);
    int selection[] = {1};
    EXPECT_FALSE(units.MoveTo(6, 5, 6, 6, selection, 1));
    // A sinking records its hex in the process-wide mine hex and makes MoveTo return false.
    EXPECT_EQ(Units::_mine_hex, HexCoor(6, 6));
    EXPECT_EQ(StackItems(units, 6, 6), (std::vector<const Item*>{ob.foot4}));
    ASSERT_EQ(units.Dead().Length(), 1);
    EXPECT_EQ(units.Dead().Head()->data.item, ob.flotilla);
    EXPECT_TRUE(units.Dead().Head()->data.HasFlags(kMined));
    // The losses are booked for side 0, the owner of the sunk flotilla.
    EXPECT_EQ(units.Losses(kLossGunboats, 0), 1);
    EXPECT_EQ(units.Losses(kLossGuns, 0), 100);
    // 10 points for each of the flotilla's two boats.
    EXPECT_EQ(units.PointValue(kPointsGunboats, 0), 30 + 20);
    // A sunk boat adds nothing to the body count of the hex.
    EXPECT_EQ(units.Bodies(6, 6, 0), 0);
}

TEST_F(PlacementTest, TorpedoMissesOnAThrowOf50OrLessButMarksTheBoat)
{
    units.AddHexFlags(6, 6, kHexMine);
    Stack(6, 5, {MakeCounter(ob.flotilla)});
    // The mine hex is set beforehand so that a miss can be seen to leave it alone.
    Units::_mine_hex = HexCoor(1, 1);
    SetRandomSeed(1); // the strike falls on the only counter; the second throw, 18, misses
    int selection[] = {1};
    EXPECT_TRUE(units.MoveTo(6, 5, 6, 6, selection, 1));
    ASSERT_EQ(units.Stack(6, 6).Length(), 1);
    // The kMined mark stays on the boat even though it survives.
    EXPECT_TRUE(At(6, 6, 1).HasFlags(kMined));
    EXPECT_EQ(Units::_mine_hex, HexCoor(1, 1));
    EXPECT_TRUE(units.Dead().IsEmpty());
}

TEST_F(PlacementTest, TorpedoStrikingAnotherCounterSparesTheGunboat)
{
    units.AddHexFlags(6, 6, kHexMine);
    Stack(6, 6, {MakeCounter(ob.foot4)});
    Stack(6, 5, {MakeCounter(ob.flotilla)});
    SetRandomSeed(2); // a throw of 1 strikes the bottom counter, the infantry
    int selection[] = {1};
    EXPECT_TRUE(units.MoveTo(6, 5, 6, 6, selection, 1));
    EXPECT_EQ(StackItems(units, 6, 6), (std::vector<const Item*>{ob.flotilla, ob.foot4}));
    // Neither counter is marked, so the mark comes only with a strike on the gunboat.
    EXPECT_FALSE(At(6, 6, 1).HasFlags(kMined));
    EXPECT_FALSE(At(6, 6, 2).HasFlags(kMined));
}

// ---- Arrived groups ----

TEST_F(PlacementTest, PlaceReinforcementRaisesTheHexCostForLaterGroups)
{
    Reinforce group;
    group.hex = HexCoor(4, 0);
    group.counters.Add(MakeCounter(ob.foot1, Direction::Down));
    group.counters.Add(MakeCounter(ob.general, Direction::Down));
    Counter tired = MakeCounter(ob.foot2, Direction::Down);
    tired.movement = 3;
    group.counters.Add(tired);
    group.counters.Add(MakeCounter(ob.flotilla, Direction::Down));
    group.counters.Add(MakeCounter(ob.foot3, Direction::Down));
    // The arrival hex's objective is held by neither side before the group lands.
    units.ObjectiveAt(4, 0).holder = kHeldByNeither;

    units.PlaceReinforcement(group, 2);
    // The group keeps its own order on the hex, with its first counter on top.
    EXPECT_EQ(StackItems(units, 4, 0),
              (std::vector<const Item*>{ob.foot1, ob.general, ob.foot2, ob.flotilla, ob.foot3}));
    // foot1 starts with the hex cost from before the arrival, 0, while the tired foot2 keeps the 3
    // it already had.
    EXPECT_EQ(At(4, 0, 1).movement, 0);
    EXPECT_EQ(At(4, 0, 3).movement, 3);
    // Arrivals are put in column, the leader included, but the gunboat is not.
    EXPECT_TRUE(At(4, 0, 1).HasFlags(kColumn));
    EXPECT_TRUE(At(4, 0, 2).HasFlags(kColumn));
    EXPECT_FALSE(At(4, 0, 4).HasFlags(kColumn));
    // Three units at 2 each; the leader and the gunboat add nothing.
    EXPECT_EQ(units.Cost(4, 0), 6);
    EXPECT_EQ(units.ObjectiveAt(4, 0).holder, 0);

    // A second group starts with the movement the first one spent.
    Reinforce second;
    second.hex = HexCoor(4, 0);
    second.counters.Add(MakeCounter(ob.foot4, Direction::Down));
    units.PlaceReinforcement(second, 2);
    // foot4 is sixth, below the first group, and starts at cost 6; its arrival then raises the
    // cost to 6 + 2 = 8.
    EXPECT_EQ(At(4, 0, 6).movement, 6);
    EXPECT_EQ(units.Cost(4, 0), 8);
}

TEST_F(PlacementTest, PlaceReinforcementKeepsTheFiredMarkOutOfTheMovement)
{
    // Cost 5, with the fired bit set on top of it.
    units.SetCost(3, 3, 5);
    units.SetHexFired(3, 3);
    Reinforce group;
    group.hex = HexCoor(3, 3);
    group.counters.Add(MakeCounter(ob.foot1));
    // A per-unit cost of 60 would push 5 + 60 past the movement bits, so the cost is capped.
    units.PlaceReinforcement(group, 60);
    EXPECT_EQ(At(3, 3, 1).movement, 5);
    // The fired mark survives the cost change.
    EXPECT_TRUE(units.HexFired(3, 3));
    // The spent movement stops below the fired mark.
    EXPECT_EQ(units.Cost(3, 3) & ~kHexFiredBit, kHexFiredBit - 1);
}

// A cost byte read from a file may be negative: only its movement bits count,
// so no arrival starts with negative movement.
TEST_F(PlacementTest, PlaceReinforcementTakesOnlyTheMovementBitsOfANegativeByte)
{
    for (int32_t byte : {-1, -128, -56}) {
        SCOPED_TRACE(byte);
        units.Stack(3, 3).Clear();
        // SetCost takes the value as a signed char, as it would be for a byte read from a file.
        units.SetCost(3, 3, static_cast<signed char>(byte));
        Reinforce group;
        group.hex = HexCoor(3, 3);
        group.counters.Add(MakeCounter(ob.foot1));
        units.PlaceReinforcement(group, 0);
        // The mask drops both the sign and the fired bit, so the movement always lies between 0
        // and kHexFiredBit - 1.
        EXPECT_EQ(At(3, 3, 1).movement, byte & (kHexFiredBit - 1));
        EXPECT_GE(At(3, 3, 1).movement, 0);
        EXPECT_EQ(units.HexFired(3, 3), (byte & kHexFiredBit) != 0);
    }
}

class ArrivalTest : public PlacementTest
{
  protected:
    void SetUp() override
    {
        // After the parent builds the battle, the date, side and phase make 9:00 groups due and
        // side 0 the side that rolls.
        PlacementTest::SetUp();
        units.SetDate(Date(1863, 7, 1, 10, 0));
        units.SetSideToMove(0);
        units.SetPhase(MovementPhase);
    }

    // Adds a group due at 9:00 with home hex (7, 7) and two alternatives at 30 each. It returns
    // the copy inside the engine's list, so a test can watch its bonus change.
    Scheduled& Schedule(int32_t chance, int32_t bonus, Item* unit = nullptr,
                        Date date = Date(1863, 7, 1, 9, 0))
    {
        Scheduled group;
        group.date = date;
        group.chance = chance;
        group.bonus = bonus;
        group.hex = HexCoor(7, 7);
        group.counters.Add(MakeCounter(unit ? unit : ob.foot1));
        group.alternatives.Add(ArrivalHex(HexCoor(0, 0), 30));
        group.alternatives.Add(ArrivalHex(HexCoor(0, 7), 30));
        return units.ScheduledGroups().Add(group)->data;
    }

    // Seeding fixes the throw and the hex draw for the call, and clearing leaves only this call's
    // entries in arrivals.
    TextString Arrive(List<Units::Arrival>& arrivals, uint32_t seed)
    {
        SetRandomSeed(seed);
        arrivals.Clear();
        return units.ArriveReinforcements(arrivals);
    }
};

TEST(ArrivalDraws, SeedsGiveTheThrowsAndHexDrawsTheArrivalTestsUse)
{
    struct Case {
        uint32_t seed;
        int throw_;
        int hexDraw;
    };
    // For each seed, the first draw is the arrival throw and the second, a fraction scaled to
    // 0..99, picks the hex.
    for (const Case& test : {Case{2, 3, 69}, Case{18, 25, 2}, Case{1, 52, 17}, Case{3, 55, 21},
                             Case{37, 2, 91}, Case{13, 69, 42}}) {
        SetRandomSeed(test.seed);
        EXPECT_EQ(RollDie(100), test.throw_) << test.seed;
        EXPECT_EQ(static_cast<int>(RandomFraction() * 100), test.hexDraw) << test.seed;
    }
}

TEST_F(ArrivalTest, GroupArrivesWhenTheThrowIsAtMostChancePlusBonus)
{
    struct Case {
        uint32_t seed;
        int32_t chance, bonus;
        bool arrives;
        int32_t bonusAfter;
        HexCoor hex;
    };
    // Hex draws below 30 take (0, 0), draws from 30 to 59 take (0, 7), and 60 or more keep the
    // home hex (7, 7).
    const Case cases[] = {
        {2, 3, 0, true, 0, HexCoor(7, 7)},    // throw 3, hex draw 69: past both alternatives
        {2, 2, 0, false, 1, HexCoor()},       // throw 3 misses by one
        {1, 50, 2, true, 2, HexCoor(0, 0)},   // throw 52 = 50 + 2; hex draw 17
        {1, 50, 1, false, 2, HexCoor()},      //
        {13, 60, 9, true, 9, HexCoor(0, 7)},  // throw 69; hex draw 42 falls in the second 30
        {1, 0, 9, false, 10, HexCoor()},      // the bonus grows to 10 ...
        {3, 0, 10, false, 10, HexCoor()},     // ... and stays there
        {37, 0, 10, true, 10, HexCoor(7, 7)}, // chance 0 arrives on a throw up to the bonus
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.seed);
        // Both lists are cleared so that each case starts with exactly one scheduled group.
        units.ScheduledGroups().Clear();
        units.Reinforcements(0).Clear();
        Scheduled& group = Schedule(test.chance, test.bonus);
        List<Units::Arrival> arrivals;
        TextString text = Arrive(arrivals, test.seed);
        if (!test.arrives) {
            EXPECT_EQ(text, "");
            // A failed roll raises the bonus by one, up to 10: 9 becomes 10, and 10 stays 10.
            EXPECT_EQ(group.bonus, test.bonusAfter);
            EXPECT_TRUE(arrivals.IsEmpty());
            continue;
        }
        EXPECT_EQ(text, "***** Reinforcements have arrived *****\n");
        EXPECT_TRUE(units.ScheduledGroups().IsEmpty());
        ASSERT_EQ(arrivals.Length(), 1);
        // The position is the group's 1-based place in the schedule when it arrived.
        EXPECT_EQ(arrivals.Head()->data.position, 1);
        EXPECT_EQ(arrivals.Head()->data.hex, test.hex);
        ASSERT_EQ(units.Reinforcements(0).Length(), 1);
        EXPECT_EQ(units.Reinforcements(0).Head()->data.hex, test.hex);
        EXPECT_EQ(units.Reinforcements(0).Head()->data.counters.Head()->data.item, ob.foot1);
        EXPECT_TRUE(units.ArrivalsWaiting());
    }
}

TEST_F(ArrivalTest, OnlyDueGroupsOfTheSideToMoveRollAndPositionsFollowTheShrinkingList)
{
    Schedule(100, 0, ob.foot1);
    Schedule(100, 0, ob.foot2, Date(1863, 7, 1, 11, 0)); // not yet due
    Schedule(100, 0, ob.rifles);                         // the other side
    Schedule(100, 0, ob.foot3);
    List<Units::Arrival> arrivals;
    // Chance 100 lets any throw of RollDie(100) arrive, so only the due date and the side decide.
    Arrive(arrivals, 5);
    ASSERT_EQ(arrivals.Length(), 2);
    EXPECT_EQ(arrivals.GetAt(1)->data.position, 1);
    // The second arrival stood fourth, and third once the first had left.
    EXPECT_EQ(arrivals.GetAt(2)->data.position, 3);
    // The not-yet-due group and the side-1 group stay scheduled.
    EXPECT_EQ(units.ScheduledGroups().Length(), 2);
    EXPECT_EQ(units.Reinforcements(0).Length(), 2);
    EXPECT_TRUE(units.Reinforcements(1).IsEmpty());
}

TEST_F(ArrivalTest, ArriveScheduledChecksThePlaceAndTheHex)
{
    Schedule(0, 0);
    // Places count from 1 and one group is scheduled, so 0 and 2 are refused.
    EXPECT_FALSE(units.ArriveScheduled(0, -1, -1));
    EXPECT_FALSE(units.ArriveScheduled(2, -1, -1));
    // Column 8 is off the map, so the group stays scheduled.
    EXPECT_FALSE(units.ArriveScheduled(1, 8, 0));
    EXPECT_EQ(units.ScheduledGroups().Length(), 1);
    // The group arrives at the hex given, not at its own (7, 7).
    EXPECT_TRUE(units.ArriveScheduled(1, 2, 5));
    ASSERT_EQ(units.Reinforcements(0).Length(), 1);
    EXPECT_EQ(units.Reinforcements(0).Head()->data.hex, HexCoor(2, 5));

    // An empty group leaves the schedule without arriving anywhere.
    Scheduled empty;
    empty.hex = HexCoor(1, 1);
    units.ScheduledGroups().Add(empty);
    EXPECT_TRUE(units.ArriveScheduled(1, -1, -1));
    EXPECT_TRUE(units.ScheduledGroups().IsEmpty());
    // The empty group adds no reinforcement.
    EXPECT_EQ(units.Reinforcements(0).Length(), 1);
}

// ---- Releases ----

class ScriptedUnits : public Units
{
  public:
    // Every side counts as a computer side here, so ReleaseUnits consults the side's Script in the
    // test below.
    bool IsAI(int) const override { return true; }
};

TEST_F(ArrivalTest, ReleaseFreesTheFormationsCountersAndListsTheirHexes)
{
    // foot1 and the colonel at (1, 1) and the battery at (3, 3) are freed by the first brigade's
    // release; foot4 at (2, 2) is not.
    Stack(1, 1,
          {MakeCounter(ob.foot1, Direction::Up, kFixed), MakeCounter(ob.colonel, Direction::Up, kFixed)});
    Stack(2, 2, {MakeCounter(ob.foot4, Direction::Up, kFixed)});
    Stack(3, 3, {MakeCounter(ob.battery, Direction::Up, kFixed)});
    Release sure;
    sure.date = Date(1863, 7, 1, 10, 0);
    sure.chance = 100;
    sure.formation = ob.brigade;
    // never copies sure and changes only its chance and formation; later moves the date to the
    // next day.
    Release never = sure;
    never.chance = 0;
    never.formation = ob.brigade2;
    Release later = sure;
    later.date = Date(1863, 7, 2, 10, 0);
    later.formation = ob.brigade2;
    units.Releases().Add(never);
    units.Releases().Add(sure);
    units.Releases().Add(later);

    List<int32_t> released;
    List<HexCoor> hexes;
    SetRandomSeed(4);
    TextString text = units.ReleaseUnits(released, hexes);
    EXPECT_EQ(text, "***** Units that have been released *****\nFirst Brigade\n");
    ASSERT_EQ(released.Length(), 1);
    EXPECT_EQ(released.Head()->data, 2);
    // Only sure fires: never has chance 0 and later is not yet due, so both stay in the list.
    EXPECT_EQ(units.Releases().Length(), 2);
    EXPECT_FALSE(At(1, 1, 1).HasFlags(kFixed));
    EXPECT_FALSE(At(1, 1, 2).HasFlags(kFixed));
    EXPECT_TRUE(At(2, 2, 1).HasFlags(kFixed));
    EXPECT_FALSE(At(3, 3, 1).HasFlags(kFixed));
    // (1, 1) is listed once although two counters were freed there.
    ASSERT_EQ(hexes.Length(), 2);
    EXPECT_EQ(hexes.GetAt(1)->data, HexCoor(1, 1));
    EXPECT_EQ(hexes.GetAt(2)->data, HexCoor(3, 3));
}

TEST(ReleaseScripts, ComputerSideReleasesByItsChosenScript)
{
    ScriptedUnits units;
    SmallOB ob = SetUpSmallBattle(units, 4, 4);
    units.SetDate(Date(1863, 7, 1, 10, 0));
    units.Stack(0, 0).Add(MakeCounter(ob.foot4, Direction::Up, kFixed));
    Release release;
    release.date = Date(1863, 7, 1, 8, 0);
    release.chance = 0;
    release.formation = ob.brigade2;
    units.Releases().Add(release);
    List<int32_t> released;
    List<HexCoor> hexes;

    // With chance 0 and no script entry, nothing is released.
    EXPECT_EQ(units.ReleaseUnits(released, hexes), "");
    AIScript entry;
    entry.formation = ob.brigade2;
    // A script entry for the formation dated before the current time releases it despite its
    // chance of 0.
    entry.date = Date(1863, 7, 1, 9, 0);
    units.Script(0).entries.Add(entry);
    EXPECT_EQ(units.ReleaseUnits(released, hexes),
              "***** Units that have been released *****\nSecond Brigade\n");
    EXPECT_FALSE(units.Stack(0, 0).Head()->data.HasFlags(kFixed));
}

TEST_F(ArrivalTest, ReleaseFixedUnitsFreesMarkedCountersInHexesOfTheSideToMove)
{
    // foot2 ends on top, with the marked foot1 beneath it.
    Stack(1, 1,
          {MakeCounter(ob.foot1, Direction::Up, kFixed | kReleaseMark),
           MakeCounter(ob.foot2, Direction::Up, kFixed)});
    Stack(2, 2, {MakeCounter(ob.rifles, Direction::Up, kFixed | kReleaseMark)});
    List<HexCoor> hexes;
    // Freeing fixed counters writes no text.
    EXPECT_EQ(units.ReleaseFixedUnits(hexes), "");
    // foot1 is marked and stands in a side-0 hex, so it loses both flags.
    EXPECT_FALSE(At(1, 1, 2).HasFlags(kFixed | kReleaseMark));
    EXPECT_TRUE(At(1, 1, 1).HasFlags(kFixed));
    // Side 0 is to move, so the side-1 rifles keep both flags.
    EXPECT_TRUE(At(2, 2, 1).HasFlags(kFixed | kReleaseMark));
    ASSERT_EQ(hexes.Length(), 1);
    EXPECT_EQ(hexes.Head()->data, HexCoor(1, 1));
}

TEST_F(ArrivalTest, NewPhaseListsFiredHexesAndClearsCostsOnlyInTheMovementPhase)
{
    units.SetHexFired(2, 3);
    units.SetCost(4, 4, 7);
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    units.SetPhase(OffensiveFirePhase);
    // Outside the Movement phase, the fired hex is not listed and costs stay as they are.
    EXPECT_EQ(units.NewPhase(arrivals, released, hexes), "");
    EXPECT_TRUE(hexes.IsEmpty());
    EXPECT_EQ(units.Cost(4, 4), 7);

    units.SetPhase(MovementPhase);
    Schedule(100, 0);
    // In the Movement phase reinforcements roll as well, so the due group gives the arrival text.
    EXPECT_EQ(units.NewPhase(arrivals, released, hexes), "***** Reinforcements have arrived *****\n");
    EXPECT_EQ(arrivals.Length(), 1);
    ASSERT_EQ(hexes.Length(), 1);
    EXPECT_EQ(hexes.Head()->data, HexCoor(2, 3));
    EXPECT_FALSE(units.HexFired(2, 3));
    // Costs go back to 0 and fired marks are cleared, with each fired hex listed.
    EXPECT_EQ(units.Cost(4, 4), 0);
}

// ---- Stack commands and removal ----

TEST_F(PlacementTest, ToTopAndToBottomKeepTheSelectionOrder)
{
    Stack(1, 1, {MakeCounter(ob.foot4), MakeCounter(ob.foot3), MakeCounter(ob.foot2), MakeCounter(ob.foot1)});
    // The selection is applied in its given order, not sorted.
    int selection[] = {3, 1};
    units.ToTop(1, 1, selection, 2);
    // Positions 3 and 1 of foot1, foot2, foot3, foot4 are foot3 and foot1, and they go on top in
    // that order.
    EXPECT_EQ(StackItems(units, 1, 1), (std::vector<const Item*>{ob.foot3, ob.foot1, ob.foot2, ob.foot4}));
    units.ToBottom(1, 1, selection, 2);
    // On the new stack, positions 3 and 1 are foot2 and foot3, and they go to the bottom in that
    // order.
    EXPECT_EQ(StackItems(units, 1, 1), (std::vector<const Item*>{ob.foot1, ob.foot4, ob.foot2, ob.foot3}));
}

TEST_F(PlacementTest, FormationAndSkirmisherCommands)
{
    // Adds manual defensive fire to the rules already in force.
    units.SetOptions(units.Rules() | kRuleManualDefensiveFire);
    Stack(1, 1,
          {MakeCounter(ob.wagon, Direction::Up, kColumn), MakeCounter(ob.foot2, Direction::Up, kDisrupted),
           MakeCounter(ob.battery), MakeCounter(ob.horse, Direction::Up, kColumn), MakeCounter(ob.foot1)});
    // top: foot1, horse (mounted), battery, foot2 (disrupted), wagon
    int all[] = {1, 2, 3, 4, 5};
    // foot1 goes from line to column, the mounted horse in column starts dismounting with its
    // column flag cleared, and the battery goes to column.
    units.ChangeFormation(1, 1, all, 5);
    EXPECT_TRUE(At(1, 1, 1).HasFlags(kColumn));
    EXPECT_EQ(At(1, 1, 2).flags & (kColumn | kDismounting), kDismounting);
    EXPECT_TRUE(At(1, 1, 3).HasFlags(kColumn));
    EXPECT_TRUE(At(1, 1, 5).HasFlags(kColumn)); // wagons are skipped

    // A count of 1 toggles only foot1, which goes back to line before skirmishers are tried.
    units.ChangeFormation(1, 1, all, 1);
    units.ToggleSkirmishers(1, 1, all, 5);
    EXPECT_TRUE(At(1, 1, 1).HasFlags(kSkirmishers));
    EXPECT_TRUE(At(1, 1, 2).HasFlags(kSkirmishers));  // dismounted cavalry in line
    EXPECT_FALSE(At(1, 1, 3).HasFlags(kSkirmishers)); // guns never
    EXPECT_FALSE(At(1, 1, 4).HasFlags(kSkirmishers)); // disrupted
    // Skirmishers are forced on for the disrupted foot2 so that calling them in can be checked.
    units.Stack(1, 1).GetAt(4)->data.flags |= kSkirmishers;
    units.ToggleSkirmishers(1, 1, all, 5);
    EXPECT_FALSE(At(1, 1, 4).HasFlags(kSkirmishers)); // calling them in always works

    // A count of 2 turns foot1 and the horse, with foot1 going from Up to UpRight.
    units.Clockwise(1, 1, all, 2);
    EXPECT_EQ(At(1, 1, 1).facing, Direction(Direction::UpRight));
    units.Counterclockwise(1, 1, all, 1);
    // Counterclockwise returns foot1 to Up before the about face.
    units.AboutFace(1, 1, all, 1);
    EXPECT_EQ(At(1, 1, 1).facing, Direction(Direction::Down));
}

TEST_F(PlacementTest, EliminateBooksUnitsAndGunboatsAndDeletesEverySelectedCounter)
{
    Stack(3, 3,
          {MakeCounter(ob.foot4), MakeCounter(ob.battery, Direction::Up, kSpiked), MakeCounter(ob.general),
           MakeCounter(ob.flotilla), MakeCounter(ob.foot1)});
    // top: foot1, flotilla, general, battery (spiked), foot4
    int selection[] = {1, 2, 3, 4};
    units.Eliminate(3, 3, selection, 4);
    EXPECT_EQ(StackItems(units, 3, 3), (std::vector<const Item*>{ob.foot4}));
    EXPECT_EQ(units.Losses(kLossInfantry, 0), 400);
    EXPECT_EQ(units.Losses(kLossGunsSpiked, 0), 6);
    EXPECT_EQ(units.Losses(kLossGuns, 0), 100);
    // Eliminating the flotilla books its guns but no gunboat, unlike the torpedo sinking.
    EXPECT_EQ(units.Losses(kLossGunboats, 0), 0);
    EXPECT_EQ(units.Dead().Length(), 3); // the leader is deleted, not booked
    // Side 0's body count at the hex takes 406, while the sunk flotilla in the torpedo test added
    // none.
    EXPECT_EQ(units.Bodies(3, 3, 0), 406);
}

TEST_F(PlacementTest, ExitUnitsLowerTheExitObjective)
{
    Objective& exit = units.ObjectiveAt(7, 3);
    exit.holder = 0;
    // The exit objective starts at -50 for both sides.
    exit.fixed[0] = exit.fixed[1] = -50;
    Stack(7, 3, {MakeCounter(ob.foot2), MakeCounter(ob.general), MakeCounter(ob.foot1)});
    int selection[] = {1, 2};
    units.ExitUnits(7, 3, selection, 2);
    // 10 points per 25 men of 400 infantry; the leader adds nothing.
    EXPECT_EQ(exit.fixed[0], -50 - 160);
    // Both sides' fixed values drop by the same 400 / 25 x 10 = 160.
    EXPECT_EQ(exit.fixed[1], -210);
    EXPECT_EQ(units.Exited().Length(), 2);
    EXPECT_EQ(StackItems(units, 7, 3), (std::vector<const Item*>{ob.foot2}));

    Counter* left = &units.Stack(7, 3).Head()->data;
    Counter stranger = MakeCounter(ob.foot3);
    // A pointer to a counter outside the stack is ignored.
    units.KillCounter(7, 3, &stranger);
    EXPECT_EQ(units.Stack(7, 3).Length(), 1);
    // A pointer into the stack removes that counter and adds it to the dead list.
    units.KillCounter(7, 3, left);
    EXPECT_TRUE(units.Stack(7, 3).IsEmpty());
    EXPECT_EQ(units.Dead().Length(), 1);
}

// ---- Network forms ----

// Every hex of a battle with something in each field the text carries.
class HexTextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Both engines use the same 5 by 4 battle, so the text of one can be read by the other.
        ob = SetUpSmallBattle(source, 5, 4);
        SetUpSmallBattle(target, 5, 4);
        for (Units* engine : {&source, &target}) {
            // Objectives exist at (1, 1) and (3, 2) in both engines; the source later sets (1,
            // 1)'s holder to 0.
            engine->ObjectiveAt(1, 1).holder = 1;
            engine->ObjectiveAt(3, 2).holder = kHeldByNeither;
        }
        UnitItem* kinds[] = {ob.foot1, ob.foot2, ob.battery, ob.horse, ob.rifles};
        // The 23 counters cycle through five kinds, alternate line and column, take movement 0 to
        // 22 and flag every third one with kNewlyDisrupted, which is enough to fill three lines of
        // text.
        for (int i = 0; i < 23; ++i) {
            Counter counter = MakeCounter(kinds[i % 5], Direction::DownLeft, i % 2 ? kColumn : 0u);
            counter.position = Direction::Up;
            counter.movement = i;
            counter.flags2 = i % 3 == 0 ? kNewlyDisrupted : 0u;
            source.Stack(0, 0).Add(counter);
        }
        source.Stack(1, 1).Add(MakeCounter(ob.general));
        source.Stack(1, 1).Add(MakeCounter(ob.flotilla));
        source.Stack(4, 3).Add(MakeCounter(ob.wagon));
        source.SetSpotted(0, 1, 1, kSpotted);
        source.SetSpotted(1, 1, 1, kDetectedOnly);
        source.SetSpotted(1, 2, 2, kSpotted);
        // A negative cost checks that the text carries the cost signed.
        source.SetCost(2, 2, -5);
        source.SetHexFired(3, 1);
        source.SetBodiesEntry(3, 3, 0, 12 | kBodiesMark);
        source.SetBodiesEntry(3, 3, 1, 40);
        source.AddBreastworks(4, 0, DirectionSet(Direction::Up | Direction::DownLeft));
        source.SetBridge(2, 1, Bridge{Direction::UpRight, 75});
        source.SetTrenchValue(0, 3, 9);
        source.ObjectiveAt(1, 1).holder = 0;
    }

    std::string Text(const Units& engine, int c, int r)
    {
        std::ostringstream out;
        engine.WriteHex(out, c, r);
        return out.str();
    }

    bool Read(Units& engine, const std::string& text, HexCoor hex, bool spotted = true)
    {
        std::istringstream in(text);
        return engine.ReadHex(in, hex, spotted);
    }

    Units source;
    Units target;
    SmallOB ob;
};

TEST_F(HexTextTest, EveryHexComesBackAcrossTheVersionGates)
{
    for (int32_t version : {4, 5, 6, 15, 16, 19}) {
        SCOPED_TRACE(version);
        source.SetVersion(version);
        target.SetVersion(version);
        for (int c = 0; c < 5; ++c) {
            for (int r = 0; r < 4; ++r) {
                // Bridge and trench are reset before each read, so a version that does not carry
                // them shows the default and not a value left by an earlier version.
                target.SetBridge(c, r, Bridge());
                target.SetTrenchValue(c, r, 0);
                ASSERT_TRUE(Read(target, Text(source, c, r), HexCoor(c, r))) << c << "," << r;
                // Written back in the same version, the hex must give the same text.
                EXPECT_EQ(Text(target, c, r), Text(source, c, r)) << c << "," << r;
            }
        }
        // Before version 5 one spotted value stands for both sides.
        EXPECT_EQ(target.Spotted(1, 1, 1), version >= 5 ? kDetectedOnly : kSpotted);
        // Before version 5, side 1 takes side 0's value: kSpotted at (1, 1) and kNotSeen at (2,
        // 2).
        EXPECT_EQ(target.Spotted(1, 2, 2), version >= 5 ? kSpotted : kNotSeen);
        EXPECT_EQ(target.BridgeAt(2, 1), version >= 6 ? (Bridge{Direction::UpRight, 75}) : Bridge());
        EXPECT_EQ(target.TrenchValue(0, 3), version >= 16 ? 9 : 0);
        EXPECT_EQ(target.Cost(2, 2), -5);
        EXPECT_TRUE(target.HexFired(3, 1));
        EXPECT_EQ(target.BodiesEntry(3, 3, 0), 12 | kBodiesMark);
        EXPECT_EQ(target.ObjectiveAt(1, 1).holder, 0);
        EXPECT_EQ(target.Breastworks(4, 0), DirectionSet(Direction::Up | Direction::DownLeft));
        ASSERT_EQ(target.Stack(0, 0).Length(), 23);
        // GetAt(0) gives the last counter, the one with movement 22.
        const Counter& last = target.Stack(0, 0).GetAt(0)->data;
        EXPECT_EQ(last.movement, 22);
        // GetAt(22) is counter 21, a multiple of 3, so it carries the flag from version 19 on.
        EXPECT_EQ(target.Stack(0, 0).GetAt(22)->data.flags2, version >= 19 ? kNewlyDisrupted : 0u);
    }
}

TEST_F(HexTextTest, TenCountersToALine)
{
    const std::string text = Text(source, 0, 0);
    // 23 counters at ten to a line take three lines of 10, 10 and 3, so there are two line breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // The counter count comes first.
    EXPECT_EQ(text.substr(0, 3), "23 ");
    // A hex with one counter writes a single line.
    EXPECT_EQ(Text(source, 4, 3).find('\n'), std::string::npos);
}

TEST_F(HexTextTest, SpottedValuesAreTakenOnlyWhenAsked)
{
    target.SetSpotted(0, 1, 1, kDetectedOnly);
    // With spotted values off, the target keeps its own side-0 value and side 1 stays kNotSeen.
    ASSERT_TRUE(Read(target, Text(source, 1, 1), HexCoor(1, 1), false));
    EXPECT_EQ(target.Spotted(0, 1, 1), kDetectedOnly);
    EXPECT_EQ(target.Spotted(1, 1, 1), kNotSeen);
    // The stack is still taken from the text.
    EXPECT_EQ(target.Stack(1, 1).Length(), 2);
}

TEST_F(HexTextTest, ABadTextChangesNothing)
{
    // target's hex (1, 1): its own stack and values, to be kept.
    target.Stack(1, 1).Add(MakeCounter(ob.rifles));
    target.SetSpotted(0, 1, 1, kSpotted);
    target.SetCost(1, 1, 3);
    target.SetBridge(1, 1, Bridge{Direction::Down, 10});
    const std::string before = Text(target, 1, 1);
    const std::string good = "1 1.1 1 1 2 0 0 0 0";
    const std::string values = " 1 2 0 4 0 0 0 8 5 3";
    // The base text reads cleanly at (3, 2), whose objective accepts holder 0, so each failure
    // below comes from the one field or hex that was changed.
    ASSERT_TRUE(Read(target, good + values, HexCoor(3, 2))) << "the base text must be good";
    struct Case {
        const char* why;
        std::string text;
        HexCoor hex;
    };
    const Case cases[] = {
        {"negative count", "-1" + values, HexCoor(1, 1)},
        {"fewer counters than counted", "2 1.1 1 1 2 0 0 0 0" + values, HexCoor(1, 1)},
        {"unknown item", "1 1.9 1 1 2 0 0 0 0" + values, HexCoor(1, 1)},
        {"counter without item", "1 0 1 1 2 0 0 0 0" + values, HexCoor(1, 1)},
        {"organisation as item", "1 1.2 1 1 2 0 0 0 0" + values, HexCoor(1, 1)},
        {"bad facing", "1 1.1 3 1 2 0 0 0 0" + values, HexCoor(1, 1)},
        {"holder -3", good + " 1 2 -3 4 0 0 0 8 5 3", HexCoor(1, 1)},
        {"holder -1 on an objective", good + " 1 2 -1 4 0 0 0 8 5 3", HexCoor(1, 1)},
        {"holder on no objective", good + values, HexCoor(0, 1)},
        {"negative casualties", good + " 1 2 1 4 -1 0 0 8 5 3", HexCoor(1, 1)},
        {"casualties past the marker", good + " 1 2 1 4 0 32768 0 8 5 3", HexCoor(1, 1)},
        {"breastworks not directions", good + " 1 2 1 4 0 0 64 8 5 3", HexCoor(1, 1)},
        {"bridge direction 3", good + " 1 2 1 4 0 0 0 3 5 3", HexCoor(1, 1)},
        {"negative bridge", good + " 1 2 1 4 0 0 0 8 -5 3", HexCoor(1, 1)},
        {"bridge above the battle file's bound", good + " 1 2 1 4 0 0 0 8 1262181 3", HexCoor(1, 1)},
        {"text ends early", good + " 1 2 1 4 0 0 0 8 5", HexCoor(1, 1)},
        {"word for a number", good + " 1 2 x 4 0 0 0 8 5 3", HexCoor(1, 1)},
        {"hex off the map", good + values, HexCoor(5, 1)},
        {"no hex", good + values, HexCoor(-1, -1)},
    };
    for (const Case& test : cases) {
        // Each failed read leaves (1, 1) as it was and puts nothing at (0, 1), even when (0, 1) is
        // the hex being read.
        EXPECT_FALSE(Read(target, test.text, test.hex)) << test.why;
        EXPECT_EQ(Text(target, 1, 1), before) << test.why;
        EXPECT_EQ(target.Stack(0, 1).Length(), 0) << test.why;
    }
}

// The hex text holds each value to the same rule as the battle file: what one
// keeps the other keeps, the cost as a signed byte.
TEST_F(HexTextTest, ValuesAreKeptAsTheBattleFileKeepsThem)
{
    const std::string good = "1 1.1 1 1 2 0 0 0 0";
    // Spotted values 3 and 7 are kept as given, and cost 200 is kept as the signed byte 200 - 256
    // = -56.
    ASSERT_TRUE(Read(target, good + " 3 7 1 200 0 0 0 8 1000000 -3", HexCoor(1, 1)));
    EXPECT_EQ(target.Spotted(0, 1, 1), 3);
    EXPECT_EQ(target.Spotted(1, 1, 1), 7);
    EXPECT_EQ(target.Cost(1, 1), -56);
    // A bridge of 1000000 is accepted, while 1262181 was refused in the bad-text test.
    EXPECT_EQ(target.BridgeAt(1, 1), (Bridge{Direction::Down, 1000000}));
    EXPECT_EQ(target.TrenchValue(1, 1), -3);
    // The text written back carries -56, not 200.
    EXPECT_EQ(Text(target, 1, 1), good + " 3 7 1 -56 0 0 0 8 1000000 -3");
}

TEST_F(HexTextTest, AmmoAndLossesFollowTheLossGates)
{
    source.SetAmmo(0, 120);
    source.SetAmmo(1, 80);
    // Each of the six loss kinds gets 10 + kind for side 0 and 20 + kind for side 1.
    for (int kind = 0; kind < kLossKindCount; ++kind) {
        source.SetLosses(kind, 0, 10 + kind);
        source.SetLosses(kind, 1, 20 + kind);
    }
    struct Case {
        int32_t version;
        const char* text;
    };
    // Version 12 drops the fifth pair, version 11 the fourth and fifth, and version 10 the sixth
    // as well.
    const Case cases[] = {
        {19, "120 80 10 20 11 21 12 22 13 23 14 24 15 25"},
        {12, "120 80 10 20 11 21 12 22 13 23 15 25"},
        {11, "120 80 10 20 11 21 12 22 15 25"},
        {10, "120 80 10 20 11 21 12 22"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.version);
        source.SetVersion(test.version);
        target.SetVersion(test.version);
        std::ostringstream out;
        ASSERT_TRUE(source.WriteAmmoAndLosses(out));
        EXPECT_EQ(out.str(), test.text);
        // A fresh engine of the same version reads the text and writes it back unchanged.
        Units fresh;
        fresh.SetVersion(test.version);
        std::istringstream in(out.str());
        ASSERT_TRUE(fresh.ReadAmmoAndLosses(in));
        std::ostringstream again;
        fresh.WriteAmmoAndLosses(again);
        EXPECT_EQ(again.str(), test.text);
    }
    target.SetVersion(19);
    // One text stops a number short; the other has a word where a number should be.
    for (const char* bad : {"120 80 10 20 11 21 12 22 13 23 14 24 15", "120 x 10 20 11 21 12 22 13 23 14 24 15 25"}) {
        std::istringstream in(bad);
        EXPECT_FALSE(target.ReadAmmoAndLosses(in)) << bad;
        // A failed read leaves ammo and losses at their starting 0.
        EXPECT_EQ(target.Ammo(0), 0);
        EXPECT_EQ(target.Losses(kLossInfantry, 0), 0);
    }
}

TEST_F(HexTextTest, FallenListIsReplacedOnlyByAWholeGoodList)
{
    source.FallenLeaders().Add(Fallen(MakeCounter(ob.general), HexCoor(1, 2), kLeaderWounded, false));
    // The second leader's hex (-1, -2) checks that negative coordinates survive the text.
    source.FallenLeaders().Add(Fallen(MakeCounter(ob.enemyGeneral), HexCoor(-1, -2), kLeaderKilled, true));
    std::ostringstream out;
    ASSERT_TRUE(source.WriteFallenList(out));
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // The target starts with one entry of its own, which the good read replaces.
    target.FallenLeaders().Add(Fallen(MakeCounter(ob.colonel), HexCoor(0, 0), kLeaderCaptured, false));
    std::istringstream in(text);
    ASSERT_TRUE(target.ReadFallenList(in));
    std::ostringstream again;
    target.WriteFallenList(again);
    EXPECT_EQ(again.str(), text);

    for (const std::string& bad :
         {std::string("3") + text.substr(1), std::string("-1"), text.substr(0, text.size() - 2)}) {
        std::istringstream badIn(bad);
        EXPECT_FALSE(target.ReadFallenList(badIn)) << bad;
        // The two entries from the good read stay.
        EXPECT_EQ(target.FallenLeaders().Length(), 2);
    }
}

TEST_F(HexTextTest, FallenListComesBackAcrossTheVersionGates)
{
    Counter general = MakeCounter(ob.general);
    general.flags2 = kNewlyDisrupted;
    source.FallenLeaders().Add(Fallen(general, HexCoor(1, 2), kLeaderWounded, true));
    source.FallenLeaders().Add(Fallen(MakeCounter(ob.enemyGeneral), HexCoor(-1, -2), kLeaderCaptured, false));
    for (int32_t version : {2, 3, 4, 18, 19}) {
        SCOPED_TRACE(version);
        source.SetVersion(version);
        target.SetVersion(version);
        std::ostringstream out;
        ASSERT_TRUE(source.WriteFallenList(out));
        // A trailing 7 after the list checks that the reader stops at the list's own end.
        std::istringstream in(out.str() + " 7");
        ASSERT_TRUE(target.ReadFallenList(in)) << out.str();
        int32_t next = 0;
        EXPECT_TRUE(in >> next && next == 7) << "the list reads no further than its own text";
        std::ostringstream again;
        target.WriteFallenList(again);
        EXPECT_EQ(again.str(), out.str());
        ASSERT_EQ(target.FallenLeaders().Length(), 2);
        const Fallen& first = target.FallenLeaders().Head()->data;
        const Fallen& second = target.FallenLeaders().GetAt(2)->data;
        EXPECT_EQ(first.hex, HexCoor(1, 2));
        EXPECT_EQ(first.counter.flags2, version >= 19 ? kNewlyDisrupted : 0u);
        // Before version 4, every entry reads back as killed and not replaced.
        EXPECT_EQ(first.kind, version >= 4 ? kLeaderWounded : kLeaderKilled);
        EXPECT_EQ(first.replaced, version >= 4);
        EXPECT_EQ(second.hex, HexCoor(-1, -2));
        EXPECT_EQ(second.kind, version >= 4 ? kLeaderCaptured : kLeaderKilled);
    }
}

} // namespace
