/*
 * Tests the retreat rules on the move board. They cover which neighbours IsRetreatHex allows,
 * where RetreatUnits takes a group from (3, 4) and what its report lists, how ChooseRetreatHex
 * scores and breaks ties, and how FormationCentre averages a formation's hexes. Most tests close
 * every neighbour of (3, 4) but one with BlockAround, so the group can only go one way. They then
 * place enemy rifles to decide whether it must retreat at all. Tests that use the clock-seeded
 * chooser fix its seed and reset it to nullopt before returning, so later tests do not inherit the
 * seed.
 */
#include "MoveTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"

namespace
{

// Blocks every neighbour of (3, 4) but those in `open`.
void BlockAround(Retreat& e, DirectionSet open)
{
    // Adjacent returns false for a neighbour off the map, so edge directions are skipped rather
    // than written outside it.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!open.Contains(d) && e.Adjacent(d, 3, 4, n))
            e.SetTerrain(n.column, n.row, TerrainBlocked);
    }
}

DirectionSet Only(Direction d)
{
    DirectionSet set;
    set.Add(d);
    return set;
}

struct Retreated {
    std::string report;
    HexCoor hex;
    int count;
};

// The whole stack at (3, 4) retreats. RetreatUnits rewrites hex and count in place with where the
// group ends and how many counters it still holds. The returned text is its report.
Retreated RetreatAll(MoveBoard& board, int steps = 1)
{
    std::vector<int> group = Positions(board.engine.Stack(3, 4).Length());
    int count = static_cast<int>(group.size());
    HexCoor hex(3, 4);
    const TextString report = board.engine.RetreatUnits(hex, group.data(), count, steps);
    return {report.Text(), hex, count};
}

