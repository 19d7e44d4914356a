// The file selection over a small game folder, and the new-battle settings dialogs
// through their buttons, slider and Escape.
#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "shell/FileSelDialog.h"
#include "shell/NewBattleDialogs.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Builds a scenario file as a version line, a title, a settings line whose last number (12) is the
// turn count every scenario row expects, ten header lines and a record block ending in "0 end",
// then the tail, which holds the designer line and the description lines.
std::string Scenario(int version, const std::string& title, const std::string& tail)
{
    std::string text = std::to_string(version) + "\n" + title + "\n0 1 1 Jul 1863 0 12\n";
    for (int i = 0; i < 10; ++i)
        text += "header\n";
    text += "5 a record\n0 end\n";
    // Only version 9 lacks this script block, so the version 19 rows show that the reader steps
    // over it before it reaches the designer and description.
    if (version != 9)
        text += "1 script\n2 lines\nmove a\nmove b\n";
    return text + tail;
}

// Builds a saved battle: version 19, the title, then a line whose last number is the turn count
// that the Turns field shows.
std::string Saved(const std::string& title, int turns)
{
    return "19\n" + title + "\n1 0 3 Jul 1863 5 " + std::to_string(turns) + "\nbody\n";
}

// A game folder: scenarios of versions 9 and 19 (one with a line longer than the
// head reader takes), saved battles of every listed kind with set and equal times,
// names in either case, a folder and a pipe that look like battles, and a link.
class FileSelTest : public testing::Test
{
  protected:
    // Each test starts with no recorded prompts and with both the working directory and
    // _GameHomeDirectory pointing at a fresh temporary folder; the old values are kept so TearDown
    // can put them back.
    void SetUp() override
    {
        TestPrompts().Clear();
        m_old_dir = QDir::currentPath();
        m_old_home = _GameHomeDirectory.Text();
        root = m_dir.path().toStdString();
        QDir::setCurrent(m_dir.path());
        _GameHomeDirectory = root.c_str();
        fs::create_directories(root + "/Scenarios");
        fs::create_directories(root + "/Saves");
        Write("Scenarios/ford.scn", Scenario(19, "The Ford", "J. Maker\nAcross the river\\ at dawn\\the end\n"));
        Write("Scenarios/Bridge.SCN", Scenario(9, "The Bridge", "Old Designer\nnine\n"));
        // The 2000-character line follows "short", and that row expects a description of just
        // "short", so the overlong line ends the description.
        Write("Scenarios/long.scn", Scenario(19, "Long", "D\nshort\n" + std::string(2000, 'x') + "\nafter\n"));
        // Not a .scn file, so the scenario list keeps its three entries.
        Write("Scenarios/notes.txt", "not listed\n");
        const auto now = fs::file_time_type::clock::now();
        const struct {
            const char* name;
            std::string text;
            // Seconds before now, written as the file's modification time so that the date order
            // is fixed: new 0, same-a and same-b 100, X 200, old 300.
            int age; // seconds
        } saves[] = {
            {"old.btl", Saved("Old Fight", 3), 300},
            {"new.btl", Saved("New Fight", 7), 0},
            {"same-b.btl", Saved("Same B", 1), 100},
            {"same-a.btl", Saved("Same A", 1), 100},
            {"X.BTL", Saved("Shouting", 2), 200},
            {"mail.bte", "From: a\nSubject: turn\n\n----- PEM Header -----\n0 1 -1 -1\n" + Saved("Mail Fight", 4), 0},
            {"secret.bte", "From: b\n----- PEMX Header -----\npass zero\npass one\n0 1\n" + Saved("Hidden", 4), 10},
            {"host.btx", Saved("Host Fight", 5), 0},
            {"seat.btt", "----- PEM Header -----\n0 1 -1 -1\n" + Saved("Seat Fight", 6), 0},
        };
        for (const auto& save : saves) {
            Write(std::string("Saves/") + save.name, save.text);
            // This is set after the write, because writing the file would reset the time.
            fs::last_write_time(root + "/Saves/" + save.name, now - std::chrono::seconds(save.age));
        }
        // A directory with a battle suffix; no expected list contains it.
        fs::create_directory(root + "/Saves/folder.btl");
        Write("elsewhere.btl", Saved("Linked", 9));
        // link.btl lives in Saves but points outside it, so the delete test can show that only the
        // link is removed.
        fs::create_symlink(root + "/elsewhere.btl", root + "/Saves/link.btl");
        // last_write_time follows the link, so link.btl dates from 400 seconds ago and sorts last
        // by date, after old.btl at 300.
        fs::last_write_time(root + "/elsewhere.btl", now - std::chrono::seconds(400));
    }
    // Restores the directory and home path; QTemporaryDir removes the folder when the fixture is
    // destroyed.
    void TearDown() override
    {
        QDir::setCurrent(m_old_dir);
        _GameHomeDirectory = m_old_home.c_str();
    }
    void Write(const std::string& name, const std::string& text) const
    {
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(root + "/" + name, std::ios::binary) << text;
    }

