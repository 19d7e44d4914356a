#include "rules/MicroPather.h"
#include "rules/SolverClock.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

using micropather::FLT_BIG;
using micropather::Graph;
using micropather::MicroPather;
using micropather::MPVector;
using micropather::StateCost;

namespace
{

// The solver's clock in the tests that set it: moved only by the graph's neighbour queries.
std::chrono::steady_clock::time_point g_now;
std::chrono::steady_clock::time_point TestNow()
{
    return g_now;
}

std::vector<uint32_t> ToStd(const MPVector<uint32_t>& v)
{
    return std::vector<uint32_t>(v.begin(), v.end());
}

// A graph given as explicit neighbour lists, with an optional per-state estimate (0 when
// absent), counting the solver's calls. Each neighbour query takes `stepTime` on the
// test's clock.
class ListGraph : public Graph
{
  public:
    explicit ListGraph(uint32_t n) : adjacent(n), estimate(n, 0.0f) {}

    void Edge(uint32_t from, uint32_t to, float cost) { adjacent[from].push_back({to, cost}); }
    void Both(uint32_t a, uint32_t b, float cost)
    {
        Edge(a, b, cost);
        Edge(b, a, cost);
    }

    float LeastCostEstimate(uint32_t from, uint32_t) override
    {
        ++estimateCalls;
        return estimate[from];
    }
    void AdjacentCost(uint32_t state, MPVector<StateCost>* out) override
    {
        ++adjacentCalls[state];
        ++totalAdjacentCalls;
        g_now += stepTime;
        for (const StateCost& sc : adjacent[state])
            out->push_back(sc);
    }
    void PrintStateInfo(uint32_t) override {}

    std::vector<std::vector<StateCost>> adjacent;
    std::vector<float> estimate;
    std::map<uint32_t, int> adjacentCalls;
    int totalAdjacentCalls = 0;
    int estimateCalls = 0;
    std::chrono::milliseconds stepTime{0};
};

// A chain 0 - 1 - ... - n-1 with unit steps both ways.
ListGraph Line(uint32_t n)
{
    ListGraph g(n);
    for (uint32_t i = 0; i + 1 < n; ++i)
        g.Both(i, i + 1, 1.0f);
    return g;
}

// Hex grid with columns vertical and odd columns half a hex higher; entering a hex costs
// its terrain cost, 0 meaning blocked (listed as a neighbour with FLT_BIG, as the engine
// does). The estimate is the hex distance, every step costing at least 1.
class PatherGrid : public Graph
{
  public:
    PatherGrid(int w, int h, unsigned seed, int blockedPercent) : width(w), height(h), cost(w * h)
    {
        std::mt19937 rng(seed);
        for (int& c : cost)
            c = int(rng() % 100) < blockedPercent ? 0 : 1 + int(rng() % 4);
    }

    uint32_t State(int col, int row) const { return uint32_t(row * width + col); }

    // Neighbours in direction order Up, Up-Right, Down-Right, Down, Down-Left, Up-Left.
    std::vector<uint32_t> Neighbours(uint32_t s) const
    {
        int col = int(s) % width, row = int(s) / width;
        int upper = (col & 1) ? row - 1 : row; // row of the Up-Right and Up-Left neighbours
        const int dc[6] = {0, 1, 1, 0, -1, -1};
        const int dr[6] = {row - 1, upper, upper + 1, row + 1, upper + 1, upper};
        std::vector<uint32_t> out;
        for (int d = 0; d < 6; ++d) {
            int c = col + dc[d], r = dr[d];
            if (c >= 0 && c < width && r >= 0 && r < height)
                out.push_back(State(c, r));
        }
        return out;
    }

    int Distance(uint32_t a, uint32_t b) const
    {
        int qa = int(a) % width, qb = int(b) % width;
        int ra = int(a) / width - (qa + 1) / 2, rb = int(b) / width - (qb + 1) / 2;
        int dq = qa - qb, dr = ra - rb;
        return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
    }

