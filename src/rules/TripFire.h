#pragma once

#include "rules/Melee.h"

#include <vector>

// Reaction (opportunity) fire in turn play: after units act in a hex, one enemy
// unit within reach may answer with a single shot. A trip prepares the shot
// (firing hex, firing unit, target); ResolveTripFire carries it out.
//
// Each prepared shot divides the chance of the next by a factor that grows 1, 3,
// 5, ...; a trip that finds no shot sets it back to 1 and lets the units around
// its hex react again. The factor lasts for the whole battle.
class TripFire : public Melee
{
  public:
    TripFire();
    ~TripFire() override;

    // True when a reaction fire against (x, y) has been prepared.
    bool TripWire(int x, int y);
    bool IsPending() const { return firingHex.column != -1 && firingHex.row != -1; }
    // The prepared fire's report; the fire's ammunition report goes to ammoReport.
    TextString ResolveTripFire(TextString& ammoReport);

    bool CanTrip(int x, int y) const;
    // Our own Fisher-Yates over a Mersenne Twister seeded once from DeviceSeed():
    // the standard shuffle's order differs between standard libraries.
    static void ShuffleHexes(std::vector<HexCoor>& hexes);
    bool HexCanReactFire(int x1, int y1, int x2, int y2);
    bool CanReactFire(const Counter& counter, int x1, int y1, int x2, int y2);
    int ReactionRange(const Item* item) const;
    bool ChooseFiringUnit();
    bool ChooseTarget();
    // The chosen target's place among the trigger hex's non-leaders, as the
    // fire takes it; 0 when none is worth a shot.
    int ChooseTargetCounter(const Counter& firer, int x1, int y1, int x2, int y2);
    int BestTargetCounter(const Counter& firer, int x1, int y1, int x2, int y2, bool attackersOnly,
                          bool noDisrupted);
    void ClearReactionMarks(int x, int y);
    // Moves the hexes whose marks ClearReactionMarks took away since the last
    // call into `hexes`: the marks are in the hexes' state that other players get.
    void TakeClearedMarks(List<HexCoor>& hexes);
    void CheckLossMorale();

    HexCoor firingHex;
    HexCoor triggerHex;
    // 1-based position of the firer in the firing hex's stack.
    int firingCounter = 0;
    // The target's place among the trigger hex's non-leaders (Units::UnitAt).
    int targetCounter = 0;
    int reactionFactor = 1;

    // What the last trip looked at: candidate hexes and fire-legality tests.
    int tripCandidates = 0;
    int tripFireChecks = 0;

  private:
    bool HasMarkedCounter(int c, int r) const;

    List<HexCoor> _cleared_marks;
};
