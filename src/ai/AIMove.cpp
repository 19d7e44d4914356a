/*
 * Moves the computer side one step per MoveStep call and saves its per-order movement state. A
 * step first places a waiting arrival. For the current order it then tries an order-level move
 * through OrderMove, rebuilds the order area once, and walks the scan hexes through UnitStep. When
 * an order yields nothing, its state is reset and the next order is taken; the end of the orders
 * resets everything through EndPass. The three pending flags carry this sequence across calls, so
 * each call resumes where the last stopped. Write and Read add and check one line holding the
 * waypoint, the alternation hex and the alternation state.
 */
#include "ai/AIMove.h"

#include "ai/HexChanges.h"

#include "ai/AIMoveParameters.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "model/RecordText.h"

#include <climits>
#include <functional>
#include <istream>
#include <ostream>

namespace
{

// A hex on the map or no hex at all, as the saved line may hold.
bool IsSavedHex(const Map& map, HexCoor hex)
{
    return hex.IsNone() || IsHexOnMap(map, hex);
}

bool RefuseLine(const char* reason)
{
    return RefuseRecord("AIMove::Read", reason);
}

} // namespace

void AIMove::Group::Add(int position)
{
    // A duplicate position, or one beyond kMaxSelection, is silently dropped.
    if (n < kMaxSelection && !Holds(position))
        positions[n++] = position;
}

bool AIMove::Group::Holds(int position) const
{
    for (int i = 0; i < n; ++i)
        if (positions[i] == position)
            return true;
    return false;
}

AIMove::AIMove()
{
    TraceScope trace(1, "AIMove::AIMove");
}

AIMove::~AIMove()
{
    TraceScope trace(1, "AIMove::~AIMove");
}

void AIMove::SetAlternation(int state, HexCoor hex)
{
    _alternationState = state;
    _alternationHex = hex;
}

List<TextString> AIMove::TakeFireReports()
{
    // The list is copied and then emptied, so each report is handed out once.
    List<TextString> reports = _fireReports;
    _fireReports.Clear();
    return reports;
}

void AIMove::ResetOrderState()
{
    // These fields are per-order state; _stillHex and the pending flags are not touched here.
    _alternationState = 0;
    _waypoint = HexCoor();
    _alternationHex = HexCoor();
    _objectivePoint = HexCoor();
    _objectiveReached = false;
}

// ---- Battle, phase and saved line ----

bool AIMove::New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
                 List<HexCoor>& hexes)
{
    TraceScope trace(1, "AIMove::New");
    ResetOrderState();
    // All three flags are set so that the first step starts with the arrivals.
    _placementPending = _orderPassPending = _preparationPending = true;
    return AIFire::New(in, report, arrivals, released, hexes);
}

TextString AIMove::NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                            List<Arrival>& arrivals, List<int32_t>& released)
{
    TraceScope trace(1, "AIMove::NewPhase");
    ResetOrderState();
    // A phase the player stopped half way must not keep arrivals or orders
    // from the next one.
    _placementPending = _orderPassPending = _preparationPending = true;
    // A new phase also forgets _stillHex, which a new battle or a read keeps.
    _stillHex = HexCoor{-1, -1};
    return AIFire::NewPhase(report, hexes, routHexes, arrivals, released);
}

bool AIMove::Write(std::ostream& out) const
{
    TraceScope trace(1, "AIMove::Write");
    // The waypoint line is written only when the base sections were written.
    return AIFire::Write(out) && WriteWaypointLine(out);
}

bool AIMove::WriteWaypointLine(std::ostream& out) const
{
    _waypoint.Write(out) << " ";
    // The line holds the waypoint, the alternation hex and the state, ending in a newline;
    // ReadWaypointLine expects this order.
    _alternationHex.Write(out) << " " << _alternationState << "\n";
    return static_cast<bool>(out);
}

bool AIMove::Read(std::istream& in, bool upgrade)
{
    TraceScope trace(1, "AIMove::Read");
    _placementPending = _orderPassPending = _preparationPending = true;
    _objectiveReached = false;
    // The state is reset before the base read, so a refused file leaves defaults rather than the
    // previous battle's state.
    ResetOrderState();
    if (!AIFire::Read(in, upgrade))
        return false;
    // A scenario ends before the opponent's sections.
    if ((in >> std::ws).eof())
        return true;
    return ReadWaypointLine(in);
}

