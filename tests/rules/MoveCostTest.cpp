/*
 * Checks the movement-point rules of the Retreat engine. It covers the cost of one step for each
 * mover class over terrain, hexsides, roads, elevation, works and weather, and the special rates
 * for leaders, boats, embarked units, rear moves and unlimbered guns. It also covers the one-step
 * rule and the micropather graph calls the path solver makes. Each test builds its own MoveBoard,
 * so terrain and options set in one never reach another. In the tables an expected cost of 0 marks
 * a refused step.
 */
#include "MoveTestSupport.h"

#include "model/Misc.h"

namespace
{

// Costs of one step from (3, 4) Up to (3, 3) for each mover class.
struct Costs {
    // line is foot1 without flags, column is foot1 with kColumn, cavalry and guns are the horse
    // and battery with kColumn, and wagons is the wagon without flags, as in StepCosts. The
    // defaulted == lets one EXPECT_EQ compare a whole row.
    int line, column, cavalry, guns, wagons;
    friend bool operator==(const Costs&, const Costs&) = default;
};

// Lets gtest print both rows, in field order, when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Costs& c)
{
    return out << "{" << c.line << ", " << c.column << ", " << c.cavalry << ", " << c.guns << ", " << c.wagons << "}";
}

// Every counter faces Up, the step's own direction, so no rear-move charge enters these costs.
// nonLeaders goes straight to StepCost, and the table uses 2 to switch road movement off.
Costs StepCosts(MoveBoard& board, int nonLeaders)
{
    const SmallOB& ob = board.ob;
    auto cost = [&](Item* item, uint32_t flags) {
        return board.engine.StepCost(MakeCounter(item, Direction::Up, flags), 3, 4, Direction::Up, nonLeaders, false);
    };
    return {cost(ob.foot1, 0), cost(ob.foot1, kColumn), cost(ob.horse, kColumn), cost(ob.battery, kColumn),
            cost(ob.wagon, 0)};
}

TEST(MoveCosts, StepCostPerMoverClassOverTerrainFeaturesRoadsAndElevation)
{
    // Up from (3, 4) is (3, 3). Every ground setup names these two hexes directly, setting a
    // hexside from either end: the Up side of the near hex or the Down side of the far one.
    const HexCoor from(3, 4), to(3, 3);
    struct Case {
        const char* what;
        std::function<void(Retreat&)> ground;
        int nonLeaders;
        Costs costs;
    } cases[] = {
        {"Clear", nullptr, 1, {1, 1, 1, 2, 2}},
        {"Forest", [&](Retreat& e) { e.SetTerrain(3, 3, TerrainForest); }, 1, {2, 2, 3, 4, 5}},
        {"Marsh: no guns or wagons", [&](Retreat& e) { e.SetTerrain(3, 3, TerrainMarsh); }, 1, {3, 4, 5, 0, 0}},
        {"out of Marsh", [&](Retreat& e) { e.SetTerrain(3, 4, TerrainMarsh); }, 1, {1, 1, 1, 0, 0}},
        {"Blocked", [&](Retreat& e) { e.SetTerrain(3, 3, TerrainBlocked); }, 1, {0, 0, 0, 0, 0}},
        {"Fence", [&](Retreat& e) { e.AddSide(3, 4, Direction::Up, HexsideFence); }, 1, {2, 2, 3, 4, 4}},
        {"Stream", [&](Retreat& e) { e.AddSide(3, 4, Direction::Up, HexsideStream); }, 1, {3, 3, 4, 6, 6}},
        {"Creek", [&](Retreat& e) { e.AddSide(3, 4, Direction::Up, HexsideCreek); }, 1, {0, 0, 0, 0, 0}},
        {"Embank on the mover's side", [&](Retreat& e) { e.AddSide(3, 4, Direction::Up, HexsideEmbank); }, 1,
         {3, 3, 4, 6, 6}},
        {"Embank on the far side: half", [&](Retreat& e) { e.AddSide(3, 3, Direction::Down, HexsideEmbank); }, 1,
         {2, 2, 2, 4, 4}},
        {"Cut on the far side: an obstacle", [&](Retreat& e) { e.AddSide(3, 3, Direction::Down, HexsideCut); }, 1,
         {0, 0, 0, 0, 0}},
        {"Road into Forest", [&](Retreat& e) {
             // Line foot still pays the Forest 2, while the other four classes move at the road
             // rate of 1.
             e.SetTerrain(3, 3, TerrainForest);
             e.AddSide(3, 4, Direction::Up, HexsideRoad);
         }, 1, {2, 1, 1, 1, 1}},
        {"Trail into Forest", [&](Retreat& e) {
             e.SetTerrain(3, 3, TerrainForest);
             // Guns and wagons pay 2, as on Clear, so a trail is no road for them.
             e.AddSide(3, 4, Direction::Up, HexsideTrail);
         }, 1, {2, 1, 1, 2, 2}},
        {"Road taken by two units: no road movement", [&](Retreat& e) {
             e.SetTerrain(3, 3, TerrainForest);
             e.AddSide(3, 4, Direction::Up, HexsideRoad);
         }, 2, {2, 2, 3, 4, 5}},
        {"Road across a Creek", [&](Retreat& e) {
             // The road carries every class but line foot over the Creek at 1; line stays refused,
             // as in the Creek row.
             e.AddSide(3, 4, Direction::Up, HexsideCreek);
             e.AddSide(3, 4, Direction::Up, HexsideRoad);
         }, 1, {0, 1, 1, 1, 1}},
        {"bridge over Water, no road", [&](Retreat& e) {
             e.SetTerrain(3, 3, TerrainWater);
             e.SetBridge(3, 3, Bridge{Direction::Down, 200});
         }, 1, {0, 1, 1, 1, 1}},
        {"ford", [&](Retreat& e) {
             e.SetTerrain(3, 3, TerrainWater);
             // Trail sides on both sides of the water hex act as a ford. The non-line costs equal
             // the Stream row, and line foot is refused.
             e.AddSide(3, 3, Direction::Up, HexsideTrail);
             e.AddSide(3, 3, Direction::Down, HexsideTrail);
         }, 1, {0, 3, 4, 6, 6}},
        {"climb of 3", [&](Retreat& e) { e.SetLevel(3, 3, 3); }, 1, {4, 4, 7, 8, 8}},
        {"descent of 3", [&](Retreat& e) { e.SetLevel(3, 4, 3); }, 1, {2, 2, 4, 5, 5}},
        {"abatis", [&](Retreat& e) { e.AddHexFlags(3, 3, kHexAbatis); }, 1, {4, 4, 4, 5, 5}},
        {"abatis and trench: the abatis counts", [&](Retreat& e) { e.AddHexFlags(3, 3, kHexAbatis | kHexTrench); },
         1, {4, 4, 4, 5, 5}},
        {"trench", [&](Retreat& e) { e.AddHexFlags(3, 3, kHexTrench); }, 1, {3, 3, 3, 4, 4}},
        {"breastworks facing the step", [&](Retreat& e) { e.AddBreastworks(3, 4, DirectionSet(Direction::Up)); }, 1,
         {3, 3, 3, 4, 4}},
        {"breastworks of the far hex", [&](Retreat& e) { e.AddBreastworks(3, 3, DirectionSet(Direction::Down)); },
         1, {3, 3, 3, 4, 4}},
        {"heavy rain raises every cost but road moves", [&](Retreat& e) {
             // nonLeaders 2 takes the trail away, so each class pays one more than on Clear (1, 1,
             // 1, 2, 2).
             e.SetWeather(1);
             e.AddSide(3, 4, Direction::Up, HexsideTrail);
         }, 2, {2, 2, 2, 3, 3}},
        {"heavy rain on a road", [&](Retreat& e) {
             e.SetWeather(1);
             e.AddSide(3, 4, Direction::Up, HexsideRoad);
         }, 1, {2, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh board per case keeps one case's ground out of the next.
        MoveBoard board;
        // If the neighbour were not (3, 3), every setup would miss the step, so ASSERT stops the
        // whole test.
        ASSERT_EQ(board.Next(from, Direction::Up), to);
        if (c.ground)
            c.ground(board.engine);
        EXPECT_EQ(StepCosts(board, c.nonLeaders), c.costs);
    }
}

TEST(MoveCosts, LeadersBoatsEmbarkedUnitsAndTheFrontArc)
{
    MoveBoard board;
    Retreat& e = board.engine;
    e.SetTerrain(3, 3, TerrainForest);
    const SmallOB& ob = board.ob;
    // nonLeaders is 0 because the leader moves alone. In column the colonel pays 3, the cavalry
    // Forest rate of the first table.
    EXPECT_EQ(e.StepCost(MakeCounter(ob.colonel), 3, 4, Direction::Up, 0, false), 2);          // on foot: column
    EXPECT_EQ(e.StepCost(MakeCounter(ob.colonel, Direction::Up, kColumn), 3, 4, Direction::Up, 0, false), 3);
    EXPECT_EQ(e.StepCost(MakeCounter(ob.flotilla), 3, 4, Direction::Up, 1, false), 1);
    EXPECT_EQ(e.StepCost(MakeCounter(ob.horse), 3, 4, Direction::Up, 1, false), 2);            // dismounted: line
    // Line units pay the rear move outside their front arc, and one more with skirmishers out.
    EXPECT_EQ(e.StepCost(MakeCounter(ob.foot1, Direction::Down), 3, 4, Direction::Up, 1, false), 2 + 5);
    // With no rear charge, skirmishers out add 1 to the line cost of 2.
    EXPECT_EQ(e.StepCost(MakeCounter(ob.foot1, Direction::Up, kSkirmishers), 3, 4, Direction::Up, 1, false), 3);
    // The same backward step in column pays only the column Forest rate.
    EXPECT_EQ(e.StepCost(MakeCounter(ob.foot1, Direction::Down, kColumn), 3, 4, Direction::Up, 1, false), 2);
    // Embarked units entering Water pay a quarter of their allowance.
    e.SetTerrain(3, 3, TerrainWater);
    EXPECT_EQ(e.StepCost(MakeCounter(ob.horse, Direction::Up, kColumn | kEmbarked), 3, 4, Direction::Up, 1, true), 3);
}

TEST(MoveCosts, UnlimberedGunsOnlyStepStraightBackOverLevelOpenGround)
{
    MoveBoard board;
    Retreat& e = board.engine;
    const Counter gun = MakeCounter(board.ob.battery, Direction::Up);
    EXPECT_EQ(e.StepCost(gun, 3, 4, Direction::Down, 1, false), 8); // the whole allowance
    // Forward and sideways steps are refused outright.
    EXPECT_EQ(e.StepCost(gun, 3, 4, Direction::Up, 1, false), 0);
    EXPECT_EQ(e.StepCost(gun, 3, 4, Direction::DownLeft, 1, false), 0);
    // An uphill step, a Field hex, or kRuleGunRearMove off each refuses the straight-back step.
    // Each change is undone before the next check.
    e.SetLevel(3, 5, 1);
    EXPECT_EQ(e.StepCost(gun, 3, 4, Direction::Down, 1, false), 0); // uphill
    e.SetLevel(3, 5, 0);
    e.SetTerrain(3, 5, TerrainField);
    EXPECT_EQ(e.StepCost(gun, 3, 4, Direction::Down, 1, false), 0);
    e.SetTerrain(3, 5, TerrainClear);
    e.SetOptions(kDefaultRules & ~kRuleGunRearMove);
    EXPECT_EQ(e.StepCost(gun, 3, 4, Direction::Down, 1, false), 0);

    // The step itself: the gun has spent everything and is disrupted.
    e.SetOptions(kDefaultRules);
    board.Put(3, 4, board.ob.battery);
    EXPECT_EQ(board.Step(3, 4, 3, 5), "");
    // The 8 points spent match the StepCost found for this step above.
    const Counter& moved = e.Stack(3, 5).Head()->data;
    EXPECT_EQ(moved.movement, 8);
    EXPECT_TRUE(moved.HasFlags(kMovedUnlimbered));
    EXPECT_TRUE(moved.HasFlags(kDisrupted));
    EXPECT_EQ(moved.facing, Direction(Direction::Up)); // it keeps facing the enemy
}

TEST(MoveCosts, AUnitThatHasNotMovedMayAlwaysTakeOneStep)
{
    // The first Marsh step, 3 for line foot, is granted because the unit has not moved. movement
    // then holds the 3 points spent, and the second Marsh step is refused.
    MoveBoard board(PlayData().Set("allowances", "2 12 8 8"));
    board.engine.SetTerrain(3, 3, TerrainMarsh);
    board.engine.SetTerrain(3, 2, TerrainMarsh);
    board.Put(3, 4, board.ob.foot1);
    EXPECT_EQ(board.Step(3, 4, 3, 3), "");
    EXPECT_EQ(board.engine.Stack(3, 3).Head()->data.movement, 3);
    EXPECT_EQ(board.Step(3, 3, 3, 2), "Movement allowance exceeded");
}

TEST(MoveCosts, ColumnMinCostAndDefensiveTerrain)
{
    MoveBoard board;
    Retreat& e = board.engine;
    e.SetTerrain(3, 3, TerrainMarsh);
    // 4 is the column Marsh rate of the first table; a trail on the hex's Down side brings it to
    // 1.
    EXPECT_EQ(e.ColumnMinCost(3, 3), 4);
    e.AddSide(3, 3, Direction::Down, HexsideTrail);
    EXPECT_EQ(e.ColumnMinCost(3, 3), 1);
    EXPECT_FALSE(e.HasDefensiveTerrain(3, 3)); // Marsh flags 1 only
    e.SetTerrain(3, 3, TerrainRough);           // flag 2
    EXPECT_TRUE(e.HasDefensiveTerrain(3, 3));
    EXPECT_FALSE(e.HasDefensiveTerrain(1, 1));
    e.AddHexFlags(1, 1, kHexTrench);
    EXPECT_TRUE(e.HasDefensiveTerrain(1, 1));
}

TEST(MoveCosts, AdjacentCostInACornerListsThreeNeighboursWithImpassableStepsAtTheLargestFloat)
{
    MoveBoard board;
    Retreat& e = board.engine;
    // States count hexes row by row on an 8-wide board, so (1, 1) is 9 and (0, 1) is 8. The step
    // into (1, 0) costs 0 and comes back as FLT_BIG. (1, 1) costs 2 + 1 + 1 = 4, and (0, 1) costs
    // 2 + 0 + 1 = 3.
    board.engine.pathCost = [](int, int, int x2, int y2) { return x2 == 1 && y2 == 0 ? 0 : 2 + x2 + y2; };
    micropather::MPVector<micropather::StateCost> adjacent;
    e.AdjacentCost(0, &adjacent);
    ASSERT_EQ(adjacent.size(), 3u);
    // From (0, 0) in direction order: Up-Right (1, 0), Down-Right (1, 1), Down (0, 1).
    std::vector<std::pair<uint32_t, float>> got;
    for (const auto& step : adjacent)
        got.emplace_back(step.state, step.cost);
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, float>>{{1, micropather::FLT_BIG}, {9, 4.0f}, {8, 3.0f}}));
    EXPECT_EQ(micropather::FLT_BIG, 3.4028235e38f);
    // The heuristic is the plain hex distance, here from (0, 0) to (7, 7).
    EXPECT_EQ(e.LeastCostEstimate(0, 7 * 8 + 7), static_cast<float>(HexDistance(0, 0, 7, 7)));
}

TEST(MoveCosts, SolverOverTheTestPathCostFindsTheCheapestPath)
{
    MoveBoard board;
    Retreat& e = board.engine;
    // Every step costs 1 except into column 3, which is a wall but for row 6.
    board.engine.pathCost = [](int, int, int x2, int y2) { return x2 == 3 && y2 != 6 ? 0 : 1; };
    // 64 states cover the 8 by 8 board, 6 is a hex's neighbour count, and caching is off.
    micropather::MicroPather solver(&e, 64, 6, false);
    micropather::MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(solver.Solve(2 * 8 + 1, 2 * 8 + 5, &path, &cost, 0), micropather::MicroPather::Solved);
    bool throughGap = false;
    for (uint32_t state : path)
        throughGap = throughGap || state == 6 * 8 + 3;
    EXPECT_TRUE(throughGap);
    // Each step costs 1, so the cost is the node count less the start.
    EXPECT_EQ(cost, static_cast<float>(path.size() - 1));
    EXPECT_GE(path.size(), 9u);
}

} // namespace
