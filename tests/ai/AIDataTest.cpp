/*
 * Checks how the opponent's parameter file is read. Its numbers fill the parameters in a fixed
 * order, and numbers the file lacks keep their defaults. A file that is missing, cannot be opened
 * or holds a bad item leaves every parameter at its default. A missing file gives a warning in the
 * engine log; the other failures give an error in the error log and one recorded message box. Each
 * test writes its file beside the fixture's logs and compares whole value lists with the defaults.
 */
#include "ai/AIData.h"
#include "../model/BattleTestSupport.h"
#include "../model/OBTestSupport.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Every parameter in index order, so that one vector comparison shows which index a read changed.
std::vector<int32_t> Values(const AIData& data)
{
    std::vector<int32_t> values;
    for (int n = 0; n < AIData::kParameters; ++n)
        values.push_back(data.Parameter(n));
    return values;
}

const std::vector<int32_t> kDefaultValues(std::begin(AIData::kDefaults), std::end(AIData::kDefaults));

// Logs in a temporary folder, where the parameter files are written too;
// message boxes recorded.
class AIDataFile : public BattleTest
{
  protected:
    void SetUp() override
    {
        BattleTest::SetUp();
        root_ = std::filesystem::path(_error_log_path).parent_path();
    }

    std::string Write(const std::string& text)
    {
        const std::filesystem::path path = root_ / "main.ai";
        // Binary mode keeps the bytes as given, so the "\r\n" line ends a test writes reach the
        // reader unchanged.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    static std::string ErrorLog() { return ReadWholeFile(_error_log_path); }
    static std::string EngineLog() { return ReadWholeFile(_engine_log_path); }

    std::filesystem::path root_;
};

TEST_F(AIDataFile, AMissingFileKeepsTheDefaultsWithAWarning)
{
    const std::string path = (root_ / "none.ai").string();
    // A missing file is only a warning in the engine log, with nothing in the error log and no
    // box.
    AIData data(path);
    EXPECT_EQ(Values(data), kDefaultValues);
    EXPECT_EQ(data.Parameter(3), 12);
    EXPECT_EQ(data.Parameter(19), 60);
    const std::string log = EngineLog();
    EXPECT_NE(log.find("[WARNING ID 100]"), std::string::npos) << log;
    EXPECT_NE(log.find(path + " not found"), std::string::npos) << log;
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_TRUE(RecordedBoxes().empty());
}

TEST_F(AIDataFile, NumbersAreTakenInFileOrderAndAShortFileKeepsTheRestAtDefaults)
{
    AIData six(Write("1 2 3\n4 5 6\n"));
    std::vector<int32_t> expected = kDefaultValues;
    // The file's fourth to sixth numbers go to parameters 4 to 6. Parameter 3 keeps its default of
    // 12, as it takes the file's seventh number.
    expected[0] = 1, expected[1] = 2, expected[2] = 3, expected[4] = 4, expected[5] = 5, expected[6] = 6;
    EXPECT_EQ(Values(six), expected);
    EXPECT_EQ(six.Parameter(3), 12);

    std::ostringstream twenty;
    for (int n = 1; n <= 20; ++n)
        twenty << (n == 3 ? "+" : "") << (n == 5 ? -2147483647 - 1 : 100 + n) << (n % 4 ? "\t" : "\r\n");
    // Text after the twentieth number is not read, so this line is no error.
    twenty << "and a note: 1.5 x\n";
    AIData all(Write(twenty.str()));
    // Traced: 101 to 103 fill parameters 0 to 2, and 104 to 106 fill 4 to 6, with the lowest int32
    // standing as the fifth number. Then 107 lands in parameter 3 and 108 to 120 fill 7 to 19.
    EXPECT_EQ(Values(all), (std::vector<int32_t>{101, 102, 103, 107, 104, -2147483647 - 1,
                                                 106, 108, 109, 110, 111, 112,
                                                 113, 114, 115, 116, 117, 118,
                                                 119, 120}));
    EXPECT_TRUE(RecordedBoxes().empty());
    EXPECT_EQ(ErrorLog(), "");

    // Reading again starts from the defaults.
    EXPECT_EQ(all.Read(Write("")), AIData::Outcome::kRead);
    EXPECT_EQ(Values(all), kDefaultValues);
}

TEST_F(AIDataFile, AWordAmongTheNumbersAppliesNothingAndNamesItsLine)
{
    // Each text holds one bad item among its first twenty: hex, a trailing letter, a decimal, a
    // value just past either end of int32, a doubled sign, or a word as the twentieth item. The
    // named line counts blank lines, as the empty second line of the sixth case shows.
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"1 2 3\n4 x 6\n", 2}, {"1 2 3\n4 5 6\n7 12a\n", 3},
        {"0x10 2\n", 1},       {"1\n2\n3\n1.5\n", 4},
        {"1 2147483648\n", 1}, {"1\n\n-2147483649\n", 3},
        {"+-5\n", 1},          {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 twenty\n", 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        RecordedBoxes().clear();
        const std::string path = Write(test.text);
        AIData data(path);
        // A bad item applies nothing, not even the numbers read before it.
        EXPECT_EQ(Values(data), kDefaultValues);
        ASSERT_EQ(RecordedBoxes().size(), 1u);
        const std::string message = path + " file data error, at or before line " + std::to_string(test.line);
        EXPECT_NE(RecordedBoxes()[0].find(message), std::string::npos) << RecordedBoxes()[0];
        EXPECT_NE(RecordedBoxes()[0].find("[ERROR ID 1000]"), std::string::npos) << RecordedBoxes()[0];
        EXPECT_NE(ErrorLog().find(message), std::string::npos);
    }
}

TEST_F(AIDataFile, AFileThatCannotBeOpenedKeepsTheDefaultsWithAnError)
{
    // A folder stands at the path main.ai, so it cannot be opened as a file.
    std::filesystem::create_directories(root_ / "main.ai");
    const std::string path = (root_ / "main.ai").string();
    AIData data((root_ / "none.ai").string());
    // The changed value shows that a read which cannot open its file still puts every parameter
    // back to its default.
    data.SetParameter(3, 99);
    EXPECT_EQ(data.Read(path), AIData::Outcome::kOpenError);
    EXPECT_EQ(Values(data), kDefaultValues);
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_NE(RecordedBoxes()[0].find("[ERROR ID 102]"), std::string::npos) << RecordedBoxes()[0];
    EXPECT_NE(RecordedBoxes()[0].find(path + " file open error"), std::string::npos) << RecordedBoxes()[0];
    EXPECT_NE(ErrorLog().find(path + " file open error"), std::string::npos);
}

TEST_F(AIDataFile, TheShippedFileHoldsTheDefaults)
{
    const TextString saved_home = _GameHomeDirectory;
    _GameHomeDirectory = KDX_GAME_DIR;
    AIData data;
    const std::string path = AIData::GamePath();
    // The global home is put back at once, before any check, so that later tests see it as it was.
    _GameHomeDirectory = saved_home;
    EXPECT_EQ(path, std::string(KDX_GAME_DIR) + "/Data/main.ai");
    EXPECT_EQ(Values(data), kDefaultValues);
    // A second, explicit Read of the same file succeeds, and the engine log stays empty, so the
    // shipped file raises no warning.
    EXPECT_EQ(data.Read(path), AIData::Outcome::kRead);
    EXPECT_EQ(EngineLog(), "");
    EXPECT_TRUE(RecordedBoxes().empty());
}

} // namespace
