// The View menu and its dialogs in the game window: every switch with its check
// mark, the overlays and highlight modes, their keys, the jump, find and
// organisation dialogs driven by scripts, and the parameter data report.
#include "../EventPoll.h"
#include "GameWindowFixture.h"
#include "QtTestMain.h"

#include "foundation/Startup.h"
#include "model/Counter.h"
#include "model/Item.h"
#include "panels/HexInfo.h"
#include "panels/JumpDialog.h"
#include "panels/OrgTree.h"
#include "panels/ParameterDialog.h"
#include "platform/KeyModifiers.h"
#include "shell/DisplayMenu.h"
#include "shell/FindDialog.h"
#include "shell/OrgDialog.h"
#include "shell/Settings.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
using window_test::GameWindow;

// The game's engine with fog of war set per side by the test.

class ViewMenu : public GameWindow
{
  protected:
    void SetUp() override
    {
        GameWindow::SetUp();
        // FogGame::s_fog is static and outlives a test, so both sides are cleared before each
        // test; otherwise fog set by one test would carry into the next.
        FogGame::s_fog[0] = FogGame::s_fog[1] = false;
        // SetEngineFactory returns the factory it replaces, which is kept so TearDown can put it
        // back; from here on, every engine the window builds is a FogGame reading s_fog.
        m_old_factory = ApplWindow::SetEngineFactory([] { return std::make_unique<FogGame>(); });
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the engine factory is restored first, the
        // base fixture is torn down last.
        ApplWindow::SetEngineFactory(m_old_factory);
        // HoldAlt installs a provider that outlives the test, and HoldAlt(false) still leaves a
        // provider in place (one that reports no modifiers), so only the empty provider set here
        // removes it.
        SetModifierProvider({});
        GameWindow::TearDown();
    }

    static bool Checked(MainWindow& window, int id)
    {
        QAction* action = window.CommandAction(id);
        // Reads true only when the command has an action, the action is checkable, and it is
        // checked; a command with no check mark therefore reads as unchecked instead of failing
        // the test.
        return action != nullptr && action->isCheckable() && action->isChecked();
    }
    // The texts of a menu's entries, separators as "-", submenus by their title.
    static QStringList Texts(const QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // A hex holding units of a side (the first in map order).
    static HexCoor HexOfSide(MainWindow& window, int side)
    {
        // Columns form the outer loop, so "first in map order" means the lowest column, then the
        // lowest row within it; when no hex has that side's unit on top, the result is (-1, -1),
        // which callers reject with OnMap.
        GameEngine& engine = window.Engine();
        for (int c = 0; c < engine.Width(); ++c)
            for (int r = 0; r < engine.Height(); ++r)
                if (engine.TopUnitSide(c, r) == side)
                    return HexCoor(c, r);
        return HexCoor(-1, -1);
    }
    static void HoldAlt(bool on)
    {
        // The flag is captured by value, so each call replaces the provider; with false the
        // provider still answers, reporting no modifiers at all.
        SetModifierProvider(
            [on] { return on ? Qt::KeyboardModifiers(Qt::AltModifier) : Qt::KeyboardModifiers(); });
    }

    // The factory in force before SetUp, restored in TearDown.
    ApplWindow::EngineFactory m_old_factory;
};

TEST_F(ViewMenu, TheMenusInTheirOrderWithTheirKeys)
{
    Run({}, [](MainWindow& window) {
        // Menus are found by object name, not by their visible titles, so the texts checked below
        // are free to carry shortcut suffixes after a tab.
        const QMenu* view = window.menuBar()->findChild<QMenu*>("View");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(Texts(view), QStringList({"Units Off\tU",
                                            "Leaders On Top\tL",
                                            "Unit Bases\tB",
                                            "Carnage\tBackspace",
                                            "Objectives\tO",
                                            "Supply Sources\tY",
                                            "Visible Hexes\tV",
                                            "Command Range\tC",
                                            "Reachable Hexes\t0",
                                            "Fire Range\tShift+F",
                                            "Map Labels\t`",
                                            "Full Screen Map\t\\",
                                            "Hex Outlines\tH",
                                            "2D Map Slopes\t]",
                                            "Map Contours\t[",
                                            "Map Elevations\t.",
                                            "Map Coordinates\t,",
                                            "Map Combat Modifiers\t/",
                                            "Map Unit Strength\tTab",
                                            "Roaming Mode\tCtrl+Space",
                                            "Jump Dialog...\tJ",
                                            "A/I Orders\t;",
                                            "Brigade Colors\tZ",
                                            "Trench Values\tT",
                                            "Highlight",
                                            "-",
                                            "2D Extreme Zoom-Out View\t1",
                                            "2D Zoom-Out View\t2",
                                            "2D Normal View\t3",
                                            "3D Zoom-Out View\t4",
                                            "3D Normal View\t5"}));
        // The Highlight submenu is a child of the View menu, and it appears in the View list above
        // only by its title, with no key.
        const QMenu* highlight = view->findChild<QMenu*>("Highlight");
        ASSERT_NE(highlight, nullptr);
        EXPECT_EQ(Texts(highlight),
                  QStringList({"Fixed Units\tX", "Spotted Units\tE", "Low on or Out of Ammo, or Uncrewed\tA",
                               "Fired/Fought Units\tF", "Moved Units\tM", "Routed Units\tNumpad /",
                               "Disrupted Units\tD", "Detached Units\tW", "High Fatigue Units\tG",
                               "Isolated Units\tI", "Mixed Unit Stacks\tNumpad *",
                               "Non-Full Strength Units\tNumpad -", "Supply Wagons\tS", "Organization\tQ",
                               "Commanded Units\tK"}));
        const QMenu* info = window.menuBar()->findChild<QMenu*>("Info");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Texts(info), QStringList({"Strength...\tAlt+G", "Show Organization...\tAlt+Q",
                                            "Find Leader or Units...\tAlt+\\", "Objectives...\tAlt+O",
                                            "Supply Sources...\tAlt+P", "Leader Casualties...\tAlt+C",
                                            "Removed Units...\tAlt+R", "Victory...\tAlt+Y", "Locations...\tAlt+L",
                                            "Name of Music\tAlt+M", "Weather Forecast\tAlt+W"}));
        // Nothing of the View menu is ever disabled.
        for (QAction* action : view->actions())
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        // No top-level menu takes an Alt key of the View and Info commands.
        for (QAction* action : window.menuBar()->actions())
            EXPECT_FALSE(action->text().contains("&Q") || action->text().contains("&\\"));
    });
}

