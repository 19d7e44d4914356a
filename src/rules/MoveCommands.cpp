// The unit commands that do not change hexes: facing, formation, entrenching,
// bridge repair, skirmishers, guns recrewed or spiked, removal from the map and the
// order of counters in a stack. Each checks everything before its first change.

#include "rules/Move.h"

#include "rules/GunUnits.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>

namespace
{

constexpr int32_t kSkirmisherMen = 50;

bool IsInfantryOrCavalry(const Counter& counter)
{
    const int32_t kind = CounterKind(counter);
    return CounterType(counter) == kUnitItem && (kind == kInfantry || kind == kCavalry);
}

} // namespace

// Picks the parameter cost for the counter's arm through the given Pdata member, so facing,
// about-face and formation costs share one table lookup. Infantry uses the infantry arm, both gun
// kinds use the gun arm, and cavalry uses the cavalry arm only while mounted; dismounted cavalry
// pays as infantry. Other unit kinds start from 0 and a gunboat from 1. Leaders, wagons and other
// item types return 0 at once, before the weather step. Example: infantry with a facing cost of 1
// and skirmishers out gives 2, which then goes through WeatherMoveCost.
int Move::ArmCost(const Counter& counter, int (Pdata::*cost)(int) const) const
{
    int base = 0;
    switch (CounterType(counter)) {
    case kUnitItem:
        switch (CounterKind(counter)) {
        case kInfantry:
            base = (_pdata.*cost)(kInfantryArm);
            break;
        case kGuns:
        case kHorseGuns:
            base = (_pdata.*cost)(kGunArm);
            break;
        case kCavalry:
            base = (_pdata.*cost)(Count::IsMountedCavalry(counter) ? kCavalryArm : kInfantryArm);
            break;
        default:
            break;
        }
        break;
    case kGunboatItem:
        base = 1;
        break;
    default:
        return 0;
    }
    // Deployed skirmishers add one point on top of the arm cost, before weather scaling.
    if (counter.HasFlags(kSkirmishers))
        base += 1;
    return WeatherMoveCost(base);
}

int Move::FacingCost(const Counter& counter) const
{
    return ArmCost(counter, &Pdata::FacingCost);
}

int Move::AboutFaceCost(const Counter& counter) const
{
    return ArmCost(counter, &Pdata::AboutFaceCost);
}

int Move::FormationCost(const Counter& counter) const
{
    // Non-units cost nothing here, so a gunboat's base of 1 never counts as a formation cost.
    return CounterType(counter) == kUnitItem ? ArmCost(counter, &Pdata::FormationCost) : 0;
}

bool Move::HasNotFought(const Counter& counter)
{
    // Fired is tested before meleed, so a counter with both flags gets the fired refusal.
    if (counter.HasFlags(kFired))
        return Refuse("Unit that has fired cannot move");
    if (counter.HasFlags(kMeleed))
        return Refuse("Unit that has meleed cannot move");
    return true;
}

void Move::ToggleSelected(int x, int y, const int* positions, int n, uint32_t bits)
{
    // XOR flips each bit on its own, so the same command starts the work on idle counters and
    // stops it on working ones in a single pass.
    for (int i = 0; i < n; ++i)
        if (Counter* counter = SelectedCounter(x, y, positions, i))
            counter->flags ^= bits;
}

TextString Move::Answer(bool done) const
{
    return done ? TextString() : _refusal;
}

bool Move::CheckCommon(int x, int y, int n, const char* none, const char* phase, const char* side)
{
    // Cleared first, so a refusal left by an earlier command never leaks into this one's answer.
    // The order of the tests fixes which text the player sees: empty selection, then phase, then
    // side.
    _refusal = "";
    if (n == 0)
        return Refuse(none);
    if (!IsMovementPhase())
        return Refuse(phase);
    if (TopUnitSide(x, y) != SideToMove())
        return Refuse(side);
    return true;
}

