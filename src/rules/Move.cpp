/*
 * Checks and carries out counter moves on a hex map, prices single steps for both moves and path
 * searches, and captures or clears enemy hexes. A land move runs MoveUnits, then MoveUnitsI, then
 * CheckMoveUnits and CheckUnitSteps, and then PayStep and MoveTo; selections made only of gunboats
 * go to WaterMove instead. Step prices start from a StepMover that StepMoverOf fills once per
 * counter, which StepCost or CounterStepCost then read; PathStepCost and StackedPathStepCost add
 * enemy, zone-of-control and stacking bars on top, and a result of 0 always means the step is not
 * allowed. Refusal reasons are kept in _refusal, which each entry point clears first. Selections
 * are arrays of 1-based stack positions with a count n that some steps shorten.
 */
#include "rules/Move.h"

#include "rules/GunUnits.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace
{

// Search radius, in hexes, for the enemy-threat test on groups made only of leaders in
// CheckMoveUnits.
constexpr int kLeaderThreatRange = 4;
// Search radius for the routed-unit rule in CheckUnitSteps; an enemy must be nearer than this for
// the rule to refuse a step.
constexpr int kRoutThreatRange = 7;
// WaterMove refuses once the gunboats already in a friendly water hex plus those arriving reach
// this, so 2 there plus 1 arriving (3 >= 3) is refused.
constexpr int kMaxGunboatsInHex = 3;

// Hexside kinds treated as roads by ColumnMinCost, RoadBetween and CreekCrossedByRoad; IsExitHex
// uses its own list, which leaves out trails.
const int kRoadKinds[] = {HexsideTrail, HexsideRoad, HexsidePike, HexsideRail};

} // namespace

Move::Move()
{
    TraceScope trace(1, "Move::Move");
}

Move::~Move()
{
    TraceScope trace(1, "Move::~Move");
}

int Move::PathCost(int, int, int, int)
{
    return 0;
}

// States encode a hex as row * width + column, so with width 20 state 45 is column 5, row 2; the
// estimate is the plain hex distance between the two decoded hexes.
float Move::LeastCostEstimate(uint32_t stateStart, uint32_t stateEnd)
{
    const int width = Width();
    return static_cast<float>(
        HexDistance(static_cast<int>(stateStart % width), static_cast<int>(stateStart / width),
                    static_cast<int>(stateEnd % width), static_cast<int>(stateEnd / width)));
}

// Pushes one entry for each on-map neighbour (up to six) and skips directions that leave the map.
void Move::AdjacentCost(uint32_t state, micropather::MPVector<micropather::StateCost>* adjacent)
{
    const int width = Width();
    const int x = static_cast<int>(state % width);
    const int y = static_cast<int>(state / width);
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, x, y, n))
            continue;
        const int cost = PathCost(x, y, n.column, n.row);
        const uint32_t next = static_cast<uint32_t>(n.row) * width + n.column;
        // A zero cost is turned into micropather::FLT_BIG so the solver treats the edge as
        // impassable rather than free.
        adjacent->push_back({next, cost == 0 ? micropather::FLT_BIG : static_cast<float>(cost)});
    }
}

// Debug hook of the solver's graph interface; it prints nothing.
void Move::PrintStateInfo(uint32_t) {}

// Stores the reason and returns false, so checks can end with return Refuse(...).
bool Move::Refuse(const char* text)
{
    _refusal = text;
    return false;
}

bool Move::Refuse(const TextString& text)
{
    _refusal = text;
    return false;
}

// Maps entry i of positions to its counter in the stack at x,y. A null positions array, a position
// below 1, or a position past the end of the stack (no node from GetAt) gives nullptr.
Counter* Move::SelectedCounter(int x, int y, const int* positions, int i)
{
    const int position = positions ? positions[i] : 0;
    if (position < 1)
        return nullptr;
    ListNode<Counter>* node = Stack(x, y).GetAt(position);
    return node ? &node->data : nullptr;
}

// Read-only twin of the method above, with the same rules.
const Counter* Move::SelectedCounter(int x, int y, const int* positions, int i) const
{
    const int position = positions ? positions[i] : 0;
    if (position < 1)
        return nullptr;
    const ListNode<Counter>* node = Stack(x, y).GetAt(position);
    return node ? &node->data : nullptr;
}

// ---- Moves ----

TextString Move::MoveUnits(int x1, int y1, int x2, int y2, int* positions, int& n, TextString& report)
{
    // Public wrapper: Answer gets the success flag of MoveUnitsI, and report receives the names of
    // anything captured. n may come back smaller after TrimSelection.
    TraceScope trace(1, "Move::MoveUnits");
    return Answer(MoveUnitsI(x1, y1, x2, y2, positions, n, &report));
}

bool Move::MoveUnitsI(int x1, int y1, int x2, int y2, int* positions, int& n, TextString* report)
{
    TraceScope trace(2, "Move::MoveUnitsI");
    // Cleared first, so a reason left over from an earlier call is never reported for this one.
    _refusal = "";
    // Selections made only of gunboats skip every land rule and pay a flat 1 point per hex in
    // WaterMove.
    if (AllGunboats(x1, y1, positions, n))
        return WaterMove(x1, y1, x2, y2, positions, n);
    if (!CheckMoveUnits(x1, y1, x2, y2, positions, n))
        return false;

    if (report)
        *report = "";
    // The holder is read before anything moves. TakeHex runs before MoveTo, so the enemy counters
    // are gone before the movers arrive; the -1 test skips the capture when there is no other
    // side.
    const int holder = TopUnitSide(x1, y1);
    if (TopUnitSide(x2, y2) == OtherSide(holder) && OtherSide(holder) != -1)
        TakeHex(x2, y2, report);
    MarkMove(x1, y1, x2, y2);
    const Direction d(x1, y1, x2, y2);
    // Costs must be paid while the counters still sit at x1,y1, because SelectedCounter resolves
    // positions in the source stack.
    PayStep(x1, y1, d, positions, n);
    // Leaving water for land, with every selected counter embarked and no bridge or trail in the
    // source hex, lands the group before it moves.
    if (Terrain(x1, y1) == TerrainWater && Terrain(x2, y2) != TerrainWater && !BridgeOrTrail(x1, y1) &&
        AllEmbarked(x1, y1, positions, n))
        Disembark(x1, y1, positions, n);
    MoveTo(x1, y1, x2, y2, positions, n);
    // The destination's top side is read after the move, so spotting uses the side that now holds
    // the hex.
    const int mover = TopUnitSide(x2, y2);
    if (IsSide(mover))
        SetSpotted(mover, x2, y2, kSpotted);
    RevealFrom(x2, y2, SideToMove());
    // Entering a known enemy zone of control ends the move: each selected counter's movement is
    // set to its full allowance.
    if (InKnownEnemyZoc(x2, y2, -1))
        ExhaustMovement(x2, y2, positions, n);
    return true;
}

