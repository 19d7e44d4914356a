/*
 * Tests for Pdata, the battle parameter set: its default values, the weather list and weapon table
 * readers, a full read of the complete.pdt fixture and of variants of it, loss figures from
 * casualty ranges, and movement allowances by unit kind and state. Each malformed variant is built
 * from the fixture's lines by replacing one line or cutting the file short. It is written to a
 * temporary folder of its own, and the test checks the reported file and line and that nothing of
 * the bad file replaced the values already read. ReadFile's id out-parameter gives 0 on success,
 * 100 for a missing file and 1000 for a data error.
 */
#include "model/Pdata.h"

#include "foundation/ReadError.h"
#include "model/Counter.h"
#include "model/Item.h"
#include "model/Misc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// KDX_TEST_DATA is a string macro for the test data folder.
static const std::string kComplete = std::string(KDX_TEST_DATA) + "/pdata/complete.pdt";

// getline drops each line feed; a carriage return would stay, but this fixture is read in its
// stored form. Element i holds file line i + 1.
static std::vector<std::string> CompleteLines()
{
    std::ifstream in(kComplete);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A folder of its own under the system's temporary folder, removed afterwards.
class PdataFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id together keep folders apart across tests and across
        // concurrent runs.
        m_folder = fs::temp_directory_path() / ("pdata_" + std::string(info->name()) + "_" +
                                                std::to_string(static_cast<long>(::getpid())));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Written in binary so that "\n" is not translated; end lets a test write "\r\n" line ends
    // instead.
    std::string Write(const std::string& name, const std::vector<std::string>& lines, const char* end = "\n")
    {
        std::string path = (m_folder / name).string();
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : lines)
            out << line << end;
        return path;
    }

    fs::path m_folder;
};

// With no file read: terrain codes 5 and 6 have flag 1 and the others 0, the weather list is
// empty, and the weapon table gives 0 for every code.
TEST(PdataDefaults, ClearedValuesAndNoWeather)
{
    Pdata pdata;
    EXPECT_EQ(pdata.Version(), 11);
    EXPECT_EQ(pdata.Title(), "");
    EXPECT_EQ(pdata.DawnHour(), 6);
    EXPECT_EQ(pdata.DuskHour(), 18);
    EXPECT_EQ(pdata.MaxVisibility(), 70);
    EXPECT_EQ(pdata.MaxStacking(), 0);
    EXPECT_EQ(pdata.StrengthPoint(), 25);
    EXPECT_EQ(pdata.InfantryAllowance(), 1);
    EXPECT_EQ(pdata.RearMove(), 1);
    EXPECT_EQ(pdata.AmmoDie(), 24);
    EXPECT_EQ(pdata.GunboatDivisor(), 1);
    EXPECT_EQ(pdata.LeaderLossDie(), 100);
    EXPECT_EQ(pdata.GunResupply(0), 6);
    EXPECT_EQ(pdata.GunResupply(1), 4);
    EXPECT_EQ(pdata.TrenchFire(), -50);
    EXPECT_EQ(pdata.BridgeMaximum(), 200);
    EXPECT_EQ(pdata.CrewKill(), 100);
    EXPECT_EQ(pdata.GunLoss(), 60);
    EXPECT_DOUBLE_EQ(pdata.AttackHigh(), 200.0);
    EXPECT_DOUBLE_EQ(pdata.FatigueMultiplier(), 6.0);
    for (int terrain = 0; terrain < kTerrainCodes; ++terrain)
        EXPECT_EQ(pdata.TerrainFlags(terrain), terrain == 5 || terrain == 6 ? 1 : 0) << terrain;
    EXPECT_EQ(pdata.WeatherCount(), 0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 1), 0.0);
}

