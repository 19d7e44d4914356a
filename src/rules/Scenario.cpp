/*
 * Drives a scenario through loading and through its phases. New, Read and Clear reset the stack
 * cursor and any pending melee before the units layer acts. New then sets the weather, command,
 * scheduled gun ammunition, arrivals and releases. NewPhase appends the between-phase reports for
 * the phase just entered, and the Movement Phase falls through into the spotting and fixed-unit
 * release it shares with the Defensive Fire Phase. The stack cursor steps through the map column
 * by column to the next hex where the side to move can act, and it saves and restores a melee
 * being composed around its probes. The remaining methods serve scoring and the map view:
 * objective points, titles, force centres, formation boxes and script positions.
 */
#include "rules/Scenario.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{

// Script entries dated before this never count; later than every battle, the
// answer when no later entry exists.
const Date kFirstScriptDate(1861, 1, 1, 12, 0);
const Date kNoNextScriptDate(1870, 1, 1, 12, 0);

// Entries of a script list that name the formation or one above it, whose
// target is set and whose date counts.
bool GuidesFormation(const AIScript& candidate, const AIScript& entry)
{
    return candidate.formation && candidate.formation->Contains(entry.formation) && !candidate.target.IsNone() &&
           !(candidate.date < kFirstScriptDate);
}

// A counter that is building breastworks (not digging a trench).
bool BuildsBreastworks(const Counter& counter)
{
    return counter.HasFlags(kWorks) && !counter.HasFlags(kColumn);
}

bool DigsTrench(const Counter& counter)
{
    // FieldWorks clears both kWorks and kColumn when the trench is finished.
    return counter.HasFlags(kWorks) && counter.HasFlags(kColumn);
}

} // namespace

Scenario::Scenario()
{
    TraceScope trace(1, "Scenario::Scenario");
}

Scenario::~Scenario()
{
    TraceScope trace(1, "Scenario::~Scenario");
}

// With the cursor at none, the next NextStack or PrevStack starts again from a corner of the map.
void Scenario::ResetCursor()
{
    _stack_cursor = HexCoor();
    _mine_hex = HexCoor();
}

// ---- Starting, reading and clearing ----

bool Scenario::New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
                   List<HexCoor>& hexes)
{
    TraceScope trace(1, "Scenario::New");
    ResetCursor();
    ClearMelee();
    // The outputs are emptied first, so a failed load leaves an empty report and empty lists.
    report = TextString();
    arrivals.Clear();
    released.Clear();
    hexes.Clear();
    if (!Units::New(in))
        return false;
    InitialWeather();
    CommandUpdate();
    TakeScheduledGunAmmo();
    report = ArriveReinforcements(arrivals);
    report += ReleaseUnits(released, hexes);
    UpdateAll();
    report += ReleaseFixedUnits(hexes);
    return true;
}

// Guns still to come draw their ammunition from the side's store at the start.
void Scenario::TakeScheduledGunAmmo()
{
    // Each scheduled gun takes GunResupply once, or times its strength under the ammo-per-gun
    // rule. The arithmetic is done in 64 bits and held between 0 and the int32 maximum, so a large
    // draw empties the store instead of wrapping. Example: a store of 500, resupply 40 and
    // strength 4 per gun leave 340.
    const bool perGun = HasRule(kRuleAmmoPerGun);
    for (const Scheduled& group : ScheduledGroups()) {
        for (const Counter& counter : group.counters) {
            if (!IsGunType(counter))
                continue;
            const int side = CounterSide(counter);
            const int64_t amount = static_cast<int64_t>(_pdata.GunResupply(side)) * (perGun ? counter.strength : 1);
            const int64_t left = std::max<int64_t>(static_cast<int64_t>(Ammo(side)) - amount, 0);
            SetAmmo(side, static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max())));
        }
    }
}

bool Scenario::Read(std::istream& in, bool upgrade)
{
    TraceScope trace(1, "Scenario::Read");
    ResetCursor();
    ClearMelee();
    return Units::Read(in, upgrade);
}

void Scenario::Clear()
{
    TraceScope trace(1, "Scenario::Clear");
    ResetCursor();
    ClearMelee();
    Units::Clear();
}

// ---- Phases ----

