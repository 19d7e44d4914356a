/*
 * Chooses one single-unit action at a hex of the side to move. UnitStep walks the stack from
 * position 1: a unit of the order's organisation with movement left goes through UnitActions and
 * then RoutedFallBack, and an enemy counter in a stack the side tops is offered to Spike. Most
 * actions build a one-position Group at the hex and pass it to the movement helpers (StepInto,
 * GroupMove, FallBack, LeaderPath, Walk); changes of formation, facing, works and repair go
 * through the engine's ...I calls. A success writes its text into _report, lists the changed hex
 * and usually calls TestReaction there. When candidate hexes tie, a RandomChooser keyed by ScanKey
 * picks among them, and FormationStep is a separate per-hex step that deploys columns under threat
 * or recalls skirmishers.
 */
#include "ai/AIMove.h"

#include "ai/AIMoveParameters.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <climits>

// The single-unit actions that the computer's movement tries at each hex of
// the current order's area, in a fixed order; the first that changes the
// battle ends the step.

namespace
{

// How far a wagon looks for units short of ammunition.
constexpr int kWagonReach = 15;
// Units building works stop this near the enemy, in column farther out.
constexpr int kWorksStop = 2;
constexpr int kColumnWorksStop = 10;
// How far an infantry unit looks for guns to guard.
constexpr int kGuardReach = 3;

} // namespace

bool AIMove::UnitStep(Order& order, HexCoor h)
{
    const int side = SideToMove();
    // A hex whose top unit belongs to another side gives no action at all, not even spiking.
    if (TopUnitSide(h.column, h.row) != side)
        return false;
    // Positions are 1-based, and the length is read again on every pass because an action may
    // reorder the stack; the first unit that acts ends the scan with true.
    for (int p = 1; p <= Stack(h.column, h.row).Length(); ++p) {
        const Counter* c = CounterAt(h, p);
        if (!c)
            break;
        // Only units with movement left (movement below their allowance) may act; a unit of the
        // organisation that has spent it is skipped without trying Spike.
        if (BelongsTo(*c, order.organization) && c->movement < MovementAllowance(*c)) {
            if (UnitActions(order, h, p) || RoutedFallBack(h, p))
                return true;
        } else if (CounterSide(*c) == OtherSide(side) && Spike(h, p)) {
            return true;
        }
    }
    return false;
}

bool AIMove::UnitActions(Order& order, HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c)
        return false;
    const bool night = IsNight();
    const int32_t type = CounterType(*c);
    // A leader gets only LeaderMove, and its result is final: none of the other actions is tried
    // for it.
    if (type == kLeaderItem)
        return LeaderMove(h, p);
    if (type == kUnitItem && ObjectiveCapture(h, p))
        return true;
    // A wagon acts by day, and at night only under an order whose priority is not zero.
    if (type == kSupplyItem && (order.priority != 0 || !night) && WagonAction(h, p))
        return true;
    // At night guarding guns, deploying, gun fall-back and unlimbering are all skipped, so only
    // facing, works, gunboat, recrewing and bridge actions remain.
    if (!night && (GuardGuns(h, p) || Deployment(h, p)))
        return true;
    if (FacingAction(h, p))
        return true;
    if (!night && (GunsFallBack(h, p) || Unlimber(h, p)))
        return true;
    // The || chain stops at the first action that returns true, so the order of these calls is the
    // order of preference.
    return Entrenching(h, p) || GunboatMove(h, p) || Recrew(h, p) || BridgeRepair(h, p);
}

// ---- Leaders ----

bool AIMove::OnlyGunsOnMap(const Item* organization) const
{
    // Scans the whole map and stops at the first non-gun unit whose command the organisation
    // contains; an organisation with no units on the map also gives true.
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            for (const Counter& counter : Stack(c, r))
                if (CounterType(counter) == kUnitItem && !IsGunType(counter) &&
                    organization->Contains(counter.CommandOrganization()))
                    return false;
    return true;
}

bool AIMove::HoldsFightingUnit(HexCoor hex, const Item* organization, bool onlyGuns) const
{
    // A gun fights only for an organisation that has nothing else on the map.
    for (const Counter& c : Stack(hex.column, hex.row))
        if (CounterType(c) == kUnitItem && organization->Contains(c.CommandOrganization()) &&
            (onlyGuns || !IsGunType(c)))
            return true;
    return false;
}

