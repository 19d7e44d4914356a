// Minimum-cost paths and reachable hexes: the result forms, the movers, the step
// costs by path mode, the solver's reset, and searches checked against a plain
// Dijkstra search and an exhaustive expansion.

#include "../../bench/GeneratedBattle.h"
#include "../Golden.h"
#include "../model/BattleTestSupport.h"
#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/MapGenerator.h"
#include "model/Misc.h"
#include "rules/MinPath.h"

#include <climits>
#include <map>
#include <queue>
#include <sstream>
#include <vector>

namespace
{

// A MinPath engine whose solver can be made to answer a time-out.
class PathEngine : public TestEngine<MinPath>
{
  public:
    bool timeOut = false;

  protected:
    int SolveStates(uint32_t start, uint32_t end, micropather::MPVector<uint32_t>* path, float* cost,
                    int timeLimitMs) override
    {
        const int result = TestEngine<MinPath>::SolveStates(start, end, path, cost, timeLimitMs);
        if (!timeOut)
            return result;
        path->clear();
        *cost = 0;
        return micropather::MicroPather::TimedOut;
    }
};

// A Clear map, the playable parameter data, Union to move in its Movement Phase.
class PathBoard
{
  public:
    explicit PathBoard(const PlayData& data = PlayData(), int width = 10, int height = 7)
    {
        ob = engine.Build(width, height);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
    }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    // The path for the first `count` counters of the start hex, as hexes.
    int Find(HexCoor from, HexCoor to, int count = 1, bool stackLimit = true)
    {
        const std::vector<int> selection = Positions(count);
        path.Clear();
        return stackLimit ? engine.FindPath(from.column, from.row, to.column, to.row, selection.data(), count, path, 0)
                          : engine.FindPathNoStackLimit(from.column, from.row, to.column, to.row, selection.data(),
                                                        count, path, 0);
    }

    std::vector<HexCoor> Hexes() const
    {
        std::vector<HexCoor> hexes;
        for (const HexCoor& hex : path)
            hexes.push_back(hex);
        return hexes;
    }

    // The cost of the listed path in the path mode of the last search.
    int Cost()
    {
        int cost = 0;
        const std::vector<HexCoor> hexes = Hexes();
        for (size_t i = 1; i < hexes.size(); ++i)
            cost += engine.PathCost(hexes[i - 1].column, hexes[i - 1].row, hexes[i].column, hexes[i].row);
        return cost;
    }

    // hex -> cost of what the counter reaches from (c, r).
    std::map<std::pair<int, int>, int> Reach(int c, int r, const Counter& counter)
    {
        List<PathHex> list;
        engine.ReachableHexes(c, r, counter, list);
        std::map<std::pair<int, int>, int> reached;
        for (const PathHex& record : list) {
            EXPECT_TRUE(reached.emplace(std::make_pair(record.hex.column, record.hex.row), record.cost).second);
            // Each record is reached from one listed before it.
            if (record.from) {
                EXPECT_TRUE(reached.count({record.from->hex.column, record.from->hex.row}));
            }
        }
        return reached;
    }