TEST(PdataWeather, AccessorsForNoWeatherAndMissingRecords)
{
    Pdata pdata;
    // The record is a 1 marker, year, month, day, hour, minute, chance, visibility, move cost, gun
    // modifier, attack modifier, flags and name; a 0 marker ends the list.
    std::istringstream in("1 1863 7 2 14 0 30 20 120 80 -10 5 Thunderstorm\n0\n");
    ASSERT_TRUE(pdata.ReadWeather(in));
    ASSERT_EQ(pdata.WeatherCount(), 1);

    // Index 0 is no weather.
    EXPECT_EQ(pdata.WeatherChance(0), 100);
    EXPECT_EQ(pdata.WeatherMoveCost(0), 100);
    EXPECT_EQ(pdata.WeatherVisibility(0), 0);
    EXPECT_EQ(pdata.WeatherAttackMod(0), 0);
    EXPECT_EQ(pdata.WeatherGunMod(0), 100);
    EXPECT_FALSE(pdata.WeatherFlag(1, 0));
    EXPECT_EQ(pdata.WeatherName(0), "");

    EXPECT_EQ(pdata.WeatherChance(1), 30);
    EXPECT_EQ(pdata.WeatherVisibility(1), 20);
    EXPECT_EQ(pdata.WeatherMoveCost(1), 120);
    EXPECT_EQ(pdata.WeatherGunMod(1), 80);
    EXPECT_EQ(pdata.WeatherAttackMod(1), -10);
    EXPECT_TRUE(pdata.WeatherFlag(kWeatherSnow, 1));
    EXPECT_FALSE(pdata.WeatherFlag(kWeatherFog, 1));
    EXPECT_EQ(pdata.WeatherName(1), "Thunderstorm");
    EXPECT_EQ(pdata.WeatherDate(1), Date(1863, 7, 2, 14, 0));

    // Past the list, and below 0, the same as no weather except the chance.
    for (int n : {2, 7, -1}) {
        EXPECT_EQ(pdata.WeatherChance(n), 0) << n;
        EXPECT_EQ(pdata.WeatherMoveCost(n), 100) << n;
        EXPECT_EQ(pdata.WeatherVisibility(n), 0) << n;
        EXPECT_EQ(pdata.WeatherAttackMod(n), 0) << n;
        EXPECT_EQ(pdata.WeatherName(n), "") << n;
        EXPECT_EQ(pdata.WeatherDate(n), Date()) << n;
    }
    // Flag names are joined with ", ", and no flags gives "None".
    EXPECT_EQ(WeatherFlagsText(0), "None");
    EXPECT_EQ(WeatherFlagsText(kWeatherRain | kWeatherSnow), "Rain, Snow");
}

TEST(PdataWeather, AnyMarkerButOneEndsTheListAndABadRecordAppendsNothing)
{
    Pdata pdata;
    // A marker of 7 ends the list after the Rain record just as 0 does, and the read succeeds.
    std::istringstream two(
        "1 1863 7 2 14 0 30 20 120 80 -10 0 Rain\n7\n1 1863 7 2 14 0 30 20 120 80 -10 0 Not read\n");
    EXPECT_TRUE(pdata.ReadWeather(two));
    EXPECT_EQ(pdata.WeatherCount(), 1);

    ClearReadError();
    std::istringstream bad(
        "1 1863 7 3 6 0 50 6 100 100 0 0 Fog\n1 1863 2 29 6 0 50 6 100 100 0 0 Leap day\n0\n");
    EXPECT_FALSE(pdata.ReadWeather(bad));
    EXPECT_TRUE(_read_error);
    EXPECT_EQ(pdata.WeatherCount(), 1);
}

