// The Settings and Help menus, the toolbar, the keys and the report boxes in the
// real window.
#include "GameWindowFixture.h"

#include "foundation/Auxiliary.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "platform/DrawnToolBar.h"
#include "platform/PdfHelp.h"
#include "platform/Screens.h"
#include "shell/MainWindow.h"
#include "shell/MapStatus.h"
#include "shell/ReportDialog.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"
#include "shell/ToolBarSets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

namespace
{
using window_test::GameWindow;

// An item counts as checked only if it exists and is checkable, so a missing id fails the
// comparison in the callers instead of crashing.
bool Checked(MainWindow& window, int id)
{
    QAction* action = window.CommandAction(id);
    return action != nullptr && action->isCheckable() && action->isChecked();
}

// The ids of one setting's items: exactly the one of the value is checked.
const std::vector<std::pair<const char*, std::vector<std::pair<int, int>>>> kGroups = {
    {"scrollingtype", {{1107, 0}, {1108, 1}, {1109, 2}}},
    {"toolbarcategory", {{1126, 0}, {1127, 1}, {1128, 2}, {1129, 4}, {1130, 5}, {1131, 6}, {1125, -1}}},
    {"toolbartype", {{1132, 0}, {1133, 3}, {1134, 4}, {1135, 5}}},
    {"cursorsize", {{1136, 0}, {1137, 1}, {1138, 2}}},
    {"hexhighlighttype", {{1115, 0}, {1116, 1}}},
    {"contourscolor", {{1117, 0}, {1118, 1}, {1119, 2}, {1120, 3}}},
    {"contourswidth", {{1121, 1}, {1122, 2}, {1123, 3}}},
    {"unitboxescolor", {{1146, 1}, {1147, 0}}},
    {"info", {{1301, 0}, {1302, 1}, {1303, 2}, {1304, 3}}},
};

// Command ids paired with the boolean setting that each one flips.
const std::vector<std::pair<int, const char*>> kToggles = {
    {1102, "prompt"},    {1124, "save"},      {1144, "ask"},        {1103, "beep"},    {1104, "blink"},
    {1105, "smooth"},    {1142, "altscroll"}, {1110, "wheel"},      {1114, "handdrawn3Dmap"},
    {1139, "unitsymbols"}, {1140, "highlight"}, {1143, "altlabels"}, {1101, "intro"},   {1145, "onmap"},
    {1141, "encrypt"},   {1111, "sound"},     {1112, "music"},      {1113, "outlines"},
};

// Compares every group item and toggle against the registry and names the key and id, so a check
// mark that lags behind any change shows up at once.
void ExpectGroupsFollowTheirSettings(MainWindow& window)
{
    for (const auto& [key, items] : kGroups)
        for (const auto& [id, value] : items)
            EXPECT_EQ(Checked(window, id), OptionRegistry::GetInt(key) == value) << key << " item " << id;
    for (const auto& [id, key] : kToggles)
        EXPECT_EQ(Checked(window, id), OptionRegistry::GetBool(key)) << key;
}

TEST_F(GameWindow, EverySettingsCommandGoesThroughTheSetterAndItsCheckMarksFollow)
{
    Run({}, [](MainWindow& window) {
        // Brings the check marks up to the settings read at start, before the first comparison.
        window.UpdateCommands();
        ExpectGroupsFollowTheirSettings(window);
        for (const auto& [key, items] : kGroups)
            for (const auto& [id, value] : items) {
                SCOPED_TRACE(id);
                if (id == 1132)
                    continue; // Toolbar > None remembers the size; below
                // Each item goes through its command; then the registry must hold its value, and
                // every mark in every group must follow. The last item of each group stays set
                // when the next group starts.
                ASSERT_TRUE(window.TriggerCommand(id));
                EXPECT_EQ(OptionRegistry::GetInt(key), value);
                ExpectGroupsFollowTheirSettings(window);
            }
        for (const auto& [id, key] : kToggles) {
            SCOPED_TRACE(id);
            const bool before = OptionRegistry::GetBool(key);
            // Hand-Drawn 3D Map is grey without a hand-drawn picture of the map.
            if (id == 1114) {
                // Because the command can be disabled, the setting is flipped through the
                // registry, and UpdateCommands must then move the mark.
                EXPECT_EQ(window.CommandAction(id)->isEnabled(), window.View().HasHandDrawnMap());
                OptionRegistry::SetValue(key, !before);
                window.UpdateCommands();
            } else {
                ASSERT_TRUE(window.TriggerCommand(id));
            }
            EXPECT_EQ(OptionRegistry::GetBool(key), !before);
            ExpectGroupsFollowTheirSettings(window);
        }
        // The update handler for 1625 is queried directly with a fresh state; with confirmspeeds
        // at 1 it reports the item as checked.
        OptionRegistry::SetValue("confirmspeeds", 1);
        CommandState state;
        window.OnUpdateCommand(1625, state);
        EXPECT_EQ(state.check, 1);
    });
}

TEST_F(GameWindow, ChoosingTheSetValueStillNotifies)
{
    Run({}, [](MainWindow& window) {
        int notified = 0;
        // The change handler only counts calls and ignores its three arguments.
        OptionRegistry::Find<ScrollingTypeValue>("scrollingtype")->SetOnChange([&notified](auto, auto, bool) {
            ++notified;
        });
        ASSERT_EQ(OptionRegistry::GetInt("scrollingtype"), 0);
        // scrollingtype is already 0, yet choosing 1107 twice still calls the handler twice.
        window.TriggerCommand(1107);
        window.TriggerCommand(1107);
        EXPECT_EQ(notified, 2);
        // A change made elsewhere moves the check marks at once.
        OptionRegistry::SetValue("cursorsize", 0);
        EXPECT_TRUE(Checked(window, 1136));
        EXPECT_FALSE(Checked(window, 1137));
    });
}

TEST_F(GameWindow, InitialViewItemsSetInitialThenLast)
{
    Run({}, [](MainWindow& window) {
        // With "last" on, only 1201 is checked, whatever "initial" holds.
        window.TriggerCommand(1201);
        EXPECT_TRUE(OptionRegistry::GetBool("last"));
        EXPECT_TRUE(Checked(window, 1201));
        for (int id = 1202; id <= 1206; ++id)
            EXPECT_FALSE(Checked(window, id)) << id;
        // 1204 turns "last" off and sets "initial" to 2, and then only 1204 is checked.
        window.TriggerCommand(1204);
        EXPECT_FALSE(OptionRegistry::GetBool("last"));
        EXPECT_EQ(OptionRegistry::GetInt("initial"), 2);
        for (int id = 1201; id <= 1206; ++id)
            EXPECT_EQ(Checked(window, id), id == 1204) << id;
        // A validator refusing "initial" does not stop "last".
        window.TriggerCommand(1201);
        OptionRegistry::Find<ZoomLevel>("initial")->SetValidator([] { return false; });
        // The refused 1206 leaves "initial" at 2 but still clears the "last" that 1201 had just
        // set, so the marks fall back to 1204.
        window.TriggerCommand(1206);
        EXPECT_EQ(OptionRegistry::GetInt("initial"), 2);
        EXPECT_FALSE(OptionRegistry::GetBool("last"));
        EXPECT_TRUE(Checked(window, 1204));
    });
}

TEST_F(GameWindow, ToolbarNoneRemembersTheSize)
{
    Run({}, [](MainWindow& window) {
        // Small comes first, so None has the size 3 to remember.
        window.TriggerCommand(1133);
        window.TriggerCommand(1132);
        EXPECT_EQ(OptionRegistry::GetInt("toolbartype"), 0);
        // The widget keeps a three-pixel strip while ToolBarHeight reports 0, and the view starts
        // below the strip at y 3.
        EXPECT_EQ(window.ToolBar()->height(), 3) << "none leaves a strip of three pixels";
        EXPECT_EQ(ApplWindow::ToolBarHeight(), 0);
        EXPECT_EQ(window.View().y(), 3);
        // A second None brings back the remembered Small, 3.
        window.TriggerCommand(1132);
        EXPECT_EQ(OptionRegistry::GetInt("toolbartype"), 3);
    });
}

TEST_F(GameWindow, StartedWithoutToolbarNoneBringsBackMedium)
{
    WriteProfileInt("Options", "toolbartype", 0);
    CloseProfile();
    // The remembered type is set to 4 before the run, with None already stored.
    OptionsMenu::SetRememberedToolBarType(4);
    Run({}, [](MainWindow& window) {
        window.TriggerCommand(1132);
        EXPECT_EQ(OptionRegistry::GetInt("toolbartype"), 4);
    });
}

TEST_F(GameWindow, DamagedAndOldStoredSettingsReadAsDefaultsOrTheirNewValues)
{
    QSettings& profile = Profile();
    // Category 3, type 1, a word for info and a width with a trailing letter are stored before the
    // run reads them.
    profile.setValue("Options/toolbarcategory", 3);
    profile.setValue("Options/toolbartype", 1);
    profile.setValue("Options/info", "left side");
    profile.setValue("Options/contourswidth", "9x");
    profile.sync();
    Run({}, [](MainWindow& window) {
        EXPECT_EQ(OptionRegistry::GetInt("toolbarcategory"), 0);
        // The stored type 1 reads as 4, and the toolbar uses 4 as well.
        EXPECT_EQ(OptionRegistry::GetInt("toolbartype"), 4);
        EXPECT_TRUE(Checked(window, 1134)) << "the Medium item is checked";
        EXPECT_EQ(OptionRegistry::GetInt("info"), 0);
        EXPECT_EQ(OptionRegistry::GetInt("contourswidth"), 2);
        EXPECT_EQ(ApplWindow::ToolBarType(), 4);
        // Setting the category 3 reads as 0 too.
        OptionRegistry::SetValue("toolbarcategory", 3);
        EXPECT_EQ(OptionRegistry::GetInt("toolbarcategory"), 0);
        EXPECT_EQ(ApplWindow::ToolBarCategory(), 0);
    });
    // After the run the profile holds the values as read, not the damaged ones that were stored.
    EXPECT_EQ(Stored("toolbartype"), 4);
    EXPECT_EQ(Stored("toolbarcategory"), 0);
}

TEST_F(GameWindow, ClearSettingsAsksAndResetsEverySettingButTheBattle)
{
    Run({}, [](MainWindow& window) {
        // A dialog position and two settings are changed first, so the reset has something to
        // undo.
        WriteProfileInt("DialogPreferences", "ReportOKDialog_POS_X", 10);
        OptionRegistry::SetValue("contourscolor", 3);
        OptionRegistry::SetValue("rules", 0x3C8000);
        const int32_t battle_rules = window.Engine().Rules();
        // No leaves the settings and the dialog position as they were.
        TestPrompts().ExpectBox(IDNO);
        window.TriggerCommand(40002);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Clear Settings");
        // The box offers Yes and No, with No as the default button.
        EXPECT_EQ(TestPrompts().Boxes()[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2));
        EXPECT_EQ(OptionRegistry::GetInt("contourscolor"), 3);
        EXPECT_EQ(GetProfileInt("DialogPreferences", "ReportOKDialog_POS_X", -1), 10);

        TestPrompts().ExpectBox(IDYES);
        window.TriggerCommand(40002);
        // Yes brings contourscolor back to 1 and rules to 0x06FFFCD4 and removes the stored dialog
        // position, while the battle's own rules stay as they were.
        EXPECT_EQ(OptionRegistry::GetInt("contourscolor"), 1);
        EXPECT_EQ(static_cast<unsigned>(OptionRegistry::GetInt("rules")), 0x06FFFCD4u);
        EXPECT_EQ(window.Engine().Rules(), battle_rules);
        EXPECT_EQ(GetProfileInt("DialogPreferences", "ReportOKDialog_POS_X", -1), -1);
        // 1118 is the contourscolor item for 1, so its mark follows the reset.
        EXPECT_TRUE(Checked(window, 1118));
    });
}

TEST_F(GameWindow, OptionalRulesShowsTheBattleRulesLocked)
{
    Run({}, [](MainWindow& window) {
        // With scrollingtype at 1, the check inside the dialog expects automatic scrolling to be
        // paused, and the check after it expects the pause lifted.
        OptionRegistry::SetValue("scrollingtype", 1);
        bool ran = false;
        TestPrompts().ScriptDialog("RuleDialog", [&](QDialog& shown) {
            ran = true;
            auto& dialog = dynamic_cast<RuleDialog&>(shown);
            EXPECT_TRUE(dialog.Locked());
            EXPECT_EQ(dialog.Rules(), static_cast<unsigned>(window.Engine().Rules()));
            EXPECT_EQ(_pause_auto_scrollX.load(), 1);
            // The dialog is locked, so the click shows the refusal box, which is answered with OK.
            TestPrompts().ExpectBox(IDOK);
            dialog.Box(0)->click();
            // The scripted dialog returns 1 as its result.
            return 1;
        });
        window.TriggerCommand(1207);
        EXPECT_TRUE(ran);
        EXPECT_EQ(_pause_auto_scrollX.load(), 0);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Optional Rule Dialog");
    });
}

// ---- toolbar -----------------------------------------------------------------------------

TEST_F(GameWindow, ToolbarSettingsRebuildAndResizesOnlyWrap)
{
    Run({}, [](MainWindow& window) {
        QWidget* client = window.centralWidget();
        window.resize(1280, 800);
        QCoreApplication::processEvents();
        // These are the counts before the resize: a resize must only re-wrap the buttons, never
        // rebuild them.
        const int builds = window.ToolBarBuilds();
        const int wraps = window.ToolBarWraps();
        window.resize(1200, 780);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.ToolBarBuilds(), builds);
        EXPECT_GT(window.ToolBarWraps(), wraps);

        // type: the toolbar's height at this width and where the view starts
        const struct {
            int id;
            int type;
        } types[] = {{1133, 3}, {1135, 5}, {1134, 4}};
        for (const auto& t : types) {
            window.TriggerCommand(t.id);
            // Each type change rebuilds exactly once, so the third entry, at index 2, expects
            // builds + 3.
            EXPECT_EQ(window.ToolBarBuilds(), builds + 1 + int(&t - types));
            EXPECT_EQ(ApplWindow::ToolBarType(), t.type);
            EXPECT_EQ(window.ToolBar()->height(), ApplWindow::ToolBarHeight());
            // The toolbar widget, ToolBarHeight, the panel's top and the stored layout height all
            // agree right after the change.
            EXPECT_EQ(window.Panel().y(), ApplWindow::ToolBarHeight()) << "the view moves at once";
            EXPECT_EQ(_main_window_layout.toolbar_height, ApplWindow::ToolBarHeight());
        }
        // A narrow window wraps the category buttons below the common part.
        OptionRegistry::SetValue("toolbarcategory", 5);
        const int wide = ApplWindow::ToolBarHeight();
        // In a wide window, category 5 takes two rows of 30 pixels plus 6, with a wrap after the
        // common part.
        EXPECT_EQ(wide, 30 * 2 + 6);
        EXPECT_TRUE(window.ToolBar()->IsWrap(ToolBarSets::kCommonEnd));
        window.resize(600, 600);
        QCoreApplication::processEvents();
        // Below a client width of 700, one more row of 30 is expected.
        EXPECT_EQ(ApplWindow::ToolBarHeight(), wide + 30 * ((client->width() < 700) ? 1 : 0));
        EXPECT_EQ(window.Panel().y(), ApplWindow::ToolBarHeight());
        // Static All with the type None: the empty strip.
        OptionRegistry::SetValue("toolbarcategory", -1);
        OptionRegistry::SetValue("toolbartype", 0);
        EXPECT_EQ(window.ToolBar()->Count(), 0);
        EXPECT_EQ(window.ToolBar()->height(), 3);
    });
}

