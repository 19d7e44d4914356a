/*
 * Tests the foundation helpers that turn game file names into paths under the game home folder,
 * find and check files there, name the running program, parse integers, show message boxes through
 * a hook and wait on a replaceable clock. Each test gets a fresh home folder under the test
 * temporary folder, with a Logs folder so helpers can write engine.log there. TearDown puts back
 * the globals the tests change: home directory, log level, scrolling type and the pause flag. The
 * wait tests swap in a recording clock and restore the old one when it goes out of scope.
 */
#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "foundation/WaitClock.h"
#include "FileText.h"

#include <gtest/gtest.h>

#include <optional>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Makes the parent folders first, then writes a one-line file, so any nested path can be created
// in one call.
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x\n";
}

// A game home folder under the test's temporary folder, with "Logs" so that the
// helpers may log, and the process-wide values put back afterwards.
class AuxiliaryTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. GameFolder is expected to return the last
        // component, "Home Game".
        home_ = fs::path(testing::TempDir()) / ("kdx-aux-" + std::to_string(::getpid())) / "Home Game";
        // Clears anything left by an earlier run with the same process id.
        fs::remove_all(home_);
        fs::create_directories(home_ / "Logs");
        saved_home_ = _GameHomeDirectory;
        _GameHomeDirectory = home_.string().c_str();
        // While this holds a value, logs go under the new home; engine.log is read from its Logs
        // folder.
        log_paths_.emplace(home_.string());
        _loglevel = 0;
    }

    void TearDown() override
    {
        _GameHomeDirectory = saved_home_;
        _loglevel = 0;
        _scrolling_type = SCROLL_BARS;
        _pause_auto_scrollX = 0;
        // The log paths are dropped before the folder is removed.
        log_paths_.reset();
        // Removes the process-id folder, the parent of home.
        fs::remove_all(home_.parent_path());
    }

    std::string Home(const std::string& rest) const { return (home_ / rest).string(); }

    fs::path home_;
    std::optional<ScopedLogPaths> log_paths_;
    TextString saved_home_;
};

// A message box hook that answers No to any prompt.
int AnswerNo(const char*, const char*, unsigned)
{
    return IDNO;
}
} // namespace

// The folder goes in front only of bare names. A name with a backslash, slash or drive colon is
// left as it is, and a folder already ending in a separator gets no second one.
TEST_F(AuxiliaryTest, GameFilePutsTheFolderBeforeBareNames)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* result;
    } cases[] = {
        {"Maps", "demo.map", "Maps\\demo.map"},
        {"Maps", "Maps\\demo.map", "Maps\\demo.map"},
        {"Maps", "Other\\demo.map", "Other\\demo.map"},
        {"Maps", "OOBs/x.oob", "OOBs/x.oob"},
        {"Maps", "C:\\games\\demo.map", "C:\\games\\demo.map"},
        {"Maps", "D:demo.map", "D:demo.map"},
        // A bare name that merely contains the folder's letters is still a bare name.
        {"Maps", "OldMaps.map", "Maps\\OldMaps.map"},
        {"Maps", "Maps", "Maps\\Maps"},
        {"", "demo.map", "demo.map"},
        // A folder that ends with a separator gets no second one.
        {"Media\\", "cover.wav", "Media\\cover.wav"},
        {"Sounds/", "IWeapon0.wav", "Sounds/IWeapon0.wav"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GameFile(c.folder, c.name), c.result) << c.folder << " + " << c.name;
}

TEST_F(AuxiliaryTest, GameFileOfAnEmptyNameIsEmptyAndLogged)
{
    // Both an empty name and a null name give an empty string, and even at log level 0 a debug
    // entry is written.
    EXPECT_STREQ(GameFile(_maps_folder, ""), "");
    EXPECT_STREQ(GameFile(_maps_folder, nullptr), "");
    std::string log = ReadAll(home_ / "Logs" / "engine.log");
    EXPECT_NE(log.find("[DEBUG ID 0] (Auxiliary.cpp, line "), std::string::npos) << log;
    EXPECT_NE(log.find("GameFile()) in GameFile(), file is empty string\n"), std::string::npos) << log;
}