bool AIMove::ReadWaypointLine(std::istream& in)
{
    HexCoor waypoint, alternation;
    if (!waypoint.Read(in) || !alternation.Read(in))
        return RefuseLine("waypoint or alternation hex unreadable");
    int32_t state = 0;
    if (!(in >> state))
        return RefuseLine("alternation state unreadable");
    if (!IsSavedHex(*this, waypoint) || !IsSavedHex(*this, alternation))
        return RefuseLine("waypoint or alternation hex off the map");
    // The fields are assigned only after every check passes; a refused line leaves the reset
    // values.
    if (state < 0 || state > 2)
        return RefuseLine("alternation state outside 0..2");
    _waypoint = waypoint;
    _alternationHex = alternation;
    _alternationState = state;
    return true;
}

// ---- The step ----

TextString AIMove::MoveStep(TextString& text, List<HexCoor>& hexes)
{
    TraceScope trace(2, "AIMove::MoveStep");
    ClearOld();
    hexes.Clear();
    _hexes = &hexes;
    _report = "";
    _placedArrival = 0;
    _placedArrivalHex = HexCoor();
    // A step may change units it leaves where they stand (formation, movement
    // spent): those hexes are listed with the ones it moved through.
    const HexChanges before(*this);
    struct ListChanged {
        const HexChanges& before;
        AIMove& move;
        List<HexCoor>& hexes;
        ~ListChanged() { before.AddChanged(move, hexes); }
    } list_changed{before, *this, hexes};
    // While arrivals can be placed, each step places one and ends; the flag clears only when none
    // is left.
    if (_placementPending && PlaceArrival(hexes)) {
        text = _report;
        return _report;
    }
    for (;;) {
        Order* order = CurrentOrder();
        if (!order) {
            EndPass();
            break;
        }
        if (_orderPassPending) {
            // An order-level move needs an order type, an objective on the map, and either a
            // non-zero priority or daytime. A move that succeeds ends the step with the pass still
            // pending, so the next call tries the order-level move again.
            if (order->type != kOrderNone && OnMap(order->objective.column, order->objective.row) &&
                (order->priority != 0 || !IsNight()) && OrderMove(*order))
                break;
            _orderPassPending = false;
            StartScan();
        }
        if (_preparationPending) {
            RebuildOrderArea(*order, SideToMove());
            _preparationPending = false;
            // The scan and its enemy distances follow the area as it now is.
            StartScan();
        }
        bool acted = false;
        // The first hex that acts ends the step without advancing the scan, so the next call
        // starts from the same hex.
        while (!ScanHex().IsNone()) {
            if (UnitStep(*order, ScanHex())) {
                acted = true;
                break;
            }
            NextScanHex();
        }
        if (acted)
            break;
        // The order has nothing left: its state is reset and both passes are re-armed for the next
        // order. When there is no next order, the whole pass restarts.
        ResetOrderState();
        _orderPassPending = _preparationPending = true;
        if (!NextOrder()) {
            EndPass();
            break;
        }
    }
    _hexes = nullptr;
    text = _report;
    return _report;
}

bool AIMove::PlaceArrival(List<HexCoor>& hexes)
{
    List<Reinforce>& arrivals = Reinforcements(-1);
    int place = 0;
    for (ListNode<Reinforce>* node = arrivals.Head(); node; node = node->next) {
        ++place;
        // `place` counts every arrival, including those that PlaceReinforcementI refuses, so
        // _placedArrival is the 1-based index in the list before the deletion.
        if (!PlaceReinforcementI(node->data, hexes))
            continue;
        // The hex is copied before the node is deleted below; the report and the hex list use it
        // afterwards.
        const HexCoor hex = node->data.hex;
        if (!IsVisible(hex.column, hex.row)) {
            _report = "Movement at unknown location";
        } else {
            _report = "Placing reinforcements";
            _report += AtHexText(hex.column, hex.row);
            _report += "\n";
            if (!IsFOW(SideToMove()) && node->data.counters.Head()) {
                const Counter& first = node->data.counters.Head()->data;
                _report += "    ";
                _report += first.item ? first.item->Name().Text() : "";
                if (node->data.counters.Length() > 1)
                    _report += ", ...";
            }
        }
        hexes.Add(hex);
        arrivals.Delete(node);
        _placedArrival = place;
        _placedArrivalHex = hex;
        TripWire(hex.column, hex.row);
        return true;
    }
    _placementPending = false;
    return false;
}