int AIMove::LeaderRadius(const Counter& leader) const
{
    const int d = Parameter(kStopParameter);
    const int range = CommandRange(leader, false);
    // The radius is the stop parameter, widened to the command range but at most to twice that
    // parameter: with stop 3, a range of 5 gives 5, a range of 8 gives 6 and a range of 2 gives 3.
    return range > d ? std::min(range, 2 * d) : d;
}

bool AIMove::LeaderMove(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || !IsLeaderType(*c))
        return false;
    const Item* q = c->CommandOrganization();
    if (!q)
        return false;
    const int r = LeaderRadius(*c);
    const int e = EnemyDistance(h.column, h.row);
    // Compares the organisation's type with kDivision by its numeric order; this flag decides
    // whether the leader may act when the enemy is near and whether it looks for a formation
    // centre first.
    const bool high = q->Type() < kDivision;
    const Item* parent = q->Parent();
    // True when neither the leader's own organisation nor its parent has a fighting unit in the
    // leader's hex; a missing parent counts as none.
    const bool alone = !HoldsFightingUnit(h, q, OnlyGunsOnMap(q)) &&
                       (!parent || !HoldsFightingUnit(h, parent, OnlyGunsOnMap(parent)));
    // The leader moves only when it is flagged high with the enemy inside its radius, or when it
    // is alone.
    if (!(high && e < r) && !alone)
        return false;
    Group group;
    group.hex = h;
    group.Add(p);
    if (high) {
        const HexCoor centre = FormationCentre(h.column, h.row, r, q, 0);
        // The formation centre is used only when one was found, it lies elsewhere and it is at
        // least the radius from the enemy; when LeaderPath fails there, the nearest fighting hex
        // is tried next.
        if (!centre.IsNone() && centre != h && EnemyDistance(centre.column, centre.row) >= r &&
            LeaderPath(group, centre, r))
            return true;
    }
    HexCoor target = NearestFightingHex(h, q, high);
    // With nothing found for its own organisation, the leader looks for its parent's units, this
    // time without keeping away from the enemy.
    if (target.IsNone() && parent)
        target = NearestFightingHex(h, parent, false);
    if (!target.IsNone())
        return LeaderPath(group, target, r);
    // With nothing to join and the enemy inside the radius, the leader falls back the radius's
    // distance.
    if (e < r)
        return FallBack(group, r, true);
    return false;
}

HexCoor AIMove::NearestFightingHex(HexCoor h, const Item* organization, bool awayFromEnemy) const
{
    const int side = SideToMove();
    const bool onlyGuns = OnlyGunsOnMap(organization);
    // A strictly nearer hex calls TakeBetter and becomes the choice; an equally near one replaces
    // it only when TakeEqual says so, so the chooser settles ties rather than the scan order.
    RandomChooser chooser(ScanKey());
    HexCoor found;
    int best = INT_MAX;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if ((c == h.column && r == h.row) || TopUnitSide(c, r) != side)
                continue;
            // When keeping away from the enemy, hexes nearer to it than the stop parameter are
            // never chosen.
            if (awayFromEnemy && EnemyDistance(c, r) < Parameter(kStopParameter))
                continue;
            if (!HoldsFightingUnit(HexCoor(c, r), organization, onlyGuns))
                continue;
            const int d = HexDistance(h.column, h.row, c, r);
            if (d < best) {
                best = d;
                found = HexCoor(c, r);
                chooser.TakeBetter();
            } else if (d == best && chooser.TakeEqual()) {
                found = HexCoor(c, r);
            }
        }
    }
    // Returns a none coordinate when the side holds no other hex with a fighting unit of the
    // organisation.
    return found;
}

// ---- Units ----

bool AIMove::ObjectiveCapture(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || CounterType(*c) != kUnitItem)
        return false;
    const int enemy = OtherSide(CounterSide(*c));
    // Only the first adjacent objective held by the enemy is tried: StepInto's result is returned
    // without looking at the other directions.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, h.column, h.row, n) || ObjectiveAt(n.column, n.row).holder != enemy)
            continue;
        Group group;
        group.hex = h;
        group.Add(p);
        return StepInto(group, n, false);
    }
    return false;
}

