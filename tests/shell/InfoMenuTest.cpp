// The Info menu in the game window: its commands with their dialogs and boxes, the
// picks of the kept dialogs moving the map while they are open, the fallen leaders,
// locations, objectives, strength and victory reports, and the golden lines of a
// battle saved after a few turns of self-play.
#include "GameWindowFixture.h"
#include "QtTestMain.h"

#include "../Golden.h"
#include "foundation/Startup.h"
#include "model/Fallen.h"
#include "model/Item.h"
#include "shell/HexListDialogs.h"
#include "shell/ReinfDialogs.h"
#include "shell/StatusMenu.h"
#include "shell/StrengthDialog.h"
#include "shell/TabbedList.h"
#include "shell/VictoryDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
using window_test::GameWindow;
namespace fs = std::filesystem;


// The path given to the window after "-o". It names the copy that SetUp places under the home
// folder's Saves.
constexpr const char* kDemoBattle = "Saves\\info demo.btl";

// Runs the game window on a copy of the demo battle with a FogGame engine. Each test can then hide
// one side through FogGame::s_fog.
class InfoMenu : public GameWindow
{
  protected:
    // Each step here depends on the one before it: first the base fixture, then the engine
    // factory, then the battle file.
    void SetUp() override
    {
        GameWindow::SetUp();
        // s_fog is static and outlives a test, so both sides are reset to no fog here. Tests that
        // turn fog on start from a known state.
        FogGame::s_fog[0] = FogGame::s_fog[1] = false;
        // Every window started from now on gets a FogGame engine. The factory that was installed
        // before is kept so TearDown can put it back.
        m_old_factory = ApplWindow::SetEngineFactory([] { return std::make_unique<FogGame>(); });
        const fs::path saves = fs::path(m_home.Path()) / "Saves";
        fs::create_directories(saves);
        // copy_file with no options reports an error if the target already exists, so each test
        // needs a fresh Saves folder under its home.
        fs::copy_file(fs::path(KDX_TEST_DATA) / "info" / "demo.btl", saves / "info demo.btl");
    }
    void TearDown() override
    {
        // The factory is restored before the base teardown, which undoes SetUp in reverse order.
        ApplWindow::SetEngineFactory(m_old_factory);
        GameWindow::TearDown();
    }
    void RunDemo(const std::function<void(MainWindow&)>& act)
    {
        // Run returns the window's exit code, and 0 is expected. Each test body lives inside act
        // and runs while the window is up.
        EXPECT_EQ(Run({"-o", kDemoBattle}, act), 0);
    }

    // The factory that was in place before SetUp, kept only for TearDown to restore.
    ApplWindow::EngineFactory m_old_factory;
};