bool Move::CheckFacingChange(int x, int y, const int* positions, int n, int costTimes, bool aboutFace)
{
    // A single turn is the only case that also refuses overrun uncrewed counters; a double turn
    // and an about-face skip that test.
    const bool turn = !aboutFace && costTimes == 1;
    if (!CheckCommon(x, y, n,
                     aboutFace ? "No units have been selected to about face"
                               : "No units have been selected to change facing",
                     "Units can change facing only in their Movement Phase",
                     "Cannot change facing of units from other side"))
        return false;
    // Only an uncrewed counter of the side on top of the stack is refused outright. An uncrewed
    // counter of another side passes, unless this is a single turn and it is also overrun.
    const int holder = TopUnitSide(x, y);
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter)
            continue;
        if (counter->HasFlags(kUncrewed) && CounterSide(*counter) == holder)
            return Refuse(GunText("Uncrewed", "cannot change facing"));
        if (turn && counter->HasFlags(kUncrewed) && counter->HasFlags(kOverrun))
            return Refuse(GunText("Overrun", "cannot change facing"));
        if (counter->HasFlags(kWorks))
            return Refuse("Entrenching units cannot change facing");
        if (counter->HasFlags(kRepairing))
            return Refuse("Units repairing bridges cannot change facing");
        if (counter->HasFlags(kEmplaced))
            return Refuse("Emplaced units cannot turn or move");
        const int32_t type = CounterType(*counter);
        if (type == kUnitItem || type == kGunboatItem) {
            const int cost = costTimes * (aboutFace ? AboutFaceCost(*counter) : FacingCost(*counter));
            // Units and gunboats must fit the whole cost in what is left. Example: movement 5 used
            // of 6, facing cost 1, turned twice: 5 + 2 = 7 > 6, refused.
            if (counter->movement + cost > MovementAllowance(*counter))
                return Refuse("Movement allowance exceeded");
        }
        if (!HasNotFought(*counter))
            return false;
    }
    return true;
}

bool Move::CheckTurn(int x, int y, const int* positions, int n)
{
    return CheckFacingChange(x, y, positions, n, 1, false);
}

bool Move::CheckTurnTwice(int x, int y, const int* positions, int n)
{
    return CheckFacingChange(x, y, positions, n, 2, false);
}

bool Move::CheckAboutFace(int x, int y, const int* positions, int n)
{
    return CheckFacingChange(x, y, positions, n, 1, true);
}

void Move::PayFacing(Counter& counter, int x, int y)
{
    PayMovement(counter, x, y, FacingCost(counter));
}

void Move::PayAboutFace(Counter& counter, int x, int y)
{
    PayMovement(counter, x, y, AboutFaceCost(counter));
}

void Move::PaySkirmishers(Counter& counter, int x, int y)
{
    PayMovement(counter, x, y, 1);
}

bool Move::TurnI(int x, int y, const int* positions, int n, Turning turning)
{
    // Runs before the checks, so it happens even when the turn is refused.
    SaveHex(x, y);
    if (!CheckTurn(x, y, positions, n))
        return false;
    // Only units and gunboats pay. Leaders and other counters still turn with the rest, because
    // the rotation below covers the whole selection.
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (counter && (CounterType(*counter) == kUnitItem || CounterType(*counter) == kGunboatItem))
            PayFacing(*counter, x, y);
    }
    if (turning == Turning::Clockwise)
        Clockwise(x, y, positions, n);
    else
        Counterclockwise(x, y, positions, n);
    // The stack is rearranged and screening marks recomputed after the new facings are set, since
    // both read them.
    ArrangeCounters(x, y, positions, n);
    MarkScreenedEnemies(x, y, -1);
    return true;
}

bool Move::TurnTwiceI(int x, int y, const int* positions, int n, Turning turning)
{
    SaveHex(x, y);
    if (!CheckTurnTwice(x, y, positions, n))
        return false;
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter)
            continue;
        const int32_t type = CounterType(*counter);
        // The two steps are paid in one PayMovement of 2 x FacingCost, the same total
        // CheckTurnTwice tested.
        if (type == kUnitItem || type == kGunboatItem)
            PayMovement(*counter, x, y, 2 * FacingCost(*counter));
        else if (type != kLeaderItem)
            continue;
        // The counter turns twice in place, rather than through the stack-wide Clockwise helper
        // used for a single turn.
        for (int step = 0; step < 2; ++step) {
            if (turning == Turning::Clockwise)
                counter->TurnClockwise();
            else
                counter->TurnCounterclockwise();
        }
    }
    ArrangeCounters(x, y, positions, n);
    MarkScreenedEnemies(x, y, -1);
    return true;
}