    QTemporaryDir m_dir;
    std::string root;
    QString m_old_dir;
    std::string m_old_home;
};

// Each row opens a new dialog, clicks its buttons in order, picks a list row, checks the list, the
// fields and the button states, then accepts with OK and checks the answer.
TEST_F(FileSelTest, ClicksAgainstListButtonsFieldsAndResults)
{
    struct Row {
        const char* what;
        std::vector<int> clicks; // button ids, in order
        int row;                 // the list row then selected (-1: leave it)
        Names entries;
        const char* title;
        const char* turns;
        const char* designer;
        const char* description;
        bool delete_enabled;
        bool status_enabled;
        // The mode each row expects after its clicks: New and Normal give 0, Host 1, Caller 2,
        // E-mail 3 and Hot-seat 5.
        int mode;
        bool is_new;
        const char* chosen;
    };
    const Names scenarios = {"Bridge.SCN", "ford.scn", "long.scn"};
    // Newest first; same-a and same-b share a time of 100 seconds, so name order puts same-a
    // first.
    const Names by_date = {"new.btl", "same-a.btl", "same-b.btl", "X.BTL", "old.btl", "link.btl"};
    const Row rows[] = {
        {"opening: New and Normal, scenarios by name, the first shown", {}, -1, scenarios, "The Bridge", "12",
         "Old Designer", "nine", false, true, 0, true, "Bridge.SCN"},
        {"version 19 skips its scripts; backslashes break lines", {}, 1, scenarios, "The Ford", "12", "J. Maker",
         "Across the river\nat dawn\nthe end", false, true, 0, true, "ford.scn"},
        {"a 2,000-character line ends the description", {}, 2, scenarios, "Long", "12", "D", "short", false, true, 0,
         true, "long.scn"},
        {"old by date: newest first, equal times in name order", {FileSelDialog::kOldByDate}, -1, by_date,
         "New Fight", "7", "", "", true, true, 0, false, "new.btl"},
        {"old by name, case ignored", {FileSelDialog::kOldByName}, 4, {"link.btl", "new.btl", "old.btl", "same-a.btl",
         "same-b.btl", "X.BTL"}, "Same B", "1", "", "", true, true, 0, false, "same-b.btl"},
        {"play by e-mail: mail text before the header", {FileSelDialog::kOldByName, FileSelDialog::kEmail}, 0,
         {"mail.bte", "secret.bte"}, "Mail Fight", "4", "", "", true, true, 3, false, "mail.bte"},
        {"an enciphered header shows no title and no turns", {FileSelDialog::kEmail, FileSelDialog::kOldByDate}, 1,
         {"mail.bte", "secret.bte"}, "*** Encrypted ***", "", "", "", true, true, 3, false, "secret.bte"},
        {"a network host's battles show nothing", {FileSelDialog::kHost, FileSelDialog::kOldByName}, -1,
         {"host.btx"}, "", "", "", "", true, true, 1, false, "host.btx"},
        {"hot-seat battles", {FileSelDialog::kOldByName, FileSelDialog::kHotSeat}, -1, {"seat.btt"}, "Seat Fight", "6",
         "", "", true, true, 5, false, "seat.btt"},
        {"the caller lists nothing and cannot choose a status", {FileSelDialog::kCaller}, -1, {}, "", "", "", "",
         false, false, 2, true, ""},
        {"scenarios again after the caller", {FileSelDialog::kCaller, FileSelDialog::kEmail}, -1, scenarios,
         "The Bridge", "12", "Old Designer", "nine", false, true, 3, true, "Bridge.SCN"},
    };
    for (const Row& row : rows) {
        FileSelDialog dialog("FileSelDialog", nullptr);
        // Order matters: in the e-mail rows the later status click changes the sort order but
        // keeps the mode at 3.
        for (int id : row.clicks)
            dialog.Button(id)->click();
        // With -1 the dialog's own first selection stays, which is the entry the empty-click rows
        // check.
        if (row.row >= 0)
            dialog.Files()->setCurrentRow(row.row);
        EXPECT_EQ(dialog.Entries(), row.entries) << row.what;
        EXPECT_EQ(dialog.Title()->text().toStdString(), row.title) << row.what;
        EXPECT_EQ(dialog.Turns()->text().toStdString(), row.turns) << row.what;
        EXPECT_EQ(dialog.Designer()->text().toStdString(), row.designer) << row.what;
        EXPECT_EQ(dialog.Description()->toPlainText().toStdString(), row.description) << row.what;
        EXPECT_EQ(dialog.Button(FileSelDialog::kDelete)->isEnabled(), row.delete_enabled) << row.what;
        // The Designer field is enabled exactly when a new scenario would be chosen.
        EXPECT_EQ(dialog.Designer()->isEnabled(), row.is_new) << row.what;
        // New, Old by name and Old by date are disabled only in the Caller row.
        for (int id : {FileSelDialog::kNew, FileSelDialog::kOldByName, FileSelDialog::kOldByDate})
            EXPECT_EQ(dialog.Button(id)->isEnabled(), row.status_enabled) << row.what;
        dialog.Button(FileSelDialog::kOk)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.what;
        EXPECT_EQ(dialog.Mode(), row.mode) << row.what;
        EXPECT_EQ(dialog.IsNew(), row.is_new) << row.what;
        EXPECT_EQ(dialog.ChosenName(), row.chosen) << row.what;
    }
    // No row may raise a message box, including the encrypted and empty cases.
    EXPECT_TRUE(TestPrompts().Boxes().empty());
}