TextString Scenario::NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                              List<Arrival>& arrivals, List<int32_t>& released)
{
    TraceScope trace(1, "Scenario::NewPhase");
    ProfileScope profile(Profiling(), ProfileEntry::BetweenPhases);
    // routHexes is cleared so it holds only the hexes passed in this phase's rout movement.
    routHexes.Clear();
    report = Units::NewPhase(arrivals, released, hexes);
    TextString scratch;
    switch (CurrentPhase()) {
    case MovementPhase:
        // Weather changes only in the first side's Movement Phase.
        if (SideToMove() == _pdata.FirstSide())
            UpdateWeather();
        ClearMelee();
        if (HasRule(kRuleIsolation))
            report += IsolationCheck(scratch, hexes);
        report += CommandCheck(scratch, hexes);
        report += RallyCheck(hexes);
        report += RestUnits(hexes);
        report += RoutCheck(hexes);
        report += ResupplyCheck(scratch, hexes);
        report += ReplaceLeaders(scratch, hexes, SideToMove());
        report += FieldWorks(hexes);
        report += RepairBridges(hexes);
        // Movement comes after the rout check, so counters that failed it this phase flee now.
        RoutMovement(hexes, routHexes);
        // The Movement Phase also does the Defensive Fire Phase's spotting and fixed-unit release.
        [[fallthrough]];
    case DefensiveFirePhase:
        NewPhaseSpotting(hexes);
        report += ReleaseFixedUnits(hexes);
        break;
    case OffensiveFirePhase:
        report += DisruptionCheck(hexes);
        break;
    default:
        break;
    }
    return report;
}

bool Scenario::NextPhase()
{
    TraceScope trace(1, "Scenario::NextPhase");
    ResetCursor();
    // The phase advances by the day or night turn length in minutes, depending on the current
    // daylight.
    const int minutes = IsDaylight() ? _pdata.DayTurn() : _pdata.NightTurn();
    return Next(_pdata.FirstSide(), minutes);
}

// ---- Weather ----

void Scenario::InitialWeather()
{
    const int n = _pdata.WeatherCount();
    int index = 0;
    // Records are numbered from 1. The index stops at the last record whose date has come, or
    // stays 0 when none has; with records 1 and 2 due and 3 not yet, it is 2.
    while (index < n && _pdata.WeatherDate(index + 1) <= GetDate())
        ++index;
    SetWeather(index);
}

// One roll for every later record, due or not; the twister gives the same
// number until it is seeded again, so every record's chance meets that number.
void Scenario::UpdateWeather()
{
    const int n = _pdata.WeatherCount();
    int32_t index = Weather();
    // The search starts after the current record, or at 1 when the index is negative. Each later
    // due record that succeeds replaces the one before it, so the highest successful index is
    // kept.
    for (int i = std::max<int32_t>(index, 0) + 1; i <= n; ++i) {
        const int roll = RollDie(100, true);
        if (_pdata.WeatherDate(i) <= GetDate() && roll <= _pdata.WeatherChance(i))
            index = i;
    }
    SetWeather(index);
}

// ---- Field works and bridges ----

