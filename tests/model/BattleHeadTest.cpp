/*
 * Checks that ReadBattleHead takes the title, turn count, designer, description and encrypted flag
 * from the start of a battle text, for scenarios, saved battles and e-mail files in several modes.
 * It also checks that IsSavedBattleName accepts names by their extension. Head reads from a string
 * stream, and Scenario builds a scenario text with the fields each row expects.
 */
#include "model/BattleHead.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
// Gives each row its own stream, so one row's reading cannot leave a stream position for the next.
BattleHead Head(const std::string& text, bool scenario, int mode)
{
    std::istringstream in(text);
    return ReadBattleHead(in, scenario, mode);
}

// A scenario head: version, title, phase line, ten header lines, records ending
// with "0", the scripts (unless version 9), the designer and the description.
std::string Scenario(int version, const std::string& scripts, const std::string& tail)
{
    // The turns field comes from the last word of the third line: here "12", and "14" from the
    // saved battle's "1 0 3 Jul 1863 5 14".
    std::string text = std::to_string(version) + " version\nThe Ford\n0 1 1 Jul 1863 0 12\n";
    for (int i = 0; i < 10; ++i)
        text += "header " + std::to_string(i) + "\n";
    // The "0" line ends the records, so the reader can find the scripts that follow.
    text += "5 a record\n7 another\n0 end\n";
    return text + scripts + tail;
}

TEST(BattleHead, ScenariosSavedBattlesAndMailFiles)
{
    const std::string scripts = "2 scripts\n1 lines\nscript one\n2 lines\nscript two a\nscript two b\n";
    const std::string tail = "A. Designer\nFirst part\\ second\\third\nlast line\n";
    struct Row {
        const char* what;
        std::string text;
        bool scenario;
        int mode;
        BattleHead expected;
    };
    const std::string saved = "19\nHill Fight\n1 0 3 Jul 1863 5 14\nbattle body\n";
    const Row rows[] = {
        {"scenario of version 19", Scenario(19, scripts, tail), true, 0,
         {"The Ford", "12", "A. Designer", "First part\r\nsecond\r\nthird last line", false}},
        {"version 9 has no scripts", Scenario(9, "", tail), true, 0,
         {"The Ford", "12", "A. Designer", "First part\r\nsecond\r\nthird last line", false}},
        {"a scenario lists the same in any mode", Scenario(19, scripts, tail), true, 1,
         {"The Ford", "12", "A. Designer", "First part\r\nsecond\r\nthird last line", false}},
        {"saved battle", saved, false, 0, {"Hill Fight", "14", "", "", false}},
        {"saved battle for a network host shows nothing", saved, false, 1, {"", "", "", "", false}},
        {"plain e-mail file after mail text", "From: a\nSubject: turn\n\n----- PEM Header -----\n0 1 -1 -1\n" + saved,
         false, 3, {"Hill Fight", "14", "", "", false}},
        {"enciphered e-mail file after mail text",
         "From: a\n----- PEMX Header -----\nsecret zero\nsecret one\nx9x9\n" + saved, false, 5,
         {"*** Encrypted ***", "", "", "", true}},
        {"e-mail file without a header", saved, false, 3, {"", "", "", "", false}},
        {"a line too long ends the description", Scenario(19, scripts, "D\nshort\n" + std::string(2000, 'x') + "\nafter\n"),
         true, 0, {"The Ford", "12", "D", "short", false}},
        {"a title too long shows nothing", "19\n" + std::string(2000, 't') + "\nphase 3\n", false, 0,
         {"", "", "", "", false}},
        {"phase line without blanks", "19\nT\n14\n", false, 0, {"T", "14", "", "", false}},
        {"no version", "title only\n", false, 0, {"", "", "", "", false}},
        {"carriage returns", "19\r\nT\r\nphase 9\r\n", false, 0, {"T", "9", "", "", false}},
        {"empty", "", true, 0, {"", "", "", "", false}},
    };
    // Checks every field apart, so a failure names the field, and `what` names the row.
    for (const Row& row : rows) {
        const BattleHead head = Head(row.text, row.scenario, row.mode);
        EXPECT_EQ(head.title, row.expected.title) << row.what;
        EXPECT_EQ(head.turns, row.expected.turns) << row.what;
        EXPECT_EQ(head.designer, row.expected.designer) << row.what;
        EXPECT_EQ(head.description, row.expected.description) << row.what;
        EXPECT_EQ(head.encrypted, row.expected.encrypted) << row.what;
    }
}

TEST(BattleHead, SavedBattleNames)
{
    EXPECT_TRUE(IsSavedBattleName("a.btl"));
    EXPECT_TRUE(IsSavedBattleName("a.btx"));
    EXPECT_FALSE(IsSavedBattleName("a.scn"));
    // A further dot before the extension is refused, as is an upper-case extension.
    EXPECT_FALSE(IsSavedBattleName("a.sc.btl"));
    EXPECT_FALSE(IsSavedBattleName("X.BTL")) << "the name test keeps its case";
}
} // namespace
