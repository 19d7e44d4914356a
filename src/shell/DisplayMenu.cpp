/*
 * Adds the View menu, the organisation and find entries of the Info menu, and their keys as one
 * layer over MeleeMenu. It also handles those commands and reports their check marks. Commands are
 * tried in the same order in OnCommand and OnUpdateCommand: bool settings kept by OptionRegistry,
 * then the highlight range, then the zoom range, then single commands, and anything left goes to
 * MeleeMenu. Map display state lives in the MapView from View(). The OrgDialog is made in
 * MakeDialogs and destroyed in KillDialogs, and OnShowOrganization, OnOrganizationSelected and
 * OnFind all use it or the engine's FindCounter to bring a unit into view.
 */
#include "shell/DisplayMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Map.h"
#include "panels/HexInfo.h"
#include "panels/JumpDialog.h"
#include "platform/KeyModifiers.h"
#include "platform/Prompt.h"
#include "shell/Application.h"
#include "shell/FindDialog.h"
#include "shell/OrgDialog.h"
#include "shell/Settings.h"

#include <QApplication>

#include <algorithm>
#include <utility>

namespace
{
// Ids of this layer alone. The highlight commands 801 to 816 form one range whose offset from 801
// is the view's highlight mode.
enum : int {
    ID_UNITS_OFF = 701,
    ID_LEADERS_ON_TOP = 702,
    ID_UNIT_BASES = 703,
    ID_CARNAGE = 704,
    ID_OBJECTIVES = 705,
    ID_SUPPLY_SOURCES = 706,
    ID_REACHABLE_HEXES = 707,
    ID_VISIBLE_HEXES = 708,
    ID_COMMAND_RANGE = 709,
    ID_MAP_LABELS = 710,
    ID_FULL_SCREEN = 711,
    ID_SLOPES = 712,
    ID_CONTOURS = 713,
    ID_MAP_ELEVATIONS = 714,
    ID_MAP_COORDINATES = 715,
    ID_MAP_COMBAT_MODIFIERS = 716,
    ID_SHOW_ORGANIZATION = 718,
    ID_FIND = 719,
    ID_JUMP_DIALOG = 720,
    ID_AI_ORDERS = 721,
    ID_BRIGADE_COLORS = 722,
    ID_TRENCH_VALUES = 723,
    ID_FIRE_RANGE = 729,
    ID_HIGHLIGHT_FIRST = 801,
    ID_HIGHLIGHT_ORGANIZATION = 811,
    ID_HIGHLIGHT_LAST = 816,
    ID_NEXT_STACK = 1503,
    ID_PREVIOUS_STACK = 1504,
};
// 811 - 801 = 10, the highlight mode of Organization.
constexpr int kOrganizationMode = ID_HIGHLIGHT_ORGANIZATION - ID_HIGHLIGHT_FIRST;
// 816 - 801 = 15, the highlight mode of Commanded Units.
constexpr int kCommandedHighlights = ID_HIGHLIGHT_LAST - ID_HIGHLIGHT_FIRST;

// The View menu in its order. Hex Outlines and Roaming Mode belong to other layers:
// their entries are moved here from where those layers list them.
const MenuEntry kDisplayMenu[] = {
    {"View", ID_UNITS_OFF, "Units Off\tU"},
    {"View", ID_LEADERS_ON_TOP, "Leaders On Top\tL"},
    {"View", ID_UNIT_BASES, "Unit Bases\tB"},
    {"View", ID_CARNAGE, "Carnage\tBackspace"},
    {"View", ID_OBJECTIVES, "Objectives\tO"},
    {"View", ID_SUPPLY_SOURCES, "Supply Sources\tY"},
    {"View", ID_VISIBLE_HEXES, "Visible Hexes\tV"},
    {"View", ID_COMMAND_RANGE, "Command Range\tC"},
    {"View", ID_REACHABLE_HEXES, "Reachable Hexes\t0"},
    {"View", ID_FIRE_RANGE, "Fire Range\tShift+F"},
    {"View", ID_MAP_LABELS, "Map Labels\t`"},
    {"View", ID_FULL_SCREEN, "Full Screen Map\t\\"},
    {"View", ID_HEX_OUTLINES, nullptr},
    {"View", ID_SLOPES, "2D Map Slopes\t]"},
    {"View", ID_CONTOURS, "Map Contours\t["},
    {"View", ID_MAP_ELEVATIONS, "Map Elevations\t."},
    {"View", ID_MAP_COORDINATES, "Map Coordinates\t,"},
    {"View", ID_MAP_COMBAT_MODIFIERS, "Map Combat Modifiers\t/"},
    {"View", ID_MAP_UNIT_STRENGTH, "Map Unit Strength\tTab"},
    {"View", ID_ROAMING_MODE, nullptr},
    {"View", ID_JUMP_DIALOG, "Jump Dialog...\tJ"},
    {"View", ID_AI_ORDERS, "A/I Orders\t;"},
    {"View", ID_BRIGADE_COLORS, "Brigade Colors\tZ"},
    {"View", ID_TRENCH_VALUES, "Trench Values\tT"},
    {"View", 808, "Highlight>Fixed Units\tX"},
    {"View", 801, "Highlight>Spotted Units\tE"},
    {"View", 812, "Highlight>Low on or Out of Ammo, or Uncrewed\tA"},
    {"View", 802, "Highlight>Fired/Fought Units\tF"},
    {"View", 803, "Highlight>Moved Units\tM"},
    {"View", 804, "Highlight>Routed Units\tNumpad /"},
    {"View", 805, "Highlight>Disrupted Units\tD"},
    {"View", 814, "Highlight>Detached Units\tW"},
    {"View", 813, "Highlight>High Fatigue Units\tG"},
    {"View", 809, "Highlight>Isolated Units\tI"},
    {"View", 810, "Highlight>Mixed Unit Stacks\tNumpad *"},
    {"View", 807, "Highlight>Non-Full Strength Units\tNumpad -"},
    {"View", 806, "Highlight>Supply Wagons\tS"},
    {"View", ID_HIGHLIGHT_ORGANIZATION, "Highlight>Organization\tQ"},
    {"View", 816, "Highlight>Commanded Units\tK"},
    {"View", 0, ""},
    {"View", ID_VIEW_ZOOM_2D_25, "2D Extreme Zoom-Out View\t1"},
    {"View", ID_VIEW_ZOOM_2D_50, "2D Zoom-Out View\t2"},
    {"View", ID_VIEW_ZOOM_2D_100, "2D Normal View\t3"},
    {"View", ID_VIEW_ZOOM_3D_50, "3D Zoom-Out View\t4"},
    {"View", ID_VIEW_ZOOM_3D_100, "3D Normal View\t5"},
    {"Info", ID_SHOW_ORGANIZATION, "Show Organization...\tAlt+Q"},
    {"Info", ID_FIND, "Find Leader or Units...\tAlt+\\"},
    // Highlight mode 14 has no menu entry and no key.
    {nullptr, 815, "Battery Targets"},
    {nullptr, ID_NEXT_STACK, "Next Stack\tN"},
    {nullptr, ID_PREVIOUS_STACK, "Previous Stack\tP"},
};

// The bool settings the View menu flips.
struct SettingSwitch {
    int id;
    const char* name;
};
// Ids found here are toggled through OptionRegistry and never reach the view's own switches.
constexpr SettingSwitch kSettingSwitches[] = {
    {ID_LEADERS_ON_TOP, "leaders"}, {ID_UNIT_BASES, "bases"}, {ID_CARNAGE, "carnage"},
    {ID_MAP_LABELS, "labels"},      {ID_SLOPES, "slopes"},    {ID_CONTOURS, "contours"},
    {ID_BRIGADE_COLORS, "colors"},
};

const char* SettingOf(int id)
{
    // A linear search over seven entries. nullptr means the id is not a setting and the caller
    // goes on to its other cases.
    for (const SettingSwitch& entry : kSettingSwitches)
        if (entry.id == id)
            return entry.name;
    return nullptr;
}

// Keys with this modifier are told apart from the main keyboard's, so keypad '/' (804) and the
// plain '/' (716) run different commands.
constexpr int kKeypadModifier = Qt::KeypadModifier;
} // namespace

