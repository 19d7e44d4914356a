/*
 * Decides whether a fire is legal and resolves it against units, bridges and leaders. CheckFireI,
 * CheckUnitFire and CheckFiringUnit test a proposed fire in a fixed order, and when fireReporting
 * is set the first refusal's text is left in fireMessage. Fire chooses its path by target: an
 * empty hex goes to FireAtBridge, a missing unit at the index goes to FireAtLeaders, and otherwise
 * SumFire totals each firer's loss into a FireTally that ApplyFire carries out. Indirect fire
 * scatters its target hex and causes fatigue only. Every resolution path calls AmmoLoss, which
 * marks the firers fired and may lower their ammunition.
 */
#include "rules/Target.h"

#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <algorithm>
#include <climits>
#include <sstream>
#include <vector>

namespace
{

// Phase numbers compared against CurrentPhase.
constexpr int kDefensiveFirePhase = 1;
constexpr int kOffensiveFirePhase = 2;
constexpr int kMeleePhase = 3;
// Multiplies a gun's weapon value times strength in BaseFireValue.
constexpr int kGunMultiplier = 50;
// Fire at hexes beyond this range is changed by the weather's gun modifier.
constexpr int kLongGunRange = 4;
// Lowest total that TerrainModifier returns.
constexpr int kTargetModifierFloor = -90;
// Floor on the percentage modifier in ModifiedFireLoss. At -100 the scaled value becomes 0, and
// the floor keeps the scale factor from going negative.
constexpr int kModifierFloor = -100;
constexpr double kGunboatSinkingPoints = 1000.0;

bool IsLeaderCounter(const Counter& counter)
{
    return CounterType(counter) == kLeaderItem;
}

bool IsGunItem(const Counter& counter)
{
    // A counter with no item is not a gun.
    return counter.item && counter.item->IsGun();
}

bool IsFirer(const Counter& counter)
{
    const int32_t type = CounterType(counter);
    return type == kUnitItem || type == kGunboatItem;
}

// A gun without its crew, overrun or abandoned: it stands wherever it was left, it
// cannot fight, and fire reaches it only by knocking out its guns.
bool IsAbandonedGun(const Counter& counter)
{
    return IsGunItem(counter) && counter.HasFlags(kUncrewed);
}

constexpr const char* kOwnUnitsRefusal = "Cannot fire against own units";

// Halvings and the cavalry's three quarters never take a value below 1.
int AtLeastOne(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 1, INT_MAX));
}

int Clamped(int64_t v)
{
    // Narrows 64-bit intermediate results to int by saturating instead of wrapping.
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

const char* NoEffect(bool brief)
{
    return brief ? "No Effect" : "Fire had no effect\n";
}

TextString Number(int64_t n)
{
    return TextString(std::to_string(n));
}

TextString HexesText(int n)
{
    return Number(n) + (n == 1 ? " hex" : " hexes");
}

} // namespace

Target::Target()
{
    TraceScope trace(1, "Target::Target");
}

Target::~Target()
{
    TraceScope trace(1, "Target::~Target");
}

// Always returns false, so a check can simply return Refuse(...). The text is kept only while
// fireReporting is set.
bool Target::Refuse(const char* text)
{
    if (fireReporting)
        fireMessage = text;
    return false;
}

bool Target::Refuse(const TextString& text)
{
    return Refuse(text.Text());
}

// ---- Fire legality ----

TextString Target::CheckDirectFire(int x1, int y1, int x2, int y2, const int* indices, int count)
{
    TraceScope trace(1, "Target::CheckDirectFire");
    // An empty text means the fire is legal; any other result is the refusal that the checks left
    // in fireMessage.
    return CheckFireI(x1, y1, x2, y2, indices, count, false, true) ? TextString() : fireMessage;
}

TextString Target::CheckIndirectFire(int x1, int y1, int x2, int y2, const int* indices, int count)
{
    TraceScope trace(1, "Target::CheckIndirectFire");
    return CheckFireI(x1, y1, x2, y2, indices, count, true, true) ? TextString() : fireMessage;
}

bool Target::CheckFireI(int x1, int y1, int x2, int y2, const int* indices, int count, bool indirect, bool report)
{
    TraceScope trace(2, "Target::CheckFireI");
    // The reporting flag set here stays set after the call returns.
    fireReporting = report;
    if (count <= 0)
        return Refuse("No units have been selected to fire");
    const int phase = CurrentPhase();
    if (HasRule(kRuleManualDefensiveFire) && phase != kDefensiveFirePhase && phase != kOffensiveFirePhase)
        return Refuse("Cannot fire on units except in fire phases");
    if (HasRule(kRuleOptionalMeleeResolution) && phase == kMeleePhase)
        return Refuse("Cannot fire on units in Melee Phase");
    // The firing hex's top unit must belong to the side to move.
    if (TopUnitSide(x1, y1) != SideToMove())
        return Refuse("Cannot fire using units from other side");
    // Fire at the firing hex itself passes this test and is refused later in CheckUnitFire, where
    // the range is 0.
    if (HexCoor(x1, y1) != HexCoor(x2, y2) && HoldsOwnForces(x2, y2, SideToMove()))
        return Refuse(kOwnUnitsRefusal);
    if (!indirect) {
        // Direct fire at an empty hex is legal only where the bridge value is non-zero.
        if (!IsHexOccupied(x2, y2) && BridgeAt(x2, y2).value == 0)
            return Refuse("Target hex is empty");
        // CheckStacking has already stored its own refusal, so the call returns false directly.
        if (!CheckStacking(x1, y1))
            return false;
    }
    int firers = 0;
    for (int i = 0; i < count; ++i) {
        const Counter* counter = SelectedCounter(x1, y1, indices, i);
        // Leaders and missing counters are skipped and not counted, so a selection made only of
        // leaders ends in the "No valid firing units" refusal.
        if (!counter || IsLeaderCounter(*counter))
            continue;
        ++firers;
        if (!CheckUnitFire(*counter, x1, y1, x2, y2, indirect, false))
            return false;
    }
    if (firers == 0)
        return Refuse("No valid firing units have been selected");
    return true;
}

