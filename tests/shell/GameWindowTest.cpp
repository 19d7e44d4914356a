// The game window run in-process as the program runs it, offscreen, in a temporary
// copy of the game folder with the built art.
#include "GameWindowFixture.h"
#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "panels/HexInfo.h"
#include "panels/ParameterDialog.h"
#include "platform/Profile.h"
#include "platform/DrawnToolBar.h"
#include "shell/BattleCaption.h"
#include "shell/MapStatus.h"
#include "shell/MainWindow.h"
#include "shell/RunKdx.h"
#include "shell/Settings.h"
#include "shell/ToolBarSets.h"
#include "view/Canvas.h"

#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using window_test::GameWindow;

TEST_F(GameWindow, Smoke)
{
    TextString caption;
    int code = Run({}, [&](MainWindow& window) {
        EXPECT_TRUE(window.isVisible());
        caption = BattleCaption(window.Engine());
        EXPECT_GT(caption.Length(), 0);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(caption.Text()));
        EXPECT_EQ(window.StatusLine(), QString::fromUtf8(window.Engine().Title().Text()));
        MapView& view = window.View();
        const HexCoor centre = ForcesCentre(window.Engine());
        EXPECT_EQ(view.CurrentHex(), centre);
        EXPECT_NE(centre, HexCoor(0, 0)) << "the demo's units are not at the map's corner";
        // Mid-view: the hex is where centring puts it, or the view is at its edge.
        const HexCoor position = view.ScrollPosForHex(centre.column, centre.row);
        EXPECT_EQ(view.XPos(), position.column);
        EXPECT_EQ(view.YPos(), position.row);
        EXPECT_EQ(view.Zoom(), 3) << "the default start zoom, 3D 50 %";
        EXPECT_FALSE(view.BackBuffer().isNull());
        EXPECT_EQ(view.BackBuffer().devicePixelRatio(), view.devicePixelRatioF());
        ExpectBufferIsFresh(view);
        // The menus of the layers built so far, keys after a tab.
        QStringList menus;
        for (QAction* action : window.menuBar()->actions())
            menus << action->text().remove('&');
        const QString turn = window.Engine().HasRule(kRuleManualDefensiveFire) ? "Phase" : "Turn";
        EXPECT_EQ(menus,
                  QStringList({"File", turn, "Command", "Melee", "Units", "Info", "View", "A/I", "Modes", "Settings", "Help"}));
        if (const char* folder = std::getenv("KDX_WINDOW_SHOTS")) {
            OptionRegistry::SetValue("labels", 1);
            window.resize(1280, 800);
            QCoreApplication::processEvents();
            const QString name = QString("%1/window-%2x.png").arg(folder).arg(qRound(window.devicePixelRatioF()));
            EXPECT_TRUE(window.grab().save(name));
        }
    });
    EXPECT_EQ(code, 0);
    // The start-up asked for the battle and for who plays each side.
    EXPECT_EQ(m_startup_dialogs, (std::vector<std::string>{"FileSelDialog", "ChooseDialog", "BlankDialog"}));
    QSettings& profile = Profile();
    profile.beginGroup("Options");
    EXPECT_EQ(profile.childKeys().size(), 43);
    profile.endGroup();
}

TEST_F(GameWindow, LogsStartAndExit)
{
    EXPECT_EQ(Run({"-A3", "kessick.scn"}, [](MainWindow&) {}), 0);
    const std::string log = m_home.EngineLog();
    const std::string lines[] = {" startup",
                           "_Game is 4",
                           "_GameHomeDirectory is " + m_home.Path(),
                           "_loglevel is 0, _ai_loglevel is 3",
                           "command line parameters: -A3 kessick.scn",
                           "_scenario is kessick.scn",
                           " exit"};
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    EXPECT_EQ(log.find("exit", at + 5), std::string::npos) << "the exit line is the last";
}

