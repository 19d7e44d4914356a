/*
 * Tests logit and the code around it: each kind's line header, the files each channel writes, the
 * raw form, length limits, control-byte escaping, message boxes and the auto-scroll pause flag,
 * trace scopes gated by level, and failures to open or write a log. The fixture points the log
 * paths at a fresh folder and records boxes through a hook, so each test reads back the exact
 * bytes written. The globals it sets are restored afterwards. When a log file fails, lines go to
 * standard error and the failure is told once. logfatal must still end the program.
 */
#include "foundation/Logging.h"
#include "FileText.h"
#include "foundation/Auxiliary.h"
#include "foundation/Startup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One recorded box, with the pause flag as it stood while the box was up.
struct Box {
    std::string text;
    std::string caption;
    unsigned type;
    int pause_flag;
};

std::vector<Box> g_boxes;

// Records each box and answers IDOK at once, so no window waits for a click.
int RecordBox(const char* text, const char* caption, unsigned type)
{
    g_boxes.push_back({text, caption, type, _pause_auto_scrollX.load()});
    return IDOK;
}

// A home folder with an empty "Logs" folder under the test's temporary folder, a
// box hook that records, and the log level and flags put back afterwards.
class LoggingTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder;
        // any folder left over is removed first.
        root_ = fs::path(testing::TempDir()) / ("kdx-logging-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Logs");
        // ScopedLogPaths is held in an optional so TearDown can end it before the folder is
        // deleted.
        log_paths_.emplace(root_.string());
        g_boxes.clear();
        old_hook_ = SetMessageBoxHook(&RecordBox);
        // Each test starts at level 0 with boxes allowed and scroll bars, the state the flag and
        // trace tests depend on.
        _loglevel = 0;
        _unattended_test = false;
        _scrolling_type = SCROLL_BARS;
        _pause_auto_scrollX = 0;
    }

    void TearDown() override
    {
        SetMessageBoxHook(old_hook_);
        _loglevel = 0;
        _unattended_test = false;
        _scrolling_type = SCROLL_BARS;
        _pause_auto_scrollX = 0;
        log_paths_.reset();
        fs::remove_all(root_);
    }

    // Reads a whole log file, or an empty string when it does not exist.
    std::string Log(const char* name) const { return ReadAll((root_ / "Logs" / name).string()); }
    bool Exists(const char* name) const { return fs::exists(root_ / "Logs" / name); }

    fs::path root_;
    std::optional<ScopedLogPaths> log_paths_;
    MessageBoxHook old_hook_ = nullptr;
};

// Matches the "YYYY-MM-DD hh:mm:ss " stamp, 20 characters with its trailing space.
const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )";
} // namespace

// Debug, error and trace lines add the source file's base name, the line and the function with
// "()"; info, notice and warning lines add only the kind and the ID.
TEST_F(LoggingTest, EachKindHasItsExactHeader)
{
    std::string exe = ExecutableName();
    struct Case {
        int kind;
        const char* header;
    } cases[] = {
        {LOG_DEBUG, "[DEBUG ID 7] (Units.cpp, line 42, Units::Read()) "},
        {LOG_INFO, "[INFO ID 7] "},
        {LOG_NOTICE, "[NOTICE ID 7] "},
        {LOG_WARNING, "[WARNING ID 7] "},
        {LOG_ERROR, "[ERROR ID 7] (Units.cpp, line 42, Units::Read()) "},
        {LOG_TRACE, "[TRACE ID 7] (Units.cpp, line 42, Units::Read()) "},
    };
    for (const Case& c : cases) {
        fs::remove(root_ / "Logs" / "engine.log");
        logit(LOG_ENGINE, false, c.kind, 7, "C:\\src\\model\\Units.cpp", 42, "Units::Read", "value %d of %s",
              5, "x");
        std::string line = Log("engine.log");
        std::string expected = " " + exe + ": " + c.header + "value 5 of x\n";
        ASSERT_GE(line.size(), 20u);
        EXPECT_TRUE(std::regex_match(line.substr(0, 20), std::regex(kStamp))) << line;
        // The text from index 19 starts at the stamp's trailing space, which is why the expected
        // text begins with a space before the executable name.
        EXPECT_EQ(line.substr(19), expected);
    }
}