// True when the hex holds any counter of the side other than an abandoned gun. It is also true
// when the stack is non-empty and every counter in it belongs to the side. A hex holding only the
// side's own abandoned gun counts as own forces, but the same gun alongside an enemy unit does
// not, so fire into that hex is allowed.
bool Target::HoldsOwnForces(int x, int y, int side) const
{
    bool other = false;
    for (const Counter& counter : Stack(x, y)) {
        if (CounterSide(counter) != side)
            other = true;
        else if (!IsAbandonedGun(counter))
            return true;
    }
    return !other && !Stack(x, y).IsEmpty();
}

TextString Target::CheckFireTarget(int x1, int y1, int x2, int y2, const int* indices, int count,
                                   int targetIndex) const
{
    TraceScope trace(2, "Target::CheckFireTarget");
    // An empty text means no objection; a missing unit at the index raises none here.
    const Counter* target = UnitAt(x2, y2, targetIndex);
    if (!target)
        return TextString();
    if (CounterSide(*target) == SideToMove())
        return kOwnUnitsRefusal;
    if (!IsAbandonedGun(*target))
        return TextString();
    // An abandoned gun may be fired at when at least one selected firer is a gun.
    for (int i = 0; i < count; ++i) {
        const Counter* counter = SelectedCounter(x1, y1, indices, i);
        if (counter && IsFirer(*counter) && IsGunItem(*counter))
            return TextString();
    }
    return "Only gun units may fire at uncrewed guns";
}

bool Target::CanFire(const Counter& counter, int x1, int y1, int x2, int y2, bool indirect, bool report)
{
    TraceScope trace(3, "Target::CanFire");
    // Unlike CheckFireI, this sets the reporting flag without checking the whole selection; the
    // flag stays set after the call.
    fireReporting = report;
    return CheckStacking(x1, y1) && CheckUnitFire(counter, x1, y1, x2, y2, indirect, false);
}

bool Target::CheckStacking(int x, int y)
{
    // A hex is over-stacked by total strength or by its count of non-leader counters.
    if (StackStrength(x, y, false) > _pdata.MaxStacking() || HexNonLeaders(x, y) > _pdata.MaxCounters())
        return Refuse("Cannot fire from over-stacked hex");
    return true;
}

bool Target::CheckUnitFire(const Counter& counter, int x1, int y1, int x2, int y2, bool indirect, bool ignorePhase)
{
    TraceScope trace(3, "Target::CheckUnitFire");
    const int range = HexDistance(x1, y1, x2, y2);
    if (range == 0)
        return Refuse("Cannot fire at own hex");
    // A unit able to fire indirect also skips the line-of-sight test below, even when it fires
    // directly.
    const bool canIndirect = CanFireIndirect(counter.item);
    if (indirect && !canIndirect)
        return Refuse("Only designated units may fire indirect");
    // Night visibility limits direct fire only.
    if (!indirect && range > _pdata.NightVisibility() && IsNight())
        return Refuse("Firing distance exceeds maximum night visibility");
    if (!CheckFiringUnit(counter, x1, y1, fireReporting, ignorePhase))
        return false;
    // Facing is checked only for kUnitItem counters, so gunboats fire in any direction.
    if (CounterType(counter) == kUnitItem && !IsFacing(x1, y1, counter.facing, x2, y2))
        return Refuse("Firing unit is not facing target");
    // A counter with no item gets the blank weapon and skips the range test.
    const char weapon = counter.item ? counter.item->Weapon() : ' ';
    // A weapon value of zero at this range means the weapon cannot fire that far, or that close;
    // RangeRefusal works out which.
    if (weapon != ' ' && _pdata.WeaponValue(weapon, range) == 0.0)
        return Refuse(RangeRefusal(weapon, range));
    // When reporting, the blocking hex that LineOfSight left stays for the caller to show. A
    // silent check clears it, so it marks nothing on the map.
    if (!canIndirect && !LineOfSight(x1, y1, x2, y2, fireReporting)) {
        if (fireReporting)
            fireMessage = LineOfSightText();
        else
            _blocking = HexCoor();
        return false;
    }
    if (!IsHexOccupied(x2, y2) && !IsGunItem(counter) && BridgeAt(x2, y2).value != 0)
        return Refuse("Only gun units may fire at bridges");
    return true;
}

