/*
 * Chooses and resolves the computer side's fire, one shot per call. FireAI walks the current
 * order's scan hexes through FireAtScanHex. For each firing counter, that tries indirect fire,
 * then a nearby priority target through ChooseTarget, then a search of a square through
 * SearchSquare. TakeTarget or IndirectFire writes the choice into the report and the pending
 * fields. FireOk must follow FireAI; it resolves that record once, and only while the pending
 * flag, the battle serial and the firer's item still match. AutoFire stands apart: it scans the
 * whole map for the nearest counter of the side to move that may fire at one hex.
 */
#include "ai/AIFire.h"

#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <climits>

namespace
{

// Chances of indirect fire, in per cent, by day and at night.
constexpr int kDayIndirectParameter = 16;
// Both constants are keys passed to Parameter; the value Parameter returns is the per-cent chance
// that IndirectFire compares against.
constexpr int kNightIndirectParameter = 17;
// The short automatic defensive fire: guns reach this far, other units one hex.
constexpr int kShortGunReach = 4;
// Terrain at least this good for the defender makes a target worth less.
constexpr int kCoverModifier = -20;

} // namespace

AIFire::AIFire()
{
    TraceScope trace(1, "AIFire::AIFire");
}

AIFire::~AIFire()
{
    TraceScope trace(1, "AIFire::~AIFire");
}

// The scan key is XORed with the firing position, so firers at different positions of one scan hex
// give different seeds. TakeTarget and IndirectFire set _firingPosition before building their
// choosers, so the new position is already in the seed.
uint32_t AIFire::FireKey() const
{
    return ScanKey() ^ static_cast<uint32_t>(_firingPosition);
}

// A counter without an item reaches 0, or 1 when halved. Halving is longest / 2 + 1, so a range of
// 5 gives 3. In the defensive fire phase, when the side to move is under manual control and IsSide
// holds, the side's auto-fire level overrides `half`. Level 0 gives 4 hexes for guns and 1 for
// other counters, level 1 gives the halved range, and any other level gives the full range.
int AIFire::Reach(const Counter& firer, bool half) const
{
    const int longest = firer.item ? MaxRange(firer.item->Weapon()) : 0;
    const int side = SideToMove();
    if (CurrentPhase() == DefensiveFirePhase && AIMode(side) == kManual && IsSide(side)) {
        const bool gun = IsGunType(firer);
        // The guns key and the other-units key are each offset by the side number, so each side
        // has its own pair of settings.
        const int level = AutoFireLevel((gun ? kAutoFireGuns0 : kAutoFireOther0) + side);
        if (level == 0)
            return gun ? kShortGunReach : 1;
        return level == 1 ? longest / 2 + 1 : longest;
    }
    return half ? longest / 2 + 1 : longest;
}

// A lower number is a more attractive target, because BestTarget keeps the lowest. The tests run
// in order, so an attacking counter scores 2 whatever its type, and a gun at range 1 is judged
// before cavalry. A gun farther away only reaches the last test. Cover, meaning a modifier of -20
// or less, moves each class back; for example a column goes from 4 to 7. A counter that matches no
// test scores 0, which means it is not a target.
int AIFire::TargetPriority(const Counter& counter, int range, int terrain)
{
    const bool covered = terrain <= kCoverModifier;
    if (counter.HasFlags(kAttacking))
        return 2;
    if (IsGunType(counter) && range == 1)
        return covered ? 5 : 3;
    if (IsMountedCavalry(counter))
        return covered ? 5 : 3;
    if (IsColumn(counter))
        return covered ? 7 : 4;
    if (IsInLine(counter))
        return covered ? 8 : 5;
    if (IsGunType(counter))
        return covered ? 9 : 6;
    return 0;
}

