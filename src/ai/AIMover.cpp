#include "ai/AIMove.h"

#include "ai/AIMoveParameters.h"
#include "foundation/Logging.h"
#include "model/Misc.h"

#include <climits>

// The movers of the computer's movement: one group mover whose kinds (path,
// short and waypoint moves) differ in their stops, the fall-back move and the
// reaction fire, formation and report steps they share.

namespace
{

// A reaction fire can answer a move only so often before its chance is gone;
// the bound only guards against a fire layer that never lets go.
constexpr int kMaxFiresPerHex = 64;

} // namespace

Counter* AIMove::CounterAt(HexCoor hex, int position)
{
    if (position < 1)
        return nullptr;
    ListNode<Counter>* node = Stack(hex.column, hex.row).GetAt(position);
    return node ? &node->data : nullptr;
}

const Counter* AIMove::CounterAt(HexCoor hex, int position) const
{
    if (position < 1)
        return nullptr;
    const ListNode<Counter>* node = Stack(hex.column, hex.row).GetAt(position);
    return node ? &node->data : nullptr;
}

void AIMove::ListHex(HexCoor hex)
{
    if (!_hexes || !OnMap(hex.column, hex.row))
        return;
    for (const HexCoor& listed : *_hexes)
        if (listed == hex)
            return;
    _hexes->Add(hex);
}

void AIMove::TestReaction(HexCoor hex)
{
    TripWire(hex.column, hex.row);
}

void AIMove::ResolvePendingFire(HexCoor hex)
{
    if (_callback) {
        _callback->Invoke(0, true);
        return;
    }
    for (int i = 0; i < kMaxFiresPerHex && IsPending(); ++i) {
        TextString ammo;
        _fireReports.Add(ResolveTripFire(ammo));
        if (!TripWire(hex.column, hex.row))
            break;
    }
}

bool AIMove::ReactionFire(Group& group, HexCoor hex)
{
    if (TripWire(hex.column, hex.row)) {
        ResolvePendingFire(hex);
        PruneSelection(group.hex.column, group.hex.row, group.positions, group.n);
    }
    return group.n > 0;
}

void AIMove::ActionReport(const char* title, HexCoor hex, const Counter* named)
{
    if (!IsVisible(hex.column, hex.row)) {
        _report = "Movement at unknown location";
        return;
    }
    _report = title;
    _report += AtHexText(hex.column, hex.row);
    _report += "\n";
    if (named && named->item && !IsFOW(SideToMove())) {
        _report += "    ";
        _report += named->item->Name().Text();
    }
}

void AIMove::StartMoveReport(const char* title, const Group& group)
{
    const HexCoor h = group.hex;
    if (!IsVisible(h.column, h.row)) {
        _report = "Moving units at unknown location\n";
        return;
    }
    _report = title;
    _report += AtHexText(h.column, h.row);
    _report += "\n";
    if (IsFOW(SideToMove()))
        return;
    for (int i = 0; i < group.n; ++i) {
        const Counter* c = CounterAt(h, group.positions[i]);
        if (c && c->item) {
            _report += "    ";
            _report += c->item->Name().Text();
            _report += "\n";
        }
    }
}

void AIMove::EndMoveReport(Group& group, HexCoor f, bool mineTest)
{
    UpdateSpotting(f.column, f.row);
    const bool visible = IsVisible(f.column, f.row);
    if (!visible) {
        _report += "to hex at unknown location";
    } else if (group.n > 0) {
        _report += "to hex";
        _report += AtHexText(f.column, f.row);
    } else {
        _report += "*** Target unit was eliminated ***\n";
        _report += AtHexText(f.column, f.row);
    }
    if (mineTest && f == _mine_hex && OnMap(f.column, f.row)) {
        PruneSelection(f.column, f.row, group.positions, group.n);
        if (visible)
            _report += "\nTorpedo! Ship sunk!";
    }
}

void AIMove::OfferToOrders(HexCoor hex)
{
    if (!HasRule(kRuleManualDefensiveFire))
        AddHexToOrders(hex.column, hex.row, SideToMove());
}

void AIMove::MarkDone(const Group& group)
{
    for (int i = 0; i < group.n; ++i)
        if (Counter* c = CounterAt(group.hex, group.positions[i]))
            c->movement = kDoneMovement;
}