TextString Scenario::FieldWorks(List<HexCoor>& hexes)
{
    TraceScope trace(2, "Scenario::FieldWorks");
    TextString breastworks;
    TextString trenches;
    // Max stacking / 3 is taken in whole men like the other stacking fractions;
    // below 3 no breastworks can be built and no draw is made.
    const int third = _pdata.MaxStacking() / 3;
    const double building = _pdata.BreastworksBuilding() / 100.0;
    ForSideHexes(SideToMove(), [&](int c, int r) {
        List<Counter>& stack = Stack(c, r);
        bool built = false;
        // Each facing direction is tried on its own. Only counters building breastworks and facing
        // that way add their effective strength, and only they stop working when the breastworks
        // are built.
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            int64_t sum = 0;
            for (const Counter& counter : stack)
                if (BuildsBreastworks(counter) && counter.facing == d)
                    sum += EffectiveStrength(counter);
            if (sum == 0 || third <= 0)
                continue;
            // Example: a maximum stacking of 3000 gives a third of 1000; with 20% building, 500
            // men give a 0.1 chance. A sum of 5000 or more makes p at least 1.
            const double p = building * (static_cast<double>(sum) / third);
            if (RandomFraction() > p)
                continue;
            DirectionSet side;
            side.Add(d);
            AddBreastworks(c, r, side);
            for (Counter& counter : stack)
                if (BuildsBreastworks(counter) && counter.facing == d)
                    counter.ClearFlags(kWorks);
            breastworks += "    ";
            breastworks += AtHexText(c, r);
            breastworks += "\n";
            built = true;
        }
        bool dug = false;
        // Trenches progress only in a hex where no breastworks were built during this call.
        if (!built) {
            int64_t sum = 0;
            for (const Counter& counter : stack)
                if (DigsTrench(counter))
                    sum += (static_cast<int64_t>(EffectiveStrength(counter)) + 99) / 100;
            if (sum != 0) {
                dug = true;
                // The running value is held at the int32 maximum. On completion the diggers stop,
                // and the value goes back to 0 for any later trench.
                const int64_t value = std::min<int64_t>(TrenchValue(c, r) + sum, std::numeric_limits<int32_t>::max());
                SetTrenchValue(c, r, static_cast<int32_t>(value));
                if (value >= _pdata.TrenchConstruction()) {
                    AddHexFlags(c, r, kHexTrench);
                    for (Counter& counter : stack)
                        if (DigsTrench(counter))
                            counter.ClearFlags(kWorks | kColumn);
                    SetTrenchValue(c, r, 0);
                    trenches += "    ";
                    trenches += AtHexText(c, r);
                    trenches += "\n";
                }
            }
        }
        if (built || dug)
            hexes.Add(HexCoor(c, r));
    });
    TextString text;
    if (breastworks.Length() != 0)
        text += TextString("**** Units constructed breastworks ****\n") + breastworks;
    if (trenches.Length() != 0)
        text += TextString("**** Hexes with new trenches ****\n") + trenches;
    return text;
}

TextString Scenario::RepairBridges(List<HexCoor>& hexes)
{
    TraceScope trace(2, "Scenario::RepairBridges");
    TextString lines;
    const int side = SideToMove();
    ForSideHexes(side, [&](int c, int r) {
        for (Counter& counter : Stack(c, r)) {
            if (!counter.HasFlags(kRepairing))
                continue;
            HexCoor n;
            // A counter with no valid facing, or facing off the map, stops repairing, and its hex
            // is redrawn.
            if (!counter.facing.IsValid() || !Adjacent(counter.facing, c, r, n) || !OnGrids(n.column, n.row)) {
                counter.ClearFlags(kRepairing);
                hexes.Add(HexCoor(c, r));
                continue;
            }
            // A routed or disrupted counter, or a bridge hex held by the enemy, skips this phase
            // but keeps the kRepairing flag.
            if (counter.HasFlags(kRouted | kDisrupted) || TopUnitSide(n.column, n.row) == OtherSide(side))
                continue;
            // Example: strength 250 at 10% repair adds 25. A repair always adds at least 1.
            const int64_t amount =
                std::max<int64_t>(static_cast<int64_t>(counter.strength) * _pdata.BridgeRepair() / 100, 1);
            Bridge bridge = BridgeAt(n.column, n.row);
            const int64_t value = bridge.value + amount;
            // The value is capped at BridgeMaximum, and reaching it ends the repair. Every repair
            // is listed, and the bridge hex is redrawn each time.
            if (value >= _pdata.BridgeMaximum()) {
                bridge.value = _pdata.BridgeMaximum();
                counter.ClearFlags(kRepairing);
                hexes.Add(HexCoor(c, r));
            } else {
                bridge.value = static_cast<int32_t>(value);
            }
            SetBridge(n.column, n.row, bridge);
            lines += "    ";
            lines += counter.Name();
            lines += AtHexText(c, r);
            lines += "\n";
            hexes.Add(n);
        }
    });
    if (lines.Length() == 0)
        return lines;
    return TextString("**** Units repairing bridges ****\n") + lines;
}

// ---- Objectives and titles ----

int Scenario::ObjectivePoints() const
{
    // Points are scored from the first side's view: positive values favour it and negative values
    // favour the other side. The 64-bit total is clamped into the int range.
    const int s = _pdata.FirstSide();
    const int e = OtherSide(s);
    int64_t points = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (!OnGrids(c, r))
                continue;
            const Objective& objective = ObjectiveAt(c, r);
            if (objective.holder == kNoObjective)
                continue;
            points += ObjectiveValue(objective, s, e);
        }
    }
    return static_cast<int>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX));
}

