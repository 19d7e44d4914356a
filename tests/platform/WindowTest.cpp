/*
 * Checks XCWindow's file commands through FakeWindow, a document of text lines, in a temporary
 * home folder set into _GameHomeDirectory. TestPrompts stands in for message boxes and file
 * dialogs: answers and file names are queued before a call, and the boxes and dialog requests it
 * records are checked after. The tests cover CanClose's save question, a failing write that keeps
 * the old file and the changed mark, and the names Save, Save As and Open choose, including
 * _battle_base_name. They also cover read errors, Exit's queued close, New, and turning classic
 * filter strings into Qt filters.
 */
#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/Window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace
{
// A document of text lines. Reading fails at a line that says "bad"; writing fails
// when asked to, after writing half.
class FakeWindow : public XCWindow
{
  public:
    // The document: ReadData replaces it, NewData clears it and WriteData writes it.
    std::string text = "one\ntwo\n";
    bool fail_write = false;
    // Counts of ReadData, NewData and CanClose calls, for the tests to check.
    int reads = 0;
    int news = 0;
    int can_close_calls = 0;

    void NewData() override
    {
        ++news;
        text.clear();
    }
    bool ReadData(std::istream& in, const char*) override
    {
        ++reads;
        std::string line, all;
        while (std::getline(in, line)) {
            // Returns without touching text, so a failed read keeps the document.
            if (line == "bad")
                return false;
            all += line + "\n";
        }
        text = all;
        return true;
    }
    bool WriteData(std::ostream& out) override
    {
        // With fail_write set, the default text of 8 characters writes only its first line.
        out << text.substr(0, fail_write ? text.size() / 2 : text.size());
        return !fail_write;
    }
    void OpenData(XCData& data) override
    {
        data.SetFilter("Battle Files (*.btl)|*.btl|Scenario Files (*.scn)|*.scn|");
        data.SetExtension("btl");
    }
    void SaveData(XCData& data) override
    {
        data.SetFilter("Battle Files (*.btl)|*.btl|");
        data.SetExtension("btl");
        data.SetFileName("Saves\\last.btl");
    }
    bool CanClose() override
    {
        ++can_close_calls;
        // Counted, then left to XCWindow's own answer.
        return XCWindow::CanClose();
    }
    // Each end of a write as it was told, with the file's bytes at that moment.
    std::vector<std::pair<bool, std::string>> written;
    void FileWritten(bool saved) override
    {
        // Reads whatever is under FileName at the moment the call comes.
        std::ifstream in(FileName(), std::ios::binary);
        written.emplace_back(saved, std::string(std::istreambuf_iterator<char>(in), {}));
    }
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A home folder of its own with "Scenarios" and "Saves", and the process-wide
// values this window touches put back afterwards.
class WindowTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The globals are saved here and put back in TearDown, because the tests change them.
        saved_home_ = _GameHomeDirectory;
        saved_base_ = _battle_base_name;
        home_ = folder_.path().toStdString();
        _GameHomeDirectory = home_.c_str();
        std::filesystem::create_directories(home_ + "/Scenarios");
        std::filesystem::create_directories(home_ + "/Saves");
    }
    // Write access is given back first, so the temporary folder can be removed after a read-only
    // case.
    void TearDown() override
    {
        ::chmod(home_.c_str(), 0755);
        _GameHomeDirectory = saved_home_;
        _battle_base_name = saved_base_;
        _unattended_test = false;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = home_ + "/" + name;
        // Binary, so the text lands byte for byte.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    QTemporaryDir folder_;
    std::string home_;
    TextString saved_home_;
    TextString saved_base_;
};
} // namespace