TEST_F(ViewMenu, EverySwitchWithItsEffectAndCheckMark)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        // Phase 0 is one in which both Reachable Hexes (707) and Fire Range (729) switch on; the
        // next test shows that other phases refuse them.
        window.Engine().SetPhase(0);
        // Each case pairs a command id with a predicate reading the state that command should
        // flip, whether that state lives in the view, the option registry, or the static
        // full-screen flag.
        const struct {
            int id;
            std::function<bool()> on;
        } cases[] = {
            {701, [&] { return !view.UnitsShown(); }},
            {702, [] { return OptionRegistry::GetBool("leaders"); }},
            {703, [] { return OptionRegistry::GetBool("bases"); }},
            {704, [] { return OptionRegistry::GetBool("carnage"); }},
            {705, [&] { return view.ObjectivesShown(); }},
            {706, [&] { return view.SupplySourcesShown(); }},
            {707, [&] { return view.OverlayMode() == 4; }},
            {708, [&] { return view.OverlayMode() == 1; }},
            {709, [&] { return view.OverlayMode() == 2; }},
            {710, [] { return OptionRegistry::GetBool("labels"); }},
            {711, [] { return ApplWindow::FullScreenMap(); }},
            {712, [] { return OptionRegistry::GetBool("slopes"); }},
            {713, [] { return OptionRegistry::GetBool("contours"); }},
            {714, [&] { return view.MapElevations(); }},
            {715, [&] { return view.MapCoordinates(); }},
            {716, [&] { return view.MapCombatModifiers(); }},
            {717, [&] { return view.MapUnitStrength(); }},
            {721, [&] { return view.AIOrdersShown(); }},
            {722, [] { return OptionRegistry::GetBool("colors"); }},
            {723, [&] { return view.TrenchValuesShown(); }},
            {729, [&] { return view.OverlayMode() == 5; }},
        };
        // For each switch, the check mark must match the state before, follow it after one
        // trigger, and return with it after a second trigger; each switch is left as it was found,
        // so cases do not disturb one another.
        for (const auto& c : cases) {
            const bool before = c.on();
            EXPECT_EQ(Checked(window, c.id), before) << c.id;
            ASSERT_TRUE(window.TriggerCommand(c.id)) << c.id;
            // The overlay cases (707, 708, 709, 729) share one OverlayMode value; toggling one on
            // and off again returns the mode to its earlier value, which is why they can run in
            // sequence.
            EXPECT_NE(c.on(), before) << c.id;
            EXPECT_EQ(Checked(window, c.id), !before) << c.id;
            window.TriggerCommand(c.id);
            EXPECT_EQ(c.on(), before) << c.id << " back";
            EXPECT_EQ(Checked(window, c.id), before) << c.id << " back";
        }
        // The highlight modes: id - 801, the active one again turns highlighting off.
        for (int id = 801; id <= 815; ++id) {
            // 811 is the organisation highlight, which takes its organisation from a selected
            // stack; it is tested with a selection in OrganizationHighlightByQAndClimbingWithAlt.
            if (id == 811)
                continue;
            window.TriggerCommand(id);
            EXPECT_EQ(view.HighlightMode(), id - 801) << id;
            EXPECT_TRUE(Checked(window, id)) << id;
            window.TriggerCommand(id);
            EXPECT_EQ(view.HighlightMode(), -1) << id;
            EXPECT_FALSE(Checked(window, id)) << id;
        }
        // K: the Commanded Units highlight, and off again.
        QTest::keyClick(view.viewport(), Qt::Key_K);
        // K selects mode 15, which lies outside the 0 to 14 reached by the menu ids above, and
        // pressing it again clears the mode as the menu ids do.
        EXPECT_EQ(view.HighlightMode(), 15);
        QTest::keyClick(view.viewport(), Qt::Key_K);
        EXPECT_EQ(view.HighlightMode(), -1);
        // Full screen hides the panel and gives the map the window.
        window.TriggerCommand(711);
        // The panel is hidden while Full Screen Map is on, and the second trigger shows it again.
        EXPECT_TRUE(window.Panel().isHidden());
        window.TriggerCommand(711);
        EXPECT_FALSE(window.Panel().isHidden());
    });
}

