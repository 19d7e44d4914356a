/*
 * Each Settings command, plus Hex Outlines of the View menu, is one row of kItems that names the
 * setting it changes and how, so command handling, menu building and check marks all read the same
 * table. OnCommand finds the row by id and applies it according to its kind. OnUpdateCommand reads
 * the setting back and checks the entry when the stored value matches the row. MenuEntries appends
 * the rows in table order. Ids outside the table go to ApplWindow, and s_remembered_toolbar_type
 * is the one piece of state kept between calls, shared by Toolbar > None and its way back.
 */
#include "shell/OptionsMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"

// Shared by every OptionsMenu; it starts at TOOLBAR_MEDIUM and changes only when the toolbar is
// switched off, or through the public setter.
int OptionsMenu::s_remembered_toolbar_type = TOOLBAR_MEDIUM;

namespace
{
// A row's kind decides both what OnCommand writes and when OnUpdateCommand draws a check mark.
enum OptionKind : char {
    kToggle,      // the bool's negation
    kSet,         // the value
    kToolbarNone, // off, or back to the remembered type
    kLastView,    // "last" on
    kInitialView, // "initial" := value, then "last" off
    kCommand,     // a command of its own
};

// One row per menu command; kCommand rows carry no key, which OnUpdateCommand uses to leave their
// state alone.
struct OptionItem {
    int id;
    const char* text; // with its submenus, as a menu entry
    const char* key;  // the setting
    OptionKind kind;
    int value;
};

constexpr int kOptionsRule = 1207;
constexpr int kClearSettings = 40002;
// Not in kItems: only its check mark is drawn here, and its command falls through to ApplWindow.
constexpr int kConfirmSpeeds = 1625;

// The Settings menu in its order, and Hex Outlines of the View menu.
const OptionItem kItems[] = {
    {1102, "Prompt for Scenario", "prompt", kToggle, 0},
    {1124, "Auto Save", "save", kToggle, 0},
    {1144, "Ask Before Advancing", "ask", kToggle, 0},
    {1103, "Beep on Error", "beep", kToggle, 0},
    {1104, "Blink Hot Spot", "blink", kToggle, 0},
    {1107, "Scrolling>Scroll Bar", "scrollingtype", kSet, 0},
    {1108, "Scrolling>Window Edge", "scrollingtype", kSet, 1},
    {1109, "Scrolling>Screen Edge", "scrollingtype", kSet, 2},
    {1105, "Scrolling>Smooth Scroll", "smooth", kToggle, 0},
    {1142, "Scrolling>Alternative Scrolling", "altscroll", kToggle, 0},
    {1110, "Mouse Wheel Zoom", "wheel", kToggle, 0},
    {1126, "Toolbar>Category>All", "toolbarcategory", kSet, 0},
    {1127, "Toolbar>Category>Unit", "toolbarcategory", kSet, 1},
    {1128, "Toolbar>Category>Combat", "toolbarcategory", kSet, 2},
    {1129, "Toolbar>Category>Report", "toolbarcategory", kSet, 4},
    {1130, "Toolbar>Category>Map", "toolbarcategory", kSet, 5},
    {1131, "Toolbar>Category>Highlight", "toolbarcategory", kSet, 6},
    {1125, "Toolbar>Category>Static All", "toolbarcategory", kSet, -1},
    {1132, "Toolbar>None", "toolbartype", kToolbarNone, 0},
    {1133, "Toolbar>Small", "toolbartype", kSet, 3},
    {1134, "Toolbar>Medium", "toolbartype", kSet, 4},
    {1135, "Toolbar>Large", "toolbartype", kSet, 5},
    {1136, "Cursor>Small", "cursorsize", kSet, 0},
    {1137, "Cursor>Standard", "cursorsize", kSet, 1},
    {1138, "Cursor>Large", "cursorsize", kSet, 2},
    {1115, "Hex Highlights>Hex Shading", "hexhighlighttype", kSet, 0},
    {1116, "Hex Highlights>Hex Outline", "hexhighlighttype", kSet, 1},
    {1117, "Map Contours>Colors>Light", "contourscolor", kSet, 0},
    {1118, "Map Contours>Colors>Medium", "contourscolor", kSet, 1},
    {1119, "Map Contours>Colors>Dark", "contourscolor", kSet, 2},
    {1120, "Map Contours>Colors>Green", "contourscolor", kSet, 3},
    {1121, "Map Contours>Widths>1", "contourswidth", kSet, 1},
    {1122, "Map Contours>Widths>2", "contourswidth", kSet, 2},
    {1123, "Map Contours>Widths>3", "contourswidth", kSet, 3},
    {1114, "Hand-Drawn 3D Map", "handdrawn3Dmap", kToggle, 0},
    {1139, "Alternative Unit Symbols", "unitsymbols", kToggle, 0},
    {1140, "Alternative Highlight Color", "highlight", kToggle, 0},
    {1143, "Alternative Labels", "altlabels", kToggle, 0},
    {1146, "Unit/Leader Boxes>Color", "unitboxescolor", kSet, 1},
    {1147, "Unit/Leader Boxes>No Color", "unitboxescolor", kSet, 0},
    {1101, "Introduction", "intro", kToggle, 0},
    {1145, "On Map Results", "onmap", kToggle, 0},
    {1141, "PBEM Encryption", "encrypt", kToggle, 0},
    {1111, "Sound>Sound Effects", "sound", kToggle, 0},
    {1112, "Sound>Background Music", "music", kToggle, 0},
    {1201, "Initial View>Last View", "last", kLastView, 1},
    {1202, "Initial View>2D Extreme Zoom-Out View", "initial", kInitialView, 0},
    {1203, "Initial View>2D Zoom-Out View", "initial", kInitialView, 1},
    {1204, "Initial View>2D Normal View", "initial", kInitialView, 2},
    {1205, "Initial View>3D Zoom-Out View", "initial", kInitialView, 3},
    {1206, "Initial View>3D Normal View", "initial", kInitialView, 4},
    {1301, "Hex Info Area>Left", "info", kSet, 0},
    {1302, "Hex Info Area>Right", "info", kSet, 1},
    {1303, "Hex Info Area>Top", "info", kSet, 2},
    {1304, "Hex Info Area>Bottom", "info", kSet, 3},
    {kOptionsRule, "Optional Rules...", nullptr, kCommand, 0},
    {kClearSettings, "Clear Settings...", nullptr, kCommand, 0},
    {ID_HEX_OUTLINES, "Hex Outlines\tH", "outlines", kToggle, 0},
};

// Linear search in table order, so the first row with the id wins; an id outside the table gives
// nullptr and is passed to the base class.
const OptionItem* FindItem(int id)
{
    for (const OptionItem& item : kItems)
        if (item.id == id)
            return &item;
    return nullptr;
}

// The toggle's new value is the negation of the value read before the validator.
void Toggle(const char* key)
{
    // GetBool is read first and the opposite is written as the int 0 or 1, so each call flips the
    // stored value.
    OptionRegistry::SetValue(key, OptionRegistry::GetBool(key) ? 0 : 1);
}
} // namespace

