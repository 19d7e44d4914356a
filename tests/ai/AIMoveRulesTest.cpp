#include "AIBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <string>

namespace
{

constexpr Direction kAll[] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                              Direction::Down, Direction::DownLeft, Direction::UpLeft};

// ---- Facing ----

TEST(AIMoveFacing, BestGoodAndChosenTowardANearEnemy)
{
    AIBoard board(16, 16);
    AIMove& e = board.E();
    board.Put(11, 6, board.ob.foot4, Direction::Down);
    board.Put(12, 3, board.ob.rifles);
    e.MakeEnemyDistance();
    const HexCoor h(11, 6);
    ASSERT_EQ(e.EnemyDistance(11, 6), 3);
    EXPECT_EQ(e.BestFacing(h), Direction(Direction::UpRight));
    for (Direction d : kAll)
        EXPECT_EQ(e.IsGoodFacing(h, d), d == Direction::UpRight) << d.Name();
    for (Direction f : kAll)
        EXPECT_EQ(e.ChosenFacing(h, f), Direction(Direction::UpRight)) << f.Name();
}

TEST(AIMoveFacing, AnEnemyStraightAheadAndItsFlanksAtOnceIsTheBestFacing)
{
    AIBoard board;
    AIMove& e = board.E();
    // Enemy hexes beside Up (Up-Left and Up-Right neighbours) at distance 0
    // and the neighbour across Up at 1.
    const HexCoor h(5, 6);
    board.Put(h.column, h.row, board.ob.foot1);
    board.Put(Beside(board, h, Direction::UpLeft).column, Beside(board, h, Direction::UpLeft).row,
              board.ob.rifles);
    board.Put(Beside(board, h, Direction::UpRight).column, Beside(board, h, Direction::UpRight).row,
              board.ob.enemyBattery);
    e.MakeEnemyDistance();
    EXPECT_EQ(e.BestFacing(h), Direction(Direction::Up));
}

TEST(AIMoveFacing, FarFromTheEnemyThereIsNoBestAndTwoGoodFacingsAreDrawn)
{
    // Enemies far to the north-west and north-east; the side holds both upper
    // neighbours, so neither counts as a rear hex nearer the enemy.
    AIBoard board(17, 21);
    AIMove& e = board.E();
    board.Put(0, 0, board.ob.rifles);
    board.Put(16, 0, board.ob.rifles);
    const HexCoor h(8, 10);
    const HexCoor upLeft = Beside(board, h, Direction::UpLeft);
    const HexCoor upRight = Beside(board, h, Direction::UpRight);
    board.Put(upLeft.column, upLeft.row, board.ob.foot1);
    board.Put(upRight.column, upRight.row, board.ob.foot2);
    e.MakeEnemyDistance();
    ASSERT_GT(e.EnemyDistance(h.column, h.row), 6);
    EXPECT_FALSE(e.BestFacing(h).IsValid());
    EXPECT_FALSE(e.IsGoodFacing(h, Direction::Down));
    // From Up (good itself, but the rule is asked) the opposite is bad and
    // both neighbours one hexside away are good: a draw of the rules'
    // generator decides, at 0.5 or above the clockwise one.
    ASSERT_TRUE(e.IsGoodFacing(h, Direction::UpLeft));
    ASSERT_TRUE(e.IsGoodFacing(h, Direction::UpRight));
    int clockwise = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        SetRandomSeed(seed);
        const bool right = RandomFraction() >= 0.5;
        SetRandomSeed(seed);
        const Direction chosen = e.ChosenFacing(h, Direction::Up);
        EXPECT_EQ(chosen, Direction(right ? Direction::UpRight : Direction::UpLeft)) << seed;
        clockwise += right;
        // Exactly one draw was taken.
        const double next = RandomFraction();
        SetRandomSeed(seed);
        RandomFraction();
        EXPECT_EQ(RandomFraction(), next);
    }
    EXPECT_GT(clockwise, 0);
    EXPECT_LT(clockwise, 16);
}

