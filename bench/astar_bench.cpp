// Path searches on hex maps of 100 x 100, 250 x 250 and 500 x 500 with terrain step costs
// and about 20 % blocked hexes, solved by MicroPather and, in the same run, by Boost.Graph's
// astar_search over the same graph, costs and estimate. Query pairs are grouped by hex
// distance; one query has no path and explores the whole map. A table with the median
// time per query, the nodes expanded and the ratio peer / ours is printed at the end.
//
// "ours" keeps its pool and neighbour cache from query to query; its path cache is off,
// since the repeated queries would otherwise be answered from it. "ours+reset" calls
// Reset before every query, as the engine does before a group path. The peer gets a
// compressed sparse row graph and property maps allocated once; astar_search itself
// initialises every vertex on each call.

#include "AllocationCounter.h"
#include "rules/MicroPather.h"

#include <benchmark/benchmark.h>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using micropather::FLT_BIG;
using micropather::MicroPather;
using micropather::MPVector;
using micropather::StateCost;
using Clock = std::chrono::steady_clock;

// Columns are vertical and odd columns sit half a hex higher. Entering a hex costs its
// terrain cost (clear 1, forest 2, rough 3, marsh 4); 0 is blocked.
struct HexMap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cost;

    uint32_t State(int col, int row) const { return uint32_t(row * width + col); }
    int Col(uint32_t s) const { return int(s) % width; }
    int Row(uint32_t s) const { return int(s) / width; }

    // Neighbours in direction order Up, Up-Right, Down-Right, Down, Down-Left, Up-Left.
    int Neighbours(uint32_t s, uint32_t out[6]) const
    {
        const int col = Col(s), row = Row(s);
        const int upper = (col & 1) ? row - 1 : row;
        const int dc[6] = {0, 1, 1, 0, -1, -1};
        const int rows[6] = {row - 1, upper, upper + 1, row + 1, upper + 1, upper};
        int n = 0;
        for (int d = 0; d < 6; ++d) {
            const int c = col + dc[d], r = rows[d];
            if (c >= 0 && c < width && r >= 0 && r < height)
                out[n++] = State(c, r);
        }
        return n;
    }

    // The axial coordinates of every state, made once, so that both solvers' estimate
    // is a few subtractions.
    struct Axial {
        int32_t q;
        int32_t r;
    };
    std::vector<Axial> axial;

    void MakeAxial()
    {
        axial.resize(cost.size());
        for (uint32_t s = 0; s < axial.size(); ++s)
            axial[s] = {Col(s), Row(s) - (Col(s) + 1) / 2};
    }

    int Distance(uint32_t a, uint32_t b) const
    {
        const int dq = axial[a].q - axial[b].q, dr = axial[a].r - axial[b].r;
        return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
    }
};

HexMap MakeMap(int size, unsigned seed)
{
    HexMap map;
    map.width = map.height = size;
    map.cost.resize(size_t(size) * size);
    std::mt19937 rng(seed);
    for (uint8_t& c : map.cost) {
        const unsigned roll = rng() % 100;
        c = roll < 20 ? 0 : roll < 60 ? 1 : roll < 80 ? 2 : roll < 92 ? 3 : 4;
    }
    map.MakeAxial();
    return map;
}

// An open hex walled in by blocked neighbours, near the far corner: the no-path target.
uint32_t WallInPocket(HexMap& map)
{
    const uint32_t pocket = map.State(map.width * 7 / 8, map.height * 7 / 8);
    uint32_t around[6];
    const int n = map.Neighbours(pocket, around);
    for (int i = 0; i < n; ++i)
        map.cost[around[i]] = 0;
    map.cost[pocket] = 1;
    return pocket;
}

// The graph for MicroPather. A hex away from the map's edge finds its six neighbours by
// fixed state offsets from its column's parity, with no division; the step costs come
// from the map's byte per hex, which stays in the processor's caches where a prebuilt
// list of steps would not.
class HexGraph : public micropather::Graph
{
  public:
    explicit HexGraph(const HexMap& map) : map_(map), offsetsOf_(map.cost.size(), kEdge)
    {
        const int w = map.width;
        for (int col = 1; col < map.width - 1; ++col)
            for (int row = 1; row < map.height - 1; ++row)
                offsetsOf_[map.State(col, row)] = uint8_t(col & 1);
        // Up, Up-Right, Down-Right, Down, Down-Left, Up-Left for even and odd columns.
        const int even[6] = {-w, 1, w + 1, w, w - 1, -1};
        const int odd[6] = {-w, 1 - w, 1, w, -1, -w - 1};
        std::copy_n(even, 6, offsets_[0]);
        std::copy_n(odd, 6, offsets_[1]);
    }

