// The File menu: the battle file kinds by special mode, the refusals, saving and
// reopening a battle, and damaged or hostile files that must leave the battle on
// screen exactly as it was.
#include "../Poll.h"
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "ai/AI.h"
#include "shell/AIMenu.h"

#include "foundation/Startup.h"
#include "model/Misc.h"
#include "platform/DrawnToolBar.h"
#include "shell/FileMenu.h"
#include "shell/FileSelDialog.h"
#include "shell/ModemMenu.h"
#include "shell/NewBattleDialogs.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QListWidget>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// Reads the whole file as raw bytes, with no newline translation. A file that cannot be opened
// inserts nothing, so the result is an empty string; callers that need real content check for that
// with ASSERT_FALSE(...empty()).
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serializes the engine's current battle into a string through the same Write the saves use. The
// result is the snapshot that tests compare before and after a command to prove the battle on
// screen did not change. A failed write is recorded as a test failure, but whatever was written is
// still returned.
std::string Battle(MainWindow& window)
{
    std::ostringstream out;
    EXPECT_TRUE(window.Engine().Write(out));
    return out.str();
}

// No game folder here: the window and its unit-sound table each report the missing
// "sounds.dat" while the window is made.
struct ExpectSoundsMissing
{
    // The window shows its two boxes while it is being built. Base classes are built in
    // declaration order, and this one is listed first in ModeWindow, so both OK answers are queued
    // before MainWindow's constructor shows anything.
    ExpectSoundsMissing()
    {
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDOK);
    }
};

// A window whose special-mode state a test sets, recording its refusals.
class ModeWindow : private ExpectSoundsMissing, public MainWindow
{
  public:
    // Starts every window from the start-up name "b3". Only the campaign flag and number vary, and
    // the StartFileName checks below show how the campaign flag changes that name.
    explicit ModeWindow(bool campaign = false, int campaign_number = 0)
        : MainWindow("b3", 0, false, campaign, campaign_number)
    {
    }
    // Writes the mode, the local side and the waiting flag straight into the window's members. A
    // test can then put the window in any special mode without going through the Modes menu.
    void SetMode(int mode, int local_side, bool waiting)
    {
        m_state.mode = mode;
        m_state.local_side = local_side;
        m_waiting_for_key = waiting;
    }
    // Each refusal text, in the order given. The refusal test expects exactly one entry per
    // refused command.
    std::vector<std::string> refusals;

  protected:
    // Keeps the text without calling the base version, so a test can compare the exact wording and
    // check that no dialog was recorded.
    void Refuse(const char* text) override { refusals.emplace_back(text); }
};

// Modes 0 to 6 each map to a file kind. Modes 1, 2 and 6 use encrypted ".btx", mode 3 uses ".bte",
// mode 5 uses ".btt", and modes 0 and 4 use plain ".btl".
TEST(FileMenuKinds, OpenAndSaveDescribeTheKindOfEachSpecialMode)
{
    struct Row {
        int mode;
        const char* filter;
        const char* extension;
        const char* name;
        bool encrypted;
    };
    // Each filter ends in "|", and each default name sits in the "Saves" folder with the mode's
    // extension, such as "Saves\battle.bte" for mode 3.
    const Row rows[] = {
        {0, "Battle Files (*.btl)|*.btl|", "btl", "Saves\\battle.btl", false},
        {1, "Encrypted Battle Files (*.btx)|*.btx|", "btx", "Saves\\battle.btx", true},
        {2, "Encrypted Battle Files (*.btx)|*.btx|", "btx", "Saves\\battle.btx", true},
        {3, "PBEM Battle Files (*.bte)|*.bte|", "bte", "Saves\\battle.bte", false},
        {4, "Battle Files (*.btl)|*.btl|", "btl", "Saves\\battle.btl", false},
        {5, "Hot Seat Battle Files (*.btt)|*.btt|", "btt", "Saves\\battle.btt", false},
        {6, "Encrypted Battle Files (*.btx)|*.btx|", "btx", "Saves\\battle.btx", true},
    };
    // One window serves every row, because SetMode only rewrites the state the kind depends on.
    ModeWindow window;
    for (const Row& row : rows) {
        window.SetMode(row.mode, 0, false);
        // Fresh descriptions for each row, so nothing set for an earlier mode can leak into the
        // next comparison.
        XCData open;
        XCData save;
        window.OpenData(open);
        window.SaveData(save);
        // The flag words are the same for every mode. Only the filter, extension, name and
        // encryption follow the mode.
        EXPECT_EQ(open.Flags(), 0x100Cu) << row.mode;
        EXPECT_EQ(save.Flags(), 14u) << row.mode;
        // Open and Save must describe the same kind, so both descriptions are checked against the
        // same row.
        for (const XCData* data : {&open, &save}) {
            EXPECT_STREQ(data->Filter(), row.filter) << row.mode;
            EXPECT_STREQ(data->Extension(), row.extension) << row.mode;
            EXPECT_STREQ(data->FileName(), row.name) << row.mode;
            EXPECT_STREQ(data->Folder(), "Saves") << row.mode;
            EXPECT_EQ(data->Encrypted(), row.encrypted) << row.mode;
            EXPECT_STREQ(data->FirstSpare(), "") << row.mode;
        }
    }
}

// Each row puts the window in one situation that forbids a File command. The command must give its
// one refusal and leave the battle's name and its changed flag alone.
TEST(FileMenuKinds, RefusedCommandsSayWhyAndChangeNothing)
{
    struct Row {
        bool campaign;
        bool waiting;
        int mode;
        int local_side;
        int command;
        const char* text;
    };
    // Campaign rows refuse New, Open and Save As, but there is no campaign row for Save. The
    // mode-2 rows give the modem host's wording, and the mode-5 rows with local side 1 give the
    // "Remote Control" wording.
    const Row rows[] = {
        {true, false, 0, 0, ID_FILE_NEW, "New battle cannot be started during campaign battle"},
        {false, true, 1, 0, ID_FILE_NEW, "Waiting for connection from Modem Caller"},
        {false, false, 2, 0, ID_FILE_NEW, "Modem host is responsible for starting scenario"},
        {false, false, 5, 1, ID_FILE_NEW, "Cannot start new scenario while under Remote Control"},
        {true, false, 0, 0, ID_FILE_OPEN, "New battle cannot be opened during campaign battle"},
        {false, true, 1, 0, ID_FILE_OPEN, "Waiting for connection from Modem Caller"},
        {false, false, 2, 0, ID_FILE_OPEN, "Modem host is responsible for reading battle file"},
        {false, false, 5, 1, ID_FILE_OPEN, "Cannot read battle file while under Remote Control"},
        {false, false, 2, 0, ID_FILE_SAVE, "Modem host is responsible for saving battle file"},
        {true, false, 0, 0, ID_FILE_SAVE_AS, "Battle cannot be saved during campaign battle"},
        {false, false, 2, 0, ID_FILE_SAVE_AS, "Modem host is responsible for saving battle file"},
    };
    // A new window for each row, since the campaign flag can only be given when the window is
    // built.
    for (const Row& row : rows) {
        ModeWindow window(row.campaign);
        window.SetMode(row.mode, row.local_side, row.waiting);
        // A name and a set changed flag give the test something a wrongly carried-out command
        // would visibly disturb.
        window.SetFileName("Saves\\kept.btl");
        window.XCWindow::SetChanged(true);
        // Clears the prompts recorded while the window was built, so the empty-dialog check below
        // covers only this command.
        TestPrompts().Clear();
        window.OnCommand(row.command);
        // Asserted rather than expected, because the next line indexes the first refusal.
        ASSERT_EQ(window.refusals.size(), 1u) << row.text;
        EXPECT_EQ(window.refusals[0], row.text);
        EXPECT_TRUE(TestPrompts().Dialogs().empty()) << row.text;
        EXPECT_STREQ(window.FileName(), "Saves\\kept.btl") << row.text;
        EXPECT_TRUE(window.IsChanged()) << row.text;
    }
    // A campaign battle's start-up name carries ".btc".
    EXPECT_EQ(ModeWindow(true).StartFileName(), "b3.btc");
    EXPECT_EQ(ModeWindow(false).StartFileName(), "b3");
}