// Clicks the centre of a row in the list's viewport. With twice set, it follows the click with a
// double click at the same point.
void Click(QListWidget& list, int row, bool twice = false)
{
    QCoreApplication::processEvents(); // the list lays its lines out
    // The row's rect is in viewport coordinates, which is why the events go to list.viewport() and
    // not to the list itself.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    // A double click is a click followed by the second press.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// The dialog's picture over the window behind it, for the screenshots folder.
void Shoot(MainWindow& window, QDialog& dialog, const char* name)
{
    // Screenshots are taken only when this variable names a folder. Otherwise the function returns
    // at once and writes nothing.
    const char* folder = std::getenv("KDX_WINDOW_SHOTS");
    if (folder == nullptr)
        return;
    // Pending events are processed so both grabs show the widgets after layout.
    QCoreApplication::processEvents();
    QPixmap picture = window.grab();
    const QPixmap shown = dialog.grab();
    QPainter painter(&picture);
    // Centres the dialog over the window. For example, a 1280x800 window and a 400x300 dialog give
    // (440, 250).
    const QPoint at((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2);
    // Filling a rect one pixel larger on every side, before the dialog is drawn over it, leaves a
    // one-pixel black border.
    painter.fillRect(QRect(at, shown.size()).adjusted(-1, -1, 1, 1), Qt::black);
    painter.drawPixmap(at, shown);
    painter.end();
    // Saves the image as info-menu-<name>.png in that folder. A failed save fails the test.
    EXPECT_TRUE(picture.save(QString("%1/info-menu-%2.png").arg(folder, name)));
}

// Ends every line with a newline, including the last, so an empty list gives an empty string. The
// golden report depends on this exact layout.
std::string Joined(const QStringList& lines)
{
    std::string text;
    for (const QString& line : lines)
        text += line.toStdString() + "\n";
    return text;
}

// Opens each report in turn, appends its lines to one text under a heading, and compares the whole
// text with the golden file. Each callback is registered before the command that opens its dialog.
TEST_F(InfoMenu, TheDemoBattlesReportsAsTheGoldenLines)
{
    RunDemo([](MainWindow& window) {
        // A fixed window size gives the screenshots a fixed size.
        window.resize(1280, 800);
        std::ostringstream report;
        TestPrompts().ScriptDialog("StrengthDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<StrengthDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Strength Dialog");
            report << "== Strength: Union\n" << Joined(dialog.List(0).Lines());
            report << "== Strength: Rebel\n" << Joined(dialog.List(1).Lines());
            Shoot(window, dialog, "strength");
            return 1;
        });
        // The script above is in place before this command opens the strength dialog.
        window.TriggerCommand(601);
        TestPrompts().ScriptDialog("ObjectiveDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<ObjectiveDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Objectives Dialog");
            report << "== Objectives\n" << Joined(dialog.List().Lines());
            Shoot(window, dialog, "objectives");
            return 1;
        });
        window.TriggerCommand(602);
        TestPrompts().ScriptDialog("SourceDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<SourceDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Supply Source Dialog");
            report << "== Supply sources\n" << Joined(dialog.List().Lines());
            return 1;
        });
        window.TriggerCommand(603);
        TestPrompts().ScriptDialog("CasualtyDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<CasualtyDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Leader Casualty Dialog");
            report << "== Leader casualties: Union\n" << Joined(dialog.List(0).Lines());
            report << "== Leader casualties: Confederate\n" << Joined(dialog.List(1).Lines());
            Shoot(window, dialog, "casualties");
            return 1;
        });
        window.TriggerCommand(604);
        TestPrompts().ScriptDialog("LocationDialog", [&](QDialog& shown) {
            auto& dialog = dynamic_cast<LocationDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Location Dialog");
            report << "== Locations\n" << Joined(dialog.List().Lines());
            return 1;
        });
        window.TriggerCommand(607);
        // With rule bit 0x10 the victory report opens under the "VictoryLeader" template,
        // otherwise under "VictoryDialog". Both are cast to VictoryDialog below.
        const bool leaders = window.Engine().HasRule(0x10);
        const char* victory = leaders ? "VictoryLeader" : "VictoryDialog";
        TestPrompts().ScriptDialog(victory, [&](QDialog& shown) {
            auto& dialog = dynamic_cast<VictoryDialog&>(shown);
            EXPECT_EQ(dialog.windowTitle(), "Victory Dialog");
            report << "== Victory (" << victory << ")\n";
            // Only ids whose field exists in the shown template are written, so one list serves
            // both templates.
            for (int id : {101, 102, 104, 105, 106, 1106, 1107, 107, 108, 109, 110, 1110, 1111, 111, 113, 114,
                           115, 1115, 1116, 116, 117, 118, 119, 1119, 1120, 120, 122, 123, 124, 125, 126, 127})
                if (dialog.Field(id) != nullptr)
                    report << id << " " << dialog.FieldText(id).toStdString() << "\n";
            Shoot(window, dialog, "victory");
            return 1;
        });
        window.TriggerCommand(606);
        // Checks that each command opened exactly one modal dialog, in the order they were
        // triggered.
        EXPECT_EQ(TestPrompts().ModalDialogs(),
                  (std::vector<std::string>{"StrengthDialog", "ObjectiveDialog", "SourceDialog", "CasualtyDialog",
                                            "LocationDialog", victory}));

        const std::string golden = std::string(KDX_TEST_DATA) + "/info/demo_reports.txt";
        EXPECT_MATCHES_GOLDEN(report.str(), golden);
    });
}