TEST_F(FileSelTest, DeleteAsksAndRemovesTheEntryNotWhatItLinksTo)
{
    FileSelDialog dialog("FileSelDialog", nullptr);
    dialog.Button(FileSelDialog::kOldByName)->click();
    // By name the list starts with link.btl, so the delete acts on the link.
    ASSERT_EQ(dialog.Files()->currentItem()->text(), "link.btl");
    // Queues the answer for the next message box; here Cancel is queued, so nothing is deleted.
    TestPrompts().ExpectBox(IDCANCEL);
    dialog.Button(FileSelDialog::kDelete)->click();
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_EQ(TestPrompts().Boxes()[0].text, "OK to delete selected file?");
    EXPECT_EQ(TestPrompts().Boxes()[0].caption, "File Selection Dialog");
    EXPECT_TRUE(fs::is_symlink(root + "/Saves/link.btl")) << "Cancel deletes nothing";

    TestPrompts().ExpectBox(IDOK);
    dialog.Button(FileSelDialog::kDelete)->click();
    // symlink_status looks at the link itself and does not follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/Saves/link.btl")));
    EXPECT_TRUE(fs::exists(root + "/elsewhere.btl"));
    // After the delete the list is rebuilt: with link.btl gone, new.btl heads the name order and
    // is selected.
    EXPECT_EQ(dialog.Entries().front(), "new.btl");
    EXPECT_EQ(dialog.ChosenName(), "new.btl");

    // A file gone since the list was made: the open error, nothing shown.
    fs::remove(root + "/Saves/old.btl");
    // Answers the open-error box that selecting the removed file raises.
    TestPrompts().ExpectBox(IDOK);
    // Row 1 is old.btl, which was removed just above.
    dialog.Files()->setCurrentRow(1);
    // Two delete confirmations plus the open error make three boxes.
    ASSERT_EQ(TestPrompts().Boxes().size(), 3u);
    EXPECT_NE(TestPrompts().Boxes()[2].text.find("old.btl file open error"), std::string::npos);
    EXPECT_EQ(dialog.Title()->text(), "");
}

TEST_F(FileSelTest, EmptyFolderGivesNoChoiceAndEscapeCancels)
{
    // The dialog opens on scenarios, so with no Scenarios folder it lists nothing.
    fs::remove_all(root + "/Scenarios");
    FileSelDialog dialog("FileSelDialog", nullptr);
    EXPECT_TRUE(dialog.Entries().empty());
    EXPECT_EQ(dialog.ChosenName(), "");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// ---- the settings dialogs ---------------------------------------------------------------

class NewBattleDialogTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Rebuilds the option registry for each test and sets "rules" to 0x1234, the value the
        // dialogs' Rules() must report.
        OptionRegistry::Clear();
        CreateOptions();
        OptionRegistry::SetValue("rules", 0x1234);
        TestPrompts().Clear();
    }
    void TearDown() override { OptionRegistry::Clear(); }
};

// Closes the dialog the way a player may: OK, Escape or the close box.
void Close(QDialog& dialog, int how)
{
    // "1" is the object name the dialogs give their OK button.
    if (how == 0)
        dialog.findChild<QAbstractButton*>("1")->click();
    else if (how == 1)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
}