void AIMove::EndPass()
{
    _placementPending = _orderPassPending = _preparationPending = true;
    SetCurrentPosition(1);
    _objectiveReached = false;
    StartScan();
    _report = "";
}

// ---- Order-level moves ----

bool AIMove::OrderMove(Order& order)
{
    const HexCoor scan = ScanHex();
    if (scan.IsNone())
        return false;
    Trace("Move", order);
    // The objective is pulled towards the leader's hex, or towards the scan hex when the order has
    // no leader.
    const HexCoor reference = order.leader_hex.IsNone() ? scan : order.leader_hex;
    _objectivePoint = order.objective;
    if (!_objectivePoint.IsNone())
        _objectivePoint = ApproachObjective(_objectivePoint, reference);
    if (order.organization && order.organization->Type() == kLeaderItem)
        return LeaderOwnMove(order);
    if (order.leader_hex.IsNone())
        return MoveWithoutLeader(order);
    // The road-column flag is set on the order itself. PathTest refuses as soon as the flag is
    // set, so once set it stays for the order.
    if (!_objectivePoint.IsNone() && PathTest(order, scan, _objectivePoint, Parameter(kMarchParameter)))
        order.flags |= kOrderRoadColumn;
    // Whether the objective is reached is computed until it first holds, then kept until the order
    // state is reset.
    if (!_objectiveReached)
        _objectiveReached = ObjectiveReachedTest(order);
    if (ColumnTest(order))
        return ColumnMove(order);
    while (!ScanHex().IsNone()) {
        if (HexMove(order, ScanHex()))
            return true;
        NextScanHex();
    }
    return false;
}

bool AIMove::HexMove(Order& order, HexCoor h)
{
    if (!_objectivePoint.IsNone() && PathTest(order, h, _objectivePoint, Parameter(kStopParameter)))
        order.flags |= kOrderRoadColumn;
    bool formed = false;
    // A formation change is tried only outside road columns, and only when the hex is spotted, the
    // area is under fire, or the enemy is within the stop distance.
    if (!(order.flags & kOrderRoadColumn) &&
        (HexSpotted(h.column, h.row) == kSpotted || AreaUnderFire(order) ||
         EnemyDistance(h.column, h.row) <= Parameter(kStopParameter)))
        formed = FormationStep(order, h);
    const List<Counter>& stack = Stack(h.column, h.row);
    // The length is re-read on each pass because a move can shrink the stack; a missing node ends
    // the loop.
    for (int p = 1; p <= stack.Length(); ++p) {
        const ListNode<Counter>* node = stack.GetAt(p);
        if (!node)
            break;
        const Counter& c = node->data;
        if (CounterType(c) != kUnitItem || !order.organization ||
            !order.organization->Contains(c.CommandOrganization()) || c.HasFlags(kUnavailable) ||
            (!formed && c.movement != 0))
            continue;
        if (!IsGunType(c)) {
            if (UnitAdvance(order, h, p))
                return true;
        } else if (!GunPositionTest(c, h) && GunAdvance(order, h, p)) {
            return true;
        }
    }
    return formed;
}

bool AIMove::LeaderOwnMove(Order& order)
{
    const HexCoor h = ScanHex();
    if (_objectivePoint.IsNone())
        return false;
    Group group;
    group.hex = h;
    int p = 0;
    for (const Counter& c : Stack(h.column, h.row)) {
        ++p;
        if (c.item == order.organization) {
            group.Add(p);
            // The stop distance starts at the stop parameter and grows to the leader's command
            // range, capped at twice the parameter. With a parameter of 3, a range of 5 gives 5, a
            // range of 8 gives 6, and a range of 2 gives 3.
            int d = Parameter(kStopParameter);
            const int range = CommandRange(c, false);
            if (range > d)
                d = std::min(range, 2 * Parameter(kStopParameter));
            MoveOptions options;
            options.stop = d;
            return GroupMove(group, _objectivePoint, options, &order);
        }
    }
    return false;
}

