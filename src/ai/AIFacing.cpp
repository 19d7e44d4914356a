/*
 * BestFacing scores the six directions by the enemy distances in front and at the flanks.
 * IsGoodFacing accepts a facing that matches that best and leaves no nearer enemy behind, and
 * ChosenFacing rotates from the current facing when there is no best. GroupFacing and OrderFacing
 * turn counters through TurnGroup. Sidestep moves a waypoint aside only onto hexes that pass
 * CanStand's stacking tests.
 */
#include "ai/AIMove.h"

#include "ai/AIMoveParameters.h"
#include "model/Misc.h"

#include <climits>

// Which way the computer's units face, where a unit may stand, and the
// alternating sidestep of a single unit's waypoint.

namespace
{

// The three directions the sidestep tries, by sweep order, in state 2 and in
// any other state.
constexpr uint32_t kSidesteps[8][2][3] = {
    {{Direction::DownLeft, Direction::Down, Direction::DownRight},
     {Direction::UpLeft, Direction::Up, Direction::UpRight}},
    {{Direction::DownRight, Direction::Down, Direction::DownLeft},
     {Direction::UpRight, Direction::Up, Direction::UpLeft}},
    {{Direction::UpLeft, Direction::Up, Direction::UpRight},
     {Direction::DownLeft, Direction::Down, Direction::DownRight}},
    {{Direction::UpRight, Direction::Up, Direction::UpLeft},
     {Direction::DownRight, Direction::Down, Direction::DownLeft}},
    {{Direction::UpRight, Direction::DownRight, Direction::Down},
     {Direction::UpLeft, Direction::DownLeft, Direction::Down}},
    {{Direction::UpLeft, Direction::DownLeft, Direction::Down},
     {Direction::UpRight, Direction::DownRight, Direction::Down}},
    {{Direction::DownRight, Direction::UpRight, Direction::Up},
     {Direction::DownLeft, Direction::UpLeft, Direction::Up}},
    {{Direction::DownLeft, Direction::UpLeft, Direction::Up},
     {Direction::DownRight, Direction::UpRight, Direction::Up}},
};

// Clockwise hexsides from f to t, 0 to 5.
int ClockwiseSteps(Direction f, Direction t)
{
    // Adding 6 keeps the difference non-negative: from index 4 to index 1 gives (1 - 4 + 6) % 6 =
    // 3, an about-face.
    return (DirectionIndex(t) - DirectionIndex(f) + 6) % 6;
}

} // namespace

int AIMove::NeighbourDistance(HexCoor hex, Direction d, int offMap) const
{
    HexCoor n;
    // An off-map neighbour takes the caller's value; the callers below pass parameter
    // kStopParameter.
    if (!Adjacent(d, hex.column, hex.row, n))
        return offMap;
    return EnemyDistance(n.column, n.row);
}

