/*
 * Checks CountingStreamBuffer, which wraps another stream buffer, passes each character through
 * unchanged, and tracks the line, column and character count of the read position. The line starts
 * at 1, or at a given first line, and steps on each line feed, so CR LF and LF count alike.
 * Putting a character back undoes its counts, and seeking works only to the start. After
 * SetReadError, the line whose line feed is read next becomes ErrorLine, and ReportLine gives that
 * line or else the current one. A last test checks the boxes TellNamedFileFault shows and how
 * ReadingBattleFile scopes name the file being read.
 */
#include "foundation/CountingStreamBuffer.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "foundation/TextString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The read-error state is set and cleared through free functions, so each test clears it before
// and after to keep it from reaching the next test.
class CountingStreamBufferTest : public testing::Test
{
  protected:
    void SetUp() override { ClearReadError(); }
    void TearDown() override { ClearReadError(); }
};

// Reads every line through a counting buffer and returns the line it ends on.
int LinesReadThrough(const std::string& text, int* lines_seen = nullptr)
{
    std::istringstream source(text);
    CountingStreamBuffer counter(source.rdbuf());
    std::istream in(&counter);
    TextString line;
    int seen = 0;
    // GetLine runs once before the first test of the stream and once after each line, so seen
    // counts only the lines read while the stream stayed usable.
    for (line.GetLine(in, '\n'); in; line.GetLine(in, '\n'))
        ++seen;
    if (lines_seen)
        *lines_seen = seen;
    // No read error was set, so no error line may have been recorded.
    EXPECT_EQ(counter.ErrorLine(), 0);
    return static_cast<int>(counter.Line());
}
} // namespace

TEST_F(CountingStreamBufferTest, CountsLinesAlikeForLineFeedAndCarriageReturnLineFeed)
{
    struct Case {
        const char* text;
        int line;
        int seen;
    } cases[] = {
        {"", 1, 0},         {"a\nb\nc\n", 4, 3},   {"a\r\nb\r\nc\r\n", 4, 3},
        {"a\nb\nc", 3, 3},  {"a\r\nb\r\nc", 3, 3}, {"\n\n\n", 4, 3},
        {"\r\n\r\n", 3, 2},
    };
    for (const Case& c : cases) {
        int seen = 0;
        EXPECT_EQ(LinesReadThrough(c.text, &seen), c.line) << c.text;
        EXPECT_EQ(seen, c.seen) << c.text;
    }
}

TEST_F(CountingStreamBufferTest, PassesEveryCharacterThroughAndCountsThem)
{
    std::string text = "12 ab\r\n-3\n\x01\xff";
    std::istringstream source(text);
    CountingStreamBuffer counter(source.rdbuf());
    std::istream in(&counter);
    std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copy, text);
    EXPECT_EQ(counter.Line(), 3);
    EXPECT_EQ(counter.Column(), 2);
    EXPECT_EQ(counter.Count(), static_cast<std::int64_t>(text.size()));

    std::istringstream source2("12 Union\n7\n");
    CountingStreamBuffer counter2(source2.rdbuf());
    std::istream in2(&counter2);
    int number = 0;
    TextString word;
    in2 >> number;
    word.Read(in2);
    EXPECT_EQ(number, 12);
    EXPECT_STREQ(word, "Union");
    EXPECT_EQ(counter2.Line(), 1);
    // "12 Union" is eight characters; the line feed after it has not been taken yet, so the count
    // is 8 and the line is still 1.
    EXPECT_EQ(counter2.Count(), 8);
    in2 >> number;
    EXPECT_EQ(number, 7);
    EXPECT_EQ(counter2.Line(), 2);
}