// Folders are cut at either kind of slash, and a null file name is shown as empty.
TEST_F(LoggingTest, SourceFileLosesItsFolders)
{
    struct Case {
        const char* file;
        const char* shown;
    } cases[] = {{"a\\b\\c\\Map.cpp", "Map.cpp"},
                 {"/work/src/model/Map.cpp", "Map.cpp"},
                 {"Map.cpp", "Map.cpp"},
                 {nullptr, ""}};
    for (const Case& c : cases) {
        fs::remove(root_ / "Logs" / "engine.log");
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, c.file, 1, "f", "m");
        EXPECT_NE(Log("engine.log").find(std::string("(") + c.shown + ", line 1, f()) m\n"),
                  std::string::npos)
            << Log("engine.log");
    }
}

TEST_F(LoggingTest, ChannelsGoToTheirFiles)
{
    logit(LOG_ERRORS, false, LOG_ERROR, 100, "f.cpp", 1, "f", "first");
    // An error-channel line goes to both error.log and engine.log, byte for byte alike.
    EXPECT_EQ(Log("error.log"), Log("engine.log"));
    EXPECT_NE(Log("error.log").find("first\n"), std::string::npos);

    logit(LOG_ENGINE, false, LOG_INFO, 1, "f.cpp", 1, "f", "engine only");
    logit(LOG_AI, false, LOG_INFO, 1, "f.cpp", 1, "f", "ai");
    logit(LOG_PATH, false, LOG_INFO, 1, "f.cpp", 1, "f", "path");
    // Channels 7 and -1 are not log channels, so these lines reach no file.
    logit(7, false, LOG_INFO, 1, "f.cpp", 1, "f", "nowhere");
    logit(-1, false, LOG_INFO, 1, "f.cpp", 1, "f", "nowhere");
    EXPECT_EQ(Log("error.log").find("engine only"), std::string::npos);
    EXPECT_NE(Log("engine.log").find("engine only\n"), std::string::npos);
    EXPECT_NE(Log("ai.log").find("ai\n"), std::string::npos);
    EXPECT_NE(Log("path.log").find("path\n"), std::string::npos);
    for (const char* name : {"error.log", "engine.log", "ai.log", "path.log"})
        EXPECT_EQ(Log(name).find("nowhere"), std::string::npos) << name;
    // Line feeds only, as text files are written here.
    EXPECT_EQ(Log("engine.log").find('\r'), std::string::npos);
}

TEST_F(LoggingTest, StandardErrorChannel)
{
    testing::internal::CaptureStderr();
    logit(LOG_STDERR, false, LOG_WARNING, 3, "f.cpp", 1, "f", "to the console");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("[WARNING ID 3] to the console\n"), std::string::npos);
}

TEST_F(LoggingTest, RawFormWritesOnlyTheText)
{
    // The raw form writes no stamp or header and adds no line feed; the text supplies its own.
    logit(LOG_AI, "AI::Trace", "order %d\n", 4);
    logit(LOG_AI, "AI::Trace", "%s", "no line end");
    EXPECT_EQ(Log("ai.log"), "order 4\nno line end");
}

TEST_F(LoggingTest, LongMessagesAreCutToTheBuffers)
{
    std::string huge(40000, 'x');
    logit(LOG_ENGINE, false, LOG_INFO, 1, "f.cpp", 1, "f", "%s", huge.c_str());
    std::string line = Log("engine.log");
    // The header line is cut so that, with its line feed, it is kLogLineSize - 1 bytes and still a
    // single line.
    EXPECT_EQ(line.size(), static_cast<size_t>(kLogLineSize - 1));
    EXPECT_EQ(line.back(), '\n');

    logit(LOG_AI, "AI::Trace", "%s\n", huge.c_str());
    logit(LOG_AI, "AI::Trace", "next\n");
    std::string trace = Log("ai.log");
    // The raw text is cut to kLogRawSize - 2 bytes and still keeps a line feed, so the next raw
    // line starts on its own line.
    EXPECT_EQ(trace, std::string(kLogRawSize - 2, 'x') + "\nnext\n");
}