bool AIMove::TakeColumn(Group& group, bool* combatChanged)
{
    const HexCoor h = group.hex;
    bool changed = false;
    for (int i = 0; i < group.n; ++i) {
        int p = group.positions[i];
        const Counter* c = CounterAt(h, p);
        if (!c)
            continue;
        if (c->HasFlags(kWorks) && EntrenchI(h.column, h.row, &p, 1))
            changed = true;
        c = CounterAt(h, p);
        if (!c || c->HasFlags(kColumn) || CounterType(*c) == kSupplyItem || CounterType(*c) == kGunboatItem)
            continue;
        if (ChangeFormationI(h.column, h.row, &p, 1)) {
            changed = true;
            if (combatChanged && !IsLeaderType(*c))
                *combatChanged = true;
        }
    }
    return changed;
}

bool AIMove::LeaveColumn(Group& group, bool entrenchingToo)
{
    const HexCoor h = group.hex;
    bool changed = false;
    for (int i = 0; i < group.n; ++i) {
        int p = group.positions[i];
        const Counter* c = CounterAt(h, p);
        if (!c || !c->HasFlags(kColumn) || CounterType(*c) == kSupplyItem ||
            CounterType(*c) == kGunboatItem || IsLeaderType(*c))
            continue;
        if (c->HasFlags(kWorks) && !entrenchingToo)
            continue;
        if (ChangeFormationI(h.column, h.row, &p, 1))
            changed = true;
    }
    return changed;
}

bool AIMove::FindGroupPath(const Group& group, HexCoor target, List<HexCoor>& path)
{
    const HexCoor h = group.hex;
    path.Clear();
    if (FindPath(h.column, h.row, target.column, target.row, group.positions, group.n, path,
                 _pathTimeLimit) >= 0)
        return true;
    path.Clear();
    return FindPathNoStackLimit(h.column, h.row, target.column, target.row, group.positions, group.n, path,
                                _pathTimeLimit) >= 0;
}

bool AIMove::DeploymentCheck(Group& group, bool& deployedGuns)
{
    deployedGuns = false;
    const HexCoor p = group.hex;
    if (AllLeaders(p.column, p.row, group.positions, group.n))
        return false;
    const bool guns = AllGuns(p.column, p.row, group.positions, group.n);
    int look = Parameter(kLookParameter);
    if (guns)
        if (const Counter* gun = CounterAt(p, group.positions[0]))
            look = Reach(*gun, false);
    if (!AllInColumn(p.column, p.row, group.positions, group.n))
        return false;
    if (!IsUnderFire(p) && NearestVisible(p.column, p.row, OtherSide(SideToMove()), look) == 0)
        return false;
    const bool changed = LeaveColumn(group, true);
    deployedGuns = changed && guns;
    return changed;
}

bool AIMove::TwoThirdsUsed(const Group& group) const
{
    for (int i = 0; i < group.n; ++i) {
        const Counter* c = CounterAt(group.hex, group.positions[i]);
        if (!c)
            continue;
        const int32_t type = CounterType(*c);
        if ((type != kUnitItem && type != kGunboatItem) ||
            c->HasFlags(kDisrupted | kRouted | kFixed | kEmplaced))
            continue;
        if (c->movement >= MovementAllowance(*c) * 2 / 3)
            return true;
    }
    return false;
}

bool AIMove::AnyOrderMarches(const Group& group) const
{
    for (int i = 0; i < group.n; ++i) {
        Order order;
        const Counter* c = CounterAt(group.hex, group.positions[i]);
        if (c && OrderOf(*c, order) && (order.flags & kOrderRoadColumn))
            return true;
    }
    return false;
}

bool AIMove::AnyMixed(const Group& group, HexCoor q) const
{
    for (int i = 0; i < group.n; ++i) {
        const Counter* c = CounterAt(group.hex, group.positions[i]);
        if (!c || CounterType(*c) != kUnitItem || IsGunType(*c))
            continue;
        for (const Counter& other : Stack(q.column, q.row))
            if (CounterType(other) == kUnitItem && !IsGunType(other) &&
                other.CommandOrganization() != c->CommandOrganization())
                return true;
    }
    return false;
}

void AIMove::ListPath(const List<HexCoor>& path, HexCoor end)
{
    for (const HexCoor& hex : path) {
        ListHex(hex);
        if (hex == end)
            break;
    }
}

bool AIMove::GroupMove(Group& group, HexCoor target, const MoveOptions& options, const Order* order)
{
    if (group.n == 0 || target.IsNone())
        return false;
    StartMoveReport("Moving units", group);
    switch (options.kind) {
    case MoveKind::Short:
        return ShortMove(group, target, options.stop);
    case MoveKind::Waypoint:
        return WaypointMove(group, target, options, order);
    case MoveKind::Path:
        break;
    }
    return PathMove(group, target, options);
}