TEST_F(ViewMenu, RefusalsAndAValidatorThatSaysNo)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        // In phase 1 Reachable Hexes is refused: the overlay stays at 0, and the reason goes to
        // the status line instead of a box.
        window.Engine().SetPhase(1);
        window.TriggerCommand(707);
        EXPECT_EQ(view.OverlayMode(), 0);
        EXPECT_EQ(window.StatusLine(), "Cannot highlight reachable hexes unless in Movement Phase");
        // In phase 3 Fire Range is refused in the same way, while phase 1, which refuses Reachable
        // Hexes, accepts it, as the next check shows.
        window.Engine().SetPhase(3);
        window.TriggerCommand(729);
        EXPECT_EQ(view.OverlayMode(), 0);
        EXPECT_EQ(window.StatusLine(), "Cannot highlight fire range unless in Movement/Fire Phase");
        window.Engine().SetPhase(1);
        window.TriggerCommand(729);
        EXPECT_EQ(view.OverlayMode(), 5) << "fire range in a fire phase";

        const bool leaders = OptionRegistry::GetBool("leaders");
        // A validator that answers false makes the option refuse the change, so both the stored
        // value and the check mark keep their old state after 702.
        OptionRegistry::Find<bool>("leaders")->SetValidator([] { return false; });
        window.TriggerCommand(702);
        EXPECT_EQ(OptionRegistry::GetBool("leaders"), leaders);
        EXPECT_EQ(Checked(window, 702), leaders);
        // The validator is reset to empty so the refusal does not carry over into later use of the
        // "leaders" option.
        OptionRegistry::Find<bool>("leaders")->SetValidator({});
    });
}

TEST_F(ViewMenu, OrganizationHighlightByQAndClimbingWithAlt)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        // The side to move is used so that Q finds a stack of that side; the ASSERT catches the
        // (-1, -1) that HexOfSide returns when the side has no top unit.
        const HexCoor hex = HexOfSide(window, window.Engine().SideToMove());
        ASSERT_TRUE(window.Engine().OnMap(hex.column, hex.row));
        const int first = 0;
        // The selection is one row, row 0 of the hex's stack, which is the stack's head counter
        // read on the next line.
        window.SetHexRange(hex.column, hex.row, &first, 1);
        const Counter& counter = window.Engine().Stack(hex.column, hex.row).Head()->data;
        QTest::keyClick(view.viewport(), Qt::Key_Q);
        // Q selects mode 10 and takes its organisation from the selected counter's command
        // organisation.
        EXPECT_EQ(view.HighlightMode(), 10);
        const Item* organisation = counter.CommandOrganization();
        ASSERT_NE(organisation, nullptr);
        EXPECT_EQ(view.HighlightedOrganization(), organisation);
        // From the menu with Alt held: one level up.
        HoldAlt(true);
        // The menu command reads the modifiers from the provider rather than from the event, so
        // HoldAlt makes 811 climb from the highlighted organisation to its parent.
        window.TriggerCommand(811);
        EXPECT_EQ(view.HighlightedOrganization(), organisation->Parent());
        HoldAlt(false);
        // With Alt released, Q on the active organisation highlight turns it off, clearing both
        // the organisation and the mode.
        QTest::keyClick(view.viewport(), Qt::Key_Q);
        EXPECT_EQ(view.HighlightedOrganization(), nullptr);
        EXPECT_EQ(view.HighlightMode(), -1);
        // Alt+Q is the organisation dialog.
        TestPrompts().ScriptDialog("OrgDialog", [](QDialog&) { return 0; });
        QTest::keyClick(view.viewport(), Qt::Key_Q, Qt::AltModifier);
        ASSERT_EQ(TestPrompts().ModalDialogs().size(), 1u);
        EXPECT_EQ(TestPrompts().ModalDialogs()[0], "OrgDialog");
    });
}

