/*
 * Runs automatic reaction fire. TripWire gathers the hexes within kTripRange of a trigger hex,
 * shuffles them and draws one at random whose stack may answer, with a chance that falls with
 * range. ChooseFiringUnit then picks a unit there, and ChooseTarget picks a target and writes the
 * fire record. The choice is held in firingHex, firingCounter, targetCounter and triggerHex until
 * ResolveTripFire fires it and clears firingHex, so ResolveTripFire must follow a TripWire that
 * returned true. reactionFactor grows with each reaction and lowers the next chance; it returns to
 * 1 when none fires.
 */
#include "rules/TripFire.h"

#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "model/Misc.h"

#include <random>

namespace
{

// Reaction fire looks this far for units that may answer.
constexpr int kTripRange = 20;
// The short opportunity-fire setting: guns reach this far, other units one hex.
constexpr int kShortGunRange = 4;

} // namespace

TripFire::TripFire()
{
    TraceScope trace(1, "TripFire::TripFire");
}

TripFire::~TripFire()
{
    TraceScope trace(1, "TripFire::~TripFire");
}

bool TripFire::CanTrip(int x, int y) const
{
    // With manual defensive fire nothing triggers automatically, and a hex holding only leaders
    // never does.
    if (HasRule(kRuleManualDefensiveFire))
        return false;
    for (const Counter& counter : Stack(x, y))
        if (!IsLeaderType(counter))
            return true;
    return false;
}

void TripFire::ShuffleHexes(std::vector<HexCoor>& hexes)
{
    // Fisher–Yates shuffle, seeded from the device.
    std::mt19937 twister(DeviceSeed());
    for (size_t i = hexes.size(); i > 1; --i) {
        // An unbiased index below i: draws in the last, incomplete block of i
        // values are drawn again.
        const uint64_t span = i;
        // mt19937 yields 32-bit values, so limit is the largest multiple of span not above 2^32.
        // For span 3 it is 4294967295, and only that one draw is redrawn.
        const uint64_t limit = (uint64_t{1} << 32) / span * span;
        uint64_t draw;
        do
            draw = twister();
        while (draw >= limit);
        std::swap(hexes[i - 1], hexes[static_cast<size_t>(draw % span)]);
    }
}

int TripFire::ReactionRange(const Item* item) const
{
    const int max = MaxRange(item->Weapon());
    // For max 9 this is 5; for max 1 it is 1.
    const int medium = max / 2 + 1;
    const int side = item->Side();
    const bool gun = item->IsGun();
    // A computer side uses full range only for guns with ammunition to spare. A human side follows
    // its per-side auto-fire setting: 0 is short, 1 is medium and anything higher is full range.
    if (AIMode(side) != 0)
        return gun && AmmoToSpare(side) ? max : medium;
    const int setting = AutoFireLevel(gun ? kAutoFireGuns0 + side : kAutoFireOther0 + side);
    if (setting == 0)
        return gun ? kShortGunRange : 1;
    return setting == 1 ? medium : max;
}

bool TripFire::CanReactFire(const Counter& counter, int x1, int y1, int x2, int y2)
{
    // Only units react, and none that already reacted or is repairing.
    if (CounterType(counter) != kUnitItem || counter.HasFlags(kReactionFired | kRepairing))
        return false;
    const int range = HexDistance(x1, y1, x2, y2);
    if (range > ReactionRange(counter.item))
        return false;
    ++tripFireChecks;
    if (!CanFire(counter, x1, y1, x2, y2, false, false))
        return false;
    // A unit answers only if some counter of the target stack would lose at least its
    // opportunity-fire weight.
    const int32_t weight = OpportunityFireWeight(counter);
    for (const Counter& target : Stack(x2, y2))
        if (_pdata.FireLoss(FireValue(counter, target, x1, y1, range, x2, y2), true) >= weight)
            return true;
    return false;
}

bool TripFire::HexCanReactFire(int x1, int y1, int x2, int y2)
{
    // The top units of the two hexes must be of opposite sides.
    if (TopUnitSide(x1, y1) != OtherSide(TopUnitSide(x2, y2)))
        return false;
    for (const Counter& counter : Stack(x1, y1))
        if (CanReactFire(counter, x1, y1, x2, y2))
            return true;
    return false;
}

