// How the computer plans a phase: the side is assessed, the objective hexes
// become goals, every top-level organisation gets an order and each order is
// handed down to the organisations below it, which are placed at the flanks of
// their parent's objective. After the expansion come the orders of arriving
// organisations, the withdrawal of worn-down divisions and brigades near the
// enemy and the guard of a threatened objective.

#include "ai/Control.h"

#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "model/Hex.h"
#include "model/Misc.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>

namespace
{

// Opponent parameters the planner reads.
constexpr int kGoalRadiusParameter = 3;
// Each constant is an index passed to Parameter(). Withdraw compares enemy distances against the
// distance entry, and the worn entries are compared with a whole percentage of effective to full
// strength.
constexpr int kWithdrawDistanceParameter = 6;
constexpr int kWornDivisionParameter = 7;
constexpr int kWornCavalryParameter = 9;
constexpr int kWornInfantryParameter = 10;
constexpr int kWornGunsParameter = 11;

// Goal codes written into orders.
constexpr int32_t kGoalCleared = 0;
// Order::Set stores one of these as the order's goal, which records which step of the plan chose
// the objective. Distribute uses kGoalCleared when it empties a sub-order.
constexpr int32_t kGoalAttackSpread = 1;
constexpr int32_t kGoalDefendSpread = 2;
constexpr int32_t kGoalAttackLeft = 3;
constexpr int32_t kGoalAttackRight = 4;
constexpr int32_t kGoalObjectiveLeft = 5;
constexpr int32_t kGoalObjectiveRight = 6;
constexpr int32_t kGoalEnemyLeft = 7;
constexpr int32_t kGoalEnemyRight = 8;
constexpr int32_t kGoalWithdraw = 9;
constexpr int32_t kGoalScript = 10;
constexpr int32_t kGoalGuard = 11;

// A hex counts as unset when either coordinate is -1. Distribute writes -1, -1 into cleared
// sub-orders, so those objectives fail this test.
bool IsHexSet(HexCoor hex)
{
    return hex.column != -1 && hex.row != -1;
}

// The planner's hex distance taken between two HexCoor values instead of four loose coordinates.
int Distance(HexCoor a, HexCoor b)
{
    return HexDistance(a.column, a.row, b.column, b.row);
}

// ---- The flank table ----
//
// A parent order's sub-orders go to its flanks: from the occupied hex farthest out
// on each side, a frontage beyond it. Which hex is farthest out, and which way is
// beyond, depend on the order's direction from its organisation to its objective.

// A measure along one of the hex grid's axes: the column, the row, their sum or the
// row less the column.
enum class Axis : uint8_t { kColumn, kRow, kSum, kDiff };

// The extreme hex on a flank is the one of least or of greatest measure.
struct Extreme {
    // Which of the four measures decides how far out a hex lies on this flank.
    Axis axis;
    bool least;
};

// A distance in the table: a multiple of the frontage W, of its half rounded down
// (h) and of its half rounded up (h2).
struct Span {
    // Multipliers of W, W/2 rounded down and W/2 rounded up. Of(5) gives 5 for kW, 2 for kH and 3
    // for kH2, so -kH gives -2.
    int8_t w, h, h2;
    // Each multiplier is negated, so the table can write -kW or -kH2 and get the opposite shift.
    constexpr Span operator-() const
    {
        return {static_cast<int8_t>(-w), static_cast<int8_t>(-h), static_cast<int8_t>(-h2)};
    }
    constexpr Span operator+() const { return *this; }
    int Of(int width) const { return w * width + h * (width / 2) + h2 * ((width + 1) / 2); }
};
// The unit spans the table is built from. k0 leaves a coordinate where the extreme hex put it.
constexpr Span k0{0, 0, 0};
constexpr Span kW{1, 0, 0};
constexpr Span kH{0, 1, 0};
constexpr Span kH2{0, 0, 1};
// These name the two values of Extreme::least so that the table reads as words.
constexpr bool kLeast = true;
constexpr bool kGreatest = false;

// One row per order direction (0 .. 7, see OrderDirection): the extreme hex of each
// flank, then the shifts beyond it, as (left column, left row, right column, right
// row), for an attack and for any other order.
struct FlankRow {
    Extreme left, right;
    Span attack[4];
    Span hold[4];
};
// Row 0 at width 5 for an attack: the left extreme moves 5 columns back and stays on its row, and
// the right extreme moves 2 columns on and 3 rows back.
constexpr FlankRow kFlankRows[8] = {
    //  left extreme          right extreme            attack                    hold
    {{Axis::kSum, kLeast}, {Axis::kColumn, kGreatest}, {-kW, k0, +kH, -kH2}, {-kH, +kH2, +kW, k0}},
    {{Axis::kColumn, kLeast}, {Axis::kDiff, kLeast}, {-kH, -kH2, +kW, k0}, {-kW, k0, +kH, +kH2}},
    {{Axis::kColumn, kGreatest}, {Axis::kDiff, kGreatest}, {+kH, +kH2, -kW, k0}, {+kW, k0, -kH, -kH2}},
    {{Axis::kSum, kGreatest}, {Axis::kColumn, kLeast}, {+kW, k0, -kH, +kH2}, {+kH, -kH2, -kW, k0}},
    {{Axis::kRow, kLeast}, {Axis::kSum, kGreatest}, {-kH2, +kH, k0, -kW}, {k0, +kW, +kH2, -kH}},
    {{Axis::kDiff, kGreatest}, {Axis::kRow, kLeast}, {k0, -kW, +kH2, +kH}, {-kH2, -kH, k0, +kW}},
    {{Axis::kDiff, kLeast}, {Axis::kRow, kGreatest}, {k0, +kW, -kH2, -kH}, {+kH2, +kH, k0, -kW}},
    {{Axis::kRow, kGreatest}, {Axis::kSum, kLeast}, {+kH2, -kH, k0, +kW}, {k0, -kW, -kH2, +kH}},
};

const FlankRow& FlankRowOf(int direction)
{
    // OrderDirection must give 0 to 7, because the index goes straight into the eight-row table.
    assert(direction >= 0 && direction < 8);
    return kFlankRows[direction];
}

int32_t Measure(HexCoor hex, Axis axis)
{
    // For hex (4, 7) the measures are 4, 7, a sum of 11 and a difference of 3.
    switch (axis) {
    case Axis::kColumn:
        return hex.column;
    case Axis::kRow:
        return hex.row;
    case Axis::kSum:
        return hex.column + hex.row;
    case Axis::kDiff:
        // kDiff leaves the switch, so the return below covers it and every path returns a value.
        break;
    }
    return hex.row - hex.column;
}

// Whether `hex` lies farther out than `current` on a flank; a tie keeps `current`.
bool MoreExtreme(HexCoor hex, HexCoor current, Extreme extreme)
{
    // With kSum and least, hex (2, 3) with measure 5 replaces a current hex of measure 6. A hex of
    // equal measure does not replace it.
    const int32_t a = Measure(hex, extreme.axis);
    const int32_t b = Measure(current, extreme.axis);
    return extreme.least ? a < b : a > b;
}

// Own and subordinate sums, wide so that a hostile battle file cannot overflow them.
int64_t StrengthOf(const Assess& record)
{
    // Own and subordinate strength are summed in 64 bits.
    return int64_t{record.strength} + record.subordinate_strength;
}

int64_t EffectiveOf(const Assess& record)
{
    return int64_t{record.effective_strength} + record.subordinate_effective_strength;
}

// Bit 0 of a new order's flags: the organisation has lost some of its strength.
uint32_t StrengthFlags(const Assess* record)
{
    // A missing record gives no flags. Otherwise any gap between effective and full strength,
    // however small, sets the worn bit.
    return record && EffectiveOf(*record) != StrengthOf(*record) ? uint32_t{kOrderWornDown} : 0u;
}

// The two attack order types. These route a top-level order to WeightedChoice and an army's spread
// to the attack branch.
bool IsAttackType(int32_t type)
{
    return type == kOrderAttack || type == kOrderAttackExtreme;
}

// The two defend order types. These route to LeastCommittedChoice and to the defend spread.
bool IsDefendType(int32_t type)
{
    return type == kOrderDefendExtreme || type == kOrderDefend;
}

} // namespace