    float LeastCostEstimate(uint32_t a, uint32_t b) override { return float(Distance(a, b)); }
    void AdjacentCost(uint32_t s, MPVector<StateCost>* out) override
    {
        ++adjacentCalls;
        for (uint32_t n : Neighbours(s))
            out->push_back({n, cost[n] ? float(cost[n]) : FLT_BIG});
    }
    void PrintStateInfo(uint32_t) override {}

    // Reference: plain Dijkstra in integers; -1 when the end cannot be reached.
    long Dijkstra(uint32_t start, uint32_t end) const
    {
        std::vector<long> dist(cost.size(), -1);
        using Entry = std::pair<long, uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        dist[start] = 0;
        queue.push({0, start});
        while (!queue.empty()) {
            auto [d, s] = queue.top();
            queue.pop();
            if (d != dist[s])
                continue;
            if (s == end)
                return d;
            for (uint32_t n : Neighbours(s)) {
                if (cost[n] == 0)
                    continue;
                long nd = d + cost[n];
                if (dist[n] < 0 || nd < dist[n]) {
                    dist[n] = nd;
                    queue.push({nd, n});
                }
            }
        }
        return -1;
    }

    // The path runs from start to end through passable neighbours and costs what was reported.
    void ExpectValidPath(const MPVector<uint32_t>& path, uint32_t start, uint32_t end, float reported) const
    {
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path[0], start);
        EXPECT_EQ(path.back(), end);
        long sum = 0;
        for (uint32_t i = 1; i < path.size(); ++i) {
            std::vector<uint32_t> n = Neighbours(path[i - 1]);
            ASSERT_NE(std::find(n.begin(), n.end(), path[i]), n.end()) << "step " << i << " is no neighbour";
            ASSERT_NE(cost[path[i]], 0) << "step " << i << " enters a blocked hex";
            sum += cost[path[i]];
        }
        EXPECT_EQ(float(sum), reported);
    }

    int width;
    int height;
    std::vector<int> cost;
    int adjacentCalls = 0;
};

struct GridCase {
    int width;
    int height;
    uint32_t poolBlock; // 0: one block for the whole grid
    int blockedPercent;
};

class MicroPatherGrid : public ::testing::TestWithParam<GridCase>
{
};

// Costs equal the reference on random grids, searched again and again without a Reset so
// that stale nodes, the neighbour cache and the path cache all take part; a small pool
// block makes the pool grow during the searches.
TEST_P(MicroPatherGrid, CostsEqualDijkstra)
{
    const GridCase& gc = GetParam();
    for (unsigned seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        PatherGrid grid(gc.width, gc.height, seed, gc.blockedPercent);
        const uint32_t states = uint32_t(gc.width * gc.height);
        MicroPather pather(&grid, gc.poolBlock ? gc.poolBlock : states, 6, true);
        std::mt19937 rng(seed * 31 + 5);
        int solved = 0, unreachable = 0;
        for (int q = 0; q < 40; ++q) {
            uint32_t start = rng() % states, end = rng() % states;
            if (start == end || grid.cost[start] == 0 || grid.cost[end] == 0)
                continue;
            const long expected = grid.Dijkstra(start, end);
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << start << " -> " << end << " round " << round);
                MPVector<uint32_t> path;
                float cost = 0;
                int result = pather.Solve(start, end, &path, &cost, 0);
                if (expected < 0) {
                    EXPECT_EQ(result, MicroPather::NoSolution);
                    EXPECT_EQ(path.size(), 0u);
                    ++unreachable;
                    continue;
                }
                ASSERT_EQ(result, MicroPather::Solved);
                EXPECT_EQ(cost, float(expected));
                grid.ExpectValidPath(path, start, end, cost);
                ++solved;
            }
        }
        EXPECT_GT(solved, 0);
        if (gc.blockedPercent >= 40) {
            EXPECT_GT(unreachable, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MicroPatherGrid,
                         ::testing::Values(GridCase{2, 2, 0, 0}, GridCase{9, 7, 0, 20},
                                           GridCase{24, 17, 0, 20}, GridCase{40, 40, 0, 25},
                                           GridCase{40, 40, 37, 20}, GridCase{30, 30, 0, 45}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             const GridCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_pool" +
                                    std::to_string(c.poolBlock) + "_blocked" +
                                    std::to_string(c.blockedPercent);
                         });

// Hand-traced: the start's neighbours 1..4 are pushed with step costs 2, 1, 1, 1; popping 2
// sifts 4 (the left child) above 3, so 4 is expanded first and becomes the goal's parent
// although 3 reaches the goal as cheaply.
TEST(MicroPather, EqualCostPathsFollowTheHeapOrder)
{
    ListGraph g(6);
    g.Edge(0, 1, 2);
    g.Edge(0, 2, 1);
    g.Edge(0, 3, 1);
    g.Edge(0, 4, 1);
    g.Edge(3, 5, 1);
    g.Edge(4, 5, 1);
    MicroPather pather(&g, 6, 6, false);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(0, 5, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 4, 5}));
    EXPECT_EQ(cost, 2.0f);

    // Among equal totals the first pushed wins when nothing reorders the heap.
    ListGraph square(4);
    square.Both(0, 1, 1);
    square.Both(0, 2, 1);
    square.Both(1, 3, 1);
    square.Both(2, 3, 1);
    MicroPather squarePather(&square, 4, 6, false);
    ASSERT_EQ(squarePather.Solve(0, 3, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 3}));
}