bool AIMove::WagonAction(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || CounterType(*c) != kSupplyItem)
        return false;
    Group group;
    group.hex = h;
    group.Add(p);
    // The threat distance grows by 3 for a wagon that has been fired on: with stop 3 it is 6, and
    // a wagon within that falls back to 9.
    const int lim = Parameter(kStopParameter) + (c->HasFlags(kFiredOn) ? 3 : 0);
    if (EnemyDistance(h.column, h.row) <= lim && FallBack(group, lim + 3, true))
        return true;
    const HexCoor target = WagonTarget(*c, h);
    // A wagon farther from its target than the wagon parameter moves toward it, stopping at that
    // distance; nearer than that it stays, though it may still leave the road below.
    if (!target.IsNone() &&
        HexDistance(h.column, h.row, target.column, target.row) > Parameter(kWagonParameter)) {
        MoveOptions options;
        options.stop = Parameter(kWagonParameter);
        return GroupMove(group, target, options, nullptr);
    }
    // Only a wagon on a road hex whose terrain is not clear steps aside.
    if (!IsRoadHex(h) || Terrain(h.column, h.row) == TerrainClear)
        return false;
    // Off the road, so that the road stays free for the columns.
    RandomChooser chooser(ScanKey());
    HexCoor off;
    const int e = EnemyDistance(h.column, h.row);
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        // Candidate neighbours are off the road and no nearer to the enemy than the wagon's own
        // hex.
        if (!Adjacent(d, h.column, h.row, n) || IsRoadHex(n) || EnemyDistance(n.column, n.row) < e)
            continue;
        // CheckMoveUnits takes the count by reference, so a copy is passed and group.n stays as it
        // is.
        int count = group.n;
        if (!CheckMoveUnits(h.column, h.row, n.column, n.row, group.positions, count))
            continue;
        if (off.IsNone()) {
            off = n;
            chooser.TakeBetter();
        } else if (chooser.TakeEqual()) {
            off = n;
        }
    }
    return !off.IsNone() && StepInto(group, off, false);
}

HexCoor AIMove::WagonTarget(const Counter& wagon, HexCoor h)
{
    const int side = CounterSide(wagon);
    RandomChooser chooser(ScanKey());
    HexCoor found;
    int best = INT_MAX;
    int c0, c1, r0, r1;
    // ClampBox clips the square of the given reach to the map; the hex distance test that follows
    // trims it to the true reach.
    ClampBox(h.column, h.row, kWagonReach, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            const int d = HexDistance(h.column, h.row, c, r);
            // Hexes farther than the best found so far are skipped, so the d == best test is not
            // needed in the tie branch below.
            if (d > kWagonReach || d > best)
                continue;
            bool short_ = false;
            // A hex qualifies when it holds an own non-gun, non-mounted-cavalry unit that is not
            // routed and is low on or out of ammunition.
            for (const Counter& u : Stack(c, r))
                if (CounterType(u) == kUnitItem && CounterSide(u) == side && !IsGunType(u) &&
                    !IsMountedCavalry(u) && !u.HasFlags(kRouted) && u.HasFlags(kLowAmmo | kNoAmmo))
                    short_ = true;
            if (!short_)
                continue;
            if (d < best) {
                best = d;
                found = HexCoor(c, r);
                chooser.TakeBetter();
            } else if (chooser.TakeEqual()) {
                found = HexCoor(c, r);
            }
        }
    }
    if (!found.IsNone())
        return found;
    // Else the commander the wagon serves, the cheapest to reach.
    const Item* command = wagon.CommandOrganization();
    // A wagon that commands itself serves any commander leading a division; otherwise only the
    // commander of its own command organisation.
    const bool own = command == wagon.item;
    best = INT_MAX;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if ((c == h.column && r == h.row) || TopUnitSide(c, r) != side)
                continue;
            bool holds = false;
            for (const Counter& l : Stack(c, r)) {
                if (!IsLeaderType(l) || !l.IsCommander())
                    continue;
                const Item* led = l.CommandOrganization();
                if ((own && led && led->Type() == kDivision) || (!own && led == command))
                    holds = true;
            }
            if (!holds)
                continue;
            const int d = HexDistance(h.column, h.row, c, r);
            // The cost is estimated as twice the distance; within the distance parameter a path
            // cost replaces it when FindSidePath finds a path, so a hex 8 away costs 16 until a
            // path says otherwise.
            int cost = 2 * d;
            if (d <= Parameter(kDistanceParameter)) {
                List<HexCoor> path;
                int pathCost = 0;
                if (FindSidePath(h.column, h.row, c, r, path, pathCost, 1, _pathTimeLimit) >= 0)
                    cost = pathCost;
            }
            // Ties keep the first hex in scan order; unlike the ammunition search, no chooser is
            // used here.
            if (cost < best) {
                best = cost;
                found = HexCoor(c, r);
            }
        }
    }
    return found;
}