int AIMove::EnemiesInFront(HexCoor hex, Direction d) const
{
    const int enemy = OtherSide(SideToMove());
    const int reach = Parameter(kDistanceParameter);
    int front = 0;
    int c0, c1, r0, r1;
    // The box is clamped first, then HexDistance drops its corners beyond the reach; each enemy
    // hex with a combat unit counts once.
    ClampBox(hex.column, hex.row, reach, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            if (HexDistance(hex.column, hex.row, c, r) <= reach && TopUnitSide(c, r) == enemy &&
                HasCombatUnit(c, r) && IsFacing(hex.column, hex.row, d, c, r))
                ++front;
    return front;
}

Direction AIMove::BestFacing(HexCoor hex) const
{
    const int p6 = Parameter(kStopParameter);
    // Beyond parameter kStopParameter from the enemy there is no best facing; otherwise one is
    // always found, because the last loop takes at least the first candidate.
    if (EnemyDistance(hex.column, hex.row) > p6)
        return Direction();
    const int side = SideToMove();
    // A neighbour's distance, one more when the side holds it.
    auto weighed = [&](Direction d) {
        HexCoor n;
        if (!Adjacent(d, hex.column, hex.row, n))
            return p6;
        return EnemyDistance(n.column, n.row) + (TopUnitSide(n.column, n.row) == side ? 1 : 0);
    };
    int score[6] = {};
    int least = INT_MAX;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        const int across = NeighbourDistance(hex, d, p6);
        HexCoor n, left, right;
        // A front hex one step from the enemy whose two flanking neighbours are both enemy hexes
        // is taken at once, before any scoring.
        if (Adjacent(d, hex.column, hex.row, n) && across == 1 &&
            Adjacent(d.Counterclockwise(), hex.column, hex.row, left) &&
            Adjacent(d.Clockwise(), hex.column, hex.row, right) &&
            EnemyDistance(left.column, left.row) == 0 && EnemyDistance(right.column, right.row) == 0)
            return d;
        // The front hex's distance plus both flanks' distances, each flank one more when the side
        // holds it; lower means the enemy is closer along that front.
        score[DirectionIndex(d)] = weighed(d.Counterclockwise()) + weighed(d.Clockwise()) + across;
        least = std::min(least, across);
    }
    int bestScore = INT_MAX;
    for (Direction d = Direction::Up; d.IsValid(); d.Next())
        if (NeighbourDistance(hex, d, p6) == least)
            bestScore = std::min(bestScore, score[DirectionIndex(d)]);
    // Among the equally scored, the most enemy in front; the last one on ties.
    Direction best;
    int bestFront = -1;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        if (NeighbourDistance(hex, d, p6) != least || score[DirectionIndex(d)] != bestScore)
            continue;
        const int front = EnemiesInFront(hex, d);
        if (front >= bestFront) {
            best = d;
            bestFront = front;
        }
    }
    return best;
}

bool AIMove::IsGoodFacing(HexCoor hex, Direction d) const
{
    if (!d.IsValid())
        return false;
    const Direction best = BestFacing(hex);
    // Near the enemy only the best facing can pass; with no best, any valid direction still faces
    // the remaining tests.
    if (best.IsValid() && best != d)
        return false;
    const int p6 = Parameter(kStopParameter);
    const int across = NeighbourDistance(hex, d, p6);
    HexCoor n;
    // The front hex must be no farther from the enemy than either flank, unless it lies off the
    // map.
    if (Adjacent(d, hex.column, hex.row, n) && (across > NeighbourDistance(hex, d.Counterclockwise(), p6) ||
                                                across > NeighbourDistance(hex, d.Clockwise(), p6)))
        return false;
    const int farthestFront = std::max({across, NeighbourDistance(hex, d.Counterclockwise(), p6),
                                        NeighbourDistance(hex, d.Clockwise(), p6)});
    const int here = EnemyDistance(hex.column, hex.row);
    const int side = SideToMove();
    const Direction back = d.Opposite();
    // Off-map rear hexes and those the side holds are skipped; a rear hex nearer the enemy than
    // both this hex and the farthest front hex rejects the facing.
    for (Direction r : {back, back.Counterclockwise(), back.Clockwise()}) {
        HexCoor rear;
        if (!Adjacent(r, hex.column, hex.row, rear) || TopUnitSide(rear.column, rear.row) == side)
            continue;
        const int e = EnemyDistance(rear.column, rear.row);
        if (e < farthestFront && e < here)
            return false;
    }
    return true;
}

Direction AIMove::ChosenFacing(HexCoor hex, Direction f) const
{
    const Direction best = BestFacing(hex);
    if (best.IsValid())
        return best;
    if (!f.IsValid())
        return Direction();
    // With no best facing, an about-face is tried first, then turns of one, two and three hexsides
    // either way; a coin toss picks between two good sides at the same step.
    if (IsGoodFacing(hex, f.Opposite()))
        return f.Opposite();
    for (int k = 1; k <= 3; ++k) {
        const Direction left = f.Rotate(-k);
        const Direction right = f.Rotate(k);
        const bool goodLeft = IsGoodFacing(hex, left);
        const bool goodRight = IsGoodFacing(hex, right);
        if (goodLeft && goodRight)
            return RandomFraction() >= 0.5 ? right : left;
        if (goodLeft)
            return left;
        if (goodRight)
            return right;
    }
    return Direction();
}