// A pick in the kept objective and supply-source dialogs moves the map at once. The objective
// dialog keeps its last pick after it closes.
TEST_F(InfoMenu, KeptDialogsMoveTheMapAtEachPickAndKeepTheLastPick)
{
    RunDemo([](MainWindow& window) {
        MapView& view = window.View();
        const HexCoor start = view.CurrentHex();
        ObjectiveDialog& objectives = *window.Objectives();
        // Before the first opening nothing is picked, which reads as (-1, -1).
        EXPECT_EQ(objectives.SelectedHex(), HexCoor(-1, -1));
        int shown = 0;
        TestPrompts().ScriptDialog("ObjectiveDialog", [&](QDialog&) {
            ++shown;
            TabbedList& list = objectives.List();
            EXPECT_EQ(list.TabStop(), 16);
            EXPECT_EQ(view.CurrentHex(), start) << "filling the list picks nothing";
            EXPECT_GE(list.count(), 2);
            // The EXPECT above already flags a short list. Returning here keeps Hexes()[1] from
            // being read past its end.
            if (list.count() < 2)
                return 0;
            Click(list, 1);
            EXPECT_EQ(view.CurrentHex(), objectives.Hexes()[1]);
            list.setFocus();
            // Moving the current row with the keyboard moves the map too, here back to the first
            // objective.
            Press(&list, Qt::Key_Up);
            EXPECT_EQ(view.CurrentHex(), objectives.Hexes()[0]);
            // Escape ends the dialog, yet the pick of row 0 is expected to survive it below.
            Press(&list, Qt::Key_Escape);
            return 0;
        });
        window.TriggerCommand(602);
        EXPECT_EQ(shown, 1);
        // at(0) rather than [] throws on an empty list instead of reading past it.
        const HexCoor first = objectives.Hexes().at(0);
        EXPECT_EQ(objectives.SelectedHex(), first) << "the last pick stays";
        // Objectives are listed column by column, top to bottom within a column.
        const std::vector<HexCoor>& hexes = objectives.Hexes();
        // Each hex must come after the previous one, ordered by column and then by row.
        for (size_t i = 1; i < hexes.size(); ++i)
            EXPECT_TRUE(hexes[i - 1].column < hexes[i].column ||
                        (hexes[i - 1].column == hexes[i].column && hexes[i - 1].row < hexes[i].row));

        // A double click picks and ends the dialog as OK does.
        TestPrompts().ScriptDialog("SourceDialog", [&](QDialog& dialog) {
            SourceDialog& sources = *window.Sources();
            EXPECT_EQ(sources.List().TabStop(), 32);
            EXPECT_GE(sources.List().count(), 1);
            if (sources.List().count() < 1)
                return 0;
            // The last row is double clicked, so the dialog must already be accepted and hidden
            // before the callback returns.
            const int last = sources.List().count() - 1;
            Click(sources.List(), last, true);
            EXPECT_EQ(view.CurrentHex(), sources.Hexes()[static_cast<size_t>(last)]);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        });
        window.TriggerCommand(603);
    });
}

