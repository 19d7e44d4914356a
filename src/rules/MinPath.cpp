#include "rules/MinPath.h"

#include "foundation/Logging.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <queue>
#include <tuple>

namespace
{

// The solver's size before the first battle is read.
constexpr uint32_t kInitialStates = 10000;
constexpr uint32_t kTypicalAdjacent = 6;

// visited grid
constexpr int kNotReached = 0;
constexpr int kWasReached = 1;
constexpr int kWasExpanded = 2;

// The step costs read the search's cache of hex facts only while a search runs.
struct FactsDuringSearch {
    bool& on;
    explicit FactsDuringSearch(bool& flag) : on(flag) { on = true; }
    ~FactsDuringSearch() { on = false; }
};

} // namespace

MinPath::MinPath()
    : _start(-1, -1), _end(-1, -1),
      _solver(std::make_unique<micropather::MicroPather>(this, kInitialStates, kTypicalAdjacent, true))
{
    TraceScope trace(1, "MinPath::MinPath");
    _visited.Allocate(std::max(Width(), 1), std::max(Height(), 1), kNotReached);
}

MinPath::~MinPath()
{
    TraceScope trace(1, "MinPath::~MinPath");
}

bool MinPath::ReadModuleData()
{
    TraceScope trace(1, "MinPath::ReadModuleData");
    _solver.reset();
    _visited.Free();
    const bool result = Scenario::ReadModuleData();
    BuildForMap();
    return result;
}

void MinPath::BuildForMap()
{
    const int width = std::max(Width(), 1);
    const int height = std::max(Height(), 1);
    _solver = std::make_unique<micropather::MicroPather>(this, static_cast<uint32_t>(width * height),
                                                         kTypicalAdjacent, true);
    _visited.Allocate(width, height, kNotReached);
}

// Battles made in code change the map without reading module data; a search on
// a map the grid does not fit rebuilds both for it, so that no state of another
// map survives in the solver's caches.
void MinPath::FitToMap()
{
    if (_visited.Width() != std::max(Width(), 1) || _visited.Height() != std::max(Height(), 1))
        BuildForMap();
}

int MinPath::MinAllowance(int x, int y, const int* positions, int count) const
{
    int least = std::numeric_limits<int>::max();
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (const Counter* counter = SelectedCounter(x, y, positions, i)) {
            least = std::min(least, MovementAllowance(*counter));
            any = true;
        }
    }
    return any ? least : 0;
}

bool MinPath::SetUpGroupMover(int x, int y, const int* positions, int count)
{
    TrimSelection(x, y, positions, count);
    Mover& m = _mover;
    m.strength = SelectedStackStrength(x, y, positions, count);
    m.nonLeaders = NonLeaders(x, y, positions, count);
    m.embarked = AllEmbarked(x, y, positions, count);
    if (count == 0) {
        Item* wagon = Ob().Wagon(SideToMove());
        if (!wagon)
            return false;
        m.counter = Counter(wagon);
    } else {
        const Counter* chosen = nullptr;
        for (int i = 0; i < count && !chosen; ++i) {
            const Counter* counter = SelectedCounter(x, y, positions, i);
            if (counter && !IsLeaderType(*counter))
                chosen = counter;
        }
        for (int i = count - 1; i >= 0 && !chosen; --i)
            chosen = SelectedCounter(x, y, positions, i);
        m.counter = chosen ? *chosen : Counter();
    }
    m.side = CounterSide(m.counter);
    m.inColumn = AllInColumn(x, y, positions, count);
    m.disruptedOrRouted = AllDisruptedOrRouted(x, y, positions, count);
    m.mountedCavalry = CounterKind(m.counter) == kCavalry && m.counter.HasFlags(kColumn);
    m.bridgeWeight = MaxBridgeWeight(x, y, positions, count);
    m.allowance = MinAllowance(x, y, positions, count);
    m.remaining = 0;
    m.spent = 0;
    return true;
}

void MinPath::SetUpCounterMover(const Counter& counter)
{
    Mover& m = _mover;
    m.counter = counter;
    if (counter.HasFlags(kFired | kMeleed | kUncrewed | kFixed) ||
        (IsGunType(counter) && !counter.HasFlags(kColumn)))
        _pathMode = 0;
    m.strength = IsGunType(counter) ? counter.strength * 80 : counter.strength;
    m.nonLeaders = IsLeaderType(counter) ? 0 : 1;
    m.side = CounterSide(counter);
    m.bridgeWeight = BridgeWeight(counter);
    m.allowance = MovementAllowance(counter);
    m.remaining = m.allowance - counter.movement;
    m.spent = 0;
    m.inColumn = counter.HasFlags(kColumn);
    m.disruptedOrRouted = counter.HasFlags(kRouted | kDisrupted);
    m.embarked = counter.HasFlags(kEmbarked);
}

