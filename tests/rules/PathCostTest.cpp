// The step costs the path searches read: the counter's own cost, and the
// zone-of-control and stacking policies on top of it.

#include "MoveTestSupport.h"

namespace
{

// Calls CounterStepCost directly for the foot counter in column, stepping from (3, 4) to its
// neighbour (3, 3). A result of 0 means the step is refused, so each terrain change is followed by
// the cost it must now give.
TEST(PathCosts, CounterStepCostOverLandWaterAndBoats)
{
    MoveBoard board;
    Retreat& e = board.engine;
    const Counter foot = MakeCounter(board.ob.foot1, Direction::Up, kColumn);
    EXPECT_EQ(e.CounterStepCost(foot, 3, 4, 3, 3, 1, false, 1), 1);
    EXPECT_EQ(e.CounterStepCost(foot, 3, 4, 3, 2, 1, false, 1), 0); // not a neighbour
    e.SetTerrain(3, 3, TerrainBlocked);
    EXPECT_EQ(e.CounterStepCost(foot, 3, 4, 3, 3, 1, false, 1), 0);
    e.SetTerrain(3, 3, TerrainWater);
    EXPECT_EQ(e.CounterStepCost(foot, 3, 4, 3, 3, 1, false, 1), 0);
    // The bridge over the Water hex carries 60. The last argument is weighed against it: 50
    // crosses at the column cost of 1, while 100 is refused.
    e.SetBridge(3, 3, Bridge{Direction::Up, 60});
    EXPECT_EQ(e.CounterStepCost(foot, 3, 4, 3, 3, 1, false, 50), 1);  // the column Trail cost
    EXPECT_EQ(e.CounterStepCost(foot, 3, 4, 3, 3, 1, false, 100), 0); // too heavy for the bridge
    // Embarked units go by water as they go by land.
    EXPECT_EQ(e.CounterStepCost(MakeCounter(board.ob.foot1, Direction::Up, kColumn | kEmbarked), 3, 4, 3, 3, 1, true, 100),
              6 / 4);
    // The flotilla's step into the Water hex (3, 3) costs 0 while (3, 4) is dry ground. Once (3,
    // 4) is Water as well, the same step costs 1.
    const Counter boat = MakeCounter(board.ob.flotilla);
    EXPECT_EQ(e.CounterStepCost(boat, 3, 4, 3, 3, 1, false, 1), 0);
    e.SetTerrain(3, 4, TerrainWater);
    EXPECT_EQ(e.CounterStepCost(boat, 3, 4, 3, 3, 1, false, 1), 1);
}

// Each row prices a step from (3, 4) into (3, 3) through PathStepCost, where 0 again means
// refused. The nonLeaders argument is 0 only in the computer-leaders row.
TEST(PathCosts, ZoneOfControlAndEnemyPolicies)
{
    struct Case {
        const char* what;
        std::function<void(MoveBoard&)> setup;
        int nonLeaders;
        bool destination, ignoreZoc;
        int cost;
    } cases[] = {
        {"open ground", [](MoveBoard&) {}, 1, false, false, 1},
        {"an enemy the side sees", [](MoveBoard& b) { b.Put(3, 3, b.ob.rifles); }, 1, true, false, 0},
        {"an enemy the computer sees", [](MoveBoard& b) {
             b.Put(3, 3, b.ob.rifles);
             // Side 0 under aiMode 1 gets cost 1 for the same enemy-held goal that a player's
             // search is refused.
             b.engine.aiMode[0] = 1;
         }, 1, true, false, 1},
        {"an abandoned enemy gun", [](MoveBoard& b) { b.Put(3, 3, b.ob.enemyBattery, Direction::Up, kSpiked); }, 1,
         true, false, 1},
        {"from zone to zone", [](MoveBoard& b) {
             b.engine.SetOptions(kDefaultRules & ~kRuleWeakZoc);
             b.Put(4, 3, b.ob.rifles, Direction::DownLeft);
             // The stub reports every hex unoccupied. With weak zones off, the step from zone to
             // zone is still refused even with ignoreZoc set.
             b.engine.occupied = [](int, int) { return false; };
         }, 1, true, true, 0},
        {"into a known zone on the way", [](MoveBoard& b) { b.Put(3, 2, b.ob.rifles, Direction::Down); }, 1, false,
         false, 0},
        {"into a known zone at the destination", [](MoveBoard& b) { b.Put(3, 2, b.ob.rifles, Direction::Down); }, 1,
         true, false, 1},
        {"into a known zone, zones ignored", [](MoveBoard& b) { b.Put(3, 2, b.ob.rifles, Direction::Down); }, 1,
         false, true, 1},
        {"computer units into a known zone", [](MoveBoard& b) {
             b.Put(3, 2, b.ob.rifles, Direction::Down);
             b.engine.aiMode[0] = 2;
         }, 1, false, false, 1},
        {"computer leaders into a known zone", [](MoveBoard& b) {
             b.Put(3, 2, b.ob.rifles, Direction::Down);
             b.engine.aiMode[0] = 2;
         }, 0, true, false, 0},
    };
    // Each case gets a fresh board, so no setup leaks into the next. The foot counter is only
    // made, not placed, so (3, 4) holds none of its own counters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveBoard board;
        c.setup(board);
        const Counter foot = MakeCounter(board.ob.foot1, Direction::Up, kColumn);
        // The goal (3, 1) lies past (3, 3) in the same column. In those rows (3, 3) is priced as a
        // hex passed on the way.
        const HexCoor goal = c.destination ? HexCoor(3, 3) : HexCoor(3, 1);
        EXPECT_EQ(board.engine.PathStepCost(foot, 3, 4, 3, 3, goal.column, goal.row, c.nonLeaders, false, 1,
                                            c.ignoreZoc),
                  c.cost);
    }
}