const std::vector<KeyEntry>& DisplayMenu::Keys()
{
    // Tab (717) is taken before Qt's focus chain: the window runs the command on its
    // press, with the panel's hold. Keypad keys are keys of their own.
    static const std::vector<KeyEntry> keys = {
        {Qt::Key_U, 0, ID_UNITS_OFF},
        {Qt::Key_L, 0, ID_LEADERS_ON_TOP},
        {Qt::Key_B, 0, ID_UNIT_BASES},
        {Qt::Key_Backspace, 0, ID_CARNAGE},
        {Qt::Key_O, 0, ID_OBJECTIVES},
        {Qt::Key_Y, 0, ID_SUPPLY_SOURCES},
        {Qt::Key_0, 0, ID_REACHABLE_HEXES},
        {Qt::Key_V, 0, ID_VISIBLE_HEXES},
        {Qt::Key_C, 0, ID_COMMAND_RANGE},
        {Qt::Key_QuoteLeft, 0, ID_MAP_LABELS},
        {Qt::Key_Backslash, 0, ID_FULL_SCREEN},
        {Qt::Key_BracketRight, 0, ID_SLOPES},
        {Qt::Key_BracketLeft, 0, ID_CONTOURS},
        {Qt::Key_Period, 0, ID_MAP_ELEVATIONS},
        {Qt::Key_Comma, 0, ID_MAP_COORDINATES},
        {Qt::Key_Slash, 0, ID_MAP_COMBAT_MODIFIERS},
        {Qt::Key_Q, Qt::AltModifier, ID_SHOW_ORGANIZATION},
        {Qt::Key_Backslash, Qt::AltModifier, ID_FIND},
        {Qt::Key_J, 0, ID_JUMP_DIALOG},
        {Qt::Key_Semicolon, 0, ID_AI_ORDERS},
        {Qt::Key_Z, 0, ID_BRIGADE_COLORS},
        {Qt::Key_T, 0, ID_TRENCH_VALUES},
        {Qt::Key_F, Qt::ShiftModifier, ID_FIRE_RANGE},
        {Qt::Key_E, 0, 801},
        {Qt::Key_F, 0, 802},
        {Qt::Key_M, 0, 803},
        {Qt::Key_Slash, kKeypadModifier, 804},
        {Qt::Key_D, 0, 805},
        {Qt::Key_S, 0, 806},
        {Qt::Key_Minus, kKeypadModifier, 807},
        {Qt::Key_X, 0, 808},
        {Qt::Key_I, 0, 809},
        {Qt::Key_Asterisk, kKeypadModifier, 810},
        {Qt::Key_Q, 0, ID_HIGHLIGHT_ORGANIZATION},
        {Qt::Key_A, 0, 812},
        {Qt::Key_G, 0, 813},
        {Qt::Key_W, 0, 814},
        {Qt::Key_K, 0, 816},
        {Qt::Key_N, 0, ID_NEXT_STACK},
        {Qt::Key_P, 0, ID_PREVIOUS_STACK},
    };
    // Built once on first use and shared by every window. The same letter can stand twice if the
    // modifiers differ, as Q and Alt+Q do.
    return keys;
}