TEST_F(GameWindow, MissingScenarioShowsOneBoxAndTheEmptyBattle)
{
    TestPrompts().ExpectBox(IDOK);
    int code = Run({"nowhere.scn"}, [](MainWindow& window) {
        EXPECT_EQ(window.Engine().Width(), 1);
        EXPECT_EQ(window.Engine().Height(), 1);
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_NE(TestPrompts().Boxes()[0].text.find("nowhere.scn not found"), std::string::npos);
}

TEST_F(GameWindow, DamagedScenarioLeavesTheEmptyBattle)
{
    std::ofstream(m_home.Path() + "/Scenarios/bad.scn") << "not a scenario\n";
    TestPrompts().ExpectBox(IDOK);
    EXPECT_EQ(Run({"bad.scn"}, [](MainWindow& window) {
                  EXPECT_EQ(window.Engine().Width(), 1);
                  EXPECT_EQ(window.Engine().Height(), 1);
              }),
              0);
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_NE(TestPrompts().Boxes()[0].text.find("bad.scn file data error"), std::string::npos);
}

TEST_F(GameWindow, ZoomKeysAndWheel)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        // key, expected zoom from zooms 0 to 4
        const struct {
            Qt::Key key;
            int after[5];
        } cases[] = {
            {Qt::Key_1, {0, 0, 0, 0, 0}},     {Qt::Key_2, {1, 1, 1, 1, 1}}, {Qt::Key_3, {2, 2, 2, 2, 2}},
            {Qt::Key_4, {3, 3, 3, 3, 3}},     {Qt::Key_5, {4, 4, 4, 4, 4}}, {Qt::Key_Equal, {1, 2, 3, 4, 4}},
            {Qt::Key_Minus, {0, 0, 1, 2, 3}},
        };
        for (const auto& c : cases)
            for (int zoom = 0; zoom < 5; ++zoom) {
                window.SetZoom(zoom);
                ASSERT_EQ(view.Zoom(), zoom);
                QTest::keyClick(&view, c.key);
                EXPECT_EQ(view.Zoom(), c.after[zoom]) << "key " << c.key << " at zoom " << zoom;
            }

        auto wheel = [&view](int delta) {
            QWheelEvent event(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view.viewport(), &event);
        };
        window.SetZoom(2);
        wheel(120);
        EXPECT_EQ(view.Zoom(), 3);
        wheel(-120);
        EXPECT_EQ(view.Zoom(), 2);
        wheel(-120);
        EXPECT_EQ(view.Zoom(), 1);
        OptionRegistry::SetValue("wheel", 0);
        wheel(-120);
        EXPECT_EQ(view.Zoom(), 1) << "with \"wheel\" off the wheel does not zoom";
    });
}

TEST_F(GameWindow, ArrowsScrollOneUnit)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        window.SetZoom(2);
        // Hex outlines drawn into a scrolled-in strip differ from a full redraw in a few
        // pixels of the strip's neighbours; the scroll itself is what is tested here.
        OptionRegistry::SetValue("outlines", 0);
        view.ScrollTo(1, 1);
        const struct {
            Qt::Key key;
            int dx, dy;
        } cases[] = {{Qt::Key_Right, 1, 0}, {Qt::Key_Down, 0, 1}, {Qt::Key_Left, -1, 0}, {Qt::Key_Up, 0, -1}};
        for (const auto& c : cases) {
            const int x = view.XPos();
            const int y = view.YPos();
            QTest::keyClick(window.Panel().isVisible() ? static_cast<QWidget*>(&window.Panel()) : &view, c.key);
            EXPECT_EQ(view.XPos(), x + c.dx) << c.key;
            EXPECT_EQ(view.YPos(), y + c.dy) << c.key;
            ExpectBufferIsFresh(view);
        }
    });
}

// In the raised view a scroll redraws the whole view, and a smooth walk to a hex,
// which blits its steps, ends with one redraw: the buffer is a fresh picture.
TEST_F(GameWindow, RaisedViewScrollsAndSmoothWalksLeaveAFreshBuffer)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        window.SetZoom(4);
        ASSERT_EQ(view.Zoom(), 4);
        view.ScrollTo(2, 2);
        QTest::keyClick(window.Panel().isVisible() ? static_cast<QWidget*>(&window.Panel()) : &view, Qt::Key_Right);
        EXPECT_EQ(view.XPos(), 3);
        ExpectBufferIsFresh(view);
        view.SetSmooth(true);
        view.ShowHex(view.XPos() + 12, view.YPos() + 9, true);
        EXPECT_TRUE(view.IsFullRedraw());
        ExpectBufferIsFresh(view);
    });
}

