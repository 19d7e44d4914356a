/*
 * Tests how SoundsDat reads its table: 26 weapon counts for the letters A to Z, then melee counts
 * for 'i' and 'c', then 26 movement counts, then 26 substitution characters. ReadText feeds a
 * string through a CountingStreamBuffer so that a failed read can name the line it stopped at. The
 * tests also check the defaults that hold when the file is missing, cut short or has a bad count.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QtTestMain.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "shell/SoundsDat.h"

namespace
{

// Each word gets a trailing space, so Repeat("7", 26) followed by "3 3" still splits into separate
// numbers.
std::string Repeat(const std::string& word, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += word + " ";
    return out;
}

// The path is passed only so that it shows up in the error box; the text itself comes from `text`.
bool ReadText(SoundsDat& table, const std::string& text)
{
    std::istringstream source(text);
    CountingStreamBuffer counting(source.rdbuf());
    std::istream in(&counting);
    return table.Read(in, "Data\\sounds.dat");
}

TEST(SoundsDatTest, ReadsCountsAndLettersWithFreeLineBreaks)
{
    SoundsDat table;
    // Line breaks fall between the weapon, melee and movement counts. The tab in "C\tH" shows that
    // any whitespace separates the substitution letters, which map A to C, B to '0', C to C and D
    // to H.
    ASSERT_TRUE(ReadText(table, "3 0 2\n" + Repeat("0", 23) + "\r\n2 1\n" + Repeat("1", 26) + "\n" +
                                    "C 0 C\tH" + Repeat(" 0", 22)));
    EXPECT_EQ(table.WeaponVariants('A'), 3);
    EXPECT_EQ(table.WeaponVariants('B'), 0);
    EXPECT_EQ(table.WeaponVariants('C'), 2);
    EXPECT_EQ(table.MeleeVariants('i'), 2);
    EXPECT_EQ(table.MeleeVariants('c'), 1);
    EXPECT_EQ(table.MovementVariants('Z'), 1);
    EXPECT_EQ(table.Substitution('A'), 'C');
    EXPECT_EQ(table.Substitution('B'), '0');
    EXPECT_EQ(table.Substitution('D'), 'H');
    EXPECT_EQ(table.FileNames().front(), "AWeapon0.wav");
    EXPECT_EQ(table.FileNames().size(), size_t(2 * 5 + 3 + 26));
}

TEST(SoundsDatTest, DefaultsHoldOutsideTheLettersAndWithoutTheFile)
{
    TestPrompts().ExpectBox(IDOK);
    // Without the file, a single OK box reports it missing and every value keeps its default.
    SoundsDat missing("Data\\no-such-sounds.dat");
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    EXPECT_NE(TestPrompts().Boxes()[0].text.find("Data\\no-such-sounds.dat not found"), std::string::npos);
    for (char letter : {'A', 'Q', 'Z'}) {
        EXPECT_EQ(missing.WeaponVariants(letter), 1);
        EXPECT_EQ(missing.MovementVariants(letter), 0);
        EXPECT_EQ(missing.Substitution(letter), '0');
    }
    EXPECT_EQ(missing.MeleeVariants('i'), 1);
    EXPECT_EQ(missing.MeleeVariants('c'), 1);
    // Only the uppercase letters have entries, so lowercase letters, neighbouring ASCII
    // characters, digits and spaces all read as 0 or '0'. The exception is 'i' and 'c' for melee.
    for (char other : {'a', '@', '[', '0', ' '}) {
        EXPECT_EQ(missing.WeaponVariants(other), 0);
        EXPECT_EQ(missing.MovementVariants(other), 0);
        EXPECT_EQ(missing.Substitution(other), '0');
    }
    EXPECT_EQ(missing.MeleeVariants('I'), 0);
}

TEST(SoundsDatTest, AnEarlyEndOrABadCountLeavesTheRestAtTheirDefaults)
{
    struct Case {
        const char* name;
        std::string text;
        bool read;
        int last_weapon;   // the count read for "Z", -1 for the default
        int first_melee;   // -1 for the default
        int line;          // the line a bad count is reported at
    };
    const std::vector<Case> cases = {
        {"ends in the weapons", "4 4 4", true, -1, -1, 0},
        {"ends after the melee counts", Repeat("5", 26) + "3 3", true, 5, 3, 0},
        {"count of 100", Repeat("7", 26) + "\n\n100 2 2", false, 7, -1, 3},
        {"number run into letters", Repeat("7", 26) + "\n12abc", false, 7, -1, 2},
        {"negative count", Repeat("7", 26) + "\n-1 2", false, 7, -1, 2},
        {"not a number", Repeat("7", 26) + "x 2", false, 7, -1, 1},
        {"too large for an int", Repeat("7", 26) + "\n99999999999", false, 7, -1, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestPrompts().Clear();
        if (!test.read)
            TestPrompts().ExpectBox(IDOK);
        SoundsDat table;
        EXPECT_EQ(ReadText(table, test.text), test.read);
        EXPECT_EQ(table.WeaponVariants('Z'), test.last_weapon < 0 ? 1 : test.last_weapon);
        EXPECT_EQ(table.MeleeVariants('i'), test.first_melee < 0 ? 1 : test.first_melee);
        // Only "ends after the melee counts" reads a 'c' count, which is the second 3 of "3 3".
        EXPECT_EQ(table.MeleeVariants('c'), test.first_melee < 0 ? 1 : 3);
        EXPECT_EQ(table.MovementVariants('A'), 0);
        if (!test.read) {
            ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
            EXPECT_NE(TestPrompts().Boxes()[0].text.find("Data\\sounds.dat file data error, at or before line " +
                                                         std::to_string(test.line)),
                      std::string::npos)
                << TestPrompts().Boxes()[0].text;
        }
    }
}

} // namespace