TEST_F(ViewMenu, KeypadKeysTabAndShift)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        QWidget* target = view.viewport();
        // The shortcut stage of a key: the window's claim, then Qt's shortcut map
        // (true when the map took the key). Under X the map is offered a keypad key
        // without its keypad modifier, so the window claims its keypad keys first
        // and runs them on the press; the main block's keys are the map's.
        auto stage = [target](int key, Qt::KeyboardModifiers modifiers) {
            // Only the override event is sent, never a press, so the return value shows whether
            // the shortcut map took the key, and any effect seen afterwards came from the map
            // alone.
            return qt_sendShortcutOverrideEvent(target, 0, key, modifiers);
        };
        // Zoom and scroll position are fixed first so the keypad checks below can show that
        // nothing moved.
        window.SetZoom(2);
        const int scroll = view.YPos();
        for (int key :
             {Qt::Key_2, Qt::Key_Minus, Qt::Key_Slash, Qt::Key_Asterisk, Qt::Key_Up, Qt::Key_Down}) {
            // For these keypad keys the map must not take the key (false), and since no press
            // follows, zoom, highlight and scroll must all stay as they were.
            EXPECT_FALSE(stage(key, Qt::KeypadModifier)) << key;
            EXPECT_EQ(view.Zoom(), 2) << key;
            EXPECT_EQ(view.HighlightMode(), -1) << key;
            EXPECT_EQ(view.YPos(), scroll) << key;
        }
        // The keypad keys the table gives no command do nothing: not Zoom Out for
        // Alt+Numpad -, nor Zoom In for Numpad +, nor Map Elevations for Numpad .
        const bool elevations = view.MapElevations();
        for (const auto& [key, modifiers] : std::initializer_list<std::pair<int, Qt::KeyboardModifiers>>{
                 {Qt::Key_Minus, Qt::KeypadModifier | Qt::AltModifier},
                 {Qt::Key_Plus, Qt::KeypadModifier},
                 {Qt::Key_Period, Qt::KeypadModifier},
                 {Qt::Key_Enter, Qt::KeypadModifier}}) {
            // Full clicks are sent here, so the window sees the press too; these key and modifier
            // pairs are ones for which it must still change nothing.
            QTest::keyClick(target, Qt::Key(key), modifiers);
            EXPECT_EQ(view.Zoom(), 2) << key;
            EXPECT_EQ(view.MapElevations(), elevations) << key;
            EXPECT_EQ(view.HighlightMode(), -1) << key;
        }
        // The same Down without the keypad modifier is taken by the map at the override stage
        // itself, and the view scrolls.
        EXPECT_TRUE(stage(Qt::Key_Down, Qt::NoModifier));
        EXPECT_NE(view.YPos(), scroll) << "the main block's Down scrolls";
        // The main row's 2 is also taken by the map, and zoom moves from 2 to 1; zoom is then set
        // back to 2, so the next check of Numpad - not zooming starts from 2.
        EXPECT_TRUE(stage(Qt::Key_2, Qt::NoModifier));
        EXPECT_EQ(view.Zoom(), 1) << "the main row's 2 zooms";
        window.SetZoom(2);
        QTest::keyClick(target, Qt::Key_Minus, Qt::KeypadModifier);
        // Numpad - selects highlight mode 6 and leaves zoom alone, while the main block's - zooms
        // to 1 and leaves the highlight untouched.
        EXPECT_EQ(view.HighlightMode(), 6);
        EXPECT_EQ(view.Zoom(), 2) << "Numpad - does not zoom";
        QTest::keyClick(target, Qt::Key_Minus);
        EXPECT_EQ(view.Zoom(), 1);
        EXPECT_EQ(view.HighlightMode(), 6);
        QTest::keyClick(target, Qt::Key_Slash, Qt::KeypadModifier);
        // Numpad / replaces the active mode 6 with mode 3 directly, while the main block's /
        // switches Map Combat Modifiers and leaves mode 3 as it is.
        EXPECT_EQ(view.HighlightMode(), 3);
        EXPECT_FALSE(view.MapCombatModifiers());
        QTest::keyClick(target, Qt::Key_Slash);
        EXPECT_TRUE(view.MapCombatModifiers());
        EXPECT_EQ(view.HighlightMode(), 3);
        QTest::keyClick(target, Qt::Key_Asterisk, Qt::KeypadModifier);
        EXPECT_EQ(view.HighlightMode(), 9);

        // Tab held flips Map Unit Strength once, the repeats nothing; the release
        // (or the window losing the focus) puts it back.
        auto tab = [&](QEvent::Type type, bool repeat) {
            // The event is built by hand and sent with sendEvent so that the autorepeat flag can
            // be set; the repeated press must not flip the switch a second time.
            QKeyEvent event(type, Qt::Key_Tab, Qt::NoModifier, QString("\t"), repeat);
            QCoreApplication::sendEvent(target, &event);
        };
        // The outer loop runs from both starting states, the current value and its opposite, using
        // 717 to reach the second; the inner loop ends the hold once by a plain release and once
        // after a WindowDeactivate.
        for (bool strength : {view.MapUnitStrength(), !view.MapUnitStrength()}) {
            if (view.MapUnitStrength() != strength)
                window.TriggerCommand(717);
            for (bool deactivate : {false, true}) {
                // The first press flips Map Unit Strength and marks Tab as held in the panel; the
                // repeat that follows leaves it flipped.
                tab(QEvent::KeyPress, false);
                EXPECT_NE(view.MapUnitStrength(), strength);
                EXPECT_TRUE(window.Panel().TabHeld());
                tab(QEvent::KeyPress, true);
                EXPECT_NE(view.MapUnitStrength(), strength);
                if (deactivate) {
                    QEvent event(QEvent::WindowDeactivate);
                    QCoreApplication::sendEvent(&window, &event);
                }
                // After the release the value must be back at its starting state and Tab no longer
                // held, also in the case where a deactivation came before the release, so neither
                // path leaves it flipped or flips it back twice.
                tab(QEvent::KeyRelease, false);
                EXPECT_EQ(view.MapUnitStrength(), strength);
                EXPECT_FALSE(window.Panel().TabHeld());
            }
        }

        // Shift+F held and released: the fire range shows, the labels of the View
        // menu stay.
        if (!OptionRegistry::GetBool("labels"))
            window.TriggerCommand(710);
        EXPECT_TRUE(view.LabelsShown());
        // Shift is pressed and released around the F click, as a user's keys would be; the labels
        // switch must be on both before and after the click.
        QTest::keyPress(target, Qt::Key_Shift);
        QTest::keyClick(target, Qt::Key_F, Qt::ShiftModifier);
        QTest::keyRelease(target, Qt::Key_Shift);
        EXPECT_TRUE(view.LabelsShown());
        EXPECT_TRUE(OptionRegistry::GetBool("labels"));
    });
}

