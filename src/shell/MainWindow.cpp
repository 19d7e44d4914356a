/*
 * Adds the top layer of the main window: the Help menu and its PDF manuals, the accelerator keys,
 * the Ctrl+Alt log-level keys, the window icon, the parameter-data dialog and the handling of the
 * map's gestures. OnCreate binds keys and gesture callbacks once the FileMenu layer has been
 * built. OnCommand claims this layer's ids and passes the rest down to FileMenu. Each gesture
 * handler snapshots the window's state with StateFor and lets RouteGesture choose an action.
 * Perform then carries that action out, refusing most actions while the computer is taking a step.
 */
#include "shell/MainWindow.h"

#include "foundation/Auxiliary.h"
#include "foundation/Startup.h"
#include "foundation/Logging.h"
#include "platform/Dib.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "panels/ParameterDialog.h"
#include "platform/PdfHelp.h"
#include "shell/Application.h"
#include "shell/MapStatus.h"

#include <QIcon>
#include <QPixmap>

namespace
{
// Command ids of this layer; the two ranges are reached by adding an offset in OnCreate and tested
// as ranges in OnCommand, so each needs its whole block of consecutive values to itself.
enum : int {
    ID_HELP_GENERAL = 1401,
    ID_HELP_USER = 1402,
    ID_HELP_PARAMETER_DATA = 1403,
    ID_HELP_NOTES = 1404,
    ID_HELP_STARTED = 1405,
    ID_HELP_CHANGES = 1406,
    ID_HELP_ABOUT = 1407,
    ID_LOG_LEVEL_0 = 1408, // .. 1417 for the levels 0 to 9
    ID_NOTHING_F1 = 1418,  // .. 1423, Ctrl+Alt+F1 to F6
};
// Both modifiers held together; used for the log-level keys, the six inert F-keys and two entries
// of kProgramAccel.
constexpr int kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

// The keys of the accelerator table. The zoom keys also come with Alt held, which
// keeps the hex in the middle of the view.
const KeyEntry kProgramAccel[] = {
    {Qt::Key_1, 0, ID_VIEW_ZOOM_2D_25},   {Qt::Key_2, 0, ID_VIEW_ZOOM_2D_50},   {Qt::Key_3, 0, ID_VIEW_ZOOM_2D_100},
    {Qt::Key_4, 0, ID_VIEW_ZOOM_3D_50},   {Qt::Key_5, 0, ID_VIEW_ZOOM_3D_100},  {Qt::Key_Equal, 0, ID_ZOOM_IN},
    {Qt::Key_Minus, 0, ID_ZOOM_OUT},
    {Qt::Key_1, Qt::AltModifier, ID_VIEW_ZOOM_2D_25}, {Qt::Key_2, Qt::AltModifier, ID_VIEW_ZOOM_2D_50},
    {Qt::Key_3, Qt::AltModifier, ID_VIEW_ZOOM_2D_100}, {Qt::Key_4, Qt::AltModifier, ID_VIEW_ZOOM_3D_50},
    {Qt::Key_5, Qt::AltModifier, ID_VIEW_ZOOM_3D_100}, {Qt::Key_Equal, Qt::AltModifier, ID_ZOOM_IN},
    {Qt::Key_Minus, Qt::AltModifier, ID_ZOOM_OUT},
    {Qt::Key_H, 0, ID_HEX_OUTLINES},
    {Qt::Key_F1, 0, ID_HELP_GENERAL},     {Qt::Key_F2, 0, ID_HELP_USER},        {Qt::Key_F4, 0, ID_HELP_NOTES},
    {Qt::Key_F3, 0, ID_HELP_PARAMETER_DATA},
    {Qt::Key_F12, kCtrlAlt, ID_CONTINUOUS_MODE}, {Qt::Key_F8, kCtrlAlt, ID_NOTHING_1507},
};

// Appended after the lower layers' entries; the shortcut shown after the tab is only text, and the
// keys themselves come from kProgramAccel.
const MenuEntry kMainMenu[] = {
    {"Help", ID_HELP_GENERAL, "General Help\tF1"},
    {"Help", ID_HELP_USER, "User Manual\tF2"},
    {"Help", ID_HELP_PARAMETER_DATA, "Parameter Data\tF3"},
    {"Help", ID_HELP_NOTES, "Campaign Notes\tF4"},
    {"Help", ID_HELP_STARTED, "Getting Started"},
    {"Help", ID_HELP_CHANGES, "Changes File"},
    {"Help", ID_HELP_ABOUT, "About"},
};

// Maps a Help command id to the PDF it opens; Parameter Data and About have no entry and are
// handled separately in OnCommand.
struct Manual {
    int id;
    const char* file;
};
constexpr Manual kManuals[] = {{ID_HELP_GENERAL, "kdx.pdf"}, {ID_HELP_USER, "user.pdf"},
                               {ID_HELP_NOTES, "notes.pdf"}, {ID_HELP_STARTED, "started.pdf"},
                               {ID_HELP_CHANGES, "changelog.pdf"}};
} // namespace