int32_t Control::GoalStrength(const Counter& counter)
{
    // Integer halving rounds down at each step. A gun of strength 4, disrupted and at fatigue
    // level 1, gives 4*25 = 100, then 50, then 25.
    const int level = FatigueLevel(counter);
    if (!counter.item || counter.HasFlags(kRouted | kUncrewed | kSpiked) || level == 2)
        return 0;
    int32_t strength = counter.strength;
    if (counter.item->IsGun())
        strength *= 25;
    if (counter.HasFlags(kDisrupted))
        strength /= 2;
    if (level == 1)
        strength /= 2;
    return strength;
}

bool Control::IsUnderPlayerCommand(const Item* item) const
{
    // The item's side must have commanders before any superior's leader is tested.
    if (!item || !IsSide(item->Side()) || _commanders[item->Side()].IsEmpty())
        return false;
    const int side = SideToMove();
    // The walk starts at the parent, so the item's own order never counts, only orders held by
    // superiors up the chain.
    for (const Item* superior = item->Parent(); superior; superior = superior->Parent()) {
        const Order* order = Orders().FindOrder(superior);
        if (order && IsCommander(side, order->leader.item))
            return true;
    }
    return false;
}

bool Control::IsWaterFor(HexCoor hex, bool gunboats) const
{
    const int terrain = Terrain(hex.column, hex.row);
    return terrain == TerrainMarsh || (terrain == TerrainWater && !gunboats);
}

// ---- Assessment and goals ----

void Control::AssessSide()
{
    TraceScope trace(2, "Control::AssessSide");
    const int side = SideToMove();
    OrderSet& orders = Orders();
    // The side's records are cleared first, so each plan assesses from scratch.
    orders.ResetAssessments(side);
    // This runs only for a script in range. A due entry for an organisation above brigade level on
    // this side has FindAssess called on it before any unit is assessed, and the result is not
    // used.
    if (ChosenScript() >= 0 && ChosenScript() < ScriptCount())
        for (const AIScript& entry : Script(ChosenScript()).entries)
            if (entry.formation && entry.formation->Type() > kBrigade && entry.formation->Side() == side &&
                entry.date <= GetDate() && !IsUnderPlayerCommand(entry.formation))
                orders.FindAssess(entry.formation);
    // Every counter in a stack whose top unit is the side's is assessed at that hex.
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            if (TopUnitSide(c, r) == side)
                for (const Counter& counter : Stack(c, r))
                    orders.AssessUnit(counter, c, r, false);
    // Reinforcement counters are assessed at their group's hex, with the last argument true where
    // map counters pass false.
    for (const Reinforce& group : Reinforcements(-1))
        for (const Counter& counter : group.counters)
            orders.AssessUnit(counter, group.hex.column, group.hex.row, true);
    // A brigade of foot or horse without its own leader on the map follows its
    // parent's leader. A parent without a record has no leader on the map; none
    // is made for it here, as a record made now would gather its subordinates
    // and then receive them once more when the records are summed.
    for (Assess& record : orders.Assessments()) {
        // Only a brigade that is not all guns and has no leader hex yet takes its parent's leader.
        if (!record.organization || record.organization->Type() != kBrigade || record.all_guns ||
            IsHexSet(record.leader_hex))
            continue;
        // The leader is added once for each record of the parent that has a leader hex.
        for (const Assess& parent : orders.Assessments())
            if (parent.organization == record.organization->Parent() && IsHexSet(parent.leader_hex))
                record.Add(parent.leader, parent.leader_hex.column, parent.leader_hex.row, false);
    }
    // Summarize runs after every unit and leader has been added, so subordinate sums are built
    // from the finished records.
    orders.Summarize(side);
}