TEST_F(CountingStreamBufferTest, ErrorLineIsTheLineWhoseEndWasReadAfterTheError)
{
    std::string text;
    for (int i = 1; i <= 12; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    std::istringstream source(text);
    CountingStreamBuffer counter(source.rdbuf());
    std::istream in(&counter);
    TextString line;
    for (int i = 1; i <= 6; ++i)
        line.GetLine(in, '\n');
    TextString word;
    word.Read(in);
    EXPECT_STREQ(word, "line");
    SetReadError();
    // No line end has been read since the error, so ReportLine names the current line.
    EXPECT_EQ(counter.ReportLine(), 7);
    line.GetLine(in, '\n');
    EXPECT_EQ(counter.ErrorLine(), 7);
    while (in)
        line.GetLine(in, '\n');
    // Later line ends leave it on the first line ended after the error, while Line goes on to 13,
    // one past the twelve lines.
    EXPECT_EQ(counter.ErrorLine(), 7);
    EXPECT_EQ(counter.ReportLine(), 7);
    EXPECT_EQ(counter.Line(), 13);
}

TEST_F(CountingStreamBufferTest, ErrorOnALastLineWithoutLineFeedReportsTheCurrentLine)
{
    std::istringstream source("a\nb\nbad");
    CountingStreamBuffer counter(source.rdbuf());
    std::istream in(&counter);
    TextString line;
    line.GetLine(in, '\n');
    line.GetLine(in, '\n');
    SetReadError();
    line.GetLine(in, '\n');
    EXPECT_STREQ(line, "bad");
    EXPECT_EQ(counter.ErrorLine(), 0);
    EXPECT_EQ(counter.ReportLine(), 3);
}

TEST_F(CountingStreamBufferTest, PuttingBackALineFeedRestoresTheCounts)
{
    std::istringstream source("ab\ncd\n");
    CountingStreamBuffer counter(source.rdbuf());
    std::istream in(&counter);
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    std::int64_t line = counter.Line(), column = counter.Column();
    std::int64_t count = counter.Count();
    EXPECT_EQ(in.get(), '\n');
    EXPECT_EQ(counter.Line(), 2);
    EXPECT_EQ(counter.Column(), 0);

    in.unget();
    EXPECT_TRUE(in.good());
    EXPECT_EQ(counter.Line(), line);
    EXPECT_EQ(counter.Column(), column);
    EXPECT_EQ(counter.Count(), count);
    EXPECT_EQ(in.get(), '\n');

    EXPECT_EQ(in.get(), 'c');
    // Putting back the first character of a line returns the column to 0 without changing the
    // line.
    in.putback('c');
    EXPECT_EQ(counter.Column(), 0);
    EXPECT_EQ(in.get(), 'c');
    EXPECT_EQ(in.get(), 'd');
    EXPECT_EQ(counter.Column(), 2);
}

TEST_F(CountingStreamBufferTest, RewindsOnlyToTheStart)
{
    std::istringstream source("a\nb\nc\n");
    CountingStreamBuffer counter(source.rdbuf());
    std::istream in(&counter);
    TextString line;
    line.GetLine(in, '\n');
    SetReadError();
    line.GetLine(in, '\n');
    EXPECT_EQ(counter.ErrorLine(), 2);
    ClearReadError();

    in.seekg(1);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(counter.Line(), 3);
    in.seekg(1, std::ios_base::beg);
    EXPECT_TRUE(in.fail());
    in.clear();
    in.seekg(0, std::ios_base::end);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(counter.Line(), 3);
    EXPECT_EQ(counter.Count(), 4);

    in.seekg(0);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(counter.Line(), 1);
    EXPECT_EQ(counter.Column(), 0);
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(counter.ErrorLine(), 2);
    line.GetLine(in, '\n');
    EXPECT_STREQ(line, "a");

    // The explicit form seeking to 0 from the start rewinds the same way.
    in.seekg(0, std::ios_base::beg);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(counter.Line(), 1);
    line.GetLine(in, '\n');
    EXPECT_STREQ(line, "a");
}

TEST_F(CountingStreamBufferTest, ReadsThroughAFileBuffer)
{
    // The file is written in binary so the CR LF bytes reach the reader exactly as written.
    std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "kdx-counting.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "first\r\nsecond\r\nthird";
    }
    std::filebuf file;
    ASSERT_TRUE(file.open(path, std::ios::in | std::ios::binary));
    CountingStreamBuffer counter(&file);
    std::istream in(&counter);
    TextString line;
    line.GetLine(in, '\n');
    EXPECT_STREQ(line, "first");
    // Through a file buffer, unget must also give back the line feed and its line count.
    in.unget();
    EXPECT_EQ(counter.Line(), 1);
    EXPECT_EQ(in.get(), '\n');
    line.GetLine(in, '\n');
    EXPECT_STREQ(line, "second");
    line.GetLine(in, '\n');
    EXPECT_STREQ(line, "third");
    // "third" has no line feed, so the line stays at 3.
    EXPECT_EQ(counter.Line(), 3);
    file.close();
    std::filesystem::remove(path);
}