// Each row runs with all three ways of closing, and the answers must be the same whichever way is
// used.
TEST_F(NewBattleDialogTest, ChooseDialogTakesItsAnswerHoweverItCloses)
{
    struct Row {
        const char* what;
        std::vector<int> choices;
        int slider;
        int modes[2];
        bool fow[2];
        // Every row fits advantage = 100 - slider: 200 gives -100, 0 gives 100, and the untouched
        // slider gives 0.
        int advantage;
    };
    const Row rows[] = {
        {"untouched", {}, -1, {0, 0}, {false, false}, 0},
        {"Union automatic with fog of war", {105}, -1, {2, 0}, {true, false}, 0},
        {"Commander Control and Automatic", {103, 109}, 200, {1, 2}, {false, false}, -100},
        {"Rebel automatic with fog of war", {110}, 0, {0, 2}, {false, true}, 100},
    };
    for (int how = 0; how < 3; ++how)
        for (const Row& row : rows) {
            ChooseDialog dialog("ChooseDialog", nullptr);
            // The dialog is shown so the check that closing hid it means something.
            dialog.show();
            EXPECT_EQ(dialog.windowTitle(), "A/I Selection Dialog");
            EXPECT_EQ(dialog.Slider()->minimum(), 0);
            EXPECT_EQ(dialog.Slider()->maximum(), 200);
            EXPECT_EQ(dialog.Slider()->tickInterval(), 10);
            for (int id : row.choices)
                dialog.Choice(id)->click();
            if (row.slider >= 0)
                dialog.Slider()->setValue(row.slider);
            Close(dialog, how);
            EXPECT_FALSE(dialog.isVisible()) << row.what << " " << how;
            for (int side = 0; side < 2; ++side) {
                EXPECT_EQ(dialog.AIMode(side), row.modes[side]) << row.what << " " << how;
                // A side counts as A/I exactly when its mode is not 0.
                EXPECT_EQ(dialog.IsAI(side), row.modes[side] != 0) << row.what << " " << how;
                EXPECT_EQ(dialog.FOW(side), row.fow[side]) << row.what << " " << how;
            }
            EXPECT_EQ(dialog.Advantage(), row.advantage) << row.what << " " << how;
            EXPECT_EQ(dialog.Rules(), 0x1234);
        }
}

TEST_F(NewBattleDialogTest, CampaignAndModemDialogsAndTheirRules)
{
    CampaignDialog campaign("CampaignDialog", nullptr);
    EXPECT_EQ(campaign.windowTitle(), "Campaign Dialog");
    EXPECT_EQ(campaign.AIMode(), 0);
    campaign.Choice(103)->click();
    // Escape still keeps the choice, so the mode is 1 afterwards.
    QTest::keyClick(&campaign, Qt::Key_Escape);
    EXPECT_EQ(campaign.AIMode(), 1);

    NewModemDialog modem("NewModemDialog", nullptr);
    EXPECT_EQ(modem.windowTitle(), "New Scenario Dialog");
    EXPECT_EQ(modem.LocalSide(), 0);
    EXPECT_FALSE(modem.FOW());
    modem.Side(NewModemDialog::kRebel)->click();
    modem.FogOfWar()->click();
    modem.Slider()->setValue(150);
    Close(modem, 0);
    EXPECT_EQ(modem.LocalSide(), 1);
    EXPECT_TRUE(modem.FOW());
    // A slider of 150 gives an advantage of 100 - 150 = -50.
    EXPECT_EQ(modem.Advantage(), -50);

    // Rules...: the changeable optional rules; OK there replaces the answer, a
    // dialog closed otherwise leaves it.
    _scrolling_type = SCROLL_WINDOW_EDGE;
    // Scripted dialogs are answered in the order queued: this first one, which ticks box 0 and
    // accepts, serves the campaign dialog.
    TestPrompts().ScriptDialog("RuleDialog", [](QDialog& shown) {
        auto& rules = dynamic_cast<RuleDialog&>(shown);
        EXPECT_FALSE(rules.Locked());
        EXPECT_EQ(rules.Rules(), 0x1234u);
        EXPECT_EQ(_pause_auto_scrollX.load(), 1);
        rules.Box(0)->click();
        rules.accept();
        return QDialog::Accepted;
    });
    // The second script rejects, and it serves the modem dialog.
    TestPrompts().ScriptDialog("RuleDialog", [](QDialog&) { return QDialog::Rejected; });
    // Campaign comes first to match the order of the queued scripts.
    for (NewBattleDialog* dialog : std::initializer_list<NewBattleDialog*>{&campaign, &modem}) {
        const int id = dialog == &campaign ? CampaignDialog::kRules : NewModemDialog::kRules;
        dialog->Button(id)->click();
        EXPECT_EQ(_pause_auto_scrollX.load(), 0);
    }
    _scrolling_type = 0;
    // 0x1234 has bit 0 clear, so the set bit shows that the accepted rules reached the campaign
    // dialog.
    EXPECT_EQ(campaign.Rules() & 0x1, 0x1);
    // The rejected rule dialog left the modem's rules at the registry value.
    EXPECT_EQ(modem.Rules(), 0x1234);
}
} // namespace