TEST_F(GameWindow, ToolbarButtonsFollowTheirCommands)
{
    Run({}, [](MainWindow& window) {
        XCDrawnToolBar* bar = window.ToolBar();
        ASSERT_NE(bar, nullptr);
        // 97 buttons with the All category, 1126, chosen.
        EXPECT_EQ(bar->Count(), 97);
        // the chosen category checked, showing the lower row of its cells
        XCDrawnButton* all = bar->Button(1126);
        ASSERT_NE(all, nullptr);
        EXPECT_TRUE(all->IsChecked());
        EXPECT_FALSE(bar->Button(1127)->IsChecked());
        const QSize cell = bar->ButtonSize();
        const QImage shot = all->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The grabbed button must equal its cell in the lower row of the bitmap: x is the cell
        // width times the button's image index, and y is one cell height down.
        EXPECT_EQ(shot, bar->Bitmap().copy(cell.width() * all->Image(), cell.height(), cell.width(), cell.height()));
        // built commands enabled
        EXPECT_TRUE(bar->Button(1501)->isEnabled());
        EXPECT_TRUE(bar->Button(1113)->isEnabled());
        EXPECT_TRUE(bar->Button(909)->isEnabled());
        // the pointer over a button shows its text in pane 0, and leaving puts the line back
        const QString line = window.StatusBar().Text(0);
        XCDrawnButton* next = bar->Button(1503);
        EXPECT_EQ(next->toolTip(), "Next Stack (N)");
        // The enter event is sent straight to the button at its local point (2, 2), with that
        // point mapped to the screen as the global one.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), next->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(next, &enter);
        EXPECT_EQ(window.StatusBar().Text(0), "Next Stack (N)");
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(next, &leave);
        EXPECT_EQ(window.StatusBar().Text(0), line);
        // a click on a category button chooses it
        bar->Button(1130)->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(OptionRegistry::GetInt("toolbarcategory"), 5);
        EXPECT_TRUE(window.ToolBar()->Button(1130)->IsChecked());
        // the static set: plain buttons with their tool tips
        OptionRegistry::SetValue("toolbarcategory", -1);
        // The static set has 83 plain buttons of 41 by 37 pixels.
        EXPECT_EQ(window.ToolBar()->Count(), 83);
        EXPECT_TRUE(window.ToolBar()->IsPlain());
        EXPECT_EQ(window.ToolBar()->ButtonSize(), QSize(41, 37));
    });
}