DisplayMenu::DisplayMenu(bool campaign, int campaign_number) : MeleeMenu(campaign, campaign_number) {}

DisplayMenu::~DisplayMenu() = default;

int DisplayMenu::OnCreate()
{
    // The base layer's keys and dialogs come first, and a failed base creation stops this layer
    // too.
    if (MeleeMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& key : Keys())
        AddKey(key);
    // The view starts at the zoom the start-up settings ask for.
    SetZoom(StartZoom());
    return 0;
}

void DisplayMenu::MakeDialogs()
{
    MeleeMenu::MakeDialogs();
    // Made after the base's dialogs, and reset before them in KillDialogs, the reverse order.
    m_org_dialog = std::make_unique<OrgDialog>("OrgDialog", this, Engine());
    // A selection inside the dialog moves the map to the unit while the dialog is still open.
    m_org_dialog->SetSelectionCallback([this] { OnOrganizationSelected(); });
}

void DisplayMenu::KillDialogs()
{
    m_org_dialog.reset();
    MeleeMenu::KillDialogs();
}

bool DisplayMenu::OnCommand(int id)
{
    MapView& view = View();
    // Settings are checked before the ranges and the switch below, so an id in kSettingSwitches
    // never reaches them.
    if (const char* setting = SettingOf(id)) {
        OptionRegistry::Toggle(setting);
        return true;
    }
    if (id >= ID_HIGHLIGHT_FIRST && id <= ID_HIGHLIGHT_LAST) {
        OnHighlight(id);
        return true;
    }
    if (id >= ID_VIEW_ZOOM_2D_25 && id <= ID_VIEW_ZOOM_3D_100) {
        // 724 gives zoom 0 and 728 gives zoom 4, the same levels ZoomIn and ZoomOut step between.
        SetZoom(id - ID_VIEW_ZOOM_2D_25);
        return true;
    }
    switch (id) {
    case ID_UNITS_OFF:
        view.ShowUnits(!view.UnitsShown());
        break;
    case ID_OBJECTIVES:
        view.ShowObjectives(!view.ObjectivesShown());
        break;
    case ID_SUPPLY_SOURCES:
        view.ShowSupplySources(!view.SupplySourcesShown());
        break;
    case ID_TRENCH_VALUES:
        view.ShowTrenchValues(!view.TrenchValuesShown());
        break;
    case ID_AI_ORDERS:
        view.ToggleAIOrders();
        break;
    case ID_VISIBLE_HEXES:
    case ID_COMMAND_RANGE:
    case ID_REACHABLE_HEXES:
    case ID_FIRE_RANGE:
        OnOverlay(id);
        break;
    case ID_FULL_SCREEN:
        ToggleFullScreen();
        break;
    case ID_MAP_ELEVATIONS:
        view.ToggleMapElevations();
        break;
    case ID_MAP_COORDINATES:
        view.ToggleMapCoordinates();
        break;
    case ID_MAP_COMBAT_MODIFIERS:
        view.ToggleMapCombatModifiers();
        break;
    case ID_MAP_UNIT_STRENGTH:
        view.ToggleMapUnitStrength();
        break;
    case ID_SHOW_ORGANIZATION:
        OnShowOrganization();
        break;
    case ID_FIND:
        OnFind();
        break;
    case ID_JUMP_DIALOG:
        OnJumpDialog();
        break;
    case ID_ZOOM_IN:
        ZoomIn();
        break;
    case ID_ZOOM_OUT:
        ZoomOut();
        break;
    case ID_NEXT_STACK:
    case ID_PREVIOUS_STACK:
        OnNextStack(id == ID_NEXT_STACK);
        break;
    default:
        // Ids this layer does not know go down to the base layer, and its answer is returned.
        return MeleeMenu::OnCommand(id);
    }
    return true;
}