// Matching ignores case in each component. Dots and doubled separators are dropped, a missing file
// keeps the case of its existing folder, and a missing folder keeps the name as given.
TEST_F(AuxiliaryTest, ResolveGamePathMatchesComponentsWithoutCase)
{
    Touch(home_ / "Maps" / "Demo.MAP");
    Touch(home_ / "OOBs" / "x.oob");
    Touch(home_ / "Data" / "a.dat");
    Touch(home_ / "Data" / "A.dat");
    Touch(home_ / "Data" / "B.dat");
    Touch(home_ / "Data" / "b.DAT");

    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"Maps\\Demo.MAP", Home("Maps/Demo.MAP")},
        {"maps\\demo.map", Home("Maps/Demo.MAP")},
        {"MAPS/DEMO.map", Home("Maps/Demo.MAP")},
        {"OOBs/x.oob", Home("OOBs/x.oob")},
        {".\\OOBs\\\\x.oob", Home("OOBs/x.oob")},
        {"Saves\\new.btl", Home("Saves/new.btl")},
        {"maps\\new.map", Home("Maps/new.map")},
        // An exact match wins; otherwise the first match in byte order.
        {"Data\\a.dat", Home("Data/a.dat")},
        {"Data\\A.dat", Home("Data/A.dat")},
        {"data\\b.dat", Home("Data/B.dat")},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveGamePath(c.name), c.path) << c.name;
    EXPECT_EQ(ResolveGamePath(nullptr), "");

    std::string absolute = (home_ / "Maps" / "Demo.MAP").string();
    EXPECT_EQ(ResolveGamePath(absolute.c_str()), absolute);
    std::string lowered = home_.string() + "/maps/demo.map";
    // An absolute path is also resolved below the existing home, so the lower-case components find
    // Maps/Demo.MAP.
    EXPECT_EQ(ResolveGamePath(lowered.c_str()), absolute);
}

TEST_F(AuxiliaryTest, NamesInsideDataFilesStayUnderTheHomeFolder)
{
    // ".." is refused only as a whole component: "..demo.map" and "a..b" pass, as does an empty
    // name.
    for (const char* name : {"Maps\\demo.map", "Maps/demo.map", "demo.map", "Maps\\..demo.map", "a..b/c", ""})
        EXPECT_TRUE(IsHomeRelativeName(name)) << name;
    // Names starting with a separator of either kind are refused, as is any ".." component.
    for (const char* name : {"/dev/zero", "\\etc\\passwd", "..", "../x.map", "Maps\\..\\..\\x.map", "Maps/../x",
                             "Maps/.."})
        EXPECT_FALSE(IsHomeRelativeName(name)) << name;
}