TEST(AIMoveFacing, TurningAGroupPicksTheWorkerByHexsides)
{
    for (Direction to : kAll) {
        SCOPED_TRACE(to.Name());
        AIBoard board;
        AIMove& e = board.E();
        board.Put(5, 5, board.ob.foot1, Direction::Up);
        board.Put(5, 5, board.ob.foot2, Direction::Up);
        const int positions[] = {1, 2};
        EXPECT_EQ(e.TurnGroup(HexCoor(5, 5), positions, 2, Direction::Up, to), to != Direction::Up);
        for (const Counter& c : e.Stack(5, 5))
            EXPECT_EQ(c.facing, to);
    }
}

// ---- The alternating sidestep ----

// The waypoint's sidestep for a unit of 400 around a base hex that already
// holds 700 infantry, so that it cannot stand there; sweep order s.
struct SidestepBoard {
    explicit SidestepBoard(int sweep) : board(16, 16)
    {
        AIMove& e = board.E();
        board.Put(8, 8, board.ob.foot2);
        board.Put(8, 8, board.ob.foot4);
        board.Put(8, 8, board.ob.foot3);
        board.Put(1, 1, board.ob.foot1);
        Order& order = board.Give(board.ob.brigade);
        order.direction = sweep;
        board.Start();
        e.MakeEnemyDistance();
        unit = MakeCounter(board.ob.foot1);
    }
    AIBoard board;
    Counter unit;
};

TEST(AIMoveSidestep, EightSweepsInBothStatesTakeTheFirstNeighbourOfTheTable)
{
    const uint32_t other[8] = {Direction::DownLeft,  Direction::DownRight, Direction::UpLeft,
                               Direction::UpRight,   Direction::UpRight,   Direction::UpLeft,
                               Direction::DownRight, Direction::DownLeft};
    const uint32_t second[8] = {Direction::UpLeft,    Direction::UpRight,  Direction::DownLeft,
                                Direction::DownRight, Direction::UpLeft,   Direction::UpRight,
                                Direction::DownLeft,  Direction::DownRight};
    const HexCoor base(8, 8);
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        SidestepBoard b(s);
        AIMove& e = b.board.E();
        ASSERT_EQ(e.SweepOrder(), s);
        // State 2: the waypoint is the base; the state turns to 1.
        e.SetWaypoint(base);
        e.SetAlternation(2, HexCoor(1, 1));
        ASSERT_FALSE(e.CanStand(b.unit, base));
        e.Sidestep(b.unit);
        EXPECT_EQ(e.Waypoint(), Beside(b.board, base, second[s]));
        EXPECT_EQ(e.AlternationState(), 1);
        EXPECT_EQ(e.AlternationHex(), HexCoor(1, 1));
        // State 1: the alternation hex is the base and keeps the waypoint.
        e.SetWaypoint(HexCoor(2, 2));
        e.SetAlternation(1, base);
        e.Sidestep(b.unit);
        EXPECT_EQ(e.Waypoint(), Beside(b.board, base, other[s]));
        EXPECT_EQ(e.AlternationState(), 2);
        EXPECT_EQ(e.AlternationHex(), HexCoor(2, 2));
    }
}

TEST(AIMoveSidestep, WithEveryNeighbourRefusedTheWaypointStaysAndTheStateAlternates)
{
    SidestepBoard b(0);
    AIMove& e = b.board.E();
    const HexCoor base(8, 8);
    // Sweep 0 in state 2 tries Up-Left, Up and Up-Right: water, a creek and a
    // full hex.
    const HexCoor upLeft = Beside(b.board, base, Direction::UpLeft);
    e.SetTerrain(upLeft.column, upLeft.row, TerrainWater);
    e.AddSide(base.column, base.row, Direction::Up, HexsideCreek);
    const HexCoor upRight = Beside(b.board, base, Direction::UpRight);
    b.board.Put(upRight.column, upRight.row, b.board.ob.foot1);
    b.board.Put(upRight.column, upRight.row, b.board.ob.rifles, Direction::Up, 0);
    e.Stack(upRight.column, upRight.row).Head()->data.strength = 700;
    e.SetWaypoint(base);
    e.SetAlternation(2, HexCoor());
    e.Sidestep(b.unit);
    EXPECT_EQ(e.Waypoint(), base);
    EXPECT_EQ(e.AlternationState(), 1);
    e.Sidestep(b.unit);
    EXPECT_EQ(e.AlternationState(), 2);
}