void DisplayMenu::BattleCommands(std::set<int>& ids) const
{
    MeleeMenu::BattleCommands(ids);
    // The buttons and keys of no menu: the zooms, the stacks, the battery targets.
    ids.insert({ID_ZOOM_IN, ID_ZOOM_OUT, ID_NEXT_STACK, ID_PREVIOUS_STACK, 815});
}

void DisplayMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    // Runs after the base has listed its entries, so the entries of lower layers are already there
    // for the lambda below to take.
    MeleeMenu::MenuEntries(entries);
    // The entries of other layers that this menu places take their texts along.
    auto take = [&entries](int id) -> const char* {
        // Only an entry in the View menu is taken, and it is erased so that it does not show
        // twice. The iterator is not used after the erase, because the lambda returns at once.
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->id == id && it->menu != nullptr && std::string_view(it->menu) == "View") {
                const char* text = it->text;
                entries.erase(it);
                return text;
            }
        return nullptr;
    };
    std::vector<MenuEntry> info;
    for (MenuEntry entry : kDisplayMenu) {
        if (entry.text == nullptr) {
            entry.text = take(entry.id);
            // When no lower layer lists the id, the entry is left out of the menu altogether.
            if (entry.text == nullptr)
                continue;
        }
        if (entry.menu != nullptr && std::string_view(entry.menu) == "Info")
            info.push_back(entry);
        else
            entries.push_back(entry);
    }
    // The Info entries of this layer stand after the Info menu's "Strength...".
    auto strength = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) { return e.id == 601; });
    // Without entry 601 the Info entries go to the end of the list.
    entries.insert(strength != entries.end() ? strength + 1 : entries.end(), info.begin(), info.end());
}