TEST_F(ViewMenu, NextStackWalksTheStacksAndRefusesUnderFogOfWar)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        // Phase 0 is set before walking with N, and the side is read once, because each stack
        // reached must have that side's unit on top.
        window.Engine().SetPhase(0);
        const int side = window.Engine().SideToMove();
        bool considered = false;
        // N is pressed until a message box appears; the bound of 2000 presses stops the loop if no
        // box ever comes, and the ASSERT then fails.
        for (int i = 0; i < 2000 && !considered; ++i) {
            QTest::keyClick(view.viewport(), Qt::Key_N);
            const HexCoor hex = view.CurrentHex();
            if (!TestPrompts().Boxes().empty()) {
                considered = true;
            } else {
                EXPECT_EQ(window.Engine().TopUnitSide(hex.column, hex.row), side);
            }
        }
        ASSERT_TRUE(considered);
        EXPECT_EQ(TestPrompts().Boxes().back().text, "All units have been considered");
        EXPECT_EQ(TestPrompts().Boxes().back().caption, "Next Stack Dialog");
        // Boxes are cleared so the fog check below can show that P raises no box at all.
        TestPrompts().Clear();
        // With fog on the moving side, P is refused through the status line, and the current hex
        // stays where the walk left it.
        FogGame::s_fog[side] = true;
        const HexCoor before = view.CurrentHex();
        QTest::keyClick(view.viewport(), Qt::Key_P);
        EXPECT_EQ(window.StatusLine(), "Next Stack may not be used when FOW is in effect");
        EXPECT_EQ(view.CurrentHex(), before);
        EXPECT_TRUE(TestPrompts().Boxes().empty());
    });
}

TEST_F(ViewMenu, JumpDialogByItsKeyAClickGoesThereEscapeChangesNothing)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        OptionRegistry::SetValue("scrollingtype", 1);
        const HexCoor start = view.CurrentHex();
        // Escape rejects the dialog, and the script passes on the dialog's own result, so the
        // window sees a cancel and the current hex does not move.
        TestPrompts().ScriptDialog("JumpDialog", [](QDialog& shown) {
            QTest::keyClick(&shown, Qt::Key_Escape);
            return shown.result();
        });
        QTest::keyClick(view.viewport(), Qt::Key_J);
        EXPECT_EQ(view.CurrentHex(), start);
        QPoint chosen;
        TestPrompts().ScriptDialog("JumpDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<JumpDialog&>(shown);
            // The dialog's size follows the map's 40 x 30 hexes, giving 266 x 240 pixels.
            EXPECT_EQ(dialog.size(), QSize(266, 240)) << "the demo's 40 x 30 map";
            EXPECT_EQ(_pause_auto_scrollX.load(), 1);
            // One timer tick runs before the click, and the click at (30, 200) sets both the
            // chosen point and the dialog result returned to the window.
            dialog.OnTimer();
            dialog.OnLButtonDown(QPoint(30, 200));
            chosen = dialog.ChosenPoint();
            return dialog.result();
        });
        QTest::keyClick(view.viewport(), Qt::Key_J);
        EXPECT_EQ(_pause_auto_scrollX.load(), 0);
        // The chosen point is turned into a hex with the view's PixelToHex, and the view, the
        // panel and the status bar's coordinates must all land on that hex.
        const HexCoor target = view.PixelToHex(chosen.x(), chosen.y());
        EXPECT_EQ(view.CurrentHex(), target);
        EXPECT_EQ(window.Panel().Hex(), target);
        EXPECT_EQ(window.CoordinatesText(), QStringLiteral("(%1, %2)").arg(target.column).arg(target.row));
    });
}

TEST_F(ViewMenu, ParameterDataByF3)
{
    Run({}, [](MainWindow& window) {
        ParameterDialog* dialog = window.Parameters();
        ASSERT_NE(dialog, nullptr);
        // The parameter dialog exists from the start, built hidden along with the window; F3 only
        // shows it.
        EXPECT_FALSE(dialog->isVisible()) << "made hidden with the window";
        QTest::keyClick(window.View().viewport(), Qt::Key_F3);
        EXPECT_TRUE(dialog->isVisible());
        // The shown report must equal ParameterReport applied to the engine's current parameter
        // data, so the dialog adds nothing and leaves nothing out.
        EXPECT_EQ(dialog->Report(), ParameterReport(window.Engine().GetPdata()));
        // Return is taken as OK, which hides the dialog rather than destroying it, so the same
        // pointer stays valid for the check that follows.
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible()) << "Enter is OK, which hides it";
    });
}
// ---- find and organisation -------------------------------------------------------------

// The first unit item of a side on the map, with its hex.
const Item* UnitOnMap(MainWindow& window, int side, HexCoor& hex, const Item* other = nullptr)
{
    // Columns, then rows, then the counters of each stack are walked in order; the first item of
    // type 5 on that side, other than other, wins, so passing the first result as other yields a
    // second, distinct item.
    GameEngine& engine = window.Engine();
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            for (const Counter& counter : engine.Stack(c, r))
                if (counter.item->Type() == 5 && counter.item->Side() == side && counter.item != other) {
                    // hex is written only when an item is found; after a null return it holds
                    // whatever the caller put there.
                    hex = HexCoor(c, r);
                    return counter.item;
                }
    return nullptr;
}