bool AIMove::TurnGroup(HexCoor hex, const int* positions, int n, Direction f, Direction t)
{
    if (!f.IsValid() || !t.IsValid() || n == 0)
        return false;
    const int x = hex.column, y = hex.row;
    // A two-hexside turn that fails falls back to one hexside the same way, so the counter may
    // stop one short of t; zero steps turn nothing.
    switch (ClockwiseSteps(f, t)) {
    case 1:
        return TurnClockwiseI(x, y, positions, n);
    case 2:
        return TurnClockwiseTwiceI(x, y, positions, n) || TurnClockwiseI(x, y, positions, n);
    case 3:
        return AboutFaceI(x, y, positions, n);
    case 4:
        return TurnCounterclockwiseTwiceI(x, y, positions, n) || TurnCounterclockwiseI(x, y, positions, n);
    case 5:
        return TurnCounterclockwiseI(x, y, positions, n);
    default:
        return false;
    }
}

bool AIMove::CanTurn(const Counter& counter) const
{
    const int32_t type = CounterType(counter);
    return !counter.HasFlags(kUncrewed | kSpiked) && type != kSupplyItem && type != kGunboatItem;
}

bool AIMove::GroupFacing(HexCoor hex, const int* positions, int n, Direction target)
{
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        int p = positions[i];
        const Counter* c = CounterAt(hex, p);
        if (!c || !CanTurn(*c))
            continue;
        const Direction f = c->facing;
        // With a target, each counter turns alone toward it; its own facing is judged only when
        // that turn is not needed or fails.
        if (target.IsValid() && f != target && TurnGroup(hex, &p, 1, f, target)) {
            changed = true;
            continue;
        }
        if (IsGoodFacing(hex, f))
            continue;
        const Direction to = ChosenFacing(hex, f);
        if (!to.IsValid())
            continue;
        // A bad facing turns every turnable counter in the list that shares it, all together, to
        // the chosen direction.
        Group same;
        same.hex = hex;
        for (int j = 0; j < n; ++j) {
            const Counter* other = CounterAt(hex, positions[j]);
            if (other && other->facing == f && CanTurn(*other))
                same.Add(positions[j]);
        }
        changed |= TurnGroup(hex, same.positions, same.n, f, to);
    }
    return changed;
}

bool AIMove::OrderFacing(HexCoor hex, const int* positions, int n, const Order& order)
{
    if (!order.leader_hex.IsNone()) {
        const Direction target = order.leader.facing;
        // The leader's facing is used only when it is good at this hex; otherwise, or when no
        // counter turned, each counter is judged on its own.
        if (IsGoodFacing(hex, target)) {
            bool turned = false;
            for (int i = 0; i < n; ++i) {
                int p = positions[i];
                const Counter* c = CounterAt(hex, p);
                if (c && CanTurn(*c) && c->facing != target && TurnGroup(hex, &p, 1, c->facing, target))
                    turned = true;
            }
            if (turned)
                return true;
        }
    }
    return GroupFacing(hex, positions, n, Direction());
}