bool OptionsMenu::OnCommand(int id)
{
    const OptionItem* item = FindItem(id);
    if (item == nullptr)
        return ApplWindow::OnCommand(id);
    // Every id found in the table is handled here and reported as handled, whatever the setter
    // does with the value.
    switch (item->kind) {
    case kToggle:
        Toggle(item->key);
        break;
    case kSet:
        OptionRegistry::SetValue(item->key, item->value);
        break;
    case kToolbarNone:
        // Delegated because switching the toolbar off and back needs the remembered type.
        OnToolbarNone();
        break;
    case kLastView:
        // Only "last" changes, so the stored "initial" view stays available for when "last" is
        // switched off.
        OptionRegistry::SetValue("last", 1);
        break;
    case kInitialView:
        // Each setting on its own: a refusal of one does not stop the other.
        OptionRegistry::SetValue("initial", item->value);
        OptionRegistry::SetValue("last", 0);
        break;
    case kCommand:
        // The table has exactly two kCommand rows, so any other kCommand id is Clear Settings.
        if (id == kOptionsRule)
            OnOptionsRule();
        else
            OnClearSettings();
        break;
    }
    return true;
}

void OptionsMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    // The base entries come first, then the rows in table order, so the Settings menu follows
    // kItems.
    ApplWindow::MenuEntries(entries);
    for (const OptionItem& item : kItems)
        entries.push_back({item.id == ID_HEX_OUTLINES ? "View" : "Settings", item.id, item.text});
}