// SavedBattleName sends a bare name, or one in the Scenarios folder with either separator, to
// "Saves\". "OldScenarios.btl" and "MySaves.btl" only contain those words, so they are treated as
// bare names. "Saves\y.btl", "Saves/y.btl" and absolute paths are returned unchanged.
TEST(FileMenuNames, SavedBattlesAndScenarioBaseNames)
{
    const std::pair<const char*, const char*> saved[] = {
        {"x.btl", "Saves\\x.btl"},
        {"Scenarios\\x.btl", "Saves\\x.btl"},
        {"Scenarios/x.btl", "Saves\\x.btl"},
        {"OldScenarios.btl", "Saves\\OldScenarios.btl"},
        {"MySaves.btl", "Saves\\MySaves.btl"},
        {"Saves\\y.btl", "Saves\\y.btl"},
        {"Saves/y.btl", "Saves/y.btl"},
        {"/tmp/z.btl", "/tmp/z.btl"},
    };
    for (const auto& [name, expected] : saved)
        EXPECT_EQ(FileMenu::SavedBattleName(name), expected) << name;
    // ScenarioBaseName drops folders with either separator, and drops the extension in any letter
    // case. For example, "C:\game\Scenarios\Ford.SCN" gives "Ford", and "plain", which has neither
    // folder nor extension, stays "plain".
    const std::pair<const char*, const char*> bases[] = {
        {"/home/p/Scenarios/Bridge.scn", "Bridge"},
        {"C:\\game\\Scenarios\\Ford.SCN", "Ford"},
        {"Mixed/dir\\Hill.Scn", "Hill"},
        {"plain", "plain"},
    };
    for (const auto& [path, expected] : bases)
        EXPECT_EQ(FileMenu::ScenarioBaseName(path), expected) << path;
}

// NewAIFOWSettings shows one dialog that depends on the campaign flag and the mode. Each row
// clicks that dialog and checks the AI modes, fog of war, advantage and local side it leaves
// behind.
TEST(FileMenuSettings, WhoPlaysEachSideIsAskedBySituation)
{
    struct Row {
        const char* what;
        bool campaign;
        int campaign_number;
        int mode;
        const char* dialog;
        std::function<void(QDialog&)> answer;
        int ai_modes[2];
        bool fow[2];
        int advantage;
        int local_side;
    };
    // Makes a dialog answer that clicks the buttons whose object names are the given ids, in
    // order. An empty list leaves the dialog untouched.
    auto click = [](std::vector<int> ids) {
        return [ids](QDialog& dialog) {
            for (int id : ids)
                dialog.findChild<QAbstractButton*>(QString::number(id))->click();
        };
    };
    // Worked rows: clicking 105 in ChooseDialog gives AI modes {2, 0}, Union fog of war on, and
    // local side 1. Moving ChooseDialog's slider to 200 gives an advantage of -100, and clicking
    // 104 in campaign number 7 gives {2, 2} with fog of war on side 1 only.
    const Row rows[] = {
        {"normal play, untouched", false, 0, 0, "ChooseDialog", click({}), {0, 0}, {false, false}, 0, 0},
        {"Union automatic with fog of war", false, 0, 0, "ChooseDialog", click({105}), {2, 0}, {true, false}, 0, 1},
        {"advantage to the Rebel end", false, 0, 4, "ChooseDialog",
         [](QDialog& dialog) { dynamic_cast<ChooseDialog&>(dialog).Slider()->setValue(200); }, {0, 0},
         {false, false}, -100, 0},
        {"campaign, player side 1 in Commander Control", true, 1, 0, "CampaignDialog", click({103}), {2, 1},
         {true, false}, 0, 0},
        {"campaign by e-mail: the other side the same, local side 1", true, 1, 3, "CampaignDialog", click({103}),
         {1, 1}, {true, false}, 0, 1},
        {"campaign number 7 plays side 0", true, 7, 0, "CampaignDialog", click({104}), {2, 2}, {false, true}, 0, 0},
        {"hot-seat: only the optional rules", false, 0, 5, "RuleDialog", click({}), {0, 0}, {true, true}, 0, 0},
        {"network caller: the local side and the other's fog of war", false, 0, 2, "NewModemDialog",
         [](QDialog& dialog) {
             // The modem dialog takes the Rebel side, turns on fog of war and sets the slider to
             // 50. The row expects local side 1, fog of war {true, false} and an advantage of 50.
             auto& modem = dynamic_cast<NewModemDialog&>(dialog);
             modem.Side(NewModemDialog::kRebel)->click();
             modem.FogOfWar()->click();
             modem.Slider()->setValue(50);
         },
         {0, 0}, {true, false}, 50, 1},
    };
    // Each row needs its own campaign flag and number, so each gets a new window. The options are
    // created and the rules value set before the call reads them.
    for (const Row& row : rows) {
        ModeWindow window(row.campaign, row.campaign_number);
        CreateOptions();
        window.SetMode(row.mode, 0, false);
        // The registry starts at 0x10 so that the later check of 0x3C8010 shows the call wrote the
        // registry. The `rules` argument passed by reference must still read 0x10 afterwards.
        OptionRegistry::SetValue("rules", 0x10);
        TestPrompts().Clear();
        // The answer applies the row's clicks and then rejects the dialog. The expected values
        // still follow the clicks, so the settings are taken from the dialog even when it is
        // rejected.
        TestPrompts().ScriptDialog(row.dialog, [&](QDialog& dialog) {
            row.answer(dialog);
            dialog.reject();
            return QDialog::Rejected;
        });
        // The AI modes start at -1, so a row expecting 0 proves the call wrote both slots.
        int ai_modes[2] = {-1, -1};
        bool fow[2] = {false, false};
        int advantage = 0;
        int rules = 0x10;
        window.NewAIFOWSettings(ai_modes, fow, advantage, rules);
        // Exactly one modal dialog, named as the row's situation requires.
        EXPECT_EQ(TestPrompts().ModalDialogs(), std::vector<std::string>{row.dialog}) << row.what;
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(ai_modes[side], row.ai_modes[side]) << row.what;
            // The global `_isai` flag must match a nonzero AI mode on each side.
            EXPECT_EQ(_isai[side], row.ai_modes[side] != 0) << row.what;
            EXPECT_EQ(fow[side], row.fow[side]) << row.what;
        }
        EXPECT_EQ(advantage, row.advantage) << row.what;
        EXPECT_EQ(window.LocalSide(), row.local_side) << row.what;
        EXPECT_EQ(rules, 0x10) << row.what;
        EXPECT_EQ(OptionRegistry::GetInt("rules"), 0x3C8010) << row.what;
    }
}

