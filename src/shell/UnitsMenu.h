#pragma once

#include "foundation/TextString.h"
#include "panels/UnitSelection.h"
#include "shell/PhaseMenu.h"

#include <optional>
#include <string>
#include <vector>

class ArtDialog;
class Item;
struct BatteryRecord;

// The Command menu's layer: the player's orders to the selected units of the current
// hex. Moves (a drop, the keypad, along the engine's path, as a column with Alt held),
// direct, indirect and automatic fire, the guns dialog and its battery fire, the stack,
// facing, formation, works, guns and removal commands, the undo of the last movement
// and the selection dialog. Every command reads the selection the same way, calls one
// engine form and, when it was carried out, runs its follow-up; a refusal changes
// nothing and only shows its text.
class UnitsMenu : public PhaseMenu
{
  public:
    enum : int {
        ID_TO_TOP = 301,
        ID_TO_BOTTOM = 302,
        ID_TURN_CLOCKWISE = 303,
        ID_TURN_COUNTERCLOCKWISE = 304,
        ID_ABOUT_FACE = 305,
        ID_CHANGE_FORMATION = 306,
        ID_ENTRENCH = 307,
        ID_REPAIR_BRIDGE = 308,
        ID_SKIRMISHERS = 309,
        ID_RECREW = 310,
        ID_SPIKE = 311,
        ID_REMOVE = 312,
        ID_GUNS_DIALOG = 313,
        ID_UNDO = 314,
        ID_MOVE_DOWN_LEFT = 1601,
        ID_MOVE_DOWN = 1602,
        ID_MOVE_DOWN_RIGHT = 1603,
        ID_MOVE_UP_LEFT = 1604,
        ID_MOVE_UP = 1605,
        ID_MOVE_UP_RIGHT = 1606,
        ID_MOVE_FORWARD = 1607,
        ID_MOVE_BACKWARD = 1608,
        ID_UNIT_SELECTION = 1626,
    };

    // The path search's limit in milliseconds of solver time (0 or less: none). The
    // product keeps 250; tests take none so that their paths do not hang on the clock.
    static constexpr int kPathTimeLimit = 250;
    static void SetPathTimeLimit(int ms) { s_path_time_limit = ms; }
    static int PathTimeLimit() { return s_path_time_limit; }

    UnitsMenu(bool campaign, int campaign_number);
    ~UnitsMenu() override;

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void MakeDialogs() override;
    void HideDialogs() override;
    bool Startup() override;
    bool AdvanceNext(bool tell) override;
    void KillDialogs() override;

    // ---- moves ----
    // The drop gesture: a column path move with Alt held, else a path move.
    virtual void OnDropMove(HexCoor target);
    void MoveAlongPath(HexCoor target);
    void ColumnAlongPath(HexCoor target);
    // One move of the selection from the current hex into a hex (a column move with
    // Alt held); true when carried out.
    bool Move(int x, int y);
    bool ColumnMove(int x, int y);
    // Shows and broadcasts what a move captured; an empty text does nothing.
    void CaptureMessage(const TextString& text, int x, int y);
    // The text shown for a capture: "Captured: " and the names, at most 511 characters.
    static std::string CaptureText(const char* names);

    // ---- fire ----
    virtual void FireAtDrop(HexCoor target);
    virtual void AutoFire(HexCoor target);
    virtual bool SelectedBattery(HexCoor& hex, int& position) const;
    virtual void FireBattery(HexCoor battery, int position, HexCoor target);
    // Direct fire; true when the target choice was cancelled or reaction fire followed.
    bool FireDir(const int* firers, int firer_count, HexCoor from, HexCoor target);
    // Indirect fire; true when carried out. A scatter moves `target`.
    bool FireIndirect(HexCoor from, HexCoor& target, const int* selection, int count);
    // The counter whose effects stand for the fire of a selection (1-based position).
    int ShownFirer(HexCoor from, const int* selection, int count);

