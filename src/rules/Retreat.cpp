/*
 * Moves a selected group of counters back hex by hex after combat and reports what the group lost
 * on the way. RetreatUnits first eliminates guns that cannot limber. It then asks RetreatHex for a
 * neighbouring hex at each step. RetreatHex builds a RetreatFrom holding the side, the enemy and
 * the nearest enemy distance, and tries in turn directions toward the formation, away from the
 * enemy and to the rear; each direction is filtered by OpensWay and, when stacking counts, by
 * Fits, and ChooseRetreatHex picks among them by nearby strength. When no hex is found and partial
 * retreats are allowed, the group sheds men one at a time until a hex appears, and a group stuck
 * in an enemy zone of control is eliminated.
 */
#include "rules/Retreat.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <sstream>

namespace
{

// Enemies farther than this do not drive a group back.
constexpr int kRetreatRange = 7;
// Each strength point of a gun unit weighs this many men in NeighbourScore.
constexpr int32_t kScorePerGun = 25;

bool IsGunUnit(const Counter& counter)
{
    return CounterType(counter) == kUnitItem && counter.item->IsGun();
}

void AddName(TextString& names, const Counter& counter)
{
    names += counter.Name();
    names += "\n";
}

} // namespace

Retreat::Retreat()
{
    TraceScope trace(1, "Retreat::Retreat");
}

Retreat::~Retreat()
{
    TraceScope trace(1, "Retreat::~Retreat");
}

bool Retreat::IsRetreatHex(int x1, int y1, int x2, int y2, const int* indices, int count, int side) const
{
    return OpensWay(x1, y1, x2, y2, indices, count, side) && Fits(x1, y1, x2, y2, indices, count, side);
}

bool Retreat::OpensWay(int x1, int y1, int x2, int y2, const int* indices, int count, int side) const
{
    const int enemy = OtherSide(side);
    const bool enemyHeld = TopUnitSide(x2, y2) == enemy;
    // An enemy-held hex may be entered only when every counter in it is limbered and the group is
    // not entirely routed; RetreatUnits overruns such a hex before moving in.
    if (enemyHeld && (!AllLimbered(x2, y2) || AllRouted(x1, y1, indices, count)))
        return false;
    if (AllGunboats(x1, y1, indices, count) && Terrain(x2, y2) != TerrainWater)
        return false;
    // Enemy zone of control closes a hex unless a unit of the group's own side tops it or the
    // weak-ZOC rule is in force.
    if (InEnemyZoc(x2, y2, side) && TopUnitSide(x2, y2) != side && !HasRule(kRuleWeakZoc))
        return false;
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid() || !OnMap(x2, y2) || Terrain(x2, y2) == TerrainBlocked)
        return false;
    if (HexsideObstacle(x1, y1, x2, y2, d))
        return false;
    const int nonLeaders = NonLeaders(x1, y1, indices, count);
    // Crossing water, or a creek where a road crosses it, is allowed only for a group wholly in
    // column that can make the road move, given its non-leaders and its heaviest bridge weight.
    const bool crossingAllowed = AllInColumn(x1, y1, indices, count) &&
                                 RoadMove(x1, y1, x2, y2, nonLeaders, MaxBridgeWeight(x1, y1, indices, count), true);
    const bool crossing = Terrain(x2, y2) == TerrainWater || Terrain(x1, y1) == TerrainWater ||
                          CreekCrossedByRoad(x1, y1, d);
    if (crossing && !crossingAllowed)
        return false;
    // Any gun in the group keeps it out of marsh.
    return !(AnyGuns(x1, y1, indices, count) && Terrain(x2, y2) == TerrainMarsh);
}

bool Retreat::Fits(int x1, int y1, int x2, int y2, const int* indices, int count, int side) const
{
    // Over guns of the enemy left limbered the group takes their hex; it
    // shares no room with them.
    const bool enemyHeld = TopUnitSide(x2, y2) == OtherSide(side);
    // The sum is taken in 64 bits so two large stacks cannot overflow before the comparison with
    // MaxStacking.
    const int64_t men = static_cast<int64_t>(SelectedStackStrength(x1, y1, indices, count)) +
                        (enemyHeld ? 0 : StackStrength(x2, y2, false));
    if (men > _pdata.MaxStacking())
        return false;
    // The number of non-leader counters is limited too, again leaving out an enemy-held target
    // hex.
    return NonLeaders(x1, y1, indices, count) + (enemyHeld ? 0 : HexNonLeaders(x2, y2)) <=
           _pdata.MaxCounters();
}