int MainWindow::OnCreate()
{
    // A -1 from the base layer aborts creation before any key or callback of this layer is added.
    if (FileMenu::OnCreate() == -1)
        return -1;
    for (const KeyEntry& entry : kProgramAccel)
        AddKey(entry);
    MapView& view = View();
    // Select and double click later act on the view's current hex; the other three read the hex
    // under the pointer at the moment the gesture fires.
    view.SetGestureCallback(Gesture::Select, [this] { OnSelectHex(); });
    view.SetGestureCallback(Gesture::DoubleClick, [this] { OnDoubleClick(); });
    view.SetGestureCallback(Gesture::Poke, [this] { Poke(View().PointerHex()); });
    view.SetGestureCallback(Gesture::AltPoke, [this] { AltPoke(View().PointerHex()); });
    view.SetGestureCallback(Gesture::Drop, [this] { Drop(View().PointerHex()); });
    // Qt's digit keys are consecutive, so Ctrl+Alt+3 gives id 1411, which OnCommand turns back
    // into level 3.
    for (int level = 0; level <= 9; ++level)
        AddKey({Qt::Key_0 + level, kCtrlAlt, ID_LOG_LEVEL_0 + level});
    // Ctrl+Alt+F1 to F6 get ids that OnCommand accepts and ignores, so these keys do nothing.
    for (int key = 0; key < 6; ++key)
        AddKey({Qt::Key_F1 + key, kCtrlAlt, ID_NOTHING_F1 + key});
    QIcon icon;
    for (const char* file : {"Screens\\ProgramIconLg.bmp", "Screens\\ProgramIconSm.bmp"}) {
        // The key colour of pixel (0, 0) is transparent.
        QImage picture = Dib(file).ToImage().convertToFormat(QImage::Format_ARGB32);
        // Converting to ARGB32 gives the picture an alpha channel that setPixel can write; a
        // picture that fails to load stays null and is skipped.
        if (picture.isNull())
            continue;
        const QRgb key = picture.pixel(0, 0);
        // The match is on the exact pixel value across the whole picture, so colours near the key
        // colour stay opaque.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == key)
                    picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    // With both pictures missing the icon stays null and the window keeps its default icon.
    if (!icon.isNull())
        setWindowIcon(icon);
    // Stays null until this line runs; HideAllModeless and OnParameterData test for null before
    // using it.
    m_parameters = ParameterDialog::Make(this);
    UpdateCommands();
    return 0;
}

bool MainWindow::OnCommand(int id)
{
    // Manual ids are tried first; none of them is among the ids tested below.
    for (const Manual& manual : kManuals)
        if (manual.id == id) {
            PdfHelp(manual.file);
            return true;
        }
    if (id == ID_HELP_PARAMETER_DATA) {
        OnParameterData();
        return true;
    }
    if (id == ID_HELP_ABOUT) {
        MessageBoxX(AboutText().toUtf8().constData(), "About", MB_OK | MB_ICONINFORMATION);
        return true;
    }
    // Ten ids, 1408 to 1417; the offset from ID_LOG_LEVEL_0 is the level, e.g. 1412 sets level 4.
    if (id >= ID_LOG_LEVEL_0 && id <= ID_LOG_LEVEL_0 + 9) {
        SetLogLevel(id - ID_LOG_LEVEL_0);
        return true;
    }
    // Claimed here so the lower layers never see these ids.
    if (id >= ID_NOTHING_F1 && id <= ID_NOTHING_F1 + 5)
        return true;
    return FileMenu::OnCommand(id);
}

void MainWindow::MenuEntries(std::vector<MenuEntry>& entries) const
{
    FileMenu::MenuEntries(entries);
    // Appended after the lower layers' entries, so the Help items come last.
    entries.insert(entries.end(), std::begin(kMainMenu), std::end(kMainMenu));
}

void MainWindow::BattleCommands(std::set<int>& ids) const
{
    FileMenu::BattleCommands(ids);
    // The report of the battle's parameter data: without a battle it would be a
    // sheet of zeros.
    ids.insert(ID_HELP_PARAMETER_DATA);
}

void MainWindow::HideAllModeless()
{
    // The dialog is hidden, not destroyed, so OnParameterData can show it again.
    if (m_parameters != nullptr)
        m_parameters->hide();
}

void MainWindow::OnParameterData()
{
    // The pause object lasts until the method returns, covering the Show call.
    AutoScrollPause pause("MainWindow::OnParameterData");
    if (m_parameters != nullptr)
        m_parameters->Show(Engine().GetPdata());
}

QString MainWindow::AboutText()
{
    // The product title and version fill %1 and %2; the rest is fixed text.
    return QString("%1, version %2\n\nA game of battles on a hex map, for one player against the computer or "
                   "two players at one machine, over a network or by e-mail.")
        .arg(kProductTitle, kProductVersion);
}

// ---- the map's gestures ------------------------------------------------------------------

GestureState MainWindow::StateFor(MapGesture gesture, HexCoor target)
{
    // The melee test always runs from the view's current hex to the target, whatever the gesture.
    const HexCoor current = View().CurrentHex();
    GestureState state;
    state.gesture = gesture;
    state.local_control = IsLocalControl();
    state.units_selected = UnitsSelected();
    state.move_mode = IsMoveMode();
    state.phase = Engine().CurrentPhase();
    state.order_pick = OrderWaitsForPick();
    HexCoor battery;
    int index = 0;
    // Only the yes/no answer is kept; Perform asks SelectedBattery again when it fires.
    state.battery_selected = SelectedBattery(battery, index);
    // Asked only where the route can take it: the test may look at the battle.
    if (state.local_control && gesture != MapGesture::Select && gesture != MapGesture::DoubleClick)
        state.melee_test = IsMeleeDrop(current.column, current.row, target.column, target.row);
    return state;
}

void MainWindow::Perform(const GestureRoute& route, HexCoor target)
{
    // While the computer takes a step the map may be looked at, not acted on.
    if (InStep() && route.action != GestureAction::ShowHex && route.action != GestureAction::SetHex &&
        route.action != GestureAction::ToggleSelectAll && route.action != GestureAction::Refuse) {
        ErrorMessage(kStepRefusal);
        return;
    }
    // Clearing and the observer come before the action, so the observer sees each action, refusals
    // included, before it runs.
    if (route.clears_message)
        ClearMessage();
    if (route.clears_pause)
        _in_pause = false;
    if (m_gesture_observer)
        m_gesture_observer(route.action, target);
    switch (route.action) {
    case GestureAction::ShowHex:
        // The view has made the hex current; the last move's marks go, and the
        // panel and the status bar follow the view.
        ClearOld();
        ShowCurrentHex();
        break;
    case GestureAction::ToggleSelectAll:
        Panel().ToggleSelectAll();
        break;
    case GestureAction::SetHex:
        SetHex(target.column, target.row);
        break;
    case GestureAction::FireAtDrop:
        FireAtDrop(target);
        break;
    case GestureAction::AutoFire:
        AutoFire(target);
        break;
    case GestureAction::DropMelee:
        DropMelee(target);
        break;
    case GestureAction::BeginMeleeAt:
        BeginMeleeAt(target);
        break;
    case GestureAction::DropMove:
        OnDropMove(target);
        break;
    // The battery is read again at firing time; if none is selected any longer, the gesture does
    // nothing.
    case GestureAction::FireBattery: {
        AutoScrollPause pause;
        HexCoor battery;
        int index = 0;
        if (SelectedBattery(battery, index))
            FireBattery(battery, index, target);
        break;
    }
    case GestureAction::PickOrderHex:
        // The order hex is stored and the map redrawn to show it before the hex is made current.
        SetOrderHex(target);
        View().Redraw();
        SetHex(target.column, target.row);
        break;
    case GestureAction::Refuse:
        ErrorMessage(route.refusal);
        break;
    }
}

bool MainWindow::UnitsSelected()
{
    // True as soon as one unit is selected.
    return Panel().Selection().SelectedCount() > 0;
}

void MainWindow::OnSelectHex()
{
    // Select and double click act on the hex the view made current when the button was pressed.
    Perform(RouteGesture(StateFor(MapGesture::Select, View().CurrentHex())), View().CurrentHex());
}

void MainWindow::OnDoubleClick()
{
    Perform(RouteGesture(StateFor(MapGesture::DoubleClick, View().CurrentHex())), View().CurrentHex());
}

void MainWindow::Poke(HexCoor target)
{
    Perform(RouteGesture(StateFor(MapGesture::Poke, target)), target);
}

void MainWindow::AltPoke(HexCoor target)
{
    Perform(RouteGesture(StateFor(MapGesture::AltPoke, target)), target);
}

void MainWindow::Drop(HexCoor target)
{
    Perform(RouteGesture(StateFor(MapGesture::Drop, target)), target);
}