// A key pressed in a dialog's control, the dialog the active window as a modal run
// makes it (else the main window's own keys would take the arrows).

// Types a text into the search field and runs the search with Enter, keys only.
void TypeAndSearch(FindDialog& dialog, const QString& text)
{
    // Return in the field runs the search because Search is the dialog's default button; the
    // dialog stays open, so the script can read the results afterwards.
    QTest::keyClicks(dialog.Field(), text);
    QTest::keyClick(dialog.Field(), Qt::Key_Return);
}

TEST_F(ViewMenu, FindGoesToTheUnitAndTakesThePickedRowOfTwoOfOneName)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        const int side = window.Engine().SideToMove();
        HexCoor first_hex, second_hex;
        // UnitOnMap returns const items; they are cast to non-const here only so the two units can
        // be given one shared name.
        auto* first = const_cast<Item*>(UnitOnMap(window, side, first_hex));
        auto* second = const_cast<Item*>(UnitOnMap(window, side, second_hex, first));
        ASSERT_TRUE(first != nullptr && second != nullptr);
        first->SetName("Zebulon Twin Rifles");
        second->SetName("Zebulon Twin Rifles");
        TestPrompts().ScriptDialog("FindDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<FindDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Find Unit Dialog");
            TypeAndSearch(dialog, "Zebulon Twin Rifles");
            // Both units of that name are listed, and the search leaves the typed text in the
            // field.
            EXPECT_EQ(dialog.Results()->count(), 2);
            EXPECT_EQ(dialog.Field()->text(), "Zebulon Twin Rifles");
            // The arrow key picks the second row as a click would.
            dialog.Results()->setFocus();
            QCoreApplication::processEvents(); // the list lays its rows out
            Press(dialog.Results(), Qt::Key_Down);
            EXPECT_EQ(dialog.Results()->currentRow(), 1);
            // The script returns 1 (OK) with row 1 current, so the window goes to the unit of that
            // row.
            return 1;
        });
        window.TriggerCommand(719);
        // The second row is the second item the order of battle lists of that name.
        List<Item*> found;
        // FindByName lists matches in order-of-battle order, and the row picked in the dialog is
        // the second match, found.Head()->next.
        window.Engine().Ob().FindByName("Zebulon Twin Rifles", found);
        ASSERT_EQ(found.Length(), 2);
        HexCoor hex;
        const int position = window.Engine().FindCounter(found.Head()->next->data, hex, false);
        EXPECT_EQ(view.CurrentHex(), hex) << "the picked row's unit, not the first of that name";
        EXPECT_EQ(window.Panel().Hex(), hex);
        EXPECT_EQ(window.CoordinatesText(), QStringLiteral("(%1, %2)").arg(hex.column).arg(hex.row))
            << "the status bar's hex pane follows the found hex";
        EXPECT_EQ(window.Panel().Selection().SelectedRows(UnitSelection::kCommandRows),
                  std::vector<int>({position - 1}));
        EXPECT_TRUE(TestPrompts().Boxes().empty());
    });
}