TEST_F(GameWindow, PanelPlacesAndASmallWindow)
{
    Run({}, [](MainWindow& window) {
        QWidget* client = window.centralWidget();
        const int w = client->width();
        // The map area lies below the toolbar.
        const int t = window.ToolBar()->geometry().bottom() + 1;
        EXPECT_EQ(t, ApplWindow::ToolBarHeight());
        const int h = client->height() - t;
        const struct {
            int info;
            QRect panel;
            QRect view;
        } cases[] = {
            {0, QRect(0, t, 188, h), QRect(188, t, w - 188, h)},
            {1, QRect(w - 188, t, 188, h), QRect(0, t, w - 188, h)},
            {2, QRect(0, t, w, 125), QRect(0, t + 125, w, h - 125)},
            {3, QRect(0, t + h - 125, w, 125), QRect(0, t, w, h - 125)},
        };
        for (const auto& c : cases) {
            OptionRegistry::SetValue("info", c.info);
            EXPECT_EQ(window.Panel().geometry(), c.panel) << "info " << c.info;
            EXPECT_EQ(window.View().geometry(), c.view) << "info " << c.info;
        }
        for (int info : {0, 2}) {
            OptionRegistry::SetValue("info", info);
            window.OnSize(100, 80);
            EXPECT_GE(window.View().width(), 0);
            EXPECT_GE(window.View().height(), 0);
        }
    });
    EXPECT_EQ(Stored("info"), 2);
}

// Tab is taken from the focus chain and held by the panel until its release or
// until the window loses the focus; the panel's two settings redraw it.
TEST_F(GameWindow, PanelTabAndItsSettings)
{
    Run({}, [](MainWindow& window) {
        HexInfo& panel = window.Panel();
        EXPECT_EQ(panel.Hex(), window.View().CurrentHex());
        QWidget* target = window.View().viewport();
        auto key = [&](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, Qt::Key_Tab, Qt::NoModifier, QString("\t"), repeat);
            QCoreApplication::sendEvent(target, &event);
        };
        key(QEvent::KeyPress, false);
        EXPECT_TRUE(panel.TabHeld());
        key(QEvent::KeyRelease, true); // the repeats' releases do not end the hold
        key(QEvent::KeyPress, true);
        EXPECT_TRUE(panel.TabHeld());
        key(QEvent::KeyRelease, false);
        EXPECT_FALSE(panel.TabHeld());
        key(QEvent::KeyPress, false);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&window, &deactivate);
        EXPECT_FALSE(panel.TabHeld());

        // A hex with units, then each setting's change redraws the panel.
        for (int c = 0; c < window.Engine().Width() && panel.Selection().Count() == 0; ++c)
            for (int r = 0; r < window.Engine().Height() && panel.Selection().Count() == 0; ++r)
                panel.SetHex(c, r);
        ASSERT_GT(panel.Selection().Count(), 0);
        const QImage colour = panel.Buffer().copy();
        OptionRegistry::SetValue("unitboxescolor", 0);
        EXPECT_FALSE(panel.ColourPictures());
        EXPECT_NE(panel.Buffer(), colour);
        const qint64 before = panel.Buffer().cacheKey();
        OptionRegistry::SetValue("info", 1);
        EXPECT_EQ(panel.GetPosition(), HexInfo::Right);
        EXPECT_NE(panel.Buffer().cacheKey(), before);
    });
    EXPECT_EQ(Stored("unitboxescolor"), 0);
}

TEST_F(GameWindow, SettingsReachTheViewAndAreWrittenBack)
{
    WriteProfileInt("Options", "outlines", 0);
    WriteProfileInt("Options", "labels", 1);
    WriteProfileInt("Options", "contourswidth", 3);
    CloseProfile();
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        EXPECT_FALSE(view.HexOutlines());
        EXPECT_TRUE(view.LabelsShown());
        OptionRegistry::SetValue("outlines", 1);
        OptionRegistry::SetValue("labels", 0);
        EXPECT_TRUE(view.HexOutlines());
        EXPECT_FALSE(view.LabelsShown());
        ExpectBufferIsFresh(view);
    });
    EXPECT_EQ(Stored("outlines"), 1);
    EXPECT_EQ(Stored("labels"), 0);
    EXPECT_EQ(Stored("contourswidth"), 3);
    EXPECT_EQ(Stored("rules") & kForcedRules, kForcedRules);
}

