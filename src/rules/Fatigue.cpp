/*
 * Adds fatigue points to counters when they fire, are fired on, take losses or act at night.
 * ApplyFatigue is the shared path for FiredFatigue and LossFatigue. It adds the points through
 * AddFatigue, marks the counter and applies the night penalty, and only then marks the counter
 * active; that order limits the night penalty to once per activity. For gunboats the same points
 * measure damage against a threshold taken from GunboatFactor.
 */
#include "rules/Fatigue.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

#include <algorithm>

namespace
{

constexpr int kTiredPoints = 300;
constexpr int kExhaustedPoints = 600;
constexpr double kGunboatPointsPerFactor = 1000.0;

} // namespace

Fatigue::Fatigue()
{
    TraceScope trace(1, "Fatigue::Fatigue");
}

Fatigue::~Fatigue()
{
    TraceScope trace(1, "Fatigue::~Fatigue");
}

int Fatigue::FatigueLevel(const Counter& counter)
{
    // Example: 450 points give level 1, and 600 give level 2.
    if (counter.fatigue < kTiredPoints)
        return 0;
    return counter.fatigue < kExhaustedPoints ? 1 : 2;
}

void Fatigue::AddFatigue(Counter& counter, int amount, bool markCap)
{
    TraceScope trace(4, "Fatigue::AddFatigue");
    const int maximum = _pdata.MaxFatigue();
    if (!counter.HasFlags(kUncrewed)) {
        if (counter.fatigue < maximum)
            counter.fatigue = std::min(counter.fatigue + amount, maximum);
        else if (markCap)
            counter.SetFlags(kMoraleCheck);
    }
    if (CounterType(counter) != kGunboatItem)
        return;
    // A gunboat's points are its damage: half its threshold damages it, three
    // quarters cripple it.
    const int threshold =
        static_cast<int>(kGunboatPointsPerFactor * GunboatFactor(counter.item, counter.item->Count()));
    // Example: a factor of 2 gives a threshold of 2000. Then 1600 points set 0x1, 1200 set 0x1000,
    // and anything below 1000 sets nothing. At or above the threshold neither flag is set, and
    // this code never clears them.
    if (counter.fatigue >= threshold)
        return;
    if (counter.fatigue >= static_cast<int>(0.75 * threshold))
        counter.SetFlags(0x1);
    else if (counter.fatigue >= static_cast<int>(0.5 * threshold))
        counter.SetFlags(0x1000);
}

int Fatigue::RandomFatigue(int base)
{
    TraceScope trace(4, "Fatigue::RandomFatigue");
    const double multiplier = _pdata.FatigueMultiplier();
    const double f = RandomFraction(false);
    // Example: a base of 10, a multiplier of 3 and a fraction of 0.5 give 20 + int(0.5 × 11) = 25.
    // A multiplier below 2 makes the added part negative, which is where the floor of base takes
    // effect.
    const int result = 2 * base + static_cast<int>(f * ((multiplier - 2.0) * base + 1.0));
    return std::max(result, base);
}

void Fatigue::ApplyFatigue(Counter& counter, int amount, bool loss)
{
    const int32_t type = CounterType(counter);
    if (type != kUnitItem && type != kGunboatItem)
        return;
    AddFatigue(counter, amount, true);
    if (_loglevel >= 2) {
        const char* function = loss ? "Fatigue::LossFatigue" : "Fatigue::FiredFatigue";
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, function,
              loss ? "in %s(), for %s unit %s, applying loss fatigue %d"
                   : "in %s(), for %s unit %s, applying fired(on) fatigue %d",
              function, SideName(counter.item->Side()), counter.Name(), amount);
    }
    counter.SetFlags(kFiredOn);
    if (loss)
        counter.SetFlags(kMoraleCheck);
    // NightMoveFatigue tests kActive, so it must run before kActive is set; later calls in the
    // same activity add no night penalty.
    NightMoveFatigue(counter);
    counter.SetFlags(kActive);
}

void Fatigue::FiredFatigue(Counter& counter, int amount)
{
    TraceScope trace(3, "Fatigue::FiredFatigue");
    ApplyFatigue(counter, amount, false);
}

void Fatigue::LossFatigue(Counter& counter, int amount)
{
    TraceScope trace(3, "Fatigue::LossFatigue");
    ApplyFatigue(counter, amount, true);
}

void Fatigue::NightMoveFatigue(Counter& counter)
{
    TraceScope trace(4, "Fatigue::NightMoveFatigue");
    if (CounterType(counter) != kUnitItem)
        return;
    const bool active = counter.HasFlags(kActive);
    const bool night = IsNight();
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Fatigue::NightMoveFatigue",
              "in %s(), turn %d, night %d, %s unit %s, active %d", "Fatigue::NightMoveFatigue", Turn(),
              night ? 1 : 0, SideName(counter.item->Side()), counter.Name(), active ? 1 : 0);
    if (active || !night || !HasRule(kRuleNightMovementFatigue))
        return;
    const int penalty = _pdata.NightMovementPenalty();
    // Passing false keeps the night penalty from setting the morale check on a counter already at
    // the maximum.
    AddFatigue(counter, penalty, false);
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "Fatigue::NightMoveFatigue",
              "in %s(), turn %d, night %d, for %s unit %s, applying night move fatigue %d",
              "Fatigue::NightMoveFatigue", Turn(), 1, SideName(counter.item->Side()), counter.Name(), penalty);
}