    float LeastCostEstimate(uint32_t from, uint32_t to) override { return float(map_.Distance(from, to)); }
    void AdjacentCost(uint32_t state, MPVector<StateCost>* adjacent) override
    {
        const uint8_t parity = offsetsOf_[state];
        if (parity == kEdge) {
            uint32_t around[6];
            const int n = map_.Neighbours(state, around);
            for (int i = 0; i < n; ++i)
                adjacent->push_back(Step(around[i]));
            return;
        }
        const uint32_t at = adjacent->size();
        adjacent->resize(at + 6);
        StateCost* out = adjacent->begin() + at;
        const int* offsets = offsets_[parity];
        for (int d = 0; d < 6; ++d)
            out[d] = Step(uint32_t(int(state) + offsets[d]));
    }
    void PrintStateInfo(uint32_t) override {}

  private:
    // Which steps are blocked is as good as random, so the cost is looked up, not chosen
    // by a jump.
    StateCost Step(uint32_t to) const { return {to, kStepCost[map_.cost[to]]}; }
    static constexpr float kStepCost[5] = {FLT_BIG, 1.0f, 2.0f, 3.0f, 4.0f};

    const HexMap& map_;
    int offsets_[2][6];
    // Per state: the parity of its column for a hex away from the edge, else kEdge. A
    // byte per hex, read where the coordinates would be (eight bytes per hex, which
    // fall out of the processor's nearest cache on the larger maps).
    static constexpr uint8_t kEdge = 2;
    std::vector<uint8_t> offsetsOf_;
};

// ---- the peer ----

struct EdgeCost {
    float weight;
};
using CsrGraph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeCost>;
using Vertex = boost::graph_traits<CsrGraph>::vertex_descriptor;

CsrGraph MakeCsr(const HexMap& map)
{
    std::vector<std::pair<Vertex, Vertex>> edges;
    std::vector<EdgeCost> costs;
    const uint32_t states = uint32_t(map.cost.size());
    for (uint32_t s = 0; s < states; ++s) {
        uint32_t around[6];
        const int n = map.Neighbours(s, around);
        for (int i = 0; i < n; ++i) {
            if (map.cost[around[i]] != 0) {
                edges.emplace_back(s, around[i]);
                costs.push_back({float(map.cost[around[i]])});
            }
        }
    }
    return CsrGraph(boost::edges_are_sorted, edges.begin(), edges.end(), costs.begin(), states);
}

class HexHeuristic : public boost::astar_heuristic<CsrGraph, float>
{
  public:
    HexHeuristic(const HexMap& map, Vertex goal) : map_(&map), goal_(uint32_t(goal)) {}
    float operator()(Vertex v) const { return float(map_->Distance(uint32_t(v), goal_)); }

  private:
    const HexMap* map_;
    uint32_t goal_;
};

struct GoalFound {
};

class GoalVisitor : public boost::default_astar_visitor
{
  public:
    GoalVisitor(Vertex goal, unsigned long* examined) : goal_(goal), examined_(examined) {}
    void examine_vertex(Vertex v, const CsrGraph&)
    {
        ++*examined_;
        if (v == goal_)
            throw GoalFound();
    }

  private:
    Vertex goal_;
    unsigned long* examined_;
};

// The peer with its property maps allocated once and reused by every query.
class BoostSolver
{
  public:
    explicit BoostSolver(const HexMap& map)
        : map_(map), graph_(MakeCsr(map)), pred_(map.cost.size()), dist_(map.cost.size()),
          rank_(map.cost.size()), color_(map.cost.size())
    {
    }