// A writer that fails after part of the battle went out.
class FailingWriter : public ModeWindow
{
  public:
    // Sends part of a battle to the stream and then reports failure. The save path is left with
    // half-written data that must never reach the kept file.
    bool WriteData(std::ostream& out) override
    {
        out << "19\nhalf a battle\n";
        return false;
    }
};

// A failed save must neither touch the earlier file nor clear the changed flag. This holds both
// when the write fails and when the target's folder cannot be made.
TEST(FileMenuSave, AFailedSaveKeepsTheSavedFileAndTheChangedFlag)
{
    QTemporaryDir dir;
    // The temporary directory, and everything in it, is removed when `dir` goes out of scope.
    const std::string kept = dir.path().toStdString() + "/kept.btl";
    std::ofstream(kept, std::ios::binary) << "the battle saved before\n";
    // FailingWriter is a ModeWindow, so building it also queues the two OK answers for the
    // sound-file boxes.
    FailingWriter window;
    // In the second case "kept.btl" is a regular file, so treating it as the folder of "inner.btl"
    // fails before anything is written. The box then names "inner.btl file" rather than a write
    // error.
    const struct {
        std::string name;
        const char* message;
    } cases[] = {
        {kept, "kept.btl file write error"},
        // A folder that cannot be made: the name goes through a regular file.
        {kept + "/inner.btl", "inner.btl file"},
    };
    for (const auto& c : cases) {
        window.SetFileName(c.name.c_str());
        window.XCWindow::SetChanged(true);
        TestPrompts().Clear();
        // One OK answer for the error box the failed save shows.
        TestPrompts().ExpectBox(IDOK);
        window.OnCommand(ID_FILE_SAVE);
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << c.name;
        EXPECT_NE(TestPrompts().Boxes()[0].text.find(c.message), std::string::npos) << TestPrompts().Boxes()[0].text;
        // The earlier save is still byte-identical after both kinds of failure.
        EXPECT_EQ(Bytes(kept), "the battle saved before\n") << c.name;
        EXPECT_TRUE(window.IsChanged()) << c.name;
        EXPECT_STREQ(window.FileName(), c.name.c_str());
    }
    // Nothing of the failed writes is left beside the battle.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path().toStdString()), fs::directory_iterator()), 1);
}

// Runs the whole program through GameRunFixture inside a private home folder. Each Run's lambda
// gets the main window once start-up is done.
class FileMenuWindow : public GameRunFixture
{
  protected:
    // Builds a path in the home's Saves folder. Saves("") gives the folder itself with a trailing
    // "/".
    std::string Saves(const char* name) const { return m_home.Path() + "/Saves/" + name; }
};

TEST_F(FileMenuWindow, SaveAsOpenAndSaveKeepTheBattleByteForByte)
{
    // Run with no arguments starts on the home's scenario. The test then requires the program to
    // exit with 0 after the lambda.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  EXPECT_TRUE(window.IsChanged()) << "a new scenario is not saved yet";
                  EXPECT_STREQ(window.FileName(), "") << "Save must never write over the scenario";
                  // The battle a freshly started scenario brings has no file name yet, so Save
                  // falls back to Save As. With no file name queued, that dialog is cancelled.
                  const std::string a = Saves("a.btl");
                  // A cancelled Save As writes nothing and leaves the battle changed.
                  window.OnCommand(ID_FILE_SAVE);
                  EXPECT_FALSE(fs::exists(a));
                  EXPECT_TRUE(window.IsChanged());

                  // A queued name answers the next file dialog as if the user had chosen it.
                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  ASSERT_TRUE(fs::exists(a));
                  EXPECT_FALSE(window.IsChanged());
                  // Save As also sets the global base name, here "a" from "a.btl".
                  EXPECT_STREQ(_battle_base_name.Text(), "a");
                  const std::string first = Bytes(a);
                  // The file holds exactly what Engine().Write produces, so later byte checks
                  // compare battles directly.
                  EXPECT_EQ(first, Battle(window));

                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_OPEN);
                  EXPECT_STREQ(window.FileName(), a.c_str());
                  EXPECT_FALSE(window.IsChanged());
                  // The MainWindow version marks the battle changed so that Save has a reason to
                  // write.
                  window.SetChanged(true);
                  window.OnCommand(ID_FILE_SAVE);
                  EXPECT_EQ(Bytes(a), first) << "a re-save of a read battle is byte-identical";
                  EXPECT_FALSE(window.IsChanged());
                  // No box or dialog appeared without an answer having been prepared for it.
                  EXPECT_TRUE(TestPrompts().Unexpected().empty());
              }),
              0);
}

// A battle is never written over a scenario: Save As to a scenario's name (in any
// case, the dialog having asked to replace it) refuses with a message; the scenario,
// the battle's name and its changed flag stay; Save then asks for a name as before.
TEST_F(FileMenuWindow, SaveAsOverAScenarioIsRefused)
{
    // Checks Save As to the home's scenario under its own name and under an upper-case name. Both
    // must be refused, and the scenario file must be unchanged each time.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  const std::string scenario = m_home.Path() + "/Scenarios/kessick.scn";
                  const std::string before = Bytes(scenario);
                  // The second name differs only in letter case, so the refusal must not depend on
                  // case.
                  for (const std::string name : {scenario, m_home.Path() + "/Scenarios/KESSICK.Scn"}) {
                      TestPrompts().Clear();
                      TestPrompts().QueueFileName(QString::fromStdString(name));
                      // One OK answer for the "is a scenario file" box.
                      TestPrompts().ExpectBox(IDOK);
                      window.OnCommand(ID_FILE_SAVE_AS);
                      ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << name;
                      EXPECT_NE(TestPrompts().Boxes()[0].text.find("is a scenario file"), std::string::npos)
                          << TestPrompts().Boxes()[0].text;
                      EXPECT_EQ(Bytes(scenario), before);
                      EXPECT_STREQ(window.FileName(), "");
                      EXPECT_TRUE(window.IsChanged());
                  }
                  // A name the battle was given some other way is refused by Save too.
                  window.SetFileName(scenario.c_str());
                  // Save on a battle already named after the scenario must refuse in the same way,
                  // with one box and nothing written.
                  TestPrompts().Clear();
                  TestPrompts().ExpectBox(IDOK);
                  window.OnCommand(ID_FILE_SAVE);
                  EXPECT_EQ(TestPrompts().Boxes().size(), 1u);
                  EXPECT_EQ(Bytes(scenario), before);
                  EXPECT_TRUE(window.IsChanged());
                  // Clears the scenario name again so the window does not end the run holding it.
                  window.SetFileName("");
                  EXPECT_TRUE(TestPrompts().Unexpected().empty());
              }),
              0);
}