// Each row asks whether the 400-man foot at (3, 4) may retreat into (3, 3) for side 0.
TEST(Retreats, IsRetreatHexTable)
{
    struct Case {
        const char* what;
        std::function<void(MoveBoard&)> setup;
        bool allowed;
    } cases[] = {
        {"open ground", [](MoveBoard&) {}, true},
        {"enemy limbered guns", [](MoveBoard& b) { b.Put(3, 3, b.ob.enemyBattery, Direction::Down, kColumn); }, true},
        {"enemy limbered guns, routed group",
         [](MoveBoard& b) {
             // Limbered enemy guns let an ordered group through, but not a routed one.
             b.engine.Stack(3, 4).Head()->data.SetFlags(kRouted);
             b.Put(3, 3, b.ob.enemyBattery, Direction::Down, kColumn);
         },
         false},
        {"enemy infantry", [](MoveBoard& b) { b.Put(3, 3, b.ob.rifles, Direction::Up); }, false},
        {"enemy zone of control", [](MoveBoard& b) {
             b.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
             b.Put(3, 2, b.ob.rifles, Direction::Down);
         }, false},
        {"weak zone of control", [](MoveBoard& b) {
             b.engine.SetOptions(kDefaultRules | kRuleWeakZoc);
             b.Put(3, 2, b.ob.rifles, Direction::Down);
         }, true},
        {"zone of control in a friendly hex", [](MoveBoard& b) {
             b.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
             b.Put(3, 2, b.ob.rifles, Direction::Down);
             // A friendly counter in (3, 3) lifts the enemy zone from that hex.
             b.Put(3, 3, b.ob.colonel);
         }, true},
        {"Blocked", [](MoveBoard& b) { b.engine.SetTerrain(3, 3, TerrainBlocked); }, false},
        {"creek", [](MoveBoard& b) { b.engine.AddSide(3, 4, Direction::Up, HexsideCreek); }, false},
        {"creek crossed by a road, in line",
         [](MoveBoard& b) {
             b.engine.AddSide(3, 4, Direction::Up, HexsideCreek);
             // A road over the creek opens the hexside only to a group in column, as the next row
             // shows.
             b.engine.AddSide(3, 4, Direction::Up, HexsideRoad);
         },
         false},
        {"creek crossed by a road, in column",
         [](MoveBoard& b) {
             b.engine.Stack(3, 4).Head()->data.SetFlags(kColumn);
             b.engine.AddSide(3, 4, Direction::Up, HexsideCreek);
             b.engine.AddSide(3, 4, Direction::Up, HexsideRoad);
         },
         true},
        {"Water without a bridge", [](MoveBoard& b) { b.engine.SetTerrain(3, 3, TerrainWater); }, false},
        {"bridge in column",
         [](MoveBoard& b) {
             b.engine.Stack(3, 4).Head()->data.SetFlags(kColumn);
             b.engine.SetTerrain(3, 3, TerrainWater);
             // A bridge of 200 takes the group in column across Water.
             b.engine.SetBridge(3, 3, Bridge{Direction::Down, 200});
         },
         true},
        {"guns into Marsh",
         [](MoveBoard& b) {
             b.Put(3, 4, b.ob.battery, Direction::Up, kColumn);
             b.engine.SetTerrain(3, 3, TerrainMarsh);
         },
         false},
        {"overstacked", [](MoveBoard& b) { b.Put(3, 3, b.ob.foot2).strength = 601; }, false},
        {"stacked to the limit", [](MoveBoard& b) { b.Put(3, 3, b.ob.foot2).strength = 600; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveBoard board;
        board.Put(3, 4, board.ob.foot1); // 400 men
        c.setup(board);
        std::vector<int> group = Positions(board.engine.Stack(3, 4).Length());
        EXPECT_EQ(board.engine.IsRetreatHex(3, 4, 3, 3, group.data(), static_cast<int>(group.size()), 0), c.allowed);
    }
}

// Only Down is open, and the rifles at (3, 1) make the retreat happen. The unlimbered battery
// cannot leave and is eliminated. The foot and the mounted horse reach (3, 5), leaving count 2.
TEST(Retreats, UnlimberedGunsCannotLeaveAndTheRestFallsBack)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 4, board.ob.battery);                       // unlimbered: stays and is lost
    board.Put(3, 4, board.ob.horse, Direction::Up, kColumn); // mounted
    board.Put(3, 1, board.ob.rifles, Direction::Down);
    BlockAround(e, Only(Direction::Down));
    e.SetAmmo(0, 60);
    const Retreated result = RetreatAll(board);
    EXPECT_EQ(result.report, "Units that could not leave hex and were eliminated:\nBattery A\n");
    EXPECT_EQ(result.hex, HexCoor(3, 5));
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(StackItems(e, 3, 5), (std::vector<const Item*>{board.ob.foot1, board.ob.horse}));
    EXPECT_TRUE(e.Stack(3, 4).IsEmpty());
    EXPECT_EQ(e.Dead().Length(), 1);
    EXPECT_EQ(e.Ammo(0), 0); // 60 for 6 guns, per gun: the battery's share is all of it
}

// In the first board the rifles at (3, 2) face Down, so their zone covers (3, 3) but not (3, 4).
// The group may stay put, with an empty report. In the second board the rifles stand in (3, 3)
// itself, so (3, 4) lies in their zone. The trapped stack is eliminated and its colonel is
// recorded as captured.
TEST(Retreats, NoHexOutsideAZoneOfControlStaysInsideOneIsEliminated)
{
    MoveBoard board;
    board.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 2, board.ob.rifles, Direction::Down);
    BlockAround(board.engine, Only(Direction::Up)); // the only way leads into the enemy's zone
    Retreated result = RetreatAll(board);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(result.hex, HexCoor(3, 4));
    EXPECT_EQ(board.engine.Stack(3, 4).Length(), 1);

    MoveBoard trapped;
    trapped.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
    trapped.Put(3, 4, trapped.ob.foot1);
    trapped.Put(3, 4, trapped.ob.colonel);
    trapped.Put(3, 3, trapped.ob.rifles, Direction::Down);
    BlockAround(trapped.engine, Only(Direction::Up));
    result = RetreatAll(trapped);
    EXPECT_EQ(result.report, "Units that could not retreat out of ZOC and were eliminated:\n1st Foot\nCol. Baker\n");
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(trapped.engine.Stack(3, 4).IsEmpty());
    ASSERT_EQ(trapped.engine.FallenLeaders().Length(), 1);
    EXPECT_EQ(trapped.engine.FallenLeaders().Head()->data.kind, kLeaderCaptured);
}