    // ---- guns dialog ----
    void OnArtDialog();
    void ArtSelection();
    void ArtFind();
    ArtDialog* Guns() const { return m_guns; }

    // ---- unit commands ----
    // The removal, undo and selection dialog, which differ from the common frame.
    void OnRemove();
    void OnUndo();
    void UnitSelection();
    // A keypad move into the neighbour of the current hex in a direction.
    void KeypadMove(Direction direction);

  protected:
    int OnCreate() override;

    // The selected rows of the current hex's panel list, at most 128, 1-based.
    struct Selected {
        int rows[UnitSelection::kCommandRows];
        int count = 0;
        HexCoor hex;
    };
    Selected ReadSelection();
    // Back to the panel's 0-based rows.
    static void ToRows(Selected& selected);
    // "Units are not under your command" when the local player does not command them
    // (1-based positions in the hex's stack).
    bool CheckCommanded(const int* units, int count, HexCoor hex);
    bool CheckCommanded(const Selected& selected) { return CheckCommanded(selected.rows, selected.count, selected.hex); }
    // A question about units of a hex, answered later: where and under which right
    // it was asked, and the units by their paths in the order of battle. A peer's
    // copy of the same battle read meanwhile renews every counter, row and
    // selection, but not the units the player chose.
    struct AskedUnits {
        AskedPhase asked;
        HexCoor hex;
        std::vector<std::string> paths;
    };
    AskedUnits AskAboutUnits(const int* units, int count, HexCoor hex);
    // Whether the answer may still act: the question's phase and right stand, each
    // unit is still in its hex, at the 1-based position `units` now holds, and the
    // local player still commands them. Otherwise the status line says why nothing
    // was done.
    bool UnitsStillOrdered(const AskedUnits& asked, int* units, int& count);
    // Asks in a box about the selected units: true when the player answers `yes`
    // and UnitsStillOrdered holds, `selected` then naming the units where they are.
    bool AgreedForUnits(const char* text, const char* title, unsigned type, int yes, Selected& selected);
    // Runs reaction fire at a hex, keeping the selection there.
    bool ReactionFire(HexCoor hex);
    // The report of a fire: the map text with on-map results, else a report box.
    void FireReport(const TextString& report, const TextString& detail, const char* title, HexCoor hex);

  private:
    struct UnitCommand;
    static const UnitCommand* FindUnitCommand(int id);
    void RunUnitCommand(const UnitCommand& command);
    void FollowUp(const UnitCommand& command, const Selected& selected);
    void RedrawDistantFog(HexCoor hex);
    // After a move from the selection's hex: the target current with the moved units
    // selected, the fogged hexes around both redrawn, the move broadcast.
    void ShowMovedInto(Selected& selected, HexCoor target);
    // What a move and a column share before the engine's first step: the selection
    // of the current hex, commanded here, and its hex's stacking strength then.
    struct MoveStart {
        Selected selected;
        int32_t before = 0;
    };
    std::optional<MoveStart> BeginMove();
    // Reaction fire at the target when units actually left the source hex.
    void ReactionFireIfLeft(const MoveStart& start, HexCoor target);
    void ReportMine();
    // The items of the units a move put into a hex, and whether some of them are
    // still selected at the current hex, which must be that hex.
    void RememberMoved(HexCoor hex, const int* positions, int count);
    bool MovedUnitsRemain(HexCoor step);

    ArtDialog* m_guns = nullptr;
    // Where the Guns dialog was opened, and under which right.
    AskedPhase m_guns_asked;
    // What a battle read (Startup) in network play does to the Guns dialog open
    // then: the dialog stays while the battle stands where it was opened and the
    // player may still fire (a resync), else it closes and the player is told why.
    enum class GunsRead { None, Reading, Kept, PhaseEnded, RightLost };
    GunsRead m_guns_read = GunsRead::None;
    std::vector<const Item*> m_moved;
    static int s_path_time_limit;
};