// File > Save in a mode whose kind is not the file's (hot-seat on a ".btl") asks for
// a name of the mode's kind; Cancel there leaves the battle's name as it was, so
// back in normal play Save writes the ".btl" again without asking.
TEST_F(FileMenuWindow, ACancelledSaveOfAnotherKindKeepsTheBattlesName)
{
    // Saves as "mine.btl", switches to hot-seat, cancels the ".btt" Save, switches back and checks
    // that Save writes "mine.btl" without asking.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  const std::string mine = Saves("mine.btl");
                  TestPrompts().QueueFileName(QString::fromStdString(mine));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  ASSERT_STREQ(window.FileName(), mine.c_str());
                  // The OK answer for the box that hot-seat shows when it starts.
                  TestPrompts().ExpectBox(IDOK);
                  window.OnCommand(ModemMenu::ID_MODEM_HOTSEAT);
                  ASSERT_EQ(window.Mode(), kModeHotSeat);
                  // The dialog count before Save, so the check below finds exactly one new dialog.
                  const size_t dialogs = TestPrompts().Dialogs().size();
                  // A queued empty answer cancels the next file dialog.
                  TestPrompts().QueueFileName(std::nullopt);
                  window.OnCommand(ID_FILE_SAVE);
                  ASSERT_EQ(TestPrompts().Dialogs().size(), dialogs + 1);
                  // The dialog asked for the hot-seat kind, ".btt", not the battle's ".btl".
                  EXPECT_EQ(TestPrompts().Dialogs().back().default_suffix.toStdString(), "btt");
                  EXPECT_STREQ(window.FileName(), mine.c_str()) << "the cancelled Save took the battle's name";
                  // Clears the changed flag so the mode switch below asks no save question. The
                  // other test shows that a changed battle makes the hot-seat command ask first.
                  window.XCWindow::SetChanged(false);
                  TestPrompts().ExpectBox(IDOK); // hot-seat is off
                  window.OnCommand(ModemMenu::ID_MODEM_HOTSEAT);
                  ASSERT_EQ(window.Mode(), kModeOff);
                  // Overwrites the file with junk, so only a real Save can bring back the battle's
                  // bytes.
                  std::ofstream(mine, std::ios::trunc) << "written over\n";
                  window.OnCommand(ID_FILE_SAVE);
                  // The count is unchanged, so no file dialog was opened.
                  EXPECT_EQ(TestPrompts().Dialogs().size(), dialogs + 1) << "a name was asked again";
                  EXPECT_TRUE(Bytes(mine) == Battle(window)) << "mine.btl was not saved";
                  EXPECT_TRUE(TestPrompts().Unexpected().empty());
              }),
              0);
}

// File New suggests a scenario the folder holds: the demo folder has no "main.scn",
// so its one scenario is named.
TEST_F(FileMenuWindow, NewSuggestsAScenarioTheFolderHolds)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  // With the battle unchanged, New asks no save question and goes straight to its
                  // dialog, which the next line cancels.
                  window.SetChanged(false);
                  TestPrompts().QueueFileName(std::nullopt);
                  window.OnCommand(ID_FILE_NEW);
                  ASSERT_FALSE(TestPrompts().Dialogs().empty());
                  // The name the dialog was opened with is the suggestion being tested.
                  const QString suggested = TestPrompts().Dialogs().back().file_name;
                  EXPECT_TRUE(suggested.endsWith("kessick.scn")) << suggested.toStdString();
                  EXPECT_TRUE(fs::exists(suggested.toStdString())) << suggested.toStdString();
              }),
              0);
}

// Open suggests a battle that is there, since a name that is not leaves Open grey:
// none in a saves folder without battles (the dialog shows the kind's pattern),
// else the battle's own file where the folder holds it, else the newest battle of
// the kind.
// File New's dialog is titled for what it does.
TEST_F(FileMenuWindow, OpenSuggestsABattleThatIsThereAndNewIsTitledForStartingOne)
{
    // Checks the name Open suggests in an empty saves folder and then after four battles of
    // various ages are written. It also checks the titles that Open and New give their dialogs.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  window.SetChanged(false);
                  const fs::path saves = Saves("");
                  // Runs a command whose file dialog is cancelled and returns that dialog's
                  // request. If no dialog appeared, it returns a default request so the checks can
                  // go on after the failure.
                  auto dialog = [&](int command) {
                      TestPrompts().Clear();
                      TestPrompts().QueueFileName(std::nullopt);
                      window.OnCommand(command);
                      EXPECT_EQ(TestPrompts().Dialogs().size(), 1u);
                      return TestPrompts().Dialogs().empty() ? FileDialogRequest()
                                                             : TestPrompts().Dialogs().back();
                  };
                  // Opens File > Open and returns only the file part of the suggestion. That part
                  // must be the kind's pattern or a file in the saves folder.
                  auto suggested = [&] {
                      const fs::path name = dialog(ID_FILE_OPEN).file_name.toStdString();
                      EXPECT_TRUE(name.filename() == "*.btl" || fs::equivalent(name.parent_path(), saves))
                          << name;
                      return name.filename().string();
                  };
                  // The saves folder holds no battles yet, so Open shows the pattern for the kind.
                  EXPECT_EQ(suggested(), "*.btl");

                  const auto now = fs::file_time_type::clock::now();
                  const struct {
                      const char* name;
                      int hours_old;
                  } files[] = {{"old.btl", 3}, {"new.BTL", 2}, {"older.btl", 4}, {"newest.bte", 1}};
                  for (const auto& f : files) {
                      std::ofstream(Saves(f.name)) << "a battle\n";
                      // Sets each file's modification time back by its age, so "newest" is decided
                      // by these times and not by the order of writing.
                      fs::last_write_time(Saves(f.name), now - std::chrono::hours(f.hours_old));
                  }
                  const struct {
                      const char* current;
                      const char* suggested;
                  } cases[] = {
                      {"", "new.BTL"},                // no battle file: the newest of the kind
                      {"Saves\\old.btl", "old.btl"}, // the battle's own file
                      {"Saves\\gone.btl", "new.BTL"},
                      {"Saves\\newest.bte", "new.BTL"}, // another kind's file is not offered
                  };
                  // Each case sets the battle's own file name and checks the suggestion Open makes
                  // from it.
                  for (const auto& c : cases) {
                      window.SetFileName(c.current);
                      EXPECT_EQ(suggested(), c.suggested) << c.current;
                  }
                  // Clears the name so the title checks start from a battle without a file.
                  window.SetFileName("");

                  // Open keeps the dialog's default title; New names the step it starts.
                  EXPECT_EQ(dialog(ID_FILE_OPEN).title, "");
                  EXPECT_EQ(dialog(ID_FILE_NEW).title, "New Battle: Choose a Scenario");
              }),
              0);
}