bool AIMove::MoveWithoutLeader(Order& order)
{
    // A waypoint that now lies closer to the enemy than the stop distance is given up for the
    // objective.
    if (!_waypoint.IsNone() && _waypoint != _objectivePoint &&
        EnemyDistance(_waypoint.column, _waypoint.row) < Parameter(kStopParameter))
        _waypoint = _objectivePoint;
    if (_waypoint.IsNone())
        _waypoint = _objectivePoint;
    Group group;
    int position = 0;
    if (order.organization && order.organization->Type() == kUnitItem) {
        const HexCoor h = ScanHex();
        int p = 0;
        for (const Counter& c : Stack(h.column, h.row)) {
            ++p;
            if (c.item == order.organization) {
                group.hex = h;
                position = p;
                break;
            }
        }
    } else if (!NearestUnit(order, _objectivePoint, group.hex, position)) {
        return false;
    }
    const Counter* u = CounterAt(group.hex, position);
    if (!u)
        return false;
    group.Add(position);
    const bool wide = IsGunType(*u) || IsMountedCavalry(*u);
    const int e = EnemyDistance(group.hex.column, group.hex.row);
    // Road columns and gunboats always march. Otherwise a gun already in position does not march.
    // A unit in column marches when the enemy is beyond the look distance or it has moved part of
    // its allowance; any other unit marches when the enemy is beyond the range distance.
    bool march = (order.flags & kOrderRoadColumn) != 0 || CounterType(*u) == kGunboatItem;
    if (!march && !(IsGunType(*u) && GunPositionTest(*u, group.hex))) {
        if (u->HasFlags(kColumn))
            march = e > Parameter(kLookParameter) || (u->movement != 0 && u->movement != kDoneMovement);
        else
            march = e > Parameter(kRangeParameter);
    }
    MoveOptions options;
    options.wornDown = (order.flags & kOrderWornDown) != 0;
    if (march) {
        // Guns and mounted cavalry stop at twice the distance of other units.
        options.stop = Parameter(kStopParameter) * (wide ? 2 : 1);
        if (!GroupMove(group, _waypoint, options, &order))
            return false;
        if (group.hex == order.objective)
            UnlimberAtObjective(group, order);
        return true;
    }
    options.kind = MoveKind::Waypoint;
    // Without marching, the move is a waypoint move: its lower bound is the stop distance for guns
    // and cavalry, 1 for other units, and it has no upper bound.
    options.lo = wide ? Parameter(kStopParameter) : 1;
    options.hi = INT_MAX;
    return GroupMove(group, _waypoint, options, &order);
}

void AIMove::UnlimberAtObjective(const Group& group, const Order& order)
{
    (void)order;
    const HexCoor h = group.hex;
    for (int i = 0; i < group.n; ++i) {
        const ListNode<Counter>* node = Stack(h.column, h.row).GetAt(group.positions[i]);
        // Only guns in column that GunPositionTest accepts at the objective change formation.
        if (!node || !IsGunType(node->data) || !node->data.HasFlags(kColumn) ||
            !GunPositionTest(node->data, h))
            continue;
        int p = group.positions[i];
        if (ChangeFormationI(h.column, h.row, &p, 1)) {
            const Direction f = node->data.facing;
            // After the formation change, a facing that IsGoodFacing rejects is turned to
            // ChosenFacing; the hex is listed as changed either way.
            if (!IsGoodFacing(h, f))
                TurnGroup(h, &p, 1, f, ChosenFacing(h, f));
            ListHex(h);
        }
    }
}

bool AIMove::ColumnMove(Order& order)
{
    if (_waypoint.IsNone())
        _waypoint = _objectivePoint;
    if (BrigadeColumn(order))
        return true;
    MoveOptions options;
    options.stop = Parameter(kStopParameter);
    options.wornDown = (order.flags & kOrderWornDown) != 0;
    const bool march = MarchTest(order);
    const HexCoor l = order.leader_hex;
    // When the leader stands on an exit hex, the first unmoved, available unit of the organisation
    // in that hex moves with its leaders. If that move fails, the nearest unit to the waypoint is
    // used instead.
    if (!l.IsNone() && IsExitHex(l.column, l.row)) {
        Group group;
        group.hex = l;
        int p = 0;
        for (const Counter& c : Stack(l.column, l.row)) {
            ++p;
            if (CounterType(c) == kUnitItem && c.movement == 0 && !c.HasFlags(kUnavailable) &&
                order.organization && order.organization->Contains(c.CommandOrganization())) {
                group.Add(p);
                break;
            }
        }
        if (group.n > 0) {
            JoinLeaders(group, order.organization, true, march);
            if (GroupMove(group, _waypoint, options, &order))
                return true;
        }
    }
    Group group;
    int position = 0;
    if (!NearestUnit(order, _waypoint, group.hex, position))
        return false;
    group.Add(position);
    JoinLeaders(group, order.organization, true, march);
    return GroupMove(group, _waypoint, options, &order);
}