// Search is the default button: Return in the field searches. A button that has
// the focus (Tab from the field to OK) takes Return itself and is drawn as the
// default while it has the focus; Search is the default again once it has gone.
TEST_F(ViewMenu, FindsButtonWithTheFocusTakesReturn)
{
    Run({}, [](MainWindow& window) {
        // The dialog is built and shown directly, not through a scripted modal run, so it must
        // become the active window before keys reach it.
        FindDialog dialog("FindDialog", &window, window.Engine());
        dialog.show();
        dialog.activateWindow();
        // PumpEventsUntil returns false if the dialog never becomes active, and the test then
        // stops instead of sending keys to the wrong window.
        ASSERT_TRUE(PumpEventsUntil([&] { return QApplication::activeWindow() == &dialog; }));
        QPushButton* ok = dialog.Button(FindDialog::kOk);
        QPushButton* search = dialog.Button(FindDialog::kSearch);
        TypeAndSearch(dialog, "Kettridge");
        EXPECT_TRUE(dialog.isVisible()) << "Return in the field searches";
        EXPECT_TRUE(search->isDefault());
        // Tab moves the focus from the field to OK, and the focused OK takes the default look from
        // Search.
        QTest::keyClick(dialog.Field(), Qt::Key_Tab);
        ASSERT_TRUE(ok->hasFocus());
        EXPECT_TRUE(ok->isDefault()) << "the focused button is drawn as the default";
        EXPECT_FALSE(search->isDefault());
        // Backtab returns the focus to the field, and Search is the default again.
        QTest::keyClick(ok, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(dialog.Field()->hasFocus());
        EXPECT_TRUE(search->isDefault());
        EXPECT_FALSE(ok->isDefault());
        QTest::keyClick(dialog.Field(), Qt::Key_Tab);
        // Return on the focused OK accepts and closes the dialog, instead of running a search.
        QTest::keyClick(ok, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Return on OK is OK";
    });
}

TEST_F(ViewMenu, FindRefusalsAndOrganisations)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        const HexCoor start = view.CurrentHex();
        // A long text matches nothing and is read whole.
        const QString text(200, QChar('x'));
        TestPrompts().ScriptDialog("FindDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<FindDialog&>(shown);
            // All 200 characters stay in the field, so the field does not cut the text short below
            // that length; the search finds no rows.
            TypeAndSearch(dialog, text);
            EXPECT_EQ(dialog.Results()->count(), 0);
            EXPECT_EQ(dialog.Field()->text(), text);
            // OK with no results raises the Find Error box shown below, as a warning.
            return 1;
        });
        window.TriggerCommand(719);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        EXPECT_EQ(TestPrompts().Boxes()[0].text, "Unable to find string in order-of-battle");
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Find Error");
        // Masking with 0xF0 keeps only the icon bits of the box type, so the check is of the icon
        // alone, whatever button bits are set.
        EXPECT_EQ(TestPrompts().Boxes()[0].type & 0xF0u, unsigned(MB_ICONWARNING));
        TestPrompts().Clear();

        // An organisation is highlighted where it stands, the view stays.
        const Item* organisation = window.Engine().Ob().Items().Head()->data;
        // The first item of the order of battle is asserted to have a type below 4 before it is
        // used as the organisation searched for.
        ASSERT_LT(organisation->Type(), 4);
        TestPrompts().ScriptDialog("FindDialog", [&](QDialog& shown) {
            TypeAndSearch(dynamic_cast<FindDialog&>(shown), QString::fromUtf8(organisation->Name().Text()));
            return 1;
        });
        window.TriggerCommand(719);
        // Finding an organisation highlights it but leaves the current hex at start.
        EXPECT_EQ(view.HighlightedOrganization(), organisation);
        EXPECT_EQ(view.CurrentHex(), start);

        // A side under fog of war is never searched.
        HexCoor hex;
        // A unit of the organisation's side is looked up before that side is fogged, so its name
        // is known to match.
        const Item* unit = UnitOnMap(window, organisation->Side(), hex);
        ASSERT_NE(unit, nullptr);
        FogGame::s_fog[organisation->Side()] = true;
        TestPrompts().ScriptDialog("FindDialog", [&](QDialog& shown) {
            TypeAndSearch(dynamic_cast<FindDialog&>(shown), QString::fromUtf8(unit->Name().Text()));
            return 1;
        });
        window.TriggerCommand(719);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        EXPECT_EQ(TestPrompts().Boxes()[0].text, "Cannot attempt to find units under Extreme FOW");
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Find FOW");
        // The fog refusal also clears the organisation highlight set by the previous search, and
        // the current hex stays at start.
        EXPECT_EQ(view.HighlightedOrganization(), nullptr);
        EXPECT_EQ(view.CurrentHex(), start);

        // Cancel: nothing.
        TestPrompts().Clear();
        TestPrompts().ScriptDialog("FindDialog", [&](QDialog& shown) {
            TypeAndSearch(dynamic_cast<FindDialog&>(shown), "nothing of that name");
            // The script returns 0 (Cancel), and even a text that matches nothing raises no box.
            return 0;
        });
        window.TriggerCommand(719);
        EXPECT_TRUE(TestPrompts().Boxes().empty());
    });
}

// Under fog of war Find lists nothing of the hidden side, as the organisation
// dialog shows none of it: neither its units, leaders nor organisations. A name
// both sides share finds the own side's item.
TEST_F(ViewMenu, FindListsOfASideUnderFogOfWarNothing)
{
    Run({}, [](MainWindow& window) {
        HexCoor hexes[2];
        Item* units[2] = {};
        // One unit of each side gets the same name, so a single search can show whether the fogged
        // side is filtered out.
        for (int side = 0; side < 2; ++side) {
            units[side] = const_cast<Item*>(UnitOnMap(window, side, hexes[side]));
            ASSERT_NE(units[side], nullptr);
            units[side]->SetName("Zebulon Scouts");
        }
        const Item* hidden_organisation = nullptr;
        // The loop keeps overwriting, so hidden_organisation ends as the last item of side 1 in
        // order-of-battle order.
        for (const Item* item : window.Engine().Ob().Items())
            if (item->Side() == 1)
                hidden_organisation = item;
        ASSERT_NE(hidden_organisation, nullptr);
        // The lambda runs one scripted Find and returns its rows joined with " | "; found is
        // filled inside the script while TriggerCommand runs, before the join; result picks OK (1)
        // or Cancel (0).
        auto rows = [&](const QString& text, int result = 1) {
            QStringList found;
            TestPrompts().ScriptDialog("FindDialog", [&](QDialog& shown) {
                auto& dialog = dynamic_cast<FindDialog&>(shown);
                TypeAndSearch(dialog, text);
                for (int row = 0; row < dialog.Results()->count(); ++row)
                    found << dialog.Results()->item(row)->text();
                return result;
            });
            window.TriggerCommand(719);
            return found.join(" | ").toStdString();
        };
        const QString organisation = QString::fromUtf8(hidden_organisation->Name().Text());
        EXPECT_EQ(rows("Zebulon Scouts"), "Zebulon Scouts | Zebulon Scouts") << "both sides without fog";
        EXPECT_EQ(rows(organisation), organisation.toStdString());
        // The boxes raised by the OK runs without fog are cleared, so the counts checked under fog
        // start from none.
        TestPrompts().Clear();

        FogGame::s_fog[1] = true;
        // The name both sides share: the own side's unit is listed and gone to.
        EXPECT_EQ(rows("Zebulon Scouts"), "Zebulon Scouts");
        // With side 1 fogged, only side 0's unit is listed, and OK goes to its hex, hexes[0].
        EXPECT_EQ(window.View().CurrentHex(), hexes[0]);
        EXPECT_TRUE(TestPrompts().Boxes().empty());
        // The hidden side's organisation is not listed; going to it is refused for the fog.
        EXPECT_EQ(rows(organisation), "");
        // The organisation gets no row, yet OK with that text raises the fog box rather than the
        // Find Error box.
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        EXPECT_EQ(TestPrompts().Boxes()[0].text, "Cannot attempt to find units under Extreme FOW");
        TestPrompts().Clear();
        // Nor any of its leaders and brigades by a part of their names.
        int hidden = 0;
        // The expected rows for each part are the order of battle's own matches minus those of
        // side 1, in the same order; Cancel (0) is used so these runs raise no box.
        for (const QString& part : {QStringLiteral("Brig"), QStringLiteral("Col"), QStringLiteral("'s")}) {
            List<Item*> all;
            window.Engine().Ob().FindByName(part.toUtf8().constData(), all);
            QStringList own;
            for (const Item* item : all)
                if (item->Side() != 1)
                    own << QString::fromUtf8(item->Name().Text());
                else
                    ++hidden;
            EXPECT_EQ(rows(part, 0), own.join(" | ").toStdString()) << part.toStdString();
        }
        // A nonzero count shows that side 1 really had matching names, so the equal lists above
        // prove they were filtered, not just absent.
        EXPECT_GT(hidden, 0) << "the parts match names of the hidden side";
    });
}

