// Fire from the window: direct fire with and without the target choice, the line of
// sight refusal, auto fire, the guns dialog with its battery fire, and the Melee
// menu with the drop melee.
#include "CommandWindow.h"

#include "model/Counter.h"
#include "model/Item.h"
#include "shell/ArtDialog.h"
#include "shell/TargetDialog.h"

#include <QImage>
#include <QListWidget>
#include <QTest>

#include <functional>

namespace
{
using commands_test::CommandTest;

class FireCommandsTest : public CommandTest
{
  protected:
    // The battery at (5, 8) facing the rifles at (5, 4), on-map results.
    void Battery()
    {
        Put(5, 8, ob_.battery, Direction::Up);
        Put(5, 4, ob_.rifles, Direction::Down);
        E().SetOnMapReports(true);
    }
    std::string MapText() const { return window_->View().MapText().Text(); }
};

TEST_F(FireCommandsTest, DirectFireAtOneTargetShowsTheReportOnTheMap)
{
    Battery();
    Select({5, 8}, {0});
    W().FireAtDrop({5, 4});
    EXPECT_TRUE(TestPrompts().ModalDialogs().empty());
    EXPECT_TRUE(W().IsChanged());
    EXPECT_FALSE(MapText().empty()) << Status();
    ExpectGolden("fire-direct");
}

TEST_F(FireCommandsTest, SeveralTargetsAskForTheTarget)
{
    Battery();
    Put(5, 4, ob_.enemyGeneral, Direction::Down);
    Put(5, 4, ob_.enemyBattery, Direction::Down);
    Select({5, 8}, {0});
    std::vector<QString> rows;
    TestPrompts().ScriptDialog("TargetDialog", [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("901");
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text());
        list->setCurrentRow(1);
        // A Ctrl+click that empties the selection brings the row back.
        list->clearSelection();
        EXPECT_EQ(list->selectedItems().size(), 1);
        return int(QDialog::Accepted);
    });
    W().FireAtDrop({5, 4});
    EXPECT_EQ(rows, (std::vector<QString>{"1st Rifles", "Battery Z"}));
    ExpectGolden("fire-chosen-target");
}