int64_t Scenario::ObjectiveValue(const Objective& objective, int s, int e) const
{
    // For an objective with numeric text, a negative fixed value swings both ways. v = -4 gives +3
    // when the first side holds it and -3 when the enemy does. A value of 0 or more counts only
    // for the first side.
    if (IsInteger(objective.text.Text())) {
        const int64_t v = objective.fixed[s];
        if (v < 0) {
            if (objective.holder == s)
                return -1 - v;
            if (objective.holder == e)
                return 1 + v;
            return 0;
        }
        return objective.holder == s ? v : 0;
    }
    const int64_t vs = objective.fixed[s];
    const int64_t ve = objective.fixed[e];
    // The two-value form sums every turn up to the current one, using the holders SetSides
    // recorded. The first side's turns add and the enemy's turns subtract. It scores 0 when both
    // fixed values are below 1 and at least one is negative.
    if (objective.form == Objective::kTwoValues) {
        if (vs < 1 && ve < 1 && (vs < 0 || ve < 0))
            return 0;
        int64_t sum = 0;
        for (int t = 1; t <= Turn(); ++t) {
            const int32_t holder = objective.TurnHolder(t);
            if (holder == s)
                sum += objective.Value(t, s);
            else if (holder == e)
                sum -= objective.Value(t, e);
        }
        return sum;
    }
    // The one-value form with both fixed values zero pays the current turn's value, and only when
    // the first side holds the objective.
    if (objective.form == Objective::kOneValue && vs == 0 && ve == 0 && objective.holder == s)
        return objective.Value(Turn(), s);
    return 0;
}

void Scenario::SetSides()
{
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (!OnGrids(c, r))
                continue;
            Objective& objective = ObjectiveAt(c, r);
            // Records the current holder for this turn, which ObjectiveValue reads back turn by
            // turn. Flagged objectives record nothing.
            if (objective.holder != kNoObjective && !objective.flag)
                objective.SetTurnHolder(Turn(), objective.holder);
        }
    }
}

TextString Scenario::Title() const
{
    TextString title = Units::Title();
    title += ", ";
    const bool poor = _pdata.PoorWeather();
    // Poor weather replaces only the Dawn and Dusk labels; day and night keep theirs.
    if (IsDawn())
        title += poor ? "Poor Weather (visibility = " : "Dawn (visibility = ";
    else if (IsDusk())
        title += poor ? "Poor Weather (visibility = " : "Dusk (visibility = ";
    else
        title += IsDay() ? "Day (visibility = " : "Night (visibility = ";
    const int visibility = MaxVisibility();
    title += TextString(std::to_string(visibility).c_str());
    title += visibility == 1 ? " hex)" : " hexes)";
    if (Weather() != 0) {
        title += " (";
        title += _pdata.WeatherName(Weather());
        title += ")";
    }
    return title;
}

TextString Scenario::Caption() const
{
    // Falls back to the scenario data's title when no battle title is set.
    return BattleTitle().Length() != 0 ? BattleTitle() : _pdata.Title();
}

void Scenario::TallyStrength()
{
    UpdateOrganizations(_pdata.StrengthPoint());
}

// ---- The stack cursor ----

HexCoor Scenario::NextStack(bool moveMode)
{
    TraceScope trace(2, "Scenario::NextStack");
    return WalkStacks(moveMode, true);
}

HexCoor Scenario::PrevStack(bool moveMode)
{
    TraceScope trace(2, "Scenario::PrevStack");
    return WalkStacks(moveMode, false);
}

// Steps move down a column and then to the next column. Past either end the cursor becomes none,
// which ends the search without wrapping round. A cursor that is none or off the map restarts at
// the first or last hex, and an empty map gives none.
HexCoor Scenario::WalkStacks(bool moveMode, bool forward)
{
    const int w = Width();
    const int h = Height();
    const auto step = [&] {
        HexCoor& at = _stack_cursor;
        if (forward) {
            if (++at.row >= h) {
                at.row = 0;
                if (++at.column >= w)
                    at = HexCoor();
            }
        } else {
            if (--at.row < 0) {
                at.row = h - 1;
                if (--at.column < 0)
                    at = HexCoor();
            }
        }
    };
    if (_stack_cursor.IsNone() || !OnGrids(_stack_cursor.column, _stack_cursor.row))
        _stack_cursor = forward ? HexCoor(0, 0) : HexCoor(w - 1, h - 1);
    else
        step();
    if (w <= 0 || h <= 0)
        _stack_cursor = HexCoor();
    // A melee the player is composing survives the tries of the Melee Phase.
    const PendingMelee kept = SaveMelee();
    while (!_stack_cursor.IsNone()) {
        if (TopUnitSide(_stack_cursor.column, _stack_cursor.row) == SideToMove() &&
            CanAct(_stack_cursor.column, _stack_cursor.row, moveMode))
            break;
        step();
    }
    RestoreMelee(kept);
    return _stack_cursor;
}