bool Move::CheckMoveUnits(int x1, int y1, int x2, int y2, int* positions, int& n)
{
    // Checks run in a fixed order and the first failure sets the reason. TrimSelection may shorten
    // n first, and an empty selection is refused.
    TraceScope trace(2, "Move::CheckMoveUnits");
    TrimSelection(x1, y1, positions, n);
    if (n == 0)
        return Refuse("Unit is not allowed to make requested move");
    if (!IsMovementPhase())
        return Refuse("Cannot move units unless in Movement Phase");
    const int side = SideToMove();
    const int enemy = OtherSide(side);
    if (TopUnitSide(x1, y1) != side)
        return Refuse("Cannot move units from other side");
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid())
        return Refuse("Cannot move units to non-adjacent hex");
    // Moving onto enemy units is allowed only when CanCapture accepts the selected group.
    const bool enemyHeld = TopUnitSide(x2, y2) == enemy;
    if (enemyHeld && !CanCapture(x1, y1, x2, y2, positions, n))
        return Refuse("Cannot move into hex containing enemy units");
    if (OnMap(x2, y2) && Terrain(x2, y2) == TerrainBlocked)
        return Refuse("Cannot move units into blocked hex");
    // The heaviest BridgeWeight in the group, at least 1, must not exceed the bridge's value in
    // the destination hex.
    const int weight = MaxBridgeWeight(x1, y1, positions, n);
    if (HasBridge(x2, y2) && BridgeAt(x2, y2).value < weight)
        return Refuse("Bridge too weak to support movement");
    const int nonLeaders = NonLeaders(x1, y1, positions, n);
    // Without all counters embarked, entering or leaving water needs every counter in column and a
    // road move, which means a road side, a bridge strong enough for the weight, or a ford to
    // land.
    if ((Terrain(x1, y1) == TerrainWater || Terrain(x2, y2) == TerrainWater) &&
        !AllEmbarked(x1, y1, positions, n) &&
        (!AllInColumn(x1, y1, positions, n) || !RoadMove(x1, y1, x2, y2, nonLeaders, weight, true)))
        return Refuse("Crossing water without boats only possible by road movement across bridges or fords");
    if (Terrain(x2, y2) != TerrainWater && AnyGunboats(x1, y1, positions, n))
        return Refuse("Must move boat units from one water hex to another");
    // If only leaders would stay behind in a water hex with no bridge or ford, the move is
    // refused.
    if (Terrain(x1, y1) == TerrainWater && !HasBridge(x1, y1) && !IsFord(x1, y1) &&
        LeadersLeftBehind(x1, y1, positions, n))
        return Refuse("Cannot leave leaders behind in water hexes");
    // Stacking limits apply only when joining a friendly stack. For example, with MaxStacking
    // 1000, 600 men there and 500 moving, 1000 < 1100 and the move is refused.
    if (TopUnitSide(x2, y2) == side) {
        if (_pdata.MaxStacking() < StackStrength(x2, y2, false) + SelectedStackStrength(x1, y1, positions, n))
            return Refuse("Movement exceeds maximum stacking limitation");
        if (_pdata.MaxCounters() < HexNonLeaders(x2, y2) + nonLeaders)
            return Refuse("Movement exceeds maximum counter limitation");
    }
    // Going straight from one enemy zone to another is barred unless the weak-zone rule is on.
    if (InEnemyZoc(x1, y1, -1) && InEnemyZoc(x2, y2, -1) && !HasRule(kRuleWeakZoc))
        return Refuse("Cannot move units from enemy ZOC to enemy ZOC");
    // Only for a human-controlled side moving leaders alone. The move is refused into an empty hex
    // where a visible enemy within 4 is no farther than from the source and no nearer than the
    // closest friendly combat unit; d2 of 0 skips the test.
    if (AllLeaders(x1, y1, positions, n) && AIMode(side) == 0) {
        const int d1 = NearestVisible(x1, y1, enemy, kLeaderThreatRange);
        const int d2 = NearestVisible(x2, y2, enemy, kLeaderThreatRange);
        const int d3 = NearestCombatUnit(x2, y2, side, kLeaderThreatRange, x1, y1);
        if (d2 != 0 && d2 <= d1 && d2 <= d3 && Stack(x2, y2).IsEmpty())
            return Refuse("Leader movement prevent by enemy threat");
    }
    return CheckUnitSteps(x1, y1, d, positions, n);
}