TextString Move::TurnClockwise(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::TurnClockwise");
    return Answer(TurnClockwiseI(x, y, positions, n));
}

bool Move::TurnClockwiseI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::TurnClockwiseI");
    return TurnI(x, y, positions, n, Turning::Clockwise);
}

TextString Move::TurnCounterclockwise(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::TurnCounterclockwise");
    return Answer(TurnCounterclockwiseI(x, y, positions, n));
}

bool Move::TurnCounterclockwiseI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::TurnCounterclockwiseI");
    return TurnI(x, y, positions, n, Turning::Counterclockwise);
}

bool Move::TurnClockwiseTwiceI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::TurnClockwiseTwiceI");
    return TurnTwiceI(x, y, positions, n, Turning::Clockwise);
}

bool Move::TurnCounterclockwiseTwiceI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::TurnCounterclockwiseTwiceI");
    return TurnTwiceI(x, y, positions, n, Turning::Counterclockwise);
}

TextString Move::AboutFace(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::AboutFace");
    return Answer(AboutFaceI(x, y, positions, n));
}

bool Move::AboutFaceI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::AboutFaceI");
    SaveHex(x, y);
    if (!CheckAboutFace(x, y, positions, n))
        return false;
    // Payment comes before the facing change, matching the order used by the turn commands.
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (counter && (CounterType(*counter) == kUnitItem || CounterType(*counter) == kGunboatItem))
            PayAboutFace(*counter, x, y);
    }
    Units::AboutFace(x, y, positions, n);
    ArrangeCounters(x, y, positions, n);
    MarkScreenedEnemies(x, y, -1);
    return true;
}

bool Move::CheckFormation(int x, int y, const int* positions, int n)
{
    if (!CheckCommon(x, y, n, "No units have been selected to change formation",
                     "Cannot change formation of units unless in Movement Phase",
                     "Cannot change formation of units from other side"))
        return false;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter)
            continue;
        const int32_t type = CounterType(*counter);
        // The order of these tests decides which refusal is shown when several apply.
        if (counter->HasFlags(kRouted))
            return Refuse("Cannot change formation of routed unit");
        if (counter->HasFlags(kUncrewed))
            return Refuse(GunText("Uncrewed", "cannot change formation"));
        // Under the manual defensive fire rule, infantry may change formation only before spending
        // any movement.
        if (HasRule(kRuleManualDefensiveFire) && type == kUnitItem && CounterKind(*counter) == kInfantry &&
            counter->movement != 0)
            return Refuse("Infantry can only change formation at beginning of move");
        if (type == kSupplyItem)
            return Refuse("Supply wagons cannot change formation");
        if (type == kGunboatItem)
            return Refuse("Gunboats cannot change formation");
        // A water hex holding counters is a bridge hex, so any formation change there is refused.
        if (Terrain(x, y) == TerrainWater)
            return Refuse("Cannot change formation on bridges");
        if (counter->HasFlags(kWorks))
            return Refuse("Entrenching units cannot change formation");
        if (counter->HasFlags(kRepairing))
            return Refuse("Units repairing bridges cannot change formation");
        if (counter->HasFlags(kEmplaced))
            return Refuse("Emplaced units cannot turn or move");
        // Under the clearing rule, a limbered gun (in column) may not unlimber in or within a
        // forest or town.
        if (HasRule(kRuleGunUnlimberClearing) && IsGunUnit(*counter) && counter->HasFlags(kColumn) &&
            WithinForestOrTown(x, y))
            return Refuse(TextString(kGunArmName) + " cannot unlimber within forests and towns");
        // A unit that has not moved yet may always change formation, even when the cost exceeds
        // its allowance. Only a unit that has already spent points must fit the cost.
        if (type == kUnitItem && counter->movement != 0 &&
            counter->movement + FormationCost(*counter) > MovementAllowance(*counter))
            return Refuse("Movement allowance exceeded");
        if (!HasNotFought(*counter))
            return false;
    }
    return true;
}

