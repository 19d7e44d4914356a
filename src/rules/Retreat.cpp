#include "rules/Retreat.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <sstream>

namespace
{

// Enemies farther than this do not drive a group back.
constexpr int kRetreatRange = 7;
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
    const int enemy = OtherSide(side);
    const bool enemyHeld = TopUnitSide(x2, y2) == enemy;
    if (enemyHeld && (!AllLimbered(x2, y2) || AllRouted(x1, y1, indices, count)))
        return false;
    if (AllGunboats(x1, y1, indices, count) && Terrain(x2, y2) != TerrainWater)
        return false;
    if (InEnemyZoc(x2, y2, side) && TopUnitSide(x2, y2) != side && !HasRule(kRuleWeakZoc))
        return false;
    const Direction d(x1, y1, x2, y2);
    if (!d.IsValid() || !OnMap(x2, y2) || Terrain(x2, y2) == TerrainBlocked)
        return false;
    if (HexsideObstacle(x1, y1, x2, y2, d))
        return false;
    const int nonLeaders = NonLeaders(x1, y1, indices, count);
    const bool crossingAllowed = AllInColumn(x1, y1, indices, count) &&
                                 RoadMove(x1, y1, x2, y2, nonLeaders, MaxBridgeWeight(x1, y1, indices, count), true);
    const bool crossing = Terrain(x2, y2) == TerrainWater || Terrain(x1, y1) == TerrainWater ||
                          CreekCrossedByRoad(x1, y1, d);
    if (crossing && !crossingAllowed)
        return false;
    if (AnyGuns(x1, y1, indices, count) && Terrain(x2, y2) == TerrainMarsh)
        return false;
    const int64_t men =
        static_cast<int64_t>(SelectedStackStrength(x1, y1, indices, count)) + (enemyHeld ? 0 : StackStrength(x2, y2, false));
    if (men > _pdata.MaxStacking())
        return false;
    return nonLeaders + (enemyHeld ? 0 : HexNonLeaders(x2, y2)) <= _pdata.MaxCounters();
}