void MinPath::BeginHexFacts()
{
    const size_t states =
        static_cast<size_t>(std::max(Width(), 1)) * static_cast<size_t>(std::max(Height(), 1));
    if (_hexFacts.size() != states) {
        _hexFacts.assign(states, 0);
        _factStamp = 0;
    }
    if (_groundFacts.size() != states || _groundFactsEdits != GroundEdits()) {
        _groundFacts.assign(states, 0);
        _groundFactsEdits = GroundEdits();
    }
    if (++_factStamp == (uint64_t{1} << (64 - kFactStampShift))) {
        std::fill(_hexFacts.begin(), _hexFacts.end(), 0);
        _factStamp = 1;
    }
    _weakZoc = HasRule(kRuleWeakZoc);
    _stepMover = StepMoverOf(_mover.counter);
    _plainSteps = _stepMover.kind == StepMover::Kind::Line || _stepMover.kind == StepMover::Kind::Class;
    const int plainClass = _stepMover.kind == StepMover::Kind::Class ? _stepMover.moverClass : kLineInfantryMover;
    for (int terrain = 0; terrain < kFactTerrains; ++terrain)
        _plainEntry[terrain] = _pdata.TerrainCost(plainClass, terrain);
    const Direction facing = _mover.counter.facing;
    _frontSides = facing.IsValid() ? facing.Value() | facing.Clockwise().Value() |
                                         facing.Counterclockwise().Value()
                                   : 0u;
}

uint64_t MinPath::NewHexFacts(int x, int y)
{
    const Mover& m = _mover;
    uint64_t facts = GroundFacts(x, y) & kGroundFacts;
    // The side paths' plain steps read only the ground.
    if (_pathMode == 2 || _pathMode == 3) {
        // Most hexes are empty: the computer's stacking caution weighs the men in
        // the hex, and only an occupied hex is held against the move.
        const bool occupied = IsHexOccupied(x, y);
        if (occupied)
            facts |= kFactOccupied;
        if (_pathMode == 2 && (OverStacked(x, y, m.nonLeaders, m.strength) ||
                               (!Stack(x, y).IsEmpty() &&
                                ComputerStackingBars(m.counter, x, y, m.strength, m.inColumn))))
            facts |= kFactOverStacked;
        if ((occupied && HeldAgainstMove(x, y, m.nonLeaders)) || ZocBarsEntry(x, y, m.nonLeaders, false))
            facts |= kFactBarred;
        if (HasDefensiveTerrain(x, y))
            facts |= kFactDefensive;
    }
    facts |= _factStamp << kFactStampShift;
    _hexFacts[State(HexCoor(x, y))] = facts;
    return facts;
}

uint64_t MinPath::NewGroundFacts(int x, int y)
{
    const Hex& hex = HexAt(x, y);
    const int terrain = hex.Terrain();
    uint64_t facts = kGroundKnown;
    if (terrain == TerrainWater)
        facts |= kFactWater;
    if (terrain == TerrainBlocked)
        facts |= kFactBlocked;
    if (!BridgeAt(x, y).IsNone() || HasHexFlags(x, y, kHexAbatis | kHexTrench))
        facts |= kFactFieldWorks;
    int32_t sides = Breastworks(x, y).Mask();
    for (int kind = 0; kind < kHexsideTypes; ++kind)
        sides |= hex.Sides(kind).Mask();
    facts |= (static_cast<uint64_t>(sides) & 0x3Fu) << kFactSidesShift;
    const int level = hex.Level();
    if (terrain < 0 || terrain >= kFactTerrains || level < INT16_MIN || level > INT16_MAX)
        facts |= kFactOddGround;
    else
        facts |= static_cast<uint64_t>(terrain) << kFactTerrainShift |
                 static_cast<uint64_t>(static_cast<uint16_t>(level)) << kFactLevelShift;
    _groundFacts[State(HexCoor(x, y))] = facts;
    return facts;
}