// Opens a series of damaged, hostile or unreadable files. Each must give one box naming the file,
// and must leave the battle, caption, name, base name and changed flag exactly as they were.
TEST_F(FileMenuWindow, ARefusedFileLeavesTheBattleOnScreenAsItWas)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  const std::string a = Saves("a.btl");
                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  const std::string good = Bytes(a);
                  ASSERT_FALSE(good.empty());
                  // Not changed, so Open asks nothing before its dialog.
                  EXPECT_FALSE(window.IsChanged());
                  // The battle and window caption before any refused Open, for the comparisons in
                  // the loop.
                  const std::string battle = Battle(window);
                  const QString caption = window.windowTitle();

                  // The saved battle split into lines, so single lines can be replaced.
                  std::vector<std::string> lines;
                  {
                      std::istringstream in(good);
                      for (std::string line; std::getline(in, line);)
                          lines.push_back(line);
                  }
                  // Rebuilds the file with one line replaced. Every line, including the last, ends
                  // with "\n".
                  auto joined = [&](size_t changed, const std::string& with) {
                      std::string text;
                      for (size_t i = 0; i < lines.size(); ++i)
                          text += (i == changed ? with : lines[i]) + "\n";
                      return text;
                  };
                  // Finds the first line mentioning ".map", which is where the map's file is
                  // named. The assert makes sure the line was found.
                  size_t map_line = 0;
                  while (map_line < lines.size() && lines[map_line].find(".map") == std::string::npos)
                      ++map_line;
                  ASSERT_LT(map_line, lines.size());

                  // Describes one refused Open: the file name, its bytes, its kind and the message
                  // that must appear.
                  struct Case {
                      const char* name;
                      std::string bytes; // written as a file unless the kind says otherwise
                      int kind;          // 0 file, 1 named pipe, 2 folder
                      const char* message;
                  };
                  const Case cases[] = {
                      {"cut.btl", good.substr(0, good.size() / 2), 0, "file data error, at or before line"},
                      {"line40.btl", joined(39, "garbage ### line"), 0, "file data error, at or before line 40"},
                      {"empty.btl", "", 0, "file data error, at or before line"},
                      {"picture.btl", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0,
                       "file data error, at or before line"},
                      {"zero.btl", joined(map_line, "/dev/zero"), 0, "file data error, at or before line"},
                      {"up.btl", joined(map_line, "..\\..\\x"), 0, "file data error, at or before line"},
                      {"huge.btl", joined(39, std::string(100 << 20, 'x')), 0,
                       "file data error, at or before line 40"},
                      {"pipe.btl", "", 1, "file open error"},
                      {"folder.btl", "", 2, "file open error"},
                  };
                  // Each case is created in the saves folder and then picked in Open's dialog.
                  for (const Case& c : cases) {
                      const std::string path = Saves(c.name);
                      // Kind 0 writes the bytes in binary mode, kind 1 makes a named pipe readable
                      // only by its owner, and kind 2 makes a folder.
                      if (c.kind == 0)
                          std::ofstream(path, std::ios::binary) << c.bytes;
                      else if (c.kind == 1)
                          ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                      else
                          fs::create_directory(path);
                      TestPrompts().Clear();
                      // One OK answer for the error box, queued before the file name the dialog
                      // returns.
                      TestPrompts().ExpectBox(IDOK);
                      TestPrompts().QueueFileName(QString::fromStdString(path));
                      window.OnCommand(ID_FILE_OPEN);
                      ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << c.name;
                      const std::string& text = TestPrompts().Boxes()[0].text;
                      // The box must name the refused file as well as the reason.
                      EXPECT_NE(text.find(c.name), std::string::npos) << text;
                      EXPECT_NE(text.find(c.message), std::string::npos) << text;
                      // Every part of the battle on screen is compared, so a partial read would
                      // show here.
                      EXPECT_EQ(Battle(window), battle) << c.name;
                      EXPECT_EQ(window.windowTitle(), caption) << c.name;
                      EXPECT_STREQ(window.FileName(), a.c_str()) << c.name;
                      EXPECT_STREQ(_battle_base_name.Text(), "a") << c.name;
                      EXPECT_FALSE(window.IsChanged()) << c.name;
                  }
                  // Save still writes the battle on screen to its own file.
                  window.OnCommand(ID_FILE_SAVE);
                  // After all the refusals, Save still writes the same bytes as the first Save As.
                  EXPECT_EQ(Bytes(a), good);
              }),
              0);
}

// No at the save question lets the changed battle go only for a step that puts
// another battle in its place: New, Open and Replay cancelled at their dialogs,
// Open refused for a damaged file, leave the battle on screen marked changed, and
// closing asks again. Carried out, the step lets it go: the battle opened is its
// file's, unchanged.
TEST_F(FileMenuWindow, NoAtTheSaveQuestionThenACancelledStepKeepsTheBattleChanged)
{
    // Answering No to the save question must not let the changed battle go when the step that
    // follows is cancelled or refused. An Open that is carried out does replace it, with the
    // file's unchanged battle.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  const std::string a = Saves("a.btl");
                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  const std::string saved = Bytes(a);
                  ASSERT_FALSE(saved.empty());
                  // Moving to turn 2 makes the battle on screen differ from the saved file, so a
                  // reopened file would be visible.
                  window.Engine().SetTurn(2);
                  window.XCWindow::SetChanged(true);
                  const std::string battle = Battle(window);
                  // A file that Open must refuse with a data error.
                  std::ofstream(Saves("cut.btl")) << "not a battle\n";
                  const struct {
                      const char* what;
                      int command;
                      std::optional<std::string> name;
                  } cases[] = {
                      {"New cancelled", ID_FILE_NEW, std::nullopt},
                      {"Open cancelled", ID_FILE_OPEN, std::nullopt},
                      {"Open refused", ID_FILE_OPEN, Saves("cut.btl")},
                      {"Replay cancelled", ID_FILE_REPLAY, std::nullopt},
                  };
                  for (const auto& c : cases) {
                      TestPrompts().Clear();
                      // No to the save question comes first; a refused Open then also needs OK for
                      // its data error box.
                      TestPrompts().ExpectBox(IDNO);
                      if (c.name)
                          TestPrompts().ExpectBox(IDOK); // the data error
                      // A case with a name picks that file; a case without one cancels the dialog.
                      TestPrompts().QueueFileName(c.name ? std::optional(QString::fromStdString(*c.name))
                                                         : std::nullopt);
                      window.OnCommand(c.command);
                      ASSERT_FALSE(TestPrompts().Boxes().empty()) << c.what;
                      // The first box is always the save question, asked before the step.
                      EXPECT_EQ(TestPrompts().Boxes()[0].text, "Do you want to save the current file?") << c.what;
                      EXPECT_EQ(Battle(window), battle) << c.what;
                      EXPECT_TRUE(window.IsChanged()) << c.what;
                      // Cancel to the question that closing asks. CanClose returning false shows
                      // the question was asked, and no unused answers show the Cancel was
                      // consumed.
                      TestPrompts().ExpectBox(IDCANCEL);
                      EXPECT_FALSE(window.CanClose()) << c.what << ": closing asked nothing";
                      EXPECT_EQ(TestPrompts().UnusedAnswers(), 0u) << c.what;
                      // Unexpected()[0] is only streamed when the assertion fails, which is when
                      // the list is not empty.
                      ASSERT_TRUE(TestPrompts().Unexpected().empty())
                          << c.what << ": " << TestPrompts().Unexpected()[0].text;
                  }
                  TestPrompts().Clear();
                  TestPrompts().ExpectBox(IDNO);
                  TestPrompts().QueueFileName(QString::fromStdString(a));
                  // No, then the saved file is opened, so this time the battle is replaced.
                  window.OnCommand(ID_FILE_OPEN);
                  EXPECT_TRUE(Battle(window) == saved) << "the battle opened is not its file's";
                  EXPECT_FALSE(window.IsChanged());
                  // A mode chosen from the Modes menu keeps the battle on screen: No
                  // there lets nothing go.
                  window.Engine().SetTurn(2);
                  // Changed again so the hot-seat command asks its save question.
                  window.XCWindow::SetChanged(true);
                  // No to the save question, then OK to the greeting.
                  TestPrompts().ExpectBox(IDNO);
                  TestPrompts().ExpectBox(IDOK); // the greeting
                  window.OnCommand(ModemMenu::ID_MODEM_HOTSEAT);
                  EXPECT_EQ(window.Mode(), kModeHotSeat);
                  EXPECT_TRUE(window.IsChanged()) << "No at the question let the battle in hot-seat go";
                  // Returns to normal play directly so the run ends outside hot-seat.
                  window.SetMode(kModeOff);
                  EXPECT_TRUE(TestPrompts().Unexpected().empty());
              }),
              0);
}