TEST_F(ViewMenu, OrganisationDialogPicksGoToTheLeaderCancelTurnsTheHighlightOff)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        // Side 1 is fogged before the dialog opens, so its entry in the tree is built without
        // children.
        FogGame::s_fog[1] = true;
        int picks = 0;
        TestPrompts().ScriptDialog("OrgDialog", [&](QDialog& shown) -> int {
            auto& dialog = dynamic_cast<OrgDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Organization Dialog");
            OrgTree& tree = dialog.Tree();
            EXPECT_EQ(tree.SelectedItem(), nullptr) << "filling picks nothing";
            EXPECT_EQ(tree.topLevelItemCount(), 1);
            // The early returns avoid reading children of a tree that lacks the expected shape;
            // the EXPECT just above has already reported the failure.
            if (tree.topLevelItemCount() != 1)
                return 0;
            EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
            EXPECT_EQ(tree.topLevelItem(0)->child(1)->childCount(), 0)
                << "the side under fog of war is left out";
            tree.setFocus();
            // The layout is run before the keys, so Home and Down move through the entries as a
            // user's keys would.
            QCoreApplication::processEvents(); // the tree lays its entries out
            // The root and the side entry: no organisation, the highlight off.
            Press(&tree, Qt::Key_Home);
            EXPECT_EQ(dialog.SelectedItem(), nullptr);
            EXPECT_EQ(view.HighlightMode(), -1);
            Press(&tree, Qt::Key_Down);
            EXPECT_EQ(dialog.SelectedItem(), nullptr);
            // The first organisation: its leader made current, the organisation highlighted.
            Press(&tree, Qt::Key_Down);
            const Item* organisation = dialog.SelectedItem();
            EXPECT_NE(organisation, nullptr);
            if (organisation == nullptr)
                return 0;
            EXPECT_EQ(view.HighlightedOrganization(), organisation);
            HexCoor hex;
            // The leader may have no counter on the map, so the hex, coordinates and selected row
            // are checked only when FindCounter gives a position above 0, with that 1-based
            // position becoming panel row position - 1.
            const int position = window.Engine().FindCounter(organisation, hex, true);
            if (position > 0) {
                EXPECT_EQ(view.CurrentHex(), hex);
                EXPECT_EQ(window.CoordinatesText(), QStringLiteral("(%1, %2)").arg(hex.column).arg(hex.row));
                EXPECT_EQ(window.Panel().Selection().SelectedRows(UnitSelection::kCommandRows),
                          std::vector<int>({position - 1}));
            }
            ++picks;
            // Returning 0 cancels the dialog, which must clear the highlight the pick had set, as
            // the checks after TriggerCommand show.
            return 0;
        });
        window.TriggerCommand(718);
        EXPECT_EQ(picks, 1);
        EXPECT_EQ(view.HighlightedOrganization(), nullptr) << "Cancel turns the highlight off";
        EXPECT_EQ(view.HighlightMode(), -1);

        const Item* chosen = nullptr;
        TestPrompts().ScriptDialog("OrgDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<OrgDialog&>(shown);
            dialog.Tree().setFocus();
            QCoreApplication::processEvents();
            // The same three keys pick the same first organisation, and OK (1) keeps the highlight
            // on it after the dialog closes.
            for (Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down})
                Press(&dialog.Tree(), key);
            chosen = dialog.SelectedItem();
            return 1;
        });
        window.TriggerCommand(718);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(view.HighlightedOrganization(), chosen) << "OK highlights the selection";
    });
}
} // namespace