TEST(AIMoveSidestep, TheStandingTest)
{
    AIBoard board(16, 16);
    AIMove& e = board.E();
    board.Put(1, 1, board.ob.foot1);
    board.Give(board.ob.brigade);
    board.Start();
    e.SetAlternation(1, HexCoor());
    const Counter foot = MakeCounter(board.ob.foot1);
    const Counter battery = MakeCounter(board.ob.battery);
    const Counter horse = MakeCounter(board.ob.horse);
    // Infantry up to half of max stacking (1000), in column up to 60 %.
    board.Put(5, 5, board.ob.foot3);
    EXPECT_FALSE(e.CanStand(foot, HexCoor(5, 5)));
    Counter column = foot;
    column.flags |= kColumn;
    EXPECT_TRUE(e.CanStand(column, HexCoor(5, 5)));
    // Cavalry in line far from the enemy: up to max stacking.
    EXPECT_TRUE(e.CanStand(horse, HexCoor(5, 5)));
    // Guns count 80 men a gun against three quarters of max stacking.
    EXPECT_TRUE(e.CanStand(battery, HexCoor(5, 5)));
    board.Put(7, 7, board.ob.enemyBattery);
    e.Stack(7, 7).Head()->data.item = board.ob.battery;
    EXPECT_FALSE(e.CanStand(battery, HexCoor(7, 7)));
    // Never beside a bridge.
    e.SetBridge(9, 9, Bridge{Direction::Up, 100});
    EXPECT_FALSE(e.CanStand(foot, HexCoor(9, 10)));
    // State 0 at the scan hex always stands.
    e.SetAlternation(0, HexCoor());
    board.Put(1, 1, board.ob.foot2);
    board.Put(1, 1, board.ob.foot3);
    EXPECT_TRUE(e.CanStand(foot, e.ScanHex()));
}

// ---- Questions of the movement ----

TEST(AIMoveObjective, FarObjectivesComeWithinEightyHexesAndOntoARoad)
{
    AIBoard board(100, 12);
    AIMove& e = board.E();
    // 88 hexes away: a quarter of the way gives column 68.
    EXPECT_EQ(e.ApproachObjective(HexCoor(90, 5), HexCoor(2, 5)), HexCoor(68, 5));
    // Within 80 it stays, road or not.
    EXPECT_EQ(e.ApproachObjective(HexCoor(60, 5), HexCoor(2, 5)), HexCoor(60, 5));
    // Two roads at equal distance: the later in column-then-row order.
    e.AddSide(64, 5, Direction::Up, HexsideRoad);
    e.AddSide(72, 5, Direction::Up, HexsideTrail);
    const HexCoor snapped = e.ApproachObjective(HexCoor(90, 5), HexCoor(2, 5));
    EXPECT_EQ(snapped, HexCoor(72, 5));
    // A road hex reached needs no snap.
    EXPECT_TRUE(e.IsRoadHex(HexCoor(64, 5)));
    EXPECT_FALSE(e.IsRoadHex(HexCoor(65, 5)));
}

TEST(AIMovePath, WaterCreekAndCutWithinTheFirstHexesFailThePathTest)
{
    AIBoard board(16, 6);
    AIMove& e = board.E();
    board.Put(1, 2, board.ob.foot1);
    board.Put(15, 5, board.ob.wagon);
    Order order;
    e.SetPathTimeLimit(0);
    EXPECT_TRUE(e.PathTest(order, HexCoor(1, 2), HexCoor(6, 2), 6));
    EXPECT_FALSE(e.PathTest(order, HexCoor(1, 2), HexCoor(1, 2), 6));
    EXPECT_FALSE(e.PathTest(order, HexCoor(1, 2), HexCoor(9, 2), 6));
    order.flags = kOrderRoadColumn;
    EXPECT_FALSE(e.PathTest(order, HexCoor(1, 2), HexCoor(6, 2), 6));
    order.flags = 0;
    // A creek across the whole map between columns 3 and 4.
    for (int r = 0; r < 6; ++r) {
        e.AddSide(3, r, Direction::UpRight, HexsideCreek);
        e.AddSide(3, r, Direction::DownRight, HexsideCreek);
    }
    EXPECT_FALSE(e.PathTest(order, HexCoor(1, 2), HexCoor(6, 2), 6));
    // Beyond the first n hexes it does not count.
    EXPECT_TRUE(e.PathTest(order, HexCoor(1, 2), HexCoor(3, 2), 3));
}

} // namespace