bool AIMove::BrigadeColumn(Order& order)
{
    const Item* brigade = order.organization;
    const HexCoor l = order.leader_hex;
    if (!brigade || brigade->Type() != kBrigade || l.IsNone())
        return false;
    Group leaders;
    leaders.hex = l;
    bool commander = false;
    int p = 0;
    for (const Counter& c : Stack(l.column, l.row)) {
        ++p;
        // Only leaders that have not moved count. The brigade's own commander joins only while in
        // column, and only its presence lets the brigade move as a column.
        if (!IsLeaderType(c) || c.movement != 0)
            continue;
        if (c.Commands(brigade)) {
            if (c.HasFlags(kColumn)) {
                leaders.Add(p);
                commander = true;
            }
        } else if (brigade->Contains(c.CommandOrganization())) {
            leaders.Add(p);
        }
    }
    if (!commander)
        return false;
    HexCoor nearest;
    int nearestPosition = 0;
    const bool found = NearestUnit(order, _objectivePoint, nearest, nearestPosition);
    // A unit of the brigade within 10 hexes of the leaders' hex, but not in it, counts as close
    // by.
    const bool closeBy =
        found && nearest != l && HexDistance(nearest.column, nearest.row, l.column, l.row) <= 10;
    Group group = leaders;
    bool unitAdded = false;
    // Only when no unit is close by, and the order is not a road column, does a unit from the
    // leaders' hex march with them. Otherwise the leaders make a short move towards the nearest
    // unit.
    if (!closeBy && !(order.flags & kOrderRoadColumn)) {
        p = 0;
        for (const Counter& c : Stack(l.column, l.row)) {
            ++p;
            if (CounterType(c) == kUnitItem && c.movement == 0 && !c.HasFlags(kUnavailable) &&
                brigade->Contains(c.CommandOrganization())) {
                group.Add(p);
                unitAdded = true;
                break;
            }
        }
    }
    MoveOptions options;
    options.stop = Parameter(kStopParameter);
    if (unitAdded) {
        options.wornDown = (order.flags & kOrderWornDown) != 0;
        return GroupMove(group, _waypoint, options, &order);
    }
    if (found && nearest != l) {
        options.kind = MoveKind::Short;
        return GroupMove(leaders, nearest, options, &order);
    }
    return false;
}

void AIMove::JoinLeaders(Group& group, const Item* organization, bool othersMayJoin, bool march)
{
    const HexCoor h = group.hex;
    const int least = MinAllowance(h.column, h.row, group.positions, group.n);
    List<Counter>& stack = Stack(h.column, h.row);
    int p = 0;
    for (ListNode<Counter>* node = stack.Head(); node; node = node->next) {
        ++p;
        Counter& c = node->data;
        if (!IsLeaderType(c) || group.Holds(p))
            continue;
        // A leader that has already moved joins only if its allowance is at least the group's
        // least.
        if (c.movement != 0 && MovementAllowance(c) < least)
            continue;
        const Item* command = c.CommandOrganization();
        bool joins = command && command == organization;
        // A leader of a higher command joins only when the move is a march or its type is a
        // division or above; this relies on the ordering of the item type values.
        if (!joins && othersMayJoin && command && command->Contains(organization))
            joins = march || command->Type() >= kDivision;
        if (!joins)
            continue;
        group.Add(p);
        // Without marching, brigade leaders that join are taken out of column.
        if (!march && command->Type() == kBrigade)
            c.ClearFlags(kColumn);
    }
}