    PathEngine engine;
    SmallOB ob;
    List<HexCoor> path;
};

TEST(MinPath, ResultFormsAndStates)
{
    PathBoard board; // 10 x 7: a width/height mix-up shows in the hexes
    board.Put(1, 5, board.ob.foot1, Direction::Up, kColumn);

    EXPECT_EQ(board.Find({1, 5}, {1, 5}), 0);
    EXPECT_EQ(board.Hexes(), (std::vector<HexCoor>{{1, 5}}));

    const int found = board.Find({1, 5}, {8, 1});
    const std::vector<HexCoor> hexes = board.Hexes();
    EXPECT_EQ(found, static_cast<int>(hexes.size()));
    ASSERT_GE(hexes.size(), 8u);
    EXPECT_EQ(hexes.front(), HexCoor(1, 5));
    EXPECT_EQ(hexes.back(), HexCoor(8, 1));
    for (size_t i = 1; i < hexes.size(); ++i)
        EXPECT_EQ(HexDistance(hexes[i - 1].column, hexes[i - 1].row, hexes[i].column, hexes[i].row), 1);
    EXPECT_EQ(board.engine.PathMode(), 2);

    // Side paths count steps and give the cost; the same hex leaves the cost alone.
    int cost = -7;
    EXPECT_EQ(board.engine.FindSidePath(2, 2, 2, 2, board.path, cost, 1, 0), 0);
    EXPECT_EQ(cost, -7);
    EXPECT_EQ(board.path.Length(), 1);
    EXPECT_EQ(board.engine.FindSidePath(2, 1, 2, 5, board.path, cost, 6, 0), 4);
    EXPECT_EQ(board.path.Length(), 5);
    EXPECT_EQ(cost, 4 * board.engine.GetPdata().TerrainCost(kWagonMover, TerrainClear));
}

TEST(MinPath, NoPathAndTimeOutLeaveAnEmptyList)
{
    PathBoard board;
    DrawMap(board.engine, {"...#......", "...#......", "...#......", "...#......", "...#......", "...#......",
                           "...#......"});
    board.Put(1, 3, board.ob.foot1, Direction::Up, kColumn);
    EXPECT_EQ(board.Find({1, 3}, {6, 3}), -1);
    EXPECT_TRUE(board.path.IsEmpty());
    EXPECT_EQ(board.Find({1, 3}, {2, 3}, 1, false), 2);

    int cost = 5;
    EXPECT_EQ(board.engine.FindSidePath(1, 3, 6, 3, board.path, cost, 1, 0), -1);
    EXPECT_EQ(cost, 5);

    // A time-out is no path to the caller.
    board.engine.timeOut = true;
    EXPECT_EQ(board.Find({1, 3}, {2, 3}), -1);
    EXPECT_TRUE(board.path.IsEmpty());
    EXPECT_EQ(board.engine.FindSidePath(1, 3, 2, 3, board.path, cost, 1, 0), -1);
    EXPECT_TRUE(board.path.IsEmpty());
}

TEST(MinPath, WagonMoverNeedsTheSidesWagon)
{
    TestEngine<MinPath> engine; // a battle made in code without any order of battle
    engine.Resize(6, 6);
    engine.AllocateGrids();
    engine.SetSideToMove(0);
    List<HexCoor> path;
    int cost = 0;
    EXPECT_EQ(engine.FindSidePath(0, 0, 3, 3, path, cost, 1, 0), -1);
    EXPECT_EQ(engine.FindPath(0, 0, 3, 3, nullptr, 0, path, 0), -1);
    EXPECT_TRUE(path.IsEmpty());
}

TEST(MinPath, MinAllowanceAndTheGroupMover)
{
    PathBoard board;
    board.Put(2, 2, board.ob.horse, Direction::Up, kColumn);
    board.Put(2, 2, board.ob.foot1, Direction::Up, kColumn);
    MinPath& e = board.engine;
    const int both[] = {1, 2};
    const int horse = e.MovementAllowance(MakeCounter(board.ob.horse, Direction::Up, kColumn));
    const int foot = e.MovementAllowance(MakeCounter(board.ob.foot1, Direction::Up, kColumn));
    ASSERT_NE(horse, foot);
    EXPECT_EQ(e.MinAllowance(2, 2, both, 2), std::min(horse, foot));
    EXPECT_EQ(e.MinAllowance(2, 2, both, 1), horse);
    EXPECT_EQ(e.MinAllowance(2, 2, both, 0), 0);

    // An empty selection moves the side's wagon: its cost is the wagon's.
    List<HexCoor> path;
    ASSERT_EQ(e.FindPath(2, 2, 2, 3, nullptr, 0, path, 0), 2);
    EXPECT_EQ(e.PathCost(2, 2, 2, 3), e.GetPdata().TerrainCost(kWagonMover, TerrainClear));
}

TEST(MinPath, ModeTwoStackingAtTheEndHex)
{
    PathBoard board(PlayData().Set("stacking", "1000 6"));
    PathEngine& e = board.engine;
    board.Put(1, 3, board.ob.foot1, Direction::Up, kColumn); // 400 men
    board.Put(3, 3, board.ob.foot2);
    board.Put(3, 3, board.ob.foot3);
    board.Put(3, 3, board.ob.foot4); // 850 men: over-stacked with the mover
    // Column 3 is open only at (3, 3).
    for (int r = 0; r < 7; ++r)
        if (r != 3)
            e.SetTerrain(3, r, TerrainBlocked);

    // The player may end a move in the over-stacked hex, but not pass through it.
    EXPECT_EQ(board.Find({1, 3}, {3, 3}), 3);
    EXPECT_EQ(board.Find({1, 3}, {5, 3}), -1);
    EXPECT_EQ(board.Find({1, 3}, {5, 3}, 1, false), 5);

    // The computer's stacking caution holds at the end hex too.
    e.aiMode[0] = 1;
    e.aiStackLimit = 50;
    e.aiColumnStackLimit = 50;
    e.aiStackRange = 3;
    e.enemyDistance = [](int, int) { return 2; };
    EXPECT_EQ(board.Find({1, 3}, {3, 3}), -1);
    EXPECT_EQ(board.Find({1, 3}, {3, 3}, 1, false), 3);
    e.enemyDistance = [](int, int) { return 9; };
    EXPECT_EQ(board.Find({1, 3}, {3, 3}), 3) << "far from the enemy only the plain limits count";
}

TEST(MinPath, WaterStepsSkipStacking)
{
    PathBoard board(PlayData().Set("stacking", "1000 6"));
    PathEngine& e = board.engine;
    const HexCoor water(3, 3), beyond(3, 4), land(3, 5);
    e.SetTerrain(water.column, water.row, TerrainWater);
    e.SetBridge(water.column, water.row, Bridge{Direction::Down, 1000});
    e.SetBridge(3, 2, Bridge{Direction::Down, 1000});
    board.Put(3, 2, board.ob.foot1, Direction::Up, kColumn); // 400 men
    board.Put(beyond.column, beyond.row, board.ob.foot2);
    board.Put(beyond.column, beyond.row, board.ob.foot3);
    board.Put(beyond.column, beyond.row, board.ob.foot4); // 850 men
    const int steps[] = {1};
    List<HexCoor> path;
    ASSERT_EQ(e.FindPath(3, 2, 3, 6, steps, 1, path, 0), 5) << "over the bridge and through the crowded hex";
    // A land step into the crowded hex on the way is refused; from the water it is not.
    EXPECT_EQ(e.PathCost(land.column, land.row, beyond.column, beyond.row), 0);
    EXPECT_NE(e.PathCost(water.column, water.row, beyond.column, beyond.row), 0);
}

TEST(MinPath, MountedCavalryIntoDefensiveTerrain)
{
    PathBoard board;
    PathEngine& e = board.engine;
    const HexCoor at(4, 3);
    Counter& horse = board.Put(at.column, at.row, board.ob.horse, Direction::Up, kColumn);
    HexCoor town, rough, forest, south;
    ASSERT_TRUE(e.Adjacent(Direction::Up, at.column, at.row, town));
    ASSERT_TRUE(e.Adjacent(Direction::UpRight, at.column, at.row, rough));
    ASSERT_TRUE(e.Adjacent(Direction::UpLeft, at.column, at.row, forest));
    ASSERT_TRUE(e.Adjacent(Direction::Down, at.column, at.row, south));
    e.SetTerrain(town.column, town.row, TerrainTown);    // defensive (flag 4)
    e.SetTerrain(rough.column, rough.row, TerrainRough); // defensive (flag 2)
    e.SetTerrain(forest.column, forest.row, TerrainForest);
    const int allowance = e.MovementAllowance(horse);
    const auto cost = [&](HexCoor to) { return e.PathCost(at.column, at.row, to.column, to.row); };

    for (bool stackLimit : {true, false}) {
        ASSERT_EQ(board.Find(at, south, 1, stackLimit), 2);
        EXPECT_EQ(cost(town), 2 * allowance);
        EXPECT_EQ(cost(rough), 2 * allowance);
        EXPECT_GT(cost(forest), 0);
        EXPECT_LT(cost(forest), 2 * allowance);
    }
    // By road, dismounted, or disrupted it pays the plain cost.
    DirectionSet road;
    road.Add(Direction::Up);
    e.SetSideSet(at.column, at.row, HexsideRoad, road);
    ASSERT_EQ(board.Find(at, south), 2);
    EXPECT_LT(cost(town), 2 * allowance);
    EXPECT_EQ(cost(rough), 2 * allowance);
    horse.ClearFlags(kColumn);
    ASSERT_EQ(board.Find(at, south), 2);
    EXPECT_LT(cost(rough), 2 * allowance);
    horse.SetFlags(kColumn | kDisrupted);
    ASSERT_EQ(board.Find(at, south), 2);
    EXPECT_LT(cost(rough), 2 * allowance);
}

TEST(MinPath, ResetOfSidePathsFollowsTheFlag)
{
    PathBoard board;
    PathEngine& e = board.engine;
    int cost = 0;
    ASSERT_EQ(e.FindSidePath(1, 1, 1, 5, board.path, cost, 1, 0), 4);
    const int clear = cost;
    for (int r = 2; r <= 4; ++r)
        for (int c = 0; c < 10; ++c)
            e.SetTerrain(c, r, TerrainForest);
    // Without a reset the solver answers from what it learnt before.
    e.SetSidePathReset(false);
    ASSERT_EQ(e.FindSidePath(1, 1, 1, 5, board.path, cost, 1, 0), 4);
    EXPECT_EQ(cost, clear);
    e.SetSidePathReset(true);
    ASSERT_EQ(e.FindSidePath(1, 1, 1, 5, board.path, cost, 1, 0), 4);
    EXPECT_GT(cost, clear);
    // Group paths always start afresh.
    for (int c = 0; c < 10; ++c)
        e.SetTerrain(c, 3, TerrainClear);
    e.SetSidePathReset(false);
    board.Put(1, 1, board.ob.foot1, Direction::Up, kColumn);
    ASSERT_EQ(board.Find({1, 1}, {1, 5}), 5);
    const int grouped = board.Cost();
    for (int c = 0; c < 10; ++c)
        e.SetTerrain(c, 3, TerrainForest);
    ASSERT_EQ(board.Find({1, 1}, {1, 5}), 5);
    EXPECT_GT(board.Cost(), grouped);
}

// Made-up step costs: one hex whose entry costs what the case sets, so that a
// step below zero or beyond what the backward search's buckets hold sends it to
// its heap.
class MadeUpSteps : public TestEngine<MinPath>
{
  public:
    int PathCost(int x1, int y1, int x2, int y2) override
    {
        if (HexCoor(x2, y2) == odd)
            return oddCost;
        return 3 + (x1 * 5 + y1 * 3 + x2) % 4;
    }
    HexCoor odd{4, 3};
    int oddCost = 0;
};

TEST(MinPath, BackwardSideCostsEqualARelaxationToTheEnd)
{
    for (const int oddCost : {5, -1, 1 << 21, 0}) {
        SCOPED_TRACE(oddCost);
        MadeUpSteps e;
        e.Build(10, 7);
        PlayData().ReadInto(e.GetPdata());
        e.oddCost = oddCost;
        const HexCoor target(7, 2);
        std::vector<int> costs;
        ASSERT_TRUE(e.BackwardSideCosts(target, costs, {}));
        // Every step relaxed until nothing changes: each hex's least cost to the target.
        std::vector<int> expected(costs.size(), -1);
        expected[static_cast<size_t>(target.row) * 10 + target.column] = 0;
        for (bool changed = true; changed;) {
            changed = false;
            for (int x = 0; x < 10; ++x)
                for (int y = 0; y < 7; ++y)
                    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                        HexCoor from;
                        const int to = expected[static_cast<size_t>(y) * 10 + x];
                        if (to < 0 || !e.Adjacent(d, x, y, from))
                            continue;
                        const int step = e.PathCost(from.column, from.row, x, y);
                        if (step == 0)
                            continue;
                        int& cost = expected[static_cast<size_t>(from.row) * 10 + from.column];
                        if (cost < 0 || to + step < cost) {
                            cost = to + step;
                            changed = true;
                        }
                    }
        }
        EXPECT_EQ(costs, expected);
    }
}