bool MinPath::HexInEnemyZoc(int x, int y, uint64_t facts)
{
    if (!(facts & kFactZocKnown)) {
        facts |= kFactZocKnown | (InEnemyZoc(x, y, SideToMove()) ? uint64_t{kFactZoc} : 0u);
        _hexFacts[State(HexCoor(x, y))] = facts;
    }
    return (facts & kFactZoc) != 0;
}

// The same tests as StackedPathStepCost and PathStepCost for a step whose end is
// not the destination, their hex parts read from the search's cache; a step
// that may not be taken fails one of them in any order.
int MinPath::CachedPathCost(int x1, int y1, int x2, int y2)
{
    const Mover& m = _mover;
    const uint64_t to = HexFacts(x2, y2);
    if (to & (kFactBlocked | kFactBarred))
        return 0;
    const uint64_t from = HexFacts(x1, y1);
    if (_pathMode == 2 && (to & kFactOverStacked) && !((from | to) & kFactWater))
        return 0;
    if (!(to & kFactOccupied) && !_weakZoc && HexInEnemyZoc(x1, y1, from) && HexInEnemyZoc(x2, y2, to))
        return 0;
    int cost = PlainStepCost(x1, y1, x2, y2, from, to);
    const bool plain = cost >= 0; // and so no road move
    if (!plain)
        cost = CounterStepCost(_stepMover, m.counter, x1, y1, x2, y2, m.nonLeaders, m.embarked, m.bridgeWeight);
    if (cost != 0 && m.mountedCavalry && !m.disruptedOrRouted && (to & kFactDefensive) &&
        (plain || !RoadMove(x1, y1, x2, y2, m.nonLeaders, m.bridgeWeight, true)))
        cost = 2 * m.allowance;
    return cost;
}

// CounterStepCost with the plain steps read from the search's cache, as the
// group searches do.
int MinPath::CachedSideStepCost(int x1, int y1, int x2, int y2)
{
    const uint64_t to = GroundFacts(x2, y2);
    if (to & kFactBlocked)
        return 0;
    const int plain = PlainStepCost(x1, y1, x2, y2, GroundFacts(x1, y1), to);
    if (plain >= 0)
        return plain;
    const Mover& m = _mover;
    return CounterStepCost(_stepMover, m.counter, x1, y1, x2, y2, m.nonLeaders, m.embarked, m.bridgeWeight);
}

// Most steps of a search cross open ground. With no hexside feature, breastworks,
// bridge, ford or water on either side the road, bridge and obstacle rules of
// CounterStepCost cannot apply, and its arithmetic comes down to what is here
// (the caller adds the mounted-cavalry rule, which no road move can lift here).
int MinPath::PlainStepCost(int x1, int y1, int x2, int y2, uint64_t from, uint64_t to) const
{
    if (!_plainSteps || ((from | to) & (kFactWater | kFactFieldWorks | kFactOddGround)))
        return -1;
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid() || (from >> kFactSidesShift & d.Value()) ||
        (to >> kFactSidesShift & d.Opposite().Value()))
        return -1;
    const auto terrain = [](uint64_t facts) { return (facts >> kFactTerrainShift) & (kFactTerrains - 1); };
    const auto level = [](uint64_t facts) {
        return static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(facts >> kFactLevelShift)));
    };
    const int entry = _plainEntry[terrain(to)];
    if (_plainEntry[terrain(from)] == 0 || entry == 0)
        return 0;
    const StepMover& s = _stepMover;
    int cost = entry + ClimbCost(s.elevationCost, level(from), level(to));
    if (s.kind == StepMover::Kind::Line) {
        if (!(_frontSides & d.Value()))
            cost += s.rearMove;
        cost += s.skirmishers;
    }
    return WeatherScaledCost(s.weatherPercent, cost);
}

float MinPath::LeastCostEstimate(uint32_t stateStart, uint32_t stateEnd)
{
    if (_factsOn) {
        const int width = Width();
        const int x = static_cast<int>(stateStart % static_cast<uint32_t>(width));
        const int y = static_cast<int>(stateStart / static_cast<uint32_t>(width));
        // The hex records of the hex and its neighbours (three short runs of one column
        // each) and the cached facts of the rows above and below.
        const int height = Height();
        for (int c = std::max(x - 1, 0); c <= std::min(x + 1, width - 1); ++c) {
            __builtin_prefetch(&HexAt(c, std::max(y - 1, 0)));
            __builtin_prefetch(&HexAt(c, std::min(y + 1, height - 1)) + 1);
        }
        const bool groupFacts = _pathMode == 2 || _pathMode == 3;
        for (int r = std::max(y - 1, 0); r <= std::min(y + 1, Height() - 1); ++r) {
            __builtin_prefetch(&_groundFacts[static_cast<size_t>(r) * width + x]);
            if (groupFacts)
                __builtin_prefetch(&_hexFacts[static_cast<size_t>(r) * width + x]);
        }
    }
    return Move::LeastCostEstimate(stateStart, stateEnd);
}