TEST(PdataWeapons, TableStepsRangesAndNames)
{
    Pdata pdata;
    // Each weapon is a code followed by range and value pairs and a closing -1, and $ ends the
    // table. A value holds from its range up to the next listed range, so 5.0 covers ranges 3 to
    // 5, 4.0 covers 6, and every range outside the listed ones gives 0.
    std::istringstream in("B 3 5.0 6 4.0 -1\n  z 1 2 -1 $");
    ASSERT_TRUE(pdata.WeaponRead(in));
    for (int range : {1, 2})
        EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', range), 0.0) << range;
    for (int range : {3, 4, 5})
        EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', range), 5.0) << range;
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', 6), 4.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', 7), 0.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('z', 1), 2.0);
    // Ranges outside 1 to 100, and codes not in the weapon set such as '#', also give 0.
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', 0), 0.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', 101), 0.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('#', 3), 0.0);

    int medium = 0, maximum = 0;
    // The maximum is the weapon's last listed range, 6 for B, and 0 for a weapon not in the table.
    // Across the three calls, medium comes out as maximum / 2 + 1 (6 gives 4, 0 gives 1, 9 gives
    // 5).
    pdata.WeaponRanges('B', 0, medium, maximum);
    EXPECT_EQ(maximum, 6);
    EXPECT_EQ(medium, 4);
    medium = maximum = 0;
    pdata.WeaponRanges('A', 0, medium, maximum);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(medium, 1);
    // A maximum given on entry is kept.
    maximum = 9;
    pdata.WeaponRanges('B', 0, medium, maximum);
    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(medium, 5);

    // '#' and '[' fall outside the code set and get an empty name.
    EXPECT_STREQ(WeaponName('A'), "Repeating");
    EXPECT_STREQ(WeaponName('R'), "Rifle Musket");
    EXPECT_STREQ(WeaponName('z'), "Spencer");
    EXPECT_STREQ(WeaponName(';'), "11in Dahlgren");
    EXPECT_STREQ(WeaponName('='), "No Weapon");
    EXPECT_STREQ(WeaponName('>'), "placeholder");
    EXPECT_STREQ(WeaponName('@'), "placeholder");
    EXPECT_STREQ(WeaponName('#'), "");
    EXPECT_STREQ(WeaponName('['), "");
}

TEST(PdataWeapons, EmptyTableAndFailuresLeaveTheTableAlone)
{
    Pdata pdata;
    std::istringstream first("R 1 4.0 -1 $");
    ASSERT_TRUE(pdata.WeaponRead(first));
    // A table with only $ replaces the earlier one, so R no longer has a value.
    std::istringstream empty("  $");
    EXPECT_TRUE(pdata.WeaponRead(empty));
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 1), 0.0);

    // In order: no $, no -1, an unknown code, ranges 0 and 101, a negative value, a value that is
    // not a number, a range that is not whole, and a weapon listed twice. Each must fail, set
    // _read_error and keep the 3.0 read before.
    for (const char* text : {"R 1 4.0 -1", "R 1 4.0", "# 1 4.0 -1 $", "R 0 4.0 -1 $", "R 101 4.0 -1 $",
                             "R 1 -0.5 -1 $", "R 1 x -1 $", "R 1.5 4.0 -1 $", "R 1 4.0 -1 R 2 1.0 -1 $"}) {
        Pdata other;
        std::istringstream good("R 1 3.0 -1 $");
        ASSERT_TRUE(other.WeaponRead(good));
        ClearReadError();
        std::istringstream in(text);
        EXPECT_FALSE(other.WeaponRead(in)) << text;
        EXPECT_TRUE(_read_error) << text;
        EXPECT_DOUBLE_EQ(other.WeaponValue('R', 1), 3.0) << text;
    }
}