class MinPathBattle : public BattleTest
{
};

TEST_F(MinPathBattle, ReadingABattleSizesTheSolverForItsMap)
{
    MinPath engine;
    EXPECT_EQ(engine.Solver().NodesAvailable(), 10000u);
    ASSERT_TRUE(ReadScenario(engine, "v16.scn"));
    EXPECT_EQ(engine.Solver().NodesAvailable(), static_cast<uint32_t>(engine.Width() * engine.Height()));
    List<HexCoor> path;
    int cost = 0;
    const int steps =
        engine.FindSidePath(0, 0, engine.Width() - 1, engine.Height() - 1, path, cost, 1, MinPath::kTimeLimitMs);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(steps, path.Length() - 1);
}

// ---- Reachable hexes ----

TEST(MinPath, CountersThatMayNotMoveReachOnlyTheirHex)
{
    struct Case {
        const char* what;
        UnitItem* SmallOB::*item;
        uint32_t flags;
    } cases[] = {
        {"fired", &SmallOB::foot1, kColumn | kFired},      {"meleed", &SmallOB::foot1, kMeleed},
        {"uncrewed", &SmallOB::battery, kColumn | kUncrewed}, {"fixed", &SmallOB::foot1, kFixed},
        {"unlimbered gun", &SmallOB::battery, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathBoard board;
        Item* item = board.ob.*c.item;
        const auto reached = board.Reach(4, 3, board.Put(4, 3, item, Direction::Up, c.flags));
        EXPECT_EQ(reached.size(), 1u);
        EXPECT_EQ(reached.at({4, 3}), 0);
        EXPECT_EQ(board.engine.PathMode(), 0);
    }
    PathBoard board;
    EXPECT_GT(board.Reach(4, 3, board.Put(4, 3, board.ob.battery, Direction::Up, kColumn)).size(), 1u);
}

TEST(MinPath, OneStepRule)
{
    // Line infantry: 2 points; Rough costs 3.
    PathBoard board(PlayData().Set("allowances", "2 12 8 8"));
    PathEngine& e = board.engine;
    DrawMap(e, {"RRRRRRRRRR", "RRRRRRRRRR", "RRRRRRRRRR", "RRRRRRRRRR", "RRRRRRRRRR", "RRRRRRRRRR", "RRRRRRRRRR"});
    e.SetTerrain(4, 2, TerrainClear);
    Counter& foot = board.Put(4, 3, board.ob.foot1);
    auto reached = board.Reach(4, 3, foot);
    EXPECT_EQ(reached.size(), 7u) << "a fresh counter enters any neighbour";
    EXPECT_EQ(reached.at({4, 4}), 2) << "at the price of its whole allowance";
    EXPECT_EQ(reached.at({4, 2}), 1);

    foot.movement = 1;
    reached = board.Reach(4, 3, foot);
    EXPECT_EQ(reached.size(), 2u) << "after moving only what the points pay for";
    EXPECT_EQ(reached.at({4, 2}), 1);
}

TEST(MinPath, ZoneOfControlEndsTheMove)
{
    PathBoard board;
    PathEngine& e = board.engine;
    Counter& foot = board.Put(1, 3, board.ob.foot1, Direction::Up, kColumn);
    board.Put(4, 3, board.ob.rifles, Direction::DownLeft); // controls (3,4), (3,3)? and (4,4)
    const int allowance = e.MovementAllowance(foot);
    ASSERT_TRUE(e.HasRule(kRuleWeakZoc));
    ASSERT_TRUE(e.InEnemyZoc(3, 4, 0));
    auto reached = board.Reach(1, 3, foot);
    ASSERT_TRUE(reached.count({3, 4}));
    EXPECT_EQ(reached.at({3, 4}), allowance) << "the zone takes all that is left";
    // Nothing is entered beyond a hex of the zone: every reached hex in the zone
    // came from a hex outside it.
    List<PathHex> list;
    e.ReachableHexes(1, 3, foot, list);
    for (const PathHex& record : list)
        if (record.from) {
            EXPECT_FALSE(e.InEnemyZoc(record.from->hex.column, record.from->hex.row, 0))
                << record.hex.column << "," << record.hex.row;
        }
}

// ---- Searches against plain references ----

// Dijkstra over the engine's PathCost from `from`: the least cost of every hex.
std::vector<int> Dijkstra(MinPath& e, HexCoor from)
{
    const int w = e.Width(), h = e.Height();
    std::vector<int> best(static_cast<size_t>(w) * h, INT_MAX);
    using Entry = std::pair<int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[from.row * w + from.column] = 0;
    open.push({0, from.row * w + from.column});
    while (!open.empty()) {
        const auto [cost, s] = open.top();
        open.pop();
        if (cost > best[s])
            continue;
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (!e.Adjacent(d, s % w, s / w, n))
                continue;
            const int step = e.PathCost(s % w, s / w, n.column, n.row);
            const int t = n.row * w + n.column;
            if (step != 0 && cost + step < best[t]) {
                best[t] = cost + step;
                open.push({best[t], t});
            }
        }
    }
    return best;
}