bool Target::CheckFiringUnit(const Counter& counter, int x, int y, bool report, bool ignorePhase)
{
    TraceScope trace(3, "Target::CheckFiringUnit");
    // The caller's reporting flag is saved and restored, so the report argument applies only
    // inside this call.
    const bool reporting = fireReporting;
    fireReporting = report;
    const char* refusal = nullptr;
    const int holder = TopUnitSide(x, y);
    const bool ownTurn = holder == SideToMove();
    const int phase = CurrentPhase();
    const int32_t type = CounterType(counter);
    const bool gun = IsGunItem(counter);
    // Only the first condition that matches gives the refusal, so the order of this chain decides
    // which message is shown. ownTurn compares the hex's top unit with the side to move, not the
    // counter's own side.
    if (HasRule(kRuleManualDefensiveFire) && !ignorePhase && phase != kDefensiveFirePhase &&
        phase != kOffensiveFirePhase)
        refusal = "Cannot fire on units except in fire phases";
    else if (HasRule(kRuleOptionalMeleeResolution) && phase == kMeleePhase && ownTurn)
        refusal = "Cannot fire on units in Melee Phase";
    else if (Terrain(x, y) == TerrainWater && type != kGunboatItem)
        refusal = "Cannot fire while in water hex";
    else if (counter.HasFlags(kFired) && ownTurn)
        refusal = "Cannot fire using unit that has already fired";
    else if (counter.HasFlags(kMeleed))
        refusal = "Cannot fire using unit that has meleed";
    else if (counter.HasFlags(kSpiked))
        refusal = "Spiked gun units cannot fire";
    else if (counter.HasFlags(kUncrewed) && !(CounterSide(counter) != holder && HasForces(x, y)))
        refusal = "Uncrewed gun units cannot fire";
    else if (counter.HasFlags(kUncrewed) && counter.HasFlags(kOverrun))
        refusal = "Overrun gun units cannot fire";
    else if (counter.HasFlags(kLowAmmo) && ownTurn && phase != kDefensiveFirePhase)
        refusal = "Units low on ammo cannot fire during their turn";
    else if (counter.HasFlags(kNoAmmo))
        refusal = "Units with no ammo cannot fire";
    else if (counter.HasFlags(kRouted))
        refusal = "Routed units cannot fire";
    else if (CounterKind(counter) == kCavalry && counter.HasFlags(kColumn))
        refusal = "Mounted cavalry cannot fire";
    else if (gun && counter.HasFlags(kColumn))
        refusal = "Limbered guns cannot fire";
    else if (counter.HasFlags(kColumn))
        refusal = "Units in column cannot fire";
    else if (counter.HasFlags(kDismounting))
        refusal = "Dismounting cavalry cannot fire";
    else if (gun && Ammo(CounterSide(counter)) == 0)
        refusal = "Gun units have no ammunition left";
    else if (gun && type != kGunboatItem && counter.movement != 0 && !counter.HasFlags(kMovedUnlimbered))
        refusal = "Guns cannot move and fire in the same turn";
    else if (type == kSupplyItem)
        refusal = "Supply wagons cannot fire";
    if (refusal)
        Refuse(refusal);
    fireReporting = reporting;
    return refusal == nullptr;
}

bool Target::CanFireAdjacent(const Counter& counter) const
{
    if (!IsFirer(counter))
        return false;
    if (counter.HasFlags(kRouted | kFired | kUncrewed | kDismounting | kNoAmmo))
        return false;
    // The unit must have a non-zero weapon value at range 1.
    if (_pdata.WeaponValue(counter.item->Weapon(), 1) == 0.0)
        return false;
    return !(IsGunItem(counter) && counter.HasFlags(kColumn));
}

bool Target::IsIndirectFire(const int* indices, int count, int x1, int y1, int x2, int y2)
{
    TraceScope trace(3, "Target::IsIndirectFire");
    // Any selected counter unable to fire indirect makes the fire direct. With every counter able
    // to do so, the fire is indirect only when there is no line of sight.
    for (int i = 0; i < count; ++i) {
        const Counter* counter = SelectedCounter(x1, y1, indices, i);
        if (counter && !CanFireIndirect(counter->item))
            return false;
    }
    const bool seen = LineOfSight(x1, y1, x2, y2, false);
    // The blocking hex from this probe is cleared, so it marks nothing on the map.
    _blocking = HexCoor();
    return !seen;
}

TextString Target::RangeRefusal(char weapon, int range) const
{
    // A maximum range of 6 at range 8 gives "exceeded by 2 hexes". A minimum range of 2 at range 1
    // gives "lacking by 1 hex".
    const int beyond = range - MaxRange(weapon);
    if (beyond >= 1)
        return TextString("Range of weapon exceeded by ") + HexesText(beyond);
    const int short_ = MinRange(weapon) - range;
    if (short_ >= 1)
        return TextString("Range of weapon lacking by ") + HexesText(short_);
    // Reached when the range lies between the minimum and the maximum but the weapon still has no
    // value there.
    return "Error: weapon type is not defined in parameter data";
}

int Target::MinRange(char weapon) const
{
    // The first range with a non-zero weapon value; when every range is zero, the result is
    // kWeaponRanges.
    for (int range = 1; range <= kWeaponRanges; ++range)
        if (_pdata.WeaponValue(weapon, range) != 0.0)
            return range;
    return kWeaponRanges;
}

// ---- Fire values and modifiers ----

int Target::BaseFireValue(const Counter& counter, int x1, int y1, int range, bool targetAttacking) const
{
    if (!counter.item)
        return 0;
    // Formed in double in this order and truncated once.
    double value = _pdata.WeaponValue(counter.item->Weapon(), range) * EffectiveStrength(counter);
    // A gun at weapon value 0.4 and strength 3 gives 0.4 × 3 × 50 = 60 before truncation.
    if (counter.item->IsGun())
        value *= kGunMultiplier;
    int v = static_cast<int>(std::clamp(value, 0.0, static_cast<double>(INT_MAX)));
    const int holder = TopUnitSide(x1, y1);
    // Each true entry halves the value: disrupted, moved, repairing or building works, firing
    // while the hex's side is not the side to move (unless the target is attacking under the full
    // melee defensive fire rule), and a counter whose item belongs to a side other than the hex's
    // top unit.
    const bool halves[] = {
        counter.HasFlags(kDisrupted),
        counter.movement != 0,
        counter.HasFlags(kRepairing | kWorks),
        holder != SideToMove() && !(targetAttacking && HasRule(kRuleFullMeleeDefensiveFire)),
        counter.item->Side() != holder,
    };
    for (bool halve : halves)
        if (halve)
            v = AtLeastOne(v / 2);
    if (counter.item->Kind() == kCavalry && !counter.HasFlags(kColumn))
        v = AtLeastOne(static_cast<int64_t>(v) * 3 / 4);
    return v;
}