bool AIMove::UnitAdvance(Order& order, HexCoor h, int position)
{
    const Counter* unit = CounterAt(h, position);
    if (!unit)
        return false;
    const bool march = MarchTest(order);
    // On the first advance of an order, units follow a leader in column when not marching:
    // alternation state 1, with the waypoint and alternation hex set to the leader's hex.
    // Otherwise they head for the objective. Later advances call Sidestep instead.
    if (_waypoint.IsNone()) {
        if (!order.leader_hex.IsNone() && order.leader.HasFlags(kColumn) && !march) {
            _alternationState = 1;
            _alternationHex = _waypoint = order.leader_hex;
        } else {
            _waypoint = _objectivePoint;
        }
    } else {
        Sidestep(*unit);
    }
    Group group;
    group.hex = h;
    group.Add(position);
    JoinLeaders(group, order.organization, true, march);
    MoveOptions options;
    options.kind = MoveKind::Waypoint;
    options.wornDown = (order.flags & kOrderWornDown) != 0;
    // Band sets the bounds of the waypoint move from the current enemy distances.
    Band(options.lo, options.hi);
    return GroupMove(group, _waypoint, options, &order);
}

bool AIMove::GunAdvance(Order& order, HexCoor h, int position)
{
    if (_objectivePoint.IsNone())
        return false;
    Group group;
    group.hex = h;
    group.Add(position);
    MoveOptions options;
    options.stop = 2 * Parameter(kGunStopParameter);
    options.wornDown = (order.flags & kOrderWornDown) != 0;
    return GroupMove(group, _objectivePoint, options, &order);
}

// ---- Questions of the movement ----

bool AIMove::IsRoadHex(HexCoor hex) const
{
    if (!OnMap(hex.column, hex.row))
        return false;
    // A hex counts as a road hex when any hexside of any of these four kinds is set.
    for (int kind : {HexsideTrail, HexsideRoad, HexsidePike, HexsideRail})
        if (!SideSet(hex.column, hex.row, kind).IsEmpty())
            return true;
    return false;
}

HexCoor AIMove::ApproachObjective(HexCoor p, HexCoor r) const
{
    const HexCoor start = p;
    // While the objective lies more than 80 hexes from the reference, it is moved a quarter of the
    // way towards it, with integer division. With only the columns differing by 100, one step
    // moves it 25 columns.
    while (HexDistance(r.column, r.row, p.column, p.row) > 80) {
        p.column += (r.column - p.column) / 4;
        p.row += (r.row - p.row) / 4;
    }
    if (p == start || IsRoadHex(p))
        return p;
    HexCoor road;
    int best = INT_MAX;
    int c0, c1, r0, r1;
    ClampBox(p.column, p.row, 10, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c) {
        for (int rr = r0; rr <= r1; ++rr) {
            const int d = HexDistance(p.column, p.row, c, rr);
            // Because of `<=`, a later road hex at the same distance replaces an earlier one, so
            // the last hex found in column-then-row order wins ties.
            if (d <= 10 && d <= best && IsRoadHex(HexCoor(c, rr))) {
                best = d;
                road = HexCoor(c, rr);
            }
        }
    }
    return road.IsNone() ? p : road;
}

bool AIMove::PathPassable(const List<HexCoor>& path, int n) const
{
    int i = 0;
    HexCoor previous;
    for (const HexCoor& hex : path) {
        // Only the first n hexes of the path are checked. Water, or a creek or cut between
        // consecutive hexes, makes the path impassable.
        if (i++ >= n)
            break;
        if (Terrain(hex.column, hex.row) == TerrainWater)
            return false;
        if (!previous.IsNone()) {
            const Direction d(previous.column, previous.row, hex.column, hex.row);
            if (HasCreekOrCut(previous.column, previous.row, hex.column, hex.row, d))
                return false;
        }
        previous = hex;
    }
    return true;
}

bool AIMove::PathTest(const Order& order, HexCoor a, HexCoor b, int n)
{
    if ((order.flags & kOrderRoadColumn) || a == b || HexDistance(a.column, a.row, b.column, b.row) > n)
        return false;
    List<HexCoor> path;
    int cost = 0;
    // A negative result from FindSidePath, which runs within _pathTimeLimit, counts as no path.
    if (FindSidePath(a.column, a.row, b.column, b.row, path, cost, 1, _pathTimeLimit) < 0)
        return false;
    return PathPassable(path, n);
}