// On a 12 x 12 map the rifles at (10, 10) are 7 or more hexes away, and RetreatHex finds no
// retreat. Rifles within 6 hexes make one.
TEST(Retreats, NoEnemyWithinSixHexesMeansNoRetreat)
{
    MoveBoard board(PlayData(), 12, 12);
    board.Put(3, 4, board.ob.foot1);
    board.Put(10, 10, board.ob.rifles);
    ASSERT_GE(HexDistance(3, 4, 10, 10), 7);
    std::vector<int> one = {1};
    EXPECT_TRUE(board.engine.RetreatHex(3, 4, one.data(), 1, false).IsNone());
    board.Put(7, 7, board.ob.rifles);
    ASSERT_LT(HexDistance(3, 4, 7, 7), 7);
    EXPECT_FALSE(board.engine.RetreatHex(3, 4, one.data(), 1, false).IsNone());
}

// The limit is 700. The group of 400 + 300 meets 50 men already in (3, 5), making 750. Partial
// retreats shed 50 men, so (3, 5) holds 700, and those 50 are counted as infantry losses for side
// 0. Count drops from 3 to 2.
TEST(Retreats, PartialRetreatsShedMenUntilTheGroupFits)
{
    SetClockSeedForTesting(1234u << 16);
    MoveBoard board(PlayData().Set("stacking", "700 6"));
    Retreat& e = board.engine;
    e.SetOptions(kDefaultRules | kRulePartialRetreats);
    board.Put(3, 4, board.ob.foot1); // 400
    board.Put(3, 4, board.ob.foot2); // 300
    board.Put(3, 4, board.ob.foot3); // 200: beyond the stacking limit, stays behind
    board.Put(3, 5, board.ob.foot4).strength = 50;
    board.Put(3, 1, board.ob.rifles, Direction::Down);
    BlockAround(e, Only(Direction::Down));
    std::vector<int> group = Positions(3);
    int count = 3;
    HexCoor hex(3, 4);
    const std::string report = e.RetreatUnits(hex, group.data(), count, 1).Text();
    EXPECT_EQ(report, "50 lost due to overstacking or ZOC\n\n");
    EXPECT_EQ(hex, HexCoor(3, 5));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(e.StackStrength(3, 5, false), 700);
    EXPECT_EQ(StackItems(e, 3, 4), std::vector<const Item*>{board.ob.foot3});
    EXPECT_EQ(e.Losses(kLossInfantry, 0), 50);

    // Without the rule the group stays.
    MoveBoard whole(PlayData().Set("stacking", "700 6"));
    // Without the rule, 400 + 301 = 701 exceeds 700 and the whole group stays in (3, 4).
    whole.engine.SetOptions(kDefaultRules & ~kRulePartialRetreats);
    whole.Put(3, 4, whole.ob.foot1);
    whole.Put(3, 5, whole.ob.foot4).strength = 301;
    whole.Put(3, 1, whole.ob.rifles, Direction::Down);
    BlockAround(whole.engine, Only(Direction::Down));
    EXPECT_EQ(RetreatAll(whole).hex, HexCoor(3, 4));
    SetClockSeedForTesting(std::nullopt);
}