int32_t Move::ScaledMovement(int32_t movement, int to, int from)
{
    // A zero allowance would divide by zero below, so it is clamped and logged instead.
    if (from < 1) {
        // A checked parameter data file never holds such an allowance.
        logit(LOG_ERRORS, false, LOG_ERROR, 0, __FILE__, __LINE__, "Move::ScaledMovement",
              "in %s(), movement allowance %d below 1 taken as 1", "Move::ScaledMovement", from);
        from = 1;
    }
    // The 64-bit product keeps movement x to from overflowing before the division. The division
    // truncates: 7 x 6 / 12 = 3.
    return static_cast<int32_t>(static_cast<int64_t>(movement) * to / from);
}

void Move::ScaleMovementUsed(Counter& counter) const
{
    // Reads the formation from before the change. A mounted (column) counter's used points go from
    // the cavalry scale to the infantry scale, and a dismounted one's go the other way. Example:
    // infantry allowance 6, cavalry 12, mounted and 8 used: 8 x 6 / 12 = 4.
    const bool mounted = counter.HasFlags(kColumn);
    const int infantry = _pdata.InfantryAllowance();
    const int cavalry = _pdata.CavalryAllowance();
    counter.movement = mounted ? ScaledMovement(counter.movement, infantry, cavalry)
                               : ScaledMovement(counter.movement, cavalry, infantry);
}

void Move::PayFormation(int x, int y, const int* positions, int n)
{
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter)
            continue;
        // The cost is taken before rescaling, so it is priced by the arm the counter has now, with
        // mounted cavalry priced at the cavalry arm.
        const int cost = FormationCost(*counter);
        // Leaders and cavalry change allowance when they mount or dismount, so their used points
        // are rescaled. Leaders pay nothing beyond that.
        if (IsLeaderType(*counter) ||
            (CounterType(*counter) == kUnitItem && CounterKind(*counter) == kCavalry))
            ScaleMovementUsed(*counter);
        if (CounterType(*counter) == kUnitItem)
            PayMovement(*counter, x, y, cost);
    }
}

TextString Move::ChangeFormation(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::ChangeFormation");
    return Answer(ChangeFormationI(x, y, positions, n));
}

bool Move::ChangeFormationI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::ChangeFormationI");
    SaveHex(x, y);
    if (!CheckFormation(x, y, positions, n))
        return false;
    // Must run before Units::ChangeFormation: ScaleMovementUsed and FormationCost read the column
    // flag as it was before the switch.
    PayFormation(x, y, positions, n);
    Units::ChangeFormation(x, y, positions, n);
    // At night, each gun unit that ends the change out of column has MarkDisrupted(false) called
    // on it.
    if (IsNight()) {
        for (int i = 0; i < n; ++i) {
            Counter* counter = SelectedCounter(x, y, positions, i);
            if (counter && IsGunUnit(*counter) && !counter->HasFlags(kColumn))
                counter->MarkDisrupted(false);
        }
    }
    return true;
}

bool Move::CheckEntrench(int x, int y, const int* positions, int n)
{
    if (!CheckCommon(x, y, n, "No units have been selected to entrench",
                     "Can only start or stop entrenching in Movement Phase",
                     "Cannot entrench with units from other side"))
        return false;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        // Counters already entrenching skip every test, so the toggle can always stop their work.
        if (!counter || counter->HasFlags(kWorks))
            continue;
        if (!IsInfantryOrCavalry(*counter))
            return Refuse("Only infantry and cavalry can entrench");
        if (counter->HasFlags(kDisrupted | kRouted))
            return Refuse("Disrupted and routed units cannot entrench");
        if (counter->movement != 0)
            return Refuse("Units that have moved cannot entrench");
        // A unit in line builds breastworks on its facing side. A unit in column builds a trench
        // for the whole hex. A scenario value of 0 disables either kind.
        if (!counter->HasFlags(kColumn)) {
            if (Breastworks(x, y).Contains(counter->facing))
                return Refuse("Breastworks already exist on facing side");
            if (_pdata.BreastworksBuilding() == 0)
                return Refuse("Breastworks cannot be constructed in this scenario");
        } else {
            if (HasHexFlags(x, y, kHexTrench))
                return Refuse("Trenches already exist in hex");
            if (_pdata.TrenchConstruction() == 0)
                return Refuse("Trenches cannot be constructed in this scenario");
        }
        if (!HasNotFought(*counter))
            return false;
    }
    return true;
}

