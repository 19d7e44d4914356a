#pragma once

#include "rules/Spotted.h"

#include <iosfwd>

// Fire combat: whether units may fire, their fire values and modifiers, and the
// resolution of fire at units, at an empty bridge, at leaders alone and indirect
// fire at a scattered hex, with the fire report and the fire record the map view
// draws.
//
// A selection is the 1-based positions of counters in the firing hex's stack and
// their count. Command forms return the refusal ("" when fire is allowed); the
// workers return true or false and leave the refusal in fireMessage.
class Target : public Spotted
{
  public:
    Target();
    ~Target() override;

    // ---- Fire legality ----
    TextString CheckDirectFire(int x1, int y1, int x2, int y2, const int* indices, int count);
    TextString CheckIndirectFire(int x1, int y1, int x2, int y2, const int* indices, int count);
    bool CheckFireI(int x1, int y1, int x2, int y2, const int* indices, int count, bool indirect, bool report);
    // Whether the side holds the hex: one of its counters other than a gun without
    // its crew stands there, or nothing of the other side does. The enemy may hold
    // a hex with an overrun gun of the side in it, and then the hex may be fired at.
    bool HoldsOwnForces(int x, int y, int side) const;
    // The fire at the chosen target (1-based among hex 2's non-leaders), after the
    // checks of the hex: "" when it may go ahead. A counter of the side to move is
    // never fired at, and a gun without its crew only by guns, which alone can hurt it.
    TextString CheckFireTarget(int x1, int y1, int x2, int y2, const int* indices, int count,
                               int targetIndex) const;
    bool CanFire(const Counter& counter, int x1, int y1, int x2, int y2, bool indirect, bool report);
    bool CheckUnitFire(const Counter& counter, int x1, int y1, int x2, int y2, bool indirect, bool ignorePhase);
    bool CheckFiringUnit(const Counter& counter, int x, int y, bool report, bool ignorePhase);
    bool CheckStacking(int x, int y);
    bool CanFireAdjacent(const Counter& counter) const;
    bool IsIndirectFire(const int* indices, int count, int x1, int y1, int x2, int y2);
    TextString RangeRefusal(char weapon, int range) const;
    int MinRange(char weapon) const;

    // ---- Fire resolution ----
    // targetIndex is the target's 1-based place among hex 2's non-leaders; the
    // ammunition report goes to ammoReport, the fire report is returned.
    TextString Fire(int x1, int y1, int x2, int y2, const int* indices, int count, int targetIndex,
                    TextString& ammoReport);
    // Scatters the target hex (changed in place), then resolves indirect fire there.
    TextString FireIndirect(int x1, int y1, HexCoor& target, const int* indices, int count, TextString& ammoReport);
    TextString ResolveIndirectFire(int x1, int y1, int x2, int y2, const int* indices, int count,
                                   TextString& ammoReport);
    void SetFireInfo(const int* indices, int count, int x1, int y1, int x2, int y2, int targetIndex);
    // Marks the firers as having fired and draws their ammunition losses.
    TextString AmmoLoss(int x1, int y1, const int* indices, int count);
    TextString LeaderCasualties(int x, int y, bool eliminated);
    void ScatterTarget(HexCoor& hex);
    // One unit of the hex at random; null when it holds none.
    Counter* RandomTargetUnit(int x, int y);

    // ---- Fire values and modifiers ----
    int BaseFireValue(const Counter& counter, int x1, int y1, int range, bool targetAttacking) const;
    int FireValue(const Counter& firer, const Counter& target, int x1, int y1, int range, int x2, int y2) const;
    int FirerModifier(const Counter& counter) const;
    // The target's percent modifier; may mark the target enfiladed.
    int TargetModifier(int x1, int y1, int x2, int y2, Counter& target) const;
    int TerrainModifier(int x1, int y1, int x2, int y2, const Counter& target) const;
    int FormationModifier(int x1, int y1, int x2, int y2, Counter& target) const;
    int ModifiedFireLoss(int value, int modifier) const;
    // Men lost turned into crews or guns, d men to one; d below 1 counts as 1.
    static int ConvertLosses(int loss, int d);

    // The text of the last refusal; written only while fireReporting is set.
    TextString fireMessage;
    bool fireReporting = false;

    // The fire record: where the last fire came from and went to. Reaction fire
    // and the computer opponent write it too.
    Direction fireFromPlace = Direction::Up;
    HexCoor fireFromHex;
    Direction fireAtPlace = Direction::None;
    HexCoor fireAtHex;

  private:
    struct FiredUnit;
    struct FireTally;
    bool Refuse(const char* text);
    bool Refuse(const TextString& text);
    // The parts of Fire: the firers' summed result, where one firer's loss counts,
    // whether a fired-at ship sinks, and the result applied to the target.
    FireTally SumFire(int x1, int y1, int x2, int y2, const int* indices, int count, Counter& target,
                      const FiredUnit& unit, std::ostream& detail);
    void AddFirerLoss(FireTally& tally, bool gunFirer, int32_t loss, const FiredUnit& unit);
    static bool GunboatSinks(const Counter& target, const FiredUnit& unit, int64_t hits);
    bool ApplyFire(int x2, int y2, Counter* target, const FiredUnit& unit, FireTally& tally, bool brief,
                   std::ostream& report);
    void EliminateTarget(int x2, int y2, Counter* target, const FiredUnit& unit, int fatigue, bool brief,
                         std::ostream& report);
    void KillCrew(int x2, int y2, Counter* target, const FiredUnit& unit, bool brief, std::ostream& report);
    TextString FireAtBridge(int x1, int y1, int x2, int y2, const int* indices, int count, TextString& ammoReport);
    TextString FireAtLeaders(int x1, int y1, int x2, int y2, const int* indices, int count, TextString& ammoReport);
    // In the Offensive Fire Phase a hex emptied of the defenders is marked as fired.
    void MarkEmptiedHex(int x, int y);
    // Gives the fatigue of an elimination to one unit of the hex at random.
    void PassEliminationFatigue(int x, int y, int fatigue);
    // One step down: low on ammunition, then out.
    static bool DropAmmunition(Counter& counter);
};