bool AIMove::StepAlong(Group& group, HexCoor& cur, HexCoor next)
{
    if (!MoveUnitsI(cur.column, cur.row, next.column, next.row, group.positions, group.n))
        return false;
    cur = next;
    group.hex = next;
    return true;
}

bool AIMove::StepNearsEnemy(HexCoor p, HexCoor q, int within) const
{
    const int ep = EnemyDistance(p.column, p.row);
    return EnemyDistance(q.column, q.row) < ep && ep <= within;
}

// The group takes column before its path is sought: an unlimbered gun may only
// move to the rear, so a path sought for it as it stands would find no way
// forward, and the battery would limber up, use its movement and stay.
bool AIMove::PathMove(Group& group, HexCoor target, const MoveOptions& options)
{
    const HexCoor start = group.hex;
    bool combatChanged = false;
    bool changed = TakeColumn(group, &combatChanged);
    if (combatChanged && !ReactionFire(group, start)) {
        ListHex(start);
        EndMoveReport(group, start, true);
        return true;
    }
    List<HexCoor> path;
    HexCoor end = start;
    if (FindGroupPath(group, ApproachObjective(target, start), path))
        end = WalkPathMove(group, path, options, changed);
    return EndGroupMove(group, start, end, path, changed, options.stop);
}

// Unless the group marches (an order of road column) or is all gunboats, it
// halts before closing on the enemy once within the stop distance; guns that
// deploy where they stand halt it, and so does a worn-down group that has
// used two thirds of its movement.
bool AIMove::PathMoveStopsBefore(Group& group, HexCoor cur, HexCoor next, const MoveOptions& options,
                                 bool keepOn, bool& changed)
{
    if (!keepOn && StepNearsEnemy(cur, next, options.stop))
        return true;
    bool deployedGuns = false;
    changed |= DeploymentCheck(group, deployedGuns);
    if (deployedGuns)
        return true;
    return options.wornDown && TwoThirdsUsed(group);
}

HexCoor AIMove::WalkPathMove(Group& group, const List<HexCoor>& path, const MoveOptions& options,
                             bool& changed)
{
    const HexCoor start = group.hex;
    const bool keepOn =
        AllGunboats(start.column, start.row, group.positions, group.n) || AnyOrderMarches(group);
    HexCoor cur = start;
    int step = 0;
    for (const HexCoor& next : path) {
        if (step++ == 0)
            continue;
        if (PathMoveStopsBefore(group, cur, next, options, keepOn, changed))
            break;
        const HexCoor previous = cur;
        if (!StepAlong(group, cur, next))
            break;
        if (cur == _mine_hex && OnMap(cur.column, cur.row)) {
            PruneSelection(cur.column, cur.row, group.positions, group.n);
            if (group.n == 0)
                break;
        }
        // On a road the waypoint stays one hex behind, so that the units
        // that follow do not crowd the head of the column.
        _waypoint = IsRoadHex(cur) ? previous : cur;
        if (!ReactionFire(group, cur))
            break;
    }
    return cur;
}

// The brigade's leaders close up on its nearest unit: they take column (before
// their way is sought, as every group does, since column decides the way)
// without a test for reaction fire (leaders draw none), halt before closing on
// the enemy only from their second step on, and a move that goes nowhere is no
// action at all.
bool AIMove::ShortMove(Group& group, HexCoor target, int stop)
{
    const HexCoor start = group.hex;
    TakeColumn(group, nullptr);
    List<HexCoor> path;
    HexCoor cur = start;
    if (FindGroupPath(group, ApproachObjective(target, start), path)) {
        int step = 0;
        for (const HexCoor& next : path) {
            if (step++ == 0)
                continue;
            if (step > 2 && StepNearsEnemy(cur, next, stop))
                break;
            if (!StepAlong(group, cur, next))
                break;
        }
    }
    OfferToOrders(cur);
    if (cur == start) {
        if (_hexes)
            _hexes->Clear();
        return false;
    }
    ListPath(path, cur);
    EndMoveReport(group, cur, false);
    return true;
}