HexCoor Retreat::RetreatHex(int x, int y, const int* indices, int count, bool byFormation)
{
    TraceScope trace(3, "Retreat::RetreatHex");
    const int side = TopUnitSide(x, y);
    const int enemy = OtherSide(side);
    const int d0 = NearestCombatUnit(x, y, enemy, kRetreatRange, -1, -1);
    if (d0 == kRetreatRange)
        return HexCoor();
    const auto enemyDistance = [&](const HexCoor& n) {
        return NearestCombatUnit(n.column, n.row, enemy, kRetreatRange, -1, -1);
    };
    const auto retreatHex = [&](const HexCoor& n) {
        return IsRetreatHex(x, y, n.column, n.row, indices, count, side);
    };

    if (byFormation) {
        bool open = d0 != 1;
        for (Direction d = Direction::Up; !open && d.IsValid(); d.Next()) {
            HexCoor n;
            open = Adjacent(d, x, y, n) && retreatHex(n) &&
                   NearestCombatUnit(n.column, n.row, enemy, 2, -1, -1) == 2;
        }
        const Counter* first = nullptr;
        for (const Counter& counter : Stack(x, y))
            if (!first && CounterType(counter) == kUnitItem)
                first = &counter;
        const Item* organization = first ? first->CommandOrganization() : nullptr;
        if (open && organization) {
            HexCoor centre = FormationCentre(x, y, kRetreatRange, organization, 1);
            if (centre.IsNone())
                centre = FormationCentre(x, y, kRetreatRange, organization, 0);
            if (!centre.IsNone()) {
                const int here = HexDistance(x, y, centre.column, centre.row);
                DirectionSet toward;
                for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                    HexCoor n;
                    if (Adjacent(d, x, y, n) && retreatHex(n) && enemyDistance(n) > d0 &&
                        Stack(n.column, n.row).IsEmpty() &&
                        HexDistance(n.column, n.row, centre.column, centre.row) < here)
                        toward.Add(d);
                }
                const HexCoor chosen = ChooseRetreatHex(x, y, side, toward);
                if (!chosen.IsNone())
                    return chosen;
            }
        }
    }

    // Away from the enemy, preferring empty hexes no farther from friends.
    const int friends = NearestCombatUnit(x, y, side, kRetreatRange, x, y);
    DirectionSet near, other;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, x, y, n) || !retreatHex(n) || enemyDistance(n) <= d0)
            continue;
        if (Stack(n.column, n.row).IsEmpty() &&
            NearestCombatUnit(n.column, n.row, side, kRetreatRange, x, y) <= friends)
            near.Add(d);
        else
            other.Add(d);
    }
    HexCoor chosen = ChooseRetreatHex(x, y, side, near.IsEmpty() ? other : near);
    if (!chosen.IsNone())
        return chosen;

    // To the rear of the group's units.
    DirectionSet rear;
    for (int i = 0; i < count; ++i) {
        const ListNode<Counter>* node = indices[i] >= 1 ? Stack(x, y).GetAt(indices[i]) : nullptr;
        if (!node || CounterType(node->data) != kUnitItem)
            continue;
        const Counter& unit = node->data;
        const Direction back = unit.HasFlags(kRouted) ? unit.facing : unit.facing.Opposite();
        if (!back.IsValid())
            continue;
        rear.Add(back);
        rear.Add(back.Clockwise());
        rear.Add(back.Counterclockwise());
    }
    DirectionSet clear, onGuns;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!rear.Contains(d) || !Adjacent(d, x, y, n) || !retreatHex(n))
            continue;
        const int distance = enemyDistance(n);
        if (distance >= d0)
            clear.Add(d);
        else if (distance == 0)
            onGuns.Add(d);
    }
    return ChooseRetreatHex(x, y, side, clear.IsEmpty() ? onGuns : clear);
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
            if ((c == x && r == y) || HexDistance(x, y, c, r) > range)
                continue;
            const Item* formation = HexFormation(c, r, mode);
            if (!formation)
                continue;
            if (organization->Contains(formation) || (mode > 0 && formation->Contains(organization))) {
                columns += c;
                rows += r;
                ++found;
            }
        }
    }
    if (found == 0)
        return HexCoor();
    return HexCoor(static_cast<int32_t>(columns / found), static_cast<int32_t>(rows / found));
}

void Retreat::Leave(int* indices, int& count, int i)
{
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
            UseAmmo(side, GunAmmo(side) * (HasRule(kRuleAmmoPerGun) ? counter.strength : 1));
        }
        if (CounterType(counter) == kLeaderItem)
            LeaderLost(counter, x, y, kLeaderCaptured);
        Eliminate(x, y, &position, 1);
    }
    Leave(indices, count, i);
}

bool Retreat::ShedOneMan(int x, int y, int* indices, int& count, RandomChooser& chooser, TextString& names,
                         bool& eliminated)
{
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
        KillCounter(x, y, &unit);
        Leave(indices, count, chosen);
        eliminated = true;
    }
    return true;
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

    TextString trapped;
    int menLost = 0;
    RandomChooser chooser;
    for (int step = 0; step < steps && count > 0; ++step) {
        HexCoor next = RetreatHex(x, y, indices, count, false);
        if (HasRule(kRulePartialRetreats)) {
            bool eliminated = false;
            while (next.IsNone() && count > 0) {
                if (!ShedOneMan(x, y, indices, count, chooser, trapped, eliminated))
                    break;
                bool unitsLeft = false;
                for (int i = 0; i < count && !unitsLeft; ++i)
                    unitsLeft = CounterType(Stack(x, y).GetAt(indices[i])->data) == kUnitItem;
                if (unitsLeft)
                    ++menLost;
                next = RetreatHex(x, y, indices, count, false);
            }
            if (next.IsNone() && eliminated)
                ++menLost;
        }
        if (next.IsNone()) {
            if (InEnemyZoc(x, y, side)) {
                trapped = "";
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
        hex = next;
    }

    if (trapped.Length())
        report += TextString("Units that could not retreat out of ZOC and were eliminated:\n") + trapped;
    if (menLost) {
        std::ostringstream text;
        text << menLost << " lost due to overstacking or ZOC\n\n";
        report += TextString(text);
    }
    return report;
}