// Two runs share one home. The first saves "x.btl", and the second starts with "-o
// Scenarios\x.btl". As SavedBattleName rewrites such names, the battle is read from Saves.
TEST_F(FileMenuWindow, ASavedBattleNamedWithTheScenariosFolderIsReadFromSaves)
{
    // Kept outside the runs so the second run can compare against it.
    std::string saved;
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  TestPrompts().QueueFileName(QString::fromStdString(Saves("x.btl")));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  saved = Battle(window);
              }),
              0);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Run({"-o", "Scenarios\\x.btl"}, [&](MainWindow& window) {
                  EXPECT_EQ(Battle(window), saved);
                  // The window takes the rewritten name, not the one given on the command line.
                  EXPECT_STREQ(window.FileName(), "Saves\\x.btl");
                  EXPECT_FALSE(window.IsChanged());
              }),
              0);
}

// Without a battle, the commands that need one must be disabled on the menu and the toolbar.
// Triggering them must do nothing and show nothing.
TEST_F(FileMenuWindow, WithoutABattleItsCommandsAreGreyedAndCtrlNDoesNothing)
{
    // Rejecting the start-up selection leaves the window without a battle.
    TestPrompts().ScriptDialog("FileSelDialog", [](QDialog&) { return QDialog::Rejected; });
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  ASSERT_FALSE(window.HasBattle());
                  // Turn and phase before the disabled commands, to show neither moved.
                  const int turn = window.Engine().Turn(), phase = window.Engine().CurrentPhase();
                  // Ctrl+N, as its key's action gives it.
                  EXPECT_FALSE(window.TriggerCommand(ID_NEXT_PHASE));
                  // TriggerCommand returns false for a disabled command.
                  EXPECT_FALSE(window.TriggerCommand(ID_FILE_SAVE_AS));
                  EXPECT_EQ(window.Engine().Turn(), turn);
                  EXPECT_EQ(window.Engine().CurrentPhase(), phase);
                  EXPECT_TRUE(TestPrompts().Dialogs().empty()) << "no Save As for an empty battle";
                  EXPECT_TRUE(TestPrompts().Boxes().empty());
                  EXPECT_TRUE(TestPrompts().ModalDialogs().empty()) << "no phase box, no victory report";
                  // No date nor turn of an empty battle, nor a control state in a mode.
                  EXPECT_EQ(window.StatusLine(), QString());
                  // Hot-seat mode must not put a control state into the status line of an empty
                  // battle.
                  window.SetMode(kModeHotSeat);
                  TextString line;
                  window.GetStatusLine(line);
                  EXPECT_EQ(line.Length(), 0) << line.Text();
                  window.SetMode(kModeOff);
                  // Only New, Open and Exit stay enabled.
                  const struct {
                      int id;
                      bool enabled;
                  } commands[] = {
                      {ID_FILE_NEW, true},      {ID_FILE_OPEN, true},    {ID_FILE_EXIT, true},
                      {ID_FILE_SAVE, false},    {ID_FILE_SAVE_AS, false}, {ID_NEXT_PHASE, false},
                      {ID_NEXT_TURN, false},    {502, false} /* Units > Arrived */,
                      {719, false} /* Info > Find */, {725, false} /* a zoom of the View menu */,
                  };
                  // Refreshes every action's enabled state before it is read.
                  window.UpdateCommands();
                  for (const auto& c : commands) {
                      // Asserted because the next line calls through the pointer.
                      ASSERT_NE(window.CommandAction(c.id), nullptr) << c.id;
                      EXPECT_EQ(window.CommandAction(c.id)->isEnabled(), c.enabled) << c.id;
                  }
                  // The toolbar's buttons are greyed as their menu items are, Next's too.
                  const XCDrawnToolBar* bar = window.ToolBar();
                  ASSERT_NE(bar, nullptr);
                  // Each toolbar button must match its action's state. A button without an action
                  // must be disabled, and items with id 0 have no command, so they are skipped.
                  for (int i = 0; i < bar->Count(); ++i) {
                      const unsigned id = bar->ItemId(i);
                      if (id == 0)
                          continue;
                      const QAction* action = window.CommandAction(static_cast<int>(id));
                      EXPECT_EQ(bar->Button(id)->isEnabled(), action != nullptr && action->isEnabled()) << id;
                  }
                  // The Next button is whichever of the two ids the toolbar carries.
                  const XCDrawnButton* next = bar->Button(ID_NEXT_TURN) != nullptr
                                                  ? bar->Button(ID_NEXT_TURN)
                                                  : bar->Button(ID_NEXT_PHASE);
                  ASSERT_NE(next, nullptr);
                  EXPECT_FALSE(next->isEnabled());
              }),
              0);
}

TEST_F(FileMenuWindow, TheStartUpAndFileSelectionOpenWhatIsChosen)
{
    // Cancel at start-up: nothing is read, nobody is asked who plays, and no phase
    // box stands over the empty map; without the question, nothing at all.
    TestPrompts().ScriptDialog("FileSelDialog", [](QDialog&) { return QDialog::Rejected; });
    // The start-up selection is rejected, so no file name and no battle title remain.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  EXPECT_STREQ(window.FileName(), "");
                  EXPECT_EQ(window.Engine().BattleTitle().Length(), 0);
              }),
              0);
    // The only start-up dialog recorded is the selection.
    EXPECT_EQ(m_startup_dialogs, std::vector<std::string>{"FileSelDialog"});
    // With "prompt" at 0 the start-up shows no selection at all. CloseProfile writes the setting
    // so the next Run reads it.
    WriteProfileInt("Options", "prompt", 0);
    CloseProfile();
    EXPECT_EQ(Run({}, [&](MainWindow& window) { EXPECT_EQ(window.Engine().BattleTitle().Length(), 0); }), 0);
    EXPECT_TRUE(m_startup_dialogs.empty());
    // Puts the question back for the runs that follow.
    WriteProfileInt("Options", "prompt", 1);
    CloseProfile();

    // A scenario named on the command line with "-C": no question at all.
    EXPECT_EQ(Run({"-C", "kessick.scn"}, [&](MainWindow& window) { EXPECT_GT(window.Engine().BattleTitle().Length(), 0); }),
              0);
    // With "-C" only the phase box is shown.
    EXPECT_EQ(m_startup_dialogs, std::vector<std::string>{"BlankDialog"}) << "only the phase box";

    // Accepted as it opens: the first scenario, then who plays.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  // Accepting the selection as it opens starts the home's first scenario,
                  // "kessick".
                  EXPECT_STREQ(_battle_base_name.Text(), "kessick");
                  TestPrompts().QueueFileName(QString::fromStdString(Saves("x.btl")));
                  window.OnCommand(ID_FILE_SAVE_AS);
                  const std::string saved = Battle(window);

                  // An old battle picked by name is read from the saves folder, once
                  // the question about the changed battle on screen is not cancelled.
                  auto pick_x = [](QDialog& shown) {
                      // Switches the selection to old battles by name, where "x.btl", the only
                      // saved battle, is chosen.
                      auto& dialog = dynamic_cast<FileSelDialog&>(shown);
                      dialog.Button(FileSelDialog::kOldByName)->click();
                      EXPECT_EQ(dialog.ChosenName(), "x.btl");
                      return QDialog::Accepted;
                  };
                  // One scripted answer for each of the two selections below.
                  TestPrompts().ScriptDialog("FileSelDialog", pick_x);
                  TestPrompts().ScriptDialog("FileSelDialog", pick_x);
                  window.Engine().SetTurn(2);
                  window.XCWindow::SetChanged(true);
                  const std::string changed = Battle(window);
                  // Cancel at the save question, so the first selection must leave the changed
                  // turn-2 battle on screen.
                  TestPrompts().ExpectBox(IDCANCEL);
                  window.OnCommand(ID_FILE_SELECTION);
                  EXPECT_EQ(Battle(window), changed);
                  EXPECT_TRUE(window.IsChanged());
                  // No at the save question lets the second selection read "x.btl" from Saves.
                  TestPrompts().ExpectBox(IDNO); // the changed battle is not saved
                  window.OnCommand(ID_FILE_SELECTION);
                  EXPECT_STREQ(window.FileName(), "Saves\\x.btl");
                  EXPECT_EQ(Battle(window), saved);
                  EXPECT_FALSE(window.IsChanged());

                  // OK on an empty list names no file: the open error, the battle kept.
                  TestPrompts().ScriptDialog("FileSelDialog", [](QDialog& shown) {
                      // The hot-seat list is empty because no ".btt" was ever saved, so OK there
                      // names no file.
                      auto& dialog = dynamic_cast<FileSelDialog&>(shown);
                      dialog.Button(FileSelDialog::kOldByName)->click();
                      dialog.Button(FileSelDialog::kHotSeat)->click();
                      EXPECT_EQ(dialog.Files()->count(), 0);
                      return QDialog::Accepted;
                  });
                  TestPrompts().ExpectBox(IDOK);
                  window.OnCommand(ID_FILE_SELECTION);
                  ASSERT_FALSE(TestPrompts().Boxes().empty());
                  // back() is the box shown last, the open error.
                  EXPECT_NE(TestPrompts().Boxes().back().text.find("file open error"), std::string::npos);
                  EXPECT_EQ(Battle(window), saved);
                  EXPECT_STREQ(window.FileName(), "Saves\\x.btl");
              }),
              0);
    // The last run's start-up showed the selection, then who plays, then the phase box.
    EXPECT_EQ(m_startup_dialogs, (std::vector<std::string>{"FileSelDialog", "ChooseDialog", "BlankDialog"}));
}