TEST(MinPath, FindPathCostsEqualDijkstraOnGeneratedMaps)
{
    for (uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        PathBoard board(PlayData(), 30, 24);
        PathEngine& e = board.engine;
        ASSERT_TRUE(GenerateMap(e, 30, 24, seed));
        e.AllocateGrids();
        RandomSC random(seed);
        const auto draw = [&](int n) { return static_cast<int>(random.Fraction() * n); };
        // Friendly stacks and a few enemies to steer round.
        for (int i = 0; i < 12; ++i)
            board.Put(draw(30), draw(24), i % 3 ? board.ob.foot2 : board.ob.foot4);
        for (int i = 0; i < 4; ++i)
            board.Put(draw(30), draw(24), board.ob.rifles, Direction(1 << draw(6)));
        int checked = 0;
        for (int q = 0; q < 12; ++q) {
            HexCoor from(draw(30), draw(24)), to(draw(30), draw(24));
            if (e.Terrain(from.column, from.row) == TerrainWater || e.TopUnitSide(from.column, from.row) == 1)
                continue;
            board.engine.Stack(from.column, from.row).Prepend(MakeCounter(board.ob.foot1, Direction::Up, kColumn));
            for (bool stackLimit : {true, false}) {
                const int found = board.Find(from, to, 1, stackLimit);
                const std::vector<int> best = Dijkstra(e, from); // the mover is the last search's
                const int reference = best[to.row * e.Width() + to.column];
                if (found < 0) {
                    EXPECT_EQ(reference, INT_MAX);
                } else {
                    EXPECT_EQ(board.Cost(), from == to ? 0 : reference);
                    ++checked;
                }
            }
            board.engine.Stack(from.column, from.row).Delete(board.engine.Stack(from.column, from.row).Head());
        }
        EXPECT_GT(checked, 8);
    }
}