int MinPath::PathCost(int x1, int y1, int x2, int y2)
{
    if (!_factsOn || !OnMap(x1, y1) || !OnMap(x2, y2))
        return UncachedPathCost(x1, y1, x2, y2);
    if ((_pathMode == 2 || _pathMode == 3) && (x2 != _end.column || y2 != _end.row))
        return CachedPathCost(x1, y1, x2, y2);
    if (_pathMode == 1 || _pathMode == 6)
        return CachedSideStepCost(x1, y1, x2, y2);
    return UncachedPathCost(x1, y1, x2, y2);
}

int MinPath::UncachedPathCost(int x1, int y1, int x2, int y2)
{
    const Mover& m = _mover;
    int cost = 0;
    switch (_pathMode) {
    case 1:
    case 6:
        return CounterStepCost(m.counter, x1, y1, x2, y2, m.nonLeaders, m.embarked, m.bridgeWeight);
    case 2: {
        const bool stacked = (AIMode(m.side) != 0 || x2 != _end.column || y2 != _end.row) &&
                             Terrain(x1, y1) != TerrainWater && Terrain(x2, y2) != TerrainWater;
        cost = stacked ? StackedPathStepCost(m.counter, x1, y1, x2, y2, _end.column, _end.row, m.nonLeaders,
                                             m.strength, m.inColumn, m.embarked, m.bridgeWeight, false)
                       : PathStepCost(m.counter, x1, y1, x2, y2, _end.column, _end.row, m.nonLeaders,
                                      m.embarked, m.bridgeWeight, false);
        break;
    }
    case 3:
        cost = PathStepCost(m.counter, x1, y1, x2, y2, _end.column, _end.row, m.nonLeaders, m.embarked,
                            m.bridgeWeight, false);
        break;
    default:
        return 0;
    }
    // Mounted cavalry rides into defensive terrain only by road, or at the price
    // of its whole move twice over.
    if (cost != 0 && m.mountedCavalry && !m.disruptedOrRouted && HasDefensiveTerrain(x2, y2) &&
        !RoadMove(x1, y1, x2, y2, m.nonLeaders, m.bridgeWeight, true))
        cost = 2 * m.allowance;
    return cost;
}

int MinPath::SolveStates(uint32_t start, uint32_t end, micropather::MPVector<uint32_t>* path, float* cost,
                         int timeLimitMs)
{
    return _solver->Solve(start, end, path, cost, timeLimitMs);
}

// The list holds the path's hexes, or only the end hex when it is the start.
int MinPath::SolveInto(List<HexCoor>& out, float& cost, int timeLimitMs)
{
    ProfileScope profile(Profiling(), ProfileEntry::PathSearch);
    cost = 0.0f;
    BeginHexFacts();
    const FactsDuringSearch during(_factsOn);
    const int result = SolveStates(State(_start), State(_end), &_path, &cost, timeLimitMs);
    if (result == micropather::MicroPather::StartEndSame) {
        out.Add(_end);
        return 0;
    }
    if (result != micropather::MicroPather::Solved)
        return -1;
    const uint32_t width = static_cast<uint32_t>(Width());
    for (uint32_t state : _path)
        out.Add(HexCoor(static_cast<int32_t>(state % width), static_cast<int32_t>(state / width)));
    return static_cast<int>(_path.size());
}

int MinPath::FindGroupPath(int x1, int y1, int x2, int y2, const int* positions, int count,
                           List<HexCoor>& out, int timeLimitMs, int mode)
{
    out.Clear();
    _start = HexCoor(x1, y1);
    _end = HexCoor(x2, y2);
    _pathMode = mode;
    if (!OnMap(x1, y1) || !OnMap(x2, y2) || !SetUpGroupMover(x1, y1, positions, count))
        return -1;
    FitToMap();
    _solver->Reset();
    float cost = 0.0f;
    return SolveInto(out, cost, timeLimitMs);
}