Retreat::RetreatFrom Retreat::RetreatStart(int x, int y, const int* indices, int count, bool stacking) const
{
    RetreatFrom from{x, y, indices, count};
    from.side = TopUnitSide(x, y);
    from.enemy = OtherSide(from.side);
    // Callers read a d0 equal to kRetreatRange as no enemy within reach.
    from.d0 = NearestCombatUnit(x, y, from.enemy, kRetreatRange, -1, -1);
    from.stacking = stacking;
    return from;
}

bool Retreat::Opens(const RetreatFrom& from, HexCoor n) const
{
    if (!OpensWay(from.x, from.y, n.column, n.row, from.indices, from.count, from.side))
        return false;
    // With stacking off only the way is checked; this is how StackingBlocksRetreat asks whether
    // stacking alone shuts the group in.
    return !from.stacking || Fits(from.x, from.y, n.column, n.row, from.indices, from.count, from.side);
}

int Retreat::EnemyDistanceFrom(const RetreatFrom& from, HexCoor n) const
{
    return NearestCombatUnit(n.column, n.row, from.enemy, kRetreatRange, -1, -1);
}

// A division's or brigade's units fall back toward the rest of their
// formation, into empty hexes farther from the enemy, when the enemy is not
// upon them or a way out lies two hexes from it.
DirectionSet Retreat::TowardFormation(const RetreatFrom& from) const
{
    const int x = from.x, y = from.y;
    // The enemy is upon the group when d0 is 1; even then the group may head for its formation if
    // some open neighbour has its nearest enemy at 2.
    bool open = from.d0 != 1;
    for (Direction d = Direction::Up; !open && d.IsValid(); d.Next()) {
        HexCoor n;
        open = Adjacent(d, x, y, n) && Opens(from, n) &&
               NearestCombatUnit(n.column, n.row, from.enemy, 2, -1, -1) == 2;
    }
    // The organisation comes from the first unit counter in the whole stack, which need not be one
    // of the selected counters.
    const Counter* first = nullptr;
    for (const Counter& counter : Stack(x, y))
        if (!first && CounterType(counter) == kUnitItem)
            first = &counter;
    const Item* organization = first ? first->CommandOrganization() : nullptr;
    DirectionSet toward;
    if (!open || !organization)
        return toward;
    // The centre is sought first from leaders (mode 1), then from units (mode 0).
    HexCoor centre = FormationCentre(x, y, kRetreatRange, organization, 1);
    if (centre.IsNone())
        centre = FormationCentre(x, y, kRetreatRange, organization, 0);
    if (centre.IsNone())
        return toward;
    const int here = HexDistance(x, y, centre.column, centre.row);
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        // Accepted neighbours are open, farther from the enemy than now, empty, and strictly
        // nearer the centre.
        if (Adjacent(d, x, y, n) && Opens(from, n) && EnemyDistanceFrom(from, n) > from.d0 &&
            Stack(n.column, n.row).IsEmpty() &&
            HexDistance(n.column, n.row, centre.column, centre.row) < here)
            toward.Add(d);
    }
    return toward;
}

// Away from the enemy; `near` holds the empty hexes no farther from friends.
void Retreat::AwayFromEnemy(const RetreatFrom& from, DirectionSet& near, DirectionSet& other) const
{
    // The group's own hex goes in the last two arguments here and in the per-neighbour call below,
    // so both distances are measured alike.
    const int friends = NearestCombatUnit(from.x, from.y, from.side, kRetreatRange, from.x, from.y);
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        // Only neighbours that open and lie farther from the enemy than d0 are kept.
        if (!Adjacent(d, from.x, from.y, n) || !Opens(from, n) || EnemyDistanceFrom(from, n) <= from.d0)
            continue;
        if (Stack(n.column, n.row).IsEmpty() &&
            NearestCombatUnit(n.column, n.row, from.side, kRetreatRange, from.x, from.y) <= friends)
            near.Add(d);
        else
            other.Add(d);
    }
}