HexCoor AIFire::BestTarget(const Counter& firer, int range) const
{
    const HexCoor from = ScanHex();
    HexCoor found;
    if (from.IsNone())
        return found;
    const int enemy = OtherSide(SideToMove());
    int c0, c1, r0, r1;
    // ClampBox gives the box around the firer; the distance test below keeps only the ring at
    // exactly `range`.
    ClampBox(from.column, from.row, range, c0, c1, r0, r1);
    int best = INT_MAX;
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            // A hex counts only if it lies where IsFacing accepts the firer's facing, sits at
            // exactly `range`, and has an enemy counter on top.
            if (!IsFacing(from.column, from.row, firer.facing, c, r) ||
                HexDistance(from.column, from.row, c, r) != range || TopUnitSide(c, r) != enemy)
                continue;
            const int terrain = _pdata.TerrainCombatModifier(Terrain(c, r));
            for (const Counter& counter : Stack(c, r)) {
                // Leaders and supply items are never priority targets; they can still be hit
                // through FireWorth and TakeTarget.
                if (IsLeaderType(counter) || CounterType(counter) == kSupplyItem)
                    continue;
                const int priority = TargetPriority(counter, range, terrain);
                if (priority == 0)
                    continue;
                if (_loglevel >= 4)
                    logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "AIFire::BestTarget",
                          "Prio %d (%d): %d/%d -> %d/%d", priority, terrain, from.column, from.row, c, r);
                // Because the comparison is strict, ties go to the first counter found in
                // column-then-row scan order.
                if (priority < best) {
                    best = priority;
                    found = HexCoor(c, r);
                }
            }
        }
    }
    if (!found.IsNone() && _loglevel >= 4)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "AIFire::BestTarget",
              "=> Prio %d: %d/%d -> %d/%d", best, from.column, from.row, found.column, found.row);
    return found;
}

// Against a firer that is not a gun, a gunboat returns -1; TakeTarget skips it and FireWorth's
// weight test drops it. For a supply item, the casualty figure from FireLoss is quartered with
// integer division, so 7 becomes 1.
int AIFire::ExpectedLoss(const Counter& firer, const Counter& target, HexCoor from, HexCoor at, int d) const
{
    const int32_t type = CounterType(target);
    if (type == kGunboatItem && !IsGunType(firer))
        return -1;
    int loss = _pdata.FireLoss(FireValue(firer, target, from.column, from.row, d, at.column, at.row), true);
    if (type == kSupplyItem)
        loss /= 4;
    return loss;
}

// Only counters that would lose at least the firer's opportunity weight count, and the result is
// the largest such loss. With weight 2 and losses 1, 3 and 2, the result is 3; with weight 4 it is
// 0. A hex without an enemy on top is worth 0 before any loss is computed.
int AIFire::FireWorth(const Counter& firer, HexCoor from, HexCoor at, int d) const
{
    if (TopUnitSide(at.column, at.row) != OtherSide(SideToMove()))
        return 0;
    const int32_t weight = OpportunityFireWeight(firer);
    int best = 0;
    for (const Counter& target : Stack(at.column, at.row)) {
        if (IsLeaderType(target) || target.HasFlags(kUncrewed))
            continue;
        const int loss = ExpectedLoss(firer, target, from, at, d);
        if (loss >= weight && loss > best)
            best = loss;
    }
    return best;
}

// Asks the fire rules about the single counter at `position` of the scan hex. The position goes by
// address as a one-element selection; it is a by-value parameter, so anything CheckFireI writes to
// it stays local.
bool AIFire::MayFire(int position, HexCoor at)
{
    const HexCoor from = ScanHex();
    return CheckFireI(from.column, from.row, at.column, at.row, &position, 1, false, false);
}

// Replaces the report rather than appending to it. TakeTarget and IndirectFire append their target
// lines afterwards. Under fog of war for the side to move, the firer's name is left out.
void AIFire::Announce(const Counter& firer)
{
    const HexCoor from = ScanHex();
    _fireReport = "Firing unit";
    _fireReport += AtHexText(from.column, from.row);
    _fireReport += "\n";
    if (!IsFOW(SideToMove())) {
        _fireReport += "    ";
        _fireReport += firer.Name();
        _fireReport += "\n";
    }
}