// A battle saved while the computer had the move (as the automatic save at the end
// of its phase writes it) goes on with the computer's play once it is read, by
// the menu's ways of reading one: the computer's side plays its turn and hands the
// move to the side played by hand. (The start-up's read, "-o", tells the test its
// window inside the start-up's phase box, before the play resumes: the window
// check opens such a battle that way in a real X server.)
TEST_F(FileMenuWindow, ABattleSavedInTheComputersPhaseGoesOnWithItsPlay)
{
    // These options are set to 0 and "onmap" to 1 before the runs. CloseProfile writes them so
    // every Run reads them.
    for (const char* key : {"delay", "delayisai", "save", "ask", "sound"})
        WriteProfileInt("Options", key, 0);
    WriteProfileInt("Options", "onmap", 1);
    CloseProfile();
    // Set by the first run and used by the later ones to recognise the computer's side.
    int computer = -1;
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  // The side to move is made the computer's, and is saved that way.
                  computer = engine.SideToMove();
                  engine.SetFull(computer, false);
                  // The global flag marks that side as played by the computer before Save As
                  // writes the battle.
                  _isai[computer] = true;
                  TestPrompts().QueueFileName(QString::fromStdString(Saves("x.btl")));
                  window.OnCommand(ID_FILE_SAVE_AS);
              }),
              0);
    // Each later run reads this file.
    ASSERT_TRUE(fs::exists(Saves("x.btl")));
    // Events handled until the computer has handed the move over.
    auto plays_on = [computer](MainWindow& window) {
        // Handles events for up to 60 seconds until the computer's side has passed the move and no
        // step is in progress.
        EXPECT_TRUE(PollUntil(
            [&] {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                return window.Engine().SideToMove() != computer && !window.InStep();
            },
            std::chrono::seconds(60)))
            << "the computer never played";
        // At least one step was taken, and the side now to move is played by hand.
        EXPECT_GT(window.StepsTaken(), 0);
        EXPECT_EQ(window.Engine().AIMode(window.Engine().SideToMove()), AI::kManual);
    };
    // Picks "x.btl" by name, as in the start-up test.
    auto pick_x = [](QDialog& shown) {
        auto& dialog = dynamic_cast<FileSelDialog&>(shown);
        dialog.Button(FileSelDialog::kOldByName)->click();
        EXPECT_EQ(dialog.ChosenName(), "x.btl");
        return QDialog::Accepted;
    };
    // The two ways the menu reads a saved battle, each in its own run.
    const struct {
        const char* name;
        std::function<void(MainWindow&)> open;
    } cases[] = {
        {"File > Open",
         [&](MainWindow& window) {
             TestPrompts().QueueFileName(QString::fromStdString(Saves("x.btl")));
             window.OnCommand(ID_FILE_OPEN);
         }},
        {"File > Selection",
         [&](MainWindow& window) {
             TestPrompts().ScriptDialog("FileSelDialog", pick_x);
             window.OnCommand(ID_FILE_SELECTION);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({}, [&](MainWindow& window) {
                      // An unchanged battle means Open and Selection ask no save question first.
                      window.XCWindow::SetChanged(false);
                      c.open(window);
                      plays_on(window);
                  }),
                  0);
    }
}

// A campaign battle whose scenario is not where the launcher puts it ("kdx -k0
// foo" with Saves\foo.btc kept and no Scenarios\foo.btc): one box names the file
// missing and the folder it is looked for in, the window stays empty, and closing
// it writes nothing over the campaign's saved battle; nor does a saved campaign
// battle that is missing ("-o").
TEST_F(FileMenuWindow, ACampaignBattleThatCouldNotStartWritesNothing)
{
    // The first pass starts from the scenario, which is not in Scenarios. The second, with "-o",
    // starts from the saved battle, which is moved away. Both must leave the campaign's file as it
    // was.
    const std::string saved = Saves("foo.btc");
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "-o" : "scenario");
        // The campaign's saved battle is rewritten at the start of each pass.
        std::ofstream(saved) << "the campaign's battle in progress\n";
        TestPrompts().Clear();
        // One OK answer for the single box naming what is not found.
        TestPrompts().ExpectBox(IDOK);
        std::vector<const char*> arguments = {"-k0", "foo"};
        if (old) {
            // "-o" goes between "-k0" and "foo", giving "-k0 -o foo".
            arguments.insert(arguments.begin() + 1, "-o");
            // Moving the file away leaves it absent for the run while keeping it for restoring.
            fs::rename(saved, Saves("foo.kept"));
        }
        EXPECT_EQ(Run(arguments, [&](MainWindow& window) {
                      EXPECT_TRUE(window.IsCampaign());
                      EXPECT_FALSE(window.HasBattle());
                      // Closing a window without a battle must write nothing.
                      window.close();
                      EXPECT_FALSE(window.isVisible());
                  }),
                  0);
        if (old) {
            // The name stays free, so the close created no file.
            EXPECT_FALSE(fs::exists(saved)) << "an empty battle was written";
            fs::rename(Saves("foo.kept"), saved);
        }
        // Both passes must leave the campaign's battle byte for byte.
        EXPECT_EQ(Bytes(saved), "the campaign's battle in progress\n");
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        const std::string& text = TestPrompts().Boxes()[0].text;
        // The box names the file looked for. The scenario pass must also show the full Scenarios
        // folder path of the home.
        EXPECT_NE(text.find(old ? "Saves\\foo.btc not found" : "Scenarios\\foo.btc not found"),
                  std::string::npos)
            << text;
        if (!old) {
            EXPECT_NE(text.find(m_home.Path() + "/Scenarios"), std::string::npos) << text;
        }
    }
}

