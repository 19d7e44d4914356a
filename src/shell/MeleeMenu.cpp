/*
 * Adds the Melee menu layer to the main window. Its five Ctrl-key commands begin, add to, clear
 * and resolve the engine's pending melee and show the odds, and its drop handling builds a melee
 * from the map. The engine keeps one defending hex, with -1 coordinates when no melee is pending.
 * The methods copy that hex before calling the engine so the old hex can still be redrawn or used
 * afterwards. The four menu commands that change the melee refuse to run under remote control;
 * Show Odds makes no such check.
 */
#include "shell/MeleeMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"

namespace
{
bool IsEmptyText(const TextString& text)
{
    // The engine answers with a refusal text; no text means the request went through.
    return text.Text() == nullptr || *text.Text() == '\0';
}

bool IsHex(HexCoor hex)
{
    // A -1 in either coordinate marks no hex, as in defendingHex while no melee is pending.
    return hex.column != -1 && hex.row != -1;
}

constexpr int kMeleeCtrl = Qt::ControlModifier;

// Appended after the Units layer's entries; the shortcuts in the texts are bound separately
// through kMeleeKeys.
const MenuEntry kMeleeMenu[] = {
    {"Melee", MeleeMenu::ID_BEGIN_MELEE, "Begin Melee\tCtrl+I"},
    {"Melee", MeleeMenu::ID_CLEAR_MELEE, "Clear Melee\tCtrl+L"},
    {"Melee", MeleeMenu::ID_ADD_TO_MELEE, "Add to Melee\tCtrl+J"},
    {"Melee", MeleeMenu::ID_RESOLVE_MELEE, "Resolve Melee\tCtrl+P"},
    {"Melee", MeleeMenu::ID_SHOW_ODDS, "Show Odds\tCtrl+O"},
};

const KeyEntry kMeleeKeys[] = {
    {Qt::Key_I, kMeleeCtrl, MeleeMenu::ID_BEGIN_MELEE},  {Qt::Key_L, kMeleeCtrl, MeleeMenu::ID_CLEAR_MELEE},
    {Qt::Key_J, kMeleeCtrl, MeleeMenu::ID_ADD_TO_MELEE}, {Qt::Key_P, kMeleeCtrl, MeleeMenu::ID_RESOLVE_MELEE},
    {Qt::Key_O, kMeleeCtrl, MeleeMenu::ID_SHOW_ODDS},
};
} // namespace

int MeleeMenu::OnCreate()
{
    if (UnitsMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& key : kMeleeKeys)
        AddKey(key);
    return 0;
}

void MeleeMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    UnitsMenu::MenuEntries(entries);
    entries.insert(entries.end(), std::begin(kMeleeMenu), std::end(kMeleeMenu));
}

bool MeleeMenu::OnCommand(int id)
{
    switch (id) {
    case ID_BEGIN_MELEE:
        // Begin Melee takes the view's current hex as the defending hex.
        BeginMeleeAt(View().CurrentHex());
        return true;
    case ID_CLEAR_MELEE:
        OnClearMelee();
        return true;
    case ID_ADD_TO_MELEE:
        OnAddToMelee();
        return true;
    case ID_RESOLVE_MELEE:
        OnResolveMelee();
        return true;
    case ID_SHOW_ODDS:
        OnShowOdds();
        return true;
    default:
        return UnitsMenu::OnCommand(id);
    }
}

void MeleeMenu::BeginMeleeAt(HexCoor hex)
{
    if (!IsLocalControl()) {
        ErrorMessage("Cannot begin melee when under Remote Control");
        return;
    }
    GameEngine& engine = Engine();
    // Copied before BeginMelee, which may move defendingHex, so the previous melee hex and its
    // neighbours can be redrawn afterwards.
    const HexCoor remembered = engine.defendingHex;
    const TextString refusal = engine.BeginMelee(hex.column, hex.row);
    if (!IsEmptyText(refusal)) {
        ErrorMessage(refusal);
        return;
    }
    if (IsHex(remembered))
        View().RedrawHexAndAdjacent(remembered.column, remembered.row);
    View().ShowMeleeMark(true);
    SetHex(hex.column, hex.row);
}

void MeleeMenu::OnClearMelee()
{
    if (!IsLocalControl()) {
        ErrorMessage("Cannot clear melee when under Remote Control");
        return;
    }
    // The clearing itself is left to RefreshMeleeHex; this layer only adds the remote-control
    // guard.
    RefreshMeleeHex();
}

void MeleeMenu::OnAddToMelee()
{
    if (!IsLocalControl()) {
        ErrorMessage("Cannot add to melee when under Remote Control");
        return;
    }
    ClearMessage();
    const Selected selected = ReadSelection();
    // When CheckCommanded answers false, nothing is added.
    if (!CheckCommanded(selected))
        return;
    GameEngine& engine = Engine();
    const HexCoor hex = selected.hex;
    const TextString refusal = engine.AddToMelee(hex.column, hex.row, selected.rows, selected.count);
    if (!IsEmptyText(refusal)) {
        ErrorMessage(refusal);
        return;
    }
    // A successful add changes the battle, so closing will offer to save it.
    SetChanged(true);
    RefreshCurrentHex();
    // Reaction fire follows only when the added units are not all leaders.
    if (!engine.AllLeaders(hex.column, hex.row, selected.rows, selected.count))
        ReactionFire(hex);
}

