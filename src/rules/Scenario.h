#pragma once

#include "model/AIScript.h"
#include "model/BoundingHex.h"
#include "model/Date.h"
#include "rules/Isolation.h"

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

// The flow of a battle from phase to phase: a new scenario is started or a saved
// battle read, the between-phase checks of the side to move run in their fixed
// order, phases and turns advance, the weather changes, field works grow and
// bridges are mended, victory points are counted from the objectives and the
// title line is written. It also keeps the stack cursor that steps the player
// through the hexes whose units can still act, and answers the map view's
// questions about where formations stand and what the opponent's script says.
class Scenario : public Isolation
{
  public:
    Scenario();
    ~Scenario() override;

    // ---- Starting, reading and clearing a battle ----
    // Starts the scenario read from `in`: weather, the leaders' ratings, the
    // ammunition that scheduled guns take, the arrivals and releases of the
    // side to move (their text in `report`), full spotting and the release of
    // fixed units. The lists are emptied first. False when the scenario
    // cannot be read.
    bool New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
             List<HexCoor>& hexes);
    // Reading the scenario alone, as the data model does it; nothing of the
    // start above happens.
    using Units::New;
    // A saved battle, with the stack cursor, the mine hex and the pending melee
    // reset first. This layer adds nothing to saved battles.
    bool Read(std::istream& in, bool upgrade);
    // The empty battle, with the stack cursor, the mine hex and the pending
    // melee reset first.
    void Clear();

    // ---- Phases ----
    // The between-phase processing of the phase just begun, for the side to
    // move. Each step appends its text to the report (also the result) and its
    // changed hexes to `hexes`; rout movement lists the hexes routed units
    // passed in `routHexes`. `arrivals` and `released` receive the Movement
    // Phase's arrivals and releases.
    TextString NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                        List<Arrival>& arrivals, List<int32_t>& released);
    // Advances to the next phase, the turn lasting the day turn while it is
    // daylight, else the night turn; false when the battle is over.
    bool NextPhase();

    // The weather index: from the records whose date has come at the start, and
    // on each turn of the first side by a roll for every later record.
    void InitialWeather();
    void UpdateWeather();

    // Steps of the Movement Phase for the hexes of the side to move, each
    // returning its report text and listing the hexes it changed: works build
    // breastworks or trenches, and repairers mend the bridge they face.
    TextString FieldWorks(List<HexCoor>& hexes);
    TextString RepairBridges(List<HexCoor>& hexes);

    // ---- Objectives and titles ----
    // The victory points of the first side from the objectives.
    int ObjectivePoints() const;
    // Records the holder of every objective for the current turn.
    void SetSides();
    // The turn line with the light, the visibility and the weather.
    TextString Title() const override;
    // The scenario's title, or the parameter data's when it has none.
    TextString Caption() const;
    // Every organisation's strength from the counters on the map.
    void TallyStrength();

    // ---- The stack cursor ----
    // The next (previous) hex in map order held by the side to move whose units
    // can still act in this phase; (-1, -1) when every hex was passed, and the
    // walk starts again on the next call. `moveMode` is the window's Move mode.
    HexCoor NextStack(bool moveMode);
    HexCoor PrevStack(bool moveMode);
    HexCoor StackCursor() const { return _stack_cursor; }

    // ---- Helpers for the map view ----
    // The mean hex of the visible hexes holding the formation's counters, or of
    // all counters for a null formation (then a free neighbour when that hex is
    // occupied). None: (-1, -1) for a formation, (0, 0) for all units.
    HexCoor ForcesCentre(const Item* formation) const;
    // One position record per distinct formation of script list `script`.
    void ScriptFormations(int script, List<BoundingHex>& positions) const;
    // Fills the records' boxes from the counters on the map and the scheduled
    // groups, and their hexes from commanding leaders.
    void FormationBoxes(List<BoundingHex>& positions) const;
    // The formation's commander hex, else the centre of its box; (-1, -1) when
    // it has no record.
    HexCoor FormationPosition(const Item* formation, const List<BoundingHex>& positions) const;
    // The target of the latest earlier entry of the list for the entry's
    // formation or one above it; (-1, -1) when none.
    HexCoor ScriptHex(int script, const AIScript& entry) const;
    // The earliest later date of such entries; 1870-01-01 12:00 when none.
    Date ScriptNextDate(int script, const AIScript& entry) const;

  protected:
    // Cursor, mine hex and pending melee, as every new battle and phase wants them.
    void ResetCursor();

  private:
    // The defending hex and the committed counters (by hex and 1-based stack
    // position) of a melee being composed.
    struct PendingMelee {
        HexCoor hex;
        std::vector<std::pair<HexCoor, int>> attackers;
    };

    void TakeScheduledGunAmmo();
    int64_t ObjectiveValue(const Objective& objective, int s, int e) const;
    HexCoor WalkStacks(bool moveMode, bool forward);
    bool CanAct(int c, int r, bool moveMode);
    bool CanMoveHere(int c, int r);
    bool CanFireHere(int c, int r);
    bool CanMeleeHere(int c, int r);
    PendingMelee SaveMelee() const;
    void RestoreMelee(const PendingMelee& kept);
    static const BoundingHex* FindPosition(const Item* formation, const List<BoundingHex>& positions);

    // The stack cursor; (-1, -1) when no hex is current.
    HexCoor _stack_cursor;
};