bool AIMove::GuardHex(const Counter& c, HexCoor n) const
{
    const int side = CounterSide(c);
    // A hex to guard is one the side tops that holds guns and no infantry strength.
    if (!OnMap(n.column, n.row) || TopUnitSide(n.column, n.row) != side ||
        !HasGuns(n.column, n.row, side, true) || InfantryStrength(n.column, n.row) != 0)
        return false;
    // A unit under a defend order guards farther out: with a gun stop of 2 it covers hexes up to 6
    // from the enemy rather than 4, and the hex must have room for its strength.
    const int reach = (IsUnderDefendOrder(c) ? 3 : 2) * Parameter(kGunStopParameter);
    return EnemyDistance(n.column, n.row) <= reach &&
           StackStrength(n.column, n.row, false) + c.strength <= _pdata.MaxStacking();
}

bool AIMove::GuardGuns(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || CounterType(*c) != kUnitItem || CounterKind(*c) != kInfantry ||
        c->HasFlags(kRouted | kFixed | kDisrupted))
        return false;
    const int side = CounterSide(*c);
    const bool guns = HasGuns(h.column, h.row, side, true);
    // Infantry on top of a stack with guns first goes to the bottom, and that alone is the action;
    // a blank result from ToBottomOfStack is taken as done.
    if (guns && p == 1) {
        // The name is read before the stack is reordered, since the counter at p differs
        // afterwards.
        const TextString name = c->item->Name();
        if (ToBottomOfStack(h.column, h.row, &p, 1).IsBlank()) {
            ActionReport("Unit moves to back", h, nullptr);
            if (IsVisible(h.column, h.row) && !IsFOW(SideToMove())) {
                _report += "    ";
                _report += name;
            }
            ListHex(h);
            return true;
        }
        // ToBottomOfStack may have changed p, so the counter is read again.
        c = CounterAt(h, p);
        if (!c)
            return false;
    }
    // A unit stays put when it holds more than half of the hex's infantry strength beside guns, or
    // when it is in column: strength 6 out of 10 stays.
    if ((guns && c->strength > InfantryStrength(h.column, h.row) / 2) || c->HasFlags(kColumn))
        return false;
    Group group;
    group.hex = h;
    group.Add(p);
    // The two neighbours tried first are the one at the facing turned by 2 and the direction
    // counterclockwise of it; the first that qualifies gets StepInto's result.
    const Direction two = c->facing.Rotate(2);
    for (Direction d : {two, two.Counterclockwise()}) {
        HexCoor n;
        if (!Adjacent(d, h.column, h.row, n) || !GuardHex(*c, n))
            continue;
        return StepInto(group, n, true);
    }
    int c0, c1, r0, r1;
    ClampBox(h.column, h.row, kGuardReach, c0, c1, r0, r1);
    // Then hexes within three in front of the unit, taken in scan order with no chooser; the first
    // reachable one is walked to.
    for (int x = c0; x <= c1; ++x) {
        for (int y = r0; y <= r1; ++y) {
            if ((x == h.column && y == h.row) || HexDistance(h.column, h.row, x, y) > kGuardReach ||
                !IsFacing(h.column, h.row, c->facing, x, y) || !GuardHex(*c, HexCoor(x, y)))
                continue;
            List<HexCoor> path;
            int cost = 0;
            // FindSidePath with a limit of 6 screens the hex; the walked path comes from FindPath
            // for the group's own units, so the list is cleared between the two calls.
            if (FindSidePath(h.column, h.row, x, y, path, cost, 6, _pathTimeLimit) < 0)
                continue;
            path.Clear();
            if (FindPath(h.column, h.row, x, y, group.positions, group.n, path, _pathTimeLimit) < 0)
                continue;
            return WalkPath(group, path);
        }
    }
    return false;
}

