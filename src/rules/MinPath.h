#pragma once

#include "foundation/List.h"
#include "rules/MicroPather.h"
#include "rules/Scenario.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One hex the reachable-hexes search reached: its cost in movement points from
// the start, the record it was reached from (null at the start) and whether the
// disruption rule has been used on the way here. Records point into the list
// that holds them, whose nodes never move.
struct PathHex {
    HexCoor hex;
    int cost = 0;
    const PathHex* from = nullptr;
    uint8_t flag = 0;
};

// Minimum-cost paths over the hex map with the A* solver, and the hexes one
// counter can still reach this phase. A search first describes the moving group
// (the path mover) and the path mode; PathCost then answers the solver's step
// costs from them.
//
// Path modes: 0 a counter that may not move (nothing costs anything, so nothing
// is entered); 1 and 6 the plain counter step cost; 2 enemy, zone-of-control and
// stacking rules; 3 enemy and zone-of-control rules only; 5 the reachable-hexes
// expansion, which does not go through PathCost.
class MinPath : public Scenario
{
  public:
    static constexpr int kTimeLimitMs = 250;

    MinPath();
    ~MinPath() override;

    // Rebuilds the solver and the visited grid for the map that was read.
    bool ReadModuleData() override;

    int PathCost(int x1, int y1, int x2, int y2) override;
    // The solver asks the estimate of every state it enters, before it may expand the
    // state: the estimate also asks the memory for what the step costs out of that
    // hex will read, while the search does other work.
    float LeastCostEstimate(uint32_t stateStart, uint32_t stateEnd) override;
    // The step cost of the path mode without the search's cache of hex facts; the
    // same answer as PathCost, which uses the cache during a search.
    int UncachedPathCost(int x1, int y1, int x2, int y2);

    // The path from (x1, y1) to (x2, y2) for the selected group of the start hex,
    // both ends included: the number of hexes; 0 for the same hex (the list holds
    // it); -1 with an empty list when there is no path or the time ran out. A time
    // limit of 0 or less means none.
    int FindPath(int x1, int y1, int x2, int y2, const int* positions, int count, List<HexCoor>& out,
                 int timeLimitMs);
    // The same without the stacking limits.
    int FindPathNoStackLimit(int x1, int y1, int x2, int y2, const int* positions, int count,
                             List<HexCoor>& out, int timeLimitMs);
    // The path of the side to move's supply wagon in path mode 1 or 6: the number
    // of steps with the cost (truncated) in `cost`; 0 for the same hex, where the
    // cost is left as it was; -1 as above, and when the side has no wagon.
    int FindSidePath(int x1, int y1, int x2, int y2, List<HexCoor>& out, int& cost, int mode,
                     int timeLimitMs);
    // The side to move's wagon's path-mode-1 cost from hexes to the target, by one
    // search backward from it: what FindSidePath from each hex without time limit
    // finds, indexed row x width + column, -1 for a hex with no path or one not
    // reached. Hexes are settled in the order of their cost; before the first hex
    // of each greater cost c, `enough` (when given) is asked with c and ends the
    // search by answering true: by then every cost of c or less is final. False,
    // every cost -1, without a wagon or for a target off the map.
    bool BackwardSideCosts(HexCoor target, std::vector<int>& costs, const std::function<bool(int)>& enough);
    // Every hex the counter at (x, y) can still reach this phase, the start first.
    void ReachableHexes(int x, int y, const Counter& counter, List<PathHex>& out);
    // The smallest movement allowance of the selected counters; 0 for none.
    int MinAllowance(int x, int y, const int* positions, int count) const;

    // Whether FindSidePath resets the solver first; the computer opponent's goal
    // planning turns it off to reuse the costs of earlier searches.
    bool SidePathReset() const { return _sidePathReset; }
    void SetSidePathReset(bool on) { _sidePathReset = on; }

    int PathMode() const { return _pathMode; }
    const micropather::MicroPather& Solver() const { return *_solver; }

    // The cost of stepping from a reached hex to its neighbour in the reachable-
    // hexes expansion, 0 when it may not be entered; `ruleUsed` is set when the
    // disruption rule applied. The points spent are the record's cost. The mover
    // must have been set up from a counter.
    int ReachStepCost(const PathHex& from, int x2, int y2, int& ruleUsed) const;
    // Describes a single counter as the mover (the reachable hexes and the side
    // paths do so); its path mode becomes 0 when it may not move.
    void SetUpCounterMover(const Counter& counter);

  protected:
    // The solver's search; a seam for the tests.
    virtual int SolveStates(uint32_t start, uint32_t end, micropather::MPVector<uint32_t>* path, float* cost,
                            int timeLimitMs);

  private:
    struct Mover {
        int side = 0;
        Counter counter;
        int nonLeaders = 0;
        int32_t strength = 0;
        bool embarked = false;
        bool inColumn = false;
        bool mountedCavalry = false;
        bool disruptedOrRouted = false;
        int bridgeWeight = 1;
        int allowance = 0;
        int remaining = 0;
        int spent = 0;
    };