TEST_F(FireCommandsTest, TargetRowsOfGunsWithoutCrewAndOfUnitsShortOfAmmunitionAreGreyed)
{
    // The enemy holds a hex with the side's own overrun battery in it.
    Put(5, 4, ob_.rifles, Direction::Down);
    Put(5, 4, ob_.battery, Direction::Down, kUncrewed);
    Put(5, 4, ob_.enemyBattery, Direction::Down, kLowAmmo);
    Put(5, 4, ob_.rifles, Direction::Down, kNoAmmo);
    TargetDialog dialog(E(), nullptr, window_.get());
    const int selection[1] = {1};
    dialog.SetTarget({5, 8}, {5, 4}, selection, 1);
    dialog.OpenForScript();
    ASSERT_EQ(dialog.List()->count(), 4);
    const struct {
        bool enemy_fog;
        std::vector<bool> greyed;
    } cases[] = {
        {false, {false, true, true, true}},
        // Fog of war hides the enemy's ammunition, not a gun without its crew.
        {true, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        battle_->fog[1] = c.enemy_fog;
        std::vector<bool> greyed;
        for (int row = 0; row < dialog.List()->count(); ++row)
            greyed.push_back(dialog.List()->IsGreyed(row));
        EXPECT_EQ(greyed, c.greyed) << "fog " << c.enemy_fog;
    }
}

// The enemy's hex (5, 4) holds its rifles, the side's overrun battery and its own
// abandoned one; the foot at (5, 6) fire. Both guns are greyed and refused: the
// side's own is never fired at, and rifles cannot hurt a gun without its crew.
TEST_F(FireCommandsTest, AGunWithoutItsCrewIsGreyedAndChoosingItFiresNothing)
{
    Put(5, 4, ob_.rifles, Direction::Down);
    Put(5, 4, ob_.battery, Direction::Down, kUncrewed | kOverrun);
    Put(5, 4, ob_.enemyBattery, Direction::Down, kUncrewed | kOverrun);
    Put(5, 6, ob_.foot1, Direction::Up);
    E().SetOnMapReports(true);
    const struct {
        int row;
        const char* refusal;
    } cases[] = {
        {1, "Cannot fire against own units"},
        {2, "Only gun units may fire at uncrewed guns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        Select({5, 6}, {0});
        W().SetChanged(false);
        const std::string before = Battle();
        int darkest[3] = {255, 255, 255};
        TestPrompts().ScriptDialog("TargetDialog", [&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>("901");
            list->setCurrentRow(c.row);
            // The rows as drawn: black text, and grey for the two guns.
            const QImage shot = list->grab().toImage();
            for (int row = 0; row < 3; ++row) {
                const QRect r = list->visualItemRect(list->item(row)).adjusted(32, 1, -1, -1);
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        darkest[row] = std::min(darkest[row], qGray(shot.pixel(x, y)));
            }
            return int(QDialog::Accepted);
        });
        W().FireAtDrop({5, 4});
        EXPECT_EQ(Status(), c.refusal);
        EXPECT_EQ(Battle(), before);
        EXPECT_EQ(darkest[0], 0);
        EXPECT_GE(darkest[c.row == 1 ? 2 : 1], 100);
        EXPECT_LT(darkest[c.row == 1 ? 2 : 1], 200); // a text is there
    }
    // The rifles are fired at.
    TestPrompts().ScriptDialog("TargetDialog", [](QDialog&) { return int(QDialog::Accepted); });
    W().FireAtDrop({5, 4});
    EXPECT_TRUE(E().Stack(5, 6).Head()->data.HasFlags(kFired)) << Status();
}

// The drop (and Ctrl+right click, which drops), Auto Fire and the guns dialog at a
// hex of the side's own: nothing is fired and nothing marked changed.
TEST_F(FireCommandsTest, EveryFireCommandRefusesTheSidesOwnHex)
{
    Battery();
    Put(5, 6, ob_.foot1, Direction::Up);
    E().UpdateAll();
    const std::string own = "Cannot fire against own units";
    const struct {
        const char* path;
        std::function<void()> fire;
        std::string refusal;
    } cases[] = {
        {"drop",
         [&] {
             Select({5, 8}, {0});
             W().FireAtDrop({5, 6});
         },
         own},
        {"auto fire", [&] { W().AutoFire({5, 6}); }, "No units can fire on specified hex"},
        {"guns dialog",
         [&] {
             W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
             // Greyed (its only targets are behind its own unit), chosen by the player.
             W().Guns()->List()->setCurrentRow(0);
             HexCoor hex;
             int position = 0;
             ASSERT_TRUE(W().SelectedBattery(hex, position));
             W().FireBattery(hex, position, {5, 6});
         },
         own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = Battle();
        c.fire();
        EXPECT_EQ(Status(), c.refusal);
        EXPECT_EQ(Battle(), before);
        EXPECT_FALSE(W().IsChanged());
        EXPECT_TRUE(TestPrompts().ModalDialogs().empty());
    }
}

TEST_F(FireCommandsTest, CancelledTargetChoiceFiresNothingAndRefillsTheGuns)
{
    Battery();
    Put(5, 4, ob_.enemyBattery, Direction::Down);
    Select({5, 8}, {0});
    const std::string before = Battle();
    int selection[1] = {1};
    TestPrompts().ScriptDialog("TargetDialog", [](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_TRUE(W().FireDir(selection, 1, {5, 8}, {5, 4}));
    EXPECT_EQ(Battle(), before);
    // A cancelled choice still counts as a change.
    EXPECT_TRUE(W().IsChanged());
}

TEST_F(FireCommandsTest, LineOfSightRefusalRedrawsTheBlockingHex)
{
    Battery();
    E().SetTerrain(5, 6, TerrainForest);
    E().SetLevel(5, 6, 4);
    Select({5, 8}, {0});
    const std::string before = Battle();
    W().FireAtDrop({5, 4});
    EXPECT_EQ(Battle(), before);
    EXPECT_FALSE(W().IsChanged());
    EXPECT_EQ(beeps_, 1) << Status();
    const HexCoor blocking = E().BlockingHex();
    ASSERT_NE(blocking, HexCoor(-1, -1)) << Status();
    const int x = W().View().HexX(blocking.column, blocking.row);
    const int y = W().View().HexY(blocking.column, blocking.row);
    bool redrawn = false;
    for (const QRect& r : redraws_)
        redrawn = redrawn || r.contains(x, y);
    EXPECT_TRUE(redrawn);
}

TEST_F(FireCommandsTest, ShownFirerIsTheLastGunElseTheLastUnitElseTheFirstEntry)
{
    Put(5, 8, ob_.colonel);
    Put(5, 8, ob_.wagon);
    Put(5, 8, ob_.foot1);
    Put(5, 8, ob_.battery);
    Put(5, 8, ob_.foot2);
    const struct {
        std::vector<int> selection;
        int shown;
    } cases[] = {
        {{1, 2}, 1},       // leaders and wagons only: the first entry
        {{2, 3, 5}, 5},    // no gun: the last unit
        {{4, 3, 5, 1}, 4}, // the gun
    };
    for (const auto& c : cases)
        EXPECT_EQ(W().ShownFirer({5, 8}, c.selection.data(), int(c.selection.size())), c.shown);
}

TEST_F(FireCommandsTest, AutoFireAsksAndFiresOnOk)
{
    Battery();
    Select({0, 0}, {});
    TestPrompts().ExpectBox(IDCANCEL);
    const std::string before = Battle();
    W().AutoFire({5, 4});
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << Status();
    EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Auto Fire");
    EXPECT_EQ(W().View().CurrentHex(), HexCoor(5, 8));
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(Battle(), before);

    TestPrompts().ExpectBox(IDOK);
    W().AutoFire({5, 4});
    ExpectGolden("fire-direct");

    // Nothing can fire at an empty corner.
    W().AutoFire({0, 11});
    EXPECT_EQ(Status(), "No units can fire on specified hex");
}

// ---- the guns dialog ----

TEST_F(FireCommandsTest, GunsDialogListsBatteriesGreyedWithoutATarget)
{
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    EXPECT_EQ(Status(), "No guns units are available");
    EXPECT_FALSE(W().Guns()->isVisible());

    Battery();
    Put(0, 11, ob_.battery, Direction::Down); // far from any enemy
    E().UpdateAll();
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    ArtDialog& guns = *W().Guns();
    ASSERT_TRUE(guns.isVisible()) << Status();
    ASSERT_EQ(guns.List()->count(), 2);
    EXPECT_TRUE(guns.List()->item(0)->text().startsWith("Battery A"));
    EXPECT_TRUE(guns.List()->IsGreyed(0));
    EXPECT_FALSE(guns.List()->IsGreyed(1));
    EXPECT_FALSE(W().IsMoveMode());
    // The first row is greyed: nothing is selected or highlighted.
    EXPECT_TRUE(guns.List()->selectedItems().isEmpty());
    EXPECT_NE(W().View().HighlightMode(), 14);
    guns.List()->setCurrentRow(1);
    EXPECT_EQ(W().View().HighlightMode(), 14);
    EXPECT_EQ(W().View().BatteryHex(), HexCoor(5, 8));

    // Return closes it as OK: the highlight goes off and the move mode comes back.
    QTest::keyClick(guns.List(), Qt::Key_Return);
    EXPECT_FALSE(guns.isVisible());
    EXPECT_NE(W().View().HighlightMode(), 14);
    EXPECT_TRUE(W().IsMoveMode());
}

TEST_F(FireCommandsTest, BatteryFireDropsTheRowAndTheLastHidesTheDialog)
{
    Battery();
    E().UpdateAll();
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    HexCoor hex;
    int position = 0;
    ASSERT_TRUE(W().SelectedBattery(hex, position));
    W().FireBattery(hex, position, {5, 4});
    EXPECT_FALSE(W().Guns()->isVisible());
    EXPECT_FALSE(W().SelectedBattery(hex, position));
    EXPECT_TRUE(W().IsMoveMode());
    ExpectGolden("fire-direct");
}

// After a battery fires, the selection passes over the greyed batteries to the next
// that can fire; when none can, nothing stays selected and the move mode is back.
TEST_F(FireCommandsTest, BatteryFireSelectsTheNextBatteryThatCanFireElseNone)
{
    Battery();
    Put(5, 9, ob_.battery, Direction::Down); // facing away: greyed
    Put(6, 8, ob_.battery, Direction::Up);
    E().UpdateAll();
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    ArtDialog& guns = *W().Guns();
    ASSERT_EQ(guns.List()->count(), 3) << Status();
    ASSERT_EQ(
        (std::vector<bool>{guns.List()->IsGreyed(0), guns.List()->IsGreyed(1), guns.List()->IsGreyed(2)}),
        (std::vector<bool>{false, true, false}));
    HexCoor hex;
    int position = 0;
    for (const HexCoor firing : {HexCoor(5, 8), HexCoor(6, 8)}) {
        ASSERT_TRUE(W().SelectedBattery(hex, position));
        ASSERT_EQ(hex, firing);
        EXPECT_EQ(W().View().BatteryHex(), firing);
        W().FireBattery(hex, position, {5, 4});
        EXPECT_TRUE(E().Stack(firing.column, firing.row).Head()->data.HasFlags(kFired)) << Status();
    }
    // Only the greyed battery is left: listed, not selected.
    EXPECT_TRUE(guns.isVisible());
    EXPECT_EQ(guns.List()->count(), 1);
    EXPECT_FALSE(W().SelectedBattery(hex, position));
    EXPECT_NE(W().View().HighlightMode(), 14);
    EXPECT_TRUE(W().IsMoveMode());
}

// The list made again after a fire (reaction fire followed) passes over the greyed
// batteries too; a refill for another reason keeps the remembered row, but not
// the selection of a greyed battery standing in it now.
TEST_F(FireCommandsTest, ARefillAfterAFirePassesOverTheGreyedBatteries)
{
    Battery();
    Put(5, 9, ob_.battery, Direction::Down); // facing away: greyed
    Put(6, 8, ob_.battery, Direction::Up);
    E().UpdateAll();
    HexCoor hex;
    int position = 0;
    for (const bool after_fire : {false, true}) {
        W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
        ASSERT_TRUE(W().SelectedBattery(hex, position));
        ASSERT_EQ(hex, HexCoor(5, 8));
        // The battery that fired has left the list: (5, 9) now stands in its row.
        E().Stack(5, 8).Clear();
        EXPECT_TRUE(after_fire ? W().Guns()->RefillAfterFire() : W().Guns()->Refill());
        EXPECT_EQ(W().SelectedBattery(hex, position), after_fire) << after_fire;
        if (after_fire) {
            EXPECT_EQ(hex, HexCoor(6, 8));
        }
        Put(5, 8, ob_.battery, Direction::Up);
        E().UpdateAll();
        W().Guns()->OnOK();
    }
}

TEST_F(FireCommandsTest, AStaleBatteryRecordFiresNothing)
{
    Battery();
    Put(5, 9, ob_.battery, Direction::Up);
    E().UpdateAll();
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    W().Guns()->List()->setCurrentRow(0);
    HexCoor hex;
    int position = 0;
    ASSERT_TRUE(W().SelectedBattery(hex, position));
    ASSERT_EQ(hex, HexCoor(5, 8));
    // The battery is gone; another counter stands at its place.
    E().Stack(5, 8).Clear();
    Put(5, 8, ob_.foot1, Direction::Up);
    const std::string before = Battle();
    W().FireBattery(hex, position, {5, 4});
    EXPECT_EQ(Battle(), before);
    EXPECT_FALSE(W().IsChanged());
    // The list is made again: the battery left has its own unit before it, greyed
    // and so not selected.
    ASSERT_EQ(W().Guns()->List()->count(), 1);
    EXPECT_TRUE(W().Guns()->List()->IsGreyed(0));
    EXPECT_FALSE(W().SelectedBattery(hex, position));
}

TEST_F(FireCommandsTest, RefillOfAShorterListSelectsItsLastRow)
{
    Battery();
    Put(5, 9, ob_.battery, Direction::Up);
    E().UpdateAll();
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    W().Guns()->List()->setCurrentRow(1);
    E().Stack(5, 9).Clear();
    EXPECT_TRUE(W().Guns()->Refill());
    HexCoor hex;
    int position = 0;
    ASSERT_TRUE(W().SelectedBattery(hex, position));
    EXPECT_EQ(hex, HexCoor(5, 8));
    EXPECT_EQ(W().View().HighlightMode(), 14);
}

TEST_F(FireCommandsTest, GunsDialogOnlyInTheFirePhasesWhenPlayedByPhases)
{
    Battery();
    E().SetOptions(kDefaultRules | kRuleManualDefensiveFire);
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    EXPECT_EQ(Status(), "Guns dialog is only available in the fire phases");
    EXPECT_FALSE(W().Guns()->isVisible());
}

// ---- melee ----

TEST_F(FireCommandsTest, MeleeDropTest)
{
    Put(5, 5, ob_.foot1, Direction::Up);
    Put(5, 4, ob_.rifles, Direction::Down);
    Put(6, 5, ob_.foot2, Direction::Up);
    E().UpdateAll();
    const struct {
        HexCoor target;
        bool melee;
    } cases[] = {
        {{5, 4}, true},  // adjacent enemy
        {{5, 3}, false}, // not adjacent
        {{6, 5}, false}, // own units
        {{4, 5}, false}, // empty
    };
    for (const auto& c : cases)
        EXPECT_EQ(W().IsMeleeDrop(5, 5, c.target.column, c.target.row), c.melee)
            << c.target.column << c.target.row;
    // The pending melee's hex is a melee even when it looks empty; a far one never.
    E().defendingHex = HexCoor(4, 5);
    EXPECT_TRUE(W().IsMeleeDrop(5, 5, 4, 5));
    E().defendingHex = HexCoor(5, 2);
    EXPECT_FALSE(W().IsMeleeDrop(5, 5, 5, 2));
    E().defendingHex = HexCoor(-1, -1);
}

TEST_F(FireCommandsTest, DropMeleeWithOneUnitRefusedClearsTheMeleeItBegan)
{
    E().SetPhase(3); // the Melee Phase
    Put(5, 5, ob_.foot1, Direction::Up);
    Put(5, 5, ob_.foot2, Direction::Down); // not facing the enemy
    Put(5, 4, ob_.rifles, Direction::Down);
    Select({5, 5}, {0, 1});
    const std::string before = Battle();
    TestPrompts().ExpectBox(IDOK);
    W().DropMelee({5, 4});
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << Status();
    EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Melee Status");
    EXPECT_EQ(TestPrompts().Boxes()[0].text, "Cannot attack when not facing defending hex\n");
    EXPECT_EQ(E().defendingHex, HexCoor(-1, -1));
    EXPECT_FALSE(W().IsChanged());

    // Nothing selected: the melee is begun and stays, with the refusal shown.
    TestPrompts().Clear();
    Select({5, 5}, {});
    TestPrompts().ExpectBox(IDOK);
    W().DropMelee({5, 4});
    EXPECT_EQ(TestPrompts().Boxes()[0].text, "No attacking units have been selected");
    EXPECT_EQ(E().defendingHex, HexCoor(5, 4));
}

TEST_F(FireCommandsTest, DropMeleeAddsResolveMarksTheBattleChanged)
{
    E().SetPhase(3); // the Melee Phase
    Put(5, 5, ob_.foot1, Direction::Up);
    Put(5, 4, ob_.rifles, Direction::Down);
    Select({5, 5}, {0});
    TestPrompts().ExpectBox(IDOK);
    W().DropMelee({5, 4});
    ASSERT_EQ(E().defendingHex, HexCoor(5, 4)) << TestPrompts().Boxes()[0].text;
    EXPECT_TRUE(W().IsChanged());
    EXPECT_EQ(TestPrompts().Boxes()[0].caption, "Melee Status");

    TestPrompts().ExpectBox(IDOK);
    W().OnCommand(MeleeMenu::ID_SHOW_ODDS);
    EXPECT_EQ(TestPrompts().Boxes().back().caption, "Melee Odds");

    W().SetChanged(false);
    TestPrompts().ExpectBox(IDOK);
    W().OnCommand(MeleeMenu::ID_RESOLVE_MELEE);
    EXPECT_EQ(TestPrompts().Boxes().back().caption, "Melee Results");
    EXPECT_TRUE(W().IsChanged());
    EXPECT_EQ(E().defendingHex, HexCoor(-1, -1));
    ExpectGolden("melee-resolved");
}

TEST_F(FireCommandsTest, DropCaptureInTheMovementPhaseMoves)
{
    Put(5, 5, ob_.foot1, Direction::Up);
    Put(5, 4, ob_.enemyBattery, Direction::Down, kUncrewed);
    Select({5, 5}, {0});
    EXPECT_TRUE(W().IsMeleeDrop(5, 5, 5, 4));
    W().DropMelee({5, 4});
    EXPECT_TRUE(TestPrompts().Boxes().empty());
    EXPECT_EQ(W().View().CurrentHex(), HexCoor(5, 4)) << Status();
    EXPECT_EQ(MapText().rfind("Captured: ", 0), 0u) << MapText();
    ExpectGolden("capture");
}
} // namespace

namespace
{
// A gunboat on the river fires at a hex it cannot see: indirect fire, whose report
// and effects stand at the hex the shells landed on.
TEST_F(FireCommandsTest, IndirectFireReportsAtTheHexItLandedOn)
{
    for (int r = 0; r < 12; ++r)
        E().SetTerrain(5, r, TerrainWater);
    E().SetTerrain(5, 4, TerrainClear);
    Put(5, 9, ob_.flotilla, Direction::Up);
    Put(5, 4, ob_.rifles, Direction::Down);
    Put(4, 5, ob_.foot1, Direction::Up); // sees the target
    E().SetTerrain(5, 6, TerrainForest);
    E().SetLevel(5, 6, 4);
    E().SetOnMapReports(true);
    Select({5, 9}, {0});
    int selection[1] = {1};
    ASSERT_TRUE(E().IsIndirectFire(selection, 1, 5, 9, 5, 4));
    W().FireAtDrop({5, 4});
    ASSERT_TRUE(W().IsChanged()) << Status();
    EXPECT_FALSE(MapText().empty());
    const HexCoor landed = W().View().MapTextHex();
    EXPECT_LE(HexDistance(landed.column, landed.row, 5, 4), 2);
    ExpectGolden("fire-indirect");
}
} // namespace

namespace
{
TEST_F(FireCommandsTest, ACancelledTargetChoiceKeepsTheBatteryListed)
{
    Battery();
    Put(5, 4, ob_.enemyBattery, Direction::Down);
    E().UpdateAll();
    W().OnCommand(UnitsMenu::ID_GUNS_DIALOG);
    HexCoor hex;
    int position = 0;
    ASSERT_TRUE(W().SelectedBattery(hex, position));
    TestPrompts().ScriptDialog("TargetDialog", [](QDialog&) { return int(QDialog::Rejected); });
    W().FireBattery(hex, position, {5, 4});
    EXPECT_EQ(TestPrompts().ModalDialogs(), std::vector<std::string>{"TargetDialog"});
    EXPECT_TRUE(W().Guns()->isVisible());
    EXPECT_EQ(W().Guns()->List()->count(), 1);
    EXPECT_TRUE(W().SelectedBattery(hex, position));
}
} // namespace