// (3, 5) already holds the full 700, so both of the 2 men must be shed. The unit is eliminated,
// named in the report, and added to Dead.
TEST(Retreats, ShedUnitsThatReachNoMenAreNamed)
{
    SetClockSeedForTesting(99u << 16);
    MoveBoard board(PlayData().Set("stacking", "700 6"));
    Retreat& e = board.engine;
    e.SetOptions(kDefaultRules | kRulePartialRetreats);
    board.Put(3, 4, board.ob.foot1).strength = 2;
    board.Put(3, 5, board.ob.foot4).strength = 700;
    board.Put(3, 1, board.ob.rifles, Direction::Down);
    BlockAround(e, Only(Direction::Down));
    const Retreated result = RetreatAll(board);
    // Both men are shed; the second empties the group, which counts one man more.
    EXPECT_EQ(result.report,
              "Units that could not retreat due to overstacking and were eliminated:\n1st Foot\n"
              "2 lost due to overstacking or ZOC\n\n");
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(e.Dead().Length(), 1);
    SetClockSeedForTesting(std::nullopt);
}

// With "Partial Retreats" men are shed only while stacking keeps the group
// in. Hemmed in by impassable ground it stays whole, wherever the enemy is; in
// the enemy's zone of control it is eliminated, and the report says so.
TEST(Retreats, PartialRetreatsShedNoMenWhereStackingIsNotWhatBlocks)
{
    // BlockAround with an empty set closes all six neighbours. Only the zone case reopens (3, 3),
    // where its rifles stand, so they are adjacent to the 5-man group.
    const struct {
        const char* what;
        HexCoor enemy;
        bool zoc;
        const char* report;
        int menLeft;
    } cases[] = {
        {"no enemy within six hexes", HexCoor(10, 10), false, "", 5},
        {"enemy near, outside the zone", HexCoor(3, 1), false, "", 5},
        {"in the enemy's zone of control", HexCoor(3, 3), true,
         "Units that could not retreat out of ZOC and were eliminated:\n1st Foot\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MoveBoard board(PlayData(), 12, 12);
        Retreat& e = board.engine;
        e.SetOptions((kDefaultRules | kRulePartialRetreats) & ~kRuleWeakZoc);
        board.Put(3, 4, board.ob.foot1).strength = 5;
        board.Put(c.enemy.column, c.enemy.row, board.ob.rifles, Direction::Down);
        BlockAround(e, DirectionSet());
        if (c.zoc)
            e.SetTerrain(3, 3, TerrainClear);
        ASSERT_EQ(e.InEnemyZoc(3, 4, 0), c.zoc);
        const Retreated result = RetreatAll(board);
        EXPECT_EQ(result.report, c.report);
        EXPECT_EQ(result.hex, HexCoor(3, 4));
        EXPECT_EQ(e.StackStrength(3, 4, false), c.menLeft);
        // Losses are checked only where the group was not eliminated.
        if (!c.zoc) {
            EXPECT_EQ(e.Losses(kLossInfantry, 0), 0);
        }
    }
}

// With gun capture on, the retreat into (3, 5) takes the limbered Union battery. Its counter stays
// in the hex as kUncrewed | kOverrun.
TEST(Retreats, AGroupFallingBackOntoLimberedGunsTakesThem)
{
    // The Confederate rifles, beaten in the Union's turn, have only their rear
    // open, where a Union battery stands limbered.
    MoveBoard board;
    Retreat& e = board.engine;
    e.SetOptions(kDefaultRules | kRuleGunCapture);
    board.Put(3, 4, board.ob.rifles, Direction::Up);
    board.Put(3, 3, board.ob.foot1, Direction::Down);
    board.Put(3, 5, board.ob.battery, Direction::Up, kColumn); // 6 guns
    BlockAround(e, Only(Direction::Down));
    // BlockAround also closed (3, 3), where the Union foot stands, so that hex is set back to
    // Clear.
    e.SetTerrain(3, 3, TerrainClear);
    e.SetAmmo(0, 60);
    e.SetAmmo(1, 5);
    const Retreated result = RetreatAll(board);
    EXPECT_EQ(result.hex, HexCoor(3, 5));
    EXPECT_EQ(StackItems(e, 3, 5), (std::vector<const Item*>{board.ob.rifles, board.ob.battery}));
    EXPECT_EQ(e.Stack(3, 5).GetAt(2)->data.flags, static_cast<uint32_t>(kUncrewed | kOverrun));
    // Per gun, the battery's six shares go from its owner to its captor.
    EXPECT_EQ(e.Ammo(0), 0);
    EXPECT_EQ(e.Ammo(1), 65);
}

TEST(Retreats, ARetreatOntoABridgePutsTheGroupInColumn)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(3, 4, board.ob.foot1);
    board.Put(3, 1, board.ob.rifles, Direction::Down);
    BlockAround(e, Only(Direction::Down));
    e.SetBridge(3, 5, Bridge{Direction::Down, 200}); // a bridge on dry ground, over a ravine
    const Retreated result = RetreatAll(board);
    EXPECT_EQ(result.hex, HexCoor(3, 5));
    EXPECT_TRUE(e.Stack(3, 5).Head()->data.HasFlags(kColumn));
}