TEST_F(LoggingTest, BoxShowsTheWholeLineUnderTheKindName)
{
    // With a box requested, the box text is the logged line without its line feed, captioned with
    // the kind name and shown with MB_OK.
    logit(LOG_ERRORS, true, LOG_ERROR, 101, "f.cpp", 9, "Open", "cannot read %s", "x.scn");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "ERROR");
    EXPECT_EQ(g_boxes[0].type, static_cast<unsigned>(MB_OK));
    std::string line = Log("error.log");
    EXPECT_EQ(g_boxes[0].text + "\n", line);

    // Unattended, the line is still written but no box appears.
    _unattended_test = true;
    logit(LOG_ERRORS, true, LOG_ERROR, 101, "f.cpp", 9, "Open", "second");
    EXPECT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(Log("error.log").find("second\n"), std::string::npos);

    // A box is shown even when the channel writes nowhere.
    _unattended_test = false;
    logit(9, true, LOG_NOTICE, 1, "f.cpp", 9, "f", "just a box");
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].caption, "NOTICE");
}

// A link planted at a log file's name is not followed (the line is refused as an
// open error on standard error and the link's target keeps its text), and a new log file is the
// owner's alone.
TEST_F(LoggingTest, LogFilesAreOpenedWithoutFollowingLinksAndKeptPrivate)
{
    // A new log file gets mode 0600, read and write for its owner only.
    logit(LOG_ENGINE, false, LOG_INFO, 1, "f.cpp", 1, "f", "private");
    struct stat info {};
    ASSERT_EQ(::stat((root_ / "Logs" / "engine.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const fs::path target = root_ / "target";
    std::ofstream(target) << "kept\n";
    fs::create_symlink(target, root_ / "Logs" / "ai.log");
    testing::internal::CaptureStderr();
    logit(LOG_AI, false, LOG_INFO, 1, "f.cpp", 1, "f", "through a link");
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("ai.log file open error"), std::string::npos) << text;
    EXPECT_EQ(ReadAll(target.string()), "kept\n");
}

// Control bytes from data files could fake or hide lines in a terminal.
TEST_F(LoggingTest, ControlBytesAreEscaped)
{
    // Each control byte, line feed, tab, escape and DEL included, becomes \x and two lowercase hex
    // digits, so one call still gives one line; the "[2J" after the escape is plain text and
    // stays.
    logit(LOG_ENGINE, false, LOG_INFO, 1, "f.cpp", 1, "f", "name %s", "Fake\nline\x1b[2J\x7f");
    const std::string line = Log("engine.log");
    EXPECT_NE(line.find("name Fake\\x0aline\\x1b[2J\\x7f\n"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);

    // In the raw form the format's own trailing line feed is kept, while line feeds that come from
    // arguments are escaped.
    logit(LOG_AI, "f", "trace %s\n", "a\tb\nc");
    EXPECT_EQ(Log("ai.log"), "trace a\\x09b\\x0ac\n");
}

// A box shown by another thread (the sound worker) leaves the window's pause
// flag alone, so the window's own save and restore of it cannot be crossed.
TEST_F(LoggingTest, BoxesOfOtherThreadsLeaveThePauseFlagAlone)
{
    _scrolling_type = SCROLL_WINDOW_EDGE;
    _pause_auto_scrollX = 0;
    // Window-edge scrolling is on, yet a box from this worker must see the flag at 0 and leave it
    // at 0.
    std::thread worker([] { logit(LOG_ENGINE, true, LOG_ERROR, 800, "f.cpp", 1, "f", "sound"); });
    worker.join();
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].pause_flag, 0);
    EXPECT_EQ(_pause_auto_scrollX.load(), 0);
}

TEST_F(LoggingTest, BoxPausesEdgeScrollingOnlyForWindowEdge)
{
    struct Case {
        int type;
        int before;
        int during;
    } cases[] = {{SCROLL_WINDOW_EDGE, 0, 1},
                 {SCROLL_WINDOW_EDGE, 1, 1},
                 {SCROLL_SCREEN_EDGE, 0, 0},
                 {SCROLL_BARS, 0, 0}};
    // For window-edge scrolling the flag is 1 while the box is up and returns to its earlier 0 or
    // 1 afterwards; other scrolling types leave it at 0. MessageBoxX does the same and passes its
    // box type through.
    for (const Case& c : cases) {
        g_boxes.clear();
        _scrolling_type = c.type;
        _pause_auto_scrollX = c.before;
        logit(LOG_ENGINE, true, LOG_INFO, 1, "f.cpp", 1, "f", "box");
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].pause_flag, c.during) << c.type;
        EXPECT_EQ(_pause_auto_scrollX.load(), c.before);

        g_boxes.clear();
        MessageBoxX("text", "caption", MB_YESNO);
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].pause_flag, c.during) << c.type;
        EXPECT_EQ(g_boxes[0].type, static_cast<unsigned>(MB_YESNO));
        EXPECT_EQ(_pause_auto_scrollX.load(), c.before);
    }
}

