/*
 * Answers zone-of-control and skirmisher-screen questions for hexes, and records in a side's
 * spotted grid what its units learn about nearby enemy hexes. A hex is in an enemy zone when a
 * neighbouring enemy-topped hex holds a counter whose facing points back at it; screens are traced
 * by CounterScreensHex and applied over one stack (ScreensHex) or over every hex within two
 * (InSkirmisherScreen, MarkScreenedEnemies). RevealFrom runs the marking steps in a fixed order:
 * range spotting, then adjacent enemies, then screened enemies.
 */
#include "rules/Unknown.h"

#include "foundation/Logging.h"
#include "model/Misc.h"

namespace
{

// WithinTwo keeps hexes at distance below kScreenRadius + 1, that is at most 2.
constexpr int kScreenRadius = 2;
constexpr int32_t kZocStrength = 10;
// Cavalry screens only above this strength: 51 men qualify, 50 do not.
constexpr int32_t kCavalryScreenStrength = 50;
constexpr int kRevealRange = 6;

} // namespace

Unknown::Unknown()
{
    TraceScope trace(1, "Unknown::Unknown");
}

Unknown::~Unknown()
{
    TraceScope trace(1, "Unknown::~Unknown");
}

// Returning false here makes RevealFrom do nothing unless an override reports fog.
bool Unknown::IsEnemyFOW(int) const
{
    return false;
}

// A visitor returning true ends the whole walk at once, not just the current column.
template <class Visit> void Unknown::WithinTwo(int x, int y, Visit visit) const
{
    int c0, c1, r0, r1;
    ClampBox(x, y, kScreenRadius, c0, c1, r0, r1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r)
            if (HexDistance(x, y, c, r) < kScreenRadius + 1 && visit(c, r))
                return;
}

bool Unknown::ExertsZoc(const Counter& counter, Direction toward) const
{
    if (!counter.item || counter.item->Type() != kUnitItem)
        return false;
    if (counter.HasFlags(kRouted | kUncrewed | kSpiked))
        return false;
    if (counter.item->IsGun() && counter.HasFlags(kColumn))
        return false;
    // Strength 10 passes and 9 fails; `toward` must be the counter's facing or a direction next to
    // it.
    return counter.strength >= kZocStrength && counter.facing.IsSameOrNext(toward);
}

bool Unknown::InZoc(int x, int y, int side, bool knownOnly) const
{
    const int enemy = OtherSide(SideOrToMove(side));
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (!Adjacent(d, x, y, n) || TopUnitSide(n.column, n.row) != enemy)
            continue;
        // In known-only mode an enemy hex counts only when IsHexOccupied holds for it or its
        // spotted state is kDetectedOnly.
        if (knownOnly && !IsHexOccupied(n.column, n.row) && HexSpotted(n.column, n.row) != kDetectedOnly)
            continue;
        // ExertsZoc compares facing with the direction from the neighbour back to (x, y), hence
        // the opposite of d; one qualifying counter in the stack is enough.
        const Direction back = d.Opposite();
        for (const Counter& counter : Stack(n.column, n.row))
            if (ExertsZoc(counter, back))
                return true;
    }
    return false;
}

bool Unknown::InEnemyZoc(int x, int y, int side) const
{
    return InZoc(x, y, side, false);
}

bool Unknown::InKnownEnemyZoc(int x, int y, int side) const
{
    return InZoc(x, y, side, true);
}

bool Unknown::IsScreening(const Counter& counter) const
{
    if (counter.HasFlags(kSkirmishers))
        return true;
    return HasRule(kRuleCavalrySkirmisherDetection) && IsMountedCavalry(counter) &&
           !counter.HasFlags(kRouted) && counter.strength > kCavalryScreenStrength;
}

bool Unknown::EnemyInFront(const Counter& counter, int x, int y) const
{
    const int enemy = OtherSide(CounterSide(counter));
    const Direction front[3] = {counter.facing, counter.facing.Clockwise(), counter.facing.Counterclockwise()};
    for (Direction d : front) {
        HexCoor n;
        if (Adjacent(d, x, y, n) && TopUnitSide(n.column, n.row) == enemy)
            return true;
    }
    return false;
}

