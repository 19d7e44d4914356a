/*
 * The units-phase menu maps menu items and keys to unit commands and carries them out through the
 * engine. Most commands run one shared frame: a control check, the selection, the engine call,
 * then a fixed list of follow-up steps. Moves, column moves, fire, removal, undo and the Guns
 * dialog have their own paths. ReadSelection turns the panel's 0-based rows into the 1-based stack
 * positions the engine takes, and ToRows turns them back. Before any modal question, AskAboutUnits
 * records the phase, the hex and the unit items, and UnitsStillOrdered re-finds those units after
 * the answer. The Guns dialog m_guns is built once in MakeDialogs, may survive a battle read
 * through m_guns_read, and is deleted in KillDialogs.
 */
#include "shell/UnitsMenu.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Counter.h"
#include "model/Item.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "platform/KeyModifiers.h"
#include "platform/Prompt.h"
#include "shell/ArtDialog.h"
#include "shell/ReportDialog.h"
#include "shell/SelectionDialog.h"
#include "shell/TargetDialog.h"

#include <algorithm>
#include <utility>

// The limit passed to every FindPath call in this file; it is static, so all instances share it.
int UnitsMenu::s_path_time_limit = UnitsMenu::kPathTimeLimit;

namespace
{
// Refusal texts shared by several commands; the ones used once are written inline.
constexpr const char* kRemoteMove = "Cannot move units while under Remote Control";
constexpr const char* kRemoteChange = "Cannot change units while under Remote Control";
constexpr const char* kNotCommanded = "Units are not under your command";
constexpr const char* kNoneSelected = "No units have been selected";
constexpr const char* kNoPath = "There is no direct path to specified hex";
// Qt modifier flags as plain ints. OnCreate combines them with | when it registers the keypad
// bindings.
constexpr int kKeypadKey = Qt::KeypadModifier;
constexpr int kCtrl = Qt::ControlModifier;
constexpr int kAlt = Qt::AltModifier;

// Engine commands return an empty text on success and a refusal otherwise. A null text counts as
// empty, so it also means no refusal.
bool IsEmpty(const TextString& text)
{
    return text.Text() == nullptr || *text.Text() == '\0';
}

// Checked at the moment of the call. Move and OnDropMove use it to switch to a column move.
bool AltHeld()
{
    return HeldModifiers().testFlag(Qt::AltModifier);
}

// The counter at a 1-based position of a hex's stack; null past its end.
const Counter* CounterAtPosition(const List<Counter>& stack, int position)
{
    int p = 0;
    for (const Counter& counter : stack)
        if (++p == position)
            return &counter;
    return nullptr;
}

// Appended after the PhaseMenu entries by MenuEntries. The shortcut after each tab matches a Ctrl
// binding in kUnitsKeys, and the two must be changed together.
const MenuEntry kUnitsMenu[] = {
    {"Command", UnitsMenu::ID_TO_TOP, "To Top of Stack\tCtrl+Y"},
    {"Command", UnitsMenu::ID_TO_BOTTOM, "To Bottom of Stack\tCtrl+Z"},
    {"Command", UnitsMenu::ID_TURN_CLOCKWISE, "Turn Clockwise\tCtrl+H"},
    {"Command", UnitsMenu::ID_TURN_COUNTERCLOCKWISE, "Turn Counterclockwise\tCtrl+F"},
    {"Command", UnitsMenu::ID_ABOUT_FACE, "About Face\tCtrl+G"},
    {"Command", UnitsMenu::ID_CHANGE_FORMATION, "Change Formation\tCtrl+C"},
    {"Command", UnitsMenu::ID_ENTRENCH, "Make Entrenchments\tCtrl+E"},
    {"Command", UnitsMenu::ID_REPAIR_BRIDGE, "Repair Bridge\tCtrl+R"},
    {"Command", UnitsMenu::ID_SKIRMISHERS, "Deploy/Recall Skirmishers\tCtrl+S"},
    {"Command", UnitsMenu::ID_RECREW, "Recrew Battery\tCtrl+W"},
    {"Command", UnitsMenu::ID_SPIKE, "Spike Battery\tCtrl+K"},
    {"Command", UnitsMenu::ID_REMOVE, "Remove From Map\tCtrl+X"},
    {"Command", UnitsMenu::ID_GUNS_DIALOG, "Guns Dialog...\tCtrl+A"},
    {"Command", UnitsMenu::ID_UNDO, "Undo Last Movement\tCtrl+U"},
    // Keys without menu items.
    {nullptr, UnitsMenu::ID_MOVE_DOWN_LEFT, "Move Down-Left"},
    {nullptr, UnitsMenu::ID_MOVE_DOWN, "Move Down"},
    {nullptr, UnitsMenu::ID_MOVE_DOWN_RIGHT, "Move Down-Right"},
    {nullptr, UnitsMenu::ID_MOVE_UP_LEFT, "Move Up-Left"},
    {nullptr, UnitsMenu::ID_MOVE_UP, "Move Up"},
    {nullptr, UnitsMenu::ID_MOVE_UP_RIGHT, "Move Up-Right"},
    {nullptr, UnitsMenu::ID_MOVE_FORWARD, "Move Forward in Stack"},
    {nullptr, UnitsMenu::ID_MOVE_BACKWARD, "Move Backward in Stack"},
    {nullptr, UnitsMenu::ID_UNIT_SELECTION, "Selection Dialog"},
};

// The keypad sends its digits with NumLock on and the navigation keys with it off,
// both with the keypad modifier; the main block's navigation keys come without it.
struct KeypadKey {
    // The key code sent with NumLock on; navigation is the code sent with it off, and id is the
    // command both codes trigger.
    int digit;
    int navigation;
    int id;
};
// OnCreate registers each row four times: both codes, each with the keypad modifier alone and with
// Alt added. Alt must still reach the command, because Move switches to a column move when Alt is
// held. Example: keypad 8 sends Key_8 with the keypad modifier, which gives ID_MOVE_UP, then
// KeypadMove(Up), then Move.
const KeypadKey kKeypad[] = {
    {Qt::Key_1, Qt::Key_End, UnitsMenu::ID_MOVE_DOWN_LEFT},
    {Qt::Key_2, Qt::Key_Down, UnitsMenu::ID_MOVE_DOWN},
    {Qt::Key_3, Qt::Key_PageDown, UnitsMenu::ID_MOVE_DOWN_RIGHT},
    {Qt::Key_7, Qt::Key_Home, UnitsMenu::ID_MOVE_UP_LEFT},
    {Qt::Key_8, Qt::Key_Up, UnitsMenu::ID_MOVE_UP},
    {Qt::Key_9, Qt::Key_PageUp, UnitsMenu::ID_MOVE_UP_RIGHT},
    {Qt::Key_6, Qt::Key_Right, UnitsMenu::ID_TURN_CLOCKWISE},
    {Qt::Key_4, Qt::Key_Left, UnitsMenu::ID_TURN_COUNTERCLOCKWISE},
    {Qt::Key_5, Qt::Key_Clear, UnitsMenu::ID_ABOUT_FACE},
    {Qt::Key_0, Qt::Key_Insert, UnitsMenu::ID_CHANGE_FORMATION},
};

// Main-block keys with their own modifiers. The same key code can mean different commands: Home
// with no modifier is ID_MOVE_FORWARD, while keypad Home (keypad modifier) is ID_MOVE_UP_LEFT.
// Likewise main-block PageDown turns clockwise, but keypad PageDown moves down-right.
const KeyEntry kUnitsKeys[] = {
    {Qt::Key_Y, kCtrl, UnitsMenu::ID_TO_TOP},
    {Qt::Key_Z, kCtrl, UnitsMenu::ID_TO_BOTTOM},
    {Qt::Key_H, kCtrl, UnitsMenu::ID_TURN_CLOCKWISE},
    {Qt::Key_PageDown, 0, UnitsMenu::ID_TURN_CLOCKWISE},
    {Qt::Key_F, kCtrl, UnitsMenu::ID_TURN_COUNTERCLOCKWISE},
    {Qt::Key_Delete, 0, UnitsMenu::ID_TURN_COUNTERCLOCKWISE},
    {Qt::Key_G, kCtrl, UnitsMenu::ID_ABOUT_FACE},
    {Qt::Key_C, kCtrl, UnitsMenu::ID_CHANGE_FORMATION},
    {Qt::Key_E, kCtrl, UnitsMenu::ID_ENTRENCH},
    {Qt::Key_R, kCtrl, UnitsMenu::ID_REPAIR_BRIDGE},
    {Qt::Key_S, kCtrl, UnitsMenu::ID_SKIRMISHERS},
    {Qt::Key_W, kCtrl, UnitsMenu::ID_RECREW},
    {Qt::Key_K, kCtrl, UnitsMenu::ID_SPIKE},
    {Qt::Key_X, kCtrl, UnitsMenu::ID_REMOVE},
    {Qt::Key_A, kCtrl, UnitsMenu::ID_GUNS_DIALOG},
    {Qt::Key_U, kCtrl, UnitsMenu::ID_UNDO},
    {Qt::Key_Home, 0, UnitsMenu::ID_MOVE_FORWARD},
    {Qt::Key_T, kCtrl, UnitsMenu::ID_MOVE_FORWARD},
    {Qt::Key_End, 0, UnitsMenu::ID_MOVE_BACKWARD},
    {Qt::Key_V, kCtrl, UnitsMenu::ID_MOVE_BACKWARD},
    {Qt::Key_Space, 0, UnitsMenu::ID_UNIT_SELECTION},
};

struct KeypadMoveEntry {
    int id;
    // Stored as uint32_t and turned back into a Direction in OnCommand.
    uint32_t direction;
};
// Only the six moves. The turn, about-face and formation ids bound in kKeypad are found earlier in
// OnCommand by FindUnitCommand.
constexpr KeypadMoveEntry kKeypadMoves[] = {
    {UnitsMenu::ID_MOVE_DOWN_LEFT, Direction::DownLeft},
    {UnitsMenu::ID_MOVE_DOWN, Direction::Down},
    {UnitsMenu::ID_MOVE_DOWN_RIGHT, Direction::DownRight},
    {UnitsMenu::ID_MOVE_UP_LEFT, Direction::UpLeft},
    {UnitsMenu::ID_MOVE_UP, Direction::Up},
    {UnitsMenu::ID_MOVE_UP_RIGHT, Direction::UpRight},
};

// What follows a unit command that the engine carried out, step by step.
enum class Step : char {
    Changed,               // the battle marked changed
    Output,                // the panel redrawn
    Overlay,               // Reachable Hexes or Fire Range recomputed, when shown
    RefreshCurrent,        // the current hex shown again
    RedrawHex,             // the hex redrawn
    DistantFog,            // the spotted fogged hexes within six redrawn
    ModemHex,              // the hex broadcast
    ModemUnit,             // the unit command broadcast
    Reaction,              // reaction fire at the hex
    ReactionUnlessLeaders, // the same unless every selected counter is a leader
    // FollowUp stops here. Slots after it in a command's fixed array of eight are
    // value-initialized to Changed, the first enumerator, so a list without End would mark the
    // battle changed once for each unused slot. The longest lists hold seven steps plus End.
    End,
};
} // namespace