void AIFire::TakeTarget(const Counter& firer, int position, HexCoor at)
{
    const HexCoor from = ScanHex();
    _firingPosition = position;
    _firingHex = from;
    _targetHex = at;
    Announce(firer);

    // The seed is built after _firingPosition is set, so it includes this firer's position.
    RandomChooser chooser(FireKey());
    const int d = HexDistance(from.column, from.row, at.column, at.row);
    const Counter* chosen = nullptr;
    int chosenPosition = 0;
    // Starting at -1 lets a counter whose loss is 0 still be chosen; only the -1 from ExpectedLoss
    // is excluded.
    int best = -1;
    int place = 0;
    for (const Counter& target : Stack(at.column, at.row)) {
        if (IsLeaderType(target))
            continue;
        // `place` is counted after leaders are skipped but before uncrewed counters are, so the
        // target position numbers the hex's non-leader counters.
        ++place;
        if (target.HasFlags(kUncrewed))
            continue;
        const int loss = ExpectedLoss(firer, target, from, at, d);
        if (loss < 0)
            continue;
        // A strictly higher loss is reported to the chooser through TakeBetter and taken. On an
        // equal loss, TakeEqual decides whether the counter replaces the current choice. A lower
        // loss is skipped.
        if (loss > best) {
            best = loss;
            chooser.TakeBetter();
        } else if (loss != best || !chooser.TakeEqual()) {
            continue;
        }
        chosen = &target;
        chosenPosition = place;
    }
    _targetPosition = chosenPosition;
    _fireReport += "Target unit";
    _fireReport += AtHexText(at.column, at.row);
    _fireReport += "\n";
    if (chosen && !IsFOW(SideToMove())) {
        _fireReport += "    ";
        _fireReport += chosen->Name();
    }
    _firerPlace = static_cast<int>(firer.position.Value());
    _targetPlace = chosen ? static_cast<int>(chosen->position.Value()) : static_cast<int>(Direction::None);
    fireFromHex = from;
    fireFromPlace = firer.position;
    fireAtHex = at;
    fireAtPlace = chosen ? chosen->position : Direction(Direction::None);
    // FireOk resolves this record only while the flag is set, the battle serial still matches, and
    // the same item stands at the firing position.
    _firePending = true;
    _fireSerial = BattleSerial();
    _firerItem = firer.item;
}

// The square has a half-width of the firer's reach around `centre`. When `centre` is the firer's
// own hex and the firer is not a gunboat, only the half it faces is kept. For example, facing Up
// keeps rows up to the centre's row. A facing outside the six directions searches nothing. The
// loss is judged at the distance from the firer, not from `centre`.
bool AIFire::SearchSquare(const Counter& firer, int position, HexCoor centre, bool half, HexCoor& found)
{
    const HexCoor from = ScanHex();
    const int reach = Reach(firer, half);
    int c0 = centre.column - reach, c1 = centre.column + reach;
    int r0 = centre.row - reach, r1 = centre.row + reach;
    if (centre == from && CounterType(firer) != kGunboatItem) {
        // Only the half of the square that the firer faces, its own row or
        // column included.
        switch (firer.facing.Value()) {
        case Direction::Up:
            r1 = centre.row;
            break;
        case Direction::Down:
            r0 = centre.row;
            break;
        case Direction::UpRight:
        case Direction::DownRight:
            c0 = centre.column;
            break;
        case Direction::UpLeft:
        case Direction::DownLeft:
            c1 = centre.column;
            break;
        default:
            return false;
        }
    }
    // Clamping comes after the halving, so a square at the map edge keeps its facing half.
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, Width() - 1);
    r1 = std::min(r1, Height() - 1);
    int best = 0;
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            if (HexDistance(centre.column, centre.row, c, r) > reach)
                continue;
            const HexCoor at(c, r);
            const int worth = FireWorth(firer, from, at, HexDistance(from.column, from.row, c, r));
            // MayFire is asked only for a hex that beats the best worth so far. Ties therefore
            // keep the first hex in scan order, and `found` is written only when a better hex
            // passes.
            if (worth > best && MayFire(position, at)) {
                best = worth;
                found = at;
            }
        }
    }
    return best > 0;
}