bool Move::CheckUnitSteps(int x1, int y1, Direction d, const int* positions, int n)
{
    // Runs the per-counter rules. The non-leader count and the embarked state are worked out once
    // for the whole group, since every counter's step cost depends on them.
    TraceScope trace(3, "Move::CheckUnitSteps");
    HexCoor to;
    if (!Adjacent(d, x1, y1, to))
        return Refuse("Cannot move off map");
    const int nonLeaders = NonLeaders(x1, y1, positions, n);
    const bool embarked = AllEmbarked(x1, y1, positions, n);
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x1, y1, positions, i);
        if (!counter)
            continue;
        if (!CanCounterMove(*counter))
            return false;
        const int cost = StepCost(*counter, x1, y1, d, nonLeaders, embarked);
        if (cost == 0)
            return Refuse("Unit is not allowed to make requested move");
        // A counter that has not moved yet (movement 0) may always take one step whatever its
        // cost. Otherwise, for example, allowance 6, used 4 and cost 3 gives 7 > 6 and is refused.
        if (counter->movement != 0 && counter->movement + cost > MovementAllowance(*counter))
            return Refuse("Movement allowance exceeded");
        if (counter->HasFlags(kRouted)) {
            const int side = CounterSide(*counter);
            const int d1 = NearestVisible(x1, y1, OtherSide(side), kRoutThreatRange);
            const int d2 = NearestVisible(to.column, to.row, OtherSide(side), kRoutThreatRange);
            const int d3 = NearestCombatUnit(to.column, to.row, side, kRoutThreatRange, x1, y1);
            // A routed counter may not end within 7 of a visible enemy that is as near as or
            // nearer than from its source. An adjacent enemy (d2 == 1) always refuses; otherwise
            // the step is refused only if no friendly combat unit is at least as close, so d1 3,
            // d2 2, d3 1 is allowed.
            if (d2 != 0 && d2 < kRoutThreatRange && d2 <= d1 && (d2 == 1 || d2 <= d3))
                return Refuse("Routed units can only increase distance to nearby enemies");
        }
        // A supply counter may not enter a hex where HasSupply reports supply for threshold 1.
        if (CounterType(*counter) == kSupplyItem && HasSupply(to.column, to.row, 1))
            return Refuse("Cannot move supply unit into hex with another supply unit");
    }
    return true;
}

bool Move::CanCounterMove(const Counter& counter)
{
    // The flags are tested in this order, so a counter with several flags gets the message of the
    // first one set.
    if (counter.HasFlags(kEmplaced))
        return Refuse("Emplaced units cannot turn or move");
    if (counter.HasFlags(kMeleed))
        return Refuse("Unit that has meleed cannot move");
    if (counter.HasFlags(kFired))
        return Refuse("Unit that has fired cannot move");
    if (counter.HasFlags(kFixed))
        return Refuse("Fixed unit cannot move");
    if (counter.HasFlags(kUncrewed))
        return Refuse(GunText("Uncrewed", "cannot move"));
    if (counter.HasFlags(kSpiked))
        return Refuse(GunText("Spiked", "cannot move"));
    if (counter.HasFlags(kWorks))
        return Refuse("Entrenching units cannot move");
    if (counter.HasFlags(kRepairing))
        return Refuse("Units repairing bridges cannot move");
    return true;
}

bool Move::WaterMove(int x1, int y1, int x2, int y2, int* positions, int n)
{
    // No TrimSelection runs here, so n is used as given. All boats are checked in the first loop
    // before any is charged in the second, so a refusal leaves no boat partly charged.
    TraceScope trace(2, "Move::WaterMove");
    if (n == 0)
        return Refuse("Unit is not allowed to make requested move");
    if (!IsMovementPhase())
        return Refuse("Cannot move units unless in Movement Phase");
    const int side = SideToMove();
    if (TopUnitSide(x1, y1) != side)
        return Refuse("Cannot move units from other side");
    if (TopUnitSide(x2, y2) == OtherSide(side))
        return Refuse("Cannot move into hex containing enemy units");
    if (!Direction(x1, y1, x2, y2).IsValid())
        return Refuse("Cannot move units to non-adjacent hex");
    if (Terrain(x2, y2) != TerrainWater)
        return Refuse("Must move boat units from one water hex to another");
    // The cap counts only when joining a friendly stack, and because of >= the combined total must
    // stay below kMaxGunboatsInHex.
    if (TopUnitSide(x2, y2) == side &&
        HexGunboats(x2, y2) + SelectedGunboats(x1, y1, positions, n) >= kMaxGunboatsInHex)
        return Refuse("Movement exceeds maximum gunboat stacking limitation");
    for (int i = 0; i < n; ++i) {
        const Counter* boat = SelectedCounter(x1, y1, positions, i);
        if (!boat || CounterType(*boat) != kGunboatItem)
            continue;
        // Each water step costs 1, so a boat whose used movement has reached its allowance cannot
        // move.
        if (boat->movement >= MovementAllowance(*boat))
            return Refuse("Movement allowance exceeded");
        if (boat->HasFlags(kFixed))
            return Refuse("Fixed unit cannot move");
    }
    for (int i = 0; i < n; ++i) {
        Counter* boat = SelectedCounter(x1, y1, positions, i);
        if (boat && CounterType(*boat) == kGunboatItem)
            boat->AddMovement(1);
    }
    MarkMove(x1, y1, x2, y2);
    // If MoveTo fails, the sinking message is stored but the method still returns true, so callers
    // see success with a reason set.
    if (!MoveTo(x1, y1, x2, y2, positions, n))
        _refusal = "Unit was sunk";
    return true;
}

bool Move::IsExitHex(int x, int y) const
{
    // True when any direction leaves the map. A blocked neighbour also counts when its side
    // carries a pike, road or rail, or has no creek; a blocked neighbour behind a creek without
    // those roads does not.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, x, y, n))
            return true;
        if (Terrain(n.column, n.row) != TerrainBlocked)
            continue;
        const bool road = SideSet(x, y, HexsidePike).Contains(d) || SideSet(x, y, HexsideRoad).Contains(d) ||
                          SideSet(x, y, HexsideRail).Contains(d);
        if (road || !SideSet(x, y, HexsideCreek).Contains(d))
            return true;
    }
    return false;
}

// ---- Step costs ----

