/*
 * Checks that InitFoundation copies FoundationOptions into the global start-up values, clears the
 * logs of the previous run, removes stale save temporaries and chooses the log folders. It also
 * checks BattleBaseName and the fixed folder names. The fixture saves every global a test changes
 * in SetUp and restores it in TearDown. Each test runs in its own folder, which holds a
 * ScopedLogPaths for the whole test.
 */
#include "foundation/Startup.h"
#include "foundation/Logging.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class StartupTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart, and remove_all clears anything an
        // earlier run with the same id left behind.
        home_ = fs::path(testing::TempDir()) / ("kdx-startup-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_ / "Logs");
        // These are saved before any test calls InitFoundation, because it overwrites each of
        // them.
        saved_home_ = _GameHomeDirectory;
        saved_loglevel_ = _loglevel;
        saved_ai_loglevel_ = _ai_loglevel;
        saved_unattended_ = _unattended_test;
        saved_base_name_ = _battle_base_name;
        // The optional lets the log paths be set up here and dropped at a chosen point in
        // TearDown, not when the fixture is destroyed.
        log_paths_.emplace(home_.string());
    }

    // InitFoundation points the logs into the folder removed here: the paths of
    // the rest of the test program are put back with the other start-up values.
    void TearDown() override
    {
        _GameHomeDirectory = saved_home_;
        _loglevel = saved_loglevel_;
        _ai_loglevel = saved_ai_loglevel_;
        _unattended_test = saved_unattended_;
        _battle_base_name = saved_base_name_;
        // This must come before remove_all, so the log paths stop pointing into the folder before
        // it goes.
        log_paths_.reset();
        fs::remove_all(home_);
    }

    fs::path home_;
    TextString saved_home_;
    int saved_loglevel_ = 0;
    int saved_ai_loglevel_ = 0;
    bool saved_unattended_ = false;
    TextString saved_base_name_;
    std::optional<ScopedLogPaths> log_paths_;
};
} // namespace

TEST_F(StartupTest, SetsTheValuesAndClearsTheLogsOfThePreviousRun)
{
    // Afterwards error.log is expected to exist and the other three to be gone.
    for (const char* name : {"error.log", "engine.log", "ai.log", "path.log"})
        std::ofstream(home_ / "Logs" / name) << "old\n";
    // A save killed half-way left its temporary file.
    fs::create_directories(home_ / "Saves");
    // This name fits the pattern "<name>.btl.<12 characters>.tmp", so start-up is expected to
    // remove it while the finished b.btl stays.
    std::ofstream(home_ / "Saves" / "b.btl.0123456789ab.tmp") << "half\n";
    std::ofstream(home_ / "Saves" / "b.btl") << "whole\n";

    FoundationOptions options;
    options.loglevel = 3;
    options.ai_loglevel = 5;
    options.unattended_test = true;
    // Both the backslash folder and the ".scn" extension are expected to be dropped, leaving
    // "Bridge".
    options.file_name = "Scenarios\\Bridge.scn";
    options.home = home_.string() + "/";
    InitFoundation(options);

    EXPECT_EQ(std::string(_GameHomeDirectory), home_.string());
    EXPECT_EQ(_loglevel, 3);
    EXPECT_EQ(_ai_loglevel, 5);
    EXPECT_TRUE(_unattended_test);
    EXPECT_STREQ(_battle_base_name, "Bridge");
    EXPECT_EQ(_error_log_path, home_.string() + "/Logs/error.log");
    EXPECT_EQ(_engine_log_path, home_.string() + "/Logs/engine.log");
    EXPECT_EQ(_ai_log_path, home_.string() + "/Logs/ai.log");
    EXPECT_EQ(_path_log_path, home_.string() + "/Logs/path.log");
    EXPECT_TRUE(fs::exists(home_ / "Logs" / "error.log"));
    EXPECT_FALSE(fs::exists(home_ / "Logs" / "engine.log"));
    EXPECT_FALSE(fs::exists(home_ / "Logs" / "ai.log"));
    EXPECT_FALSE(fs::exists(home_ / "Logs" / "path.log"));
    EXPECT_FALSE(fs::exists(home_ / "Saves" / "b.btl.0123456789ab.tmp"));
    EXPECT_TRUE(fs::exists(home_ / "Saves" / "b.btl"));
}