bool AIFire::ChooseTarget(const Counter& firer, int position, HexCoor centre, bool half)
{
    const HexCoor from = ScanHex();
    // First step: the best priority target at range 1; range 2 is tried only when the first search
    // finds none and the firer's full reach is at least 2.
    HexCoor at = BestTarget(firer, 1);
    if (at.IsNone() && Reach(firer, false) >= 2)
        at = BestTarget(firer, 2);
    if (!at.IsNone() &&
        FireWorth(firer, from, at, HexDistance(from.column, from.row, at.column, at.row)) > 0 &&
        MayFire(position, at)) {
        TakeTarget(firer, position, at);
        return true;
    }
    // Second step: a hex beside the firer, in the directions that IsSameOrNext accepts for its
    // facing. Adjacent overwrites `at` with the neighbour, so whatever the first step found is
    // replaced.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        if (!firer.facing.IsSameOrNext(d) || !Adjacent(d, from.column, from.row, at))
            continue;
        if (FireWorth(firer, from, at, 1) > 0 && MayFire(position, at)) {
            TakeTarget(firer, position, at);
            return true;
        }
    }
    // Last step: the square search, which overwrites `at` only when it succeeds.
    if (SearchSquare(firer, position, centre, half, at)) {
        TakeTarget(firer, position, at);
        return true;
    }
    return false;
}

bool AIFire::IndirectFire(const Counter& firer, int position)
{
    const int side = SideToMove();
    // Manual defensive fire never uses indirect fire; nor does a counter that has fired or is low
    // on or out of ammunition.
    if (CurrentPhase() == DefensiveFirePhase && AIMode(side) == kManual)
        return false;
    if (firer.HasFlags(kFired | kLowAmmo | kNoAmmo))
        return false;
    const int chance = Parameter(IsNight() ? kNightIndirectParameter : kDayIndirectParameter);
    // With a parameter value of 25, fire goes ahead only when RandomFraction is below 0.25.
    if (!(RandomFraction() < chance / 100.0))
        return false;
    const HexCoor from = ScanHex();
    _firingPosition = position;
    Announce(firer);
    // FireAtScanHex calls this only after CanFireIndirect has accepted the firer's item.
    const int longest = MaxRange(firer.item->Weapon());
    const int enemy = OtherSide(side);
    RandomChooser chooser(FireKey());
    HexCoor at;
    int c0, c1, r0, r1;
    ClampBox(from.column, from.row, longest, c0, c1, r0, r1);
    // Every enemy-topped hex within the longest range that CanFire accepts, with its indirect
    // argument set to true, is offered to the chooser with TakeEqual. No hex is preferred by worth
    // or priority.
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            if (HexDistance(from.column, from.row, c, r) <= longest && TopUnitSide(c, r) == enemy &&
                CanFire(firer, from.column, from.row, c, r, true, false) && chooser.TakeEqual())
                at = HexCoor(c, r);
    if (at.IsNone())
        return false;
    // ScatterTarget may move the aim point before it is recorded.
    ScatterTarget(at);
    _firingHex = from;
    _targetHex = at;
    // A target position of 0 is what makes FireOk resolve the record as indirect fire.
    _targetPosition = 0;
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_INFO, 0, __FILE__, __LINE__, "AIFire::FireAI", "firing indirect fire");
    _fireReport += "firing indirect fire\n";
    _firerPlace = static_cast<int>(firer.position.Value());
    _targetPlace = Direction::None;
    fireFromHex = from;
    fireFromPlace = firer.position;
    fireAtHex = at;
    fireAtPlace = Direction::None;
    _firePending = true;
    _fireSerial = BattleSerial();
    _firerItem = firer.item;
    return true;
}