namespace
{

TEST(AIMoveOrderTests, ObjectiveReachedColumnAndMarch)
{
    AIBoard board(16, 16);
    AIMove& e = board.E();
    board.Put(4, 10, board.ob.foot1);
    board.Put(6, 12, board.ob.foot2);
    board.Put(5, 1, board.ob.rifles);
    e.MakeEnemyDistance();
    Order& order = board.Give(board.ob.brigade, kOrderDefend, HexCoor(5, 11));
    board.Start();
    // Inside the area, within parameter 6 of its centre, a defend order.
    EXPECT_TRUE(e.ObjectiveReachedTest(order));
    order.type = kOrderAttack;
    EXPECT_FALSE(e.ObjectiveReachedTest(order));
    order.type = kOrderDefend;
    order.objective = HexCoor(5, 4);
    EXPECT_FALSE(e.ObjectiveReachedTest(order));
    // An exit objective held by the side is never reached.
    order.objective = HexCoor(5, 11);
    Objective& exit = e.ObjectiveAt(5, 11);
    exit.holder = 0;
    exit.fixed[0] = exit.fixed[1] = -5;
    EXPECT_FALSE(e.ObjectiveReachedTest(order));

    // The scan starts 10 hexes from the enemy: neither column nor march...
    ASSERT_EQ(e.EnemyDistance(e.ScanHex().column, e.ScanHex().row), 10);
    EXPECT_FALSE(e.ColumnTest(order));
    EXPECT_FALSE(e.MarchTest(order));
    // ... unless the order marches as a road column, and never under fire.
    order.flags |= kOrderRoadColumn;
    EXPECT_TRUE(e.ColumnTest(order));
    EXPECT_TRUE(e.MarchTest(order));
    order.flags &= ~kOrderRoadColumn;
    e.Parameters().SetParameter(14, 8);
    EXPECT_TRUE(e.ColumnTest(order));
    EXPECT_TRUE(e.MarchTest(order));
    e.Stack(6, 12).Head()->data.flags |= kFiredOn;
    EXPECT_TRUE(e.AreaUnderFire(order));
    EXPECT_FALSE(e.ColumnTest(order));
    EXPECT_FALSE(e.MarchTest(order));
}

TEST(AIMoveOrderTests, UnitAvailability)
{
    AIBoard board(16, 16);
    AIMove& e = board.E();
    board.Put(5, 1, board.ob.rifles);
    e.MakeEnemyDistance();
    const HexCoor near(5, 6); // 5 hexes from the enemy
    Order attack;
    attack.type = kOrderAttack;
    Order defend;
    defend.type = kOrderDefend;
    const Counter foot = MakeCounter(board.ob.foot1);
    const Counter gun = MakeCounter(board.ob.battery);
    Counter routed = foot;
    routed.flags |= kRouted;
    EXPECT_TRUE(e.IsAvailable(foot, near, attack));
    EXPECT_FALSE(e.IsAvailable(routed, near, attack));
    // A gun within its weapon's reach of the enemy by day, seen by it.
    EXPECT_TRUE(e.IsAvailable(gun, near, attack));
    e.SetSpotted(1, near.column, near.row, kSpotted);
    board.Put(near.column, near.row, board.ob.battery);
    EXPECT_FALSE(e.IsAvailable(gun, near, attack));
    attack.priority = 1;
    EXPECT_TRUE(e.IsAvailable(gun, near, attack));
    // Under a defend order, within parameter 6 of the objective point.
    e.SetObjectivePoint(HexCoor(5, 9));
    EXPECT_FALSE(e.IsAvailable(gun, HexCoor(5, 12), defend));
    EXPECT_TRUE(e.IsAvailable(gun, HexCoor(5, 15), defend));
    // Out of ammunition, an objective point nearer the enemy than the gun.
    e.SetAmmo(0, 0);
    EXPECT_FALSE(e.IsAvailable(gun, HexCoor(5, 15), defend));
}

TEST(AIMoveOrderTests, TheNearestUnitByPathCostARoadHexWinningATie)
{
    AIBoard board(16, 16);
    AIMove& e = board.E();
    board.Put(8, 12, board.ob.foot2);
    board.Put(8, 10, board.ob.foot1);
    board.Put(3, 3, board.ob.foot3, Direction::Up, kRouted);
    Order& order = board.Give(board.ob.brigade, kOrderAttack);
    HexCoor hex;
    int position = 0;
    ASSERT_TRUE(e.NearestUnit(order, HexCoor(8, 2), hex, position));
    EXPECT_EQ(hex, HexCoor(8, 10));
    EXPECT_EQ(position, 1);
    // Equally far: the first in column-then-row order, unless the later one
    // stands on a road.
    e.Stack(8, 12).Clear();
    e.Stack(8, 10).Clear();
    board.Put(6, 10, board.ob.foot1);
    board.Put(10, 10, board.ob.foot2);
    e.RebuildOrderArea(order, 0);
    ASSERT_TRUE(e.NearestUnit(order, HexCoor(8, 2), hex, position));
    EXPECT_EQ(hex, HexCoor(6, 10));
    e.AddSide(10, 10, Direction::Down, HexsideTrail);
    ASSERT_TRUE(e.NearestUnit(order, HexCoor(8, 2), hex, position));
    EXPECT_EQ(hex, HexCoor(10, 10));
    // No available unit: no action.
    e.Stack(6, 10).Head()->data.movement = 2;
    e.Stack(10, 10).Head()->data.flags |= kRouted;
    EXPECT_FALSE(e.NearestUnit(order, HexCoor(8, 2), hex, position));
}

// A unit near the target in a straight line but far from it by path is weighed by
// its path cost, however long the search must go on to find it: its cost without
// a path would be the least.
TEST(AIMoveOrderTests, TheNearestUnitWeighsAUnitBehindAWallByItsPath)
{
    AIBoard board(60, 20);
    AIMove& e = board.E();
    for (int c = 0; c < 60; ++c)
        for (int r = 0; r < 20; ++r)
            e.SetTerrain(c, r, r == 11 && c < 59 ? TerrainBlocked : TerrainForest);
    const HexCoor t(2, 10), behind(2, 12), open(52, 10);
    board.Put(behind.column, behind.row, board.ob.foot1);
    board.Put(open.column, open.row, board.ob.foot2);
    Order& order = board.Give(board.ob.brigade, kOrderAttack);
    std::vector<int> costs;
    ASSERT_TRUE(e.SideCostsTo(t, costs));
    const auto costOf = [&](HexCoor h) { return costs[static_cast<size_t>(h.row) * 60 + h.column]; };
    ASSERT_GT(costOf(open), 100 * HexDistance(behind.column, behind.row, t.column, t.row));
    ASSERT_GT(costOf(behind), costOf(open));
    HexCoor hex;
    int position = 0;
    ASSERT_TRUE(e.NearestUnit(order, t, hex, position));
    EXPECT_EQ(hex, open);
}

} // namespace