// Records whose hex is (-1, -1) are left out of the lists. Each line still maps to its own record,
// so a click moves the map to the right hex.
TEST_F(InfoMenu, FallenLeadersWithoutAHexAreNeitherListedNorPicked)
{
    RunDemo([](MainWindow& window) {
        GameEngine& engine = window.Engine();
        // Clears rule bit 0x10 so the lines carry no points, as the first expectations need.
        engine.SetOptions(engine.Rules() & ~0x10);
        List<Item*> leaders[2];
        engine.Ob().CollectLeaders(0, leaders[0]);
        engine.Ob().CollectLeaders(1, leaders[1]);
        // The records below use three Union leaders and one Rebel leader.
        ASSERT_GE(leaders[0].Length(), 3);
        ASSERT_GE(leaders[1].Length(), 1);
        auto leader = [&](int side, int n) { return Counter(leaders[side].GetAt(n)->data); };
        List<Fallen>& fallen = engine.FallenLeaders();
        // Four records: the first, which has no hex, should vanish. The north list then shows only
        // the second and fourth, prefixed with their kind's letter.
        fallen.Clear();
        fallen.Add(Fallen(leader(0, 0), HexCoor(-1, -1), kLeaderKilled, false));
        fallen.Add(Fallen(leader(0, 1), HexCoor(3, 4), kLeaderWounded, false));
        fallen.Add(Fallen(leader(1, 0), HexCoor(5, 6), kLeaderCaptured, false));
        fallen.Add(Fallen(leader(0, 2), HexCoor(7, 8), kLeaderKilled, false));
        MapView& view = window.View();
        CasualtyDialog& dialog = *window.Casualties();
        TestPrompts().ScriptDialog("CasualtyDialog", [&](QDialog&) {
            TabbedList& north = dialog.List(0);
            TabbedList& south = dialog.List(1);
            EXPECT_EQ(north.Lines(), QStringList({QString("W-") + leader(0, 1).Name(),
                                                  QString("K-") + leader(0, 2).Name()}));
            EXPECT_EQ(south.Lines(), QStringList({QString("C-") + leader(1, 0).Name()}));
            Click(north, 1);
            // North row 1 is the fourth record, at (7, 8). The first record is skipped and the
            // third belongs to the south list.
            EXPECT_EQ(view.CurrentHex(), HexCoor(7, 8)) << "the line's own record, the one without a hex skipped";
            EXPECT_EQ(view.MapText(), TextString("KILLED"));
            EXPECT_EQ(view.MapTextHex(), HexCoor(7, 8));
            Click(south, 0);
            EXPECT_EQ(view.CurrentHex(), HexCoor(5, 6));
            EXPECT_EQ(view.MapText(), TextString("CAPTURED"));
            // Picking in one list clears both the selection and the current row of the other.
            EXPECT_TRUE(north.selectedItems().isEmpty()) << "a pick clears the other list";
            EXPECT_EQ(north.currentRow(), -1);
            Click(north, 0);
            EXPECT_EQ(view.CurrentHex(), HexCoor(3, 4));
            EXPECT_EQ(view.MapText(), TextString("WOUNDED"));
            EXPECT_TRUE(south.selectedItems().isEmpty());
            // Enter in a list is OK.
            Press(&north, Qt::Key_Return);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        });
        window.TriggerCommand(604);
        // The last pick was north row 0, the wounded leader, and its kind stays after the dialog
        // closes.
        EXPECT_EQ(dialog.SelectedKind(), kLeaderWounded);

        // With the leader-casualty rule the points stand in brackets.
        engine.SetOptions(engine.Rules() | 0x10);
        // The second record added, which is the wounded leader at (3, 4).
        const Fallen& wounded = fallen.Head()->next->data;
        TestPrompts().ScriptDialog("CasualtyDialog", [&](QDialog&) {
            // With the rule set, the first north line reads "W (<points>VP)-Name", the points
            // coming from LeaderPoints.
            EXPECT_EQ(dialog.List(0).item(0)->text().toStdString(),
                      "W (" + std::to_string(engine.LeaderPoints(wounded)) + "VP)-" + leader(0, 1).Name());
            return 1;
        });
        window.TriggerCommand(604);
    });
}