void Control::BuildGoals()
{
    // Goals are rebuilt on every plan. Any index into _goals from an earlier plan is then void.
    _goals.clear();
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            const Objective& objective = ObjectiveAt(c, r);
            // Only objectives worth more than zero this turn become goals. The loops run column by
            // column, so goals stay in that order, and WeightedChoice's running sum and every
            // first-wins tie follow it.
            const int32_t value = objective.Value(Turn());
            if (value > 0) {
                Goal goal;
                goal.hex = HexCoor(c, r);
                goal.holder = objective.holder;
                goal.value = value;
                _goals.push_back(goal);
            }
        }
    }
}

void Control::EvaluateGoals()
{
    TraceScope trace(2, "Control::EvaluateGoals");
    const int side = SideToMove();
    const int enemy = OtherSide(side);
    const int radius = Parameter(kGoalRadiusParameter);
    const List<Order>& orders = Orders().Orders(side);
    for (Goal& goal : _goals) {
        int64_t committed = 0;
        int c0, c1, r0, r1;
        // ClampBox gives a square around the goal clipped to the map. The distance test below cuts
        // it down to the hexes within the radius.
        ClampBox(goal.hex.column, goal.hex.row, radius, c0, c1, r0, r1);
        for (int c = c0; c <= c1; ++c) {
            for (int r = r0; r <= r1; ++r) {
                const List<Counter>& stack = Stack(c, r);
                if (stack.IsEmpty() || HexDistance(goal.hex.column, goal.hex.row, c, r) > radius)
                    continue;
                for (const Counter& counter : stack) {
                    // Only unit counters count. The side's strength is added and the enemy's taken
                    // off, so a negative total means the enemy is stronger here.
                    if (CounterType(counter) != kUnitItem)
                        continue;
                    if (counter.item->Side() == side)
                        committed += GoalStrength(counter);
                    else if (counter.item->Side() == enemy)
                        committed -= GoalStrength(counter);
                }
                // A goal held by one side becomes contested once any hex within the radius has the
                // other side's unit on top. A goal held by neither side never becomes contested.
                const int holder = TopUnitSide(c, r);
                if ((goal.holder == enemy && holder == side) || (goal.holder == side && holder == enemy))
                    goal.contested = true;
            }
        }
        // Strength on its way: units of defending orders bound for a hex near the
        // goal that still stand farther out.
        for (const Order& order : orders) {
            if (!order.organization || !IsHexSet(order.objective) || !IsDefendType(order.type) ||
                Distance(order.objective, goal.hex) > radius || order.area.IsEmpty())
                continue;
            const int owner = order.organization->Side();
            const BoundingBox& area = order.area;
            for (int c = area.first_column; c <= area.last_column; ++c) {
                for (int r = area.first_row; r <= area.last_row; ++r) {
                    // The order's area is not clipped to the map, so each hex is checked with
                    // OnMap.
                    if (!OnMap(c, r) || TopUnitSide(c, r) != owner ||
                        HexDistance(goal.hex.column, goal.hex.row, c, r) <= radius)
                        continue;
                    for (const Counter& counter : Stack(c, r))
                        if (CounterType(counter) == kUnitItem &&
                            counter.CommandOrganization() == order.organization)
                            committed += GoalStrength(counter);
                }
            }
        }
        // The 64-bit sum is clamped into the int32 field. A total of -3e9 is stored as INT32_MIN.
        goal.committed = static_cast<int32_t>(std::clamp<int64_t>(committed, INT32_MIN, INT32_MAX));
    }
}

void Control::WeightGoals()
{
    // Only enemy-held goals get a weight, scaled between the least and the most committed. Other
    // goals keep the 0.0 they had from BuildGoals.
    const int enemy = OtherSide(SideToMove());
    bool any = false;
    int32_t low = 0, high = 0;
    for (const Goal& goal : _goals) {
        if (goal.holder != enemy)
            continue;
        // The first enemy goal seeds both low and high, and later goals widen the range.
        low = any ? std::min(low, goal.committed) : goal.committed;
        high = any ? std::max(high, goal.committed) : goal.committed;
        any = true;
    }
    for (Goal& goal : _goals) {
        if (goal.holder != enemy)
            continue;
        // With committed values -300, 0 and 200 the weights are 0, 0.6 and 1. One goal alone, or
        // equal values, gives each a weight of 1. The range is taken in double so that high - low
        // cannot overflow int32.
        goal.weight = high == low ? 1.0
                                  : (static_cast<double>(goal.committed) - low) /
                                        (static_cast<double>(high) - static_cast<double>(low));
    }
}