TEST_F(WindowTest, CanCloseTable)
{
    struct Case {
        const char* what;
        bool unattended;
        bool read_only;
        bool changed;
        int answer;       // 0: no box expected
        bool fail_write;
        bool expected;
        bool changed_after;
    };
    // In the rows below, unattended asks nothing, closes and ends unchanged. A read-only home asks
    // nothing and closes, but stays changed. No closes without saving, and Cancel stays open. Yes
    // saves and closes, unless the save fails, in which case the window stays open and changed.
    const Case cases[] = {
        {"unchanged", false, false, false, 0, false, true, false},
        {"unattended", true, false, true, 0, false, true, false},
        {"read-only folder", false, true, true, 0, false, true, true},
        {"No", false, false, true, IDNO, false, true, false},
        {"Cancel", false, false, true, IDCANCEL, false, false, true},
        {"Yes", false, false, true, IDYES, false, true, false},
        {"Yes with a failing save", false, false, true, IDYES, true, false, true},
    };
    for (const Case& c : cases) {
        // Prompts are cleared for each case, so boxes and unused answers are counted per case.
        TestPrompts().Clear();
        std::string path = Write("Saves/current.btl", "old\n");
        FakeWindow window;
        window.SetFileName(path.c_str());
        window.SetChanged(c.changed);
        window.fail_write = c.fail_write;
        _unattended_test = c.unattended;
        ::chmod(home_.c_str(), c.read_only ? 0555 : 0755);
        if (c.answer != 0)
            TestPrompts().ExpectBox(c.answer);
        // The write error box comes after the Yes, so its answer is queued second.
        if (c.fail_write)
            TestPrompts().ExpectBox(IDOK); // the write error
        EXPECT_EQ(window.CanClose(), c.expected) << c.what;
        EXPECT_EQ(window.IsChanged(), c.changed_after) << c.what;
        EXPECT_EQ(TestPrompts().UnusedAnswers(), 0u) << c.what;
        // The message reads Unexpected()[0] only when the assertion fails, which is when an entry
        // exists.
        ASSERT_TRUE(TestPrompts().Unexpected().empty()) << c.what << ": " << TestPrompts().Unexpected()[0].text;
        if (c.answer != 0) {
            EXPECT_EQ(TestPrompts().Boxes()[0].text, "Do you want to save the current file?");
            EXPECT_EQ(TestPrompts().Boxes()[0].caption, "File Has Changed");
            EXPECT_EQ(TestPrompts().Boxes()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
        }
        if (c.answer == IDYES) {
            EXPECT_STREQ(window.Folder(), "Scenarios") << c.what;
            // A failed save leaves "old\n" in place; a good one writes the document.
            EXPECT_EQ(Contents(path), c.fail_write ? "old\n" : window.text) << c.what;
        }
        _unattended_test = false;
        ::chmod(home_.c_str(), 0755);
    }
}

TEST_F(WindowTest, FailingWriteKeepsTheOldFileAndChanged)
{
    std::string path = Write("Saves/keep.btl", "the last good save\n");
    FakeWindow window;
    window.SetFileName(path.c_str());
    window.SetChanged(true);
    window.fail_write = true;
    window.text = "a new battle that will not be written whole\n";
    TestPrompts().ExpectBox(IDOK);
    window.OnFileSave();
    EXPECT_EQ(Contents(path), "the last good save\n");
    EXPECT_TRUE(window.IsChanged());
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_NE(TestPrompts().Boxes()[0].text.find("file write error"), std::string::npos);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_ + "/Saves"), {}), 1);

    // The second save succeeds, so FileWritten has been told twice, in order.
    window.fail_write = false;
    window.OnFileSave();
    EXPECT_EQ(Contents(path), window.text);
    EXPECT_FALSE(window.IsChanged());
    // The end of each write is told once the file under the name is final: the old
    // file kept, then the new one in its place.
    const std::vector<std::pair<bool, std::string>> told = {{false, "the last good save\n"},
                                                            {true, window.text}};
    EXPECT_EQ(window.written, told);
}

