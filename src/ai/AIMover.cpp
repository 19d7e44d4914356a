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
    const HexCoor h = group.hex;
    StartMoveReport("Moving units", group);
    bool changed = false;
    bool road = false;
    target = ApproachObjective(target, h);
    List<HexCoor> path;
    const bool found = FindGroupPath(group, target, path);
    if (options.kind == MoveKind::Waypoint) {
        if (h != target) {
            for (int i = 0; i < group.n; ++i) {
                int p = group.positions[i];
                const Counter* c = CounterAt(h, p);
                if (c && c->HasFlags(kWorks) && EntrenchI(h.column, h.row, &p, 1))
                    changed = true;
            }
        }
        const int e = EnemyDistance(h.column, h.row);
        const bool far =
            HexDistance(h.column, h.row, target.column, target.row) >= Parameter(kMarchParameter) &&
            e >= Parameter(kLookParameter);
        if (found && path.Length() > 1 &&
            PathPassable(path, MinAllowance(h.column, h.row, group.positions, group.n)) &&
            !AllGunboats(h.column, h.row, group.positions, group.n)) {
            road = true;
            changed |= TakeColumn(group, nullptr);
        } else if (!far && (HasMounted(h.column, h.row, group.positions, group.n) ||
                            HexSpotted(h.column, h.row) == kSpotted || IsUnderFire(h))) {
            changed |= LeaveColumn(group, e != 0);
            if ((!AllInColumn(h.column, h.row, group.positions, group.n) || h == target) && order)
                changed |= OrderFacing(h, group.positions, group.n, *order);
        }
        if (changed && TripWire(h.column, h.row)) {
            ResolvePendingFire(h);
            PruneSelection(h.column, h.row, group.positions, group.n);
            if (group.n == 0) {
                ListHex(h);
                EndMoveReport(group, h, true);
                return true;
            }
        }
    } else {
        bool combatChanged = false;
        changed = TakeColumn(group, &combatChanged);
        if (options.kind == MoveKind::Path && combatChanged && !ReactionFire(group, h)) {
            ListHex(h);
            EndMoveReport(group, h, true);
            return true;
        }
    }

    HexCoor cur = h;
    if (found) {
        const bool keepOn = AllGunboats(h.column, h.row, group.positions, group.n) || AnyOrderMarches(group);
        bool turned = false;
        int step = 0;
        for (const HexCoor& next : path) {
            if (step++ == 0)
                continue;
            const int ep = EnemyDistance(cur.column, cur.row);
            const int eq = EnemyDistance(next.column, next.row);
            if (options.kind == MoveKind::Waypoint) {
                if (eq < ep && ep <= options.lo)
                    break;
                if (eq > ep && eq >= options.hi)
                    break;
                if (!road) {
                    if (ep == 2 && eq == 1 && !turned) {
                        turned = true;
                        changed |= GroupFacing(cur, group.positions, group.n, BestFacing(next));
                    }
                    if (ep == 1 && eq == 1 && next != target &&
                        !HasMounted(cur.column, cur.row, group.positions, group.n))
                        break;
                }
                if (HasRule(kRuleMixedOrganizationPenalty) && AnyMixed(group, next))
                    break;
                if (!road) {
                    bool guns = false;
                    changed |= DeploymentCheck(group, guns);
                    if (guns)
                        break;
                }
                if (order && (order->flags & kOrderWornDown) && TwoThirdsUsed(group))
                    break;
            } else if (options.kind == MoveKind::Short) {
                if (step > 2 && eq < ep && ep <= options.stop)
                    break;
            } else {
                if (!keepOn && eq < ep && ep <= options.stop)
                    break;
                bool guns = false;
                changed |= DeploymentCheck(group, guns);
                if (guns)
                    break;
                if (options.wornDown && TwoThirdsUsed(group))
                    break;
            }
            if (!MoveUnitsI(cur.column, cur.row, next.column, next.row, group.positions, group.n))
                break;
            const HexCoor previous = cur;
            cur = next;
            group.hex = cur;
            if (options.kind == MoveKind::Short)
                continue;
            if (options.kind == MoveKind::Path) {
                if (cur == _mine_hex && OnMap(cur.column, cur.row)) {
                    PruneSelection(cur.column, cur.row, group.positions, group.n);
                    if (group.n == 0)
                        break;
                }
                _waypoint = IsRoadHex(cur) ? previous : cur;
            }
            if (!ReactionFire(group, cur))
                break;
        }
    }

    OfferToOrders(cur);
    if (options.kind == MoveKind::Short) {
        if (cur == h) {
            if (_hexes)
                _hexes->Clear();
            return false;
        }
        ListPath(path, cur);
        EndMoveReport(group, cur, false);
        return true;
    }
    if (!changed && cur == h) {
        MarkDone(group);
        return false;
    }
    const bool stillAgain = cur == h && _stillHex == h;
    _stillHex = cur == h ? h : HexCoor{-1, -1};
    ListPath(path, cur);
    ListHex(h);
    FinishMove(group, cur, options.kind == MoveKind::Waypoint ? options.lo : options.stop);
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