int Target::FireValue(const Counter& firer, const Counter& target, int x1, int y1, int range, int x2, int y2) const
{
    int64_t v = BaseFireValue(firer, x1, y1, range, target.HasFlags(kAttacking));
    const bool gunFirer = IsGunItem(firer);
    const int32_t type = CounterType(target);
    // Only guns hurt a gunboat, and a divisor below 1 is taken as 1; a supply wagon target doubles
    // the value.
    if (type == kGunboatItem)
        v = gunFirer ? v / std::max(_pdata.GunboatDivisor(), 1) : 0;
    else if (type == kSupplyItem)
        v *= 2;
    if (HasRule(kRuleDensityFire)) {
        const int64_t strength = StackStrength(x2, y2, true);
        // With no parameter data the stacking limit is 0 and the rule has no measure.
        const int64_t limit = static_cast<int64_t>(_pdata.MaxStacking()) * 2 / 3;
        if (limit > 0 && strength > limit)
            v = strength * v / limit;
    }
    // The weather's gun modifier applies at kLongGunRange or farther, as a percentage.
    if (gunFirer && range >= kLongGunRange)
        v = _pdata.WeatherGunMod(Weather()) * v / 100;
    return Clamped(v);
}

int Target::FirerModifier(const Counter& counter) const
{
    int fatigue = 0;
    // A gun's fatigue penalty is doubled. At level 2 and maximum fatigue a gun takes -40 × 2 =
    // -80.
    switch (FatigueLevel(counter)) {
    case 1:
        fatigue = -10;
        break;
    case 2:
        fatigue = counter.fatigue == _pdata.MaxFatigue() ? -40 : -20;
        break;
    default:
        break;
    }
    if (IsGunItem(counter))
        fatigue *= 2;
    int quality = 0;
    const int32_t kind = CounterKind(counter);
    if (HasRule(kRuleQualityFire) && (kind == kInfantry || kind == kCavalry)) {
        // Infantry and cavalry with quality 5 or more gain 10, those below 3 lose 10, and those at
        // 3 or 4 are unchanged.
        if (counter.Quality() >= 5)
            quality = 10;
        else if (counter.Quality() < 3)
            quality = -10;
    }
    return fatigue + quality;
}

int Target::TargetModifier(int x1, int y1, int x2, int y2, Counter& target) const
{
    return TerrainModifier(x1, y1, x2, y2, target) + FormationModifier(x1, y1, x2, y2, target);
}

int Target::TerrainModifier(int x1, int y1, int x2, int y2, const Counter& target) const
{
    Direction first, second;
    // DirectionsTo gives one or two directions from firer to target; their opposites are the
    // target's hexsides that face the firer.
    DirectionsTo(x1, y1, x2, y2, first, second);
    // The target's hexsides that face the firer.
    const Direction dA = first.Opposite();
    const Direction dB = second.Opposite();
    int64_t m = _pdata.TerrainCombatModifier(Terrain(x2, y2));
    // An unlimbered battery at the edge of a wood or town is out in the open
    // towards the firer.
    if (IsGunItem(target) && !target.HasFlags(kColumn) && IsForestOrTown(x2, y2)) {
        HexCoor n;
        if ((Adjacent(dA, x2, y2, n) && !IsForestOrTown(n.column, n.row)) ||
            (Adjacent(dB, x2, y2, n) && !IsForestOrTown(n.column, n.row)))
            m = 0;
    }
    for (int kind = 0; kind < kHexsideKinds; ++kind) {
        const DirectionSet sides = SideSet(x2, y2, kind);
        if (!sides.Contains(dA) && !sides.Contains(dB))
            continue;
        // A two-sided hexside kind counts only for a target that has not moved.
        if (!IsTwoSided(kind) || target.movement == 0)
            m += _pdata.HexsideCombatModifier(kind);
    }
    const DirectionSet works = Breastworks(x2, y2);
    if (works.Contains(dA) || works.Contains(dB))
        m += _pdata.BreastworksCombat();
    // Abatis takes precedence over trench, so a hex with both adds only the abatis value.
    if (HasHexFlags(x2, y2, kHexAbatis))
        m += _pdata.AbatisFire();
    else if (HasHexFlags(x2, y2, kHexTrench))
        m += _pdata.TrenchFire();
    const int rise = Level(x2, y2) - Level(x1, y1);
    // Only a target above the firer gains, and by at most two levels; a lower target gets nothing.
    if (rise >= 1)
        m += static_cast<int64_t>(_pdata.ElevationModifier()) * std::min(rise, 2);
    return Clamped(std::max<int64_t>(m, kTargetModifierFloor));
}

int Target::FormationModifier(int x1, int y1, int x2, int y2, Counter& target) const
{
    int m = 0;
    const int32_t kind = CounterKind(target);
    // Cavalry in column or dismounting take the cavalry modifier. Cavalry in column then stop at
    // the column test without taking the facing penalty.
    if (kind == kCavalry && target.HasFlags(kColumn | kDismounting))
        m += _pdata.CavalryModifier();
    if (kind == kInfantry && target.HasFlags(kColumn))
        m += _pdata.EnfiladedModifier();
    // A limbered gun takes the enfilade penalty, with no facing test.
    if (IsGunItem(target) && CounterType(target) != kGunboatItem && target.HasFlags(kColumn))
        return m + _pdata.EnfiladedModifier();
    if (target.HasFlags(kColumn))
        return m;
    if (!IsFacing(x2, y2, target.facing, x1, y1)) {
        m += _pdata.EnfiladedModifier();
        // The target's kFlankFire flag is set as a side effect, so every call that reaches this
        // point marks the counter, including the one in ResolveIndirectFire.
        target.SetFlags(kFlankFire);
    }
    return m;
}

int Target::ModifiedFireLoss(int value, int modifier) const
{
    // The value is scaled by (modifier + 100) percent, with the modifier floored at -100: a value
    // of 40 with modifier -30 becomes 28.
    if (modifier != 0)
        value = Clamped((std::max(modifier, kModifierFloor) + 100) * static_cast<int64_t>(value) / 100);
    int loss = _pdata.FireLoss(value, false);
    if (HasRule(kRuleOptionalFireResults))
        loss = Clamped((static_cast<int64_t>(loss) + _pdata.FireLoss(value, false)) / 2);
    return loss;
}