int MinPath::FindPath(int x1, int y1, int x2, int y2, const int* positions, int count, List<HexCoor>& out,
                      int timeLimitMs)
{
    TraceScope trace(3, "MinPath::FindPath");
    return FindGroupPath(x1, y1, x2, y2, positions, count, out, timeLimitMs, 2);
}

int MinPath::FindPathNoStackLimit(int x1, int y1, int x2, int y2, const int* positions, int count,
                                  List<HexCoor>& out, int timeLimitMs)
{
    TraceScope trace(3, "MinPath::FindPathNoStackLimit");
    return FindGroupPath(x1, y1, x2, y2, positions, count, out, timeLimitMs, 3);
}

int MinPath::FindSidePath(int x1, int y1, int x2, int y2, List<HexCoor>& out, int& cost, int mode,
                          int timeLimitMs)
{
    TraceScope trace(3, "MinPath::FindSidePath");
    out.Clear();
    _start = HexCoor(x1, y1);
    _end = HexCoor(x2, y2);
    _pathMode = mode;
    // A battle made in code, or the empty engine after a failed read, may lack the wagon.
    Item* wagon = Ob().Wagon(SideToMove());
    if (!wagon || !OnMap(x1, y1) || !OnMap(x2, y2))
        return -1;
    SetUpCounterMover(Counter(wagon));
    FitToMap();
    if (_sidePathReset)
        _solver->Reset();
    float solved = 0.0f;
    const int hexes = SolveInto(out, solved, timeLimitMs);
    if (hexes <= 0)
        return hexes;
    cost = static_cast<int>(solved);
    return hexes - 1;
}

namespace
{

// The open list of the backward search: a bucket of hexes per cost, served in
// the order of the costs. Costs are small whole numbers that only grow while no
// step is negative, so this serves each hex in a few instructions where a heap
// takes a logarithm of them. Costs of `kMaxBucket` or more, and any below the
// bucket being served (a negative step), are refused: the search then starts
// again on the heap, which takes every cost.
class CostBuckets
{
  public:
    static constexpr int kMaxBucket = 1 << 20;

    explicit CostBuckets(std::vector<std::vector<int>>& buckets) : _buckets(buckets) {}
    ~CostBuckets()
    {
        for (size_t i = _current; i < _buckets.size(); ++i)
            _buckets[i].clear();
    }
    bool Push(int cost, int state)
    {
        if (cost < static_cast<int>(_current) || cost >= kMaxBucket)
            return false;
        if (static_cast<size_t>(cost) >= _buckets.size())
            _buckets.resize(static_cast<size_t>(cost) + 1);
        _buckets[static_cast<size_t>(cost)].push_back(state);
        return true;
    }
    bool Pop(int& cost, int& state)
    {
        while (_current < _buckets.size() && _buckets[_current].empty())
            ++_current;
        if (_current == _buckets.size())
            return false;
        cost = static_cast<int>(_current);
        state = _buckets[_current].back();
        _buckets[_current].pop_back();
        return true;
    }

  private:
    std::vector<std::vector<int>>& _buckets; // empty between searches
    size_t _current = 0;
};

class CostHeap
{
  public:
    bool Push(int cost, int state)
    {
        _open.push({cost, state});
        return true;
    }
    bool Pop(int& cost, int& state)
    {
        if (_open.empty())
            return false;
        std::tie(cost, state) = _open.top();
        _open.pop();
        return true;
    }

  private:
    using Entry = std::pair<int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> _open;
};

} // namespace

bool MinPath::BackwardSideCosts(HexCoor target, std::vector<int>& costs,
                                const std::function<bool(int)>& enough)
{
    TraceScope trace(3, "MinPath::BackwardSideCosts");
    costs.assign(static_cast<size_t>(Width()) * Height(), -1);
    // The search from the target to itself describes the wagon as the mover and
    // starts the cache of hex facts, as every search this one stands for would.
    List<HexCoor> none;
    int unused = 0;
    if (!OnMap(target.column, target.row) ||
        FindSidePath(target.column, target.row, target.column, target.row, none, unused, 1, 0) < 0)
        return false;
    const FactsDuringSearch during(_factsOn);
    const int start = target.row * Width() + target.column;
    {
        CostBuckets buckets(_costBuckets);
        if (SettleBackward(buckets, start, costs, enough))
            return true;
    }
    // Every cost found in any order of the same costs is the same, so the heap
    // gives what the buckets would have.
    std::fill(costs.begin(), costs.end(), -1);
    CostHeap heap;
    SettleBackward(heap, start, costs, enough);
    return true;
}