    // The path cost, or -1 when there is no path; examined counts the vertices expanded.
    float Solve(uint32_t start, uint32_t end, unsigned long* examined)
    {
        const auto index = get(boost::vertex_index, graph_);
        try {
            boost::astar_search(graph_, Vertex(start), HexHeuristic(map_, end), GoalVisitor(end, examined),
                                boost::make_iterator_property_map(pred_.begin(), index),
                                boost::make_iterator_property_map(rank_.begin(), index),
                                boost::make_iterator_property_map(dist_.begin(), index),
                                get(&EdgeCost::weight, graph_), index,
                                boost::make_iterator_property_map(color_.begin(), index), std::less<float>(),
                                boost::closed_plus<float>(), std::numeric_limits<float>::max(), 0.0f);
        } catch (const GoalFound&) {
            return dist_[end];
        }
        return -1.0f;
    }

  private:
    const HexMap& map_;
    CsrGraph graph_;
    std::vector<Vertex> pred_;
    std::vector<float> dist_;
    std::vector<float> rank_;
    std::vector<boost::default_color_type> color_;
};

// ---- queries ----

struct Query {
    uint32_t start;
    uint32_t end;
};

struct Group {
    std::string name;
    std::vector<Query> queries;
};

struct Scenario {
    explicit Scenario(int size)
        : map(MakeMap(size, 1000u + unsigned(size))), pocket(WallInPocket(map)), graph(map),
          warm(&graph, uint32_t(map.cost.size()), 6, false),
          reset(&graph, uint32_t(map.cost.size()), 6, false), peer(map)
    {
    }

    HexMap map;
    uint32_t pocket;
    HexGraph graph;
    MicroPather warm;  // pool and neighbour cache kept from query to query
    MicroPather reset; // Reset before every query, as the engine does before a group path
    BoostSolver peer;
    std::vector<Group> groups;
};

constexpr int kQueriesPerGroup = 16;

// Pairs of open, connected hexes whose hex distance lies within 10 % of the target.
Group MakeGroup(Scenario& sc, int distance, unsigned seed)
{
    const HexMap& map = sc.map;
    std::mt19937 rng(seed);
    char name[16];
    std::snprintf(name, sizeof name, "d%d", distance);
    Group group{std::string(name), {}};
    const int slack = std::max(1, distance / 10);
    MPVector<uint32_t> path;
    while (int(group.queries.size()) < kQueriesPerGroup) {
        const int col = int(rng() % unsigned(map.width)), row = int(rng() % unsigned(map.height));
        const int c2 = col + int(rng() % unsigned(2 * distance + 1)) - distance;
        const int r2 = row + int(rng() % unsigned(2 * distance + 1)) - distance;
        if (c2 < 0 || c2 >= map.width || r2 < 0 || r2 >= map.height)
            continue;
        const uint32_t a = map.State(col, row), b = map.State(c2, r2);
        if (!map.cost[a] || !map.cost[b] || std::abs(map.Distance(a, b) - distance) > slack)
            continue;
        float cost = 0;
        if (sc.warm.Solve(a, b, &path, &cost, 0) == MicroPather::Solved)
            group.queries.push_back({a, b});
    }
    return group;
}

// From the open hex nearest the centre to the walled-in pocket: every reachable hex is expanded.
Group MakeNoPathGroup(const Scenario& sc)
{
    const HexMap& map = sc.map;
    uint32_t start = map.State(map.width / 2, map.height / 2);
    while (!map.cost[start])
        ++start;
    return Group{"no-path", {{start, sc.pocket}}};
}

// Each query's time is the median of its runs; a group's time is the median over its queries.
struct Measured {
    double medianUs = 0;
    double nodesPerQuery = 0;
    double nodesPerSecond = 0;
    double allocationsPerQuery = 0;
    std::vector<std::vector<double>> queryRunsNs; // each query's run times
    std::vector<double> queryMediansNs;
    double nodes = 0;   // over all runs
    double totalNs = 0; // over all runs
    double runs = 0;
    double allocations = 0;
};

std::map<int, std::unique_ptr<Scenario>> g_scenarios;
// Keyed by (size, group, solver). The runs of every repetition of a benchmark are
// pooled, so that a stretch in which the machine was busy elsewhere, which can spoil
// one repetition of a group, does not decide the table.
std::map<std::tuple<int, std::string, std::string>, Measured> g_results;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Finish(Measured& m)
{
    m.medianUs = Median(m.queryMediansNs) / 1000.0;
    m.nodesPerQuery = m.runs ? m.nodes / m.runs : 0;
    m.nodesPerSecond = m.totalNs > 0 ? m.nodes / (m.totalNs / 1e9) : 0;
    m.allocationsPerQuery = m.runs ? m.allocations / m.runs : 0;
}