TEST_F(GameWindow, LastZoomAndStartZoom)
{
    // "last", command line, zoom chosen in the run, "initial" written back
    const struct {
        int last;
        const char* switches;
        int zoom;
        int initial;
    } cases[] = {
        {1, nullptr, 0, 0},
        {0, nullptr, 0, 3},
        {1, "-3", 0, 3},
    };
    for (const auto& c : cases) {
        DeleteProfileSection("Options");
        WriteProfileInt("Options", "intro", 0);
        WriteProfileInt("Options", "last", c.last);
        CloseProfile();
        std::vector<const char*> arguments;
        if (c.switches)
            arguments.push_back(c.switches);
        Run(arguments, [&](MainWindow& window) {
            if (c.switches) {
                EXPECT_EQ(window.View().Zoom(), 2) << "the command line's start zoom";
            }
            window.SetZoom(c.zoom);
        });
        EXPECT_EQ(Stored("initial"), c.initial) << "last " << c.last << " switches " << (c.switches ? c.switches : "");
    }
}

// Every pixel of the view's client area in the back buffer is black.
bool ViewIsBlack(MapView& view)
{
    const QImage& buffer = view.BackBuffer();
    const QSize client = view.viewport()->size() * buffer.devicePixelRatio();
    for (int y = 0; y < std::min(client.height(), buffer.height()); ++y)
        for (int x = 0; x < std::min(client.width(), buffer.width()); ++x)
            if (buffer.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return !buffer.isNull();
}

// The pictures the panel draws: without a battle its background tiles alone.
std::vector<std::string> PanelDrawing(HexInfo& panel)
{
    RecordingCanvas dc;
    panel.Draw(dc, panel.ClientSize());
    return dc.Lines();
}

// Cancel at the start-up: the map and the panel show nothing, whatever the player
// clicks, and every command that needs a battle is grey on the toolbar and in the
// menus; the battle opened next shows the start view, not one asked of the empty window.
TEST_F(GameWindow, WithoutABattleNothingIsShownAndTheBattlesButtonsAreGrey)
{
    TestPrompts().ScriptDialog("FileSelDialog", [](QDialog&) { return QDialog::Rejected; });
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  ASSERT_FALSE(window.HasBattle());
                  MapView& view = window.View();
                  HexInfo& panel = window.Panel();
                  EXPECT_TRUE(ViewIsBlack(view)) << "no hex of the empty battle's map is drawn";
                  for (const std::string& line : PanelDrawing(panel))
                      EXPECT_EQ(line.rfind("picture BlankboxV ", 0), 0u) << line;
                  EXPECT_EQ(panel.Selection().Count(), 0);
                  EXPECT_EQ(window.CoordinatesText(), QString());
                  // The blink, a redraw, clicks on the hex's place, the hex given to the
                  // panel and Tab change nothing.
                  view.OnTimer(MapDraw::kBlinkTimer);
                  panel.SetHex(0, 0);
                  view.Redraw();
                  view.OnLButtonDown(QPoint(20, 20));
                  view.OnLButtonUp(QPoint(60, 60));
                  view.OnLButtonDblClk(QPoint(20, 20));
                  view.OnRButtonDown(QPoint(20, 20));
                  panel.OnTabDown();
                  const std::vector<std::string> held = PanelDrawing(panel);
                  panel.OnTabUp();
                  EXPECT_TRUE(ViewIsBlack(view));
                  for (const std::string& line : held)
                      EXPECT_EQ(line.rfind("picture BlankboxV ", 0), 0u) << line;
                  EXPECT_TRUE(TestPrompts().Boxes().empty());

                  // The buttons the player met active: Move/Fire, the stacks, roaming,
                  // the speeds and the pause, the zooms, and the third row of the
                  // All set; the View menu's items and keys; Help > Parameter Data.
                  const int grey[] = {1627, 1503, 1504, 1506, 720,  1612, 1611, 1610, 1609, 1621, 1501,
                                      1502, 711,  710,  715,  713,  712,  716,  714,  705,  723,  1113,
                                      702,  701,  703,  722,  707,  708,  709,  802,  803,  808,  814,
                                      805,  813,  809,  812,  801,  806,  811,  816,  724,  728,  106,  1403};
                  const XCDrawnToolBar* bar = window.ToolBar();
                  ASSERT_NE(bar, nullptr);
                  for (int id : grey) {
                      ASSERT_NE(window.CommandAction(id), nullptr) << id;
                      EXPECT_FALSE(window.CommandAction(id)->isEnabled()) << id;
                      if (const XCDrawnButton* button = bar->Button(id)) {
                          EXPECT_FALSE(button->isEnabled()) << id;
                      }
                  }
                  // What needs no battle stays: the category buttons, File New and
                  // Open, the speeds of computer play and replays, the settings.
                  for (int id : {1126, 1127, 1128, 1129, 1130, 1131, 101, 102, 105, 107, 1613, 1617, 1622,
                                 1202, 1301}) {
                      ASSERT_NE(window.CommandAction(id), nullptr) << id;
                      EXPECT_TRUE(window.CommandAction(id)->isEnabled()) << id;
                      if (const XCDrawnButton* button = bar->Button(id)) {
                          EXPECT_TRUE(button->isEnabled()) << id;
                      }
                  }

                  // Zoom In by its button, its key and the wheel is refused.
                  const int start = view.Zoom();
                  EXPECT_EQ(start, 3) << "the setting \"initial\"";
                  EXPECT_FALSE(window.TriggerCommand(ID_ZOOM_IN));
                  Press(&view, Qt::Key_Equal);
                  Press(&view, Qt::Key_5);
                  QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                  QCoreApplication::sendEvent(view.viewport(), &wheel);
                  EXPECT_EQ(view.Zoom(), start);
                  // Parameter Data by its key shows no sheet of zeros.
                  Press(&view, Qt::Key_F3);
                  ASSERT_NE(window.Parameters(), nullptr);
                  EXPECT_FALSE(window.Parameters()->isVisible());

                  // Whatever zoom the empty window was left at, the battle opens in
                  // the Initial View, here one chosen in the empty window.
                  view.SetZoom(4, 0, 0);
                  ASSERT_TRUE(window.TriggerCommand(1203)) << "Settings > Initial View > 2D Zoom-Out View";
                  ASSERT_EQ(OptionRegistry::GetInt("initial"), 1);
                  TestPrompts().QueueFileName(
                      QString::fromStdString(m_home.Path() + "/Scenarios/kessick.scn"));
                  ASSERT_TRUE(window.TriggerCommand(ID_FILE_NEW));
                  ASSERT_TRUE(window.HasBattle());
                  EXPECT_EQ(view.Zoom(), 1);
                  EXPECT_FALSE(ViewIsBlack(view));
                  EXPECT_NE(PanelDrawing(panel).size(), 1u);
                  EXPECT_NE(window.CoordinatesText(), QString());
                  for (int id : grey)
                      EXPECT_TRUE(window.CommandAction(id)->isEnabled()) << id;
                  Press(&view, Qt::Key_F3);
                  EXPECT_TRUE(window.Parameters()->isVisible()) << "the battle's parameter data by its key";
                  window.Parameters()->hide();
                  // A battle opened over a battle keeps the player's view.
                  window.SetZoom(2);
                  window.XCWindow::SetChanged(false);
                  TestPrompts().QueueFileName(
                      QString::fromStdString(m_home.Path() + "/Scenarios/kessick.scn"));
                  ASSERT_TRUE(window.TriggerCommand(ID_FILE_NEW));
                  EXPECT_EQ(view.Zoom(), 2);
              }),
              0);
}
} // namespace