// Listed label coordinates are cut toward zero. A pick off the map goes to the nearest map hex.
// The labels are shown while the dialog is open and hidden after it, whatever they were before.
TEST_F(InfoMenu, LocationsCutTheirCoordinatesAndShowTheLabelsOnlyWhileOpen)
{
    RunDemo([](MainWindow& window) {
        GameEngine& engine = window.Engine();
        List<MapLabel>& labels = engine.Labels();
        labels.Clear();
        labels.Add(MapLabel(2.5, 2.5, 0, 0, "Hidden Ford", 0));
        labels.Add(MapLabel(12.7, 3.2, 2, 1, "Signal Hill", 0));
        // Lies past the map's right edge and above its top. It is listed as (width + 4, -3)
        // because -3.5 is cut to -3, and picking it moves the map to (width - 1, 0).
        labels.Add(MapLabel(engine.Width() + 4.5, -3.5, 1, 0, "Far Away", 0));
        MapView& view = window.View();
        LocationDialog& dialog = *window.Locations();
        // Runs once with the labels hidden and once with them shown beforehand. Both runs expect
        // them shown inside the dialog and hidden after it.
        for (bool before : {false, true}) {
            view.ShowLabels(before, false);
            TestPrompts().ScriptDialog("LocationDialog", [&](QDialog&) {
                // Labels must be on while the dialog is open, whatever they were before.
                EXPECT_TRUE(view.LabelsShown());
                TabbedList& list = dialog.List();
                // "Hidden Ford" is expected not to appear.
                EXPECT_EQ(list.Lines(),
                          QStringList({"Signal Hill (12, 3)", QString("Far Away (%1, -3)").arg(engine.Width() + 4)}));
                Click(list, 0);
                EXPECT_EQ(view.CurrentHex(), HexCoor(12, 3));
                Click(list, 1);
                EXPECT_EQ(view.CurrentHex(), HexCoor(engine.Width() - 1, 0)) << "the nearest hex on the map";
                return 1;
            });
            window.TriggerCommand(607);
            // Labels are off after the dialog even when they were on before it.
            EXPECT_FALSE(view.LabelsShown()) << before;
        }
    });
}

TEST_F(InfoMenu, ExitObjectivesAndFogOfWar)
{
    RunDemo([](MainWindow& window) {
        GameEngine& engine = window.Engine();
        // Column 0 holds no objective of the demo: an exit objective of the Rebels there.
        for (int y = 0; y < engine.Height(); ++y)
            ASSERT_EQ(engine.ObjectiveAt(0, y).holder, kNoObjective);
        Objective& exit = engine.ObjectiveAt(0, 4);
        // Holder 1 is the side the line names "Rebel".
        exit.holder = 1;
        exit.fixed[0] = exit.fixed[1] = -1;
        // The extreme fog-of-war rule is cleared, so only FogGame::s_fog decides what shows.
        engine.SetOptions(engine.Rules() & ~kRuleExtremeFogOfWar);
        for (bool fog : {false, true}) {
            FogGame::s_fog[1] = fog;
            TestPrompts().ScriptDialog("ObjectiveDialog", [&](QDialog&) {
                // The line must match character for character, including its tabs and trailing
                // spaces.
                EXPECT_EQ(window.Objectives()->List().item(0)->text(),
                          fog ? "Rebel\t( 0, 4) \tvalue = ?? X " : "Rebel\t( 0, 4) \tvalue = 0 X ");
                return 1;
            });
            window.TriggerCommand(602);
        }
    });
}

// For each side in turn, that side alone is under fog. Its strength list must be empty while the
// other side's list has lines.
TEST_F(InfoMenu, ASideUnderFogOfWarHasNoStrengthLines)
{
    RunDemo([](MainWindow& window) {
        for (int side : {0, 1}) {
            FogGame::s_fog[side] = true;
            FogGame::s_fog[1 - side] = false;
            TestPrompts().ScriptDialog("StrengthDialog", [&](QDialog& shown) {
                auto& dialog = dynamic_cast<StrengthDialog&>(shown);
                EXPECT_EQ(dialog.List(side).count(), 0);
                EXPECT_GT(dialog.List(1 - side).count(), 0);
                // Escape closes the dialog, so the callback's 0 matches a cancelled dialog.
                Press(&dialog, Qt::Key_Escape);
                return 0;
            });
            window.TriggerCommand(601);
        }
    });
}