bool AIMove::WalkPath(Group& group, const List<HexCoor>& path)
{
    const HexCoor h = group.hex;
    StartMoveReport("Moving units", group);
    const HexCoor cur = Walk(group, path, true);
    // Walk returns the hex reached; when the group never left its hex nothing is listed or
    // offered, and the step counts as no action.
    if (cur == h)
        return false;
    ListPath(path, cur);
    OfferToOrders(cur);
    EndMoveReport(group, cur, true);
    return true;
}

bool AIMove::MayDeploy(const Counter& c, HexCoor h) const
{
    // Only a unit in column that is neither routed, uncrewed, fixed, building works nor spiked may
    // deploy.
    if (CounterType(c) != kUnitItem || !c.HasFlags(kColumn) ||
        c.HasFlags(kRouted | kUncrewed | kFixed | kWorks | kSpiked))
        return false;
    Order order;
    if (!c.CommandOrganization() || !OrderOf(c, order))
        return false;
    // It must also have an order, and deploys when its hex is spotted, its order's area is under
    // fire or the enemy is within the stop parameter.
    return HexSpotted(h.column, h.row) == kSpotted || AreaUnderFire(order) ||
           EnemyDistance(h.column, h.row) <= Parameter(kStopParameter);
}

bool AIMove::Deployment(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || !MayDeploy(*c, h))
        return false;
    const Direction f = c->facing;
    Group changed;
    changed.hex = h;
    // Every counter sharing the first unit's facing that may deploy changes formation with it, one
    // position at a time; changed records those that succeeded.
    for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q) {
        const Counter* other = CounterAt(h, q);
        if (!other || other->facing != f || !MayDeploy(*other, h))
            continue;
        int position = q;
        if (ChangeFormationI(h.column, h.row, &position, 1))
            changed.Add(q);
    }
    if (changed.n == 0)
        return false;
    const ListNode<Counter>* last = Stack(h.column, h.row).GetAt(0);
    ActionReport("Changing formation of units", h, last ? &last->data : nullptr);
    // After deploying, the changed units turn to the chosen facing only when the current one is
    // not good.
    if (!IsGoodFacing(h, f)) {
        const Direction to = ChosenFacing(h, f);
        TurnGroup(h, changed.positions, changed.n, f, to);
    }
    ListHex(h);
    TestReaction(h);
    return true;
}

bool AIMove::FacingAction(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || c->HasFlags(kRouted | kUncrewed | kSpiked) || (IsGunType(*c) && c->HasFlags(kColumn)) ||
        !CanTurn(*c))
        return false;
    const Direction f = c->facing;
    if (IsGoodFacing(h, f))
        return false;
    const Direction to = ChosenFacing(h, f);
    const Item* organization = c->CommandOrganization();
    TextString names;
    bool changed = false;
    for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q) {
        const Counter* other = CounterAt(h, q);
        // Only counters that share the first unit's facing and command organisation and can turn
        // are turned.
        if (!other || other->facing != f || !CanTurn(*other) || other->CommandOrganization() != organization)
            continue;
        int position = q;
        // A unit building works is first taken off them by EntrenchI, which counts as a change
        // even when the turn that follows fails.
        if (other->HasFlags(kWorks) && EntrenchI(h.column, h.row, &position, 1))
            changed = true;
        if (!to.IsValid() || !TurnGroup(h, &position, 1, f, to))
            continue;
        changed = true;
        if (const Counter* turned = CounterAt(h, q); turned && turned->item) {
            names += "    ";
            names += turned->item->Name().Text();
            names += "\n";
        }
    }
    if (!changed)
        return false;
    ListHex(h);
    // A hidden hex gives only the unknown-location report, without names or direction.
    if (!IsVisible(h.column, h.row)) {
        _report = "Moving units at unknown location\n";
        return true;
    }
    _report = "Changed facing of\n";
    if (!IsFOW(SideToMove()))
        _report += names;
    // The direction line depends on whether any names were gathered, not on fog of war, so it
    // appears even when the names themselves are withheld.
    if (!names.IsBlank()) {
        _report += "to ";
        _report += to.Name();
        _report += AtHexText(h.column, h.row);
    }
    return true;
}