Move::StepMover Move::StepMoverOf(const Counter& counter) const
{
    // Reduces a counter to the pricing data a step needs, so path searches do not read the tables
    // again for each step. Counters in column (and all supply wagons) price by mover class;
    // infantry and cavalry not in column move as Line, and guns not in column as Unlimbered.
    // Counters that match no case keep StepMover's default kind.
    StepMover s;
    const bool mounted = counter.HasFlags(kColumn);
    const auto byClass = [&](int mover, int weight) {
        s.kind = StepMover::Kind::Class;
        s.moverClass = mover;
        s.classWeight = weight;
    };
    switch (CounterType(counter)) {
    case kLeaderItem:
        if (mounted)
            byClass(kMountedCavalryMover, CavalryBridgeWeight());
        else
            byClass(kColumnInfantryMover, InfantryBridgeWeight());
        break;
    case kUnitItem:
        switch (CounterKind(counter)) {
        case kInfantry:
            if (mounted)
                byClass(kColumnInfantryMover, InfantryBridgeWeight());
            else
                s.kind = StepMover::Kind::Line;
            break;
        case kGuns:
        case kHorseGuns:
            if (mounted)
                byClass(kGunMover, GunBridgeWeight());
            else
                s.kind = StepMover::Kind::Unlimbered;
            break;
        case kCavalry:
            if (mounted)
                byClass(kMountedCavalryMover, CavalryBridgeWeight());
            else
                s.kind = StepMover::Kind::Line;
            break;
        default:
            break;
        }
        break;
    case kSupplyItem:
        byClass(kWagonMover, GunBridgeWeight());
        break;
    case kGunboatItem:
        s.kind = StepMover::Kind::Gunboat;
        break;
    default:
        break;
    }
    // Only Line and Class kinds read table data; Unlimbered and Gunboat costs use none of it.
    if (s.kind != StepMover::Kind::Line && s.kind != StepMover::Kind::Class)
        return s;
    s.elevationCost = _pdata.ElevationCost(s.moverClass);
    s.rearMove = _pdata.RearMove();
    s.skirmishers = counter.HasFlags(kSkirmishers) ? 1 : 0;
    s.breastworks = _pdata.BreastworksMovement();
    s.abatis = _pdata.AbatisMovement();
    s.trench = _pdata.TrenchMovement();
    s.weatherPercent = _pdata.WeatherMoveCost(Weather());
    // The hexside costs of the mover class are copied for every kind, so FeatureCost and the road
    // branch index them directly.
    for (int kind = 0; kind < kHexsideTypes; ++kind)
        s.hexside[kind] = _pdata.HexsideCost(s.moverClass, kind);
    return s;
}

int Move::StepCost(const Counter& counter, int x, int y, Direction d, int nonLeaders, bool embarked) const
{
    TraceScope trace(4, "Move::StepCost");
    // Builds a fresh StepMover on each call; the path-search callers that pass a prepared
    // StepMover avoid this.
    return StepCost(StepMoverOf(counter), counter, x, y, d, nonLeaders, embarked);
}

// Which kinds are kept on both hexes, asked once: every step a path search weighs
// reads it.
const std::array<bool, kHexsideTypes> kTwoSided = [] {
    std::array<bool, kHexsideTypes> sided{};
    for (int kind = 0; kind < kHexsideTypes; ++kind)
        sided[kind] = IsTwoSided(kind);
    return sided;
}();

int Move::FeatureCost(const StepMover& mover, const Hex& from, const Hex& to, int x1, int y1, int x2, int y2,
                      Direction d) const
{
    // Sums every extra beyond terrain entry: hexside features, breastworks, abatis or trench, and
    // climbing.
    const Direction back = d.Opposite();
    int cost = 0;
    // A feature found on the source hex in direction d costs the full amount. A one-sided kind
    // found only on the destination, facing back, costs half by integer division, so 3 becomes 1.
    // Two-sided kinds are stored on both hexes, so the source check alone covers them.
    for (int kind = HexsideStream; kind < kHexsideTypes; ++kind) {
        if (from.HasSide(d, kind))
            cost += mover.hexside[kind];
        else if (!kTwoSided[kind] && to.HasSide(back, kind))
            cost += mover.hexside[kind] / 2;
    }
    if (Breastworks(x1, y1).Contains(d) || Breastworks(x2, y2).Contains(back))
        cost += mover.breastworks;
    // Abatis wins over trench, so a hex with both charges only the abatis cost.
    if (HasHexFlags(x2, y2, kHexAbatis))
        cost += mover.abatis;
    else if (HasHexFlags(x2, y2, kHexTrench))
        cost += mover.trench;
    return cost + ClimbCost(mover.elevationCost, from.Level(), to.Level());
}

// Inlined into both callers: a path search weighs every step here.
[[gnu::always_inline]] inline int Move::NeighbourStepCost(const StepMover& mover, const Counter& counter,
                                                          int x1, int y1, int x2, int y2, Direction d,
                                                          int nonLeaders, bool embarked,
                                                          bool sideCleared) const
{
    // Returns 0 when the step is forbidden.
    const Hex& from = HexAt(x1, y1);
    const Hex& to = HexAt(x2, y2);
    // Moving embarked into water costs a quarter of the allowance whatever the mover kind, so an
    // allowance of 8 costs 2.
    if (embarked && to.Terrain() == TerrainWater)
        return MovementAllowance(counter) / 4;
    switch (mover.kind) {
    case StepMover::Kind::Line: {
        // A creek or cut side blocks line movement entirely.
        if (HasCreekOrCut(x1, y1, x2, y2, d))
            return 0;
        const int source = from.Terrain();
        const int entry = _pdata.TerrainCost(kLineInfantryMover, to.Terrain());
        // Line formation always prices terrain from the line-infantry table. A 0 entry for the
        // destination, or for a source that is not water, forbids the step.
        if ((_pdata.TerrainCost(kLineInfantryMover, source) == 0 && source != TerrainWater) || entry == 0)
            return 0;
        int cost = entry + FeatureCost(mover, from, to, x1, y1, x2, y2, d);
        // A neighbour lies in the front arc exactly when its direction is the facing or
        // next to it (IsFacing for an adjacent hex).
        if (!d.IsSameOrNext(counter.facing))
            cost += mover.rearMove;
        cost += mover.skirmishers;
        // Weather scales the whole line cost, features included.
        return WeatherScaledCost(mover.weatherPercent, cost);
    }
    case StepMover::Kind::Class: {
        // A road move takes the first matching side in the order road, trail, pike, rail. A trail
        // into water also pays the stream cost. A road move through a bridge or ford with none of
        // these sides is priced as a trail.
        if (RoadMove(x1, y1, x2, y2, nonLeaders, mover.classWeight, true)) {
            // Weather does not slow a road move.
            if (from.HasSide(d, HexsideRoad))
                return mover.hexside[HexsideRoad];
            if (from.HasSide(d, HexsideTrail))
                return mover.hexside[HexsideTrail] +
                       (to.Terrain() == TerrainWater ? mover.hexside[HexsideStream] : 0);
            if (from.HasSide(d, HexsidePike))
                return mover.hexside[HexsidePike];
            if (from.HasSide(d, HexsideRail))
                return mover.hexside[HexsideRail];
            return ColumnHexsideCost(HexsideTrail);
        }
        // sideCleared lets CounterStepCost skip the obstacle test it has already made.
        if (!sideCleared && HexsideObstacle(x1, y1, x2, y2, d))
            return 0;
        const int source = from.Terrain();
        // As in Line, a 0 table entry for the destination, or for a source that is not water,
        // forbids the step.
        if (_pdata.TerrainCost(mover.moverClass, source) == 0 && source != TerrainWater)
            return 0;
        const int entry = _pdata.TerrainCost(mover.moverClass, to.Terrain());
        if (entry == 0)
            return 0;
        return WeatherScaledCost(mover.weatherPercent,
                                 entry + FeatureCost(mover, from, to, x1, y1, x2, y2, d));
    }
    case StepMover::Kind::Unlimbered:
        // An unlimbered gun may only move to the rear, and that step costs its whole allowance.
        return CanMoveToRear(counter, x1, y1, d) ? MovementAllowance(counter) : 0;
    case StepMover::Kind::Gunboat:
        return 1;
    default:
        return 0;
    }
}