// A unit's move toward the waypoint within the band of enemy distances. Its
// path is sought for the group as it stands, because the path decides its
// formation: on a passable road it marches in column; otherwise, near an enemy
// that sees it or fires on it (or with mounted cavalry), it leaves column and
// faces as its order wants.
bool AIMove::WaypointMove(Group& group, HexCoor target, const MoveOptions& options, const Order* order)
{
    const HexCoor start = group.hex;
    target = ApproachObjective(target, start);
    List<HexCoor> path;
    const bool found = FindGroupPath(group, target, path);
    bool changed = start != target && StopEntrenching(group);
    WaypointLeg leg{target, options.lo, options.hi, order};
    leg.road = found && path.Length() > 1 &&
               PathPassable(path, MinAllowance(start.column, start.row, group.positions, group.n)) &&
               !AllGunboats(start.column, start.row, group.positions, group.n);
    changed |= WaypointFormation(group, leg);
    if (changed && !ReactionFire(group, start)) {
        ListHex(start);
        EndMoveReport(group, start, true);
        return true;
    }
    HexCoor cur = start;
    if (found) {
        int step = 0;
        for (const HexCoor& next : path) {
            if (step++ == 0)
                continue;
            if (WaypointStopsBefore(group, cur, next, leg, changed) || !StepAlong(group, cur, next) ||
                !ReactionFire(group, cur))
                break;
        }
    }
    return EndGroupMove(group, start, cur, path, changed, options.lo);
}

bool AIMove::StopEntrenching(Group& group)
{
    const HexCoor h = group.hex;
    bool changed = false;
    for (int i = 0; i < group.n; ++i) {
        int p = group.positions[i];
        const Counter* c = CounterAt(h, p);
        if (c && c->HasFlags(kWorks) && EntrenchI(h.column, h.row, &p, 1))
            changed = true;
    }
    return changed;
}

bool AIMove::WaypointFormation(Group& group, const WaypointLeg& leg)
{
    if (leg.road)
        return TakeColumn(group, nullptr);
    const HexCoor h = group.hex;
    const int e = EnemyDistance(h.column, h.row);
    const bool far =
        HexDistance(h.column, h.row, leg.target.column, leg.target.row) >= Parameter(kMarchParameter) &&
        e >= Parameter(kLookParameter);
    if (far || !(HasMounted(h.column, h.row, group.positions, group.n) ||
                 HexSpotted(h.column, h.row) == kSpotted || IsUnderFire(h)))
        return false;
    // Entrenching units keep working unless the enemy stands in their hex.
    bool changed = LeaveColumn(group, e != 0);
    if ((!AllInColumn(h.column, h.row, group.positions, group.n) || h == leg.target) && leg.order)
        changed |= OrderFacing(h, group.positions, group.n, *leg.order);
    return changed;
}

// The band keeps the group where the fight is: it halts before closing on the
// enemy once within lo and before drawing back to hi or beyond. Off the road
// it turns toward the enemy once on coming into contact, and does not slide
// along the enemy's front from one touching hex to another unless that is its
// waypoint or it has mounted cavalry to screen it.
bool AIMove::WaypointStopsBefore(Group& group, HexCoor cur, HexCoor next, WaypointLeg& leg, bool& changed)
{
    const int ep = EnemyDistance(cur.column, cur.row);
    const int eq = EnemyDistance(next.column, next.row);
    if ((eq < ep && ep <= leg.lo) || (eq > ep && eq >= leg.hi))
        return true;
    if (!leg.road) {
        if (ep == 2 && eq == 1 && !leg.turned) {
            leg.turned = true;
            changed |= GroupFacing(cur, group.positions, group.n, BestFacing(next));
        }
        if (ep == 1 && eq == 1 && next != leg.target &&
            !HasMounted(cur.column, cur.row, group.positions, group.n))
            return true;
    }
    if (HasRule(kRuleMixedOrganizationPenalty) && AnyMixed(group, next))
        return true;
    if (!leg.road) {
        bool deployedGuns = false;
        changed |= DeploymentCheck(group, deployedGuns);
        if (deployedGuns)
            return true;
    }
    return leg.order && (leg.order->flags & kOrderWornDown) && TwoThirdsUsed(group);
}

// A group that neither moved nor changed is marked done, so that the scan does
// not try it again. One that only changed in place twice running is marked
// done as well: nothing else would keep it from turning on the spot for the
// rest of the phase.
bool AIMove::EndGroupMove(Group& group, HexCoor start, HexCoor end, const List<HexCoor>& path, bool changed,
                          int stop)
{
    OfferToOrders(end);
    if (!changed && end == start) {
        MarkDone(group);
        return false;
    }
    const bool stillAgain = end == start && _stillHex == start;
    _stillHex = end == start ? start : HexCoor{-1, -1};
    ListPath(path, end);
    ListHex(start);
    FinishMove(group, end, stop);
    if (stillAgain && group.n > 0) {
        MarkDone(group);
        _stillHex = HexCoor{-1, -1};
    }
    return true;
}