TEST_F(WindowTest, SaveWithoutNameAsksAndCancelWritesNothing)
{
    FakeWindow window;
    window.SetChanged(true);
    window.SetFolder("Saves");
    window.OnFileSave(); // no name queued: the dialog is cancelled
    ASSERT_EQ(TestPrompts().Dialogs().size(), 1u);
    const FileDialogRequest& request = TestPrompts().Dialogs()[0];
    EXPECT_TRUE(request.save);
    // The folder set on the window, under home.
    EXPECT_EQ(request.directory.toStdString(), home_ + "/Saves");
    // SaveData's default name, with its backslash made a slash, under home.
    EXPECT_EQ(request.file_name.toStdString(), home_ + "/Saves/last.btl");
    // The classic filter after QtFileFilter.
    EXPECT_EQ(request.filter, "Battle Files (*.btl)");
    EXPECT_EQ(request.default_suffix, "btl");
    EXPECT_EQ(request.parent, &window);
    EXPECT_TRUE(window.IsChanged());
    // Cancelling writes nothing into Saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_ + "/Saves"), {}), 0);

    // Yes then a cancelled dialog: the window may not close.
    TestPrompts().ExpectBox(IDYES);
    EXPECT_FALSE(window.CanClose());

    QString chosen = QString::fromStdString(home_ + "/Saves/Antietam day 2.btl");
    TestPrompts().QueueFileName(chosen);
    window.OnFileSaveAs();
    EXPECT_EQ(Contents(chosen.toStdString()), window.text);
    // The base name is the chosen file's name without its folder or extension.
    EXPECT_STREQ(_battle_base_name.Text(), "Antietam day 2");
    EXPECT_FALSE(window.IsChanged());
}

TEST_F(WindowTest, UnattendedSaveAsUsesTheBaseName)
{
    // Unattended, Save As asks no dialog and builds the name from the base name.
    _unattended_test = true;
    _battle_base_name = "Bridge";
    FakeWindow window;
    window.SetChanged(true);
    window.OnFileSaveAs();
    EXPECT_TRUE(TestPrompts().Dialogs().empty());
    // "Bridge" gives "Bridge TEST TRIAL.btl" in the home folder.
    EXPECT_EQ(Contents(home_ + "/Bridge TEST TRIAL.btl"), window.text);
    EXPECT_FALSE(window.IsChanged());

    // A saved battle named with the longest base name: the trial's name keeps its
    // suffix within 511 characters and the battle that was read stays as it was.
    const std::string folders = std::string(200, 'a') + "/" + std::string(200, 'b');
    const std::string base = folders + "/" + std::string(105, 'c') + ".btl";
    // 200 + 1 + 200 + 1 + 105 + 4 = 511.
    ASSERT_EQ(base.size(), 511u);
    std::filesystem::create_directories(home_ + "/" + folders);
    const std::string battle = Write(base, "the battle that was read\n");
    _battle_base_name = base.c_str();
    window.OnFileSaveAs();
    EXPECT_EQ(Contents(battle), "the battle that was read\n");
    EXPECT_EQ(std::string(window.FileName()).size(), 511u);
    // The last part is cut from 105 to 94, so that 402 + 94 + 15 for " TEST TRIAL.btl" is 511
    // again.
    EXPECT_EQ(Contents(home_ + "/" + folders + "/" + std::string(94, 'c') + " TEST TRIAL.btl"), window.text);

    // A name answered ahead (a test-run script's file answer) is taken as the
    // dialog's choice.
    const QString chosen = QString::fromStdString(home_ + "/Saves/chosen.btl");
    TestPrompts().QueueFileName(chosen);
    window.OnFileSaveAs();
    // The queued name is taken as the choice, and that dialog is the only one recorded.
    EXPECT_EQ(TestPrompts().Dialogs().size(), 1u);
    EXPECT_EQ(Contents(chosen.toStdString()), window.text);
    EXPECT_STREQ(_battle_base_name.Text(), "chosen");
}