int Target::ConvertLosses(int loss, int d)
{
    if (d < 1) {
        // A checked parameter data file never gives such a divisor.
        logit(LOG_ERRORS, false, LOG_ERROR, 0, __FILE__, __LINE__, "Target::ConvertLosses",
              "in %s(), divisor %d below 1 taken as 1", "Target::ConvertLosses", d);
        d = 1;
    }
    // The whole quotient is always lost, and the remainder adds one more when it exceeds
    // RandomFraction times d. Loss 7 with d = 3 gives 2, or 3 when 1 > RandomFraction(false) × 3.
    const int q = loss / d;
    const int r = loss % d;
    return r > RandomFraction(false) * d ? q + 1 : q;
}

// ---- Fire resolution ----

void Target::MarkEmptiedHex(int x, int y)
{
    // Only in the Offensive Fire Phase, and only when no counter of the defending side is left, is
    // the hex marked as fired.
    if (CurrentPhase() != kOffensiveFirePhase)
        return;
    const int defender = OtherSide(SideToMove());
    for (const Counter& counter : Stack(x, y))
        if (CounterSide(counter) == defender)
            return;
    SetHexFired(x, y);
}

void Target::PassEliminationFatigue(int x, int y, int fatigue)
{
    RandomChooser chooser;
    Counter* chosen = nullptr;
    // Eligible counters are crewed unit items other than unlimbered guns, so limbered guns
    // qualify. RandomChooser picks one among them.
    for (Counter& counter : Stack(x, y)) {
        if (CounterType(counter) != kUnitItem || counter.HasFlags(kUncrewed))
            continue;
        if (IsGunItem(counter) && !counter.HasFlags(kColumn))
            continue;
        if (chooser.TakeEqual())
            chosen = &counter;
    }
    // Nobody takes it when no unit is left that could.
    if (chosen)
        LossFatigue(*chosen, fatigue);
}

// The facts of the fired-at unit that resolution reads after its counter may be gone.
struct Target::FiredUnit {
    Item* item;
    int32_t type;
    bool gun;
    // The unit's count is saved here because the counter may be eliminated later.
    int count; // the item's count of guns or ships
    bool spiked;
    // Read before the fire, so a gun that was already uncrewed takes no crew loss.
    bool wasUncrewed;
};

// What the firers of one fire did together: the fatigue the target takes, and its
// losses of crew and of strength.
struct Target::FireTally {
    // Sums are kept in 64 bits so that many firers cannot overflow them; Fire and ApplyFire narrow
    // them afterwards.
    int64_t fatigue = 0;
    int64_t crew = 0;
    int64_t hits = 0;
};

TextString Target::Fire(int x1, int y1, int x2, int y2, const int* indices, int count, int targetIndex,
                        TextString& ammoReport)
{
    TraceScope trace(1, "Target::Fire");
    if (!IsHexOccupied(x2, y2))
        return FireAtBridge(x1, y1, x2, y2, indices, count, ammoReport);
    // kFixed is reset in the target hex whenever the top units of the firing and target hexes
    // belong to different sides.
    if (TopUnitSide(x1, y1) != TopUnitSide(x2, y2))
        ResetFlags(x2, y2, kFixed);
    Counter* target = UnitAt(x2, y2, targetIndex);
    if (!target) {
        // With no unit at the index, the fire goes to the hex's leaders; spotting is updated first
        // because FireAtLeaders does not do it.
        UpdateSpotting(x1, y1);
        return FireAtLeaders(x1, y1, x2, y2, indices, count, ammoReport);
    }
    const bool brief = OnMapReports();
    Item* const item = target->item;
    // The target's facts are taken before SumFire and ApplyFire, because elimination removes the
    // counter and ApplyFire may null the pointer.
    const FiredUnit unit{item, item->Type(), item->IsGun(), item->Count(), target->HasFlags(kSpiked),
                         target->HasFlags(kUncrewed)};
    fireAtPlace = target->position;
    std::ostringstream detail;
    FireTally tally = SumFire(x1, y1, x2, y2, indices, count, *target, unit, detail);
    // A sinking ship loses its whole strength.
    if (unit.type == kGunboatItem && GunboatSinks(*target, unit, tally.hits))
        tally.hits = target->strength;
    detail << "\n";
    // Hits never exceed the strength the target had.
    tally.hits = std::min<int64_t>(tally.hits, target->strength);
    if (unit.wasUncrewed)
        tally.crew = 0;
    std::ostringstream report;
    const bool eliminated = ApplyFire(x2, y2, target, unit, tally, brief, report);
    // Gets tally.hits after ApplyFire, which may have raised it to the whole strength when the
    // unit broke up.
    AddLoss(item, x2, y2, static_cast<int32_t>(tally.hits), unit.spiked, eliminated);
    UpdateSpotting(x1, y1);
    ammoReport = AmmoLoss(x1, y1, indices, count);
    if (!brief)
        report << detail.str();
    return TextString(report);
}

Target::FireTally Target::SumFire(int x1, int y1, int x2, int y2, const int* indices, int count,
                                  Counter& target, const FiredUnit& unit, std::ostream& detail)
{
    const int range = HexDistance(x1, y1, x2, y2);
    // Computed once for all firers; it also sets the target's flank-fire flag when the target is
    // not facing the firer.
    const int modifier = TargetModifier(x1, y1, x2, y2, target);
    detail << "Range = " << range << " Modifier = " << modifier << "\nFire = ";
    const int defender = TopUnitSide(x2, y2);
    FireTally tally;
    for (int i = 0; i < count; ++i) {
        const Counter* firer = SelectedCounter(x1, y1, indices, i);
        // Leaders, wagons and missing counters are skipped.
        if (!firer || !IsFirer(*firer))
            continue;
        const int value = FireValue(*firer, target, x1, y1, range, x2, y2);
        const int k = FirerModifier(*firer);
        detail << " " << value;
        if (k != 0)
            detail << " (mod " << k << ")";
        int32_t loss = ModifiedFireLoss(value, modifier + k);
        // ApplyAdvantage adjusts the loss against the target's strength and defending side before
        // fatigue and losses are drawn from it.
        ApplyAdvantage(loss, target.strength, defender);
        tally.fatigue += RandomFatigue(loss);
        AddFirerLoss(tally, IsGunItem(*firer), loss, unit);
    }
    return tally;
}