// A file that a battle names (its order of battle, map or parameter data) that is
// missing or damaged: one plain box names that file and the battle file that
// needs it, and nothing calls the battle file damaged; a campaign's battle file is
// not written over. Scenarios and saved battles, plain and of a campaign, at
// start-up and from File > Open.
TEST_F(FileMenuWindow, AFileTheBattleNamesIsToldInOneBoxThatBlamesOnlyIt)
{
    // A saved battle "x.btl" for the cases that start with "-o x.btl" or open it from the menu.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  TestPrompts().QueueFileName(QString::fromStdString(Saves("x.btl")));
                  window.OnCommand(ID_FILE_SAVE_AS);
              }),
              0);
    ASSERT_TRUE(fs::exists(Saves("x.btl")));
    // The campaign "foo" gets a scenario copied from "kessick.scn" and a saved battle copied from
    // "x.btl". Both name the same order of battle, map and parameter files.
    fs::copy_file(m_home.Path() + "/Scenarios/kessick.scn", m_home.Path() + "/Scenarios/foo.btc");
    fs::copy_file(Saves("x.btl"), Saves("foo.btc"));
    const std::string campaign_file = Bytes(Saves("foo.btc"));
    const std::string oob = m_home.Path() + "/OOBs/kessick.oob";
    const std::string oob_bytes = Bytes(oob);

    // One file a battle names, spoiled in one situation. The text must blame that file and the
    // battle file that names it, and must not call the battle file damaged.
    struct Case {
        const char* file; // removed, or damaged when `damage` is set
        const char* name; // as the battle names it
        std::vector<const char*> arguments;
        const char* needer;
        bool damage = false;
        bool open = false; // read by File > Open of the needer instead
    };
    // Each row pairs the spoiled file with the arguments that start the needer. The last row
    // instead spoils the order of battle after start-up and reads "x.btl" by File > Open.
    const Case cases[] = {
        {"OOBs/kessick.oob", "OOBs\\kessick.oob", {"-k0", "foo"}, "Scenarios\\foo.btc"},
        {"OOBs/kessick.oob", "OOBs\\kessick.oob", {"-k0", "-o", "foo"}, "Saves\\foo.btc"},
        {"OOBs/kessick.oob", "OOBs\\kessick.oob", {"-C", "kessick.scn"}, "Scenarios\\kessick.scn"},
        {"OOBs/kessick.oob", "OOBs\\kessick.oob", {"-o", "x.btl"}, "Saves\\x.btl"},
        {"Maps/kessick.map", "Maps\\kessick.map", {"-C", "kessick.scn"}, "Scenarios\\kessick.scn"},
        {"Maps/kessick.map", "Maps\\kessick.map", {"-k0", "-o", "foo"}, "Saves\\foo.btc"},
        {"Data/kessick.pdt", "Data\\kessick.pdt", {"-k0", "foo"}, "Scenarios\\foo.btc"},
        {"Data/kessick.pdt", "Data\\kessick.pdt", {"-o", "x.btl"}, "Saves\\x.btl"},
        {"OOBs/kessick.oob", "OOBs\\kessick.oob", {"-o", "x.btl"}, "Saves\\x.btl", true},
        {"OOBs/kessick.oob", "OOBs\\kessick.oob", {}, "x.btl", false, true},
    };
    for (const Case& c : cases) {
        // The trace lists the file, how it was spoiled and the arguments.
        std::string trace = std::string(c.file) + (c.damage ? " damaged," : " missing,");
        for (const char* argument : c.arguments)
            trace += std::string(" ") + argument;
        SCOPED_TRACE(trace);
        const std::string path = m_home.Path() + "/" + c.file;
        // The file's bytes, kept so a damaged file can be restored.
        const std::string kept = Bytes(path);
        // Damage keeps the first line of the order of battle and replaces the rest with junk.
        // Missing moves the file aside under ".kept".
        auto spoil = [&] {
            if (c.damage)
                std::ofstream(path, std::ios::binary) << oob_bytes.substr(0, oob_bytes.find('\n') + 1)
                                                      << "### nothing of an order of battle\n";
            else
                fs::rename(path, path + ".kept");
        };
        TestPrompts().Clear();
        // Start-up cases spoil before the run, so start-up shows the box. The Open case spoils
        // inside the run, after start-up read the file intact.
        if (!c.open) {
            spoil();
            TestPrompts().ExpectBox(IDOK);
        }
        EXPECT_EQ(Run(c.arguments, [&](MainWindow& window) {
                      if (c.open) {
                          spoil();
                          TestPrompts().ExpectBox(IDOK);
                          // The XCWindow version clears the flag, so Open goes straight to its
                          // dialog.
                          window.XCWindow::SetChanged(false); // Open asks nothing first
                          const std::string battle = Battle(window);
                          // Saves("x.btl") is the needer, read through the Open dialog.
                          TestPrompts().QueueFileName(QString::fromStdString(Saves(c.needer)));
                          window.OnCommand(ID_FILE_OPEN);
                          EXPECT_EQ(Battle(window), battle) << "the battle on screen stays";
                      } else {
                          EXPECT_FALSE(window.HasBattle());
                          // Closing a campaign battle writes its file, when it has a battle.
                          window.close();
                      }
                  }),
                  0);
        // Every case restores the file, so the next case starts from the intact home.
        if (c.damage)
            std::ofstream(path, std::ios::binary) << kept;
        else
            fs::rename(path + ".kept", path);
        // No case may write over the campaign's saved battle, including the cases with no
        // campaign.
        EXPECT_EQ(Bytes(Saves("foo.btc")), campaign_file) << "the campaign's battle file is written over";
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u) << ::testing::PrintToString(TestPrompts().Boxes()[0].text);
        const std::string& text = TestPrompts().Boxes()[0].text;
        // Damage is reported with the line where reading stopped; a missing file is reported as
        // missing.
        EXPECT_NE(text.find(std::string("The file ") + c.name + (c.damage ? " is damaged: reading stopped at line"
                                                                           : " is missing.")),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string(c.needer) + " names it as its "), std::string::npos) << text;
        EXPECT_NE(text.find("itself is not damaged"), std::string::npos) << text;
        // None of the wording for a damaged battle file may appear.
        EXPECT_EQ(text.find("file data error"), std::string::npos) << text;
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    }
}

TEST_F(FileMenuWindow, UnattendedSaveAsAndAMissingScenario)
{
    // With "-T" Save As asks nothing and writes "kessick TEST TRIAL.btl" in the home folder.
    EXPECT_EQ(Run({"-T", "kessick.scn"}, [&](MainWindow& window) {
                  window.OnCommand(ID_FILE_SAVE_AS);
                  EXPECT_TRUE(fs::exists(m_home.Path() + "/kessick TEST TRIAL.btl"));
                  EXPECT_TRUE(TestPrompts().Dialogs().empty());
              }),
              0);
    // Standard output is captured to read what the unattended run prints.
    testing::internal::CaptureStdout();
    // Puts the log files in the home folder for the direct run below.
    ScopedLogPaths logs(m_home.Path());
    const char* arguments[] = {"kdx", "-T", "nowhere.scn"};
    // A missing scenario under "-T" makes the program return 1 and print the scenario's name.
    EXPECT_EQ(RunKdx(3, arguments), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open scenario file Scenarios\\nowhere.scn\n"), std::string::npos) << out;
}
} // namespace