int Move::StepCost(const StepMover& mover, const Counter& counter, int x, int y, Direction d, int nonLeaders,
                   bool embarked) const
{
    HexCoor n;
    // For a direction off the map, only an unlimbered rear move or a gunboat gets a cost; every
    // other kind gets 0.
    if (!Adjacent(d, x, y, n)) {
        switch (mover.kind) {
        case StepMover::Kind::Unlimbered:
            return CanMoveToRear(counter, x, y, d) ? MovementAllowance(counter) : 0;
        case StepMover::Kind::Gunboat:
            return 1;
        default:
            return 0;
        }
    }
    return NeighbourStepCost(mover, counter, x, y, n.column, n.row, d, nonLeaders, embarked, false);
}

void Move::PayMovement(Counter& counter, int x, int y, int cost)
{
    TraceScope trace(4, "Move::PayMovement");
    // x,y is the hex being entered, so the skirmisher surcharge depends on the screen there. The
    // counter is also marked active and no longer attacking.
    if (InSkirmisherScreen(x, y, CounterSide(counter)))
        cost += _pdata.SkirmisherCost();
    counter.AddMovement(cost);
    NightMoveFatigue(counter);
    counter.ClearFlags(kAttacking);
    counter.SetFlags(kActive);
}

void Move::PayStep(int x1, int y1, Direction d, const int* positions, int n)
{
    // Charges every selected counter for the step while it is still in the source stack. Gun units
    // not in column are then marked as moved unlimbered and disrupted, and any other disrupting
    // move marks disruption too.
    TraceScope trace(3, "Move::PayStep");
    HexCoor to;
    if (!Adjacent(d, x1, y1, to))
        return;
    const int nonLeaders = NonLeaders(x1, y1, positions, n);
    const bool embarked = AllEmbarked(x1, y1, positions, n);
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x1, y1, positions, i);
        if (!counter)
            continue;
        PayMovement(*counter, to.column, to.row, StepCost(*counter, x1, y1, d, nonLeaders, embarked));
        // Gunboats pay but are never disrupted by movement.
        if (CounterType(*counter) == kGunboatItem)
            continue;
        if (IsGunUnit(*counter) && !counter->HasFlags(kColumn)) {
            counter->SetFlags(kMovedUnlimbered);
            counter->MarkDisrupted(true);
        }
        if (MoveDisrupts(*counter, x1, y1, to.column, to.row, nonLeaders))
            counter->MarkDisrupted(true);
    }
}

int Move::CounterStepCost(const Counter& counter, int x1, int y1, int x2, int y2, int nonLeaders,
                          bool embarked, int bridgeWeight) const
{
    // Variant used in path searches: the destination is given as coordinates and the bridge weight
    // is set by the caller.
    return CounterStepCost(StepMoverOf(counter), counter, x1, y1, x2, y2, nonLeaders, embarked, bridgeWeight);
}

int Move::CounterStepCost(const StepMover& mover, const Counter& counter, int x1, int y1, int x2, int y2,
                          int nonLeaders, bool embarked, int bridgeWeight) const
{
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid() || !OnMap(x2, y2))
        return 0;
    const Hex& from = HexAt(x1, y1);
    const Hex& to = HexAt(x2, y2);
    if (to.Terrain() == TerrainBlocked)
        return 0;
    const bool water = from.Terrain() == TerrainWater || to.Terrain() == TerrainWater;
    if (mover.kind == StepMover::Kind::Gunboat)
        return from.Terrain() == TerrainWater && to.Terrain() == TerrainWater ? 1 : 0;
    // Land-to-land or embarked steps go through the obstacle test here and then through the normal
    // pricing, which is told not to repeat it.
    if (!water || embarked) {
        if (HexsideObstacle(x1, y1, x2, y2, d))
            return 0;
        return NeighbourStepCost(mover, counter, x1, y1, x2, y2, d, nonLeaders, embarked, true);
    }
    // A water crossing while not embarked is possible only over a bridge of at least bridgeWeight
    // or along a trail side, priced as a column trail step.
    if (BridgeBetween(x1, y1, x2, y2, bridgeWeight) || from.HasSide(d, HexsideTrail))
        return ColumnHexsideCost(HexsideTrail);
    return 0;
}

bool Move::HeldAgainstMove(int x, int y, int nonLeaders) const
{
    const int side = SideToMove();
    // Only for a human-controlled side: an enemy-held hex that the group cannot capture is
    // impassable.
    return AIMode(side) == 0 && IsHexOccupied(x, y) && TopUnitSide(x, y) == OtherSide(side) &&
           !CanBeCaptured(nonLeaders, x, y);
}