void DisplayMenu::OnUpdateCommand(int id, CommandState& state)
{
    // The base's answer comes first. The cases below only set a check mark and leave its enabled
    // flag as it is.
    MeleeMenu::OnUpdateCommand(id, state);
    MapView& view = View();
    if (const char* setting = SettingOf(id)) {
        state.check = OptionRegistry::GetBool(setting) ? 1 : 0;
        return;
    }
    if (id >= ID_HIGHLIGHT_FIRST && id <= ID_HIGHLIGHT_LAST) {
        // For example the view in mode 7 checks 808, Fixed Units, and clears every other highlight
        // item.
        state.check = view.HighlightMode() == id - ID_HIGHLIGHT_FIRST ? 1 : 0;
        return;
    }
    if (id >= ID_VIEW_ZOOM_2D_25 && id <= ID_VIEW_ZOOM_3D_100) {
        state.check = view.Zoom() == id - ID_VIEW_ZOOM_2D_25 ? 1 : 0;
        return;
    }
    auto checked = [&state](bool on) { state.check = on ? 1 : 0; };
    switch (id) {
    case ID_UNITS_OFF:
        // The item is checked while the units are hidden, the opposite of the other cases.
        checked(!view.UnitsShown());
        break;
    case ID_OBJECTIVES:
        checked(view.ObjectivesShown());
        break;
    case ID_SUPPLY_SOURCES:
        checked(view.SupplySourcesShown());
        break;
    case ID_AI_ORDERS:
        checked(view.AIOrdersShown());
        break;
    case ID_TRENCH_VALUES:
        checked(view.TrenchValuesShown());
        break;
    case ID_REACHABLE_HEXES:
        checked(view.OverlayMode() == Draw::kReachableHexes);
        break;
    case ID_VISIBLE_HEXES:
        checked(view.OverlayMode() == Draw::kVisibleHexes);
        break;
    case ID_COMMAND_RANGE:
        checked(view.OverlayMode() == Draw::kCommandRange);
        break;
    case ID_FIRE_RANGE:
        checked(view.OverlayMode() == Draw::kFireRange);
        break;
    case ID_FULL_SCREEN:
        checked(FullScreenMap());
        break;
    case ID_MAP_ELEVATIONS:
        checked(view.MapElevations());
        break;
    case ID_MAP_COORDINATES:
        checked(view.MapCoordinates());
        break;
    case ID_MAP_COMBAT_MODIFIERS:
        checked(view.MapCombatModifiers());
        break;
    case ID_MAP_UNIT_STRENGTH:
        checked(view.MapUnitStrength());
        break;
    default:
        break;
    }
}

// ---- zoom -------------------------------------------------------------------------------

void DisplayMenu::SetZoom(int level)
{
    // The window is repainted before the zoom changes.
    update();
    // With Alt held the view keeps its centre as it zooms.
    const bool keep_centre = HeldModifiers().testFlag(Qt::AltModifier);
    View().ChangeZoom(level, keep_centre);
}

void DisplayMenu::ZoomIn()
{
    // 4 is the highest zoom, so a zoom-in there does nothing.
    if (View().Zoom() < 4)
        SetZoom(View().Zoom() + 1);
}

void DisplayMenu::ZoomOut()
{
    if (View().Zoom() > 0)
        SetZoom(View().Zoom() - 1);
}

void DisplayMenu::OnMouseWheel(int delta)
{
    // The wheel zooms as the zoom buttons do, which need a battle.
    if (!OptionRegistry::GetBool("wheel") || !HasBattle())
        return;
    // A delta of 0 does nothing.
    if (delta > 0)
        ZoomIn();
    else if (delta < 0)
        ZoomOut();
}

// ---- overlays and highlights --------------------------------------------------------------