bool Unknown::ScreenStep(int x, int y, HexCoor& out, Direction d) const
{
    HexCoor n;
    if (!Adjacent(d, x, y, n) || Terrain(n.column, n.row) == TerrainWater ||
        HexsideObstacle(x, y, n.column, n.row, d))
        return false;
    out = n;
    return true;
}

bool Unknown::CounterScreensHex(int tx, int ty, const Counter& counter, int x, int y) const
{
    // A counter with an enemy in any of its three front hexes does not screen.
    if (!IsScreening(counter) || EnemyInFront(counter, x, y))
        return false;
    HexCoor ahead;
    if (!ScreenStep(x, y, ahead, counter.facing))
        return false;
    const HexCoor target(tx, ty);
    if (ahead == target)
        return true;
    // The hex straight ahead, plus up to three hexes one step beyond it along the facing and its
    // two neighbouring directions; every step is refused by Water or a hexside obstacle.
    const Direction front[3] = {counter.facing, counter.facing.Clockwise(), counter.facing.Counterclockwise()};
    for (Direction d : front) {
        HexCoor beyond;
        if (ScreenStep(ahead.column, ahead.row, beyond, d) && beyond == target)
            return true;
    }
    return false;
}

bool Unknown::ScreensHex(int tx, int ty, int x, int y, int side) const
{
    // Only the stack's top unit is checked for side; any counter in that stack may then do the
    // screening.
    if (TopUnitSide(x, y) != OtherSide(side))
        return false;
    for (const Counter& counter : Stack(x, y))
        if (CounterScreensHex(tx, ty, counter, x, y))
            return true;
    return false;
}

bool Unknown::InSkirmisherScreen(int x, int y, int side) const
{
    const int enemy = OtherSide(SideOrToMove(side));
    bool screened = false;
    WithinTwo(x, y, [&](int c, int r) {
        for (const Counter& counter : Stack(c, r))
            if (CounterSide(counter) == enemy && CounterScreensHex(x, y, counter, c, r))
                return screened = true;
        return false;
    });
    return screened;
}

void Unknown::MarkHex(int x, int y, int side)
{
    TraceScope trace(4, "Unknown::MarkHex");
    side = SideOrToMove(side);
    // Under manual defensive fire with IsFOW holding for the other side, a hex is only raised from
    // unseen to detected, never to spotted.
    if (HasRule(kRuleManualDefensiveFire) && IsFOW(OtherSide(side))) {
        if (HexSpotted(x, y) == kNotSeen)
            SetSpotted(side, x, y, kDetectedOnly);
        return;
    }
    SetSpotted(side, x, y, kSpotted);
}

void Unknown::MarkAdjacentEnemies(int x, int y, int side)
{
    TraceScope trace(3, "Unknown::MarkAdjacentEnemies");
    side = SideOrToMove(side);
    const int enemy = OtherSide(side);
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor n;
        if (Adjacent(d, x, y, n) && TopUnitSide(n.column, n.row) == enemy)
            MarkHex(n.column, n.row, side);
    }
}

void Unknown::MarkScreenedEnemies(int x, int y, int side)
{
    TraceScope trace(3, "Unknown::MarkScreenedEnemies");
    side = SideOrToMove(side);
    const int enemy = OtherSide(side);
    // The visitor always returns false, so every hex within two is tried.
    WithinTwo(x, y, [&](int c, int r) {
        // Only hexes still unseen in the side's own grid change, and they become detected, never
        // spotted.
        if (TopUnitSide(c, r) == enemy && Spotted(side, c, r) == kNotSeen && ScreensHex(c, r, x, y, enemy))
            SetSpotted(side, c, r, kDetectedOnly);
        return false;
    });
}

void Unknown::RevealFrom(int x, int y, int side)
{
    TraceScope trace(3, "Unknown::RevealFrom");
    side = SideOrToMove(side);
    if (!IsEnemyFOW(side))
        return;
    // Spotting runs first so the screen pass, which skips hexes no longer unseen, cannot lower a
    // hex just spotted.
    SpotFrom(x, y, side, kRevealRange);
    MarkAdjacentEnemies(x, y, side);
    MarkScreenedEnemies(x, y, side);
}