TEST_F(LoggingTest, LevelZeroWritesNoTraceAndNoEngineLog)
{
    {
        // Group 1 needs level 1, so at level 0 nothing is written and engine.log is not even
        // created.
        TraceScope trace(1, "Units::Read");
    }
    EXPECT_FALSE(Exists("engine.log"));
}

// Group g traces from level 2g - 1, with entry ID 2000 + 10g + 1 and an exit ID one higher: group
// 3 needs level 5 and writes 2031 and 2032.
TEST_F(LoggingTest, TraceScopeGroupsAndThresholds)
{
    struct Case {
        int group;
        int level;
        const char* entry;
    } cases[] = {{1, 1, "[TRACE ID 2011]"},
                 {2, 3, "[TRACE ID 2021]"},
                 {3, 5, "[TRACE ID 2031]"},
                 {4, 7, "[TRACE ID 2041]"}};
    for (const Case& c : cases) {
        fs::remove(root_ / "Logs" / "engine.log");
        // One level below the threshold, the scope writes nothing at all.
        _loglevel = c.level - 1;
        {
            TraceScope quiet(c.group, "Quiet::Call");
        }
        EXPECT_FALSE(Exists("engine.log")) << c.group;
        _loglevel = c.level;
        {
            TraceScope trace(c.group, "Units::Read");
        }
        std::string log = Log("engine.log");
        std::string exit_id = std::to_string(2000 + 10 * c.group + 2);
        // The entry line names this test file, where the scope was made.
        EXPECT_NE(log.find(std::string(c.entry) + " (LoggingTest.cpp, line "), std::string::npos) << log;
        EXPECT_NE(log.find(", Units::Read()) entering Units::Read()\n"), std::string::npos) << log;
        EXPECT_NE(log.find("[TRACE ID " + exit_id + "]"), std::string::npos) << log;
        EXPECT_NE(log.find(", Units::Read()) exiting Units::Read()\n"), std::string::npos) << log;
    }
}

TEST_F(LoggingTest, SetLogLevelTellsThePlayer)
{
    // The level changes between SetLogLevel's entry and exit traces: going from 0 to 4 writes only
    // the exit, 2012, and going back to 0 writes only the entry, 2011, so 2012 appears once.
    SetLogLevel(4);
    EXPECT_EQ(_loglevel, 4);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "INFO");
    std::string log = Log("engine.log");
    EXPECT_EQ(log.find("entering SetLogLevel()"), std::string::npos);
    EXPECT_NE(log.find("[INFO ID 1] in SetLogLevel(), old log level 0, new log level 4\n"),
              std::string::npos);
    EXPECT_NE(log.find("[TRACE ID 2012]"), std::string::npos);

    SetLogLevel(0);
    log = Log("engine.log");
    EXPECT_NE(log.find("[TRACE ID 2011]"), std::string::npos);
    EXPECT_NE(log.find("old log level 4, new log level 0\n"), std::string::npos);
    EXPECT_EQ(log.rfind("[TRACE ID 2012]"), log.find("[TRACE ID 2012]"));
}