TEST(MicroPather, ResultCodes)
{
    // 0 - 1 - 2 - 3 - 4 - 5 and a state 6 that nothing leads to.
    ListGraph g = Line(7);
    g.adjacent[5].clear();
    g.adjacent[6].clear();
    g.Edge(6, 5, 1);
    MicroPather pather(&g, 7, 6, true);
    MPVector<uint32_t> path;
    path.push_back(99);

    float cost = 0;
    EXPECT_EQ(pather.Solve(0, 5, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(cost, 5.0f);

    // Start equals end: before the cache and with any cap.
    const uint32_t hits = pather.CacheHits(), misses = pather.CacheMisses();
    cost = 2.5f;
    EXPECT_EQ(pather.Solve(3, 3, &path, &cost, 0), MicroPather::StartEndSame);
    EXPECT_EQ(path.size(), 0u);
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(pather.CacheHits(), hits);
    EXPECT_EQ(pather.CacheMisses(), misses);

    path.push_back(99);
    cost = 0;
    EXPECT_EQ(pather.Solve(0, 6, &path, &cost, 0), MicroPather::NoSolution);
    EXPECT_EQ(path.size(), 0u);
    EXPECT_EQ(cost, 0.0f);

    // A neighbour reached only over an FLT_BIG step is never entered.
    ListGraph wall(3);
    wall.Edge(0, 1, FLT_BIG);
    wall.Edge(1, 2, 1);
    MicroPather wallPather(&wall, 3, 6, false);
    EXPECT_EQ(wallPather.Solve(0, 2, &path, &cost, 0), MicroPather::NoSolution);
    EXPECT_EQ(wall.adjacentCalls.count(1), 0u);
}

TEST(MicroPather, TimeLimitIsCheckedBeforeEveryPop)
{
    ListGraph g = Line(6);
    g.stepTime = std::chrono::milliseconds(1);
    MicroPather pather(&g, 6, 6, false);
    micropather::SetSolverClockForTesting(&TestNow);
    MPVector<uint32_t> path;
    float cost = 0;
    EXPECT_EQ(pather.Solve(0, 5, &path, &cost, 3), MicroPather::TimedOut);
    EXPECT_EQ(path.size(), 0u);
    EXPECT_EQ(cost, 0.0f);
    EXPECT_EQ(g.totalAdjacentCalls, 3); // the fourth pop found the 3 ms spent

    // No limit (0 or less), and a limit the search does not reach.
    for (int limit : {0, -5, 10}) {
        pather.Reset();
        EXPECT_EQ(pather.Solve(0, 5, &path, &cost, limit), MicroPather::Solved) << limit;
        EXPECT_EQ(cost, 5.0f);
    }
    micropather::SetSolverClockForTesting(nullptr);
}

TEST(MicroPather, CostCap)
{
    ListGraph g = Line(6);
    MicroPather pather(&g, 6, 6, true);
    MPVector<uint32_t> path;

    // The search stops at the first popped total above the cap and reports that total.
    float cost = 3.5f;
    EXPECT_EQ(pather.Solve(0, 5, &path, &cost, 0), MicroPather::AboveCap);
    EXPECT_EQ(cost, 4.0f);
    EXPECT_EQ(path.size(), 0u);

    for (float noCap : {0.0f, -1.0f, 5.0f}) {
        cost = noCap;
        EXPECT_EQ(pather.Solve(0, 5, &path, &cost, 0), MicroPather::Solved) << noCap;
        EXPECT_EQ(cost, 5.0f);
    }

    // A cached path above the cap: the cached cost, and no path handed out.
    const uint32_t hits = pather.CacheHits();
    cost = 4.5f;
    EXPECT_EQ(pather.Solve(0, 5, &path, &cost, 0), MicroPather::AboveCap);
    EXPECT_EQ(cost, 5.0f);
    EXPECT_EQ(path.size(), 0u);
    EXPECT_EQ(pather.CacheHits(), hits + 1);
}

TEST(MicroPather, RepeatedSearchesComeFromThePathCache)
{
    ListGraph g = Line(8);
    g.adjacent[7].clear(); // 7 leads nowhere
    MicroPather pather(&g, 8, 6, true);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(0, 6, &path, &cost, 0), MicroPather::Solved);
    ASSERT_EQ(pather.Solve(7, 0, &path, &cost, 0), MicroPather::NoSolution);
    EXPECT_EQ(pather.CacheMisses(), 2u);

    const int adjacent = g.totalAdjacentCalls, estimates = g.estimateCalls;
    EXPECT_EQ(pather.Solve(0, 6, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(cost, 6.0f);
    EXPECT_EQ(pather.Solve(3, 6, &path, &cost, 0), MicroPather::Solved); // a tail of the cached path
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{3, 4, 5, 6}));
    EXPECT_EQ(cost, 3.0f);
    EXPECT_EQ(pather.Solve(7, 0, &path, &cost, 0), MicroPather::NoSolution);
    EXPECT_EQ(g.totalAdjacentCalls, adjacent);
    EXPECT_EQ(g.estimateCalls, estimates);
    EXPECT_EQ(pather.CacheHits(), 3u);

    // Reset empties both caches and the pool.
    pather.Reset();
    EXPECT_EQ(pather.CacheHits(), 0u);
    EXPECT_EQ(pather.NodesInUse(), 0u);
    EXPECT_EQ(pather.Solve(0, 6, &path, &cost, 0), MicroPather::Solved);
    EXPECT_GT(g.totalAdjacentCalls, adjacent);
}

// A solver may be smaller than its graph; the path cache (4 x 3 items, filled up
// to 9) still holds a path of 9 states, and hands it out whole.
TEST(MicroPather, ASmallSolverAnswersALongPathFromItsCache)
{
    ListGraph g = Line(9);
    MicroPather pather(&g, 3, 6, true);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(0, 8, &path, &cost, 0), MicroPather::Solved);
    const int adjacent = g.totalAdjacentCalls;
    EXPECT_EQ(pather.Solve(0, 8, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cost, 8.0f);
    EXPECT_EQ(g.totalAdjacentCalls, adjacent);
    EXPECT_EQ(pather.CacheHits(), 1u);
}

TEST(MicroPather, NeighbourListsAreAskedOnceUntilReset)
{
    PatherGrid grid(12, 12, 3, 0);
    MicroPather pather(&grid, 144, 6, false);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(0, 143, &path, &cost, 0), MicroPather::Solved);
    const int first = grid.adjacentCalls;
    ASSERT_EQ(pather.Solve(143, 0, &path, &cost, 0), MicroPather::Solved);
    ASSERT_EQ(pather.Solve(0, 143, &path, &cost, 0), MicroPather::Solved); // no path cache: searched again
    EXPECT_LE(grid.adjacentCalls, 144);
    EXPECT_GT(first, 0);

    // With no room in the neighbour cache every expansion asks the graph.
    PatherGrid uncached(12, 12, 3, 0);
    MicroPather noCache(&uncached, 144, 0, false);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(noCache.Solve(0, 143, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(uncached.adjacentCalls, 2 * first);
}

// A list longer than the neighbour cache has room for, and lists met once the cache is
// nearly full, go to the scratch list: a solver with a small cache (and most states
// above its block size) answers as one with room for everything, search after search.
TEST(MicroPather, ListsBeyondTheNeighbourCacheAnswerAsCachedOnes)
{
    ListGraph g(300);
    for (uint32_t i = 1; i <= 200; ++i) {
        g.Edge(0, i, float(1 + i % 7));
        g.Edge(i, 299, float(1 + i % 5));
    }
    MicroPather small(&g, 100, 1, false);
    MicroPather large(&g, 300, 200, false);
    MPVector<uint32_t> expected, path;
    for (int round = 0; round < 3; ++round) {
        float want = 0, got = 0;
        ASSERT_EQ(large.Solve(0, 299, &expected, &want, 0), MicroPather::Solved);
        ASSERT_EQ(small.Solve(0, 299, &path, &got, 0), MicroPather::Solved);
        EXPECT_EQ(got, 2.0f);
        EXPECT_EQ(got, want);
        EXPECT_EQ(ToStd(path), ToStd(expected));
        EXPECT_EQ(small.LastSearchExpanded(), large.LastSearchExpanded());
        if (round == 1) {
            small.Reset();
            large.Reset();
        }
    }
}

// A state listed twice among one node's neighbours is entered once: by its first passable
// entry, and the second only lowers its cost when cheaper.
TEST(MicroPather, AStateListedTwiceIsEnteredOnce)
{
    for (float first : {5.0f, 2.0f}) {
        SCOPED_TRACE(first);
        ListGraph g(3);
        g.Edge(0, 1, first);
        g.Edge(0, 1, 7.0f - first);
        g.Edge(1, 2, 1);
        MicroPather pather(&g, 3, 6, true);
        MPVector<uint32_t> path;
        float cost = 0;
        ASSERT_EQ(pather.Solve(0, 2, &path, &cost, 0), MicroPather::Solved);
        EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2}));
        EXPECT_EQ(cost, 3.0f);
        EXPECT_EQ(pather.LastSearchExpanded(), 3u);
        EXPECT_EQ(pather.Solve(0, 2, &path, &cost, 0), MicroPather::Solved); // cached, same cost
        EXPECT_EQ(cost, 3.0f);
    }
}