TEST_F(AuxiliaryTest, FileExistsLooksUnderTheHomeFolder)
{
    Touch(home_ / "Scenarios" / "Bridge.scn");
    // The working directory differs from home, so a pass cannot come from a lookup relative to the
    // working directory.
    EXPECT_NE(fs::current_path(), home_);
    EXPECT_TRUE(FileExists("Scenarios\\Bridge.scn"));
    EXPECT_TRUE(FileExists("scenarios/bridge.SCN"));
    // Folders count as existing, and names are matched without regard to case.
    EXPECT_TRUE(FileExists("Scenarios"));
    EXPECT_TRUE(FileExists(Home("Scenarios/Bridge.scn").c_str()));
    EXPECT_FALSE(FileExists("Scenarios\\Missing.scn"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(AuxiliaryTest, ProgramNamesAndGameFolder)
{
    InitProgramName();
    EXPECT_STREQ(ExecutableName(), "foundation_tests");
    EXPECT_STREQ(ProgramName(), "foundation_tests");
    EXPECT_STREQ(GameFolder(), "Home Game");
}

// Started through a link, the program goes by the link's name, so that the
// editor's name, shipped as a link to the game, switches the editor on (in any
// case); the probe run writes what the linked program calls itself.
TEST_F(AuxiliaryTest, TheProgramGoesByTheNameItWasStartedBy)
{
    if (const char* probe = std::getenv("KDX_NAME_PROBE")) {
        // In the child run, it writes the three values the linked program reports and returns,
        // which passes the child's test.
        std::ofstream(probe) << ExecutableName() << ' ' << ProgramName() << ' ' << RunsAsEditor();
        return;
    }
    // The running binary is found through /proc, and each symlink points at it.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string filter = "--gtest_filter=AuxiliaryTest.TheProgramGoesByTheNameItWasStartedBy";
    const struct {
        const char* link;
        const char* seen;
    } cases[] = {
        {"DeDoza", "DeDoza DeDoza 1"},
        {"dedoza.exe", "dedoza.exe dedoza 1"},
        {"kdx", "kdx kdx 0"},
    };
    for (const auto& c : cases) {
        const fs::path link = home_ / c.link;
        const fs::path said = home_ / "said.txt";
        // Removes the answer file so that a stale one from the previous case cannot pass.
        fs::remove(said);
        fs::create_symlink(self, link);
        const std::string command =
            "KDX_NAME_PROBE='" + said.string() + "' '" + link.string() + "' " + filter + " >/dev/null 2>&1";
        // The child runs only this test, and the exit code is 0 only if it wrote its answer and
        // passed.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(ReadAll(said), c.seen) << c.link;
    }
}

TEST_F(AuxiliaryTest, IsInteger)
{
    // One optional minus sign may come first, spaces may surround the number or follow the sign,
    // and leading zeros are allowed.
    for (const char* yes : {"42", " -7 ", "- 7", "  12", "0", "-0", "\t9\n", "007"})
        EXPECT_TRUE(IsInteger(yes)) << '"' << yes << '"';
    // A plus sign, spaces inside the digits, a second sign, a decimal point or trailing letters
    // make the text no integer.
    for (const char* no : {"", "-", "  ", "4 2", "4-2", "--4", "+4", "4.0", "12a", "7 -", "- -7", "\xA0\x37"})
        EXPECT_FALSE(IsInteger(no)) << '"' << no << '"';
    EXPECT_FALSE(IsInteger(nullptr));
}

TEST_F(AuxiliaryTest, BackslashToCRLF)
{
    EXPECT_STREQ(BackslashToCRLF("one\\ two\\three"), "one\r\ntwo\r\nthree");
    EXPECT_STREQ(BackslashToCRLF("a\\  b\\"), "a\r\n b\r\n");
    EXPECT_STREQ(BackslashToCRLF("plain"), "plain");
    EXPECT_STREQ(BackslashToCRLF(nullptr), "");
}

TEST_F(AuxiliaryTest, MessageBoxXReturnsTheAnswerAndLogsThePause)
{
    MessageBoxHook old = SetMessageBoxHook(&AnswerNo);
    _scrolling_type = SCROLL_WINDOW_EDGE;
    _loglevel = 3;
    // The hook's answer is returned unchanged.
    EXPECT_EQ(MessageBoxX("Save?", "kdx", MB_YESNO), IDNO);
    SetMessageBoxHook(old);
    // The pause flag is set to 1 while the box is up and must end back at 0.
    EXPECT_EQ(_pause_auto_scrollX.load(), 0);
    std::string log = ReadAll(home_ / "Logs" / "engine.log");
    size_t entry = log.find("[TRACE ID 2021]");
    size_t paused = log.find("in MessageBoxX(), _pause_auto_scrollX 1\n");
    size_t resumed = log.find("in MessageBoxX(), _pause_auto_scrollX 0\n");
    size_t exit = log.find("[TRACE ID 2022]");
    // npos is the largest value, so the chain entry < paused < resumed < exit together with exit
    // != npos proves all four entries were found, in order.
    EXPECT_LT(entry, paused);
    EXPECT_LT(paused, resumed);
    EXPECT_LT(resumed, exit);
    EXPECT_NE(exit, std::string::npos) << log;
}

TEST_F(AuxiliaryTest, DefaultBoxWritesToStandardErrorAndAnswersTheFirstButton)
{
    // Without a hook, the default box prints the title and message to standard error.
    MessageBoxHook old = SetMessageBoxHook(nullptr);
    testing::internal::CaptureStderr();
    // Yes is the first button of Yes/No/Cancel, and OK the only button of an OK box.
    EXPECT_EQ(MessageBoxX("Do you want to save the current file?", "kdx", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(MessageBoxX("Done", "kdx", MB_OK), IDOK);
    std::string text = testing::internal::GetCapturedStderr();
    SetMessageBoxHook(old);
    EXPECT_NE(text.find("kdx: Do you want to save the current file?\n"), std::string::npos) << text;
}

using Sleeps = std::vector<std::chrono::steady_clock::duration>;

// A wait clock of the test's own while it lives: it keeps every sleep asked of it
// and calls `after_sleep` after each, and counts the looks at the time.
class TestWaitClock
{
  public:
    // SetWaitClock returns the clock it replaces, which the destructor puts back.
    explicit TestWaitClock(std::function<void()> after_sleep = {})
        : old_(SetWaitClock({[this] {
                                 // Every call that reads the time is counted, and it returns the
                                 // same zero time point each time, so the time never moves on.
                                 ++looks;
                                 return std::chrono::steady_clock::time_point{};
                             },
                             [this, after_sleep](std::chrono::steady_clock::duration span) {
                                 sleeps.push_back(span);
                                 if (after_sleep)
                                     after_sleep();
                             }}))
    {
    }
    ~TestWaitClock() { SetWaitClock(old_); }

    Sleeps sleeps;
    int looks = 0;

  private:
    WaitClock old_;
};

// With the clock recording, sleeping takes no real time.
TEST_F(AuxiliaryTest, SleepSecondsSleepsWithoutSpinning)
{
    TestWaitClock clock;
    SleepSeconds(2);
    // One sleep of the whole time, with no look at the clock in between.
    EXPECT_EQ(clock.sleeps, Sleeps{std::chrono::seconds(2)});
    EXPECT_EQ(clock.looks, 0);
}

TEST_F(AuxiliaryTest, WaitForFileReturnsOnceTheFileAppears)
{
    // The callback uses clock only after construction is done, and it makes the file during the
    // third sleep.
    TestWaitClock clock([&] {
        if (clock.sleeps.size() == 3)
            Touch(home_ / "pass");
    });
    Touch(home_ / "ready");
    EXPECT_EQ(WaitForFile("ready"), 0);
    // A file that already exists returns 0 before any sleep.
    EXPECT_TRUE(clock.sleeps.empty());

    // The file appears during the third sleep: the wait looks after each second.
    EXPECT_EQ(WaitForFile("pass"), 0);
    // The wait checks after each one-second sleep, so it stops after the third.
    EXPECT_EQ(clock.sleeps, Sleeps(3, std::chrono::seconds(1)));
}