// timesNs[q] holds the run times of query q.
void Record(benchmark::State& st, int size, const std::string& group, const std::string& solver,
            const std::vector<std::vector<double>>& timesNs, double nodes, double allocations)
{
    Measured& m = g_results[{size, group, solver}];
    m.queryRunsNs.resize(timesNs.size());
    m.queryMediansNs.clear();
    for (size_t q = 0; q < timesNs.size(); ++q) {
        std::vector<double>& pooled = m.queryRunsNs[q];
        pooled.insert(pooled.end(), timesNs[q].begin(), timesNs[q].end());
        m.queryMediansNs.push_back(Median(pooled));
        m.runs += double(timesNs[q].size());
        for (double t : timesNs[q])
            m.totalNs += t;
    }
    m.nodes += nodes;
    m.allocations += allocations;
    Finish(m);
    st.counters["median_us"] = m.medianUs;
    st.counters["nodes/query"] = m.nodesPerQuery;
    st.counters["Mnodes/s"] = m.nodesPerSecond / 1e6;
    st.counters["allocs/query"] = m.allocationsPerQuery;
}

double Nanoseconds(Clock::time_point t0, Clock::time_point t1)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
}

void RunOurs(benchmark::State& st, int size, const Group* group, bool resetEach)
{
    Scenario& sc = *g_scenarios.at(size);
    MicroPather& pather = resetEach ? sc.reset : sc.warm;
    MPVector<uint32_t> path;
    float cost = 0;
    for (const Query& q : group->queries) // warms the pool, the neighbour cache and the path vector
        pather.Solve(q.start, q.end, &path, &cost, 0);

    std::vector<std::vector<double>> times(group->queries.size());
    double nodes = 0, allocations = 0;
    for (auto _ : st) {
        for (size_t i = 0; i < group->queries.size(); ++i) {
            const Query& q = group->queries[i];
            const unsigned long allocationsBefore = g_allocations;
            const Clock::time_point t0 = Clock::now();
            if (resetEach)
                pather.Reset();
            cost = 0;
            const int result = pather.Solve(q.start, q.end, &path, &cost, 0);
            const Clock::time_point t1 = Clock::now();
            allocations += double(g_allocations - allocationsBefore);
            benchmark::DoNotOptimize(result);
            times[i].push_back(Nanoseconds(t0, t1));
            nodes += pather.LastSearchExpanded();
        }
    }
    Record(st, size, group->name, resetEach ? "ours+reset" : "ours", times, nodes, allocations);
}

void RunPeer(benchmark::State& st, int size, const Group* group)
{
    Scenario& sc = *g_scenarios.at(size);
    std::vector<std::vector<double>> times(group->queries.size());
    unsigned long examined = 0;
    for (auto _ : st) {
        for (size_t i = 0; i < group->queries.size(); ++i) {
            const Query& q = group->queries[i];
            const Clock::time_point t0 = Clock::now();
            const float cost = sc.peer.Solve(q.start, q.end, &examined);
            const Clock::time_point t1 = Clock::now();
            benchmark::DoNotOptimize(cost);
            times[i].push_back(Nanoseconds(t0, t1));
        }
    }
    Record(st, size, group->name, "boost", times, double(examined), 0);
}

// Both solvers must agree on every cost before anything is timed.
bool CostsAgree(Scenario& sc)
{
    MPVector<uint32_t> path;
    for (const Group& group : sc.groups) {
        for (const Query& q : group.queries) {
            float ours = 0;
            const int result = sc.warm.Solve(q.start, q.end, &path, &ours, 0);
            unsigned long examined = 0;
            const float peer = sc.peer.Solve(q.start, q.end, &examined);
            const bool same = result == MicroPather::Solved ? ours == peer : peer < 0;
            if (!same) {
                std::fprintf(stderr, "%s %u -> %u: ours %g (result %d), peer %g\n", group.name.c_str(),
                             q.start, q.end, double(ours), result, double(peer));
                return false;
            }
        }
    }
    return true;
}