// An overestimate at 1 makes 2 close over the dear step 0 -> 2 before 1 offers the cheap
// one: 2 takes 1 as parent and cost 2, but is not expanded again, so the goal keeps the
// cost it got from the first expansion of 2.
TEST(MicroPather, ClosedNodeIsUpdatedButNotReopened)
{
    ListGraph g(4);
    g.Edge(0, 1, 1);
    g.Edge(0, 2, 5);
    g.Edge(1, 2, 1);
    g.Edge(2, 3, 200);
    g.estimate[1] = 100;
    MicroPather pather(&g, 4, 0, false);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(0, 3, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cost, 205.0f);
    EXPECT_EQ(g.adjacentCalls[2], 1);
}

// A cache chain that meets an older no-path item used to be followed past it forever;
// it now counts as a miss and the search answers.
TEST(MicroPather, BrokenCacheChainIsAMiss)
{
    ListGraph g(3);
    g.Edge(0, 1, 1);
    g.Edge(1, 2, FLT_BIG);
    MicroPather pather(&g, 3, 0, true); // no neighbour cache: the step's new cost is seen
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(1, 2, &path, &cost, 0), MicroPather::NoSolution);

    g.adjacent[1][0].cost = 1;
    ASSERT_EQ(pather.Solve(0, 2, &path, &cost, 0), MicroPather::Solved);
    const uint32_t misses = pather.CacheMisses();
    ASSERT_EQ(pather.Solve(0, 2, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(cost, 2.0f);
    EXPECT_EQ(pather.CacheMisses(), misses + 1);
}

// A search that follows a broken chain and then finds no path records its no-path item
// like any other miss, even though an item for the pair is already stored: the table of
// 2 x 4 items is then three-quarters full (six items), and a later path is not cached.
TEST(MicroPather, NoPathAfterABrokenChainTakesRoomInThePathCache)
{
    ListGraph g(3);
    g.Edge(0, 1, 1);
    g.Edge(1, 2, FLT_BIG);
    g.Edge(2, 0, 1);
    MicroPather pather(&g, 2, 0, true);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(1, 2, &path, &cost, 0), MicroPather::NoSolution); // items: (1,2)
    g.adjacent[1][0].cost = 1;
    ASSERT_EQ(pather.Solve(0, 2, &path, &cost, 0), MicroPather::Solved); // items: (0,2)
    g.adjacent[1][0].cost = FLT_BIG;
    for (int i = 0; i < 4; ++i) // each a broken chain, then one more no-path item
        ASSERT_EQ(pather.Solve(0, 2, &path, &cost, 0), MicroPather::NoSolution);

    ASSERT_EQ(pather.Solve(2, 0, &path, &cost, 0), MicroPather::Solved);
    const uint32_t misses = pather.CacheMisses();
    ASSERT_EQ(pather.Solve(2, 0, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(pather.CacheMisses(), misses + 1);
}

// Negative and NaN step costs are refused like impassable ones; a negative step would
// otherwise give 1 the parent 2 while 2 descends from 1, and the path walk would not end.
TEST(MicroPather, NegativeAndNaNStepsAreNotTaken)
{
    ListGraph g(4);
    g.Edge(0, 1, 1);
    g.Edge(1, 2, 1);
    g.Edge(2, 1, -5);
    g.Edge(2, 0, std::numeric_limits<float>::quiet_NaN());
    g.Edge(2, 3, 1);
    MicroPather pather(&g, 4, 6, true);
    MPVector<uint32_t> path;
    float cost = 0;
    ASSERT_EQ(pather.Solve(0, 3, &path, &cost, 0), MicroPather::Solved);
    EXPECT_EQ(ToStd(path), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cost, 3.0f);
}

// A pool sized for 0 states could never hand out a node; it is sized for one.
TEST(MicroPather, PoolGrowsAndResetKeepsOneBlock)
{
    ListGraph g = Line(50);
    for (uint32_t size : {0u, 4u}) {
        MicroPather pather(&g, size, 6, true);
        MPVector<uint32_t> path;
        float cost = 0;
        ASSERT_EQ(pather.Solve(0, 49, &path, &cost, 0), MicroPather::Solved);
        EXPECT_EQ(cost, 49.0f);
        EXPECT_EQ(pather.NodesInUse(), 50u);
        pather.Reset();
        EXPECT_EQ(pather.NodesInUse(), 0u);
        EXPECT_EQ(pather.NodesAvailable(), std::max(size, 1u));
        ASSERT_EQ(pather.Solve(49, 0, &path, &cost, 0), MicroPather::Solved);
        EXPECT_EQ(cost, 49.0f);
    }
}

// After a Reset the solver answers every search as a new one would, whether the searches
// before it used a few nodes and path-cache items or many, in one pool block or several.
TEST(MicroPather, ResetSolverAnswersLikeANewOne)
{
    PatherGrid grid(40, 40, 5, 20);
    for (uint32_t block : {1600u, 50u}) {
        SCOPED_TRACE(block);
        MicroPather reused(&grid, block, 6, true);
        std::mt19937 rng(block);
        MPVector<uint32_t> path, freshPath;
        uint32_t start = 0, end = 0;
        for (int q = 0; q < 30; ++q) {
            if (q % 3 != 2) { // else the pair again, which the emptied path cache must not know
                start = rng() % 1600;
                end = q % 2 ? (start + 41) % 1600 : rng() % 1600;
            }
            MicroPather fresh(&grid, block, 6, true);
            float cost = 0, freshCost = 0;
            reused.Reset();
            const int result = reused.Solve(start, end, &path, &cost, 0);
            ASSERT_EQ(result, fresh.Solve(start, end, &freshPath, &freshCost, 0));
            EXPECT_EQ(cost, freshCost);
            EXPECT_EQ(ToStd(path), ToStd(freshPath));
            EXPECT_EQ(reused.LastSearchExpanded(), fresh.LastSearchExpanded());
            EXPECT_EQ(reused.NodesInUse(), fresh.NodesInUse());
            EXPECT_EQ(reused.NodesAvailable(), fresh.NodesAvailable());
            // The path cache was emptied too: the pair is a miss for both, then a hit.
            EXPECT_EQ(reused.Solve(start, end, &path, &cost, 0), result);
            EXPECT_EQ(reused.CacheHits(), fresh.CacheHits() + (result <= MicroPather::NoSolution ? 1u : 0u));
        }
    }
}

// Frame numbers are renumbered before they run out: a solver whose frame counter is moved
// to the edge answers a run of searches, with and without Resets and with its caches
// kept, exactly as one that started from 0, in one pool block or several.
TEST(MicroPather, FrameRenumberingChangesNothing)
{
    PatherGrid grid(30, 30, 7, 20);
    for (uint32_t block : {900u, 40u}) {
        SCOPED_TRACE(block);
        MicroPather plain(&grid, block, 6, true), edge(&grid, block, 6, true);
        edge.SetFrameForTesting(micropather::node::kMaxFrame - 5);
        std::mt19937 rng(block);
        MPVector<uint32_t> path, edgePath;
        for (int q = 0; q < 40; ++q) {
            if (q % 7 == 6) {
                plain.Reset();
                edge.Reset();
            }
            const uint32_t start = rng() % 900, end = rng() % 900;
            float cost = 0, edgeCost = 0;
            ASSERT_EQ(edge.Solve(start, end, &edgePath, &edgeCost, 0), plain.Solve(start, end, &path, &cost, 0));
            EXPECT_EQ(edgeCost, cost);
            EXPECT_EQ(ToStd(edgePath), ToStd(path));
            EXPECT_EQ(edge.LastSearchExpanded(), plain.LastSearchExpanded());
            EXPECT_EQ(edge.NodesInUse(), plain.NodesInUse());
            EXPECT_EQ(edge.NodesAvailable(), plain.NodesAvailable());
        }
    }
}

// A fingerprint of every result, cost, expansion count and path of a fixed query run on a
// seeded grid, with repeated pairs (path cache hits) and a Reset halfway. The value was
// taken from the solver before its inner loops were reworked for speed: which of several
// equal-cost paths comes back must never change.
TEST(MicroPather, SeededRunMatchesTheRecordedFingerprint)
{
    PatherGrid grid(40, 40, 11, 25);
    MicroPather pather(&grid, 1600, 6, true);
    std::mt19937 rng(99);
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t v) {
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (v >> (8 * byte)) & 0xFFu;
            hash *= 16777619u;
        }
    };
    MPVector<uint32_t> path;
    uint32_t prevStart = 0, prevEnd = 0;
    for (int q = 0; q < 120; ++q) {
        if (q == 60)
            pather.Reset();
        uint32_t start = rng() % 1600, end = rng() % 1600;
        if (q % 3 == 2) {
            start = prevStart;
            end = prevEnd;
        }
        prevStart = start;
        prevEnd = end;
        float cost = 0;
        const int result = pather.Solve(start, end, &path, &cost, 0);
        mix(uint32_t(result));
        mix(std::bit_cast<uint32_t>(cost));
        mix(pather.LastSearchExpanded());
        mix(path.size());
        for (uint32_t s : path)
            mix(s);
    }
    EXPECT_EQ(hash, 0xa7d5fdb6u);
    EXPECT_EQ(pather.CacheHits(), 20u);
    EXPECT_EQ(pather.CacheMisses(), 40u);
}
} // namespace