bool Move::ZocBarsEntry(int x, int y, int nonLeaders, bool destination) const
{
    const int side = SideToMove();
    const bool computer = AIMode(side) != 0;
    // A human side is barred from known enemy zones only at intermediate hexes and may end its
    // move in one. A computer side is barred only when moving leaders alone (nonLeaders 0),
    // including at the destination.
    return ((!computer && !destination) || (computer && nonLeaders == 0)) && InKnownEnemyZoc(x, y, side);
}

bool Move::OverStacked(int x, int y, int counters, int32_t men) const
{
    // Uses the same men and counter limits as CheckMoveUnits, applied only to hexes the moving
    // side already holds.
    return TopUnitSide(x, y) == SideToMove() && (_pdata.MaxStacking() < StackStrength(x, y, false) + men ||
                                                 _pdata.MaxCounters() < HexNonLeaders(x, y) + counters);
}

bool Move::ComputerStackingBars(const Counter& counter, int x, int y, int32_t men, bool columnLimit) const
{
    // Extra caps that apply only to a computer-controlled side.
    if (AIMode(SideToMove()) == 0)
        return false;
    const int e = EnemyDistance(x, y);
    if (CounterType(counter) == kUnitItem && CounterKind(counter) == kInfantry && e <= AIStackRange()) {
        const int32_t infantry = InfantryStrength(x, y);
        // Worked in 64 bits so that MaxStacking times the percentage cannot overflow; for example
        // 1000 * 75 / 100 gives 750, and with 400 infantry present plus 400 arriving, 750 < 800 so
        // the step is barred.
        const int64_t limit = static_cast<int64_t>(_pdata.MaxStacking()) *
                              (columnLimit ? AIColumnStackLimit() : AIStackLimit()) / 100;
        // A hex with no infantry never bars infantry under this rule.
        return infantry != 0 && limit < static_cast<int64_t>(men) + infantry;
    }
    if (IsGunUnit(counter) && e < EnemyDistanceLimit()) {
        const int32_t guns = GunStackStrength(x, y);
        // Guns nearer the enemy than EnemyDistanceLimit may fill only three quarters of
        // MaxStacking with guns; with 1000 that is 750.
        return guns != 0 && 3 * _pdata.MaxStacking() / 4 < men + guns;
    }
    return false;
}

int Move::PathStepCost(const Counter& counter, int x1, int y1, int x2, int y2, int dx, int dy, int nonLeaders,
                       bool embarked, int bridgeWeight, bool ignoreZoc) const
{
    const int side = SideToMove();
    // The bars are checked in order: uncapturable enemy, zone to zone into an empty hex, zone
    // entry, then terrain pricing.
    if (HeldAgainstMove(x2, y2, nonLeaders))
        return 0;
    // Here the zone-to-zone bar applies only when the destination is empty.
    if (!IsHexOccupied(x2, y2) && !HasRule(kRuleWeakZoc) && InEnemyZoc(x1, y1, side) &&
        InEnemyZoc(x2, y2, side))
        return 0;
    if (!ignoreZoc && ZocBarsEntry(x2, y2, nonLeaders, x2 == dx && y2 == dy))
        return 0;
    return CounterStepCost(counter, x1, y1, x2, y2, nonLeaders, embarked, bridgeWeight);
}

int Move::StackedPathStepCost(const Counter& counter, int x1, int y1, int x2, int y2, int dx, int dy,
                              int counters, int32_t men, bool columnLimit, bool embarked, int bridgeWeight,
                              bool ignoreZoc) const
{
    const bool destination = x2 == dx && y2 == dy;
    // When zones are respected, the destination hex is exempt from the overstack test;
    // intermediate hexes are always checked.
    if ((ignoreZoc || !destination) && OverStacked(x2, y2, counters, men))
        return 0;
    if (ComputerStackingBars(counter, x2, y2, men, columnLimit))
        return 0;
    // The counter count stands in as nonLeaders for the later tests.
    return PathStepCost(counter, x1, y1, x2, y2, dx, dy, counters, embarked, bridgeWeight, ignoreZoc);
}

int Move::ColumnMinCost(int x, int y) const
{
    // The cheapest of the hex's terrain cost and any road side present, for column infantry, with
    // weather applied; terrain 2 with a road side costing 1 gives 1 before weather.
    int cost = _pdata.TerrainCost(kColumnInfantryMover, Terrain(x, y));
    for (int kind : kRoadKinds)
        if (!SideSet(x, y, kind).IsEmpty())
            cost = std::min(cost, _pdata.HexsideCost(kColumnInfantryMover, kind));
    return WeatherMoveCost(cost);
}

bool Move::HasDefensiveTerrain(int x, int y) const
{
    // True for hexes with abatis or trench, or whose terrain disrupts mounted units off road or
    // units not in column on a road.
    return HasHexFlags(x, y, kHexAbatis | kHexTrench) ||
           (_pdata.TerrainFlags(Terrain(x, y)) & (kDisruptsMountedOffRoad | kDisruptsUnlessColumnOnRoad)) !=
               0;
}

// ---- Bridges and roads ----

int Move::BridgeWeight(const Counter& counter) const
{
    // Leaders count as infantry and supply as guns; any other counter weighs 1.
    if (IsLeaderType(counter))
        return InfantryBridgeWeight();
    switch (CounterType(counter) == kUnitItem ? CounterKind(counter) : -1) {
    case kInfantry:
        return InfantryBridgeWeight();
    case kCavalry:
        return CavalryBridgeWeight();
    case kGuns:
    case kHorseGuns:
        return GunBridgeWeight();
    default:
        return CounterType(counter) == kSupplyItem ? GunBridgeWeight() : 1;
    }
}

int Move::MaxBridgeWeight(int x, int y, const int* positions, int n) const
{
    // Starts at 1, so an empty selection still needs a bridge of value 1.
    int weight = 1;
    for (int i = 0; i < n; ++i)
        if (const Counter* counter = SelectedCounter(x, y, positions, i))
            weight = std::max(weight, BridgeWeight(*counter));
    return weight;
}

bool Move::BridgeBetween(int x1, int y1, int x2, int y2, int minimum) const
{
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid())
        return false;
    // A bridge in either hex counts if it is at least minimum and lies along the step in either
    // direction.
    const auto spans = [&](int c, int r) {
        const Bridge bridge = BridgeAt(c, r);
        return !bridge.IsNone() && bridge.value >= minimum &&
               (bridge.direction == d || bridge.direction == d.Opposite());
    };
    return spans(x1, y1) || spans(x2, y2);
}