// ---- keys and menus --------------------------------------------------------------------

QMenu* SubMenuNamed(QMenu* menu, const QString& title)
{
    // Returns the first submenu with that title, or nullptr when none has it.
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

TEST_F(GameWindow, KeysReachSettingsToolbarSmall)
{
    Run({}, [](MainWindow& window) {
        window.activateWindow();
        // Key events need the window to be active, so the test stops if it never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Alt alone puts the menu bar on File and Enter opens it; Right walks the open
        // menus to Settings.
        QMenuBar* bar = window.menuBar();
        QTest::keyClick(&window, Qt::Key_Alt);
        QCoreApplication::processEvents();
        ASSERT_NE(bar->activeAction(), nullptr);
        QTest::keyClick(bar, Qt::Key_Return);
        QCoreApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << "Enter opens the File menu";
        // At most 11 presses of Right, stopping once the open popup is named Settings or no popup
        // is open.
        for (int step = 0; step < 11 && popup != nullptr && popup->objectName() != "Settings"; ++step) {
            QTest::keyClick(popup, Qt::Key_Right);
            QCoreApplication::processEvents();
            popup = QApplication::activePopupWidget();
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->objectName(), "Settings");
        // An ASSERT inside this lambda returns only from the lambda, so the test goes on after a
        // failed press.
        auto key = [](Qt::Key k) {
            QWidget* active = QApplication::activePopupWidget();
            ASSERT_NE(active, nullptr);
            QTest::keyClick(active, k);
            QCoreApplication::processEvents();
        };
        // Toolbar is the eighth item; its third item is Small.
        auto* menu = static_cast<QMenu*>(popup);
        // Down moves through the Settings items until the active one is Toolbar.
        while (menu->activeAction() == nullptr || menu->activeAction()->text() != "Toolbar")
            key(Qt::Key_Down);
        key(Qt::Key_Right);
        auto* toolbar = static_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(toolbar->objectName(), "Toolbar");
        // At most three presses of Down to reach Small.
        for (int i = 0; i < 3 && (toolbar->activeAction() == nullptr || toolbar->activeAction()->text() != "Small"); ++i)
            key(Qt::Key_Down);
        ASSERT_EQ(toolbar->activeAction()->text(), "Small");
        // Return chooses Small, closes every popup and sets the type to 3.
        key(Qt::Key_Return);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(OptionRegistry::GetInt("toolbartype"), 3);
        EXPECT_TRUE(Checked(window, 1133));
    });
}

TEST_F(GameWindow, ClicksReachSettingsToolbarLarge)
{
    Run({}, [](MainWindow& window) {
        QMenuBar* bar = window.menuBar();
        QAction* settings = nullptr;
        for (QAction* action : bar->actions())
            if (action->menu() != nullptr && action->menu()->objectName() == "Settings")
                settings = action;
        ASSERT_NE(settings, nullptr);
        // A click at the centre of the Settings title opens its menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(settings).center());
        QMenu* menu = settings->menu();
        ASSERT_TRUE(menu->isVisible());
        QMenu* toolbar = SubMenuNamed(menu, "Toolbar");
        ASSERT_NE(toolbar, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(toolbar->menuAction()).center());
        // QTRY_VERIFY retries until the submenu shows or its timeout passes.
        QTRY_VERIFY(toolbar->isVisible());
        QAction* large = nullptr;
        for (QAction* action : toolbar->actions())
            if (action->text() == "Large")
                large = action;
        ASSERT_NE(large, nullptr);
        QTest::mouseClick(toolbar, Qt::LeftButton, {}, toolbar->actionGeometry(large).center());
        // Choosing Large sets type 5 and closes the whole chain of menus.
        EXPECT_EQ(OptionRegistry::GetInt("toolbartype"), 5);
        EXPECT_FALSE(menu->isVisible());
    });
}

TEST_F(GameWindow, HelpKeysLogLevelKeysAndContinuousMode)
{
    const std::string manuals = m_home.Path() + "/Manuals/";
    // Three small files that start with a PDF header, one for each help key.
    for (const char* name : {"kdx.pdf", "user.pdf", "notes.pdf"})
        std::ofstream(manuals + name) << "%PDF-1.4\n";
    std::vector<std::string> opened;
    // The opener records only the file name of each URL and reports success, so nothing is
    // launched; it is restored after the run.
    DocumentOpener old = SetDocumentOpener([&opened](const QUrl& url) {
        opened.push_back(url.fileName().toStdString());
        return true;
    });
    // The log level before the run, to put back after the digit keys.
    const int level = _loglevel;
    Run({}, [&](MainWindow& window) {
        MapView& view = window.View();
        for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F4})
            QTest::keyClick(&view, key);
        // F1, F2 and F4 open the three manuals in that order.
        EXPECT_EQ(opened, (std::vector<std::string>{"kdx.pdf", "user.pdf", "notes.pdf"}));
        // Each level change is shown in a box of its own.
        for (int digit = 9; digit >= 0; --digit) {
            TestPrompts().ExpectBox(IDOK);
            // Ctrl+Alt with a digit sets the log level to that digit, from 9 down to 0, each time
            // with one box answered by the OK queued just before.
            QTest::keyClick(&view, Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier | Qt::AltModifier);
            EXPECT_EQ(_loglevel, digit);
        }
        EXPECT_EQ(TestPrompts().Boxes().size(), 10u);
        // One more OK is queued before the level is put back; then the record of boxes is cleared,
        // so the checks below start from zero.
        TestPrompts().ExpectBox(IDOK);
        SetLogLevel(level);
        TestPrompts().Clear();
        // Ctrl+Alt+F1 to F6 and F8 do nothing; Ctrl+Alt+F12 flips continuous mode with its box.
        for (Qt::Key key : {Qt::Key_F1, Qt::Key_F6, Qt::Key_F8})
            QTest::keyClick(&view, key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(TestPrompts().Boxes().empty());
        const bool continuous = window.IsContinuous();
        TestPrompts().ExpectBox(IDOK);
        QTest::keyClick(&view, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_NE(window.IsContinuous(), continuous);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        // The box text names the state after the flip: on when it was off.
        EXPECT_EQ(TestPrompts().Boxes()[0].text, continuous ? "Continuous mode off" : "Continuous mode on");
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Continuous Mode");
        // H toggles the hex outlines.
        const bool outlines = OptionRegistry::GetBool("outlines");
        QTest::keyClick(&view, Qt::Key_H);
        EXPECT_NE(OptionRegistry::GetBool("outlines"), outlines);
        EXPECT_TRUE(MainWindow::AboutText().contains("version"));
    });
    // Restored only after Run returns, so every key inside the run used the recording opener.
    SetDocumentOpener(old);
}

// ---- report boxes --------------------------------------------------------------------------

TEST_F(GameWindow, ReportMessageGoesOnTheMapOrIntoABox)
{
    Run({}, [](MainWindow& window) {
        OptionRegistry::SetValue("onmap", 1);
        OptionRegistry::SetValue("continuous", 1);
        // The message becomes the map text exactly as given.
        window.ReportMessage("Fire: 20 casualties", "Fire", 3, 4);
        EXPECT_TRUE(TestPrompts().ModalDialogs().empty()) << "with onmap no box, whatever continuous says";
        EXPECT_STREQ(window.View().MapText().Text(), "Fire: 20 casualties");

        OptionRegistry::SetValue("onmap", 0);
        OptionRegistry::SetValue("scrollingtype", 1);
        const int side = window.Engine().SideToMove();
        const uint32_t delay = Delay(side);
        // With a delay of 1024 for the side to move, the box is shown; the script below checks it
        // and returns 1.
        SetDelay(side, 1024);
        TestPrompts().ScriptDialog("ReportOKDialog", [&](QDialog& shown) {
            auto& box = dynamic_cast<ReportDialog&>(shown);
            EXPECT_TRUE(box.IsModal());
            EXPECT_TRUE(box.AutoClose());
            EXPECT_EQ(box.AutoCloseTime(), 1024);
            // In the box's buffer the line feed has become a pair and the final one is dropped.
            EXPECT_EQ(box.Buffer(), "line one\r\nline two");
            EXPECT_EQ(box.parentWidget(), &window);
            EXPECT_EQ(_pause_auto_scrollX.load(), 1);
            return 1;
        });
        window.ReportMessage("line one\nline two\n", "Fire", 3, 4);
        EXPECT_EQ(TestPrompts().ModalDialogs().size(), 1u);
        // The pause on automatic scrolling is lifted once the box closes.
        EXPECT_EQ(_pause_auto_scrollX.load(), 0);
        SetDelay(side, 1023);
        window.ReportMessage("not shown", "Fire", 3, 4);
        EXPECT_EQ(TestPrompts().ModalDialogs().size(), 1u) << "a delay below 1024 shows no box";
        // The side's delay from before is put back.
        SetDelay(side, delay);
    });
}

TEST_F(GameWindow, CommandReportsAreDroppedWhileOneIsOpenAndInContinuousMode)
{
    Run({}, [](MainWindow& window) {
        // As the test's name says, continuous mode drops command reports, so it is turned off
        // first.
        if (window.IsContinuous())
            window.SetContinuous(false);
        int shown = 0;
        TestPrompts().ScriptDialog("CommandDialog", [&](QDialog& dialog) {
            ++shown;
            EXPECT_EQ(dynamic_cast<ReportDialog&>(dialog).Title(), "Confederate Command Report");
            EXPECT_TRUE(window.CommandReportOpen());
            // A report asked for while one is open is dropped, so shown stays at 1.
            window.CommandReport("second", 0);
            return 1;
        });
        // Side 1 gets the Confederate title and side 0 the Union one.
        window.CommandReport("first", 1);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(TestPrompts().ModalDialogs().size(), 1u);
        EXPECT_FALSE(window.CommandReportOpen());
        TestPrompts().ScriptDialog("CommandDialog", [](QDialog& dialog) -> int {
            EXPECT_EQ(dynamic_cast<ReportDialog&>(dialog).Title(), "Union Command Report");
            // The scripted box throws, to check that the open flag is cleared when the box fails.
            throw std::runtime_error("the box failed");
        });
        EXPECT_THROW(window.CommandReport("third", 0), std::runtime_error);
        EXPECT_FALSE(window.CommandReportOpen()) << "cleared on every way out";
        window.SetContinuous(true);
        // In continuous mode the report is dropped, so the count of 2 includes the box that threw.
        window.CommandReport("fourth", 0);
        EXPECT_EQ(TestPrompts().ModalDialogs().size(), 2u);
        window.SetContinuous(false);
    });
}

TEST_F(GameWindow, PushAndPopContinuousAndTheReportDelay)
{
    Run({}, [](MainWindow& window) {
        QWidget other;
        // step, report parent, "continuous", report time
        OptionRegistry::SetValue("continuous", 0);
        // PushContinuous sets the report parent, continuous and the report time; PopContinuous
        // puts back the window, the earlier continuous value and 1024.
        window.PushContinuous(&other, true, 300);
        EXPECT_EQ(window.ReportParent(), &other);
        EXPECT_TRUE(OptionRegistry::GetBool("continuous"));
        EXPECT_EQ(window.ReportTime(), 300);
        window.PopContinuous();
        EXPECT_EQ(window.ReportParent(), &window);
        EXPECT_FALSE(OptionRegistry::GetBool("continuous"));
        EXPECT_EQ(window.ReportTime(), 1024);

        OptionRegistry::SetValue("continuous", 1);
        // With continuous already 1, a push with false still leaves it on, and the pop keeps it
        // on.
        window.PushContinuous(&other, false, 1024);
        EXPECT_TRUE(OptionRegistry::GetBool("continuous")) << "the saved value or the flag";
        EXPECT_EQ(window.ReportTime(), 1024);
        window.PopContinuous();
        EXPECT_TRUE(OptionRegistry::GetBool("continuous"));

        const struct {
            int set;
            int time_after_set;
            int time_after_restore;
        } delays[] = {{0, 0, 1024}, {1024, 1024, 1024}, {500, 500, 1024}};
        for (const auto& d : delays) {
            // Whatever delay is set, whether 0, 1024 or 500, RestoreReportDelay brings the report
            // time back to 1024.
            window.SetReportDelay(d.set);
            EXPECT_EQ(window.ReportTime(), d.time_after_set);
            window.RestoreReportDelay();
            EXPECT_EQ(window.ReportTime(), d.time_after_restore);
        }
    });
}
} // namespace