TextString Move::Entrench(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::Entrench");
    return Answer(EntrenchI(x, y, positions, n));
}

bool Move::EntrenchI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::EntrenchI");
    if (!CheckEntrench(x, y, positions, n))
        return false;
    ToggleSelected(x, y, positions, n, kWorks);
    return true;
}

bool Move::CheckRepairBridge(int x, int y, const int* positions, int n)
{
    if (!CheckCommon(x, y, n, "No units have been selected to repair bridges",
                     "Can only start or stop repairs in Movement Phase",
                     "Cannot repair bridges with units from other side"))
        return false;
    // The rule and scenario tests do not depend on the counter, so they run once, before the loop.
    if (!HasRule(kRuleBridgeRepair))
        return Refuse("Optional bridge repair rule not selected");
    if (_pdata.BridgeRepair() == 0)
        return Refuse("Bridges cannot be repaired in this scenario");
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        // Counters already repairing skip the tests, so the toggle can stop them without
        // conditions.
        if (!counter || counter->HasFlags(kRepairing))
            continue;
        if (!IsInfantryOrCavalry(*counter) || !counter->HasFlags(kColumn))
            return Refuse("Only infantry and cavalry in column can repair bridges");
        if (counter->HasFlags(kDisrupted | kRouted))
            return Refuse("Disrupted and routed units cannot repair bridges");
        if (counter->movement != 0)
            return Refuse("Units that have moved cannot repair bridges");
        HexCoor ahead;
        // The bridge must lie in the hex ahead along the facing. A facing that leads off the map
        // gives an empty Bridge, which is refused below.
        const Bridge bridge =
            Adjacent(counter->facing, x, y, ahead) ? BridgeAt(ahead.column, ahead.row) : Bridge();
        // The bridge must run along the facing axis, in either sense, and be below the scenario's
        // maximum value to count as repairable.
        if (bridge.IsNone() ||
            (bridge.direction != counter->facing && bridge.direction != counter->facing.Opposite()) ||
            bridge.value >= _pdata.BridgeMaximum())
            return Refuse("No repairable bridge exists in direction unit is facing");
        if (!HasNotFought(*counter))
            return false;
    }
    return true;
}

TextString Move::RepairBridge(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::RepairBridge");
    return Answer(RepairBridgeI(x, y, positions, n));
}

bool Move::RepairBridgeI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::RepairBridgeI");
    if (!CheckRepairBridge(x, y, positions, n))
        return false;
    ToggleSelected(x, y, positions, n, kRepairing);
    return true;
}

TextString Move::Skirmishers(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::Skirmishers");
    return Answer(SkirmishersI(x, y, positions, n));
}