void AIMove::FinishMove(Group& group, HexCoor f, int d)
{
    EndMoveReport(group, f, true);
    if (group.n == 0)
        return;
    const int side = SideToMove();
    if (IsPenaltyObjective(f.column, f.row, side) && !IsPending()) {
        if (RemoveFromMapI(f.column, f.row, group.positions, group.n)) {
            if (IsVisible(f.column, f.row))
                _report += "\nRemoving units from map";
            group.n = 0;
            return;
        }
    }
    if (EnemyDistance(f.column, f.row) < d)
        GroupFacing(f, group.positions, group.n, BestFacing(f));
}

bool AIMove::FallBack(Group& group, int distance, bool startReport)
{
    const HexCoor h = group.hex;
    if (startReport)
        StartMoveReport("Moving units", group);
    const int side = SideToMove();
    HexCoor cur = h;
    while (group.n > 0 && EnemyDistance(cur.column, cur.row) < distance) {
        DirectionSet allowed;
        const int here = EnemyDistance(cur.column, cur.row);
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (!Adjacent(d, cur.column, cur.row, n) ||
                BridgeBetween(cur.column, cur.row, n.column, n.row, 1) ||
                FordToLand(cur.column, cur.row, n.column, n.row) || EnemyDistance(n.column, n.row) <= here)
                continue;
            int count = group.n;
            if (CheckMoveUnits(cur.column, cur.row, n.column, n.row, group.positions, count))
                allowed.Add(d);
        }
        if (allowed.IsEmpty())
            break;
        const HexCoor next = ChooseRetreatHex(cur.column, cur.row, side, allowed);
        if (next.IsNone() ||
            !MoveUnitsI(cur.column, cur.row, next.column, next.row, group.positions, group.n))
            break;
        ListHex(cur);
        cur = next;
        group.hex = cur;
        ListHex(cur);
        if (!ReactionFire(group, cur))
            break;
    }
    if (cur == h)
        return false;
    ListHex(cur);
    EndMoveReport(group, cur, true);
    return true;
}

HexCoor AIMove::Walk(Group& group, const List<HexCoor>& path, bool reactionFire)
{
    HexCoor cur = group.hex;
    int step = 0;
    for (const HexCoor& next : path) {
        if (step++ == 0)
            continue;
        if (!MoveUnitsI(cur.column, cur.row, next.column, next.row, group.positions, group.n))
            break;
        cur = next;
        group.hex = cur;
        if (reactionFire && !ReactionFire(group, cur))
            break;
    }
    return cur;
}

bool AIMove::StepInto(Group& group, HexCoor n, bool offer)
{
    const HexCoor h = group.hex;
    StartMoveReport("Moving units", group);
    if (!MoveUnitsI(h.column, h.row, n.column, n.row, group.positions, group.n))
        return false;
    group.hex = n;
    ListHex(h);
    ListHex(n);
    if (offer)
        OfferToOrders(n);
    EndMoveReport(group, n, true);
    return true;
}

bool AIMove::LeaderPath(Group& group, HexCoor target, int r)
{
    const HexCoor h = group.hex;
    const Counter* leader = CounterAt(h, group.positions[0]);
    if (!leader)
        return false;
    StartMoveReport("Moving leader", group);
    bool changed = false;
    if (!(leader->IsCommander() && leader->CommandOrganization() &&
          leader->CommandOrganization()->Type() == kBrigade))
        changed = TakeColumn(group, nullptr);
    List<HexCoor> path;
    const bool found = FindGroupPath(group, target, path);
    const ListNode<HexCoor>* last = path.Head() ? path.Head()->previous : nullptr;
    if (!found || !last ||
        (TopUnitSide(last->data.column, last->data.row) != -1 &&
         TopUnitSide(last->data.column, last->data.row) != SideToMove())) {
        if (FallBack(group, r, false))
            return true;
        if (!changed)
            return false;
        ListHex(h);
        EndMoveReport(group, h, false);
        return true;
    }
    const HexCoor cur = Walk(group, path, false);
    OfferToOrders(cur);
    if (cur == h && !changed)
        return false;
    ListPath(path, cur);
    ListHex(h);
    EndMoveReport(group, cur, false);
    return true;
}