bool AIMove::GunsFallBack(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || !IsGunType(*c) || CounterType(*c) == kGunboatItem || c->HasFlags(kEmplaced | kFixed) ||
        c->HasFlags(kColumn) || !GunsFallBackTest(*c, h))
        return false;
    Group group;
    group.hex = h;
    group.Add(p);
    StartMoveReport("Moving units", group);
    // The guns limber first; when FallBack then fails but the column was formed, that change of
    // formation alone is reported as the action.
    const bool formed = TakeColumn(group, nullptr);
    if (FallBack(group, 2 * Parameter(kStopParameter), false))
        return true;
    if (!formed)
        return false;
    ListHex(h);
    EndMoveReport(group, h, true);
    TestReaction(h);
    return true;
}

bool AIMove::Unlimber(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || !IsGunType(*c) || !c->HasFlags(kColumn) || !GunPositionTest(*c, h))
        return false;
    if (!ChangeFormationI(h.column, h.row, &p, 1))
        return false;
    // The formation change may move the gun in the stack, so the counter is read again through the
    // updated p.
    c = CounterAt(h, p);
    if (c && !IsGoodFacing(h, c->facing))
        TurnGroup(h, &p, 1, c->facing, ChosenFacing(h, c->facing));
    ActionReport("Unlimbering Guns", h, CounterAt(h, p));
    ListHex(h);
    TestReaction(h);
    return true;
}

bool AIMove::Entrenching(HexCoor h, int p)
{
    Counter* c = CounterAt(h, p);
    if (!c || CounterType(*c) != kUnitItem)
        return false;
    const int e = EnemyDistance(h.column, h.row);
    if (c->HasFlags(kWorks)) {
        // Works stop when the enemy comes within 2, or within 10 for a unit in column; EntrenchI
        // at that point ends the construction.
        if (e > (c->HasFlags(kColumn) ? kColumnWorksStop : kWorksStop) || !EntrenchI(h.column, h.row, &p, 1))
            return false;
        ActionReport("Units stopped construction", h, CounterAt(h, p));
        ListHex(h);
        return true;
    }
    const int32_t kind = CounterKind(*c);
    // Only infantry or cavalry at a reached objective, unmoved, unfatigued and neither routed,
    // disrupted, in column, fired nor meleed may start works.
    if ((kind != kInfantry && kind != kCavalry) || !_objectiveReached ||
        c->HasFlags(kRouted | kDisrupted | kColumn | kFired | kMeleed) || c->movement != 0 ||
        FatigueLevel(*c) != 0)
        return false;
    // The chance is a percentage per side: a parameter of 30 starts works when the random fraction
    // is below 0.3.
    const int chance = Parameter(CounterSide(*c) == 0 ? kEntrenchChance0 : kEntrenchChance1);
    if (!(RandomFraction() < chance / 100.0))
        return false;
    bool started = false;
    // Trenches are started in a hex without one, when the scenario allows their construction and
    // the enemy is beyond the march parameter; the column flag is set for EntrenchI and cleared
    // again if it fails.
    if (!HasHexFlags(h.column, h.row, kHexTrench) && _pdata.TrenchConstruction() != 0 &&
        e > Parameter(kMarchParameter)) {
        c->SetFlags(kColumn);
        started = EntrenchI(h.column, h.row, &p, 1);
        if (!started)
            if (Counter* back = CounterAt(h, p))
                back->ClearFlags(kColumn);
    } else {
        // Otherwise works need a facing hexside with neither stone nor breastworks.
        const bool open = !SideSet(h.column, h.row, HexsideStone).Contains(c->facing) &&
                          !Breastworks(h.column, h.row).Contains(c->facing);
        const int p3 = Parameter(kMarchParameter);
        // Never within two hexes of the enemy, where the works would stop at once.
        const bool distance = IsNight() ? (e > 2 && e <= p3) : (e > p3 && e > kWorksStop);
        started = open && distance && EntrenchI(h.column, h.row, &p, 1);
    }
    if (!started)
        return false;
    ActionReport("Units making entrenchments", h, CounterAt(h, p));
    ListHex(h);
    return true;
}