// Every walk from the start over unrepeated hexes, with the expansion's own step
// costs: the least cost of every hex within the counter's points.
void Walk(MinPath& e, const PathHex& at, std::map<std::pair<int, int>, int>& best, std::vector<HexCoor>& on, int limit)
{
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!e.Adjacent(d, at.hex.column, at.hex.row, n) || std::find(on.begin(), on.end(), n) != on.end())
            continue;
        int rule = 0;
        const int step = e.ReachStepCost(at, n.column, n.row, rule);
        if (step == 0 || at.cost + step > limit)
            continue;
        PathHex next{n, at.cost + step, &at, static_cast<uint8_t>(at.flag | rule)};
        auto [it, added] = best.emplace(std::make_pair(n.column, n.row), next.cost);
        if (!added)
            it->second = std::min(it->second, next.cost);
        on.push_back(n);
        Walk(e, next, best, on, limit);
        on.pop_back();
    }
}

TEST(MinPath, ReachableHexesEqualAnExhaustiveWalk)
{
    int disrupting = 0;
    for (uint32_t seed : {3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        PathBoard board(PlayData(), 9, 9);
        PathEngine& e = board.engine;
        RandomSC random(seed);
        // Towns disrupt a column off the road: the disruption rule comes into play.
        const char terrains[] = {TerrainClear, TerrainClear, TerrainForest, TerrainOrchard,
                                 TerrainField, TerrainWater, TerrainTown};
        for (int c = 0; c < 9; ++c)
            for (int r = 0; r < 9; ++r)
                e.SetTerrain(c, r, terrains[static_cast<int>(random.Fraction() * 7)]);
        e.SetTerrain(4, 4, TerrainClear);
        board.Put(6, 1, board.ob.foot2);
        Counter& foot = board.Put(4, 4, board.ob.foot1, Direction::Up, kColumn);
        foot.movement = seed % 2;
        const auto reached = board.Reach(4, 4, foot);

        // The same mover, set up by the search just made.
        const int remaining = e.MovementAllowance(foot) - foot.movement;
        std::map<std::pair<int, int>, int> best{{{4, 4}, 0}};
        std::vector<HexCoor> on{{4, 4}};
        PathHex start{{4, 4}, 0, nullptr, 0};
        Walk(e, start, best, on, remaining);
        EXPECT_EQ(reached, best);
        List<PathHex> list;
        e.ReachableHexes(4, 4, foot, list);
        for (const PathHex& record : list)
            disrupting += record.flag;
    }
    EXPECT_GT(disrupting, 0) << "the fixtures never used the disruption rule";
}

// A path engine that answers every step a search asks (the side paths' backward
// search too) both from the search's cache of hex facts and without it, and
// counts where the two differ. One side
// can be made computer-controlled, with a made-up distance to the enemy, so that
// the computer's stacking caution comes into play.
class CheckedPaths : public MinPath
{
  public:
    int PathCost(int x1, int y1, int x2, int y2) override
    {
        const int cached = MinPath::PathCost(x1, y1, x2, y2);
        ++steps;
        if (cached != UncachedPathCost(x1, y1, x2, y2))
            ++differences;
        barred += cached == 0;
        sideSteps += PathMode() == 1 || PathMode() == 6;
        return cached;
    }
    int AIMode(int side) const override { return side == computerSide ? 1 : 0; }
    int AIStackRange() const override { return 4; }
    int EnemyDistance(int c, int r) const override { return (c * 7 + r * 3) % 9; }
    int EnemyDistanceLimit() const override { return 5; }

    int computerSide = -1;
    long steps = 0;
    long barred = 0;
    long sideSteps = 0; // of path modes 1 and 6
    long differences = 0;
};

// A 60 x 50 generated battle with routed, disrupted, skirmishing and mounted
// counters, field works and bridges, all from the seed; held[side] lists the hexes
// each side holds.
struct VariedBattle {
    explicit VariedBattle(uint32_t seed) : e(KDX_GAME_DIR, Options(seed)), random(seed)
    {
        for (int c = 0; c < e.Width(); ++c)
            for (int r = 0; r < e.Height(); ++r) {
                for (Counter& counter : e.Stack(c, r)) {
                    const double f = random.Fraction();
                    if (f < 0.1)
                        counter.SetFlags(kRouted);
                    else if (f < 0.2)
                        counter.SetFlags(kDisrupted);
                    else if (f < 0.3 && CounterKind(counter) == kInfantry)
                        counter.SetFlags(kSkirmishers);
                    else if (f < 0.6)
                        counter.SetFlags(kColumn);
                }
                const int side = e.TopUnitSide(c, r);
                if (side == 0 || side == 1)
                    held[side].emplace_back(c, r);
                const double f = random.Fraction();
                if (f < 0.02)
                    e.SetBridge(c, r, Bridge{Direction::Up, 40});
                else if (f < 0.04)
                    e.AddHexFlags(c, r, kHexAbatis);
                else if (f < 0.06)
                    e.AddHexFlags(c, r, kHexTrench);
                else if (f < 0.08)
                    e.AddBreastworks(c, r, DirectionSet(Direction::Down));
            }
    }

    static GeneratedBattleOptions Options(uint32_t seed)
    {
        GeneratedBattleOptions options;
        options.width = 60;
        options.height = 50;
        options.mapSeed = seed;
        options.placementSeed = seed * 7919;
        options.brigadesPerSide = 4;
        options.regimentsPerBrigade = 5;
        options.wagonsPerSide = 3;
        options.bandGap = 0;
        return options;
    }

    HexCoor Held(int side) { return held[side][static_cast<size_t>(random.Fraction() * held[side].size())]; }

    // One edit of the ground a step cost reads, of a kind chosen by `kind`.
    void EditGround(HexCoor h, int kind)
    {
        const int c = h.column, r = h.row;
        switch (kind % 6) {
        case 0:
            e.SetBridge(c, r, e.BridgeAt(c, r).IsNone() ? Bridge{Direction::Down, 40} : Bridge());
            break;
        case 1:
            e.AddHexFlags(c, r, kHexAbatis);
            break;
        case 2:
            e.AddBreastworks(c, r, DirectionSet(Direction::Up));
            break;
        case 3:
            e.SetTerrain(c, r, TerrainBlocked);
            break;
        case 4:
            e.SetLevel(c, r, e.HexAt(c, r).Level() + 3);
            break;
        default:
            e.AddSide(c, r, Direction::Down, HexsideRoad);
            break;
        }
    }

    GeneratedBattle<CheckedPaths> e;
    RandomSC random;
    std::vector<HexCoor> held[2];
};

TEST(MinPath, CachedStepCostsEqualTheUncachedOnGeneratedBattles)
{
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        VariedBattle battle(seed);
        GeneratedBattle<CheckedPaths>& e = battle.e;
        auto& held = battle.held;
        // Ground the search's cache cannot hold in its fields: levels beyond 16 bits
        // and terrain codes outside the parameter data's table.
        for (int i = 0; i < 40; ++i) {
            const int c = static_cast<int>(battle.random.Fraction() * e.Width());
            const int r = static_cast<int>(battle.random.Fraction() * e.Height());
            if (i % 3 == 2)
                e.SetTerrain(c, r, i % 2 ? 17 : 12);
            else
                e.SetLevel(c, r, i % 2 ? 40000 : -40000);
        }
        // Each pair: the rules, and a weather (the demo's first slows movement, the second does not).
        for (auto [rules, weather] : {std::pair{kDefaultRules, 0}, {kDefaultRules & ~kRuleWeakZoc, 1}}) {
            e.SetOptions(rules);
            e.SetWeather(weather);
            for (int side = 0; side < 2; ++side) {
                ASSERT_FALSE(held[side].empty());
                e.SetSideToMove(side);
                for (int computer : {-1, side}) {
                    e.computerSide = computer;
                    for (int q = 0; q < 6; ++q) {
                        const HexCoor from = battle.Held(side);
                        // Toward the enemy's band or along the own one.
                        const HexCoor toward = battle.Held((side + q) % 2);
                        const int count = 1 + q % 3;
                        const int positions[] = {1, 2, 3};
                        List<HexCoor> path;
                        e.FindPath(from.column, from.row, toward.column, toward.row, positions, count, path,
                                   0);
                        e.FindPathNoStackLimit(from.column, from.row, toward.column, toward.row, positions,
                                               count, path, 0);
                        int cost = 0;
                        e.FindSidePath(from.column, from.row, toward.column, toward.row, path, cost,
                                       1 + 5 * (q % 2), 0);
                        // The ground changes between searches, where the last path ran.
                        if (!path.IsEmpty())
                            battle.EditGround(path.GetAt(1 + path.Length() / 2)->data, q);
                    }
                    // The backward search of side-path costs, over the whole map.
                    std::vector<int> costs;
                    e.BackwardSideCosts(battle.Held(1 - side), costs, {});
                }
            }
        }
        EXPECT_EQ(e.differences, 0);
        EXPECT_GT(e.steps, 10000);
        EXPECT_GT(e.barred, 1000);
        EXPECT_GT(e.sideSteps, 10 * e.Width() * e.Height());
    }
}