AIFire::ScanResult AIFire::FireAtScanHex(const Order& order, bool offensive, bool gunsOnly)
{
    const HexCoor from = ScanHex();
    const Item* organization = order.organization;
    // Nothing fires from a hex without an organisation, or from a hex the side to move does not
    // hold on top.
    if (!organization || TopUnitSide(from.column, from.row) != SideToMove())
        return ScanResult::kNone;
    if (offensive && TryMelee(organization, false)) {
        // An organisation that can melee keeps its fire for the melee.
        ClearMelee();
        return ScanResult::kSkipOrder;
    }
    int position = 0;
    for (ListNode<Counter>* node = Stack(from.column, from.row).Head(); node; node = node->next) {
        // Positions are 1-based and count every counter of the stack, including those of other
        // organisations.
        ++position;
        const Counter firer = node->data;
        if (!BelongsTo(firer, organization))
            continue;
        // In the offensive search restricted to guns, a gun is skipped when OrderOf finds an order
        // for it whose priority is not 0.
        if (offensive && gunsOnly) {
            Order own;
            if (!IsGunType(firer) || (OrderOf(firer, own) && own.priority != 0))
                continue;
        }
        if (!CanFireAdjacent(firer))
            continue;
        // Indirect fire is tried only outside the offensive phases.
        if (!offensive && CanFireIndirect(firer.item) && IndirectFire(firer, position))
            return ScanResult::kFired;
        // With an objective, the square is searched around it; without one, and only in the
        // defensive fire phase for a counter not fired on, it is searched around the firer itself.
        // Both searches use half reach.
        if (!order.objective.IsNone()) {
            if (ChooseTarget(firer, position, order.objective, true))
                return ScanResult::kFired;
        } else if (CurrentPhase() == DefensiveFirePhase && !firer.HasFlags(kFiredOn)) {
            if (ChooseTarget(firer, position, from, true))
                return ScanResult::kFired;
        }
        HexCoor at;
        // Finally, by day only, the firer's own surroundings are searched at full reach.
        if (!IsNight() && SearchSquare(firer, position, from, false, at)) {
            TakeTarget(firer, position, at);
            return ScanResult::kFired;
        }
    }
    return ScanResult::kNone;
}

TextString AIFire::FireAI(TextString& text, HexCoor& from, HexCoor& to, int& position, bool gunsOnly)
{
    TraceScope trace(1, "AIFire::FireAI");
    ProfileScope profile(Profiling(), ProfileEntry::FireChoice);
    text = "";
    from = to = HexCoor();
    position = 0;
    // Clearing the flag first means that a FireOk after a call that found no fire resolves
    // nothing.
    _firePending = false;
    // The test relies on the ordering of the phase values: every phase from OffensiveFirePhase on
    // counts as offensive.
    const bool offensive = CurrentPhase() >= OffensiveFirePhase;
    while (const Order* order = CurrentOrder()) {
        bool nextOrder = false;
        // On a shot, the scan hex is not advanced, so the next call tries the same hex again and
        // its other counters get their turn.
        while (!nextOrder && !ScanHex().IsNone()) {
            switch (FireAtScanHex(*order, offensive, gunsOnly)) {
            case ScanResult::kFired:
                text = _fireReport;
                from = _firingHex;
                to = _targetHex;
                position = _firingPosition;
                return text;
            case ScanResult::kSkipOrder:
                nextOrder = true;
                break;
            case ScanResult::kNone:
                NextScanHex();
                break;
            }
        }
        NextOrder();
    }
    // Round again from the first order on the next call.
    SetCurrentPosition(1);
    StartScan();
    return text;
}