// A firer's loss counts against what its fire can hurt: infantry and cavalry kill the
// crews of guns, guns sink ships in proportion to their size, guns knock out guns, and
// any other loss is strength.
void Target::AddFirerLoss(FireTally& tally, bool gunFirer, int32_t loss, const FiredUnit& unit)
{
    if (!gunFirer && unit.gun) {
        tally.crew += ConvertLosses(loss, _pdata.CrewKill());
    } else if (gunFirer && unit.type == kGunboatItem) {
        // A unit of five or more ships divides by 4.5, a smaller one by 3.5. With a factor of 0.8
        // and a strength point of 10, five ships give d = int(0.8 × 4.5 × 10) = 36.
        const double size = unit.count >= 5 ? 4.5 : 3.5;
        const int d = static_cast<int>(GunboatFactor(unit.item, unit.count) * size * _pdata.StrengthPoint());
        tally.hits += ConvertLosses(loss, d);
    } else if (gunFirer && unit.gun) {
        tally.hits += ConvertLosses(loss, _pdata.GunLoss());
    } else {
        tally.hits += loss;
    }
}

// A ship goes down whole: at once when worn past its sinking point, else each hit
// may sink it, the likelier the weaker the ship.
bool Target::GunboatSinks(const Counter& target, const FiredUnit& unit, int64_t hits)
{
    // With a factor of 0.6, fatigue of 600 or more sinks the ship outright, and otherwise each hit
    // sinks it with chance (1 - 0.6)/20 = 2%.
    const double factor = GunboatFactor(unit.item, unit.count);
    if (target.fatigue >= static_cast<int>(factor * kGunboatSinkingPoints))
        return true;
    for (int64_t shot = 0; shot < hits; ++shot)
        if (RandomFraction(false) <= (1.0 - factor) / 20.0)
            return true;
    return false;
}

bool Target::ApplyFire(int x2, int y2, Counter* target, const FiredUnit& unit, FireTally& tally, bool brief,
                       std::ostream& report)
{
    const int fatigueTotal = Clamped(tally.fatigue);
    int64_t& hits = tally.hits;
    // With no strength or crew lost, the fire can only add fatigue.
    if (hits == 0 && tally.crew == 0) {
        if (fatigueTotal == 0) {
            report << NoEffect(brief);
        } else {
            FiredFatigue(*target, fatigueTotal);
            report << (brief ? "Fatigue" : "Fire increased fatigue of target unit\n");
        }
        return false;
    }
    if (hits > 0) {
        if (brief)
            report << hits << " " << StrengthUnitName(unit.item, static_cast<int32_t>(hits));
        else
            report << "Loss of " << hits << " to target unit\n";
    }
    // Broken up: the fewer left, the likelier the rest scatter.
    if (!unit.gun && unit.type != kSupplyItem && RandomFraction(false) * 10 >= target->strength - hits)
        hits = target->strength;
    target->strength -= static_cast<int32_t>(hits);
    const bool eliminated = target->strength == 0;
    if (eliminated) {
        EliminateTarget(x2, y2, target, unit, fatigueTotal, brief, report);
        // The pointer is nulled so that KillCrew knows the counter is gone.
        target = nullptr;
    } else if (RandomFraction(false) < static_cast<double>(hits) / (hits + 25)) {
        LossFatigue(*target, fatigueTotal);
    } else {
        FiredFatigue(*target, fatigueTotal);
    }
    if (tally.crew > 0)
        KillCrew(x2, y2, target, unit, brief, report);
    if (hits > 0 && unit.gun && unit.type != kGunboatItem)
        SetBodiesMarkA(x2, y2);
    // Leaders are always checked when the unit is eliminated; otherwise the chance is hits/(hits +
    // 50).
    if (eliminated || RandomFraction(false) < static_cast<double>(hits) / (hits + 50)) {
        const TextString leaders = LeaderCasualties(x2, y2, eliminated);
        if (leaders.Length() > 0)
            report << (brief ? ", Leader casualty" : leaders.Text());
    }
    return eliminated;
}

void Target::EliminateTarget(int x2, int y2, Counter* target, const FiredUnit& unit, int fatigue, bool brief,
                             std::ostream& report)
{
    // The counter is removed before the hex is checked for defenders and before its fatigue passes
    // to a survivor.
    KillCounter(x2, y2, target);
    if (unit.type == kGunboatItem)
        report << (brief ? ", Ship sunk" : "*** Target ship sunk ***\n");
    else
        report << (brief ? ", Unit eliminated" : "*** Target unit was eliminated ***\n");
    MarkEmptiedHex(x2, y2);
    PassEliminationFatigue(x2, y2, fatigue);
}

// A gun whose crew is killed stands uncrewed, unlimbered and rested; the target is
// null when the same fire eliminated it.
void Target::KillCrew(int x2, int y2, Counter* target, const FiredUnit& unit, bool brief,
                      std::ostream& report)
{
    // A null target means the same fire eliminated it, so only the map mark and the report remain.
    if (target) {
        target->SetFlags(kUncrewed);
        target->ClearFlags(kRouted | kDisrupted);
        target->flags2 &= ~static_cast<uint32_t>(kNewlyDisrupted);
        target->fatigue = 0;
        if (unit.gun)
            target->ClearFlags(kColumn);
    }
    if (unit.gun)
        SetBodiesMarkB(x2, y2);
    report << (brief ? "Crew Killed" : "Gun crew was killed\n");
}