#include "../../bench/GeneratedBattle.h"

namespace
{

// A hex drawn in a width x height map, the row first (one draw to a statement: a
// call's arguments come in an order each compiler picks).
HexCoor PickHex(RandomSC& pick, int width, int height)
{
    const int row = static_cast<int>(pick.Fraction() * height);
    const int column = static_cast<int>(pick.Fraction() * width);
    return HexCoor(column, row);
}

// The nearest-unit search's one backward search gives, hex for hex, the cost
// of a forward side-path search without time limit, on generated maps.
TEST(AIMoveSideCosts, EqualTheCostsOfSearchesFromEachHex)
{
    AIBoard logs; // keeps the opponent's logs out of the working folder
    constexpr int kWidth = 30, kHeight = 24;
    int reached = 0, unreached = 0;
    for (uint32_t seed : {11u, 1863u}) {
        SCOPED_TRACE(seed);
        GeneratedBattleOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.mapSeed = seed;
        options.brigadesPerSide = 2;
        options.regimentsPerBrigade = 3;
        options.wagonsPerSide = 1;
        GeneratedBattle<AIMove> battle(KDX_GAME_DIR, options);
        RandomSC pick(seed);
        for (int k = 0; k < 2; ++k) {
            const HexCoor t = PickHex(pick, kWidth, kHeight);
            std::vector<int> costs;
            ASSERT_TRUE(battle.SideCostsTo(t, costs));
            for (int c = 0; c < kWidth; ++c) {
                for (int r = 0; r < kHeight; ++r) {
                    List<HexCoor> path;
                    int cost = 0;
                    const int steps = battle.FindSidePath(c, r, t.column, t.row, path, cost, 1, 0);
                    ASSERT_EQ(costs[static_cast<size_t>(r) * kWidth + c], steps < 0 ? -1 : cost)
                        << c << "," << r << " to " << t.column << "," << t.row;
                    (steps < 0 ? unreached : reached) += 1;
                }
            }
        }
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(unreached, 0);
}

// The nearest-unit search ends once its choice is certain; it chooses the unit
// that the costs of the whole map choose (the least cost, 100 x the distance
// without a path, a road hex winning a tie), also when some units are walled
// off from the target and a unit without a path wins.
TEST(AIMoveSideCosts, TheNearestUnitIsTheOneTheWholeMapsCostsChoose)
{
    AIBoard logs;
    int choices = 0, walledWins = 0;
    for (uint32_t seed : {7u, 31u}) {
        SCOPED_TRACE(seed);
        GeneratedBattleOptions options;
        options.width = 44;
        options.height = 36;
        options.mapSeed = seed;
        options.brigadesPerSide = 2;
        options.regimentsPerBrigade = 5;
        options.wagonsPerSide = 1;
        GeneratedBattle<AIMove> battle(KDX_GAME_DIR, options);
        RandomSC pick(seed);
        std::vector<HexCoor> walled;
        for (int side = 0; side < 2; ++side) {
            battle.SetSideToMove(side);
            std::vector<Order> orders;
            for (int c = 0; c < battle.Width(); ++c)
                for (int r = 0; r < battle.Height(); ++r)
                    for (const Counter& counter : battle.Stack(c, r)) {
                        const Item* organization = counter.CommandOrganization();
                        if (CounterSide(counter) != side || CounterType(counter) != kUnitItem ||
                            !organization || std::any_of(orders.begin(), orders.end(), [&](const Order& o) {
                                return o.organization == organization;
                            }))
                            continue;
                        orders.emplace_back();
                        orders.back().organization = const_cast<Item*>(organization);
                        orders.back().type = kOrderAttack;
                        orders.back().priority = 1;
                        battle.RebuildOrderArea(orders.back(), side);
                        // Every fourth organisation has its first hex walled off.
                        if (orders.size() % 4 == 1) {
                            walled.emplace_back(c, r);
                            for (Direction d = Direction::Up; d.IsValid(); d.Next())
                                if (HexCoor n; battle.Adjacent(d, c, r, n))
                                    battle.SetTerrain(n.column, n.row, TerrainBlocked);
                        }
                    }
            for (const Order& order : orders) {
                for (int k = 0; k < 12; ++k) {
                    const HexCoor t = PickHex(pick, battle.Width(), battle.Height());
                    std::vector<int> costs;
                    battle.SideCostsTo(t, costs);
                    HexCoor expected;
                    int best = INT_MAX;
                    const BoundingBox& area = order.area;
                    for (int c = area.first_column; c <= area.last_column; ++c)
                        for (int r = area.first_row; r <= area.last_row; ++r)
                            for (const Counter& counter : battle.Stack(c, r)) {
                                if (battle.TopUnitSide(c, r) != side || counter.movement != 0 ||
                                    counter.CommandOrganization() != order.organization ||
                                    CounterType(counter) != kUnitItem ||
                                    !battle.IsAvailable(counter, HexCoor(c, r), order))
                                    continue;
                                int cost = costs[static_cast<size_t>(r) * battle.Width() + c];
                                if (cost < 0)
                                    cost = 100 * HexDistance(c, r, t.column, t.row);
                                if (cost < best || (cost == best && battle.IsRoadHex(HexCoor(c, r)))) {
                                    best = cost;
                                    expected = HexCoor(c, r);
                                }
                                break;
                            }
                    HexCoor hex;
                    int position = 0;
                    ASSERT_TRUE(battle.NearestUnit(order, t, hex, position));
                    EXPECT_EQ(hex, expected) << "toward " << t.column << "," << t.row;
                    ++choices;
                    walledWins += std::count(walled.begin(), walled.end(), expected) > 0 ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(choices, 50);
    EXPECT_GT(walledWins, 0);
}

} // namespace