    // What the step costs of a path search read of a hex that stays the same for a
    // whole search (the battle does not change during one), worked out the first
    // time a search meets the hex; in path modes 1 and 6 only the ground (water,
    // blocked, field works, hexsides, terrain and level). An entry is the search's
    // stamp over the bits.
    enum HexFact : uint64_t {
        kFactWater = 1u << 0,
        kFactBlocked = 1u << 1,
        kFactOccupied = 1u << 2,
        kFactOverStacked = 1u << 3, // the group's stacking limits, or the computer's caution
        kFactBarred = 1u << 4,      // an enemy hex that cannot be captured, or a known zone of control
        kFactDefensive = 1u << 5,
        kFactZocKnown = 1u << 6,
        kFactZoc = 1u << 7,
        kFactFieldWorks = 1u << 8, // a bridge, abatis or a trench in the hex
        kFactOddGround = 1u << 9,  // a terrain code or level the fields below cannot hold
    };
    // The hexsides that carry any hexside feature or breastworks (six bits), the
    // terrain code (four) and the level (sixteen, signed), then the stamp.
    static constexpr int kFactSidesShift = 10;
    static constexpr int kFactTerrainShift = 16;
    static constexpr int kFactLevelShift = 20;
    static constexpr int kFactStampShift = 40;
    static constexpr int kFactTerrains = 16;
    // The facts of the ground alone (water, blocked, field works, odd ground,
    // hexsides, terrain and level) stay the same from search to search until the
    // ground is edited: they are kept in a second table, whose entries carry this
    // bit once worked out.
    static constexpr uint64_t kGroundKnown = uint64_t{1} << 36;
    static constexpr uint64_t kGroundFacts = kFactWater | kFactBlocked | kFactFieldWorks | kFactOddGround |
                                             (kGroundKnown - (uint64_t{1} << kFactSidesShift));
    // Starts a search's cache: every entry of an earlier search is stale, and the
    // ground's table too when the ground was edited since it was filled.
    void BeginHexFacts();
    uint64_t HexFacts(int x, int y)
    {
        const uint64_t entry = _hexFacts[State(HexCoor(x, y))];
        return entry >> kFactStampShift == _factStamp ? entry : NewHexFacts(x, y);
    }
    uint64_t NewHexFacts(int x, int y);
    uint64_t GroundFacts(int x, int y)
    {
        const uint64_t entry = _groundFacts[State(HexCoor(x, y))];
        return entry & kGroundKnown ? entry : NewGroundFacts(x, y);
    }
    uint64_t NewGroundFacts(int x, int y);
    bool HexInEnemyZoc(int x, int y, uint64_t facts);
    // PathCost in modes 2 and 3 for a step that does not end in the end hex.
    int CachedPathCost(int x1, int y1, int x2, int y2);
    // PathCost in modes 1 and 6: the plain counter step cost.
    int CachedSideStepCost(int x1, int y1, int x2, int y2);
    // CounterStepCost for a step between two land hexes without a bridge or field
    // works, across a hexside that carries nothing on either hex: only the
    // terrain, the climb and the mover's facing count. -1 when the step is not one.
    int PlainStepCost(int x1, int y1, int x2, int y2, uint64_t from, uint64_t to) const;

    // The settling loop of BackwardSideCosts on an open list of the buckets' or the
    // heap's kind.
    template <class Open>
    bool SettleBackward(Open& open, int start, std::vector<int>& costs,
                        const std::function<bool(int)>& enough);

    // False when the empty selection's wagon is missing.
    bool SetUpGroupMover(int x, int y, const int* positions, int count);
    int FindGroupPath(int x1, int y1, int x2, int y2, const int* positions, int count, List<HexCoor>& out,
                      int timeLimitMs, int mode);
    // Solves from the start to the end hex and lists the path: the number of hexes, 0
    // for the same hex (the list holds it), -1 for no path or a time-out.
    int SolveInto(List<HexCoor>& out, float& cost, int timeLimitMs);
    uint32_t State(HexCoor hex) const { return static_cast<uint32_t>(hex.row) * Width() + hex.column; }
    // Sizes the solver and the visited grid for the map.
    void BuildForMap();
    // A map made in code after construction has no grid of its size yet.
    void FitToMap();

    HexGrid<int> _visited;
    HexCoor _start;
    HexCoor _end;
    Mover _mover;
    int _ruleUsed = 0;
    int _pathMode = 0;
    bool _sidePathReset = true;
    std::vector<uint64_t> _hexFacts;
    uint64_t _factStamp = 0;
    std::vector<std::vector<int>> _costBuckets; // the backward search's, kept for their memory
    std::vector<uint64_t> _groundFacts;
    uint64_t _groundFactsEdits = 0; // the ground edits when the table was emptied
    bool _factsOn = false; // only during a search
    bool _weakZoc = false;
    StepMover _stepMover; // the mover's step-cost class for the search
    bool _plainSteps = false; // a line or class mover, whose plain steps PlainStepCost weighs
    int _plainEntry[kFactTerrains] = {}; // the terrain costs those steps pay, by terrain code
    uint32_t _frontSides = 0; // a line mover's facing and the directions next to it
    micropather::MPVector<uint32_t> _path;
    std::unique_ptr<micropather::MicroPather> _solver;
};