bool Move::SkirmishersI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::SkirmishersI");
    if (!CheckCommon(x, y, n, "No units have been selected to deploy/recall Skirmishers",
                     "Unit can only deploy/recall Skirmishers in Movement Phase",
                     "Cannot deploy/recall Skirmishers of other side"))
        return false;
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        // Leaders in the selection are skipped, both here and when paying below.
        if (!counter || IsLeaderType(*counter))
            continue;
        if (!IsInfantryOrCavalry(*counter))
            return Refuse("Only infantry and dismounted cavalry can deploy Skirmishers");
        // A unit needs at least one point left, since each deploy or recall costs exactly 1.
        if (counter->movement >= MovementAllowance(*counter))
            return Refuse("Unit does not have enough Movement Points to deploy/recall Skirmishers");
        // Deploying needs line formation, good order, more than kSkirmisherMen men and no enemy
        // zone of control. Recalling is allowed only before any movement is spent.
        if (!counter->HasFlags(kSkirmishers)) {
            if (counter->HasFlags(kColumn))
                return Refuse("Only units in line formation can deploy Skirmishers");
            if (counter->HasFlags(kDisrupted | kRouted))
                return Refuse("Disrupted and Routed units cannot deploy Skirmishers");
            if (counter->strength <= kSkirmisherMen)
                return Refuse("Units must have more than 50 men to deploy Skirmishers");
            if (InEnemyZoc(x, y, -1))
                return Refuse("Units in ZOC of enemy units cannot deploy Skirmishers");
        } else if (counter->movement != 0) {
            return Refuse("Units may not recall Skirmishers after expending Movement Points");
        }
    }
    // The toggle comes before payment, so every test above has run on all counters before the
    // first change.
    ToggleSkirmishers(x, y, positions, n);
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (counter && !IsLeaderType(*counter))
            PaySkirmishers(*counter, x, y);
    }
    // Deploying or recalling skirmishers can change what the moving side sees, so visibility is
    // recomputed from this hex.
    RevealFrom(x, y, SideToMove());
    return true;
}

TextString Move::RecrewBattery(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::RecrewBattery");
    // The phase and side tests run here in the command form. The worker below clears the refusal
    // and checks only the selection.
    if (!CheckCommon(x, y, n, "No units have been selected to recrew battery",
                     "Cannot recrew battery unless in Movement Phase",
                     "Cannot recrew battery from other side"))
        return _refusal;
    return Answer(RecrewBatteryI(x, y, positions, n));
}

bool Move::CheckRecrew(const Counter& donor, const Counter& battery)
{
    // The donor needs strictly more men than StrengthPoint x the battery's strength. Example:
    // StrengthPoint 20 and battery strength 3 need 61 men; 60 is refused. The 64-bit cast keeps
    // the product from overflowing in the comparison.
    if (donor.strength <= static_cast<int64_t>(_pdata.StrengthPoint()) * battery.strength)
        return Refuse("Unit does not have enough men to recrew battery");
    if (CounterKind(battery) == kHorseGuns && CounterKind(donor) != kCavalry)
        return Refuse(TextString("Horse ") + kGunArmName + " can only be recrewed by cavalry");
    if (battery.movement != 0)
        return Refuse("Battery that has moved cannot recrew");
    if (donor.movement != 0)
        return Refuse("Unit that has moved cannot be used to recrew");
    if (donor.HasFlags(kDisrupted | kRouted))
        return Refuse("Disrupted and routed units cannot be used to recrew");
    return true;
}

bool Move::RecrewBatteryI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::RecrewBatteryI");
    _refusal = "";
    Counter* battery = nullptr;
    Counter* donor = nullptr;
    // The first gun unit selected becomes the battery and the first infantry or cavalry unit
    // becomes the donor. Any further selected counters take no part.
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter)
            continue;
        if (!battery && IsGunUnit(*counter))
            battery = counter;
        else if (!donor && IsInfantryOrCavalry(*counter))
            donor = counter;
    }
    if (!battery)
        return Refuse("No batteries have been selected to recrew");
    if (!donor)
        return Refuse("No units have been selected to recrew battery");
    if (!battery->HasFlags(kUncrewed))
        return Refuse("Selected battery is not uncrewed");
    if (CounterSide(*battery) != TopUnitSide(x, y))
        return Refuse(TextString("Cannot recrew ") + kGunArmName + " of other side");
    if (!CheckRecrew(*donor, *battery))
        return false;
    // Both counters have their movement set to their full allowance, so neither can act further
    // this turn. The battery takes the donor's fatigue.
    battery->ClearFlags(kUncrewed);
    battery->SetFlags(kRecrewed);
    donor->strength -= _pdata.StrengthPoint() * battery->strength;
    battery->movement = MovementAllowance(*battery);
    donor->movement = MovementAllowance(*donor);
    battery->fatigue = donor->fatigue;
    battery->MarkDisrupted(false);
    return true;
}