TextString AIFire::FireOk(TextString& text, HexCoor& from, HexCoor& to, TextString& ammoReport)
{
    TraceScope trace(1, "AIFire::FireOk");
    text = "";
    from = to = HexCoor();
    // The flag is cleared before the remaining checks, so a record that fails them is dropped
    // rather than retried.
    if (!_firePending || _fireSerial != BattleSerial())
        return text;
    _firePending = false;
    const HexCoor a = _firingHex, h = _targetHex;
    List<Counter>& stack = Stack(a.column, a.row);
    const int count = stack.Length();
    // The firing position must still lie within the stack and the hex must still be the mover's,
    // because units may have moved or fallen since FireAI chose.
    if (_firingPosition < 1 || _firingPosition > count || TopUnitSide(a.column, a.row) != SideToMove())
        return text;
    Counter& firer = stack.GetAt(_firingPosition)->data;
    if (firer.item != _firerItem)
        return text;
    int position = _firingPosition;
    // A target position of 0 marks indirect fire: only the target hex being on the map and the
    // firing unit's own state are checked, and the shot is resolved with the single chosen firer.
    if (_targetPosition == 0) {
        if (!OnMap(h.column, h.row) || !CheckFiringUnit(firer, a.column, a.row, false, false))
            return text;
        text = ResolveIndirectFire(a.column, a.row, h.column, h.row, &position, 1, ammoReport);
    } else {
        if (TopUnitSide(h.column, h.row) != OtherSide(SideToMove()) ||
            !CanFire(firer, a.column, a.row, h.column, h.row, false, false))
            return text;
        int firers[kMaxSelection];
        int n = 0;
        firers[n++] = position;
        int p = 0;
        // The chosen firer comes first, and every other counter of the hex that can fire at the
        // target joins, up to kMaxSelection. For example, with the chosen counter at 2 and
        // counters 1 and 4 also able to fire, the selection is {2, 1, 4}.
        for (ListNode<Counter>* node = stack.Head(); node && n < kMaxSelection; node = node->next) {
            ++p;
            if (p != position && CanFire(node->data, a.column, a.row, h.column, h.row, false, false))
                firers[n++] = p;
        }
        text = Fire(a.column, a.row, h.column, h.row, firers, n, _targetPosition, ammoReport);
    }
    from = a;
    to = h;
    return text;
}

TextString AIFire::AutoFire(TextString& text, HexCoor& from, int& position, int c, int r)
{
    TraceScope trace(1, "AIFire::AutoFire");
    text = "";
    from = HexCoor();
    position = 0;
    const int side = SideToMove();
    RandomChooser chooser(FireKey());
    int nearest = INT_MAX;
    const Counter* chosen = nullptr;
    // The whole map is scanned, not just an order area. Counters that have already fired are
    // skipped, and the nearest able counter wins, with ties settled by the chooser.
    for (int x = 0; x < Width(); ++x) {
        for (int y = 0; y < Height(); ++y) {
            if (TopUnitSide(x, y) != side)
                continue;
            int p = 0;
            for (const Counter& counter : Stack(x, y)) {
                ++p;
                int selected = p;
                // `selected` is a per-counter copy because CheckFireI takes the selection by
                // address.
                if (counter.HasFlags(kFired) || !CheckFireI(x, y, c, r, &selected, 1, false, false))
                    continue;
                const int d = HexDistance(x, y, c, r);
                if (d < nearest) {
                    nearest = d;
                    chooser.TakeBetter();
                } else if (d != nearest || !chooser.TakeEqual()) {
                    continue;
                }
                chosen = &counter;
                from = HexCoor(x, y);
                position = p;
            }
        }
    }
    if (!chosen)
        return text;
    text = "Auto-fire from ";
    if (!IsFOW(side))
        text += chosen->Name();
    text += AtHexText(from.column, from.row);
    text += "\n";
    return text;
}