bool Scenario::CanAct(int c, int r, bool moveMode)
{
    switch (CurrentPhase()) {
    case MovementPhase:
        // In the Movement Phase, moveMode picks between moving and firing.
        if (moveMode)
            return CanMoveHere(c, r);
        return CanFireHere(c, r);
    case DefensiveFirePhase:
    case OffensiveFirePhase:
        return CanFireHere(c, r);
    case MeleePhase:
        return CanMeleeHere(c, r);
    default:
        return false;
    }
}

bool Scenario::CanMoveHere(int c, int r)
{
    // movement 0 marks a counter that has not yet moved this phase.
    for (const Counter& counter : Stack(c, r))
        if (counter.movement == 0 && CanCounterMove(counter))
            return true;
    return false;
}

bool Scenario::CanFireHere(int c, int r)
{
    const int enemy = OtherSide(SideToMove());
    for (const Counter& counter : Stack(c, r)) {
        // Non-fighting counters, leaders and counters that have already fired are skipped.
        if (!counter.item || !counter.item->IsFighting() || IsLeaderType(counter) || counter.HasFlags(kFired))
            continue;
        // The search covers a square of half-width reach clipped to the map, filtered by hex
        // distance. Only enemy-topped, occupied hexes are tried with CanFire.
        const int reach = MaxRange(counter.item->Weapon()) + 1;
        for (int x = std::max(c - reach, 0); x <= std::min(c + reach, Width() - 1); ++x) {
            for (int y = std::max(r - reach, 0); y <= std::min(r + reach, Height() - 1); ++y) {
                if (HexDistance(c, r, x, y) > reach || TopUnitSide(x, y) != enemy || !IsHexOccupied(x, y))
                    continue;
                if (CanFire(counter, c, r, x, y, false, false))
                    return true;
            }
        }
    }
    return false;
}

bool Scenario::CanMeleeHere(int c, int r)
{
    // Each neighbour is tried as a defender. The hex can melee when a non-leader counter here can
    // join as an attacker, and the trial melee is cleared after every try.
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, c, r, n))
            continue;
        if (!BeginMeleeI(n.column, n.row, true)) {
            ClearMelee();
            continue;
        }
        bool joins = false;
        for (Counter& counter : Stack(c, r)) {
            if (!IsLeaderType(counter) && AddAttacker(c, r, counter)) {
                joins = true;
                break;
            }
        }
        ClearMelee();
        if (joins)
            return true;
    }
    return false;
}

Scenario::PendingMelee Scenario::SaveMelee() const
{
    PendingMelee kept;
    kept.hex = defendingHex;
    if (kept.hex.IsNone())
        return kept;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, kept.hex.column, kept.hex.row, n))
            continue;
        int position = 0;
        // Attackers are kept by 1-based stack position. RestoreMelee finds them again at the same
        // positions, which assumes the stacks did not change in between.
        for (const Counter& counter : Stack(n.column, n.row)) {
            ++position;
            if (counter.HasFlags(kAttacking))
                kept.attackers.push_back({n, position});
        }
    }
    return kept;
}

void Scenario::RestoreMelee(const PendingMelee& kept)
{
    if (kept.hex.IsNone())
        return;
    ClearMelee();
    defendingHex = kept.hex;
    for (const auto& [hex, position] : kept.attackers) {
        int at = 0;
        for (Counter& counter : Stack(hex.column, hex.row))
            if (++at == position)
                counter.SetFlags(kAttacking);
    }
    // Recompute runs after the attackers are flagged again.
    Recompute();
}

// ---- Helpers for the map view ----