TEST_F(PdataFiles, CompleteFileReadsEveryPart)
{
    Pdata pdata;
    TextString message;
    int id = -1;
    // A message on a failed read is streamed out to show why.
    ASSERT_TRUE(pdata.ReadFile(kComplete.c_str(), message, &id)) << message.Text();
    EXPECT_EQ(message, "");
    EXPECT_EQ(id, 0);

    EXPECT_EQ(pdata.Version(), kPdataVersion);
    EXPECT_EQ(pdata.Title(), "Standard Parameters 1863");
    EXPECT_EQ(pdata.DawnHour(), 5);
    EXPECT_EQ(pdata.DawnMinute(), 30);
    EXPECT_EQ(pdata.DuskHour(), 19);
    EXPECT_EQ(pdata.DayTurn(), 20);
    EXPECT_EQ(pdata.NightTurn(), 60);
    EXPECT_EQ(pdata.MaxStacking(), 1200);
    EXPECT_EQ(pdata.MaxCounters(), 8);
    EXPECT_EQ(pdata.CommandDistance(kBrigade, 0), 4);
    EXPECT_EQ(pdata.CommandDistance(kDivision, 1), 8);
    EXPECT_EQ(pdata.CommandDistance(kCorps, 0), 12);
    EXPECT_EQ(pdata.CommandDistance(kArmy, 1), 20);
    // A leader item and side 2 have no command distance, so both give 0.
    EXPECT_EQ(pdata.CommandDistance(kLeaderItem, 0), 0);
    EXPECT_EQ(pdata.CommandDistance(kArmy, 2), 0);
    EXPECT_EQ(pdata.MaxFatigue(), 700);
    EXPECT_EQ(pdata.NightRecovery(), 40);
    EXPECT_EQ(pdata.CavalryAllowance(), 18);
    EXPECT_EQ(pdata.SupplyAllowance(), 12);
    EXPECT_EQ(pdata.TerrainCost(kLineInfantryMover, 5), 6);
    EXPECT_EQ(pdata.TerrainCost(kGunMover, 3), 8);
    EXPECT_EQ(pdata.TerrainCost(kWagonMover, 8), 6);
    EXPECT_EQ(pdata.TerrainCost(kWagonMover, 9), 0);
    EXPECT_EQ(pdata.HexsideCost(kColumnInfantryMover, 1), 1);
    EXPECT_EQ(pdata.HexsideCost(kMountedCavalryMover, 9), 3);
    EXPECT_EQ(pdata.ElevationCost(kGunMover), 2);
    EXPECT_EQ(pdata.FacingCost(kGunArm), 2);
    EXPECT_EQ(pdata.AboutFaceCost(kCavalryArm), 2);
    EXPECT_EQ(pdata.FormationCost(kGunArm), 6);
    EXPECT_EQ(pdata.RearMove(), 6);
    EXPECT_EQ(pdata.InfantryAmmoLoss(1), 3);
    EXPECT_EQ(pdata.GunAmmoLoss(0), 1);
    EXPECT_EQ(pdata.GunAmmoLoss(5), 0);
    EXPECT_EQ(pdata.CavalryModifier(), -25);
    EXPECT_EQ(pdata.GunboatDivisor(), 4);
    EXPECT_EQ(pdata.TerrainCombatModifier(6), -40);
    EXPECT_EQ(pdata.HexsideCombatModifier(7), -40);
    EXPECT_EQ(pdata.ElevationModifier(), -10);
    EXPECT_EQ(pdata.FireWound(1), 3);
    EXPECT_EQ(pdata.FireKill(0), 4);
    EXPECT_EQ(pdata.MeleeKill(1), 10);
    EXPECT_EQ(pdata.MeleeCapture(0), 12);
    EXPECT_EQ(pdata.Height(3), 60);
    EXPECT_EQ(pdata.ManHeight(), 6);
    EXPECT_EQ(pdata.BreastworksCombat(), -30);
    EXPECT_EQ(pdata.TerrainFlags(6), kDisruptsUnlessColumn);
    EXPECT_EQ(pdata.NightAttackPenalty(), 50);
    EXPECT_FALSE(pdata.PoorWeather());
    EXPECT_EQ(pdata.TrenchConstruction(), 40);
    EXPECT_DOUBLE_EQ(pdata.DefenseHigh(), 125.0);
    EXPECT_EQ(pdata.GunLoss(), 60);

    EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', 2), 0.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('B', 5), 5.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 11), 1.5);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 12), 0.5);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 13), 0.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('@', 1), 0.25);

    ASSERT_EQ(pdata.WeatherCount(), 2);
    EXPECT_EQ(pdata.WeatherName(1), "Thunderstorm");
    EXPECT_EQ(pdata.WeatherName(2), "Morning Fog");
    EXPECT_EQ(pdata.WeatherDate(2), Date(1863, 7, 3, 6, 0));
    EXPECT_TRUE(pdata.WeatherFlag(kWeatherFog, 2));
}

TEST_F(PdataFiles, CarriageReturnsReadLikeLineFeeds)
{
    Pdata pdata;
    TextString message;
    // Every line ends in "\r\n". The read must give the same title, multiplier, weapon values and
    // weather as the line-feed file.
    std::string path = Write("crlf.pdt", CompleteLines(), "\r\n");
    ASSERT_TRUE(pdata.ReadFile(path.c_str(), message)) << message.Text();
    EXPECT_EQ(pdata.Title(), "Standard Parameters 1863");
    EXPECT_DOUBLE_EQ(pdata.FatigueMultiplier(), 6.0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('d', 30), 0.5);
    ASSERT_EQ(pdata.WeatherCount(), 2);
    EXPECT_EQ(pdata.WeatherName(2), "Morning Fog");
}