bool TripFire::TripWire(int x, int y)
{
    TraceScope trace(2, "TripFire::TripWire");
    ProfileScope profile(Profiling(), ProfileEntry::ReactionFire);
    // These counts are reset on every call, even when nothing can trip.
    tripCandidates = 0;
    tripFireChecks = 0;
    if (!CanTrip(x, y))
        return false;
    firingHex = HexCoor();
    triggerHex = HexCoor(x, y);
    // The trigger hex is recorded first; an unspotted hex draws no reaction fire.
    if (!IsSpottedBy(x, y, -1))
        return false;
    const int32_t strength = StackStrength(x, y, false);
    const bool attackers = HasAttacker(x, y);

    std::vector<HexCoor> candidates;
    int c0, c1, r0, r1;
    // The clamped square is cut down to hex distance 20, and the trigger hex itself (range 0) is
    // included.
    ClampBox(x, y, kTripRange, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            if (HexDistance(x, y, c, r) <= kTripRange)
                candidates.emplace_back(c, r);
    ShuffleHexes(candidates);
    tripCandidates = static_cast<int>(candidates.size());

    // With no parameter data max stacking is 0: the chance is then left unscaled.
    const bool proportional = HasRule(kRuleProportionalOpportunityFire) && strength != 0 && _pdata.MaxStacking() > 0;
    RandomChooser chooser;
    for (const HexCoor& h : candidates) {
        const int r = HexDistance(h.column, h.row, x, y);
        // Range 0 gives 1, range 3 gives 1/4. With attackers in the hex, range 3 gives 1/3.
        double p = 1.0 / (r + 1);
        if (attackers)
            p = r == 0 ? 1.0 : 1.0 / r;
        if (proportional)
            p = p * 2 * strength / _pdata.MaxStacking();
        if (_loglevel >= 2)
            logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "TripFire::TripWire",
                  "in %s(), from %d,%d, to %d,%d, _strength %d, range %d, hasattackers %d, prob %3f", "TripWire",
                  h.column, h.row, x, y, strength, r, attackers ? 1 : 0, p);
        // The chance is divided by reactionFactor: after two reactions the factor is 5, so p/5.
        if (!HexCanReactFire(h.column, h.row, x, y) || !(RandomFraction() < p / reactionFactor))
            continue;
        // Only hexes that passed both the stack check and the draw compete here, and the chooser
        // keeps one of them.
        if (chooser.TakeEqual()) {
            firingHex = h;
            if (_loglevel >= 2)
                logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "TripFire::TripWire",
                      "in %s(), new _from %d,%d, _factor %d", "TripWire", h.column, h.row, reactionFactor);
        }
    }
    if (!firingHex.IsNone()) {
        // Raising the factor makes the next reaction less likely. If no unit or target is found,
        // the factor is reset below as if nothing had fired.
        reactionFactor += 2;
        if (ChooseFiringUnit())
            return true;
    }
    // When nothing fires, every reaction mark in range is cleared so units may answer again.
    reactionFactor = 1;
    firingHex = HexCoor();
    ClearReactionMarks(x, y);
    return false;
}

bool TripFire::ChooseFiringUnit()
{
    RandomChooser chooser;
    int chosen = 0;
    int position = 0;
    for (const Counter& counter : Stack(firingHex.column, firingHex.row)) {
        // The position is 1-based over the whole stack, leaders included. It is what
        // ResolveTripFire passes to Fire as its one-element selection.
        ++position;
        if (CanReactFire(counter, firingHex.column, firingHex.row, triggerHex.column, triggerHex.row) &&
            chooser.TakeEqual())
            chosen = position;
    }
    if (chosen == 0) {
        firingHex = HexCoor();
        return false;
    }
    firingCounter = chosen;
    return ChooseTarget();
}

bool TripFire::ChooseTarget()
{
    const Counter& firer = Stack(firingHex.column, firingHex.row).GetAt(firingCounter)->data;
    const int target = ChooseTargetCounter(firer, firingHex.column, firingHex.row, triggerHex.column, triggerHex.row);
    if (target == 0)
        return false;
    targetCounter = target;
    // With line of sight, each side spots the other's hex.
    if (CanSee(firingHex.column, firingHex.row, triggerHex.column, triggerHex.row)) {
        SetSpotted(TopUnitSide(triggerHex.column, triggerHex.row), firingHex.column, firingHex.row, kSpotted);
        SetSpotted(CounterSide(firer), triggerHex.column, triggerHex.row, kSpotted);
    }
    fireFromPlace = firer.position;
    fireFromHex = firingHex;
    fireAtPlace = UnitAt(triggerHex.column, triggerHex.row, target)->position;
    fireAtHex = triggerHex;
    return true;
}

