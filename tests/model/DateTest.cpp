/*
 * Tests Date, a calendar time to the minute: its default, minute arithmetic with carries,
 * ordering, both text forms, and stream reading and writing. Reading refuses bad or missing fields
 * and leaves the date as it was. DaysInMonth and MonthName answer 0 and an empty name outside 1 to
 * 12. Range errors are reported through the global read error, which the tests clear before
 * checking.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/ReadError.h"
#include "model/Date.h"

namespace
{

// Checks all five fields separately so a failure names the wrong one.
void ExpectDate(const Date& d, int year, int month, int day, int hour, int minute)
{
    EXPECT_EQ(d.Year(), year);
    EXPECT_EQ(d.Month(), month);
    EXPECT_EQ(d.Day(), day);
    EXPECT_EQ(d.Hour(), hour);
    EXPECT_EQ(d.Minute(), minute);
}

TEST(DateTest, DefaultIsNoonOfFirstJanuary1861)
{
    Date d;
    ExpectDate(d, 1861, 1, 1, 12, 0);
    // Clear returns a changed date to the default, compared whole with operator==.
    d.AddMinutes(90);
    d.Clear();
    EXPECT_EQ(d, Date());
}

struct RollOver {
    Date start;
    int minutes;
    Date expected;
};

TEST(DateTest, AddMinutesCarriesIntoHoursDaysMonthsAndYears)
{
    // Each case adds minutes and compares the whole result. For example, 30 December 1863 plus 40
    // days is one day to 31 December, 31 more to 31 January and 8 more to 8 February 1864.
    const RollOver cases[] = {
        {Date(1862, 2, 28, 23, 50), 20, Date(1862, 3, 1, 0, 10)},   // no 29 February
        {Date(1862, 12, 31, 23, 50), 20, Date(1863, 1, 1, 0, 10)},  // new year
        {Date(1863, 2, 28, 6, 0), 24 * 60, Date(1863, 3, 1, 6, 0)}, // a whole day from 28 February
        {Date(1863, 7, 1, 13, 59), 1, Date(1863, 7, 1, 14, 0)},
        {Date(1863, 4, 30, 22, 0), 60, Date(1863, 4, 30, 23, 0)},
        {Date(1863, 4, 30, 23, 0), 60, Date(1863, 5, 1, 0, 0)}, // 30-day month
        {Date(1863, 7, 1, 12, 0), 0, Date(1863, 7, 1, 12, 0)},
        {Date(1863, 7, 1, 12, 0), -30, Date(1863, 7, 1, 12, 0)}, // negative steps change nothing
        // A step of several days lands on a real date instead of dropping days.
        {Date(1863, 1, 30, 12, 0), 3 * 24 * 60, Date(1863, 2, 2, 12, 0)},
        {Date(1863, 12, 30, 0, 0), 40 * 24 * 60, Date(1864, 2, 8, 0, 0)},
    };
    for (const RollOver& c : cases) {
        Date d = c.start;
        d.AddMinutes(c.minutes);
        EXPECT_EQ(d, c.expected) << c.start.NumericText().Text() << " + " << c.minutes << " gave "
                                 << d.NumericText().Text();
    }
}

TEST(DateTest, OrderIsFieldByField)
{
    // A later year wins even when its month, day and time are earlier, and a single minute makes
    // two dates unequal.
    Date noon(1863, 7, 1, 12, 0);
    EXPECT_TRUE(noon <= noon);
    EXPECT_FALSE(noon < noon);
    EXPECT_TRUE(noon < Date(1863, 7, 1, 12, 1));
    EXPECT_TRUE(Date(1862, 12, 31, 23, 59) < Date(1863, 1, 1, 0, 0));
    EXPECT_TRUE(Date(1863, 6, 30, 23, 59) < noon);
    EXPECT_FALSE(Date(1863, 7, 2, 0, 0) <= noon);
    EXPECT_NE(noon, Date(1863, 7, 1, 12, 1));
}

TEST(DateTest, AmPmTextMarksNoonAndMidnight)
{
    // Exactly midnight and exactly noon give M and N padded with a space to two characters; any
    // other minute of those hours is AM or PM.
    EXPECT_STREQ(AmPmText(0, 0), "M ");
    EXPECT_STREQ(AmPmText(12, 0), "N ");
    EXPECT_STREQ(AmPmText(0, 30), "AM");
    EXPECT_STREQ(AmPmText(12, 30), "PM");
    EXPECT_STREQ(AmPmText(11, 59), "AM");
    EXPECT_STREQ(AmPmText(23, 0), "PM");
}

TEST(DateTest, TextsAreExactlyAsShown)
{
    struct Case {
        Date date;
        const char* text;
        const char* numeric;
    };
    // The text form pads the hour with a space rather than a zero and shows noon and midnight as
    // 12 with N or M. The numeric form uses a 24-hour clock and zero-pads every field.
    const Case cases[] = {
        {Date(1863, 7, 1, 13, 5), " 1:05PM July 1 1863", "13:05 07/01/1863"},
        {Date(1863, 7, 1, 12, 0), "12:00N  July 1 1863", "12:00 07/01/1863"},
        {Date(1863, 7, 1, 0, 0), "12:00M  July 1 1863", "00:00 07/01/1863"},
        {Date(1862, 12, 13, 0, 30), "12:30AM December 13 1862", "00:30 12/13/1862"},
        {Date(1864, 5, 5, 11, 9), "11:09AM May 5 1864", "11:09 05/05/1864"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.date.Text().Text(), c.text);
        EXPECT_STREQ(c.date.NumericText().Text(), c.numeric);
    }
}

TEST(DateTest, WriteAndReadRoundTrip)
{
    std::ostringstream out;
    Date(1863, 7, 3, 15, 20).Write(out);
    // Written as five space-separated numbers, month and day without padding.
    EXPECT_EQ(out.str(), "1863 7 3 15 20");

    // Spaces, newlines and tabs all separate fields when reading.
    std::istringstream in("  1863\n7 3\t15 20 rest");
    Date d;
    ASSERT_TRUE(d.Read(in));
    ExpectDate(d, 1863, 7, 3, 15, 20);
}

// A month outside 1..12 would index the month tables; every field out of its
// range is refused as a data error and leaves the date as it was.
TEST(DateTest, ReadRefusesFieldsOutsideTheCalendar)
{
    // 29 February 1863 and 31 April pass a plain 1 to 31 day check but not the month table.
    const char* bad[] = {
        "1863 0 1 12 0",  "1863 13 1 12 0", "1863 -4 1 12 0", "1863 2 29 12 0",
        "1863 4 31 12 0", "1863 7 0 12 0",  "1863 7 32 12 0", "1863 7 1 24 0",
        "1863 7 1 -1 0",  "1863 7 1 12 60", "1863 7 1 12 -1",
    };
    for (const char* text : bad) {
        ClearReadError();
        std::istringstream in(text);
        Date d(1862, 5, 5, 5, 5);
        EXPECT_FALSE(d.Read(in)) << text;
        EXPECT_TRUE(_read_error) << text;
        // A refused field also leaves the stream in its failed state.
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(d, Date(1862, 5, 5, 5, 5)) << text;
    }
    // Cleared again so the global error does not carry into later tests.
    ClearReadError();
}

TEST(DateTest, ReadOfTruncatedInputChangesNothing)
{
    // An empty line, a line that stops after the day, and a non-number all fail without changing
    // the date; the read error is not checked here.
    for (const char* text : {"", "1863 7 1", "1863 7 x 12 0"}) {
        std::istringstream in(text);
        Date d(1862, 5, 5, 5, 5);
        EXPECT_FALSE(d.Read(in)) << text;
        EXPECT_EQ(d, Date(1862, 5, 5, 5, 5)) << text;
    }
}

TEST(DateTest, MonthTablesAnswerOutsideTheirRange)
{
    // Months outside 1 to 12 give 0 days and an empty name rather than failing.
    EXPECT_EQ(DaysInMonth(2), 28);
    EXPECT_EQ(DaysInMonth(0), 0);
    EXPECT_EQ(DaysInMonth(13), 0);
    EXPECT_STREQ(MonthName(9), "September");
    EXPECT_STREQ(MonthName(0), "");
    EXPECT_STREQ(MonthName(13), "");
}

} // namespace