void PrintRow(const char* label, const std::string& group, const Measured& ours, const Measured& peer,
              const Measured* reset)
{
    std::printf("%-8s %-9s %11.1f %10.0f %9.2f %7.2f | %11.1f %10.0f %9.2f | %7.2fx", label, group.c_str(),
                ours.medianUs, ours.nodesPerQuery, ours.nodesPerSecond / 1e6, ours.allocationsPerQuery,
                peer.medianUs, peer.nodesPerQuery, peer.nodesPerSecond / 1e6,
                ours.medianUs > 0 ? peer.medianUs / ours.medianUs : 0.0);
    if (reset)
        std::printf(" | %11.1f %7.2fx", reset->medianUs,
                    reset->medianUs > 0 ? peer.medianUs / reset->medianUs : 0.0);
    std::printf("\n");
}

// All distance groups of one size together, each query counting once.
Measured Pool(int size, const std::string& solver)
{
    Measured pooled;
    double nodes = 0, ns = 0, allocations = 0;
    for (const auto& [key, m] : g_results) {
        if (std::get<0>(key) != size || std::get<2>(key) != solver || std::get<1>(key) == "no-path" ||
            m.runs == 0)
            continue;
        const double queries = double(m.queryMediansNs.size());
        pooled.queryMediansNs.insert(pooled.queryMediansNs.end(), m.queryMediansNs.begin(),
                                     m.queryMediansNs.end());
        nodes += m.nodesPerQuery * queries;
        ns += m.totalNs / m.runs * queries;
        allocations += m.allocationsPerQuery * queries;
    }
    const double queries = double(pooled.queryMediansNs.size());
    pooled.runs = queries;
    pooled.medianUs = Median(pooled.queryMediansNs) / 1000.0;
    pooled.nodesPerQuery = queries ? nodes / queries : 0;
    pooled.nodesPerSecond = ns > 0 ? nodes / (ns / 1e9) : 0;
    pooled.allocationsPerQuery = queries ? allocations / queries : 0;
    return pooled;
}

void PrintSummary(const std::vector<int>& sizes)
{
    std::printf(
        "\nmedian time per query in microseconds; nodes = nodes expanded; ratio = peer time / our time\n");
    std::printf("%-8s %-9s %11s %10s %9s %7s | %11s %10s %9s | %8s | %11s %8s\n", "size", "group", "ours med",
                "nodes/q", "Mnodes/s", "allocs", "boost med", "nodes/q", "Mnodes/s", "ratio", "reset med",
                "ratio");
    for (int size : sizes) {
        std::string label = std::to_string(size);
        label += "x";
        label += std::to_string(size);
        for (const Group& group : g_scenarios.at(size)->groups) {
            auto ours = g_results.find({size, group.name, "ours"});
            auto peer = g_results.find({size, group.name, "boost"});
            auto reset = g_results.find({size, group.name, "ours+reset"});
            if (ours == g_results.end() || peer == g_results.end())
                continue;
            PrintRow(label.c_str(), group.name, ours->second, peer->second,
                     reset == g_results.end() ? nullptr : &reset->second);
        }
        const Measured ours = Pool(size, "ours"), peer = Pool(size, "boost"),
                       reset = Pool(size, "ours+reset");
        if (ours.runs > 0 && peer.runs > 0)
            PrintRow(label.c_str(), "all pairs", ours, peer, reset.runs > 0 ? &reset : nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const std::vector<int> sizes = {100, 250, 500};
    for (int size : sizes) {
        auto sc = std::make_unique<Scenario>(size);
        unsigned seed = 77u * unsigned(size);
        for (int distance : {10, size / 4, size * 3 / 4})
            sc->groups.push_back(MakeGroup(*sc, distance, seed++));
        sc->groups.push_back(MakeNoPathGroup(*sc));
        if (!CostsAgree(*sc)) {
            std::fprintf(stderr, "the solvers disagree on a path cost on the %d x %d map\n", size, size);
            return 1;
        }
        g_scenarios[size] = std::move(sc);
    }

    for (int size : sizes) {
        for (const Group& group : g_scenarios.at(size)->groups) {
            std::string suffix = "/";
            suffix += std::to_string(size);
            suffix += "/";
            suffix += group.name;
            const Group* g = &group;
            benchmark::RegisterBenchmark(("ours" + suffix).c_str(), [size, g](benchmark::State& st) {
                RunOurs(st, size, g, false);
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("ours+reset" + suffix).c_str(), [size, g](benchmark::State& st) {
                RunOurs(st, size, g, true);
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("boost" + suffix).c_str(), [size, g](benchmark::State& st) {
                RunPeer(st, size, g);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(sizes);
    return 0;
}
