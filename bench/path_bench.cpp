// Path searches of the rules engine on the generated battle (a 250 x 250 generated map,
// about 300 counters, the demo's parameter data): FindPath in path mode 2 from the hexes
// of the generated counters, grouped by hex distance, each with the solver reset the
// engine makes and no time limit; and the reachable hexes of every counter of the side
// to move. Reports the median time per query, the nodes expanded and PathCost calls per
// query, and the allocations of a warm query: the returned list's nodes (one per path
// hex, the caller's) apart from everything else, which must be 0.

#include "AllocationCounter.h"
#include "GeneratedBattle.h"

#include "model/Misc.h"
#include "rules/MinPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The path layer with its step costs counted.
class CountingPaths : public MinPath
{
  public:
    int PathCost(int x1, int y1, int x2, int y2) override
    {
        ++pathCosts;
        return MinPath::PathCost(x1, y1, x2, y2);
    }
    unsigned long pathCosts = 0;
};

GeneratedBattle<CountingPaths>& Battle()
{
    static GeneratedBattle<CountingPaths> battle(KDX_GAME_DIR);
    return battle;
}

struct Query {
    HexCoor from;
    HexCoor to;
};

// The hexes of the side to move that hold a counter that can move.
std::vector<HexCoor> StartHexes(GeneratedBattle<CountingPaths>& b)
{
    std::vector<HexCoor> hexes;
    for (int c = 0; c < b.Width(); ++c)
        for (int r = 0; r < b.Height(); ++r)
            if (b.TopUnitSide(c, r) == b.SideToMove() && b.HexNonLeaders(c, r) > 0)
                hexes.emplace_back(c, r);
    return hexes;
}

constexpr int kQueriesPerGroup = 16;

// Land hexes within 10 % of the distance from a counter's hex that the path reaches.
std::vector<Query> MakeGroup(int distance)
{
    GeneratedBattle<CountingPaths>& b = Battle();
    const std::vector<HexCoor> starts = StartHexes(b);
    std::mt19937 rng(static_cast<unsigned>(distance) * 7919u);
    std::vector<Query> queries;
    const int slack = std::max(1, distance / 10);
    const int one[] = {1};
    List<HexCoor> path;
    for (int tries = 0; int(queries.size()) < kQueriesPerGroup && tries < 100000; ++tries) {
        const HexCoor from = starts[rng() % starts.size()];
        const HexCoor to(from.column + int(rng() % unsigned(2 * distance + 1)) - distance,
                         from.row + int(rng() % unsigned(2 * distance + 1)) - distance);
        if (!b.OnMap(to.column, to.row) || b.Terrain(to.column, to.row) == TerrainWater ||
            b.Terrain(to.column, to.row) == TerrainBlocked ||
            std::abs(HexDistance(from.column, from.row, to.column, to.row) - distance) > slack)
            continue;
        if (b.FindPath(from.column, from.row, to.column, to.row, one, 1, path, 0) > 0)
            queries.push_back({from, to});
    }
    return queries;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_FindPath(benchmark::State& state)
{
    GeneratedBattle<CountingPaths>& b = Battle();
    const std::vector<Query> queries = MakeGroup(static_cast<int>(state.range(0)));
    const int one[] = {1};
    List<HexCoor> path;
    for (const Query& q : queries) // warm: the solver sized for the map, its vectors grown
        b.FindPath(q.from.column, q.from.row, q.to.column, q.to.row, one, 1, path, 0);

    std::vector<std::vector<double>> times(queries.size());
    double nodes = 0, costs = 0, listNodes = 0, other = 0, runs = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < queries.size(); ++i) {
            const Query& q = queries[i];
            path.Clear();
            const unsigned long costsBefore = b.pathCosts;
            const unsigned long allocationsBefore = g_allocations;
            const Clock::time_point t0 = Clock::now();
            const int found = b.FindPath(q.from.column, q.from.row, q.to.column, q.to.row, one, 1, path, 0);
            const Clock::time_point t1 = Clock::now();
            const double allocations = double(g_allocations - allocationsBefore);
            const double hexes = found > 0 ? found : 0;
            listNodes += hexes;
            other += allocations - hexes;
            times[i].push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
            nodes += b.Solver().LastSearchExpanded();
            costs += double(b.pathCosts - costsBefore);
            runs += 1;
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& t : times)
        medians.push_back(Median(t));
    state.counters["queries"] = double(queries.size());
    state.counters["median_ms"] = Median(medians) / 1e6;
    state.counters["nodes/query"] = runs ? nodes / runs : 0;
    state.counters["PathCost/query"] = runs ? costs / runs : 0;
    state.counters["list_allocs/query"] = runs ? listNodes / runs : 0;
    state.counters["other_allocs/query"] = runs ? other / runs : 0;
}
BENCHMARK(BM_FindPath)->Arg(5)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMillisecond);

// The reachable hexes of every non-leader counter of the side to move.
void BM_ReachableHexes(benchmark::State& state)
{
    GeneratedBattle<CountingPaths>& b = Battle();
    std::vector<std::pair<HexCoor, const Counter*>> counters;
    for (const HexCoor& hex : StartHexes(b))
        for (const Counter& counter : b.Stack(hex.column, hex.row))
            if (CounterType(counter) != kLeaderItem)
                counters.emplace_back(hex, &counter);
    List<PathHex> reached;
    double hexes = 0, runs = 0, other = 0;
    std::vector<double> times;
    for (auto _ : state) {
        for (const auto& [hex, counter] : counters) {
            reached.Clear();
            const unsigned long allocationsBefore = g_allocations;
            const Clock::time_point t0 = Clock::now();
            b.ReachableHexes(hex.column, hex.row, *counter, reached);
            const Clock::time_point t1 = Clock::now();
            const double n = reached.Length();
            other += double(g_allocations - allocationsBefore) - n;
            times.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
            hexes += n;
            runs += 1;
        }
    }
    state.counters["counters"] = double(counters.size());
    state.counters["median_us"] = Median(times) / 1e3;
    state.counters["hexes/counter"] = runs ? hexes / runs : 0;
    state.counters["other_allocs/counter"] = runs ? other / runs : 0;
}
BENCHMARK(BM_ReachableHexes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