// The data's stacking limit is 1000, and 300 men already stand in (3, 3). A move of 700 fills the
// hex exactly, while 701 is refused unless (3, 3) is the destination and zones are not ignored.
TEST(PathCosts, StackingPolicies)
{
    MoveBoard board(PlayData().Set("stacking", "1000 6"));
    TestEngine<Retreat>& e = board.engine;
    board.Put(3, 3, board.ob.foot2); // 300
    const Counter foot = MakeCounter(board.ob.foot1, Direction::Up, kColumn);
    const auto cost = [&](int men, bool destination, bool ignoreZoc, bool columnLimit = false) {
        return e.StackedPathStepCost(foot, 3, 4, 3, 3, 3, destination ? 3 : 1, 1, men, columnLimit, false, 1,
                                     ignoreZoc);
    };
    EXPECT_EQ(cost(700, false, false), 1);
    EXPECT_EQ(cost(701, false, false), 0);
    EXPECT_EQ(cost(701, true, false), 1); // the destination is judged by the move itself
    EXPECT_EQ(cost(701, true, true), 0);

    // The computer keeps its infantry stacks below its own limits near the enemy.
    e.aiMode[0] = 1;
    e.aiStackLimit = 50;
    e.aiColumnStackLimit = 80;
    e.aiStackRange = 3;
    e.enemyDistance = [](int, int) { return 3; };
    EXPECT_EQ(cost(200, false, false), 1);
    EXPECT_EQ(cost(201, false, false), 0);
    EXPECT_EQ(cost(500, false, false, true), 1);
    EXPECT_EQ(cost(501, false, false, true), 0);
    e.enemyDistance = [](int, int) { return 4; };
    EXPECT_EQ(cost(600, false, false), 1);

    // Guns near the enemy: three quarters of max stacking.
    board.Put(3, 2, board.ob.battery); // 6 guns, 480 men
    const Counter gun = MakeCounter(board.ob.battery, Direction::Up, kColumn);
    e.enemyDistanceLimit = 5;
    EXPECT_EQ(e.StackedPathStepCost(gun, 3, 3, 3, 2, 3, 0, 1, 270, false, false, 1, false), 2);
    EXPECT_EQ(e.StackedPathStepCost(gun, 3, 3, 3, 2, 3, 0, 1, 271, false, false, 1, false), 0);
}

} // namespace