TextString Move::SpikeBattery(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::SpikeBattery");
    if (!CheckCommon(x, y, n, "No units have been selected to spike",
                     "Cannot spike battery unless in Movement Phase", "Cannot spike battery from other side"))
        return _refusal;
    return Answer(SpikeBatteryI(x, y, positions, n));
}

bool Move::SpikeBatteryI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::SpikeBatteryI");
    _refusal = "";
    bool crew = false;
    // Any non-leader in the whole stack that is not uncrewed, has not meleed and has not moved can
    // serve as crew; it need not be selected.
    for (const Counter& counter : Stack(x, y))
        if (!IsLeaderType(counter) && !counter.HasFlags(kUncrewed | kMeleed) && counter.movement == 0)
            crew = true;
    if (!crew)
        return Refuse("No units are available to spike the guns");
    // Only gun units in the selection are spiked; other counters are ignored. The command succeeds
    // once a crew exists, even if no gun is selected.
    for (int i = 0; i < n; ++i) {
        Counter* counter = SelectedCounter(x, y, positions, i);
        if (counter && IsGunUnit(*counter))
            counter->SetFlags(kSpiked);
    }
    return true;
}

TextString Move::RemoveFromMap(int x, int y, const int* positions, int n)
{
    TraceScope trace(1, "Move::RemoveFromMap");
    return Answer(RemoveFromMapI(x, y, positions, n));
}

bool Move::RemoveFromMapI(int x, int y, const int* positions, int n)
{
    TraceScope trace(2, "Move::RemoveFromMapI");
    if (!CheckCommon(x, y, n, "No units have been selected to remove",
                     "Cannot remove units unless in Movement Phase", "Cannot remove units from other side"))
        return false;
    if (!IsExitHex(x, y))
        return Refuse("Units are not on a valid exit hex");
    for (int i = 0; i < n; ++i) {
        const Counter* counter = SelectedCounter(x, y, positions, i);
        if (!counter)
            continue;
        if (counter->HasFlags(kFixed))
            return Refuse("Fixed unit cannot be removed");
        if (counter->HasFlags(kUncrewed))
            return Refuse(GunText("Uncrewed", "cannot be removed"));
        if (counter->HasFlags(kWorks))
            return Refuse("Entrenching units cannot be removed");
        if (counter->HasFlags(kRepairing))
            return Refuse("Units repairing bridges cannot be removed");
        if (counter->HasFlags(kEmplaced))
            return Refuse("Emplaced units cannot turn or move");
        // Guns must be limbered (in column) to leave the map.
        if (IsGunUnit(*counter) && !counter->HasFlags(kColumn))
            return Refuse(TextString("Unlimbered ") + kGunArmName + " cannot be removed from map");
    }
    ExitUnits(x, y, positions, n);
    return true;
}

TextString Move::MoveForward(int x, int y, const int* positions, int n)
{
    // These reorderings check the selection and the side but not the phase. They return their
    // refusal text directly without storing it in Refusal().
    if (n == 0)
        return "No units have been selected to move forward";
    if (TopUnitSide(x, y) != SideToMove())
        return "Cannot move units from other side forward";
    ArrangeCounters(x, y, positions, n);
    return TextString();
}

TextString Move::MoveBackward(int x, int y, const int* positions, int n)
{
    if (n == 0)
        return "No units have been selected to move backward";
    if (TopUnitSide(x, y) != SideToMove())
        return "Cannot move units from other side backward";
    ArrangeBackward(x, y, positions, n);
    return TextString();
}

TextString Move::ToTopOfStack(int x, int y, const int* positions, int n)
{
    // An empty selection counts as done and returns the empty text rather than a refusal.
    if (n == 0)
        return TextString();
    if (TopUnitSide(x, y) != SideToMove())
        return "Cannot change units from other side";
    ToTop(x, y, positions, n);
    return TextString();
}

TextString Move::ToBottomOfStack(int x, int y, const int* positions, int n)
{
    if (n == 0)
        return TextString();
    if (TopUnitSide(x, y) != SideToMove())
        return "Cannot change units from other side";
    ToBottom(x, y, positions, n);
    return TextString();
}