// Four threads write 50 lines each; all 200 must come out whole, each matching the full line
// pattern, with no two interleaved.
TEST_F(LoggingTest, ConcurrentLinesStayWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                logit(LOG_ENGINE, false, LOG_INFO, t, "f.cpp", 1, "f", "thread %d line %d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream in(Log("engine.log"));
    std::string line;
    int count = 0;
    std::regex whole(kStamp + R"(\S+: \[INFO ID \d\] thread \d line \d+)");
    while (std::getline(in, line)) {
        ++count;
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    }
    EXPECT_EQ(count, 200);
}

TEST_F(LoggingTest, UnnamedLogFilesWriteToStandardError)
{
    // With the error and engine paths cleared, as before start-up, the line goes once to standard
    // error and no file is made; the paths are set again before the checks.
    SetLogPaths(root_.string());
    _error_log_path.clear();
    _engine_log_path.clear();
    testing::internal::CaptureStderr();
    logit(LOG_ERRORS, false, LOG_ERROR, 100, "f.cpp", 1, "f", "before start-up");
    std::string text = testing::internal::GetCapturedStderr();
    SetLogPaths(root_.string());
    EXPECT_NE(text.find("before start-up\n"), std::string::npos);
    EXPECT_EQ(text.find("before start-up"), text.rfind("before start-up"));
    EXPECT_FALSE(Exists("engine.log"));
}

// A missing "Logs" folder is made again; where no log file can be had, each line
// reaches standard error once, the file's failure is told once, and the program
// goes on. A line that reaches the file again ends the note of its failure.
TEST_F(LoggingTest, LogFileFailuresLoseNoLineAndNeverEndTheProgram)
{
    fs::remove_all(root_ / "Logs");
    logit(LOG_ERRORS, false, LOG_ERROR, 100, "f.cpp", 1, "f", "made again");
    EXPECT_NE(Log("error.log").find("made again\n"), std::string::npos);
    EXPECT_NE(Log("engine.log").find("made again\n"), std::string::npos);

    // A plain file where the folder should be: neither log can be opened.
    fs::remove_all(root_ / "Logs");
    std::ofstream(root_ / "Logs") << "not a folder\n";
    testing::internal::CaptureStderr();
    logit(LOG_ERRORS, false, LOG_ERROR, 100, "f.cpp", 1, "Units::Read", "first");
    logit(LOG_ERRORS, false, LOG_ERROR, 100, "f.cpp", 1, "Units::Read", "second");
    logit(LOG_AI, "AI::Trace", "raw\n");
    std::string text = testing::internal::GetCapturedStderr();
    for (const char* line : {"first\n", "second\n", "raw\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
        // Each line, the raw one included, reaches standard error exactly once.
        EXPECT_EQ(text.find(line), text.rfind(line)) << line << text;
    }
    // The note names the function logit was called from and the file's full path, and it appears
    // once even though two lines failed on error.log.
    const std::string told =
        "in logit() (called from Units::Read()): " + (root_ / "Logs" / "error.log").string() +
        " file open error\n";
    EXPECT_NE(text.find(told), std::string::npos) << text;
    EXPECT_EQ(text.find(told), text.rfind(told)) << text;
    EXPECT_NE(
        text.find("(called from AI::Trace()): " + (root_ / "Logs" / "ai.log").string() + " file open error"),
        std::string::npos)
        << text;

    // Once the plain file is gone, the folder is made again and the raw line reaches ai.log; that
    // success ends the failure note, so the later link failure is told again.
    fs::remove(root_ / "Logs");
    logit(LOG_AI, "AI::Trace", "back\n");
    EXPECT_EQ(Log("ai.log"), "back\n");
    std::ofstream(root_ / "ai.log.target") << "kept\n";
    fs::remove(root_ / "Logs" / "ai.log");
    fs::create_symlink(root_ / "ai.log.target", root_ / "Logs" / "ai.log");
    testing::internal::CaptureStderr();
    logit(LOG_AI, "AI::Trace", "failed again\n");
    text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("ai.log file open error"), std::string::npos) << text;
}

// A full disk: the line is not written whole, and it reaches standard error.
TEST_F(LoggingTest, LogFileThatCannotBeWrittenLosesNoLine)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Every write to /dev/full fails for lack of space, so each line falls back to standard error
    // and the write error is told once.
    _engine_log_path = "/dev/full";
    testing::internal::CaptureStderr();
    logit(LOG_ENGINE, false, LOG_INFO, 1, "f.cpp", 1, "f", "no room");
    logit(LOG_ENGINE, false, LOG_INFO, 1, "f.cpp", 1, "f", "still no room");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("no room\n"), std::string::npos) << text;
    EXPECT_NE(text.find("still no room\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("/dev/full file write error"), text.rfind("/dev/full file write error")) << text;
    EXPECT_NE(text.find("/dev/full file write error"), std::string::npos) << text;
}

// logfatal writes the error line to standard error and exits with code 1; EXPECT_EXIT runs it in a
// child process so the test run goes on.
TEST_F(LoggingTest, LogfatalStillEndsTheProgram)
{
    EXPECT_EXIT(logfatal(LOG_STDERR, false, LOG_ERROR, 200, "f.cpp", 1, "GameFile", "calloc() failure"),
                testing::ExitedWithCode(1), "\\[ERROR ID 200\\].*calloc\\(\\) failure");
}