TEST_F(PdataFiles, EmptyWeaponTableAndWeatherListWithoutFinalLineFeed)
{
    std::vector<std::string> lines = CompleteLines();
    // No weapons (lines 91-95) and no weather records (lines 97-98).
    lines.erase(lines.begin() + 96, lines.begin() + 98);
    lines.erase(lines.begin() + 90, lines.begin() + 95);
    std::string path = Write("empty.pdt", lines);
    // Dropping the last byte removes the final line feed, so the end marker is the file's last
    // text without a line end.
    fs::resize_file(path, fs::file_size(path) - 1);

    Pdata pdata;
    TextString message;
    ASSERT_TRUE(pdata.ReadFile(path.c_str(), message)) << message.Text();
    EXPECT_EQ(pdata.GunLoss(), 60);
    EXPECT_EQ(pdata.WeatherCount(), 0);
    EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 1), 0.0);
}

// One malformed variant of the complete file: its physical line `line` replaced
// by `text` (removed when `text` is null), or, with `cut`, the file ended after
// that line.
struct PdataMalformed {
    const char* what;
    int line;
    const char* text;
    // The line number the error message is expected to give.
    int reported;
    bool cut = false;
};

// Each entry breaks one rule of the format, such as a value out of range, a missing or extra
// value, or a text that is not a number. Most report the line they changed. With cut set, the
// first `line` lines are kept and the report names the next line.
static const PdataMalformed kMalformed[] = {
    {"unknown version", 1, "12", 1},
    {"version with more", 1, "11 2", 1},
    {"missing field", 15, "1200", 15},
    {"extra value", 17, "25 1", 17},
    {"not a number", 13, "20 6O", 13},
    {"first side out of range", 4, "2", 4},
    {"minute out of range", 6, "5 60", 6},
    {"dawn and dusk overlap", 9, "8", 9},
    {"turn of no minutes", 13, "20 0", 13},
    {"max stacking 0", 15, "0 8", 15},
    {"max counters 0", 15, "1200 0", 15},
    {"strength point 0", 17, "0", 17},
    {"reserved not 0", 22, "0 1 0", 22},
    {"allowance 0", 26, "9 0 12 12", 26},
    {"negative terrain cost", 30, "0 1 0 6 3 -8 2 2 5", 30},
    {"ammunition die 0", 48, "0", 48},
    {"ammunition threshold above the die", 49, "2 3 1 25", 49},
    {"gunboat divisor 0", 51, "50 -25 0", 51},
    {"modifier below -100", 53, "0 0 0 -125 -10 0 -40 0 -10", 53},
    {"leader loss die 0", 59, "0", 59},
    {"leader losses not cumulative", 60, "2 3 4 5 6 6 10 5 12 12", 60},
    {"terrain flag 8", 72, "0 0 0 0 0 1 8 0 0", 72},
    {"crew kill 0", 84, "0", 84},
    {"casualty low above high", 87, "5.0 25.0 250.0 200.0 25.0 125.0", 87},
    {"casualty not finite", 87, "5.0 inf 50.0 200.0 25.0 125.0", 87},
    {"fatigue multiplier nan", 89, "nan", 89},
    {"gun loss 0", 90, "0", 90},
    {"unknown weapon code", 92, "# 1 4.0 -1", 92},
    {"weapon range 101", 93, "N 1 2.5 101 2.0 -1", 93},
    {"weapon value negative", 94, "d 5 -1.0 30 0.5 -1", 94},
    {"weapon listed twice", 95, "B 1 0.25 -1", 95},
    {"more after $", 96, "$ 1", 96},
    {"weather date 29 February", 98, "1 1863 2 29 6 0 50 6 100 100 0 2 Fog", 98},
    {"weather chance 101", 97, "1 1863 7 2 14 0 101 20 120 80 -10 1 Thunderstorm", 97},
    {"weather move cost 0", 97, "1 1863 7 2 14 0 30 20 0 80 -10 1 Thunderstorm", 97},
    {"weather flags 16", 97, "1 1863 7 2 14 0 30 20 120 80 -10 16 Thunderstorm", 97},
    {"weather without a name", 98, "1 1863 7 3 6 0 50 6 100 100 0 2  ", 98},
    {"weather with a missing value", 98, "1 1863 7 3 6 0 50 6 100 100 Fog", 98},
    {"weather marker 2", 99, "2", 99},
    {"more after the end marker", 99, "0 1", 99},
    {"line after the end marker", 99, "0\n1 1863 7 3 6 0 50 6 100 100 0 2 Fog", 100},
    // A file that ends early reports the line after its last line feed.
    {"end of file before the title", 1, nullptr, 2, true},
    {"end of file inside the parameters", 40, nullptr, 41, true},
    {"end of file before $", 95, nullptr, 96, true},
    {"end of file inside a weapon", 95, "@ 1 0.25", 96, true},
    {"end of file before the end marker", 98, nullptr, 99, true},
};