void MeleeMenu::OnResolveMelee()
{
    if (!IsLocalControl()) {
        ErrorMessage("Cannot resolve melee when under Remote Control");
        return;
    }
    ClearMessage();
    GameEngine& engine = Engine();
    const TextString refusal = engine.CheckMelee();
    if (!IsEmptyText(refusal)) {
        ErrorMessage(refusal);
        return;
    }
    // Copied before ResolveMelee, which may change defendingHex; every later step uses this copy.
    const HexCoor melee = engine.defendingHex;
    View().ShowMeleeMark(false);
    View().RedrawHex(melee.column, melee.row);
    const TextString report = engine.ResolveMelee();
    // The result is part of the battle: closing must offer to save it.
    SetChanged(true);
    // After resolving, the orders, effects, focus and both modem reports all use the saved hex.
    engine.UpdateOrders(melee.column, melee.row);
    MeleeEffects(melee.column, melee.row);
    FocusHex(melee.column, melee.row);
    // The melee's hexes, losses and fallen leaders belong to every copy of the
    // battle, whatever the side not moving had spotted of it: the defender's own
    // units stand in it.
    ModemMelee(melee);
    ModemHexReport(report, melee);
    // The report goes to a message box, or onto the map at the melee hex when the engine has
    // on-map reports turned on.
    if (!engine.OnMapReports())
        MessageBoxX(report.Text(), "Melee Results", MB_OK);
    else
        View().SetMapText(report, melee.column, melee.row);
}

void MeleeMenu::OnShowOdds()
{
    // MeleeOdds fills odds, but only its text is shown.
    int odds = 0;
    const TextString text = Engine().MeleeOdds(odds);
    MessageBoxX(text.Text(), "Melee Odds", MB_OK);
}

bool MeleeMenu::IsMeleeDrop(int x1, int y1, int x2, int y2)
{
    GameEngine& engine = Engine();
    const int source_side = engine.TopUnitSide(x1, y1);
    const int target_side = engine.TopUnitSide(x2, y2);
    // Hexes with no valid direction between them are never a melee drop.
    if (!Direction(x1, y1, x2, y2).IsValid())
        return false;
    // When HexFired holds for the target, the drop is a melee whatever units stand there.
    if (engine.HexFired(x2, y2))
        return true;
    // Otherwise the target needs known or unknown units and a top unit of the other side, as with
    // a drop onto a hex of hidden enemy units.
    if ((engine.IsHexOccupied(x2, y2) || engine.UnknownUnits(x2, y2)) &&
        target_side == OtherSide(source_side))
        return true;
    // Last, a drop onto the pending melee's defending hex joins that melee.
    return engine.defendingHex == HexCoor(x2, y2);
}

void MeleeMenu::DropMelee(HexCoor target)
{
    ClearMessage();
    const Selected selected = ReadSelection();
    const HexCoor source = selected.hex;
    if (!CheckCommanded(selected))
        return;
    GameEngine& engine = Engine();
    // In phase 0, a drop whose units can capture the target is a move, not a melee: the melee hex
    // is refreshed and the units move.
    if (engine.CanCapture(source.column, source.row, target.column, target.row, selected.rows,
                          selected.count) &&
        engine.CurrentPhase() == 0) {
        RefreshMeleeHex();
        Move(target.column, target.row);
        return;
    }
    bool added = false;
    // added ends true only when no unit was refused; the message box shows the status either way.
    const std::string status = ComposeMelee(source, selected.rows, selected.count, target, added);
    if (added) {
        View().ShowMeleeMark(true);
        RefreshCurrentHex();
        View().RedrawHexAndAdjacent(source.column, source.row);
        SetChanged(true);
    }
    MessageBoxX(status.c_str(), "Melee Status", MB_OK);
    if (added && !engine.AllLeaders(source.column, source.row, selected.rows, selected.count))
        ReactionFire(source);
}

std::string MeleeMenu::ComposeMelee(HexCoor source, const int* selection, int count, HexCoor target,
                                    bool& added)
{
    added = false;
    GameEngine& engine = Engine();
    const HexCoor remembered = engine.defendingHex;
    const bool pending = IsHex(remembered);
    // A melee is begun unless one is already pending at this very target; a melee pending
    // elsewhere has its hex redrawn once the new one is accepted.
    if (!pending || remembered != target) {
        const TextString refusal = engine.BeginMelee(target.column, target.row);
        if (!IsEmptyText(refusal))
            return refusal.Text();
        if (pending)
            View().RedrawHexAndAdjacent(remembered.column, remembered.row);
    }
    // With nothing selected the melee is still begun at the target, but added stays false.
    if (count == 0)
        return "No attacking units have been selected";
    std::string status;
    added = true;
    // Each unit is added on its own, so one refusal does not stop the rest; e.g. with three units
    // and the second refused, status holds that one refusal line and added ends false.
    for (int i = 0; i < count; ++i) {
        const TextString refusal = engine.AddToMelee(source.column, source.row, &selection[i], 1);
        if (!IsEmptyText(refusal)) {
            status += refusal.Text();
            status += '\n';
            added = false;
        }
    }
    // The odds are appended only when every unit joined.
    if (added) {
        int odds = 0;
        status += engine.MeleeOdds(odds).Text();
        return status;
    }
    // On a refusal, if a melee was pending before the call, the current hex is redisplayed;
    // otherwise the engine's melee is cleared.
    if (pending)
        ShowCurrentHex();
    else
        engine.ClearMelee();
    return status;
}