// Over 16 clock seeds, a RandomSC seeded the same way predicts each pick. Down's (3, 5) wins when
// the first fraction is under one half. Both rows must occur.
TEST(Retreats, TiesAreBrokenByTheClockSeededChooser)
{
    // Two empty neighbours with nothing near either: equal scores.
    std::set<int> picked;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        SetClockSeedForTesting(seed << 16);
        MoveBoard board;
        DirectionSet two;
        two.Add(Direction::Up);
        two.Add(Direction::Down);
        const HexCoor chosen = board.engine.ChooseRetreatHex(3, 4, 0, two);
        RandomSC draw(seed << 16);
        EXPECT_EQ(chosen, 1.0 / 2 > draw.Fraction() ? HexCoor(3, 5) : HexCoor(3, 3)) << seed;
        picked.insert(chosen.row);
    }
    EXPECT_EQ(picked.size(), 2u);
    SetClockSeedForTesting(std::nullopt);

    // A better score wins whatever the draw: friends within 7 of the lower hex only.
    MoveBoard board(PlayData(), 16, 16);
    board.Put(3, 12, board.ob.foot2);
    DirectionSet two;
    two.Add(Direction::Up);
    two.Add(Direction::Down);
    EXPECT_EQ(board.engine.ChooseRetreatHex(3, 4, 0, two), HexCoor(3, 5));
    // With no direction offered, no hex is chosen.
    EXPECT_TRUE(board.engine.ChooseRetreatHex(3, 4, 0, DirectionSet()).IsNone());
}

// From (3, 3) with a range of 7, the brigade's foot at (2, 2) and (4, 4) average to (3, 3). The
// army adds (5, 5): 11 / 3 = 3 by integer division. With the last argument 1, leaders are used
// instead, so the general's (1, 1) is the centre. A range of 0 finds nothing.
TEST(Retreats, FormationCentre)
{
    MoveBoard board;
    Retreat& e = board.engine;
    board.Put(2, 2, board.ob.foot2);
    board.Put(4, 4, board.ob.foot3);
    board.Put(5, 5, board.ob.foot4); // another brigade
    board.Put(1, 1, board.ob.general);
    EXPECT_EQ(e.FormationCentre(3, 3, 7, board.ob.brigade, 0), HexCoor(3, 3));
    EXPECT_EQ(e.FormationCentre(3, 3, 7, board.ob.army, 0), HexCoor((2 + 4 + 5) / 3, (2 + 4 + 5) / 3));
    // Leaders of armies, corps and divisions: a brigade lies below the army.
    EXPECT_EQ(e.FormationCentre(3, 3, 7, board.ob.brigade, 1), HexCoor(1, 1));
    EXPECT_EQ(e.FormationCentre(3, 3, 7, board.ob.brigade2, 1), HexCoor(1, 1));
    EXPECT_TRUE(e.FormationCentre(3, 3, 7, board.ob.enemyArmy, 1).IsNone());
    EXPECT_TRUE(e.FormationCentre(3, 3, 0, board.ob.brigade, 0).IsNone());
}

} // namespace