TEST_F(StartupTest, HomeIsTheCurrentFolderByDefault)
{
    fs::path cwd = fs::current_path();
    // No home is given, so the current folder becomes the home. The working folder is put back
    // before the checks.
    fs::current_path(home_);
    FoundationOptions options;
    options.loglevel = 12;
    InitFoundation(options);
    fs::current_path(cwd);
    // Comparing against canonical(home_) means the stored home is expected to be the resolved path
    // of the current folder.
    EXPECT_EQ(fs::path(std::string(_GameHomeDirectory)), fs::canonical(home_));
    EXPECT_EQ(_loglevel, 9);
    EXPECT_FALSE(_unattended_test);
    EXPECT_STREQ(_battle_base_name, "");
}

TEST_F(StartupTest, TemporaryLogsGoToAPrivateFolderUnderTheSystemTemporaryFolder)
{
    // The system's temporary folder is pointed into the test's own folder so that the
    // folders made there are cleaned up with it.
    fs::path temporary = home_ / "tmp";
    fs::create_directories(temporary);
    const char* saved = std::getenv("TMPDIR");
    std::string saved_value = saved ? saved : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    // The expected private folder is "<TMPDIR>/kdx-<effective user id>".
    const fs::path own = temporary / ("kdx-" + std::to_string(geteuid()));

    FoundationOptions options;
    options.temporary_logs = true;
    options.home = home_.string();
    InitFoundation(options);
    const std::string first_log = _engine_log_path;
    struct stat info {};
    // lstat does not follow a link, so the check sees the folder entry itself, which must be mode
    // 0700.
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder of that name that others may enter (or a link planted there) is
    // not used: a fresh private folder is made beside it.
    fs::remove_all(own);
    fs::create_directories(own / "Logs");
    // perms::all gives mode 0777, a folder others may enter. The second InitFoundation must refuse
    // it.
    fs::permissions(own, fs::perms::all);
    InitFoundation(options);
    const std::string second_log = _engine_log_path;

    if (saved)
        setenv("TMPDIR", saved_value.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(first_log, own.string() + "/Logs/engine.log");
    // second_log ends in "engine.log", which is 10 characters. Cutting them leaves the Logs folder
    // with its slash, so error.log is expected in the same folder.
    EXPECT_EQ(_error_log_path, second_log.substr(0, second_log.size() - 10) + "error.log");
    // rfind with position 0 tests for a prefix: the fresh folder's name must start with the
    // refused folder's path plus "-".
    EXPECT_EQ(second_log.rfind(own.string() + "-", 0), 0u) << second_log;
    // Two parent_path calls step from ".../X/Logs/engine.log" up to ".../X", the folder that must
    // be private.
    ASSERT_EQ(::lstat(fs::path(second_log).parent_path().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::string(_GameHomeDirectory), home_.string());
}

TEST_F(StartupTest, BattleBaseName)
{
    // Either slash counts as a folder separator, and everything from the first dot is dropped, so
    // "Ford.scn.bak" gives "Ford". "Saves\\b.btl" is expected back whole. Empty and null names
    // both give "".
    struct Case {
        const char* file;
        const char* base;
    } cases[] = {
        {"Scenarios\\Bridge.scn", "Bridge"},
        {"Scenarios/Bridge.scn", "Bridge"},
        {"C:\\games\\Scenarios\\Ford.scn.bak", "Ford"},
        {"Bridge.scn", "Bridge"},
        {"Saves\\b.btl", "Saves\\b.btl"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BattleBaseName(c.file), c.base) << (c.file ? c.file : "null");
    // A 600-character name is expected to be cut to kMaxBattleBaseName characters.
    std::string long_name(600, 'n');
    EXPECT_EQ(BattleBaseName(long_name.c_str()).Length(), kMaxBattleBaseName);
}

TEST_F(StartupTest, GameFolderNames)
{
    // The folder names are fixed globals, so no InitFoundation call is needed first.
    EXPECT_STREQ(_data_folder, "Data");
    EXPECT_STREQ(_info_folder, "Info");
    EXPECT_STREQ(_manuals_folder, "Manuals");
    EXPECT_STREQ(_maps_folder, "Maps");
    EXPECT_STREQ(_oobs_folder, "OOBs");
    EXPECT_STREQ(_saves_folder, "Saves");
    EXPECT_STREQ(_scenarios_folder, "Scenarios");
    EXPECT_STREQ(_screens_folder, "Screens");
}