int Control::NearestGoal(int holder, int from) const
{
    // These are all the hexes whose top unit belongs to `from`. With none, no distance is ever
    // taken and -1 is returned.
    std::vector<HexCoor> held;
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            if (TopUnitSide(c, r) == from)
                held.push_back(HexCoor(c, r));
    int best = -1;
    int bestDistance = INT_MAX;
    for (size_t i = 0; i < _goals.size(); ++i) {
        if (_goals[i].holder != holder)
            continue;
        for (HexCoor hex : held) {
            // The result is the goal of the given holder with the smallest distance to any of
            // these hexes. A tie keeps the earlier goal.
            const int d = Distance(hex, _goals[i].hex);
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

int Control::WeightedChoice(int side)
{
    const int enemy = OtherSide(side);
    // The total covers only contested enemy goals, while the running sum below grows on every
    // enemy goal.
    double total = 0.0;
    for (const Goal& goal : _goals)
        if (goal.holder == enemy && goal.contested)
            total += goal.weight;
    // With goals A (weight 0.5, not contested) and B (weight 1, contested) the total is 1. A draw
    // of 0.7 passes A at a sum of 0.5 and picks B at 1.5.
    const double draw = RandomFraction() * total;
    double sum = 0.0;
    for (size_t i = 0; i < _goals.size(); ++i) {
        if (_goals[i].holder != enemy)
            continue;
        // A goal nobody contests still moves the running sum on.
        sum += _goals[i].weight;
        if (_goals[i].contested && sum >= draw)
            return static_cast<int>(i);
    }
    // When no enemy goal is contested the loop picks nothing, and the choice falls back to the
    // enemy goal nearest to the side's units.
    return NearestGoal(enemy, side);
}

int Control::LeastCommittedChoice(int side)
{
    // Each strictly better goal is reported with TakeBetter, and TakeEqual decides whether a tie
    // replaces the current best.
    RandomChooser chooser;
    int best = -1;
    for (size_t i = 0; i < _goals.size(); ++i) {
        const Goal& goal = _goals[i];
        // Only goals the given side holds and that are contested are candidates. The least
        // committed one is where the side is weakest.
        if (goal.holder != side || !goal.contested)
            continue;
        if (best < 0 || goal.committed < _goals[best].committed) {
            best = static_cast<int>(i);
            chooser.TakeBetter();
        } else if (goal.committed == _goals[best].committed && chooser.TakeEqual()) {
            best = static_cast<int>(i);
        }
    }
    if (best >= 0)
        return best;
    // When no own goal is contested, the choice falls back to the own goal nearest to any hex the
    // enemy holds.
    return NearestGoal(side, OtherSide(side));
}

// ---- Top-level orders ----

Order Control::DefaultOrder(Item* organization)
{
    const Assess* record = Orders().FindAssess(organization);
    // Without a record the order carries only its organisation, and every other field keeps its
    // default.
    if (!record) {
        Order order;
        order.organization = organization;
        return order;
    }
    // A record gives a typeless order with an unset objective that still carries the area, leader
    // and worn flag, so later steps know where the organisation stands.
    return Order(organization, kOrderNone, HexCoor(), record->area, record->leader, record->leader_hex,
                 StrengthFlags(record));
}

Order Control::TopLevelOrder(Item* organization)
{
    const int side = SideToMove();
    const int enemy = OtherSide(side);
    // An existing order is kept unless it is an attack on an objective the side already holds,
    // while the side's posture gives some type and an enemy goal remains to take.
    if (const Order* old = Orders().FindOrder(organization)) {
        const bool enemyGoal = std::any_of(_goals.begin(), _goals.end(),
                                           [enemy](const Goal& goal) { return goal.holder == enemy; });
        const bool stale = old->IsAttack() && IsHexSet(old->objective) &&
                           ObjectiveAt(old->objective.column, old->objective.row).holder == side &&
                           OrderTypeOf(side) != kOrderNone && enemyGoal;
        if (!stale)
            return *old;
    }
    const Assess* record = Orders().FindAssess(organization);
    // An organisation without a record or strength gets no goal.
    if (!record || StrengthOf(*record) == 0)
        return DefaultOrder(organization);
    // The side's posture sets the order's type. A type that is neither attack nor defend leaves
    // goal at -1 and gives the default order.
    const int32_t type = OrderTypeOf(side);
    int goal = -1;
    if (IsAttackType(type))
        goal = WeightedChoice(side);
    else if (IsDefendType(type))
        goal = LeastCommittedChoice(organization->Side());
    if (goal < 0)
        return DefaultOrder(organization);
    return Order(organization, type, _goals[goal].hex, record->area, record->leader, record->leader_hex,
                 StrengthFlags(record));
}

void Control::MakeGoals()
{
    TraceScope trace(1, "Control::MakeGoals");
    ProfileScope profile(Profiling(), ProfileEntry::Planning);
    // Every step below must run in this order. EvaluateGoals needs the goals built, WeightGoals
    // needs committed values, and TopLevelOrder needs weights and contested flags.
    SetSidePathReset(false);
    AssessSide();
    BuildGoals();
    EvaluateGoals();
    WeightGoals();
    // The queue restarts empty, and items are pushed in the order of battle's order. The last one
    // pushed is expanded first.
    _need.clear();
    const int side = SideToMove();
    for (Item* item : Ob().Items()) {
        if (!item || item->Side() != side)
            continue;
        const Order order = TopLevelOrder(item);
        _need.push_back(order);
        Trace("Prime", order);
    }
}

// ---- Handing an order down ----

void Control::GatherSubOrders(const Order& queued, List<Order>& subOrders, bool& changed)
{
    Item* organization = queued.organization;
    // A non-organisation adds no sub-orders and leaves `changed` untouched. `changed` is only ever
    // set true here, so the caller must clear it.
    if (!organization || !organization->IsOrganization())
        return;
    Order own = DefaultOrder(organization);
    // `own` starts as the default order. It is compared with the queued order after
    // SubordinateOrders has filled the list.
    Orders().SubordinateOrders(organization, own, subOrders);
    if (own.type != queued.type || own.objective != queued.objective)
        changed = true;
    // Only a compound item has children. Each child organisation without an order in the set gets
    // a default one, so every one of them reaches Distribute.
    const auto* compound = dynamic_cast<const CompoundItem*>(organization);
    if (!compound)
        return;
    for (Item* child : compound->Children())
        if (child && child->IsOrganization() && !Orders().FindOrder(child))
            subOrders.Add(DefaultOrder(child));
}

bool Control::ApplyScript(Order& order)
{
    // With no script in range nothing applies.
    if (ChosenScript() < 0 || ChosenScript() >= ScriptCount())
        return false;
    List<AIScript>& entries = Script(ChosenScript()).entries;
    bool applied = false;
    ListIterator<AIScript> it(entries);
    while (ListNode<AIScript>* node = it.Next()) {
        // The entry is copied before its node is deleted, so its fields stay readable after the
        // delete.
        const AIScript entry = node->data;
        if (entry.formation != order.organization || !(entry.date <= GetDate()) || !entry.formation ||
            !entry.formation->IsOrganization())
            continue;
        // A due entry for this organisation is removed even when it does not apply. It is used up
        // either way.
        entries.Delete(node);
        // The player's own orders stand for an organisation under his command.
        if (IsUnderPlayerCommand(entry.formation))
            continue;
        // The entry's number becomes the order's priority. When several entries are due, each
        // overwrites the last, so the last in the list wins.
        order.Set(entry.mode, entry.target.column, entry.target.row, kGoalScript,
                  static_cast<uint32_t>(entry.number));
        Trace("SCR 1", order);
        applied = true;
    }
    return applied;
}

void Control::Distribute(const Order& order, List<Order>& subOrders, bool changed)
{
    // Sub-orders are copied into a vector for indexed work and written back to the list at the
    // end.
    std::vector<Order> subs;
    for (const Order& sub : subOrders)
        subs.push_back(sub);
    // A typeless parent clears its sub-orders only when `changed` is set. Otherwise they keep what
    // they hold.
    if (order.type == kOrderNone) {
        if (changed)
            for (Order& sub : subs)
                sub.Set(kOrderNone, -1, -1, kGoalCleared, 0);
    } else if (order.organization->Type() == kArmy && ArmyOrders()) {
        ArmyDistribution(order, subs, changed);
    } else {
        StandardDistribution(order, subs, changed);
    }
    subOrders.Clear();
    for (const Order& sub : subs)
        subOrders.Add(sub);
}

// For an attack, any sub-order with strength can be picked again. For other types only sub-orders
// still without a type can be picked. Distance runs from the record's centre, and a tie keeps the
// earlier sub-order.
int Control::NearestSubOrder(const std::vector<Order>& subOrders, HexCoor hex, int32_t type)
{
    int best = -1;
    int bestDistance = INT_MAX;
    for (size_t i = 0; i < subOrders.size(); ++i) {
        const Order& sub = subOrders[i];
        const Assess* record = Orders().FindAssess(sub.organization);
        if (!record || StrengthOf(*record) == 0)
            continue;
        if (type != kOrderAttack && sub.type != kOrderNone)
            continue;
        const int d = Distance(record->Centre(), hex);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void Control::ArmyDistribution(const Order& order, std::vector<Order>& subOrders, bool changed)
{
    const int32_t type = order.type;
    const int side = order.organization->Side();
    const int toMove = SideToMove();
    HexCoor target = order.objective;
    const bool allNone = std::all_of(subOrders.begin(), subOrders.end(),
                                     [](const Order& sub) { return sub.type == kOrderNone; });
    // Each turn of a spread gives one sub-order an order; a sub-order met twice
    // ends it, so it never takes more turns than twice the sub-orders.
    const size_t turns = 2 * subOrders.size() + 1;
    // An attack spreads only when every sub-order is idle or the parent's order changed. Each turn
    // the sub-order nearest the current target takes it, and WeightedChoice then draws the next
    // target.
    if (IsAttackType(type) && (allNone || changed)) {
        for (size_t turn = 0; IsHexSet(target) && turn < turns; ++turn) {
            const int i = NearestSubOrder(subOrders, target, type);
            if (i < 0)
                break;
            Order& sub = subOrders[i];
            // A sub-order that already attacks an objective not held by the side to move stops the
            // spread. This includes one given a target earlier in this loop.
            if (sub.type != kOrderNone && IsHexSet(sub.objective) &&
                ObjectiveAt(sub.objective.column, sub.objective.row).holder != toMove)
                break;
            sub.Set(type, target.column, target.row, kGoalAttackSpread, 0);
            const int goal = WeightedChoice(side);
            if (goal < 0)
                break;
            target = _goals[goal].hex;
        }
    } else if (IsDefendType(type) && allNone) {
        // In a defend spread only idle sub-orders are picked. An infantry sub-order ends the
        // spread after taking its goal, so only all-cavalry or all-guns ones let it go on to the
        // next least committed goal.
        for (size_t turn = 0; IsHexSet(target) && turn < turns; ++turn) {
            const int i = NearestSubOrder(subOrders, target, type);
            if (i < 0)
                break;
            Order& sub = subOrders[i];
            if (sub.type == kOrderNone)
                sub.Set(type, target.column, target.row, kGoalDefendSpread, 0);
            const Assess* record = Orders().FindAssess(sub.organization);
            if (!record->all_cavalry && !record->all_guns)
                break;
            const int goal = LeastCommittedChoice(side);
            if (goal < 0)
                break;
            target = _goals[goal].hex;
        }
    }
    // Organisations still to arrive are placed at the flanks.
    std::vector<Order> placing;
    std::vector<Order> staying;
    std::vector<HexCoor> occupied;
    for (const Order& sub : subOrders) {
        const Assess* record = Orders().FindAssess(sub.organization);
        // An idle sub-order with leaders_only set and strength goes to the placing list. Every
        // other sub-order stays, and its objective counts as occupied.
        if (sub.type == kOrderNone && record && record->leaders_only && StrengthOf(*record) != 0) {
            placing.push_back(sub);
        } else {
            staying.push_back(sub);
            if (IsHexSet(sub.objective))
                occupied.push_back(sub.objective);
        }
    }
    // Sub-orders that stay come first, and PlaceOne appends each placed one after them.
    subOrders = std::move(staying);
    const Assess* own = Orders().FindAssess(order.organization);
    const HexCoor centre = own ? own->Centre() : HexCoor();
    // The kind flags are all false, so any all-guns, all-cavalry or all-gunboat sub-order counts
    // as the wrong kind and takes the parent's objective.
    while (!placing.empty() && PlaceOne(order, centre, placing, occupied, subOrders, false, false, false)) {
    }
}

bool Control::PassesPlacement(const Assess& record, int32_t parentType)
{
    // Under automated defensive fire every sub-order may be placed during the Defensive Fire
    // Phase.
    if (CurrentPhase() == DefensiveFirePhase && HasRule(kRuleAutomatedDefensiveFire))
        return true;
    const int64_t strength = StrengthOf(record);
    // Fixed or strengthless organisations keep the order the set holds.
    if (record.all_fixed || strength == 0)
        return false;
    if (!ArmyOrders() || !record.organization || record.organization->Type() != kDivision)
        return true;
    // A division at 450 effective of 1000 is at 45 percent. Below the parameter it is placed only
    // when the parent's type is not kOrderAttack; kOrderAttackExtreme still places it.
    const int64_t percent = EffectiveOf(record) * 100 / strength;
    if (percent < Parameter(kWornDivisionParameter))
        return parentType != kOrderAttack;
    return true;
}

void Control::StandardDistribution(const Order& order, std::vector<Order>& subOrders, bool changed)
{
    const Assess* own = Orders().FindAssess(order.organization);
    const HexCoor centre = own ? own->Centre() : HexCoor();
    // The parent's kind flags decide which sub-orders count as occupied here and which PlaceOne
    // treats as the wrong kind.
    const bool cavalry = own && own->all_cavalry;
    const bool guns = own && own->all_guns;
    const bool gunboats = own && own->all_gunboats;
    std::vector<Order> placing;
    std::vector<Order> staying;
    std::vector<HexCoor> occupied;
    for (const Order& sub : subOrders) {
        const Assess* record = Orders().FindAssess(sub.organization);
        // An idle sub-order, or any sub-order after a changed parent order, is re-placed.
        if (sub.type == kOrderNone || changed) {
            // One that fails the test keeps the order the set holds.
            if (record && PassesPlacement(*record, order.type))
                placing.push_back(sub);
            continue;
        }
        staying.push_back(sub);
        // Only sub-orders of the parent's own kind mark occupied hexes. Guns under an infantry
        // parent do not widen its flanks.
        if (record && record->all_cavalry == cavalry && record->all_guns == guns)
            occupied.push_back(sub.objective);
    }
    subOrders = std::move(staying);
    while (!placing.empty() &&
           PlaceOne(order, centre, placing, occupied, subOrders, cavalry, guns, gunboats)) {
    }
}

// ---- Placing one sub-order ----

void Control::Flanks(const Order& parent, HexCoor centre, const std::vector<HexCoor>& occupied, HexCoor& left,
                     HexCoor& right)
{
    const Item* organization = parent.organization;
    const int side = organization ? organization->Side() : SideToMove();
    const HexCoor objective = parent.objective;
    // Both flanks start at the objective and stay there when nothing is occupied or the objective
    // is a penalty objective for the side.
    left = right = objective;
    if (occupied.empty() || IsPenaltyObjective(objective.column, objective.row, side))
        return;
    const FlankRow& row = FlankRowOf(OrderDirection(centre, objective));
    // The objective is the starting extreme, so an occupied hex must lie farther out than it to
    // move a flank.
    for (const HexCoor& hex : occupied) {
        if (MoreExtreme(hex, left, row.left))
            left = hex;
        if (MoreExtreme(hex, right, row.right))
            right = hex;
    }
    const int width = FlankWidth(parent, side);
    const Span* shifts = IsAttackType(parent.type) ? row.attack : row.hold;
    // With direction 0, an attack at width 5 and a left extreme of (3, 4), the left flank moves to
    // (-2, 4) and is then clamped to (0, 4).
    left.column += shifts[0].Of(width);
    left.row += shifts[1].Of(width);
    right.column += shifts[2].Of(width);
    right.row += shifts[3].Of(width);

    const Assess* record = Orders().FindAssess(parent.organization);
    const bool gunboats = record && record->all_gunboats;
    // A flank clamped onto water or marsh for this kind of organisation falls back to the
    // objective.
    for (HexCoor* flank : {&left, &right}) {
        // The shifts may reach past the map's edge: the flank stops at the edge.
        flank->column = std::clamp(flank->column, 0, std::max(Width() - 1, 0));
        flank->row = std::clamp(flank->row, 0, std::max(Height() - 1, 0));
        if (IsWaterFor(*flank, gunboats))
            *flank = objective;
    }
}

// The frontage of a parent order: half again a brigade's command distance, a
// division's for a level below a division, three times a division's for an army
// that gives orders to its divisions; an extreme attack closes it to half.
int Control::FlankWidth(const Order& parent, int side) const
{
    const Item* organization = parent.organization;
    const int32_t level = organization ? organization->Type() : kBrigade;
    // With a brigade command distance of 4 the width is 6. With a division distance of 8 an army
    // gets 24, and an extreme attack halves that to 12.
    int width = GetPdata().CommandDistance(kBrigade, side) * 3 / 2;
    if (level == kArmy && ArmyOrders())
        width = GetPdata().CommandDistance(kDivision, side) * 3;
    else if (level < kDivision)
        width = GetPdata().CommandDistance(kDivision, side) * 3 / 2;
    if (parent.type == kOrderAttackExtreme)
        width /= 2;
    return width;
}

bool Control::PlaceOne(const Order& parent, HexCoor centre, std::vector<Order>& placing,
                       std::vector<HexCoor>& occupied, std::vector<Order>& subOrders, bool cavalry, bool guns,
                       bool gunboats)
{
    const HexCoor objective = parent.objective;
    if (!OnMap(objective.column, objective.row))
        return false;
    HexCoor left, right;
    Flanks(parent, centre, occupied, left, right);
    // n is the occupied count once this sub-order is placed. An odd n makes a hold compare flanks
    // by the objective, and every fourth placement goes to the objective itself.
    const size_t n = occupied.size() + 1;

    int chosen = -1;
    HexCoor hex;
    int32_t code = 0;
    // For an attack, every candidate with strength is measured against both flanks, and the
    // shortest distance wins. An equal distance replaces the pick on a coin flip.
    if (parent.IsAttack()) {
        int best = INT_MAX;
        for (size_t i = 0; i < placing.size(); ++i) {
            const Assess* record = Orders().FindAssess(placing[i].organization);
            if (!record || StrengthOf(*record) == 0)
                continue;
            const HexCoor from = record->Centre();
            for (int flank = 0; flank < 2; ++flank) {
                const HexCoor at = flank == 0 ? left : right;
                if (!IsHexSet(at))
                    continue;
                const int d = Distance(from, at);
                if (d < best || (d == best && RandomFraction() < 0.5)) {
                    best = d;
                    chosen = static_cast<int>(i);
                    hex = at;
                    code = flank == 0 ? kGoalAttackLeft : kGoalAttackRight;
                }
            }
        }
    } else {
        // In a hold, odd placements under a non-army parent take the flank nearer the objective.
        // The others take the flank nearer the enemy. With nothing occupied, n is 1 and both
        // flanks equal the objective, so the left flank and kGoalObjectiveLeft are chosen.
        const bool towardObjective =
            n % 2 == 1 && parent.organization && parent.organization->Type() != kArmy && IsHexSet(objective);
        int dl, dr;
        if (towardObjective) {
            dl = Distance(left, objective);
            dr = Distance(right, objective);
        } else {
            dl = EnemyDistance(left.column, left.row);
            dr = EnemyDistance(right.column, right.row);
        }
        bool takeLeft;
        if (left == right)
            takeLeft = true;
        else if (dl != dr)
            takeLeft = dl < dr;
        else
            takeLeft = RandomFraction() >= 0.5;
        hex = takeLeft ? left : right;
        code = towardObjective ? (takeLeft ? kGoalObjectiveLeft : kGoalObjectiveRight)
                               : (takeLeft ? kGoalEnemyLeft : kGoalEnemyRight);
        // Once the flank is fixed, the candidate whose centre lies nearest to it is placed. A tie
        // keeps the earlier candidate.
        int best = INT_MAX;
        for (size_t i = 0; i < placing.size(); ++i) {
            const Assess* record = Orders().FindAssess(placing[i].organization);
            if (!record || StrengthOf(*record) == 0)
                continue;
            const int d = Distance(record->Centre(), hex);
            if (d < best) {
                best = d;
                chosen = static_cast<int>(i);
            }
        }
    }
    // No candidate with strength ends the caller's loop, and any sub-orders still waiting are left
    // out of the result.
    if (chosen < 0 || !IsHexSet(hex))
        return false;

    Order sub = placing[chosen];
    // Each candidate is erased once taken, so the caller's loop ends after at most one pass per
    // candidate.
    placing.erase(placing.begin() + chosen);
    // The sub-order's own priority is kept when it is not zero. Otherwise it inherits the
    // parent's.
    const uint32_t priority = sub.priority != 0 ? sub.priority : parent.priority;
    const Assess* record = Orders().FindAssess(sub.organization);
    // The wrong kind, or a flank on water, gives the parent's objective and goal code and adds no
    // occupied hex. For example, the fourth placement (n = 4) always does so.
    const bool wrongKind = (record->all_guns && !guns) || (record->all_cavalry && !cavalry) ||
                           (record->all_gunboats && !gunboats) || n % 4 == 0;
    if (wrongKind || IsWaterFor(hex, record->all_gunboats)) {
        sub.Set(parent.type, objective.column, objective.row, parent.goal, priority);
    } else {
        sub.Set(parent.type, hex.column, hex.row, code, priority);
        occupied.push_back(hex);
    }
    const int64_t strength = StrengthOf(*record);
    // Here an organisation counts as worn below 66 percent: 600 effective of 1000 is worn. The
    // road column and worn bits are cleared first, so only this test sets the worn bit.
    const bool worn =
        strength != 0 && static_cast<double>(EffectiveOf(*record)) / static_cast<double>(strength) < 0.66;
    sub.flags &= ~(kOrderWornDown | kOrderRoadColumn);
    if (worn)
        sub.flags |= kOrderWornDown;
    subOrders.push_back(sub);
    return true;
}

// ---- After the expansion ----

void Control::OrderArrivals()
{
    TraceScope trace(2, "Control::OrderArrivals");
    bool any = false;
    for (const Assess& record : Orders().Assessments()) {
        Item* organization = record.organization;
        // Only marked records with strength count, and only when the organisation has no order or
        // a typeless one.
        if (!organization || !record.marked || StrengthOf(record) == 0)
            continue;
        const Order* old = Orders().FindOrder(organization);
        if (old && old->type != kOrderNone)
            continue;
        const int side = organization->Side();
        // An arrival defends the least committed contested goal of its side. When there is none,
        // it attacks a weighted enemy goal.
        int32_t type = kOrderDefend;
        HexCoor target;
        int goal = LeastCommittedChoice(side);
        if (goal < 0) {
            type = kOrderAttack;
            goal = WeightedChoice(side);
        }
        if (goal >= 0) {
            target = _goals[goal].hex;
            // The arrival's effective strength is added to its goal. A second arrival then sees
            // that goal as more committed and may go elsewhere.
            const int64_t grown = int64_t{_goals[goal].committed} + EffectiveOf(record);
            _goals[goal].committed = static_cast<int32_t>(std::clamp<int64_t>(grown, INT32_MIN, INT32_MAX));
        } else {
            // With no goal at all the target is the middle of the map.
            target = HexCoor(Width() / 2, Height() / 2);
        }
        Orders().SetOrder(Order(organization, type, target, record.area, record.leader, record.leader_hex,
                                StrengthFlags(&record)));
        any = true;
    }
    // The orders are restarted once, after all arrivals have orders.
    if (any)
        RestartOrders();
}

void Control::Withdraw()
{
    TraceScope trace(2, "Control::Withdraw");
    const int side = SideToMove();
    const int limit = Parameter(kWithdrawDistanceParameter);
    std::vector<const Assess*> records;
    for (const Assess& record : Orders().Assessments())
        records.push_back(&record);
    // Records are walked from the last to the first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const Assess& record = **it;
        const Item* organization = record.organization;
        const HexCoor centre = record.Centre();
        // Only divisions and brigades with a centre within the withdraw distance of the enemy are
        // tested.
        if (!organization || (organization->Type() != kDivision && organization->Type() != kBrigade) ||
            !IsHexSet(centre) || EnemyDistance(centre.column, centre.row) > limit)
            continue;
        Order* order = Orders().FindOrder(organization);
        if (!order)
            continue;
        // An organisation whose order is led by a commander the player commands keeps its order,
        // unless its leader is flagged as a replacement.
        if (IsCommander(side, order->leader.item) && !order->leader.HasFlags(kReplacement))
            continue;
        const int64_t strength = StrengthOf(record);
        if (strength == 0)
            continue;
        // At 250 effective of 1000 the percentage is 25. An extreme order withdraws only at 0
        // percent. Otherwise the threshold depends on whether the organisation is all cavalry, all
        // guns or neither.
        const int64_t percent = EffectiveOf(record) * 100 / strength;
        bool worn;
        if (order->type == kOrderDefendExtreme || order->type == kOrderAttackExtreme)
            worn = percent == 0;
        else if (record.all_cavalry)
            worn = percent < Parameter(kWornCavalryParameter);
        else if (!record.all_guns)
            worn = percent < Parameter(kWornInfantryParameter);
        else
            worn = percent < Parameter(kWornGunsParameter);
        // An organisation exactly at the limit distance is not withdrawn.
        if (!worn || EnemyDistance(centre.column, centre.row) >= limit)
            continue;
        HexCoor at = centre;
        // Each step moves to a neighbour that is farther from the enemy and is not water for the
        // organisation's kind. The chooser, freshly seeded from ScanKey on every step, picks among
        // them. The walk stops at the limit or when no such neighbour exists.
        while (EnemyDistance(at.column, at.row) < limit) {
            RandomChooser chooser(ScanKey());
            HexCoor next;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (Adjacent(d, at.column, at.row, n) &&
                    EnemyDistance(n.column, n.row) > EnemyDistance(at.column, at.row) &&
                    !IsWaterFor(n, record.all_gunboats) && chooser.TakeEqual())
                    next = n;
            }
            if (next.IsNone())
                break;
            at = next;
        }
        // A typeless order becomes a defend; any other keeps its type. The objective becomes the
        // hex the walk reached, and the priority becomes 0.
        order->Set(order->type == kOrderNone ? kOrderDefend : order->type, at.column, at.row, kGoalWithdraw,
                   0);
    }
}

void Control::GuardObjective()
{
    const int side = SideToMove();
    // A guard is sent only when the chosen own goal has negative committed strength, meaning the
    // enemy is stronger around it.
    const int goal = LeastCommittedChoice(side);
    if (goal < 0 || _goals[goal].committed >= 0)
        return;
    const HexCoor hex = _goals[goal].hex;
    Order* nearest = nullptr;
    int best = INT_MAX;
    for (Order& order : Orders().Orders(side)) {
        // Only idle brigades whose leader carries the column flag are candidates. The one whose
        // leader stands nearest the goal takes an attack on it.
        if (order.type != kOrderNone || !order.organization || order.organization->Type() != kBrigade ||
            !order.leader.HasFlags(kColumn))
            continue;
        const int d = Distance(order.leader_hex, hex);
        if (d < best) {
            best = d;
            nearest = &order;
        }
    }
    if (nearest)
        nearest->Set(kOrderAttack, hex.column, hex.row, kGoalGuard, 0);
}

void Control::ApplySingleScripts()
{
    if (ChosenScript() < 0 || ChosenScript() >= ScriptCount())
        return;
    const int side = SideToMove();
    List<AIScript>& entries = Script(ChosenScript()).entries;
    ListIterator<AIScript> it(entries);
    while (ListNode<AIScript>* node = it.Next()) {
        const AIScript entry = node->data;
        Item* formation = entry.formation;
        // Only due entries for this side's formations above brigade level, and not under the
        // player's command, apply. Others stay in the script.
        if (!formation || formation->Side() != side || formation->Type() <= kBrigade ||
            !(entry.date <= GetDate()) || IsUnderPlayerCommand(formation))
            continue;
        Order order = DefaultOrder(formation);
        order.Set(entry.mode, entry.target.column, entry.target.row, kGoalScript,
                  static_cast<uint32_t>(entry.number));
        Trace("SCR 2", order);
        // Each applied entry puts its order first and restarts the orders before the entry is
        // deleted, so the next entry sees the updated order set.
        Orders().SetOrderFirst(order);
        RestartOrders();
        entries.Delete(node);
    }
}