void DisplayMenu::OnOverlay(int id)
{
    MapView& view = View();
    // Phase 0 is the only one in which reachable hexes show, and phase 3 is the one in which fire
    // range does not.
    const int phase = Engine().CurrentPhase();
    switch (id) {
    case ID_VISIBLE_HEXES:
        view.SetOverlay(Draw::kVisibleHexes);
        // Visible hexes return here, before the highlight refresh at the end that the other
        // overlays get.
        return;
    case ID_COMMAND_RANGE:
        view.SetOverlay(Draw::kCommandRange);
        break;
    case ID_REACHABLE_HEXES:
        if (phase != 0) {
            ErrorMessage("Cannot highlight reachable hexes unless in Movement Phase");
            return;
        }
        view.SetOverlay(Draw::kReachableHexes);
        break;
    case ID_FIRE_RANGE:
        if (phase == 3) {
            ErrorMessage("Cannot highlight fire range unless in Movement/Fire Phase");
            return;
        }
        view.SetOverlay(Draw::kFireRange);
        break;
    default:
        return;
    }
    // The overlay that is on now shows for the selected units.
    if (view.OverlayMode() != Draw::kNoOverlay)
        UpdateHighlights();
}

void DisplayMenu::OnHighlight(int id)
{
    MapView& view = View();
    if (id == ID_HIGHLIGHT_ORGANIZATION) {
        // One key does three things. With nothing highlighted it highlights the selected unit's
        // organisation, with Alt it goes up one level, and otherwise it clears the highlight.
        const Item* highlighted = view.HighlightedOrganization();
        if (highlighted == nullptr) {
            // The organisation of the first selected unit, as the panel's selection shows it.
            if (view.HighlightMode() != kOrganizationMode)
                view.ToggleHighlightMode(kOrganizationMode);
            UpdateHighlights();
        } else if (HeldModifiers().testFlag(Qt::AltModifier)) {
            const Item* parent = highlighted->Parent();
            // At the top of the tree Alt leaves the highlight as it is.
            if (parent != nullptr)
                view.HighlightOrganization(parent);
        } else {
            view.HighlightOrganization(nullptr);
        }
        return;
    }
    if (id == ID_HIGHLIGHT_LAST) {
        // A second press on K turns the commanded highlight off, and the first shows it through
        // DisplayCommanded.
        if (view.HighlightMode() == kCommandedHighlights)
            view.ToggleHighlightMode(-1);
        else
            DisplayCommanded();
        return;
    }
    // For example 805 toggles mode 4, Disrupted Units.
    view.ToggleHighlightMode(id - ID_HIGHLIGHT_FIRST);
}

// ---- full screen, jump, next stack --------------------------------------------------------

// The battle plays on under the dialog (the computer's steps, a replay). The jump
// is taken as the click closes it, before a box that waited for it comes up.
void DisplayMenu::OnJumpDialog()
{
    // The pause lasts as long as this function.
    AutoScrollPause pause("DisplayMenu::OnJumpDialog");
    JumpDialog dialog(this, View());
    bool jumped = false;
    const auto jump = [&] {
        // The jump can come from the accepted signal and again from the dialog's result. The flag
        // lets only the first of them act.
        if (std::exchange(jumped, true))
            return;
        update();
        View().JumpTo(dialog.ChosenPoint());
        ShowCurrentHex();
    };
    connect(&dialog, &QDialog::accepted, this, jump);
    if (RunSeeThroughDialog(dialog, "JumpDialog") == QDialog::Accepted)
        jump();
}

void DisplayMenu::OnNextStack(bool next)
{
    // Refused under remote control and under the fog of war of the side to move, before any state
    // is cleared.
    if (!IsLocalControl()) {
        ErrorMessage("Cannot advance to next stack under Remote Control");
        return;
    }
    GameEngine& engine = Engine();
    if (engine.IsFOW(engine.SideToMove())) {
        ErrorMessage("Next Stack may not be used when FOW is in effect");
        return;
    }
    ClearMessage();
    ClearOld();
    // Saved before the walk because stepping can move the engine's defending hex, and the old hex
    // must then be redrawn.
    const HexCoor melee = engine.defendingHex;
    HexCoor hex;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool move_mode = IsMoveMode();
        auto step = [&] { return next ? engine.NextStack(move_mode) : engine.PrevStack(move_mode); };
        hex = step();
        // Every hex is passed at most once before the walk reports its end.
        const int limit = engine.Width() * engine.Height() + 1;
        for (int tries = 0; engine.OnMap(hex.column, hex.row) && !CommandsHex(hex) && tries < limit; ++tries)
            hex = step();
        QApplication::restoreOverrideCursor();
    }
    // The old melee hex and its neighbours are redrawn only when the walk moved the defending hex
    // away from it.
    if (engine.OnMap(melee.column, melee.row) && engine.defendingHex != melee)
        View().RedrawHexAndAdjacent(melee.column, melee.row);
    // A hex this window does not command is treated like the end of the walk.
    if (engine.OnMap(hex.column, hex.row) && CommandsHex(hex)) {
        MoveToHex(hex, false);
        return;
    }
    AutoScrollPause pause("DisplayMenu::OnNextStack");
    MessageBoxX("All units have been considered", next ? "Next Stack Dialog" : "Previous Stack Dialog",
                MB_OK);
}