TEST_F(WindowTest, OpenSetsTheBaseNameAndReads)
{
    std::string scenario = Write("Scenarios/Bridge.scn", "alpha\nbeta\n");
    std::string battle = Write("Saves/b.btl", "gamma\n");
    FakeWindow window;
    window.SetFolder("Scenarios");
    TestPrompts().QueueFileName(QString::fromStdString(scenario));
    window.OnFileOpen();
    ASSERT_EQ(TestPrompts().Dialogs().size(), 1u);
    const FileDialogRequest& request = TestPrompts().Dialogs()[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.file_name.toStdString(), home_ + "/*.btl"); // no default name: a pattern
    // Two classic entries become two Qt filters joined by ";;".
    EXPECT_EQ(request.filter, "Battle Files (*.btl);;Scenario Files (*.scn)");
    EXPECT_EQ(window.text, "alpha\nbeta\n");
    // A scenario gives the base name "Bridge", while the .btl file opened below sets its whole
    // path as the base name.
    EXPECT_STREQ(_battle_base_name.Text(), "Bridge");
    EXPECT_STREQ(window.FileName(), scenario.c_str());

    TestPrompts().QueueFileName(QString::fromStdString(battle));
    window.OnFileOpen();
    EXPECT_EQ(window.text, "gamma\n");
    EXPECT_STREQ(_battle_base_name.Text(), battle.c_str());
}

TEST_F(WindowTest, ReadErrorsNameTheFileAndTheLine)
{
    FakeWindow window;
    window.SetFileName("Saves/none.btl");
    TestPrompts().ExpectBox(IDOK);
    window.ReadFile();
    // A missing file stops before ReadData.
    EXPECT_EQ(window.reads, 0);
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_NE(TestPrompts().Boxes()[0].text.find("Saves/none.btl not found"), std::string::npos);

    Write("Saves/bad.btl", "one\ntwo\nbad\nfour\n");
    window.SetFileName("Saves/bad.btl");
    window.SetChanged(true);
    TestPrompts().ExpectBox(IDOK);
    window.ReadFile();
    EXPECT_EQ(window.reads, 1);
    // A failed read leaves the changed mark as it was.
    EXPECT_TRUE(window.IsChanged());
    ASSERT_EQ(TestPrompts().Boxes().size(), 2u);
    EXPECT_NE(TestPrompts().Boxes()[1].text.find("Saves/bad.btl file data error, at or before line 4"),
              std::string::npos)
        << TestPrompts().Boxes()[1].text;
}

TEST_F(WindowTest, ExitQueuesTheCloseAndAsksTheMostDerivedCanClose)
{
    FakeWindow window;
    window.show();
    window.SetChanged(true);
    window.OnFileExit();
    EXPECT_EQ(window.can_close_calls, 0); // not yet: the close is queued
    TestPrompts().ExpectBox(IDCANCEL);
    // Running events performs the queued close, which asks CanClose; Cancel keeps the window.
    QApplication::processEvents();
    EXPECT_EQ(window.can_close_calls, 1);
    EXPECT_TRUE(window.isVisible());

    window.OnFileExit();
    TestPrompts().ExpectBox(IDNO);
    // No closes without saving.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, NewAsksFirstAndClearsTheName)
{
    FakeWindow window;
    window.SetFileName("Saves/x.btl");
    window.SetChanged(true);
    TestPrompts().ExpectBox(IDCANCEL);
    // Cancel leaves the document, and NewData is not called.
    window.OnFileNew();
    EXPECT_EQ(window.news, 0);
    TestPrompts().ExpectBox(IDNO);
    window.OnFileNew();
    EXPECT_EQ(window.news, 1);
    // No lets NewData run, and it clears the name and the changed mark.
    EXPECT_STREQ(window.FileName(), "");
    EXPECT_FALSE(window.IsChanged());
}

TEST(QtFileFilter, ClassicFiltersBecomeQtFilters)
{
    struct Case {
        const char* classic;
        const char* qt;
    };
    // Description and pattern alternate between bars. A ";" in a pattern becomes a space, "*.*"
    // becomes "*", and entries are joined by ";;". Empty trailing entries drop, and the
    // description's own bracketed pattern is replaced by the real one.
    for (Case c : {Case{"Battle Files (*.btl)|*.btl|", "Battle Files (*.btl)"},
                   Case{"Battles|*.btl;*.bte|All Files (*.*)|*.*||", "Battles (*.btl *.bte);;All Files (*)"},
                   Case{"Old (*.txt)|*.scn|", "Old (*.scn)"}, Case{"", ""}})
        EXPECT_EQ(QtFileFilter(c.classic).toStdString(), c.qt) << c.classic;
}
