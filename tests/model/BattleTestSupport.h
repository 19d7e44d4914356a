#pragma once

#include <gtest/gtest.h>

#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Units.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The battle fixtures form a small game folder under tests/data/battle: a 6 x 5
// map, a 4 x 3 map, an order of battle, a parameter data file and scenarios.
inline std::string BattleFixturePath(const std::string& name)
{
    return std::string(KDX_TEST_DATA) + "/battle/" + name;
}

// The whole of a file, bytes as they stand; empty if it cannot be read.
inline std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string BattleFixture(const std::string& name)
{
    return FileText(BattleFixturePath(name));
}

// The shipped demo game folder.
inline const std::string kGame = KDX_GAME_DIR;

// Every message box shown while a test runs.
inline std::vector<std::string>& RecordedBoxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

inline int RecordBattleBox(const char* text, const char*, unsigned)
{
    RecordedBoxes().push_back(text);
    return IDOK;
}

// Points the game folder at the battle fixtures, the logs at a temporary folder
// and the message boxes at a recorder, and puts everything back afterwards.
class BattleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_home_ = _GameHomeDirectory;
        _GameHomeDirectory = BattleFixturePath("").c_str();
        logs_ = std::filesystem::temp_directory_path() / ("kdx_battle_logs_" + std::to_string(::getpid()));
        std::filesystem::create_directories(logs_ / "Logs");
        log_paths_.emplace(logs_.string());
        saved_hook_ = SetMessageBoxHook(&RecordBattleBox);
        saved_unattended_ = _unattended_test;
        _unattended_test = false;
        RecordedBoxes().clear();
        ClearReadError();
    }

    void TearDown() override
    {
        SetMessageBoxHook(saved_hook_);
        _unattended_test = saved_unattended_;
        _GameHomeDirectory = saved_home_;
        log_paths_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(logs_, ignored);
    }

    // Reads a battle text through a line-counting buffer, as the file commands
    // do; `line` receives the line a refusal would name.
    static bool ReadText(Units& units, const std::string& text, int* line = nullptr, bool upgrade = true)
    {
        std::istringstream source(text);
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        bool ok = units.Read(in, upgrade);
        if (line)
            *line = static_cast<int>(counting.ReportLine());
        return ok;
    }

    static bool ReadScenario(Units& units, const std::string& name, bool upgrade = true)
    {
        return ReadText(units, BattleFixture("Scenarios/" + name), nullptr, upgrade);
    }

    static std::string Written(const Units& units)
    {
        std::ostringstream out;
        EXPECT_TRUE(units.Write(out));
        return out.str();
    }

    // Whether one line of the error log holds both parts (its id and its text).
    bool ErrorLogHas(const std::string& id, const std::string& text) const
    {
        std::istringstream log(FileText((logs_ / "Logs" / "error.log").string()));
        for (std::string line; std::getline(log, line);)
            if (line.find(id) != std::string::npos && line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The text with its 1-based line n replaced.
    static std::string WithLine(const std::string& text, int n, const std::string& replacement)
    {
        std::istringstream in(text);
        std::ostringstream out;
        std::string line;
        for (int i = 1; std::getline(in, line); ++i)
            out << (i == n ? replacement : line) << '\n';
        return out.str();
    }

  private:
    TextString saved_home_;
    std::optional<ScopedLogPaths> log_paths_;
    MessageBoxHook saved_hook_ = nullptr;
    bool saved_unattended_ = false;
    std::filesystem::path logs_;
};

// A battle made in memory: a map of the given size with fresh grids and the
// fixtures' order of battle, so that tests can stack counters by hand.
// tiny.oob: 1 Union army (1.1 its general, 1.2 First Brigade with 1.2.1 its
// colonel, 1.2.2 infantry 500, 1.2.3 a battery of 6 guns, 1.2.4 cavalry 300;
// 1.3 two gunboats), 2 the Union wagon (500), 3 the Confederate army (3.1 its
// general, 3.2 infantry 400, 3.3 a battery of 4 guns), 4 the Rebel wagon (750).
inline void PrepareBoard(Units& units, int width, int height)
{
    ASSERT_TRUE(units.Resize(width, height));
    units.AllocateGrids();
    std::istringstream oob(BattleFixture("OOBs/tiny.oob"));
    ClearReadError();
    ASSERT_TRUE(units.Ob().Read(oob));
}

inline Counter MakeCounter(const Units& units, const char* path, uint32_t flags = 0, int32_t strength = -1)
{
    Counter counter(units.Ob().FindItem(path));
    counter.flags = flags;
    if (strength >= 0)
        counter.strength = strength;
    return counter;
}
