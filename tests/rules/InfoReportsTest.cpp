// The Info menu's report texts without a window: the objective line under Extreme
// Fog of War, the weather forecast, the strength line, the victory outcome and the
// objective's raw line.
#include "model/Pdata.h"
#include "rules/InfoReports.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// Who is hidden from whom: E, S, F, A(0), A(1), W(0), W(1).
struct Fog {
    bool e;
    int s;
    int f;
    bool a0, a1, w0, w1;
};

std::string Mask(const std::string& line, const Fog& fog)
{
    FogMaskInput input;
    input.line = line;
    input.extreme_fog = fog.e;
    input.side_to_move = fog.s;
    input.other_side = fog.s == 0 ? 1 : 0;
    input.point_side = fog.f;
    input.computer[0] = fog.a0;
    input.computer[1] = fog.a1;
    input.fog[0] = fog.w0;
    input.fog[1] = fog.w1;
    return MaskFogValues(input);
}

constexpr Fog kOff{false, 0, 0, false, false, true, true};
// A person moves side 0 and cannot see side 1.
constexpr Fog kPersonSeesNotOther{true, 0, 1, false, false, false, true};

TEST(MaskFogValues, WordsRulesAndHiding)
{
    struct Case {
        const char* line;
        Fog fog;
        const char* shown;
    };
    const Case cases[] = {
        // The rules' own example, off and on.
        {"1-3[10/20] 4-8(5)", kOff, "1-3[10/20] 4-8[5] "},
        {"1-3[10/20] 4-8(5)", kPersonSeesNotOther, "1-3[10/?] 4-8[0] "},
        // With the point side moving, the single value stays.
        {"4-8(5)", {true, 0, 0, false, false, false, true}, "4-8[5] "},
        {"", kOff, ""},
        {"   ", kOff, ""},
        {"word", kOff, "word "},
        {"  a   b  ", kOff, "a b "},
        // A bare number: hidden when the other side is fogged and the mover is not the point side.
        {"7", {true, 0, 1, false, false, false, true}, "0 "},
        {"7", {false, 0, 1, false, false, false, true}, "7 "},
        {"7", {true, 1, 1, false, false, true, false}, "7 "},
        // The computer under fog of war moving: its own values are hidden.
        {"7", {true, 1, 1, false, true, false, true}, "0 "},
        {"3/4", {true, 1, 0, false, true, false, true}, "3/? "},
        {"3/4", {true, 1, 0, false, false, true, false}, "?/4 "},
        {"3/4", {true, 1, 0, false, false, false, false}, "3/4 "},
        {"3/4", kOff, "3/4 "},
        // Last character not a digit, no closing bracket, not a whole integer.
        {"3/4x", kPersonSeesNotOther, "3/4x "},
        {"1-2[3/4", kPersonSeesNotOther, "1-2[3/4 "},
        {"1-2[3/4x]", kOff, "1-2[3/4] "},
        {"1-2(3/4)", kOff, "1-2[3/4] "},
        {"1-2[3]", kOff, "1-2[3] "},
        {"1-2[3/]", kOff, "1-2[3] "},
        {"+5", kOff, "+5 "},
        {"--5", kOff, "--5 "},
        {"-5", kOff, "-5 "},
        {"007", kOff, "7 "},
        // A tab belongs to its word; a tab-led number is a number.
        {"\t5", kOff, "5 "},
        {"Union\t(  3,  12)   \tvalue = 1-3[10/20]", kPersonSeesNotOther, "Union\t( 3, 12) \tvalue = 1-3[10/?] "},
        {"Rebel\t(  0,   4)   \tvalue = ?? X", kPersonSeesNotOther, "Rebel\t( 0, 4) \tvalue = ?? X "},
        {"Rebel\t(  0,   4)   \tvalue = 4 X", kPersonSeesNotOther, "Rebel\t( 0, 4) \tvalue = 0 X "},
        // Numbers that do not fit an int are left as they stand.
        {"99999999999", kPersonSeesNotOther, "99999999999 "},
        {"1-3[99999999999/2]", kOff, "1-3[99999999999/2] "},
        {"5/99999999999", kOff, "5/99999999999 "},
        {"2147483647 -2147483648", kOff, "2147483647 -2147483648 "},
        {"2147483648", kOff, "2147483648 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mask(c.line, c.fog), c.shown) << '"' << c.line << '"';
}

WeatherData Record(const char* line)
{
    WeatherData record;
    std::istringstream in(line);
    EXPECT_TRUE(record.Read(in)) << line;
    return record;
}

TEST(WeatherForecast, IndexRecordsAndFog)
{
    List<WeatherData> records;
    records.Add(Record("1863 7 1 14 0 33 80 100 100 100 1 Light Rain"));
    records.Add(Record("1863 7 1 18 30 67 50 120 90 100 3 Heavy Storm"));
    const Date now(1863, 7, 1, 12, 0);
    const std::string head = "Current Weather: ";
    struct Case {
        int index;
        Date now;
        bool fog;
        std::string text;
    };
    const Case cases[] = {
        {0, now, true,
         head + "Clear\r\n\r\nForecast: Low probability chance of Light Rain by 14:00 07/01/1863"},
        {0, now, false, head + "Clear\r\n\r\nForecast: 33% chance of Light Rain by 14:00 07/01/1863"},
        {1, now, true,
         head + "Light Rain\r\n\r\nForecast: High probability chance of Heavy Storm by 18:30 07/01/1863"},
        {2, now, true, head + "Heavy Storm\r\n\r\nForecast: Unchanged"},
        // A start equal to now is not later.
        {0, Date(1863, 7, 1, 14, 0), false,
         head + "Clear\r\n\r\nForecast: 67% chance of Heavy Storm by 18:30 07/01/1863"},
        {0, Date(1863, 7, 2, 0, 0), false, head + "Clear\r\n\r\nForecast: "},
        {3, now, false, head + "Unknown\r\n\r\nForecast: Unchanged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeatherForecastText(records, c.index, c.now, c.fog), c.text) << c.index;
    EXPECT_EQ(WeatherForecastText(List<WeatherData>(), 0, now, false), head + "Clear\r\n\r\nForecast: Unchanged");
}

TEST(WeatherForecast, ChanceWords)
{
    const std::pair<int, const char*> cases[] = {{0, "Low"},     {33, "Low"},   {34, "Medium"},
                                                 {66, "Medium"}, {67, "High"}, {100, "High"}};
    for (const auto& [chance, word] : cases)
        EXPECT_STREQ(ChanceWord(chance), word) << chance;
}

TEST(StrengthLine, DepthMenAndShare)
{
    EXPECT_EQ(StrengthLine(0, 1200, 0, "1st Corps"), "  1200\t1st Corps");
    EXPECT_EQ(StrengthLine(2, 7, 2, "Smith's Bde"), "\t\t     7\tSmith's Bde [71%]");
    EXPECT_EQ(StrengthLine(1, 450, 450, "Jones"), "\t   450\tJones [0%]");
    EXPECT_EQ(StrengthLine(0, 0, 0, "Empty"), "     0\tEmpty");
    // No share for an organisation without men, whatever the count says.
    EXPECT_EQ(StrengthLine(0, 0, 3, "Gone"), "     0\tGone");
    EXPECT_EQ(StrengthLine(0, 1234567, 1, "Big"), "1234567\tBig [99%]");
}

TEST(VictoryOutcome, BoundariesAndOverlap)
{
    const int32_t levels[4] = {-100, -50, 50, 100};
    const std::pair<int64_t, const char*> cases[] = {
        {-101, "Union Major Defeat"}, {-100, "Union Major Defeat"}, {-99, "Union Minor Defeat"},
        {-50, "Union Minor Defeat"},  {-49, "Draw"},                {49, "Draw"},
        {50, "Union Minor Victory"},  {99, "Union Minor Victory"},  {100, "Union Major Victory"},
    };
    for (const auto& [total, outcome] : cases)
        EXPECT_EQ(VictoryOutcome(total, levels, "Union"), outcome) << total;
    // Overlapping values: the defeats are tested first.
    const int32_t overlap[4] = {10, 40, 20, 30};
    EXPECT_EQ(VictoryOutcome(35, overlap, "Rebel"), "Rebel Minor Defeat");
    EXPECT_EQ(VictoryOutcome(10, overlap, "Rebel"), "Rebel Major Defeat");
    EXPECT_EQ(VictoryOutcome(41, overlap, "Rebel"), "Rebel Major Victory");
}

TEST(VictoryOutcome, TotalIn64Bits)
{
    LossPointsReport report;
    report.infantry_points[0] = 2000000000;
    report.gun_points[0] = 2000000000;
    report.leader_points[0] = 7;
    report.cavalry_points[1] = 5;
    report.supply_points[1] = 3;
    report.gunboat_points[1] = 10;
    EXPECT_EQ(SidePointLoss(report, 0), 4000000007LL);
    EXPECT_EQ(SidePointLoss(report, 1), 18);
    EXPECT_EQ(VictoryTotal(report, 100, 1), 100 + 4000000007LL - 18);
    EXPECT_EQ(VictoryTotal(report, 100, 0), 100 + 18 - 4000000007LL);
}

TEST(ObjectiveRawLine, ValuesAndExitObjectives)
{
    Objective objective;
    objective.holder = 0;
    objective.text = "1-3[10/20]";
    EXPECT_EQ(ObjectiveRawLine(3, 12, objective, false), "Union\t(  3,  12)   \tvalue = 1-3[10/20]");
    objective.holder = -2;
    objective.fixed[0] = -1;
    EXPECT_EQ(ObjectiveRawLine(0, 4, objective, false), "Unknown\t(  0,   4)   \tvalue = 0 X");
    EXPECT_EQ(ObjectiveRawLine(0, 4, objective, true), "Unknown\t(  0,   4)   \tvalue = ?? X");
    objective.fixed[0] = INT32_MIN;
    EXPECT_EQ(ObjectiveRawLine(100, 1000, objective, false), "Unknown\t(100, 1000)   \tvalue = 2147483647 X");
}
} // namespace