HexCoor Scenario::ForcesCentre(const Item* formation) const
{
    int64_t columns = 0;
    int64_t rows = 0;
    int64_t count = 0;
    for (int c = 0; c < Width(); ++c) {
        for (int r = 0; r < Height(); ++r) {
            if (!OnGrids(c, r) || !IsHexOccupied(c, r))
                continue;
            bool holds = false;
            for (const Counter& counter : Stack(c, r)) {
                // With no formation every occupied hex counts. Otherwise a hex counts when it
                // holds the formation's own counter or a counter under its command.
                if (!formation || counter.item == formation ||
                    (counter.item && formation->Contains(counter.CommandOrganization()))) {
                    holds = true;
                    break;
                }
            }
            if (!holds)
                continue;
            columns += c;
            rows += r;
            ++count;
        }
    }
    // With no counters found, a formation gives none, while the whole force gives (0, 0).
    if (count == 0)
        return formation ? HexCoor() : HexCoor(0, 0);
    // The mean is truncated: columns 3 and 6 give 4.
    const HexCoor mean(static_cast<int32_t>(columns / count), static_cast<int32_t>(rows / count));
    // Only for the whole force is an occupied mean moved to the first free neighbour, tried in
    // direction order from Up; if every neighbour is occupied the mean is kept.
    if (formation || !IsHexOccupied(mean.column, mean.row))
        return mean;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, mean.column, mean.row, n) && !IsHexOccupied(n.column, n.row))
            return n;
    }
    return mean;
}

void Scenario::ScriptFormations(int script, List<BoundingHex>& positions) const
{
    if (ScriptCount() == 0)
        return;
    // Each formation gets one record, and formations named again in the script are skipped.
    for (const AIScript& entry : Script(script).entries) {
        if (FindPosition(entry.formation, positions))
            continue;
        positions.Add(BoundingHex(entry.formation));
    }
}

void Scenario::FormationBoxes(List<BoundingHex>& positions) const
{
    // Each record whose organisation contains the counter grows its box. A commander's hex becomes
    // the record's last hex, so the last commander found in scan order wins.
    const auto extend = [&](const Counter& counter, int c, int r) {
        for (BoundingHex& record : positions) {
            if (!record.organization || !record.organization->Contains(counter.item))
                continue;
            record.box.Add(c, r);
            if (counter.IsCommander())
                record.last = HexCoor(c, r);
        }
    };
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            if (OnGrids(c, r))
                for (const Counter& counter : Stack(c, r))
                    extend(counter, c, r);
    // Counters still to arrive count at their group's hex.
    for (const Scheduled& group : ScheduledGroups())
        for (const Counter& counter : group.counters)
            extend(counter, group.hex.column, group.hex.row);
}

HexCoor Scenario::FormationPosition(const Item* formation, const List<BoundingHex>& positions) const
{
    const BoundingHex* record = FindPosition(formation, positions);
    if (!record)
        return HexCoor();
    // The commander's hex is preferred; otherwise the box centre is used, truncated, so columns 10
    // to 15 give 12.
    if (!record->last.IsNone())
        return record->last;
    const BoundingBox& box = record->box;
    return HexCoor((box.first_column + box.last_column) / 2, (box.first_row + box.last_row) / 2);
}

const BoundingHex* Scenario::FindPosition(const Item* formation, const List<BoundingHex>& positions)
{
    for (const BoundingHex& record : positions)
        if (record.organization == formation)
            return &record;
    return nullptr;
}

HexCoor Scenario::ScriptHex(int script, const AIScript& entry) const
{
    if (ScriptCount() == 0)
        return HexCoor();
    const AIScript* latest = nullptr;
    for (const AIScript& candidate : Script(script).entries) {
        if (!GuidesFormation(candidate, entry) || !(candidate.date < entry.date))
            continue;
        // The latest entry dated strictly before the given entry wins. Among equal dates, the one
        // later in the list wins because of the <= test.
        if (!latest || latest->date <= candidate.date)
            latest = &candidate;
    }
    return latest ? latest->target : HexCoor();
}

Date Scenario::ScriptNextDate(int script, const AIScript& entry) const
{
    Date next = kNoNextScriptDate;
    bool found = false;
    if (ScriptCount() == 0)
        return next;
    for (const AIScript& candidate : Script(script).entries) {
        if (!GuidesFormation(candidate, entry) || !(entry.date < candidate.date))
            continue;
        // The earliest entry dated strictly after wins. Among equal dates the first found is kept,
        // and with none found the sentinel date is returned.
        if (!found || candidate.date < next) {
            next = candidate.date;
            found = true;
        }
    }
    return next;
}