int TripFire::ChooseTargetCounter(const Counter& firer, int x1, int y1, int x2, int y2)
{
    // Attackers are tried first, then targets that are neither disrupted nor routed, then any
    // target.
    int target = BestTargetCounter(firer, x1, y1, x2, y2, true, false);
    if (target == 0)
        target = BestTargetCounter(firer, x1, y1, x2, y2, false, true);
    if (target == 0)
        target = BestTargetCounter(firer, x1, y1, x2, y2, false, false);
    return target;
}

// The target is handed to the fire as its place among the hex's non-leaders,
// supply wagons counted, so that a wagon standing above it does not turn the
// shot onto another counter.
int TripFire::BestTargetCounter(const Counter& firer, int x1, int y1, int x2, int y2, bool attackersOnly,
                                bool noDisrupted)
{
    const int range = HexDistance(x1, y1, x2, y2);
    // The firer's weight is the floor: a target losing less is never chosen, and 0 is returned
    // when none reaches it.
    int32_t best = OpportunityFireWeight(firer);
    RandomChooser chooser;
    int chosen = 0;
    int place = 0;
    for (const Counter& counter : Stack(x2, y2)) {
        if (IsLeaderType(counter))
            continue;
        ++place;
        // The place is counted before wagons, spiked guns and uncrewed guns are skipped.
        if (CounterType(counter) == kSupplyItem || counter.HasFlags(kSpiked | kUncrewed))
            continue;
        if ((attackersOnly && !counter.HasFlags(kAttacking)) || (noDisrupted && counter.HasFlags(kDisrupted | kRouted)))
            continue;
        const int32_t loss = _pdata.FireLoss(FireValue(firer, counter, x1, y1, range, x2, y2), true);
        if (loss > best) {
            best = loss;
            // A strictly better loss restarts the pool of ties.
            chooser.TakeBetter();
            chosen = place;
        } else if (loss == best && chooser.TakeEqual()) {
            chosen = place;
        }
    }
    return chosen;
}

void TripFire::ClearReactionMarks(int x, int y)
{
    int c0, c1, r0, r1;
    ClampBox(x, y, kTripRange, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            if (HexDistance(x, y, c, r) <= kTripRange && HasMarkedCounter(c, r)) {
                ResetFlags(c, r, kReactionFired);
                // The same hex may be added again on a later call until TakeClearedMarks empties
                // the list.
                _cleared_marks.Add(HexCoor(c, r));
            }
}

bool TripFire::HasMarkedCounter(int c, int r) const
{
    for (const Counter& counter : Stack(c, r))
        if (counter.HasFlags(kReactionFired))
            return true;
    return false;
}

// Appends the collected hexes to hexes and empties the internal list.
void TripFire::TakeClearedMarks(List<HexCoor>& hexes)
{
    for (const HexCoor& hex : _cleared_marks)
        hexes.Add(hex);
    _cleared_marks.Clear();
}

void TripFire::CheckLossMorale()
{
    const int x = triggerHex.column, y = triggerHex.row;
    for (Counter& counter : Stack(x, y)) {
        if (!counter.HasFlags(kMoraleCheck))
            continue;
        // The flag is cleared first, so each flagged counter is checked once. A d6 above its
        // modified morale disrupts it; with morale 4, a roll of 5 or 6.
        counter.ClearFlags(kMoraleCheck);
        if (RollDie(6) > ModifiedMorale(counter, x, y))
            counter.Disrupt();
    }
}

TextString TripFire::ResolveTripFire(TextString& ammoReport)
{
    TraceScope trace(1, "TripFire::ResolveTripFire");
    ProfileScope profile(Profiling(), ProfileEntry::ReactionFire);
    // With nothing pending, the result is an empty text.
    if (firingHex.column == -1 || firingHex.row == -1 || triggerHex.column == -1 || triggerHex.row == -1)
        return TextString();
    ListNode<Counter>* node = Stack(firingHex.column, firingHex.row).GetAt(firingCounter);
    if (!node || firingCounter < 1) {
        firingHex = HexCoor();
        return TextString();
    }
    Counter& firer = node->data;
    // The firer is marked before firing, so it cannot react again until its hex's marks are
    // cleared.
    firer.SetFlags(kReactionFired);
    TextString text;
    if (!OnMapReports()) {
        text += "Firing unit: ";
        text += firer.Name();
        text += "\n";
    }
    text += Fire(firingHex.column, firingHex.row, triggerHex.column, triggerHex.row, &firingCounter, 1, targetCounter,
                 ammoReport);
    CheckLossMorale();
    // Clearing firingHex makes a second call return empty.
    firingHex = HexCoor();
    return text;
}