namespace
{
TEST_F(GameWindow, RoamingModeByBothKeysAndTheViewMenu)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Space, Qt::ControlModifier},
                                                                  {Qt::Key_R, Qt::NoModifier}};
        for (const auto& [key, modifiers] : keys) {
            // A left press ends Roaming Mode.
            view.OnLButtonDown(QPoint(10, 10));
            view.OnLButtonUp(QPoint(10, 10));
            ASSERT_FALSE(view.Roaming());
            QTest::keyClick(&view, key, modifiers);
            EXPECT_TRUE(view.Roaming()) << key;
        }
        bool listed = false;
        for (QAction* action : window.menuBar()->findChild<QMenu*>("View")->actions())
            listed = listed || action->data().toInt() == ID_ROAMING_MODE;
        EXPECT_TRUE(listed);
    });
}
// A refusal replaces a button's help and stays while the pointer rests on that
// button, left and entered again included, whether the help showed or the menu's
// popup had taken the pointer off the button; another button's help replaces it
// and, on leaving, gives it back.
TEST_F(GameWindow, ARefusalStaysUntilThePointerReachesAnotherButton)
{
    Run({}, [](MainWindow& window) {
        XCDrawnToolBar* bar = window.ToolBar();
        ASSERT_NE(bar, nullptr);
        std::vector<unsigned> ids;
        for (int i = 0; i < bar->Count() && ids.size() < 2; ++i)
            if (bar->ItemId(i) != 0 && bar->Button(bar->ItemId(i)) != nullptr)
                ids.push_back(bar->ItemId(i));
        ASSERT_EQ(ids.size(), 2u);
        XCDrawnButton* under = bar->Button(ids[0]);
        // The pointer is the process's: put back where it was for the tests after.
        const QPoint pointer = QCursor::pos();
        QCursor::setPos(under->mapToGlobal(under->rect().center()));
        auto pane = [&] { return window.StatusBar().Text(0).toStdString(); };
        for (bool help_shown : {true, false}) {
            SCOPED_TRACE(help_shown ? "the help showed" : "the popup had the pointer");
            emit bar->Hovered(ids[0]);
            if (!help_shown)
                emit bar->Hovered(0);
            window.ErrorMessage("a refusal");
            EXPECT_EQ(pane(), "a refusal");
            emit bar->Hovered(ids[0]);
            EXPECT_EQ(pane(), "a refusal");
            emit bar->Hovered(0);
            emit bar->Hovered(ids[0]);
            EXPECT_EQ(pane(), "a refusal");
            emit bar->Hovered(ids[1]);
            EXPECT_EQ(pane(), bar->Button(ids[1])->toolTip().toStdString());
            emit bar->Hovered(0);
            EXPECT_EQ(pane(), "a refusal");
        }
        QCursor::setPos(pointer);
    });
}
// A button's help goes once the pointer is off the buttons, though the button
// never had its leave: a menu item chosen where it lies over a button hands the
// button the enter, and the leave goes to the closed menu. The pointer entering
// another part of the window, or the status line's next refresh (a new phase),
// gives the pane back to the status line; with the pointer still on the button
// its help stays.
TEST_F(GameWindow, AButtonsHelpGoesOnceThePointerIsOffTheButtons)
{
    Run({}, [](MainWindow& window) {
        XCDrawnToolBar* bar = window.ToolBar();
        ASSERT_NE(bar, nullptr);
        unsigned id = 0;
        for (int i = 0; i < bar->Count() && id == 0; ++i)
            if (bar->Button(bar->ItemId(i)) != nullptr)
                id = bar->ItemId(i);
        XCDrawnButton* button = bar->Button(id);
        ASSERT_NE(button, nullptr);
        const QPoint pointer = QCursor::pos();
        const QPoint on_button = button->mapToGlobal(button->rect().center());
        QWidget* map = window.View().viewport();
        const QPoint on_map = map->mapToGlobal(map->rect().center());
        auto pane = [&] { return window.StatusBar().Text(0); };
        const QString line = window.StatusLine();
        const QString tip = button->toolTip();
        ASSERT_FALSE(line.isEmpty());
        ASSERT_NE(tip, line);
        const struct {
            const char* name;
            std::function<void()> then;
        } cases[] = {
            {"the pointer enters the map",
             [&] {
                 QEvent enter(QEvent::Enter);
                 QCoreApplication::sendEvent(map, &enter);
             }},
            {"the status line is refreshed", [&] { window.ShowStatus(); }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QCursor::setPos(on_button);
            emit bar->Hovered(id);
            EXPECT_EQ(pane(), tip);
            c.then();
            EXPECT_EQ(pane(), tip) << "the pointer is still on the button";
            QCursor::setPos(on_map);
            c.then();
            EXPECT_EQ(pane(), line);
        }
        QCursor::setPos(pointer);
    });
}
// A toolbar text names the key that its command's menu item shows, or none.
TEST_F(GameWindow, AToolbarTextNamesTheKeyOfItsMenuItemOrNone)
{
    Run({}, [](MainWindow& window) {
        std::vector<MenuEntry> entries;
        window.MenuEntries(entries);
        int checked = 0;
        for (const MenuEntry& entry : entries) {
            const char* tip = ToolBarSets::CommandText(static_cast<unsigned>(entry.id));
            if (tip == nullptr || entry.text == nullptr)
                continue;
            const std::string menu = entry.text;
            const size_t tab = menu.find('\t');
            const std::string key = tab == std::string::npos ? "" : menu.substr(tab + 1);
            const std::string text = tip;
            const size_t open = text.rfind(" (");
            const std::string named = open == std::string::npos || text.back() != ')'
                                          ? ""
                                          : text.substr(open + 2, text.size() - open - 3);
            EXPECT_EQ(named, key) << "\"" << text << "\" for the menu item \"" << menu << "\"";
            ++checked;
        }
        EXPECT_GT(checked, 40);
    });
}
} // namespace