bool AIMove::CanStand(const Counter& counter, HexCoor x) const
{
    if (AdjacentCrossing(x.column, x.row))
        return false;
    const HexCoor scan = ScanHex();
    // In state 0 the scan hex itself is allowed regardless of stacking, once the crossing test has
    // passed.
    if (_alternationState == 0 && x == scan)
        return true;
    if (IsUnderDefendOrder(counter) && HasHexFlags(x.column, x.row, kHexAbatis))
        return false;
    if ((_pdata.TerrainFlags(Terrain(scan.column, scan.row)) & 2) && IsMountedCavalry(counter))
        return false;
    const int32_t limit = _pdata.MaxStacking();
    const int32_t infantry = InfantryStrength(x.column, x.row);
    if (CounterKind(counter) == kInfantry ||
        (IsInLine(counter) && EnemyDistance(x.column, x.row) <= AIStackRange())) {
        const int percent = counter.HasFlags(kColumn) ? AIColumnStackLimit() : AIStackLimit();
        // An integer percentage of the limit: with limit 20 and a stack limit of 80, 80 * 20 / 100
        // = 16, so a 6-strength counter fits beside 10 infantry but not 11.
        return counter.strength + infantry <= percent * limit / 100;
    }
    if (IsGunType(counter))
        return 80 * counter.strength + GunStackStrength(x.column, x.row) <= 3 * limit / 4;
    return counter.strength + infantry <= limit;
}

void AIMove::Sidestep(const Counter& counter)
{
    if (_waypoint.IsNone())
        return;
    HexCoor base = _waypoint;
    // In state 1 the waypoint and the alternation hex swap, so successive calls alternate between
    // the two.
    if (_alternationState == 1) {
        base = _alternationHex;
        _alternationHex = _waypoint;
    }
    if (!base.IsNone() && CanStand(counter, base)) {
        _waypoint = base;
        return;
    }
    _waypoint = base;
    // The mask keeps the table index within the eight sweep orders.
    const int sweep = SweepOrder() & 7;
    const int e = EnemyDistance(base.column, base.row);
    // A neighbour qualifies only if it is no nearer the enemy than base, not across an obstacle,
    // not water and standable; if none does, the waypoint stays at base.
    for (uint32_t value : kSidesteps[sweep][_alternationState == 2 ? 1 : 0]) {
        const Direction d(value);
        HexCoor n;
        if (!Adjacent(d, base.column, base.row, n) || EnemyDistance(n.column, n.row) < e ||
            HexsideObstacle(base.column, base.row, n.column, n.row, d) ||
            Terrain(n.column, n.row) == TerrainWater || !CanStand(counter, n))
            continue;
        _waypoint = n;
        break;
    }
    // States 1 and 2 toggle on each call; any other state is left unchanged.
    if (_alternationState == 1)
        _alternationState = 2;
    else if (_alternationState == 2)
        _alternationState = 1;
}

bool AIMove::GunsFallBackTest(const Counter& gun, HexCoor hex) const
{
    const int side = CounterSide(gun);
    if (Ammo(side) <= 0)
        return true;
    if (HexSpotted(hex.column, hex.row) != kSpotted ||
        EnemyDistance(hex.column, hex.row) > Parameter(kMarchParameter) ||
        InfantryStrength(hex.column, hex.row) != 0)
        return false;
    // With ammunition, the gun falls back only from a spotted hex within parameter kMarchParameter
    // of the enemy, with no infantry of its own and no friendly combat hex holding infantry within
    // three hexes.
    int c0, c1, r0, r1;
    ClampBox(hex.column, hex.row, 3, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            if (HexDistance(hex.column, hex.row, c, r) <= 3 && TopUnitSide(c, r) == side &&
                HasCombatUnit(c, r) && InfantryStrength(c, r) > 0)
                return false;
    return true;
}

bool AIMove::GunPositionTest(const Counter& gun, HexCoor hex) const
{
    if (!IsGunType(gun) || CounterType(gun) == kGunboatItem || GunsFallBackTest(gun, hex) ||
        AdjacentCrossing(hex.column, hex.row))
        return false;
    const int e = EnemyDistance(hex.column, hex.row);
    // Within parameter kStopParameter of the enemy, a gun that passed the tests above holds,
    // spotted or not.
    if (e <= Parameter(kStopParameter))
        return true;
    // Short of the objective the guns hold only within half their reach.
    return HexSpotted(hex.column, hex.row) == kSpotted && e <= Reach(gun, !_objectiveReached);
}