TEST_F(PdataFiles, MalformedFilesNameTheFileAndTheLine)
{
    Pdata pdata;
    TextString message;
    // A good read first, so each failing read can be checked against values it must leave in
    // place.
    ASSERT_TRUE(pdata.ReadFile(kComplete.c_str(), message));

    int number = 0;
    for (const PdataMalformed& c : kMalformed) {
        std::vector<std::string> lines = CompleteLines();
        if (c.text)
            lines[c.line - 1] = c.text;
        if (c.cut)
            lines.resize(c.line);
        // A new file name for each case, so no variant overwrites the file of the one before.
        std::string path = Write("bad" + std::to_string(++number) + ".pdt", lines);

        int id = 0;
        // Reset by hand because ReadFile is called directly, not through a helper that clears the
        // flag.
        _read_error = false;
        EXPECT_FALSE(pdata.ReadFile(path.c_str(), message, &id)) << c.what;
        EXPECT_TRUE(_read_error) << c.what;
        EXPECT_EQ(id, 1000) << c.what;
        char expected[1024];
        // The message names the path and the line: "<path> file data error, at or before line
        // <n>".
        std::snprintf(expected, sizeof expected, "%s file data error, at or before line %d", path.c_str(),
                      c.reported);
        EXPECT_EQ(message, expected) << c.what;
        // Nothing of a bad file is applied.
        EXPECT_EQ(pdata.Title(), "Standard Parameters 1863") << c.what;
        EXPECT_EQ(pdata.MaxStacking(), 1200) << c.what;
        EXPECT_EQ(pdata.WeatherCount(), 2) << c.what;
        EXPECT_DOUBLE_EQ(pdata.WeaponValue('R', 1), 4.0) << c.what;
    }
}

TEST_F(PdataFiles, MissingFileIsNotFound)
{
    Pdata pdata;
    TextString message;
    int id = 0;
    std::string path = (m_folder / "absent.pdt").string();
    EXPECT_FALSE(pdata.ReadFile(path.c_str(), message, &id));
    // A missing file gives id 100 and "<path> not found" and is not a data error.
    EXPECT_EQ(id, 100);
    EXPECT_EQ(message, (path + " not found").c_str());
}

TEST(PdataLosses, AverageAndRandomLossFromTheRange)
{
    // Range figures are losses per thousand: 50 and 200 give 15 and 60 for 300 men, and their
    // midpoint, 37.5, comes out as 38.
    EXPECT_EQ(Pdata::AverageLoss(300, 50.0, 200.0), 38);
    EXPECT_EQ(Pdata::AverageLoss(0, 50.0, 200.0), 0);
    // Far beyond any real strength the loss stays inside the int range.
    EXPECT_EQ(Pdata::AverageLoss(INT_MAX, 1000.0, 1000.0), INT_MAX);

    Pdata pdata;
    // The default attack range, 50 to 200, gives the same 38. The fire range is 5 to 25 and the
    // defense range 25 to 125.
    EXPECT_EQ(pdata.AttackLoss(300, true), 38);
    EXPECT_EQ(pdata.FireLoss(1000, true), Pdata::AverageLoss(1000, 5.0, 25.0));
    EXPECT_EQ(pdata.DefenseLoss(1000, true), Pdata::AverageLoss(1000, 25.0, 125.0));

    // A random loss lies in [lo, hi + 1) of the range: 15 to 60 for 300 men.
    SetRandomSeed(12345);
    for (int i = 0; i < 200; ++i) {
        int loss = pdata.AttackLoss(300, false);
        EXPECT_GE(loss, 15);
        EXPECT_LE(loss, 60);
    }
    // Reseeding with the same value replays the same fraction, so the random loss must equal that
    // fraction times the 46 possible values (15 to 60) plus 15, truncated.
    SetRandomSeed(777);
    double f = RandomFraction(false);
    SetRandomSeed(777);
    EXPECT_EQ(Pdata::RandomLoss(300, 50.0, 200.0), static_cast<int>(f * 46.0 + 15.0));
}