// Straight back or half back from the facing of a unit of the group (a routed
// unit flees the way it faces): `clear` where the enemy is no nearer, `onGuns`
// onto enemy guns left limbered.
void Retreat::TowardRear(const RetreatFrom& from, DirectionSet& clear, DirectionSet& onGuns) const
{
    DirectionSet rear;
    for (int i = 0; i < from.count; ++i) {
        // Entries below 1 are not read as stack positions and are skipped, as are non-units.
        const ListNode<Counter>* node =
            from.indices[i] >= 1 ? Stack(from.x, from.y).GetAt(from.indices[i]) : nullptr;
        if (!node || CounterType(node->data) != kUnitItem)
            continue;
        const Counter& unit = node->data;
        // Each unit adds its rear direction and the two beside it, so units facing different ways
        // widen the set.
        const Direction back = unit.HasFlags(kRouted) ? unit.facing : unit.facing.Opposite();
        if (!back.IsValid())
            continue;
        rear.Add(back);
        rear.Add(back.Clockwise());
        rear.Add(back.Counterclockwise());
    }
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!rear.Contains(d) || !Adjacent(d, from.x, from.y, n) || !Opens(from, n))
            continue;
        const int distance = EnemyDistanceFrom(from, n);
        // Neighbours where the enemy is nearer than now but not in the hex itself are dropped; a
        // distance of 0 means enemy counters in the neighbour, which OpensWay admits only over
        // limbered guns.
        if (distance >= from.d0)
            clear.Add(d);
        else if (distance == 0)
            onGuns.Add(d);
    }
}

// The first choice that offers a hex wins: toward the formation, away from
// the enemy, to the rear. No enemy within reach drives the group anywhere.
HexCoor Retreat::RetreatHex(int x, int y, const int* indices, int count, bool byFormation)
{
    TraceScope trace(3, "Retreat::RetreatHex");
    const RetreatFrom from = RetreatStart(x, y, indices, count, true);
    if (from.d0 == kRetreatRange)
        return HexCoor();
    if (byFormation) {
        const HexCoor chosen = ChooseRetreatHex(x, y, from.side, TowardFormation(from));
        if (!chosen.IsNone())
            return chosen;
    }
    DirectionSet near, other;
    AwayFromEnemy(from, near, other);
    // near is used when it has any direction; other only when near is empty.
    const HexCoor chosen = ChooseRetreatHex(x, y, from.side, near.IsEmpty() ? other : near);
    if (!chosen.IsNone())
        return chosen;
    DirectionSet clear, onGuns;
    TowardRear(from, clear, onGuns);
    return ChooseRetreatHex(x, y, from.side, clear.IsEmpty() ? onGuns : clear);
}

bool Retreat::StackingBlocksRetreat(int x, int y, const int* indices, int count) const
{
    // True when some way out exists once stacking is ignored; since it is called only after
    // RetreatHex found nothing, that means stacking is what blocks. Directions toward the
    // formation are not consulted.
    const RetreatFrom from = RetreatStart(x, y, indices, count, false);
    if (from.d0 == kRetreatRange)
        return false;
    DirectionSet near, other, clear, onGuns;
    AwayFromEnemy(from, near, other);
    TowardRear(from, clear, onGuns);
    return !near.IsEmpty() || !other.IsEmpty() || !clear.IsEmpty() || !onGuns.IsEmpty();
}

int32_t Retreat::NeighbourScore(int x, int y, int side) const
{
    int32_t score = 0;
    int c0, c1, r0, r1;
    ClampBox(x, y, kRetreatRange, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (HexDistance(x, y, c, r) > kRetreatRange)
                continue;
            for (const Counter& counter : Stack(c, r)) {
                if (CounterType(counter) != kUnitItem)
                    continue;
                // E.g. a friendly gun unit of strength 4 and an enemy unit of 300 within range
                // give 4 × 25 − 300 = −200.
                const int32_t strength = counter.item->IsGun() ? counter.strength * kScorePerGun : counter.strength;
                score += counter.item->Side() == side ? strength : -strength;
            }
        }
    }
    return score;
}

HexCoor Retreat::ChooseRetreatHex(int x, int y, int side, DirectionSet directions)
{
    TraceScope trace(3, "Retreat::ChooseRetreatHex");
    if (directions.IsEmpty())
        return HexCoor();
    RandomChooser chooser;
    HexCoor best;
    int32_t bestScore = 0;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!directions.Contains(d) || !Adjacent(d, x, y, n))
            continue;
        const int32_t score = NeighbourScore(n.column, n.row, side);
        // The first candidate always becomes best, whatever the sign of its score; a strictly
        // higher score replaces it and resets the chooser, and an equal score replaces it only
        // when the chooser accepts, breaking ties at random.
        if (best.IsNone() || score > bestScore) {
            best = n;
            bestScore = score;
            chooser.TakeBetter();
        } else if (score == bestScore && chooser.TakeEqual()) {
            best = n;
        }
    }
    return best;
}