// Counts are 64-bit: a stream past 2^31 lines still names its line (started
// near the end of the 32-bit range, as a sealed section continues its file).
TEST_F(CountingStreamBufferTest, LinesBeyondTwoToTheThirtyOneAreCounted)
{
    std::istringstream source("a\nb\nc");
    const std::int64_t first = INT32_MAX;
    // The second argument sets the first line number; two line feeds take it to INT32_MAX + 2, and
    // rewinding returns to that first line rather than 1.
    CountingStreamBuffer counter(source.rdbuf(), first);
    std::istream in(&counter);
    TextString line;
    line.GetLine(in, '\n');
    line.GetLine(in, '\n');
    EXPECT_EQ(counter.Line(), first + 2);
    EXPECT_EQ(counter.ReportLine(), first + 2);
    in.seekg(0);
    EXPECT_EQ(counter.Line(), first);
}

// A file the battle being read names, told once in words: the box names that file
// and the innermost battle file being read (a scope without a name keeps the outer
// one's), and the scopes open meanwhile learn that it was told; in unattended test
// play it is counted, with no box.
TEST(NamedFileFault, TheBoxNamesTheFileAndTheBattleFileThatNeedsIt)
{
    // Static, so the capture-free lambda can reach it and still convert to the hook's function
    // pointer.
    static std::vector<std::string> boxes;
    boxes.clear();
    const MessageBoxHook old_hook = SetMessageBoxHook([](const char* text, const char* caption, unsigned) {
        boxes.push_back(std::string(caption) + ": " + text);
        return int(IDOK);
    });
    // These globals are shared with other tests, so they are saved here and restored afterwards.
    const bool old_unattended = _unattended_test;
    _unattended_test = false;
    // No ReadingBattleFile is open, so the box says "The battle being read" rather than naming a
    // file.
    TellNamedFileFault("OOBs\\a.oob", "order of battle", NamedFileFault::NotFound);
    {
        const ReadingBattleFile outer("Scenarios\\b3.btc");
        {
            // An empty name uses the outer scope's file in the box text, and telling the fault
            // marks both open scopes.
            const ReadingBattleFile inner("");
            EXPECT_FALSE(inner.FaultTold());
            TellNamedFileFault("Data\\a.pdt", "parameter data", NamedFileFault::Damaged, 7);
            EXPECT_TRUE(inner.FaultTold());
        }
        EXPECT_TRUE(outer.FaultTold());
        const ReadingBattleFile later("Saves\\x.btl");
        // Unattended, no box is shown, yet the open scope still learns the fault was told, so only
        // two boxes are recorded.
        _unattended_test = true;
        TellNamedFileFault("Maps\\a.map", "map", NamedFileFault::NotOpened);
        EXPECT_TRUE(later.FaultTold());
    }
    _unattended_test = old_unattended;
    SetMessageBoxHook(old_hook);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "File Not Found: The file OOBs\\a.oob is missing.\n\nThe battle being read names it as its "
                        "order of battle and cannot be played without it.");
    EXPECT_EQ(boxes[1], "File Data Error: The file Data\\a.pdt is damaged: reading stopped at line 7.\n\n"
                        "Scenarios\\b3.btc names it as its parameter data and cannot be played without it; "
                        "Scenarios\\b3.btc itself is not damaged.");
}