bool Move::RoadBetween(int x1, int y1, int x2, int y2) const
{
    // Only the source hex's side set is read.
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid())
        return false;
    for (int kind : kRoadKinds)
        if (SideSet(x1, y1, kind).Contains(d))
            return true;
    return false;
}

bool Move::FordToLand(int x1, int y1, int x2, int y2) const
{
    // True when one hex is a ford and the other is not water.
    return (IsFord(x1, y1) && Terrain(x2, y2) != TerrainWater) ||
           (IsFord(x2, y2) && Terrain(x1, y1) != TerrainWater);
}

bool Move::RoadMove(int x1, int y1, int x2, int y2, int nonLeaders, int weight, bool enemyAllowed) const
{
    // Road movement carries at most one non-leader counter, and only into a hex with no
    // non-leaders, unless enemyAllowed and the enemy holds it; two non-leaders always return
    // false.
    const bool fewEnough =
        nonLeaders == 0 ||
        (nonLeaders == 1 &&
         (HexNonLeaders(x2, y2) == 0 || (enemyAllowed && TopUnitSide(x2, y2) == OtherSide(SideToMove()))));
    if (!fewEnough)
        return false;
    return RoadBetween(x1, y1, x2, y2) || BridgeBetween(x1, y1, x2, y2, weight) || FordToLand(x1, y1, x2, y2);
}

bool Move::AdjacentCrossing(int x, int y) const
{
    // Any bridge of value 1 or more, or any ford leading to land, next to the hex counts.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, x, y, n) &&
            (BridgeBetween(x, y, n.column, n.row, 1) || FordToLand(x, y, n.column, n.row)))
            return true;
    }
    return false;
}

bool Move::CreekCrossedByRoad(int x, int y, Direction d) const
{
    // True only when the creek side in direction d also carries a road kind.
    if (!SideSet(x, y, HexsideCreek).Contains(d))
        return false;
    for (int kind : kRoadKinds)
        if (SideSet(x, y, kind).Contains(d))
            return true;
    return false;
}

// ---- Helpers ----

void Move::TrimSelection(int x, int y, const int* positions, int& n) const
{
    // Cuts n at the first non-leader that would push men past MaxStacking, counters past
    // MaxCounters, or add a second wagon; leaders never count. With MaxStacking 1000 and units of
    // 600, 300, 200, n becomes 2. Order in positions decides which counters stay.
    int64_t men = 0;
    int nonLeaders = 0;
    int wagons = 0;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter || IsLeaderType(*counter))
            continue;
        const int64_t withIt = men + (CounterType(*counter) == kUnitItem ? counter->strength : 0);
        const bool wagon = CounterType(*counter) == kSupplyItem;
        if (withIt > _pdata.MaxStacking() || nonLeaders + 1 > _pdata.MaxCounters() || (wagon && wagons > 0)) {
            n = i;
            return;
        }
        men = withIt;
        ++nonLeaders;
        wagons += wagon ? 1 : 0;
    }
}

bool Move::MoveDisrupts(const Counter& counter, int x1, int y1, int x2, int y2, int nonLeaders) const
{
    // Only units that are not routed can be disrupted by moving.
    if (CounterType(counter) != kUnitItem || counter.HasFlags(kRouted))
        return false;
    const int flags = _pdata.TerrainFlags(Terrain(x2, y2));
    const bool column = counter.HasFlags(kColumn);
    const bool road = RoadMove(x1, y1, x2, y2, nonLeaders, BridgeWeight(counter), true);
    // Units not in column are disrupted at night or in terrain flagged as disrupting units not in
    // column.
    if (!column && ((flags & kDisruptsUnlessColumn) || IsNight()))
        return true;
    if (IsMountedCavalry(counter) && !road && (flags & kDisruptsMountedOffRoad))
        return true;
    // A step counts as off road unless the unit is in column and making a road move.
    const bool offRoad = !column || !road;
    if ((flags & kDisruptsUnlessColumnOnRoad) && offRoad)
        return true;
    if (HasHexFlags(x2, y2, kHexAbatis) && offRoad)
        return true;
    // A trench disrupts only when it is entered from a hex without one.
    return HasHexFlags(x2, y2, kHexTrench) && !HasHexFlags(x1, y1, kHexTrench) && offRoad;
}

bool Move::LeadersLeftBehind(int x, int y, const int* positions, int n) const
{
    // True only when every unselected counter is a leader and at least one exists; positions are
    // matched against 1-based stack order.
    bool leader = false;
    int position = 1;
    for (const Counter& counter : Stack(x, y)) {
        const bool selected = std::find(positions, positions + n, position++) != positions + n;
        if (selected)
            continue;
        if (!IsLeaderType(counter))
            return false;
        leader = true;
    }
    return leader;
}

int Move::NearestCombatUnit(int x, int y, int side, int range, int ex, int ey) const
{
    // Returns range when no friendly combat unit is nearer, so callers can compare it with an
    // enemy distance. The hex ex,ey, the group's source, is skipped so the movers do not count
    // themselves.
    int nearest = range;
    if (range <= 0)
        return nearest;
    int c0, c1, r0, r1;
    ClampBox(x, y, range - 1, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (c == ex && r == ey)
                continue;
            const int distance = HexDistance(x, y, c, r);
            if (distance < nearest && TopUnitSide(c, r) == side && HasCombatUnit(c, r))
                nearest = distance;
        }
    }
    return nearest;
}

// Capture that writes the names of what was taken into report.
void Move::CaptureHex(int x, int y, TextString& report)
{
    TraceScope trace(2, "Move::CaptureHex");
    TakeHex(x, y, &report);
}

// Same removal as CaptureHex, with no report.
void Move::OverrunHex(int x, int y)
{
    TraceScope trace(2, "Move::OverrunHex");
    TakeHex(x, y, nullptr);
}