const Item* Retreat::HexFormation(int x, int y, int mode) const
{
    for (const Counter& counter : Stack(x, y)) {
        const int32_t type = CounterType(counter);
        // Below 0 takes the first counter with an item that is not supply; 0 takes the first unit;
        // above 0 takes the first leader whose command organisation is an organisation typed below
        // kBrigade. The first matching counter in the stack decides.
        if (mode < 0 && type != kSupplyItem && counter.item)
            return counter.CommandOrganization();
        if (mode == 0 && type == kUnitItem)
            return counter.CommandOrganization();
        if (mode > 0 && type == kLeaderItem) {
            const Item* organization = counter.CommandOrganization();
            if (organization && organization->IsOrganization() && organization->Type() < kBrigade)
                return organization;
        }
    }
    return nullptr;
}

HexCoor Retreat::FormationCentre(int x, int y, int range, const Item* organization, int mode) const
{
    if (!organization)
        return HexCoor();
    int c0, c1, r0, r1;
    ClampBox(x, y, range, c0, c1, r0, r1);
    int64_t columns = 0, rows = 0;
    int found = 0;
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            // The group's own hex is left out, and the box is trimmed to the range.
            if ((c == x && r == y) || HexDistance(x, y, c, r) > range)
                continue;
            const Item* formation = HexFormation(c, r, mode);
            if (!formation)
                continue;
            // In leader mode, hexes whose formation contains the organisation count as well, so
            // commanders above it pull the centre too.
            if (organization->Contains(formation) || (mode > 0 && formation->Contains(organization))) {
                columns += c;
                rows += r;
                ++found;
            }
        }
    }
    if (found == 0)
        return HexCoor();
    // The centre is the truncated mean of columns and of rows: hexes (4,6), (5,6) and (7,8) give
    // (16/3, 20/3) = (5,6). It may land on a hex holding none of the formation.
    return HexCoor(static_cast<int32_t>(columns / found), static_cast<int32_t>(rows / found));
}

void Retreat::Leave(int* indices, int& count, int i)
{
    // Removes entry i and lowers each stack position above the removed one by one, since the
    // counters behind it have moved up: indices {2,4,5} with i=1 become {2,4}. Callers take the
    // counter out of the stack first.
    const int removed = indices[i];
    for (int j = i; j + 1 < count; ++j)
        indices[j] = indices[j + 1];
    --count;
    for (int j = 0; j < count; ++j)
        if (indices[j] > removed)
            --indices[j];
}

void Retreat::EliminateMember(int x, int y, int* indices, int& count, int i, TextString& names)
{
    int position = indices[i];
    const ListNode<Counter>* node = position >= 1 ? Stack(x, y).GetAt(position) : nullptr;
    if (node) {
        const Counter& counter = node->data;
        AddName(names, counter);
        if (IsGunUnit(counter) && !counter.HasFlags(kSpiked | kUncrewed)) {
            const int side = counter.item->Side();
            // A crewed gun lost this way uses ammunition: one GunAmmo, or GunAmmo per strength
            // point under the per-gun rule.
            UseAmmo(side, GunAmmo(side) * (HasRule(kRuleAmmoPerGun) ? counter.strength : 1));
        }
        if (CounterType(counter) == kLeaderItem)
            LeaderLost(counter, x, y, kLeaderCaptured);
        // Eliminate gets a local copy of the position, so indices[i] stays in place for Leave to
        // remove.
        Eliminate(x, y, &position, 1);
    }
    Leave(indices, count, i);
}

bool Retreat::ShedOneMan(int x, int y, int* indices, int& count, RandomChooser& chooser, TextString& names,
                         bool& eliminated)
{
    // With the count set to 1 and TakeEqual asked once per unit entry, chosen ends on one unit of
    // the group picked by the chooser; non-units never shed men.
    chooser.SetCount(1);
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        const ListNode<Counter>* node = indices[i] >= 1 ? Stack(x, y).GetAt(indices[i]) : nullptr;
        if (node && CounterType(node->data) == kUnitItem && chooser.TakeEqual())
            chosen = i;
    }
    if (chosen < 0)
        return false;
    Counter& unit = Stack(x, y).GetAt(indices[chosen])->data;
    unit.strength -= 1;
    AddLoss(unit.item, x, y, 1, false, false);
    if (unit.strength <= 0) {
        AddName(names, unit);
        // A unit brought to zero is killed and dropped from the selection, and eliminated is set
        // for the caller's final count.
        KillCounter(x, y, &unit);
        Leave(indices, count, chosen);
        eliminated = true;
    }
    return true;
}