bool AIMove::GunboatMove(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || CounterType(*c) != kGunboatItem || c->movement != 0)
        return false;
    const int side = SideToMove();
    HexCoor nearest;
    int best = INT_MAX;
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            const Objective& objective = ObjectiveAt(x, y);
            // Only hexes with an objective worth something to the side this turn count.
            if (objective.holder == kNoObjective || objective.Value(Turn(), side) == 0)
                continue;
            const int d = HexDistance(h.column, h.row, x, y);
            // A gunboat within 6 of any such objective stays put, even if a nearer objective lies
            // farther along the scan.
            if (d <= 6)
                return false;
            if (d < best) {
                best = d;
                nearest = HexCoor(x, y);
            }
        }
    }
    if (nearest.IsNone())
        return false;
    Group group;
    group.hex = h;
    group.Add(p);
    MoveOptions options;
    // The gunboat heads for the nearest objective and stops 2 hexes short of it.
    options.stop = 2;
    return GroupMove(group, nearest, options, nullptr);
}

bool AIMove::Recrew(HexCoor h, int p)
{
    const Counter* gun = CounterAt(h, p);
    if (!gun || !gun->HasFlags(kUncrewed))
        return false;
    for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q) {
        const Counter* donor = CounterAt(h, q);
        if (q == p || !donor || !CheckRecrew(*donor, *gun))
            continue;
        int positions[2] = {p, q};
        // Only the first donor that passes CheckRecrew is used; if recrewing with it fails, no
        // other donor is tried.
        if (!RecrewBatteryI(h.column, h.row, positions, 2))
            return false;
        ActionReport("Recrewing Guns", h, CounterAt(h, p));
        ListHex(h);
        TestReaction(h);
        return true;
    }
    return false;
}

Bridge AIMove::BridgeAcross(HexCoor h, Direction d) const
{
    HexCoor n;
    if (!Adjacent(d, h.column, h.row, n))
        return Bridge();
    const Bridge bridge = BridgeAt(n.column, n.row);
    // A bridge in the neighbour counts only when its direction runs along d or its opposite.
    return bridge.direction == d || bridge.direction == d.Opposite() ? bridge : Bridge();
}

bool AIMove::BridgeRepair(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || CounterType(*c) != kUnitItem || c->movement != 0 || !HasRule(kRuleBridgeRepair) ||
        _pdata.BridgeRepair() == 0)
        return false;
    const int e = EnemyDistance(h.column, h.row);
    const int weight = BridgeWeight(*c);
    if (c->HasFlags(kRepairing)) {
        const Bridge bridge = BridgeAcross(h, c->facing);
        // A unit already repairing goes on while the enemy is beyond 2 and the bridge it faces is
        // still weaker than its weight; otherwise RepairBridgeI is called again to stop the
        // repair.
        if (e > kWorksStop && !bridge.IsNone() && bridge.value < weight)
            return false;
        if (!RepairBridgeI(h.column, h.row, &p, 1))
            return false;
        ActionReport("Units stopped repair", h, CounterAt(h, p));
        ListHex(h);
        return true;
    }
    const int32_t kind = CounterKind(*c);
    // A repair this near the enemy would stop on the next step.
    if ((kind != kInfantry && kind != kCavalry) || c->HasFlags(kRouted | kDisrupted) || e <= kWorksStop)
        return false;
    const int enemy = OtherSide(TopUnitSide(h.column, h.row));
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        // Bridges toward a neighbour topped by the enemy are left alone.
        if (!Adjacent(d, h.column, h.row, n) || TopUnitSide(n.column, n.row) == enemy)
            continue;
        const Bridge bridge = BridgeAcross(h, d);
        // A bridge needs repair only when its value is below the unit's bridge weight.
        if (bridge.IsNone() || bridge.value >= weight)
            continue;
        Group group;
        group.hex = h;
        group.Add(p);
        StartMoveReport("Moving units", group);
        // The unit takes column and faces the bridge before repairing; if the repair does not
        // start, these changes alone are reported as a move, and only this first bridge is tried.
        bool changed = TakeColumn(group, nullptr);
        if (const Counter* now = CounterAt(h, p); now && now->facing != d)
            changed |= TurnGroup(h, &p, 1, now->facing, d);
        if (RepairBridgeI(h.column, h.row, &p, 1)) {
            ActionReport("Units repairing bridge", h, CounterAt(h, p));
            ListHex(h);
            return true;
        }
        if (!changed)
            return false;
        ListHex(h);
        EndMoveReport(group, h, true);
        TestReaction(h);
        return true;
    }
    return false;
}