// Counters leave the stack as they are taken, so each step finds its counter by
// position again.
void Move::TakeHex(int x, int y, TextString* report)
{
    // The side taking the hex: the mover, or a retreating or routed group of
    // the side not moving.
    const int capturer = OtherSide(TopUnitSide(x, y));
    // position only advances when a counter stays; otherwise Eliminate shifts the next counter
    // into the same slot.
    const bool captureGuns = HasRule(kRuleGunCapture);
    int names = 0;
    int32_t guns = 0;
    for (int position = 1;;) {
        ListNode<Counter>* node = Stack(x, y).GetAt(position);
        if (!node)
            break;
        Counter& counter = node->data;
        bool remove = true;
        if (IsLeaderType(counter)) {
            // Leader names are joined with " / ".
            if (report)
                *report += names++ ? " / " : "";
            if (report)
                *report += counter.Name();
            LeaderLost(counter, x, y, kLeaderCaptured);
        } else if (IsGunUnit(counter)) {
            const int owner = CounterSide(counter);
            // The owner loses the gun's ammunition share; with ammo per gun, GunAmmo 2 and
            // strength 4 give 8.
            const int32_t share = GunAmmo(owner) * (HasRule(kRuleAmmoPerGun) ? counter.strength : 1);
            UseAmmo(owner, share);
            // With gun capture on, the gun stays as an uncrewed, overrun counter. The capturer
            // gains its ammunition unless it was spiked or uncrewed, and spiked guns are left out
            // of the reported count.
            if (captureGuns) {
                remove = false;
                if (!counter.HasFlags(kSpiked))
                    guns += counter.strength;
                if (!counter.HasFlags(kSpiked | kUncrewed))
                    SetAmmo(capturer, Ammo(capturer) + share);
                // An uncrewed gun is never disrupted: a saved battle reads it so.
                counter.ClearFlags(kRouted | kDisrupted | kColumn);
                counter.SetFlags(kUncrewed | kOverrun);
                counter.flags2 &= ~static_cast<uint32_t>(kNewlyDisrupted);
            }
        }
        if (remove)
            Eliminate(x, y, &position, 1);
        else
            ++position;
    }
    // Adds, for example, " / 6 Guns" after the leader names, or "6 Guns" when no leader was taken.
    if (report && guns) {
        std::ostringstream text;
        text << (names ? " / " : "") << guns << " Guns";
        *report += TextString(text);
    }
}

void Move::ExhaustMovement(int x, int y, const int* positions, int n)
{
    // Sets used movement to the full allowance so no further step fits.
    for (int i = 0; i < n; ++i)
        if (Counter* counter = SelectedCounter(x, y, positions, i))
            counter->movement = MovementAllowance(*counter);
}

void Move::AddGunAmmunition(const List<Counter>& counters)
{
    // Each gun unit adds its side's resupply, multiplied by its strength when ammo per gun is on.
    for (const Counter& counter : counters) {
        if (!IsGunUnit(counter))
            continue;
        const int side = CounterSide(counter);
        const int32_t amount = _pdata.GunResupply(side) * (HasRule(kRuleAmmoPerGun) ? counter.strength : 1);
        SetAmmo(side, Ammo(side) + amount);
    }
}

void Move::PruneSelection(int x, int y, int* positions, int& n) const
{
    // Compacts positions in place, keeping order and dropping entries outside 1..stack length;
    // with length 3, [2,5,0,3] becomes [2,3] and n 2.
    const int length = Stack(x, y).Length();
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (positions[i] >= 1 && positions[i] <= length)
            positions[kept++] = positions[i];
    n = kept;
}

const Counter* Move::HighestKindCounter(int x, int y) const
{
    // The counter with the largest CounterType value; on a tie the first stays, and an empty stack
    // gives nullptr.
    const Counter* best = nullptr;
    for (const Counter& counter : Stack(x, y))
        if (!best || CounterType(counter) > CounterType(*best))
            best = &counter;
    return best;
}

const Counter* Move::HighestKindCounter(int x, int y, const int* positions, int n) const
{
    // Same choice limited to the selected positions.
    const Counter* best = nullptr;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        if (counter && (!best || CounterType(*counter) > CounterType(*best)))
            best = counter;
    }
    return best;
}

void Move::ClearArrivalArea(int x, int y, int radius, List<HexCoor>& hexes)
{
    // A negative radius is treated as 0 for the search box. An enemy stack on the centre hex is
    // cleared outright and not listed; enemy stacks strictly inside radius have their units routed
    // and their hexes added to hexes.
    const int enemy = OtherSide(SideToMove());
    int c0, c1, r0, r1;
    ClampBox(x, y, std::max(radius, 0), c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (TopUnitSide(c, r) != enemy)
                continue;
            if (c == x && r == y) {
                Stack(c, r).Clear();
                continue;
            }
            if (HexDistance(x, y, c, r) >= radius)
                continue;
            for (Counter& counter : Stack(c, r))
                if (CounterType(counter) == kUnitItem)
                    counter.Rout();
            hexes.Add(HexCoor(c, r));
        }
    }
}

TextString Move::PlaceReinforcement(const Reinforce& group, List<HexCoor>& hexes)
{
    TraceScope trace(1, "Move::PlaceReinforcement");
    // Public wrapper: Answer gets the success flag of PlaceReinforcementI.
    return Answer(PlaceReinforcementI(group, hexes));
}

bool Move::PlaceReinforcementI(const Reinforce& group, List<HexCoor>& hexes)
{
    TraceScope trace(2, "Move::PlaceReinforcementI");
    _refusal = "";
    const int x = group.hex.column;
    const int y = group.hex.row;
    // Clearing runs before the holder check, so with a nonzero rout_radius an enemy stack on the
    // arrival hex is removed first; with radius 0 it causes a refusal.
    if (group.rout_radius != 0)
        ClearArrivalArea(x, y, group.rout_radius, hexes);
    const int holder = TopUnitSide(x, y);
    if (holder != -1 && holder != SideToMove())
        return Refuse("Cannot place unit with enemy units");
    // Gun ammunition is credited before placement, and ColumnMinCost of the arrival hex becomes
    // the movement charge for placing the group.
    AddGunAmmunition(group.counters);
    Units::PlaceReinforcement(group, ColumnMinCost(x, y));
    return true;
}