TextString Target::FireAtBridge(int x1, int y1, int x2, int y2, const int* indices, int count,
                                TextString& ammoReport)
{
    TraceScope trace(2, "Target::FireAtBridge");
    const bool brief = OnMapReports();
    const int range = HexDistance(x1, y1, x2, y2);
    Bridge bridge = BridgeAt(x2, y2);
    const int32_t value = bridge.value;
    std::ostringstream detail;
    detail << "Range = " << range << " Modifier = 0\nFire = ";
    int32_t sum = 0;
    // Only guns hurt a bridge, with no modifier. The loop stops once the total reaches the bridge
    // value, and the total never exceeds it.
    for (int i = 0; i < count && sum < value; ++i) {
        const Counter* firer = SelectedCounter(x1, y1, indices, i);
        if (!firer || !IsGunItem(*firer))
            continue;
        const int v = BaseFireValue(*firer, x1, y1, range, false);
        detail << " " << v;
        int32_t loss = ModifiedFireLoss(v, 0);
        if (loss <= 0)
            continue;
        // The advantage is weighed against the bridge value, with the side not moving as defender.
        ApplyAdvantage(loss, value, OtherSide(SideToMove()));
        sum = Clamped(static_cast<int64_t>(sum) + loss);
        if (sum >= value)
            sum = value;
    }
    detail << "\n";
    std::ostringstream report;
    if (sum == 0) {
        report << NoEffect(brief);
    } else {
        if (brief)
            report << sum;
        else
            report << "Loss of " << sum << " to bridge\n";
        bridge.value = value - sum;
        SetBridge(x2, y2, bridge);
    }
    if (!brief)
        report << detail.str();
    ammoReport = AmmoLoss(x1, y1, indices, count);
    return TextString(report);
}

TextString Target::FireAtLeaders(int x1, int y1, int x2, int y2, const int* indices, int count,
                                 TextString& ammoReport)
{
    TraceScope trace(2, "Target::FireAtLeaders");
    // Leader fire has no target counter, so no place in the hex is recorded.
    fireAtPlace = Direction::None;
    const bool brief = OnMapReports();
    const int range = HexDistance(x1, y1, x2, y2);
    std::ostringstream detail;
    detail << "Range = " << range << " Modifier = 0\nFire = ";
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const Counter* firer = SelectedCounter(x1, y1, indices, i);
        if (!firer || !IsFirer(*firer))
            continue;
        const int v = BaseFireValue(*firer, x1, y1, range, false);
        detail << " " << v;
        const int loss = ModifiedFireLoss(v, 0);
        if (loss > 0)
            sum += loss;
    }
    detail << "\n";
    std::ostringstream report;
    // The chance of a leader check is sum/(sum + 50): a total loss of 50 gives one half. No other
    // counter is affected.
    if (RandomFraction(false) < static_cast<double>(sum) / (sum + 50)) {
        if (!brief)
            report << "Fire caused check for leader loss\n";
        report << LeaderCasualties(x2, y2, false).Text();
    } else {
        report << NoEffect(brief);
    }
    ammoReport = AmmoLoss(x1, y1, indices, count);
    if (!brief)
        report << detail.str();
    return TextString(report);
}

TextString Target::LeaderCasualties(int x, int y, bool eliminated)
{
    TraceScope trace(2, "Target::LeaderCasualties");
    // Leaders left in water without a bridge, or left alone by the elimination of the unit, are
    // killed by any roll that does not wound them.
    const bool waterAlone = Terrain(x, y) == TerrainWater && !HasBridge(x, y) && HexNonLeaders(x, y) == 0;
    const bool alone = eliminated && StackStrength(x, y, false) == 0;
    std::vector<int> fallen;
    TextString text;
    int position = 0;
    for (Counter& counter : Stack(x, y)) {
        // Position counts every counter, leaders or not, starting at 1. The fallen positions are
        // passed to Eliminate only after the loop, so the stack does not change while it is
        // walked.
        ++position;
        if (!IsLeaderCounter(counter))
            continue;
        counter.SetFlags(kFiredOn);
        const int roll = RollDie(_pdata.LeaderLossDie(), false);
        // A leader in column has both thresholds doubled.
        const int m = counter.HasFlags(kColumn) ? 2 : 1;
        const int side = CounterSide(counter);
        int kind;
        // The wound test comes first, so a low enough roll wounds a leader even when he is alone.
        if (roll <= _pdata.FireWound(side) * m)
            kind = kLeaderWounded;
        else if (roll <= _pdata.FireKill(side) * m || waterAlone || alone)
            kind = kLeaderKilled;
        else
            continue;
        text += kind == kLeaderWounded ? "Wounded: " : "Killed: ";
        text += counter.Name();
        text += "\n";
        LeaderLost(counter, x, y, kind);
        fallen.push_back(position);
    }
    if (!fallen.empty()) {
        Eliminate(x, y, fallen.data(), static_cast<int>(fallen.size()));
        MarkEmptiedHex(x, y);
    }
    return text;
}

void Target::ScatterTarget(HexCoor& hex)
{
    TraceScope trace(3, "Target::ScatterTarget");
    // Two steps, each in one of six random directions. A step off the map is skipped, so the hex
    // may move up to two hexes or end where it began.
    for (int i = 0; i < 2; ++i) {
        const Direction d = DirectionFromIndex(RollDie(6, false) - 1);
        HexCoor next;
        if (Adjacent(d, hex.column, hex.row, next))
            hex = next;
    }
}

Counter* Target::RandomTargetUnit(int x, int y)
{
    RandomChooser chooser;
    Counter* chosen = nullptr;
    // Only kUnitItem counters can be picked, so wagons, leaders and gunboats are never the target.
    for (Counter& counter : Stack(x, y))
        if (CounterType(counter) == kUnitItem && chooser.TakeEqual())
            chosen = &counter;
    return chosen;
}