// Dijkstra over the steps taken backwards: a step from X into Y costs what the
// solver pays for it going forward. A step of negative cost would make a settled
// cost change later: then no cost is taken as final before the end. False when
// the open list refused a cost, with the costs half made.
template <class Open>
bool MinPath::SettleBackward(Open& open, int start, std::vector<int>& costs,
                             const std::function<bool(int)>& enough)
{
    const int width = Width();
    costs[start] = 0;
    open.Push(0, start);
    bool settles = static_cast<bool>(enough);
    int asked = -1;
    int cost = 0, state = 0;
    while (open.Pop(cost, state)) {
        if (cost != costs[state])
            continue;
        if (settles && cost > asked) {
            if (enough(cost))
                break;
            asked = cost;
        }
        const int x = state % width, y = state / width;
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor from;
            if (!Adjacent(d, x, y, from))
                continue;
            const int step = PathCost(from.column, from.row, x, y);
            if (step == 0)
                continue;
            settles = settles && step > 0;
            const int index = from.row * width + from.column;
            if (costs[index] < 0 || cost + step < costs[index]) {
                costs[index] = cost + step;
                if (!open.Push(costs[index], index))
                    return false;
            }
        }
    }
    return true;
}

int MinPath::ReachStepCost(const PathHex& from, int x2, int y2, int& ruleUsed) const
{
    const Mover& m = _mover;
    const int x1 = from.hex.column;
    const int y1 = from.hex.row;
    if (_pathMode == 0)
        return 0;
    if (!RoadMove(x1, y1, x2, y2, m.nonLeaders, m.bridgeWeight, false) &&
        (BridgeBetween(x1, y1, x2, y2, m.bridgeWeight) || FordToLand(x1, y1, x2, y2)))
        return 0;
    int cost = StackedPathStepCost(m.counter, x1, y1, x2, y2, _end.column, _end.row, m.nonLeaders, m.strength,
                                   m.inColumn, m.embarked, m.bridgeWeight, true);
    if (cost == 0)
        return 0;
    if (HasRule(kRuleWeakZoc) && InEnemyZoc(x2, y2, m.side)) {
        // Entering the zone ends the move.
        cost = std::max(cost, m.remaining - from.cost);
    } else if (!m.disruptedOrRouted && from.flag == 0 &&
               MoveDisrupts(m.counter, x1, y1, x2, y2, m.nonLeaders)) {
        const int f = HasRule(kRuleDisruptedTwoThirds) ? m.allowance * 2 / 3 : m.allowance / 2;
        cost = std::min(m.allowance + cost - f, std::max(cost, m.remaining - from.cost));
        ruleUsed = 1;
    }
    // A counter that has not moved may always move one hex.
    if (from.cost == 0 && cost > m.remaining)
        cost = m.remaining == m.allowance ? m.remaining : 0;
    return cost;
}

void MinPath::ReachableHexes(int x, int y, const Counter& counter, List<PathHex>& out)
{
    TraceScope trace(3, "MinPath::ReachableHexes");
    out.Clear();
    _start = HexCoor(x, y);
    _pathMode = 5;
    SetUpCounterMover(counter);
    FitToMap();
    if (!OnMap(x, y))
        return;
    _visited.Fill(kNotReached);
    PathHex first;
    first.hex = _start;
    out.Add(first);
    _visited[x][y] = kWasReached;
    for (;;) {
        PathHex best;
        bool found = false;
        for (ListNode<PathHex>* node = out.Head(); node; node = node->next) {
            const PathHex& record = node->data;
            int& mark = _visited[record.hex.column][record.hex.row];
            if (mark == kWasExpanded)
                continue;
            mark = kWasExpanded;
            _mover.spent = record.cost;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (!Adjacent(d, record.hex.column, record.hex.row, n) ||
                    _visited[n.column][n.row] != kNotReached)
                    continue;
                mark = kWasReached; // it still has an open neighbour
                const int step = ReachStepCost(record, n.column, n.row, _ruleUsed);
                if (step != 0 && (!found || record.cost + step < best.cost)) {
                    best.hex = n;
                    best.cost = record.cost + step;
                    best.from = &record;
                    best.flag = static_cast<uint8_t>(record.flag | _ruleUsed);
                    found = true;
                }
                _ruleUsed = 0;
            }
        }
        if (!found || best.cost > _mover.remaining)
            return;
        out.Add(best);
        _visited[best.hex.column][best.hex.row] = kWasReached;
    }
}