// One command of the common frame: its engine form, its remote-control refusal and
// its follow-up in order.
struct UnitsMenu::UnitCommand {
    int id;
    // A ::Move member taking column, row, positions and count, and returning a refusal text.
    // RunUnitCommand calls it on the GameEngine from Engine().
    TextString (::Move::*form)(int, int, const int*, int);
    // Shown by RunUnitCommand instead of running the command when the player lacks local control.
    const char* remote;
    // Run in order by FollowUp up to the first End.
    Step steps[8];
};

namespace
{
using S = Step;
using UC = UnitsMenu;
} // namespace

// Returns null for an id not in the table, so OnCommand goes on to its other cases. The table is a
// function-local static, built on the first call.
const UnitsMenu::UnitCommand* UnitsMenu::FindUnitCommand(int id)
{
    // The lists differ per command, for example in when Changed falls and whether Overlay or
    // DistantFog is included. Each list is kept exactly as shown, because FollowUp runs it in that
    // order.
    static const UnitCommand kUnitCommands[] = {
        {UC::ID_TO_TOP,
         &::Move::ToTopOfStack,
         kRemoteChange,
         {S::Changed, S::Overlay, S::RefreshCurrent, S::ModemHex, S::End}},
        {UC::ID_TO_BOTTOM,
         &::Move::ToBottomOfStack,
         kRemoteChange,
         {S::Changed, S::RefreshCurrent, S::ModemHex, S::End}},
        {UC::ID_TURN_CLOCKWISE,
         &::Move::TurnClockwise,
         kRemoteMove,
         {S::Output, S::Overlay, S::RedrawHex, S::DistantFog, S::ModemUnit, S::ReactionUnlessLeaders,
          S::Changed, S::End}},
        {UC::ID_TURN_COUNTERCLOCKWISE,
         &::Move::TurnCounterclockwise,
         kRemoteMove,
         {S::Output, S::Overlay, S::RedrawHex, S::DistantFog, S::ModemUnit, S::ReactionUnlessLeaders,
          S::Changed, S::End}},
        {UC::ID_ABOUT_FACE,
         &::Move::AboutFace,
         kRemoteMove,
         {S::Output, S::Overlay, S::RedrawHex, S::DistantFog, S::ModemUnit, S::ReactionUnlessLeaders,
          S::Changed, S::End}},
        {UC::ID_CHANGE_FORMATION,
         &::Move::ChangeFormation,
         "Cannot change formation while under Remote Control",
         {S::Changed, S::Output, S::Overlay, S::RedrawHex, S::ModemUnit, S::ReactionUnlessLeaders, S::End}},
        {UC::ID_ENTRENCH,
         &::Move::Entrench,
         "Cannot toggle entrenchments while under Remote Control",
         {S::Changed, S::Output, S::Overlay, S::RedrawHex, S::ModemUnit, S::Reaction, S::End}},
        {UC::ID_REPAIR_BRIDGE,
         &::Move::RepairBridge,
         "Cannot make repair while under Remote Control",
         {S::Changed, S::Output, S::Overlay, S::RedrawHex, S::ModemUnit, S::Reaction, S::End}},
        {UC::ID_SKIRMISHERS,
         &::Move::Skirmishers,
         "Cannot change Skirmishers while under Remote Control",
         {S::Changed, S::Output, S::Overlay, S::RedrawHex, S::DistantFog, S::ModemUnit, S::Reaction, S::End}},
        {UC::ID_RECREW,
         &::Move::RecrewBattery,
         "May not recrew units under Remote Control",
         {S::Changed, S::Output, S::RedrawHex, S::ModemUnit, S::Reaction, S::End}},
        {UC::ID_SPIKE,
         &::Move::SpikeBattery,
         "May not spike units under Remote Control",
         {S::Changed, S::Output, S::RedrawHex, S::ModemUnit, S::Reaction, S::End}},
        {UC::ID_MOVE_FORWARD,
         &::Move::MoveForward,
         kRemoteMove,
         {S::RedrawHex, S::ModemUnit, S::Changed, S::End}},
        {UC::ID_MOVE_BACKWARD,
         &::Move::MoveBackward,
         kRemoteMove,
         {S::RedrawHex, S::ModemUnit, S::Changed, S::End}},
    };
    // A linear search; the ids are distinct, so the first match is the only one.
    for (const UnitCommand& command : kUnitCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

UnitsMenu::UnitsMenu(bool campaign, int campaign_number) : PhaseMenu(campaign, campaign_number) {}

UnitsMenu::~UnitsMenu() = default;

// If the base fails, this returns -1 and adds no keys. On success it adds 21 plain bindings plus 4
// for each of the 10 keypad rows.
int UnitsMenu::OnCreate()
{
    if (PhaseMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& key : kUnitsKeys)
        AddKey(key);
    for (const KeypadKey& key : kKeypad)
        for (int key_code : {key.digit, key.navigation}) {
            AddKey({key_code, kKeypadKey, key.id});
            AddKey({key_code, kKeypadKey | kAlt, key.id});
        }
    return 0;
}

void UnitsMenu::MenuEntries(std::vector<MenuEntry>& entries) const
{
    PhaseMenu::MenuEntries(entries);
    // Base entries come first, then the units entries in table order.
    entries.insert(entries.end(), std::begin(kUnitsMenu), std::end(kUnitsMenu));
}

// Tries the common-frame table first, then the keypad moves, then the four commands with their own
// methods, and passes any other id to PhaseMenu. It returns true for every id handled here.
bool UnitsMenu::OnCommand(int id)
{
    if (const UnitCommand* command = FindUnitCommand(id)) {
        RunUnitCommand(*command);
        return true;
    }
    for (const KeypadMoveEntry& move : kKeypadMoves)
        if (move.id == id) {
            KeypadMove(Direction(move.direction));
            return true;
        }
    switch (id) {
    case ID_REMOVE:
        OnRemove();
        return true;
    case ID_GUNS_DIALOG:
        OnArtDialog();
        return true;
    case ID_UNDO:
        OnUndo();
        return true;
    case ID_UNIT_SELECTION:
        UnitSelection();
        return true;
    default:
        return PhaseMenu::OnCommand(id);
    }
}

void UnitsMenu::MakeDialogs()
{
    PhaseMenu::MakeDialogs();
    // Built only once; later calls keep the existing dialog and its state.
    if (m_guns != nullptr)
        return;
    m_guns = new ArtDialog(Engine(), View().SymbolSheet50(), this);
    // Both callbacks capture this. KillDialogs deletes the dialog while the menu still exists.
    m_guns->SetSelectionCallback([this] { ArtSelection(); });
    m_guns->SetFindCallback([this] { ArtFind(); });
}

void UnitsMenu::HideDialogs()
{
    PhaseMenu::HideDialogs();
    if (m_guns == nullptr)
        return;
    // A copy of the battle read in network play, the Guns dialog open: the read
    // has put the battle's number and place in, so it is known here whether the
    // dialog's phase goes on. Kept, it is filled anew once the read is done.
    if (m_guns_read == GunsRead::Reading && m_guns->IsShown() && IsNetworkPlay()) {
        // Three outcomes are recorded for Startup to report. A different place gives PhaseEnded
        // and a lost right gives RightLost; both fall through to hiding. Otherwise the result is
        // Kept and the method returns before hiding, so the dialog stays open. When the state is
        // not Reading, or the dialog is hidden, or play is not networked, the dialog is hidden and
        // the battery highlight cleared.
        if (!(PlaceNow() == m_guns_asked.place))
            m_guns_read = GunsRead::PhaseEnded;
        else if (!HoldsRight(m_guns_asked.right))
            m_guns_read = GunsRead::RightLost;
        else {
            m_guns_read = GunsRead::Kept;
            return;
        }
    }
    m_guns->HideDialog();
    View().ClearBatteryHighlight();
}

// The status line's word when the Guns dialog closes with its phase.
constexpr const char* kGunsPhaseEnded = "The phase of the Guns dialog has ended: the dialog was closed";

bool UnitsMenu::Startup()
{
    // Marks the base Startup call as a read. If HideDialogs runs during that call, it sees Reading
    // and records its outcome here.
    m_guns_read = GunsRead::Reading;
    const bool started = PhaseMenu::Startup();
    // std::exchange resets the state to None whatever happened, so a HideDialogs call outside
    // Startup hides normally. If the state is still Reading, no decision was made and nothing is
    // reported.
    switch (std::exchange(m_guns_read, GunsRead::None)) {
    // Kept is set only when m_guns is non-null, because HideDialogs returns earlier without a
    // dialog, so the dereference below has a dialog to act on.
    case GunsRead::Kept:
        // The list as the copy has it, the selected row kept; a copy in which no
        // battery may fire any more closes it.
        if (!m_guns->Refill())
            StatusText("No guns units are available any more: the Guns dialog was closed");
        break;
    case GunsRead::PhaseEnded:
        StatusText(kGunsPhaseEnded);
        break;
    case GunsRead::RightLost:
        StatusText("You may no longer fire the guns of the Guns dialog: the dialog was closed");
        break;
    default:
        break;
    }
    return started;
}

// In network play a phase that another player ends (his Next, his turn timer) or
// that this player's turn timer ends closes the Guns dialog with it: the status
// line says why, as for a copy of the battle a phase on. The player's own Next
// needs no word.
bool UnitsMenu::AdvanceNext(bool tell)
{
    // Computed before the base call, because the dialog may close inside it. With tell true, only
    // a phase ended by the timer qualifies.
    const bool word = m_guns != nullptr && m_guns->IsShown() && IsNetworkPlay() && (!tell || TimerEndsPhase());
    const bool advanced = PhaseMenu::AdvanceNext(tell);
    // The word appears only when the dialog was shown before advancing and is hidden after.
    if (word && !m_guns->IsShown())
        StatusText(kGunsPhaseEnded);
    return advanced;
}

void UnitsMenu::KillDialogs()
{
    if (m_guns != nullptr) {
        ArtDialog* guns = m_guns;
        // m_guns is cleared before Destroy, so any code reached during destruction that tests
        // m_guns finds no dialog.
        m_guns = nullptr;
        guns->Destroy();
        delete guns;
    }
    PhaseMenu::KillDialogs();
}

// ---- the selection --------------------------------------------------------------------

UnitsMenu::Selected UnitsMenu::ReadSelection()
{
    Selected selected;
    selected.hex = View().CurrentHex();
    // SelectedRows fills at most kCommandRows 0-based panel rows; the loop makes them 1-based
    // stack positions. Example: rows {0,2} become positions {1,3}.
    selected.count = Panel().Selection().SelectedRows(selected.rows, UnitSelection::kCommandRows);
    for (int i = 0; i < selected.count; ++i)
        ++selected.rows[i];
    return selected;
}

// Turns positions back into 0-based rows in place. After this, selected no longer holds engine
// positions.
void UnitsMenu::ToRows(Selected& selected)
{
    for (int i = 0; i < selected.count; ++i)
        --selected.rows[i];
}

bool UnitsMenu::CheckCommanded(const int* units, int count, HexCoor hex)
{
    if (CommandsUnits(units, count, hex))
        return true;
    ErrorMessage(kNotCommanded);
    return false;
}

// Records the phase with the local-control right, the hex, and the item path of each counter
// found. Positions with no counter are skipped, so paths can be shorter than count.
UnitsMenu::AskedUnits UnitsMenu::AskAboutUnits(const int* units, int count, HexCoor hex)
{
    AskedUnits asked{PhaseAsked(AskedRight::LocalControl), hex, {}};
    const GameEngine& engine = Engine();
    for (int i = 0; i < count; ++i)
        if (const Counter* counter = CounterAtPosition(engine.Stack(hex.column, hex.row), units[i]))
            asked.paths.push_back(engine.Ob().ItemPath(counter->item).Text());
    return asked;
}

// Rebuilds units in place from the recorded item paths and rewrites count. It fails if the phase
// changed, an item is missing from the hex, or the player no longer commands the units. Example:
// the player was asked about positions {2,3}, and the unit at 1 was removed meanwhile; the same
// items now give {1,2}.
bool UnitsMenu::UnitsStillOrdered(const AskedUnits& asked, int* units, int& count)
{
    if (!StillInPhase(asked.asked))
        return false;
    const GameEngine& engine = Engine();
    const List<Counter>& stack = engine.Stack(asked.hex.column, asked.hex.row);
    count = 0;
    for (const std::string& path : asked.paths) {
        const Item* item = engine.Ob().FindItem(path.c_str());
        int position = 0;
        int at = 0;
        for (const Counter& counter : stack) {
            ++at;
            // Positions already assigned are skipped, so two paths naming the same item map to two
            // different counters.
            if (item != nullptr && counter.item == item &&
                std::find(units, units + count, at) == units + count) {
                position = at;
                break;
            }
        }
        // Also reached when the path no longer finds an item, because a null item never matches.
        if (position == 0) {
            StatusText("The units you were asked about have left their hex: nothing was done");
            return false;
        }
        units[count++] = position;
    }
    return CheckCommanded(units, count, asked.hex);
}

bool UnitsMenu::AgreedForUnits(const char* text, const char* title, unsigned type, int yes,
                               Selected& selected)
{
    const AskedUnits asked = AskAboutUnits(selected.rows, selected.count, selected.hex);
    // The state is recorded before the modal box. Short-circuiting means the units are re-checked
    // only after the yes answer, and on success selected.rows holds their current positions.
    return MessageBoxX(text, title, type) == yes && UnitsStillOrdered(asked, selected.rows, selected.count);
}

bool UnitsMenu::ReactionFire(HexCoor hex)
{
    return CheckReactionFire(hex, true);
}

// ---- the common frame of the unit commands ------------------------------------------------

void UnitsMenu::RunUnitCommand(const UnitCommand& command)
{
    // The order matters: control check, selection, command check, optional confirmation, engine
    // call, follow-up. A refusal at any point stops everything after it.
    if (!IsLocalControl()) {
        ErrorMessage(command.remote);
        return;
    }
    ClearMessage();
    Selected selected = ReadSelection();
    if (!CheckCommanded(selected))
        return;
    // The answer acts on the phase it was asked in only, and only on units the
    // player still commands.
    if (command.id == ID_SPIKE && !AgreedForUnits("OK to spike the selected guns units?", "Confirm Spike",
                                                  MB_OKCANCEL | MB_ICONQUESTION, IDOK, selected))
        return;
    GameEngine& engine = Engine();
    const TextString refusal =
        (engine.*command.form)(selected.hex.column, selected.hex.row, selected.rows, selected.count);
    // A refused command runs no follow-up step, so nothing is marked changed or broadcast.
    if (!IsEmpty(refusal)) {
        ErrorMessage(refusal);
        return;
    }
    FollowUp(command, selected);
}

void UnitsMenu::FollowUp(const UnitCommand& command, const Selected& selected)
{
    const HexCoor hex = selected.hex;
    for (Step step : command.steps) {
        switch (step) {
        case Step::Changed:
            SetChanged(true);
            break;
        case Step::Output:
            Panel().Output();
            break;
        case Step::Overlay:
            // Highlights are recomputed only while one of the two overlays named in Step::Overlay
            // is shown.
            if (View().OverlayMode() == 4 || View().OverlayMode() == 5)
                UpdateHighlights();
            break;
        case Step::RefreshCurrent:
            RefreshCurrentHex();
            break;
        case Step::RedrawHex:
            View().RedrawHex(hex.column, hex.row);
            break;
        case Step::DistantFog:
            RedrawDistantFog(hex);
            break;
        case Step::ModemHex:
            ModemHex(hex);
            break;
        case Step::ModemUnit:
            ModemUnitCommand(hex);
            break;
        case Step::Reaction:
            ReactionFire(hex);
            break;
        case Step::ReactionUnlessLeaders:
            // The positions are those read before the command ran.
            if (!Engine().AllLeaders(hex.column, hex.row, selected.rows, selected.count))
                ReactionFire(hex);
            break;
        case Step::End:
            return;
        }
    }
}

void UnitsMenu::RedrawDistantFog(HexCoor hex)
{
    RedrawFogDistant(hex.column, hex.row);
}

void UnitsMenu::OnRemove()
{
    if (!IsLocalControl()) {
        ErrorMessage("May not remove units under Remote Control");
        return;
    }
    // Nothing is removed unless the player agrees and the units are still in the hex, in the same
    // phase and under command.
    ClearMessage();
    ClearOld();
    // The units are those selected when the question was asked: a copy of the
    // battle read before the answer clears the selection, not the player's choice.
    Selected selected = ReadSelection();
    if (!AgreedForUnits("OK to remove selected units from map?", "Remove Dialog", MB_YESNO | MB_ICONQUESTION,
                        IDYES, selected))
        return;
    const HexCoor hex = selected.hex;
    // The units by their items, named while they stand in the hex: the other
    // players remove and record the same ones.
    std::vector<const Item*> units;
    // The items are taken before RemoveFromMap, because after removal these positions no longer
    // name the removed counters.
    for (int i = 0; i < selected.count; ++i) {
        const ListNode<Counter>* node =
            selected.rows[i] >= 1 ? Engine().Stack(hex.column, hex.row).GetAt(selected.rows[i]) : nullptr;
        if (node)
            units.push_back(node->data.item);
    }
    const TextString refusal = Engine().RemoveFromMap(hex.column, hex.row, selected.rows, selected.count);
    if (!IsEmpty(refusal)) {
        ErrorMessage(refusal);
        return;
    }
    SetChanged(true);
    // The panel is reset for the hex, because the selected units are gone.
    Panel().SetHex(hex.column, hex.row);
    View().RedrawHex(hex.column, hex.row);
    // Broadcast order: the removed items, then the hex, then its objective.
    ModemRemove(hex, units);
    ModemHex(hex);
    ModemObjective(hex);
}

void UnitsMenu::OnUndo()
{
    GameEngine& engine = Engine();
    // Refused when the other side is under fog of war, and in any nonzero modem mode or during a
    // replay.
    if (engine.IsFOW(OtherSide(engine.SideToMove()))) {
        ErrorMessage("No movement undo when FOW is in effect");
        return;
    }
    // A replay also counts: its next messages expect the battle as it recorded it.
    if (Mode() != 0 || IsReplaying()) {
        ErrorMessage("No movement undo when using modems");
        return;
    }
    List<HexCoor> hexes;
    // The changed hexes are collected before Restore and ClearOld; all of them are redrawn once
    // the state is restored.
    engine.ChangedHexes(hexes);
    engine.Restore();
    engine.ClearOld();
    View().RedrawHexList(hexes);
    const HexCoor current = View().CurrentHex();
    // Re-selects the current hex so the panel matches the restored stacks.
    SetHex(current.column, current.row);
}

void UnitsMenu::UnitSelection()
{
    AutoScrollPause pause("UnitsMenu::UnitSelection");
    if (!IsLocalControl()) {
        ErrorMessage("Selection Dialog is not available under Remote Control");
        return;
    }
    const HexCoor hex = View().CurrentHex();
    if (!Engine().IsHexOccupied(hex.column, hex.row)) {
        ErrorMessage("Hex is empty or contains unknown units");
        return;
    }
    // These are the panel's 0-based rows, not ReadSelection positions. They go straight to the
    // dialog.
    int rows[UnitSelection::kCommandRows];
    const int count = Panel().Selection().SelectedRows(rows, UnitSelection::kCommandRows);
    SelectionDialog dialog(Engine(), View().SymbolSheet50(), this);
    dialog.SetSelection(rows, count, hex);
    // On cancel, the panel and view selections stay as they were.
    if (RunModalDialog(dialog, "SelectionDialog") != IDOK)
        return;
    std::vector<int> chosen;
    dialog.GetSelection(chosen);
    Panel().SetHex(hex.column, hex.row, chosen.data(), int(chosen.size()));
    View().SetSelection(hex.column, hex.row, chosen.data(), int(chosen.size()));
}

// ---- moves ----------------------------------------------------------------------------------

void UnitsMenu::KeypadMove(Direction direction)
{
    ClearMessage();
    const HexCoor current = View().CurrentHex();
    HexCoor neighbour;
    // A direction with no neighbour, or one that leads off the map, does nothing and shows no
    // message.
    if (Engine().Adjacent(direction, current.column, current.row, neighbour) &&
        Engine().OnMap(neighbour.column, neighbour.row))
        Move(neighbour.column, neighbour.row);
}

void UnitsMenu::OnDropMove(HexCoor target)
{
    if (!IsLocalControl()) {
        ErrorMessage(kRemoteMove);
        return;
    }
    if (AltHeld())
        ColumnAlongPath(target);
    else
        MoveAlongPath(target);
}

// True only when the view is still on step and at least one selected counter there carries an item
// from m_moved, which RememberMoved filled on the last move. Panel rows are 0-based, hence row +
// 1.
bool UnitsMenu::MovedUnitsRemain(HexCoor step)
{
    if (View().CurrentHex() != step)
        return false;
    const List<Counter>& stack = Engine().Stack(step.column, step.row);
    for (int row : Panel().Selection().SelectedRows())
        if (const Counter* counter = CounterAtPosition(stack, row + 1))
            if (std::find(m_moved.begin(), m_moved.end(), counter->item) != m_moved.end())
                return true;
    return false;
}

void UnitsMenu::MoveAlongPath(HexCoor target)
{
    ClearMessage();
    ClearOld();
    const Selected selected = ReadSelection();
    const HexCoor source = selected.hex;
    if (selected.count == 0) {
        ErrorMessage(kNoneSelected);
        return;
    }
    if (!CheckCommanded(selected))
        return;
    // An adjacent target is moved into directly, with no path search.
    if (HexDistance(source.column, source.row, target.column, target.row) == 1) {
        Move(target.column, target.row);
        return;
    }
    List<HexCoor> path;
    if (Engine().FindPath(source.column, source.row, target.column, target.row, selected.rows, selected.count,
                          path, s_path_time_limit) <= 0) {
        ErrorMessage(kNoPath);
        return;
    }
    // Each Move reads the selection again from the current hex, so the walk relies on the view
    // following the moved units into each step. MovedUnitsRemain checks that before every step
    // except the target.
    for (const HexCoor& step : path) {
        if (step == source)
            continue;
        if (!Move(step.column, step.row))
            break;
        // Reaction fire may have taken every moved unit away: the path ends there.
        if (step != target && !MovedUnitsRemain(step))
            break;
    }
}

void UnitsMenu::ColumnAlongPath(HexCoor target)
{
    ClearMessage();
    ClearOld();
    const Selected selected = ReadSelection();
    const HexCoor source = selected.hex;
    if (!CheckCommanded(selected))
        return;
    // Only the first selected position is passed to FindPath. Example: positions {2,4} give a path
    // for position 2. With no selection, a commander searches with a count of 0.
    int count = 1;
    if (selected.count == 0) {
        if (!IsCommander()) {
            ErrorMessage(kNoneSelected);
            return;
        }
        count = 0;
    }
    List<HexCoor> path;
    if (Engine().FindPath(source.column, source.row, target.column, target.row, selected.rows, count, path,
                          s_path_time_limit) <= 0) {
        ErrorMessage(kNoPath);
        return;
    }
    for (const HexCoor& step : path) {
        if (step == source)
            continue;
        // Remote control is not checked here; OnDropMove checks it before this is reached.
        if (!ColumnMove(step.column, step.row))
            break;
    }
}

void UnitsMenu::RememberMoved(HexCoor hex, const int* positions, int count)
{
    // Only the last move is kept. Items are stored rather than positions, because positions shift
    // as stacks change.
    m_moved.clear();
    const List<Counter>& stack = Engine().Stack(hex.column, hex.row);
    for (int i = 0; i < count; ++i)
        if (const Counter* counter = CounterAtPosition(stack, positions[i]))
            m_moved.push_back(counter->item);
}

bool UnitsMenu::Move(int x, int y)
{
    if (!IsLocalControl()) {
        ErrorMessage(kRemoteMove);
        return false;
    }
    // ColumnMove does not check control itself; this check covers it.
    if (AltHeld())
        return ColumnMove(x, y);
    std::optional<MoveStart> start = BeginMove();
    if (!start)
        return false;
    Selected& selected = start->selected;
    const HexCoor source = selected.hex;
    const HexCoor target(x, y);
    GameEngine& engine = Engine();
    TextString capture;
    const TextString refusal =
        engine.MoveUnits(source.column, source.row, x, y, selected.rows, selected.count, capture);
    if (!IsEmpty(refusal)) {
        RedrawFogAround(source.column, source.row, false);
        ErrorMessage(refusal);
        return false;
    }
    SetChanged(true);
    MoveSoundPath(x, y, selected.rows, selected.count);
    // Must come before ShowMovedInto, which turns selected.rows into 0-based rows. The positions
    // are read in the target stack.
    RememberMoved(target, selected.rows, selected.count);
    ShowMovedInto(selected, target);
    ReportMine();
    CaptureMessage(capture, x, y);
    // The Guns list is refilled only when a battery is selected in it.
    if (m_guns != nullptr && m_guns->SelectedBattery() != nullptr)
        m_guns->Refill();
    // start keeps the source strength from before the move.
    ReactionFireIfLeft(*start, target);
    return true;
}

std::optional<UnitsMenu::MoveStart> UnitsMenu::BeginMove()
{
    MoveStart start;
    start.selected = ReadSelection();
    if (!CheckCommanded(start.selected))
        return std::nullopt;
    const HexCoor source = start.selected.hex;
    // The source strength before the move; ReactionFireIfLeft compares against it.
    start.before = Engine().StackStrength(source.column, source.row, false);
    return start;
}

void UnitsMenu::ReactionFireIfLeft(const MoveStart& start, HexCoor target)
{
    const HexCoor source = start.selected.hex;
    // A change in the source stack's strength means units left it, so reaction fire falls on the
    // target they entered.
    if (Engine().StackStrength(source.column, source.row, false) != start.before)
        ReactionFire(target);
}

void UnitsMenu::ShowMovedInto(Selected& selected, HexCoor target)
{
    // The move's spotting is no refused fire: its sight tests are not marked.
    ForgetSightTest();
    const HexCoor source = selected.hex;
    // From here selected holds 0-based rows, which SetHexRange takes. Callers must not pass it to
    // the engine afterwards.
    ToRows(selected);
    SetHexRange(target.column, target.row, selected.rows, selected.count);
    RedrawFogAround(source.column, source.row, false);
    RedrawFogAround(target.column, target.row, true);
    ModemMove(source, target);
}

void UnitsMenu::ReportMine()
{
    GameEngine& engine = Engine();
    // Units::_mine_hex is off the map when there is nothing to report. It is reset to (-1,-1) at
    // the end, so each mine is reported once.
    const HexCoor mine = Units::_mine_hex;
    if (!engine.OnMap(mine.column, mine.row))
        return;
    View().SetMapText("Torpedo! Ship sunk!", mine.column, mine.row);
    MineEffects(nullptr, mine.column, mine.row);
    ModemMine(mine);
    engine.ClearHexFlags(mine.column, mine.row, kHexMine);
    View().RedrawHex(mine.column, mine.row);
    Units::_mine_hex = HexCoor(-1, -1);
}

// Starts the column with StartColumn and then advances it with ColumnStep until the engine reports
// a refusal or sets left to -1. After each step it redraws and broadcasts the entered hex and
// tests for reaction fire. Callers check remote control, and this method ignores Alt.
bool UnitsMenu::ColumnMove(int x, int y)
{
    std::optional<MoveStart> start = BeginMove();
    if (!start)
        return false;
    Selected& selected = start->selected;
    const HexCoor source = selected.hex;
    const HexCoor target(x, y);
    GameEngine& engine = Engine();
    TextString capture;
    const TextString refusal =
        engine.StartColumn(source.column, source.row, x, y, selected.rows, selected.count, capture);
    if (!IsEmpty(refusal)) {
        ErrorMessage(refusal);
        return false;
    }
    // With no selected units, the sound is played for the target hex without a path.
    if (selected.count > 0)
        MoveSoundPath(x, y, selected.rows, selected.count);
    else
        MoveSound(x, y);
    SetChanged(true);
    ShowMovedInto(selected, target);
    CaptureMessage(capture, x, y);
    ReactionFireIfLeft(*start, target);

    HexCoor left = source;
    HexCoor entered = target;
    int32_t left_strength = engine.StackStrength(source.column, source.row, false);
    for (;;) {
        const TextString text = engine.ColumnStep(left, entered, capture);
        if (!IsEmpty(text)) {
            ErrorMessage(text);
            break;
        }
        if (left.column == -1 || left.row == -1)
            break;
        View().RedrawHex(entered.column, entered.row);
        ModemHex(entered);
        CaptureMessage(capture, entered.column, entered.row);
        // Reaction fire falls on the entered hex when the strength of the hex now left differs
        // from the last value recorded.
        if (engine.StackStrength(left.column, left.row, false) != left_strength)
            ReactionFire(entered);
        left_strength = engine.StackStrength(left.column, left.row, false);
    }
    // The final entered hex is redrawn and broadcast once more after the loop, whatever stopped
    // it.
    View().RedrawHex(entered.column, entered.row);
    ModemHex(entered);
    return true;
}

std::string UnitsMenu::CaptureText(const char* names)
{
    // The result never exceeds 511 bytes. A null name list gives just "Captured: ".
    constexpr size_t kLimit = 511;
    std::string text = "Captured: ";
    text += names != nullptr ? names : "";
    if (text.size() <= kLimit)
        return text;
    // Cut on a character boundary: never inside a UTF-8 sequence.
    size_t end = kLimit;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so resize drops any partial character.
    // Example: a two-byte character at bytes 510–511 makes end 510, and the text keeps 510 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void UnitsMenu::CaptureMessage(const TextString& text, int x, int y)
{
    // An empty capture text means nothing was captured; nothing is shown or broadcast.
    if (IsEmpty(text))
        return;
    ClearOld();
    View().SetMapText(TextString(CaptureText(text.Text())), x, y);
    ModemCapture();
}

// ---- fire -------------------------------------------------------------------------------------

void UnitsMenu::FireAtDrop(HexCoor target)
{
    ClearMessage();
    ClearOld();
    const Selected selected = ReadSelection();
    const HexCoor from = selected.hex;
    if (!CheckCommanded(selected))
        return;
    GameEngine& engine = Engine();
    // The engine decides between indirect and direct fire from the firers and both hexes.
    if (engine.IsIndirectFire(selected.rows, selected.count, from.column, from.row, target.column,
                              target.row)) {
        FireIndirect(from, target, selected.rows, selected.count);
        return;
    }
    const TextString refusal = engine.CheckDirectFire(from.column, from.row, target.column, target.row,
                                                      selected.rows, selected.count);
    if (!IsEmpty(refusal)) {
        ErrorMessage(refusal);
        // The blocking hex is redrawn only when the engine reports one; -1 means none.
        const HexCoor blocking = engine.BlockingHex();
        if (blocking.column != -1 && blocking.row != -1)
            View().RedrawHex(blocking.column, blocking.row);
        return;
    }
    FireDir(selected.rows, selected.count, from, target);
}

bool UnitsMenu::SelectedBattery(HexCoor& hex, int& position) const
{
    // With no dialog or no selected battery, this returns false and leaves hex and position
    // unchanged.
    const BatteryRecord* record = m_guns != nullptr ? m_guns->SelectedBattery() : nullptr;
    if (record == nullptr)
        return false;
    hex = HexCoor(record->column, record->row);
    position = record->position;
    return true;
}

void UnitsMenu::FireBattery(HexCoor battery, int position, HexCoor target)
{
    GameEngine& engine = Engine();
    // Reaction fire after another command may have taken the gun away since the
    // list was made: whatever stands at that place now does not fire.
    const Counter* gun = engine.OnMap(battery.column, battery.row)
                             ? CounterAtPosition(engine.Stack(battery.column, battery.row), position)
                             : nullptr;
    // A missing, non-gun or unable counter does not fire; the list is refilled instead, so it
    // matches the battle again.
    if (gun == nullptr || !IsGunType(*gun) ||
        !engine.CheckFiringUnit(*gun, battery.column, battery.row, false, false)) {
        if (m_guns != nullptr)
            m_guns->Refill();
        return;
    }
    ClearMessage();
    ClearOld();
    // A single firer: the battery's stored 1-based position.
    int selection[1] = {position};
    if (!CheckCommanded(selection, 1, battery))
        return;
    if (engine.IsIndirectFire(selection, 1, battery.column, battery.row, target.column, target.row)) {
        // The battery leaves the list only when the indirect fire was carried out.
        if (FireIndirect(battery, target, selection, 1) && m_guns != nullptr)
            m_guns->RemoveSelected();
        return;
    }
    const TextString refusal =
        engine.CheckDirectFire(battery.column, battery.row, target.column, target.row, selection, 1);
    if (!IsEmpty(refusal)) {
        ErrorMessage(refusal);
        return;
    }
    const bool refill = FireDir(selection, 1, battery, target);
    // m_guns is checked again after FireDir, which runs modal dialogs and reaction fire.
    if (m_guns == nullptr)
        return;
    // FireDir returns true after a cancel or refusal as well, so those cases refill rather than
    // remove.
    if (refill)
        m_guns->RefillAfterFire();
    else
        m_guns->RemoveSelected();
}

// Picks the position shown as the firer: the last gun selected, or else the last unit that is
// neither supply nor leader, or else the first position. Example: {1,3,4} with a gun at 3 and
// infantry at 1 and 4 gives 3, because once a gun is found later infantry no longer replaces it.
int UnitsMenu::ShownFirer(HexCoor from, const int* selection, int count)
{
    const List<Counter>& stack = Engine().Stack(from.column, from.row);
    int shown = 0;
    bool gun = false;
    for (int i = 0; i < count; ++i) {
        const Counter* counter = CounterAtPosition(stack, selection[i]);
        if (counter == nullptr)
            continue;
        const int type = CounterType(*counter);
        if (type == kSupplyItem || type == kLeaderItem)
            continue;
        if (IsGunType(*counter)) {
            shown = selection[i];
            gun = true;
        } else if (!gun) {
            shown = selection[i];
        }
    }
    return shown != 0 ? shown : (count > 0 ? selection[0] : 0);
}

void UnitsMenu::FireReport(const TextString& report, const TextString& detail, const char* title, HexCoor hex)
{
    // With on-map reports, only the report text is placed on the map, without the detail.
    if (Engine().OnMapReports()) {
        View().SetMapText(report, hex.column, hex.row);
        return;
    }
    TextString text = report;
    text += detail;
    ReportDialog box("ReportOKDialog", this, true);
    box.SetReport(text.Text(), title);
    RunModalDialog(box, "ReportOKDialog");
}

bool UnitsMenu::FireDir(const int* firers, int firer_count, HexCoor from, HexCoor target)
{
    GameEngine& engine = Engine();
    int selection[UnitSelection::kCommandRows];
    // Copied and capped at kCommandRows, because UnitsStillOrdered may rewrite the positions and
    // count in place.
    int count = std::min(firer_count, int(UnitSelection::kCommandRows));
    std::copy(firers, firers + count, selection);
    {
        AutoScrollPause pause("UnitsMenu::FireDir");
        int chosen = 1;
        // A target choice is offered only when the target hex holds more than one non-leader;
        // otherwise unit 1 is the target.
        if (engine.HexNonLeaders(target.column, target.row) > 1) {
            // A cancelled or refused choice still counts as a change.
            SetChanged(true);
            // The choice fires only where it was asked for, with units the player
            // still commands.
            const AskedUnits asked = AskAboutUnits(selection, count, from);
            TargetDialog dialog(engine, View().SymbolSheet50(), this);
            dialog.SetTarget(from, target, selection, count);
            // A cancel returns true with no fire and no reaction fire.
            if (RunModalDialog(dialog, "TargetDialog") != IDOK)
                return true;
            chosen = dialog.Chosen();
            repaint();
            if (!UnitsStillOrdered(asked, selection, count))
                return true;
        }
        const TextString refusal = engine.CheckFireTarget(from.column, from.row, target.column, target.row,
                                                          selection, count, chosen);
        if (!IsEmpty(refusal)) {
            ErrorMessage(refusal);
            return true;
        }
        SetChanged(true);
        const Counter* aimed = engine.UnitAt(target.column, target.row, chosen);
        // The aimed unit's position is read before Fire, which may change the target stack.
        const Direction place = aimed != nullptr ? aimed->position : Direction(Direction::None);
        engine.SetFireInfo(selection, count, from.column, from.row, target.column, target.row, chosen);
        TextString detail;
        const TextString report =
            engine.Fire(from.column, from.row, target.column, target.row, selection, count, chosen, detail);
        const int shown = ShownFirer(from, selection, count);
        FireEffectsAt(from.column, from.row, shown, target.column, target.row);
        ShowMove(from.column, from.row, target.column, target.row);
        ModemFire(shown, from, place, target);
        TextString broadcast = report;
        // The other players get the detail only when the other side is not under fog of war.
        if (!engine.IsFOW(OtherSide(engine.SideToMove())))
            broadcast += detail;
        ModemHexReport(broadcast, target);
        FireReport(report, detail, "Fire Report", target);
    }
    // Runs after the block, so the scroll pause has ended first. The result is what FireBattery
    // tests.
    return ReactionFire(from);
}

bool UnitsMenu::FireIndirect(HexCoor from, HexCoor& target, const int* selection, int count)
{
    GameEngine& engine = Engine();
    {
        AutoScrollPause pause("UnitsMenu::FireIndirect");
        const TextString refusal =
            engine.CheckIndirectFire(from.column, from.row, target.column, target.row, selection, count);
        if (!IsEmpty(refusal)) {
            ErrorMessage(refusal);
            return false;
        }
        SetChanged(true);
        engine.SetFireInfo(selection, count, from.column, from.row, target.column, target.row, 0);
        TextString detail;
        // The effects, broadcasts and reports below use target as it stands after this call.
        const TextString report =
            engine.FireIndirect(from.column, from.row, target, selection, count, detail);
        FireEffectsAt(from.column, from.row, selection[0], target.column, target.row);
        ShowMove(from.column, from.row, target.column, target.row);
        ModemFire(selection[0], from, Direction::None, target);
        // Under fog of war the other players get only this placeholder instead of the results.
        TextString broadcast = "Unknown fire results";
        if (!engine.IsFOW(OtherSide(engine.SideToMove()))) {
            broadcast = report;
            broadcast += detail;
        }
        ModemHexReport(broadcast, target);
        FireReport(report, detail, "Indirect Fire Report", target);
    }
    ReactionFire(from);
    // Returns false only for a refusal; a carried-out fire returns true whatever the reaction fire
    // gives.
    return true;
}

void UnitsMenu::AutoFire(HexCoor target)
{
    if (!IsLocalControl()) {
        ErrorMessage("Cannot fire while under Remote Control");
        return;
    }
    TextString text;
    HexCoor from;
    int position = 0;
    // The engine proposes a firing hex and a 1-based position. An empty proposal means no unit can
    // fire.
    const TextString proposal = Engine().AutoFire(text, from, position, target.column, target.row);
    if (IsEmpty(proposal)) {
        ErrorMessage("No units can fire on specified hex");
        return;
    }
    SetHex(from.column, from.row);
    // The panel takes 0-based rows, hence position - 1.
    Panel().SelectUnit(position - 1);
    Selected firer = ReadSelection();
    if (!AgreedForUnits(proposal.Text(), "Auto Fire", MB_OKCANCEL, IDOK, firer))
        return;
    // The proposed unit fires, wherever a copy of the battle read meanwhile put its row.
    const Selected now = ReadSelection();
    // If a battle read moved the proposed unit's row, it is selected again before firing.
    // FireAtDrop then reads the selection itself.
    if (firer.count == 1 && (now.count != 1 || now.rows[0] != firer.rows[0] || !(now.hex == from))) {
        SetHex(from.column, from.row);
        Panel().SelectUnit(firer.rows[0] - 1);
    }
    FireAtDrop(target);
}

// ---- the guns dialog ------------------------------------------------------------------------------

void UnitsMenu::OnArtDialog()
{
    AutoScrollPause pause("UnitsMenu::OnArtDialog");
    ClearMessage();
    if (!IsLocalControl()) {
        ErrorMessage("Guns dialog is not available under Remote Control");
        return;
    }
    GameEngine& engine = Engine();
    const int phase = engine.CurrentPhase();
    // Under the manual defensive fire rule, the dialog opens only in phases 1 and 2.
    if (engine.HasRule(kRuleManualDefensiveFire) && phase != 1 && phase != 2) {
        ErrorMessage("Guns dialog is only available in the fire phases");
        return;
    }
    if (m_guns != nullptr && m_guns->Refill()) {
        // Records the phase and right at opening; HideDialogs compares against them when a battle
        // is read.
        m_guns_asked = PhaseAsked(AskedRight::LocalControl);
        Panel().repaint();
        // Move mode is switched off while the dialog is open. ArtSelection restores it when no
        // battery is selected.
        SetMoveMode(false);
        return;
    }
    ErrorMessage("No guns units are available");
}

void UnitsMenu::ArtSelection()
{
    AutoScrollPause pause("UnitsMenu::ArtSelection");
    GameEngine& engine = Engine();
    const BatteryRecord* record = m_guns != nullptr ? m_guns->SelectedBattery() : nullptr;
    const Counter* gun = record != nullptr
                             ? CounterAtPosition(engine.Stack(record->column, record->row), record->position)
                             : nullptr;
    // Highlights the battery's maximum weapon range from its hex and facing. With no valid
    // battery, the highlight is cleared.
    if (gun != nullptr && gun->item != nullptr) {
        View().HighlightBattery(engine.MaxRange(gun->item->Weapon()), record->column, record->row,
                                gun->facing);
        return;
    }
    repaint();
    View().ClearBatteryHighlight();
    RestoreMoveMode();
}

void UnitsMenu::ArtFind()
{
    // Moves the view to the selected battery's hex; with no selection it does nothing.
    const BatteryRecord* record = m_guns != nullptr ? m_guns->SelectedBattery() : nullptr;
    if (record != nullptr)
        MoveToHex(record->column, record->row, true);
}