// Checks which fields each victory template holds and that its size is fixed. With the unattended
// flag set, the command prints the battle's base name instead of opening a dialog.
TEST_F(InfoMenu, VictoryTemplateFollowsTheLeaderRuleAndTheTestRunPrintsTheBaseName)
{
    RunDemo([](MainWindow& window) {
        GameEngine& engine = window.Engine();
        for (bool leaders : {false, true}) {
            engine.SetOptions(leaders ? engine.Rules() | 0x10 : engine.Rules() & ~0x10);
            // The record is cleared first, so each run sees only the dialog it opened.
            TestPrompts().ForgetModalDialogs();
            TestPrompts().ScriptDialog(leaders ? "VictoryLeader" : "VictoryDialog", [&](QDialog& shown) {
                auto& dialog = dynamic_cast<VictoryDialog&>(shown);
                // These ids exist only under the leader template.
                for (int id : {107, 111, 116, 120})
                    EXPECT_EQ(dialog.Field(id) != nullptr, leaders) << id;
                // These ids exist under both templates.
                for (int id : {101, 102, 104, 108, 1106, 1120, 122, 125, 126, 127})
                    EXPECT_NE(dialog.Field(id), nullptr) << id;
                // Equal minimum and maximum sizes mean the dialog cannot be resized.
                EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed size";
                return 1;
            });
            window.TriggerCommand(606);
            EXPECT_EQ(TestPrompts().ModalDialogs(),
                      std::vector<std::string>{leaders ? "VictoryLeader" : "VictoryDialog"});
        }

        TestPrompts().ForgetModalDialogs();
        // The old flag is kept and restored after the capture, so later code sees it unchanged.
        const bool unattended = _unattended_test;
        _unattended_test = true;
        testing::internal::CaptureStdout();
        window.TriggerCommand(606);
        const std::string printed = testing::internal::GetCapturedStdout();
        _unattended_test = unattended;
        // Stdout must hold exactly the base name and one newline, and no dialog may be recorded.
        EXPECT_EQ(printed, std::string(_battle_base_name.Text()) + "\n");
        EXPECT_TRUE(TestPrompts().ModalDialogs().empty());
    });
}

// Every Info dialog raises the edge-scroll pause while it is open and drops it to 0 when it
// closes. The music and weather commands each show one box.
TEST_F(InfoMenu, BoxesAndTheAutoScrollPause)
{
    RunDemo([](MainWindow& window) {
        const int old_type = _scrolling_type.load();
        // Edge scrolling is set and the pause counter starts at 0, so any nonzero value seen
        // inside a dialog comes from the dialog.
        _scrolling_type = SCROLL_WINDOW_EDGE;
        _pause_auto_scrollX = 0;
        const std::pair<int, const char*> dialogs[] = {{601, "StrengthDialog"}, {602, "ObjectiveDialog"},
                                                       {603, "SourceDialog"},   {604, "CasualtyDialog"},
                                                       {606, "VictoryDialog"},  {607, "LocationDialog"}};
        // Rule bit 0x10 is cleared so command 606 opens "VictoryDialog", the name scripted in the
        // table.
        window.Engine().SetOptions(window.Engine().Rules() & ~0x10);
        for (const auto& [id, name] : dialogs) {
            bool paused = false;
            TestPrompts().ScriptDialog(name, [&](QDialog&) {
                paused = _pause_auto_scrollX != 0;
                return 1;
            });
            window.TriggerCommand(id);
            EXPECT_TRUE(paused) << name;
            EXPECT_EQ(_pause_auto_scrollX, 0) << name;
        }
        // The old scrolling type is put back before the box checks.
        _scrolling_type = old_type;

        TestPrompts().Clear();
        // Clear empties the record, then one OK answer is queued for each of the two boxes.
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDOK);
        window.TriggerCommand(608);
        window.TriggerCommand(609);
        ASSERT_EQ(TestPrompts().Boxes().size(), 2u);
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Background Music");
        EXPECT_EQ(TestPrompts().Boxes()[0].text, StatusMenu::MusicText(window.MusicTrack()));
        EXPECT_EQ(TestPrompts().Boxes()[1].caption, "Weather Forecast");
        EXPECT_EQ(TestPrompts().Boxes()[1].text, window.WeatherText());
        // rfind at position 0 tests only whether the text starts with the prefix.
        EXPECT_EQ(TestPrompts().Boxes()[1].text.rfind("Current Weather: ", 0), 0u);
    });
}