TextString Target::FireIndirect(int x1, int y1, HexCoor& target, const int* indices, int count,
                                TextString& ammoReport)
{
    TraceScope trace(1, "Target::FireIndirect");
    // The target is taken by reference, so the caller sees the hex the fire scattered to.
    ScatterTarget(target);
    return ResolveIndirectFire(x1, y1, target.column, target.row, indices, count, ammoReport);
}

TextString Target::ResolveIndirectFire(int x1, int y1, int x2, int y2, const int* indices, int count,
                                       TextString& ammoReport)
{
    TraceScope trace(1, "Target::ResolveIndirectFire");
    const bool brief = OnMapReports();
    Counter* target = RandomTargetUnit(x2, y2);
    // With no unit in the hex, the firers still spend ammunition.
    if (!target) {
        ammoReport = AmmoLoss(x1, y1, indices, count);
        return NoEffect(brief);
    }
    const int range = HexDistance(x1, y1, x2, y2);
    const int modifier = TargetModifier(x1, y1, x2, y2, *target);
    int64_t fatigue = 0;
    for (int i = 0; i < count; ++i) {
        const Counter* firer = SelectedCounter(x1, y1, indices, i);
        // Only firers able to fire indirect add to the total, and the fire causes fatigue only.
        if (!firer || !CanFireIndirect(firer->item))
            continue;
        const int value = FireValue(*firer, *target, x1, y1, range, x2, y2);
        fatigue += RandomFatigue(ModifiedFireLoss(value, modifier + FirerModifier(*firer)));
    }
    TextString report;
    if (fatigue > 0) {
        FiredFatigue(*target, Clamped(fatigue));
        report = brief ? TextString("Fatigue")
                       : TextString("Target unit: ") + target->Name() + AtHexText(x2, y2) +
                             "\nFire increased fatigue of target unit\n";
    } else {
        report = NoEffect(brief);
    }
    ammoReport = AmmoLoss(x1, y1, indices, count);
    return report;
}

void Target::SetFireInfo(const int* indices, int count, int x1, int y1, int x2, int y2, int targetIndex)
{
    TraceScope trace(3, "Target::SetFireInfo");
    fireFromHex = HexCoor(x1, y1);
    fireAtHex = HexCoor(x2, y2);
    const Counter* target = UnitAt(x2, y2, targetIndex);
    fireAtPlace = target ? target->position : Direction(Direction::None);
    const int holder = TopUnitSide(x1, y1);
    // When the firing side plays under fog of war and its hex is not spotted, fireFromPlace keeps
    // the value it had.
    if (IsFOW(holder) && HexSpotted(x1, y1) != kSpotted)
        return;
    fireFromPlace = Direction::None;
    // The place recorded is that of the first selected non-leader counter, and Direction::None
    // when there is none.
    for (int i = 0; i < count; ++i) {
        const Counter* counter = SelectedCounter(x1, y1, indices, i);
        if (counter && !IsLeaderCounter(*counter)) {
            fireFromPlace = counter->position;
            return;
        }
    }
}

bool Target::DropAmmunition(Counter& counter)
{
    // Low ammunition becomes none, and the call returns false so the caller counts the counter as
    // out. Otherwise the counter becomes low and the call returns true.
    if (counter.HasFlags(kLowAmmo)) {
        counter.ClearFlags(kLowAmmo);
        counter.SetFlags(kNoAmmo);
        return false;
    }
    counter.SetFlags(kLowAmmo);
    return true;
}

TextString Target::AmmoLoss(int x1, int y1, const int* indices, int count)
{
    TraceScope trace(2, "Target::AmmoLoss");
    const int side = TopUnitSide(x1, y1);
    // Whether the firers are on their own turn is judged from the firing hex's top unit.
    const bool moving = side == SideToMove();
    int low = 0, out = 0;
    bool gunboatLoss = false;
    for (int i = 0; i < count; ++i) {
        Counter* counter = SelectedCounter(x1, y1, indices, i);
        if (!counter)
            continue;
        const int32_t type = CounterType(*counter);
        if (type == kUnitItem) {
            const bool gun = IsGunItem(*counter);
            const int32_t n = HasRule(kRuleAmmoPerGun) ? counter->strength : 1;
            bool draw = !gun;
            if (gun) {
                // Reaction fire of a gun that already fired this turn is not paid again.
                if (moving || !counter->HasFlags(kFired))
                    UseAmmo(side, n);
                // A gun rolls for its own ammunition loss only when isolated; other units always
                // roll.
                draw = counter->HasFlags(kIsolated);
            }
            if (draw) {
                // Off-turn firers roll a die twice as large against the same threshold.
                const int die = moving ? _pdata.AmmoDie() : 2 * _pdata.AmmoDie();
                const int threshold = gun ? _pdata.GunAmmoLoss(side) : _pdata.InfantryAmmoLoss(side);
                if (RollDie(die, false) <= threshold)
                    (DropAmmunition(*counter) ? low : out) += 1;
            }
            counter->SetFlags(kFired);
            NightMoveFatigue(*counter);
            counter->SetFlags(kActive);
        } else if (type == kGunboatItem) {
            counter->SetFlags(kFired);
            NightMoveFatigue(*counter);
            counter->SetFlags(kActive);
            // GunboatAmmoLoss is a percentage: a value of 10 means a RandomFraction draw below
            // 0.1.
            if (RandomFraction(false) < _pdata.GunboatAmmoLoss() / 100.0) {
                DropAmmunition(*counter);
                gunboatLoss = true;
            }
        }
    }
    std::ostringstream text;
    if (low > 0)
        text << low << (low == 1 ? " firing unit with low ammunition\n" : " firing units with low ammunition\n");
    if (out > 0)
        text << out << (out == 1 ? " firing unit out of ammunition\n" : " firing units out of ammunition\n");
    if (gunboatLoss)
        text << "Gunboat with loss of ammunition\n";
    return TextString(text);
}