bool AIMove::ObjectiveReachedTest(const Order& order) const
{
    const HexCoor o = order.objective;
    // Only defend orders whose objective is on the map and is not a penalty objective for the
    // mover qualify. The objective must lie inside the area box, and the area's centre must be
    // within the stop distance of it.
    if (!OnMap(o.column, o.row) || IsPenaltyObjective(o.column, o.row, SideToMove()) || !order.IsDefend())
        return false;
    const BoundingBox& area = order.area;
    if (area.IsEmpty() || o.column < area.first_column || o.column > area.last_column ||
        o.row < area.first_row || o.row > area.last_row)
        return false;
    const HexCoor centre = order.AreaCentre();
    return HexDistance(o.column, o.row, centre.column, centre.row) <= Parameter(kStopParameter);
}

bool AIMove::IsUnderFire(HexCoor hex) const
{
    for (const Counter& c : Stack(hex.column, hex.row))
        if (c.HasFlags(kFiredOn))
            return true;
    return false;
}

template <class Test> bool AIMove::AnyHeldAreaHex(const Order& order, Test test) const
{
    const BoundingBox& area = order.area;
    if (area.IsEmpty())
        return false;
    const int side = SideToMove();
    for (int c = area.first_column; c <= area.last_column; ++c)
        for (int r = area.first_row; r <= area.last_row; ++r)
            if (TopUnitSide(c, r) == side && test(HexCoor(c, r)))
                return true;
    return false;
}

bool AIMove::AreaUnderFire(const Order& order) const
{
    return AnyHeldAreaHex(order, [this](HexCoor hex) { return IsUnderFire(hex); });
}

bool AIMove::AreaSpotted(const Order& order) const
{
    return AnyHeldAreaHex(order, [this](HexCoor hex) { return HexSpotted(hex.column, hex.row) != kNotSeen; });
}

bool AIMove::ColumnTest(const Order& order)
{
    if (order.flags & kOrderRoadColumn)
        return true;
    if (_objectiveReached || AreaUnderFire(order))
        return false;
    const HexCoor scan = ScanHex();
    const int e = EnemyDistance(scan.column, scan.row);
    if (e > Parameter(kRangeParameter))
        return true;
    // The test uses only bit 1 of the terrain flags; when it is set, a column is kept while the
    // enemy is beyond the stop distance.
    if ((_pdata.TerrainFlags(Terrain(scan.column, scan.row)) & 1) && e > Parameter(kStopParameter))
        return true;
    if (AreaSpotted(order))
        return false;
    return e > Parameter(kMarchParameter);
}

bool AIMove::MarchTest(const Order& order)
{
    if (order.flags & kOrderRoadColumn)
        return true;
    if (_objectiveReached || AreaUnderFire(order))
        return false;
    const HexCoor scan = ScanHex();
    return EnemyDistance(scan.column, scan.row) > Parameter(kRangeParameter);
}

bool AIMove::IsAvailable(const Counter& counter, HexCoor hex, const Order& order) const
{
    if (counter.HasFlags(kUnavailable))
        return false;
    // Counters that are not guns, gunboats, and every counter of an order with a non-zero priority
    // are available unless marked unavailable.
    if (!IsGunType(counter) || CounterType(counter) == kGunboatItem || order.priority != 0)
        return true;
    const int e = EnemyDistance(hex.column, hex.row);
    // Guns are held back in these cases. Under an attack order, they stay when the hex is spotted
    // or it is not day and the enemy is within their range. Under a defend order, they stay when
    // the hex is already within the stop distance of the objective. Without ammunition, they stay
    // when the objective is nearer the enemy than the hex is.
    if (order.IsAttack() && (HexSpotted(hex.column, hex.row) == kSpotted || !IsDay()) &&
        e < MaxRange(counter.item->Weapon()))
        return false;
    if (order.IsDefend() && !_objectivePoint.IsNone() &&
        HexDistance(hex.column, hex.row, _objectivePoint.column, _objectivePoint.row) <=
            Parameter(kStopParameter))
        return false;
    if (Ammo(CounterSide(counter)) <= 0 && !_objectivePoint.IsNone() &&
        EnemyDistance(_objectivePoint.column, _objectivePoint.row) < e)
        return false;
    return true;
}