// One leader of each side is put on the exited list. Alt+R lists both without fog and only the
// Union one while side 1 is under fog.
TEST_F(InfoMenu, RemovedUnitsListsTheUnitsThatLeftTheMapOfSidesNotUnderFogOfWar)
{
    RunDemo([](MainWindow& window) {
        GameEngine& engine = window.Engine();
        List<Item*> leaders[2];
        engine.Ob().CollectLeaders(0, leaders[0]);
        engine.Ob().CollectLeaders(1, leaders[1]);
        ASSERT_FALSE(leaders[0].IsEmpty());
        ASSERT_FALSE(leaders[1].IsEmpty());
        // Clearing the list first makes the expected counts exactly 2 and 1.
        engine.Exited().Clear();
        engine.Exited().Add(Counter(leaders[0].Head()->data));
        engine.Exited().Add(Counter(leaders[1].Head()->data));
        for (bool fog : {false, true}) {
            FogGame::s_fog[1] = fog;
            int listed = -1;
            TestPrompts().ScriptDialog("UnitListDialog", [&](QDialog& shown) {
                listed = dynamic_cast<UnitListDialog&>(shown).Counters().CounterCount();
                return 1;
            });
            // The record is cleared so only this key press's dialog is counted.
            TestPrompts().ForgetModalDialogs();
            QTest::keyClick(window.View().viewport(), Qt::Key_R, Qt::AltModifier);
            EXPECT_EQ(TestPrompts().ModalDialogs(), std::vector<std::string>{"UnitListDialog"});
            // Fog on side 1 leaves only side 0's exited unit in the list.
            EXPECT_EQ(listed, fog ? 1 : 2);
        }
    });
}

// Each Alt key opens its dialog or box in the order pressed. This is checked through the recorded
// dialog names and box captions.
TEST_F(InfoMenu, EachAltKeyRunsItsCommand)
{
    RunDemo([](MainWindow& window) {
        // With rule bit 0x10 cleared, Alt+Y opens "VictoryDialog".
        window.Engine().SetOptions(window.Engine().Rules() & ~0x10);
        for (Qt::Key key : {Qt::Key_G, Qt::Key_O, Qt::Key_P, Qt::Key_C, Qt::Key_Y, Qt::Key_L})
            QTest::keyClick(window.View().viewport(), key, Qt::AltModifier);
        EXPECT_EQ(TestPrompts().ModalDialogs(),
                  (std::vector<std::string>{"StrengthDialog", "ObjectiveDialog", "SourceDialog", "CasualtyDialog",
                                            "VictoryDialog", "LocationDialog"}));
        // One OK answer is queued for each box, shown by Alt+M and Alt+W.
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDOK);
        QTest::keyClick(window.View().viewport(), Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(window.View().viewport(), Qt::Key_W, Qt::AltModifier);
        ASSERT_EQ(TestPrompts().Boxes().size(), 2u);
        EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Background Music");
        EXPECT_EQ(TestPrompts().Boxes()[1].caption, "Weather Forecast");
    });
}

TEST(InfoMusic, TheTrackNameLessItsWaveExtension)
{
    // Only a ".wav" ending is cut, in any letter case; other endings and names with no extension
    // stay whole. An empty track gives the no-music text.
    const std::pair<const char*, const char*> cases[] = {
        {"", "No background music is playing"},
        {"march.wav", "Background music playing is: march"},
        {"Camp Song.WAV", "Background music playing is: Camp Song"},
        {"abc", "Background music playing is: abc"},
        {"tune.mp3", "Background music playing is: tune.mp3"},
    };
    for (const auto& [track, text] : cases)
        EXPECT_EQ(StatusMenu::MusicText(track), text) << track;
}
} // namespace