void OptionsMenu::OnUpdateCommand(int id, CommandState& state)
{
    // The base sets the enabled state first; this layer only adds check marks, except for the
    // hand-drawn map entry below.
    ApplWindow::OnUpdateCommand(id, state);
    // Handled before FindItem because this id has no row in the table.
    if (id == kConfirmSpeeds) {
        state.check = OptionRegistry::GetBool("confirmspeeds");
        return;
    }
    const OptionItem* item = FindItem(id);
    if (item == nullptr || item->key == nullptr)
        return;
    // Read once as an int; for example, with scrollingtype 1 only Window Edge (1108) is checked,
    // and with toolbartype 0 only Toolbar > None is.
    const int value = OptionRegistry::GetInt(item->key);
    switch (item->kind) {
    case kToggle:
        state.check = value != 0;
        break;
    case kSet:
        state.check = value == item->value;
        break;
    case kToolbarNone:
        state.check = value == 0;
        break;
    case kLastView:
        state.check = OptionRegistry::GetBool("last");
        break;
    case kInitialView:
        // An initial view is checked only while "last" is off: with last 0 and initial 2, only 2D
        // Normal View is checked.
        state.check = !OptionRegistry::GetBool("last") && value == item->value;
        break;
    case kCommand:
        break;
    }
    // Hand-Drawn 3D Map stays disabled unless the base enabled it and the view has a hand-drawn
    // map.
    if (id == 1114)
        state.enabled = state.enabled && View().HasHandDrawnMap();
}

void OptionsMenu::OnToolbarNone()
{
    // Toggles between 0 and the remembered type: toolbartype 5 is remembered and set to 0, and the
    // next call sets 5 again. If the toolbar was already 0 when the run began, this restores
    // TOOLBAR_MEDIUM.
    const int type = OptionRegistry::GetInt("toolbartype");
    if (type != 0) {
        s_remembered_toolbar_type = type;
        OptionRegistry::SetValue("toolbartype", 0);
    } else {
        OptionRegistry::SetValue("toolbartype", s_remembered_toolbar_type);
    }
}

void OptionsMenu::OnClearSettings()
{
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter keeps the settings.
    const int answer = MessageBoxX("Are you sure? This will clear all of your existing settings and reset the saved "
                                   "position and sizes of all dialog windows.",
                                   "Clear Settings", MB_YESNO | MB_DEFBUTTON2);
    if (answer != IDYES)
        return;
    // The saved dialog positions and sizes are cleared, and then every registry setting is reset.
    CSmartDialog::ClearPreferences();
    OptionRegistry::ResetAll();
}

void OptionsMenu::OnOptionsRule()
{
    // The pause object lives until the modal dialog below returns.
    AutoScrollPause pause;
    // Shows the engine's current rules, cast to the unsigned form the dialog takes.
    RuleDialog dialog("RuleDialog", this, static_cast<unsigned>(Engine().Rules()), true);
    RunModalDialog(dialog, "RuleDialog");
}