namespace
{
using window_test::GameWindow;

// The engine's written form of the battle, compared before and after the gestures; the result of
// Write is not checked.
std::string BattleBytes(MainWindow& window)
{
    std::ostringstream out;
    window.Engine().Write(out);
    return out.str();
}

TEST_F(GameWindow, GesturesReachTheirActionsAndLeaveTheBattle)
{
    Run({}, [](MainWindow& window) {
        std::vector<std::pair<GestureAction, HexCoor>> actions;
        // Records each gesture's action and hex in order.
        window.SetGestureObserver([&actions](GestureAction action, HexCoor hex) { actions.push_back({action, hex}); });
        const std::string before = BattleBytes(window);
        const HexCoor current = window.View().CurrentHex();
        const HexCoor target(current.column + 1, current.row);
        // nothing selected: a drop only makes the drop hex current
        window.Drop(target);
        EXPECT_EQ(window.View().CurrentHex(), target);
        // Poke and AltPoke on the old hex both give DropMove there.
        window.Poke(current);
        window.AltPoke(current);
        // Double click and select act on the current hex, which the drop has made target.
        window.OnDoubleClick();
        window.OnSelectHex();
        const std::vector<std::pair<GestureAction, HexCoor>> expected = {
            {GestureAction::SetHex, target},          {GestureAction::DropMove, current},
            {GestureAction::DropMove, current},       {GestureAction::ToggleSelectAll, target},
            {GestureAction::ShowHex, target},
        };
        EXPECT_EQ(actions, expected);
        // None of the gestures changed the battle.
        EXPECT_EQ(BattleBytes(window), before);

        // A drag on the map reaches the window as a drop onto the release hex.
        MapView& view = window.View();
        const QPoint press(120, 120);
        QPoint release = press;
        // The release point moves 8 pixels right at a time until it lies in a different hex from
        // the press.
        while (view.HexAtClientPoint(release) == view.HexAtClientPoint(press))
            release += QPoint(8, 0);
        actions.clear();
        view.OnLButtonDown(press);
        view.OnLButtonUp(release);
        ASSERT_FALSE(actions.empty());
        EXPECT_EQ(actions.back().first, GestureAction::SetHex);
        EXPECT_EQ(actions.back().second, view.HexAtClientPoint(release));
    });
}
} // namespace

namespace
{
using window_test::GameWindow;

TEST_F(GameWindow, TheSettingsMnemonicOpensItsMenu)
{
    Run({}, [](MainWindow& window) {
        window.activateWindow();
        // Alt+S is the Settings mnemonic; the popup it opens is closed with Escape before the run
        // ends.
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        QCoreApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->objectName(), "Settings");
        QTest::keyClick(popup, Qt::Key_Escape);
    });
}
} // namespace