bool AIMove::RoutedFallBack(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    // A routed unit falls back only when the enemy is nearer than the stop parameter.
    if (!c || !c->HasFlags(kRouted) || EnemyDistance(h.column, h.row) >= Parameter(kStopParameter))
        return false;
    const Item* organization = c->CommandOrganization();
    Group group;
    group.hex = h;
    bool allRouted = true;
    for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q) {
        const Counter* other = CounterAt(h, q);
        if (!other)
            break;
        // The group gathers the routed, unmoved units of the same command organisation; any other
        // non-gun unit in the stack means not all are routed.
        const bool routedUnmoved = other->HasFlags(kRouted) && other->movement == 0;
        if (CounterType(*other) == kUnitItem && !IsGunType(*other) && !routedUnmoved)
            allRouted = false;
        if (routedUnmoved && other->CommandOrganization() == organization)
            group.Add(q);
    }
    if (group.n == 0)
        return false;
    // When every non-gun unit is routed and unmoved, the hex's leaders go with them.
    if (allRouted)
        for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q)
            if (const Counter* other = CounterAt(h, q); other && IsLeaderType(*other))
                group.Add(q);
    return FallBack(group, Parameter(kStopParameter), true);
}

bool AIMove::Spike(HexCoor h, int p)
{
    const Counter* c = CounterAt(h, p);
    if (!c || !IsGunType(*c) || c->HasFlags(kSpiked))
        return false;
    // The name is read before spiking, since the report is written after SpikeBatteryI has acted.
    const TextString name = c->item->Name();
    if (!SpikeBatteryI(h.column, h.row, &p, 1))
        return false;
    ActionReport("Spiking Guns", h, nullptr);
    if (IsVisible(h.column, h.row) && !IsFOW(SideToMove())) {
        _report += "    ";
        _report += name;
    }
    ListHex(h);
    TestReaction(h);
    return true;
}

bool AIMove::FormationStep(const Order& order, HexCoor h)
{
    (void)order;
    if (TopUnitSide(h.column, h.row) != SideToMove())
        return false;
    // In clear terrain, with the enemy within the look parameter or the hex under fire, every
    // column that may deploy and passes CheckFormation changes formation in one call.
    if (Terrain(h.column, h.row) == TerrainClear &&
        (EnemyDistance(h.column, h.row) <= Parameter(kLookParameter) || IsUnderFire(h))) {
        Group group;
        group.hex = h;
        for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q) {
            const Counter* c = CounterAt(h, q);
            int position = q;
            if (c && MayDeploy(*c, h) && CheckFormation(h.column, h.row, &position, 1))
                group.Add(q);
        }
        if (group.n > 0 && ChangeFormationI(h.column, h.row, group.positions, group.n)) {
            const ListNode<Counter>* last = Stack(h.column, h.row).GetAt(0);
            ActionReport("Changing formation of units", h, last ? &last->data : nullptr);
            ListHex(h);
            TestReaction(h);
            return true;
        }
    }
    Group group;
    group.hex = h;
    // Otherwise the infantry with skirmishers out and no movement spent are gathered for
    // SkirmishersI, which the report calls recalling them.
    for (int q = 1; q <= Stack(h.column, h.row).Length(); ++q) {
        const Counter* c = CounterAt(h, q);
        if (c && CounterType(*c) == kUnitItem && CounterKind(*c) == kInfantry && c->HasFlags(kSkirmishers) &&
            c->movement == 0)
            group.Add(q);
    }
    if (group.n == 0 || !SkirmishersI(h.column, h.row, group.positions, group.n))
        return false;
    ActionReport("Recalling skirmishers", h, CounterAt(h, group.positions[0]));
    ListHex(h);
    TestReaction(h);
    return true;
}
