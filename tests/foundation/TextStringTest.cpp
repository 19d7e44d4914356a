/*
 * Checks TextString. A null or empty raw text counts as empty, and bytes order as unsigned values.
 * Concatenation and self-assignment leave the operands intact, and a string can be built from an
 * ostringstream. Also covered: IsBlank, Chop, the length limits of the line and word readers, and
 * writing.
 */
#include "foundation/TextString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(TextStringTest, EmptyFormsAreEqualToEmptyText)
{
    TextString a;
    // The cast selects the const char* constructor. A null text must give an empty string of
    // length 0.
    TextString b(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(b.Length(), 0);
    EXPECT_TRUE(a == "");
    EXPECT_TRUE(b == "");
    EXPECT_TRUE(a == b);
    EXPECT_STREQ(a.Text(), "");

    TextString c("x");
    c = static_cast<const char*>(nullptr);
    EXPECT_STREQ(c, "");
}

TEST(TextStringTest, OrdersBytesAsUnsignedValues)
{
    struct Case {
        const char* less;
        const char* greater;
    } cases[] = {{"abc", "abd"}, {"ab", "abc"}, {"B", "a"}, {"z", "\xE9"}, {"", "a"}};
    for (const Case& c : cases) {
        TextString l(c.less), g(c.greater);
        SCOPED_TRACE(std::string(c.less) + " < " + c.greater);
        EXPECT_TRUE(l < g);
        EXPECT_TRUE(l <= g);
        EXPECT_TRUE(g > l);
        EXPECT_TRUE(g >= l);
        EXPECT_TRUE(l != g);
        EXPECT_FALSE(l == g);
        // Raw texts are compared on either side as well as TextString against TextString.
        EXPECT_TRUE(l < c.greater);
        EXPECT_TRUE(c.less < g);
        EXPECT_FALSE(g < l);
    }
    EXPECT_TRUE(TextString("Union") == "Union");
    EXPECT_TRUE(TextString("Union") != "union");
    EXPECT_TRUE(TextString("a") >= "a");
    EXPECT_TRUE(TextString("a") <= "a");
}

TEST(TextStringTest, NullRawTextCountsAsEmpty)
{
    TextString empty;
    const char* null = nullptr;
    EXPECT_STREQ(empty + "x", "x");
    EXPECT_STREQ(null + TextString("x"), "x");
    EXPECT_STREQ(TextString("x") + null, "x");
    EXPECT_TRUE(empty == null);

    TextString s("ab");
    s += null;
    EXPECT_STREQ(s, "ab");
}

TEST(TextStringTest, ConcatenationLeavesOperandsAlone)
{
    TextString a("Brig. "), b("Smith");
    TextString c = a + b;
    EXPECT_STREQ(c, "Brig. Smith");
    EXPECT_STREQ(a, "Brig. ");
    EXPECT_STREQ(b, "Smith");
    EXPECT_STREQ("Gen. " + b, "Gen. Smith");
    EXPECT_STREQ(b + " Jr.", "Smith Jr.");
}

TEST(TextStringTest, AppendingAndAssigningToItself)
{
    TextString s("ab");
    // Appending a string to itself must read the old "ab" while growing, giving "abab".
    s += s;
    EXPECT_STREQ(s, "abab");
    s += "c";
    EXPECT_STREQ(s, "ababc");

    TextString& alias = s;
    s = alias;
    EXPECT_STREQ(s, "ababc");

    // Assigning from its own Text() pointer must keep the contents.
    s = s.Text();
    EXPECT_STREQ(s, "ababc");

    TextString copy(s);
    copy += "!";
    EXPECT_STREQ(s, "ababc");
    // The copy owns a separate buffer, so appending to it leaves s unchanged.
    EXPECT_NE(copy.Text(), s.Text());
}

TEST(TextStringTest, FromOutputStringStream)
{
    std::ostringstream out;
    out << "Hex " << 12 << "," << 7;
    TextString s(out);
    EXPECT_STREQ(s, "Hex 12,7");
    // Building from the stream leaves the stream's contents in place.
    EXPECT_EQ(out.str(), "Hex 12,7");
}

TEST(TextStringTest, IsBlank)
{
    EXPECT_TRUE(TextString().IsBlank());
    EXPECT_TRUE(TextString(" \t\n\v\f\r").IsBlank());
    EXPECT_FALSE(TextString(" x ").IsBlank());
    EXPECT_FALSE(TextString("\xA0").IsBlank());
    EXPECT_FALSE(TextString("\x85").IsBlank());
}

TEST(TextStringTest, Chop)
{
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {{"12,", "12"}, {"12", "12"}, {"", ""}, {",,", ","}};
    for (const Case& c : cases) {
        TextString s(c.before);
        s.Chop(',');
        EXPECT_STREQ(s, c.after) << c.before;
    }
}

TEST(TextStringTest, GetLineDropsOneTrailingCarriageReturn)
{
    // Trace: "abc\r\n" gives "abc". "abc\r\r\n" gives "abc\r", since one CR is dropped. "\n" gives
    // "". The inner CR of "x\ry" is kept. "last" reads without failing at end of input. The next
    // call fails and leaves s empty.
    std::istringstream in("abc\r\nabc\r\r\n\nx\ry\nlast");
    TextString s("old");
    s.GetLine(in, '\n');
    EXPECT_STREQ(s, "abc");
    s.GetLine(in, '\n');
    EXPECT_STREQ(s, "abc\r");
    s.GetLine(in, '\n');
    EXPECT_STREQ(s, "");
    s.GetLine(in, '\n');
    EXPECT_STREQ(s, "x\ry");
    s.GetLine(in, '\n');
    EXPECT_STREQ(s, "last");
    EXPECT_FALSE(in.fail());
    s.GetLine(in, '\n');
    EXPECT_STREQ(s, "");
    EXPECT_TRUE(in.fail());
}

// What the data-file readers take as a line: every trailing carriage return goes.
TEST(TextStringTest, GetTextLineDropsEveryTrailingCarriageReturn)
{
    // "Rear\r\r\n" gives "Rear", and "\r\r\r\n" gives "", because every trailing CR is removed.
    std::istringstream in("Rear\r\r\nx\ry\r\n\r\r\r\n");
    TextString s;
    s.GetTextLine(in);
    EXPECT_STREQ(s, "Rear");
    s.GetTextLine(in);
    EXPECT_STREQ(s, "x\ry");
    s.GetTextLine(in);
    EXPECT_STREQ(s, "");
    EXPECT_FALSE(in.fail());
}

TEST(TextStringTest, GetLineTakesAtMost10239Characters)
{
    std::string longest(TextString::kMaxLine, 'a');
    std::istringstream in(longest + "\n" + longest + "b\nnext\n");
    TextString s;
    s.GetLine(in, '\n');
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(s.Length(), 10239);

    s.GetLine(in, '\n');
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(s.Length(), 10239);
    EXPECT_EQ(std::string(s), longest);
}

TEST(TextStringTest, ReadTakesOneWord)
{
    std::istringstream in("  Union  Confederate");
    TextString s;
    s.Read(in);
    EXPECT_STREQ(s, "Union");
    // Position 7 is the two leading blanks plus "Union". The blank after the word is not consumed.
    EXPECT_EQ(in.tellg(), 7);
    s.Read(in);
    EXPECT_STREQ(s, "Confederate");
    EXPECT_FALSE(in.fail());
    s.Read(in);
    EXPECT_STREQ(s, "");
    EXPECT_TRUE(in.fail());
}

TEST(TextStringTest, ReadStopsAt1023Characters)
{
    // The first read stops at 1023 characters, and the next read takes the remaining 7 of the
    // 1030.
    std::istringstream in(std::string(1030, 'w') + " z");
    TextString s;
    s.Read(in);
    EXPECT_EQ(s.Length(), 1023);
    s.Read(in);
    EXPECT_STREQ(s, "wwwwwww");
}

TEST(TextStringTest, WriteAndWriteLine)
{
    std::ostringstream out;
    TextString("Union").Write(out);
    // Write adds no terminator, while WriteLine appends the one it is given.
    TextString("Rebel").WriteLine(out, '\n');
    EXPECT_EQ(out.str(), "UnionRebel\n");
}