// Items live as long as the counters that point at them.
struct PdataForces {
    // The trailing true marks the last gun item as emplaced.
    PdataForces()
    {
        infantry.Set(400, 3, kInfantry, 'R', 0);
        guns.Set(4, 3, kGuns, 'N', 0);
        cavalry.Set(300, 3, kCavalry, 'C', 0);
        horseGuns.Set(4, 3, kHorseGuns, 'N', 0);
        emplaced.Set(4, 3, kGuns, 'D', 0, true);
    }
    UnitItem infantry{0, nullptr, false};
    UnitItem guns{0, nullptr, false};
    UnitItem cavalry{1, nullptr, false};
    UnitItem horseGuns{1, nullptr, false};
    UnitItem emplaced{1, nullptr, false};
    Leader leader{0, nullptr, false};
    SupplyType wagons{0, nullptr, false};
    Gunboat boats{0, 2, nullptr, false};
};

TEST(PdataAllowance, ByKindFormationAndDisruption)
{
    Pdata pdata;
    TextString message;
    // Read from the fixture: infantry 9, cavalry 18, guns 12 and supply 12.
    ASSERT_TRUE(pdata.ReadFile(kComplete.c_str(), message)) << message.Text();
    // Infantry 9, cavalry 18, guns 12, supply 12.
    PdataForces f;
    // twoThirds and half are the results with the second argument true and false. A disrupted unit
    // gets that share, truncated, of its full allowance: 9 gives 6 or 4, 12 gives 8 or 6, 18 gives
    // 12 or 9.
    struct Case {
        const char* what;
        Item* item;
        uint32_t flags;
        int twoThirds;
        int half;
    };
    const Case cases[] = {
        {"infantry", &f.infantry, 0, 9, 9},
        {"disrupted infantry", &f.infantry, kDisrupted, 6, 4},
        {"disrupted infantry in column", &f.infantry, kDisrupted | kColumn, 6, 4},
        {"guns", &f.guns, 0, 12, 12},
        {"disrupted guns", &f.guns, kDisrupted, 8, 6},
        {"mounted cavalry", &f.cavalry, kColumn, 18, 18},
        {"dismounted cavalry", &f.cavalry, 0, 9, 9},
        {"disrupted mounted cavalry", &f.cavalry, kColumn | kDisrupted, 12, 9},
        {"horse guns", &f.horseGuns, 0, 18, 18},
        {"leader on foot", &f.leader, 0, 9, 9},
        {"mounted leader", &f.leader, kColumn, 18, 18},
        {"disrupted leader keeps its allowance", &f.leader, kDisrupted, 9, 9},
        {"wagons", &f.wagons, kColumn, 12, 12},
        {"disrupted wagons", &f.wagons, kColumn | kDisrupted, 12, 12},
        {"gunboats", &f.boats, 0, 6, 6},
        {"emplaced flag", &f.guns, kEmplaced, 0, 0},
    };
    for (const Case& c : cases) {
        Counter counter(c.item);
        counter.flags = c.flags;
        EXPECT_EQ(pdata.MovementAllowance(counter, true), c.twoThirds) << c.what;
        EXPECT_EQ(pdata.MovementAllowance(counter, false), c.half) << c.what;
    }
    // An emplaced item makes an emplaced counter; an empty counter cannot move.
    EXPECT_EQ(pdata.MovementAllowance(Counter(&f.emplaced), true), 0);
    EXPECT_EQ(pdata.MovementAllowance(Counter(), true), 0);
}