bool AIMove::SideCostsTo(HexCoor t, std::vector<int>& costs, const std::function<bool(int)>& enough)
{
    return BackwardSideCosts(t, costs, enough);
}

bool AIMove::NearestUnit(const Order& order, HexCoor t, HexCoor& hex, int& position)
{
    hex = HexCoor();
    position = 0;
    const BoundingBox& area = order.area;
    if (area.IsEmpty() || !order.organization || t.IsNone())
        return false;
    const int side = SideToMove();
    struct Candidate {
        HexCoor hex;
        int position;
    };
    std::vector<Candidate> candidates;
    for (int c = area.first_column; c <= area.last_column; ++c) {
        for (int r = area.first_row; r <= area.last_row; ++r) {
            if (TopUnitSide(c, r) != side)
                continue;
            int p = 0;
            for (const Counter& counter : Stack(c, r)) {
                ++p;
                const int32_t type = CounterType(counter);
                // Each held hex gives at most one candidate: the first unmoved counter commanded
                // by exactly the order's organisation that is a unit or gunboat and available.
                if (counter.movement == 0 && counter.CommandOrganization() == order.organization &&
                    (type == kUnitItem || type == kGunboatItem) &&
                    IsAvailable(counter, HexCoor(c, r), order)) {
                    candidates.push_back({HexCoor(c, r), p});
                    break;
                }
            }
        }
    }
    if (candidates.empty())
        return false;
    // One backward search gives every candidate's cost at once: the cost each
    // candidate's own search would find. It ends once the choice is certain.
    std::vector<int> costs;
    // Costs are indexed by row * Width + column; a negative cost means no path was found, and that
    // candidate is costed at 100 per hex of straight distance.
    const auto costOf = [&](HexCoor h) { return costs[static_cast<size_t>(h.row) * Width() + h.column]; };
    const auto withoutPath = [&t](HexCoor h) { return 100 * HexDistance(h.column, h.row, t.column, t.row); };
    // With every cost up to `settled` final, the choice is made once every
    // candidate's cost is final, or once the least final cost is below `settled`
    // and below every other candidate's cost without a path: whatever the others'
    // costs turn out to be, they are above it.
    const auto decided = [&](int settled) {
        int least = INT_MAX;
        for (const Candidate& candidate : candidates)
            if (const int cost = costOf(candidate.hex); cost >= 0 && cost <= settled)
                least = std::min(least, cost);
        bool all = true;
        for (const Candidate& candidate : candidates) {
            if (const int cost = costOf(candidate.hex); cost >= 0 && cost <= settled)
                continue;
            if (withoutPath(candidate.hex) <= least)
                return false;
            all = false;
        }
        // For example, candidate A has a final cost of 250, and candidate B is unsettled at 3
        // hexes, which is 300 without a path. At settled 260, B's 300 is above 250 and 260 is
        // above 250, so the search stops. At 2 hexes, B's 200 would keep it going.
        return all || settled > least;
    };
    // With a single candidate, there is no search and its cost is taken as 0.
    if (candidates.size() > 1)
        SideCostsTo(t, costs, decided);
    int best = INT_MAX;
    for (const Candidate& candidate : candidates) {
        const HexCoor h = candidate.hex;
        int cost = costs.empty() ? 0 : costOf(h);
        if (cost < 0)
            cost = withoutPath(h);
        // An equal cost on a road hex replaces the earlier choice, so among ties a road hex found
        // later wins.
        if (cost < best || (cost == best && IsRoadHex(h))) {
            best = cost;
            hex = h;
            position = candidate.position;
        }
    }
    return true;
}

void AIMove::Band(int& lo, int& hi) const
{
    // INT_MAX and INT_MIN mean no enemy distance is known; the band is then 1 up to the distance
    // parameter.
    if (MinEnemyDistance() == INT_MAX && MaxEnemyDistance() == INT_MIN) {
        lo = 1;
        hi = Parameter(kDistanceParameter);
        return;
    }
    // With enemies between 4 and 15, the band is 9..10. With enemies between 2 and 20, it is
    // 14..8, swapped to 8..14.
    lo = MaxEnemyDistance() - 6;
    hi = MinEnemyDistance() + 6;
    if (hi < lo)
        std::swap(lo, hi);
}