// ---- find and organisation ----------------------------------------------------------------

// The found hex becomes current in the view, the panel and the status bar's hex
// pane alike, then the found counter is selected in the panel.
void DisplayMenu::ShowFoundUnit(HexCoor hex, int position)
{
    CenterHex(hex.column, hex.row, false);
    // FindCounter gives a position counted from 1, and the panel counts from 0, so position 3
    // selects row 2.
    Panel().SelectUnit(position - 1);
}

void DisplayMenu::OnFind()
{
    AutoScrollPause pause("DisplayMenu::OnFind");
    MapView& view = View();
    // Any highlight mode is switched off before the dialog opens.
    view.ToggleHighlightMode(-1);
    FindDialog dialog("FindDialog", this, Engine());
    if (RunModalDialog(dialog, "FindDialog") != QDialog::Accepted)
        return;
    const Item* item = dialog.Result();
    GameEngine& engine = Engine();
    if (item == nullptr) {
        view.HighlightOrganization(nullptr);
        MessageBoxX("Unable to find string in order-of-battle", "Find Error", MB_OK | MB_ICONWARNING);
        return;
    }
    if (engine.IsFOW(item->Side())) {
        view.HighlightOrganization(nullptr);
        MessageBoxX("Cannot attempt to find units under Extreme FOW", "Find FOW", MB_OK);
        return;
    }
    // Items whose type is below 4 are highlighted as organisations and not looked for on the map.
    if (item->Type() < 4) {
        view.HighlightOrganization(item);
        return;
    }
    HexCoor hex;
    const int position = engine.FindCounter(item, hex, false);
    // A position of 0 or less, or a hex off the map, means the unit stands on no hex.
    if (position <= 0 || !engine.OnMap(hex.column, hex.row)) {
        MessageBoxX("Unable to find selected unit on map", "Find Error", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!engine.IsHexOccupied(hex.column, hex.row)) {
        MessageBoxX("Unit is not visible at this time", "Find FOW", MB_OK);
        return;
    }
    ShowFoundUnit(hex, position);
}

void DisplayMenu::OnShowOrganization()
{
    AutoScrollPause pause("DisplayMenu::OnShowOrganization");
    // Strengths are tallied before the dialog opens so that it shows current figures.
    Engine().TallyStrength();
    const int answer = RunModalDialog(*m_org_dialog, "OrgDialog");
    // A cancelled dialog clears the organisation highlight.
    View().HighlightOrganization(answer == QDialog::Accepted ? m_org_dialog->SelectedItem() : nullptr);
}

void DisplayMenu::OnOrganizationSelected()
{
    const Item* item = m_org_dialog->SelectedItem();
    MapView& view = View();
    // The root and the side entries carry no organisation: nothing to go to.
    if (item == nullptr) {
        Panel().SelectNone();
        view.HighlightOrganization(nullptr);
        return;
    }
    GameEngine& engine = Engine();
    HexCoor hex;
    // The third argument is true here and false in OnFind.
    const int position = engine.FindCounter(item, hex, true);
    if (position <= 0 || !engine.OnMap(hex.column, hex.row)) {
        Panel().SelectNone();
    } else if (!engine.IsHexOccupied(hex.column, hex.row)) {
        MessageBoxX("Unit is not visible at this time", "Find FOW", MB_OK);
    } else {
        ShowFoundUnit(hex, position);
    }
    // The item stays highlighted even when its counter was not found or is not visible.
    view.HighlightOrganization(item);
}