// Men are shed only while stacking is what keeps the group in: a group hemmed
// in by the enemy's zone of control, impassable ground or the map's edge would
// lose every man and still find no way out. Each man shed that leaves units in
// the group counts as lost, and one more when shedding emptied the group.
HexCoor Retreat::ShedUntilItFits(int x, int y, int* indices, int& count, RandomChooser& chooser,
                                 TextString& names, int& menLost)
{
    bool eliminated = false;
    // The loop runs only while a way out would open if stacking did not matter, so a group shut in
    // by other causes sheds nothing.
    while (count > 0 && StackingBlocksRetreat(x, y, indices, count)) {
        if (!ShedOneMan(x, y, indices, count, chooser, names, eliminated))
            break;
        bool unitsLeft = false;
        for (int i = 0; i < count && !unitsLeft; ++i)
            unitsLeft = CounterType(Stack(x, y).GetAt(indices[i])->data) == kUnitItem;
        // E.g. one unit of strength 3 with no hex opening: the first two sheds count 1 each, the
        // third kills the unit and counts nothing, and the final check adds 1, for 3.
        if (unitsLeft)
            ++menLost;
        const HexCoor next = RetreatHex(x, y, indices, count, false);
        if (!next.IsNone())
            return next;
    }
    // This is reached only when no hex opened, so the extra count is not added when shedding ended
    // in a retreat.
    if (eliminated)
        ++menLost;
    return HexCoor();
}

TextString Retreat::RetreatUnits(HexCoor& hex, int* indices, int& count, int steps)
{
    TraceScope trace(1, "Retreat::RetreatUnits");
    int x = hex.column;
    int y = hex.row;
    const int side = TopUnitSide(x, y);

    // Guns that cannot limber up stay, and are lost.
    TextString abandoned;
    for (int i = 0; i < count;) {
        const ListNode<Counter>* node = indices[i] >= 1 ? Stack(x, y).GetAt(indices[i]) : nullptr;
        // A gun stays when it is not in column, or when it is emplaced or uncrewed.
        const bool stays = node && IsGunUnit(node->data) &&
                           (!node->data.HasFlags(kColumn) || node->data.HasFlags(kEmplaced | kUncrewed));
        if (stays)
            EliminateMember(x, y, indices, count, i, abandoned);
        else
            ++i;
    }
    TextString report;
    if (abandoned.Length())
        report = TextString("Units that could not leave hex and were eliminated:\n") + abandoned;
    if (count == 0)
        return report;
    TrimSelection(x, y, indices, count);

    TextString shed, trapped;
    int menLost = 0;
    RandomChooser chooser;
    // Each step moves the group one hex; the loop ends early when the group is empty or no hex is
    // found.
    for (int step = 0; step < steps && count > 0; ++step) {
        HexCoor next = RetreatHex(x, y, indices, count, false);
        if (next.IsNone() && HasRule(kRulePartialRetreats))
            next = ShedUntilItFits(x, y, indices, count, chooser, shed, menLost);
        if (next.IsNone()) {
            // With no hex found, a group in an enemy zone of control is eliminated whole;
            // elsewhere it simply stays where it is.
            if (InEnemyZoc(x, y, side)) {
                while (count > 0)
                    EliminateMember(x, y, indices, count, 0, trapped);
            }
            break;
        }
        if (TopUnitSide(next.column, next.row) == OtherSide(side))
            OverrunHex(next.column, next.row);
        MoveTo(x, y, next.column, next.row, indices, count);
        if (HasBridge(next.column, next.row))
            for (int i = 0; i < count; ++i)
                Stack(next.column, next.row).GetAt(indices[i])->data.SetFlags(kColumn);
        x = next.column;
        y = next.row;
        // hex follows the group so the caller learns where it ended.
        hex = next;
    }

    // The report sections come in the order abandoned, shed, trapped, then the count of men lost,
    // each only when non-empty.
    if (shed.Length())
        report +=
            TextString("Units that could not retreat due to overstacking and were eliminated:\n") + shed;
    if (trapped.Length())
        report += TextString("Units that could not retreat out of ZOC and were eliminated:\n") + trapped;
    if (menLost) {
        std::ostringstream text;
        text << menLost << " lost due to overstacking or ZOC\n\n";
        report += TextString(text);
    }
    return report;
}