// A fingerprint of the group and side paths of a fixed run on generated battles:
// every result, cost and hex, the side paths with and without the solver's reset,
// by a human and a computer-controlled side. Which of several equal-cost paths
// comes back, and what a search without a reset answers, must not change. The
// same run is kept readable, every search with its path, as a golden text.
TEST(MinPath, SeededPathsMatchTheRecordedFingerprint)
{
    std::ostringstream transcript;
    const auto write = [&transcript](const char* search, int result, const List<HexCoor>& path) {
        transcript << "  " << search << ": " << result << ":";
        for (const HexCoor& hex : path)
            transcript << " (" << hex.column << "," << hex.row << ")";
        transcript << "\n";
    };
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](int v) {
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (static_cast<uint32_t>(v) >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    const auto mixPath = [&](int result, const List<HexCoor>& path) {
        mix(result);
        for (const HexCoor& hex : path) {
            mix(hex.column);
            mix(hex.row);
        }
    };
    for (uint32_t seed : {5u, 6u}) {
        VariedBattle battle(seed);
        GeneratedBattle<CheckedPaths>& e = battle.e;
        for (int side = 0; side < 2; ++side) {
            e.SetSideToMove(side);
            for (int computer : {-1, side}) {
                e.computerSide = computer;
                for (int q = 0; q < 8; ++q) {
                    const HexCoor from = battle.Held(side);
                    const HexCoor to = battle.Held((side + q) % 2);
                    const int positions[] = {1, 2, 3};
                    const int count = q % 4;
                    transcript << "seed " << seed << ", side " << side << ", computer " << computer
                               << ", query " << q << ": (" << from.column << "," << from.row << ") to ("
                               << to.column << "," << to.row << "), " << count << " counters\n";
                    List<HexCoor> path;
                    int result =
                        e.FindPath(from.column, from.row, to.column, to.row, positions, count, path, 0);
                    mixPath(result, path);
                    write("path", result, path);
                    result = e.FindPathNoStackLimit(from.column, from.row, to.column, to.row, positions,
                                                    count, path, 0);
                    mixPath(result, path);
                    write("without the stack limit", result, path);
                    e.SetSidePathReset(q % 2 == 0);
                    int cost = -1;
                    result = e.FindSidePath(from.column, from.row, to.column, to.row, path, cost,
                                            1 + 5 * (q % 2), 0);
                    mixPath(result, path);
                    mix(cost);
                    mix(static_cast<int>(e.Solver().LastSearchExpanded()));
                    write(q % 2 == 0 ? "side path after a reset" : "side path", result, path);
                    transcript << "    cost " << cost << ", " << e.Solver().LastSearchExpanded()
                               << " expanded\n";
                }
                e.SetSidePathReset(true);
            }
        }
        EXPECT_EQ(e.differences, 0);
    }
    // On a change the run's searches, beside their golden, show which one went
    // another way.
    EXPECT_MATCHES_GOLDEN(transcript.str(), std::string(KDX_TEST_DATA) + "/rules/seeded_paths.txt");
    EXPECT_EQ(hash, 0x5b80d01e4732a397ull) << std::hex << hash << "; the searches are compared with "
                                           << KDX_TEST_DATA << "/rules/seeded_paths.txt";
}

} // namespace
