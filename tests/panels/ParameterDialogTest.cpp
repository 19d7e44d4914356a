// The parameter data report: the demo's text, the lines the rules single out, and the
// dialog that shows it.
#include "../Golden.h"
#include "../model/SmallBattle.h"

#include "model/Pdata.h"
#include "panels/ParameterDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string DemoText()
{
    // If the demo file is missing, the stream yields nothing and the text is empty.
    std::ifstream in(std::string(KDX_GAME_DIR) + "/Data/kessick.pdt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo's data with one line replaced (the first line equal to `line`).
Pdata Variant(const std::string& line, const std::string& replacement)
{
    std::string text = DemoText();
    // An empty line leaves the demo's text untouched; the golden test relies on this.
    if (!line.empty()) {
        // The newlines on both sides make only a whole line match, never part of a longer one. The
        // first such line is the one replaced.
        const std::size_t at = text.find("\n" + line + "\n");
        EXPECT_NE(at, std::string::npos) << line;
        // The offset skips the leading newline, so only the line's own characters are replaced and
        // both line breaks remain.
        text.replace(at + 1, line.size(), replacement);
    }
    Pdata data;
    std::istringstream in(text);
    // A read failure is recorded against the test, but the data is still returned so the calling
    // test can go on.
    EXPECT_TRUE(data.Read(in)) << replacement;
    return data;
}

TEST(ParameterReport, TheDemosDataAsTheGoldenText)
{
    const std::string report = ParameterReport(Variant("", ""));
    const std::string golden = std::string(KDX_TEST_DATA) + "/panels/parameter_report.txt";
    EXPECT_MATCHES_GOLDEN(report, golden);
}

TEST(ParameterReport, LinesTheRulesSingleOut)
{
    const std::string weapons = "Q 1 10 3 8 -1\nq 1 10 3 8 -1\n$";
    const std::string table_start = "R 1 1.0 2 0.8 3 0.6 4 0.45 5 0.3 7 0.15 8 0.1 -1";
    // Each case replaces one data line and looks for an expected piece of the report. When the
    // line and its replacement are equal, the data is unchanged and the case only checks how
    // existing values are formatted.
    const struct {
        const char* name;
        std::string line, replacement, expected;
    } cases[] = {
        {"dawn at 5:30", "5 40", "5 30", "    Dawn: 5:30\t    Dusk: 17:40\r\n"},
        {"a minute of 5", "5 40", "5 5", "    Dawn: 5:05\t"},
        {"1200 men and 15 guns", "1200 8", "1200 8",
         "    Max Stacking: 1200 men\t   15 guns\t    Max Counters: 8\t    Strength Point: 25 men\r\n"},
        {"night movement", "10", "10", "\t    Night Movement Penalty : 10\r\n"},
        {"upper case steps at their first range", table_start, "",
         "\r\n    Med Range: 2\t    Max Range: 3\r\n        10 at 1 hex\r\n        8 at 3 hexes\r\n"},
        {"lower case steps at their last range", table_start, "",
         "\r\n    Med Range: 2\tMax Range: 3\r\n        10 at 2 hexes\r\n        8 at 3 hexes\r\n"},
        {"no weather",
         "1 1863 10 2 15 20 20 0 110 80 -10 1 Passing Showers\n1 1863 10 2 17 40 40 3 100 100 0 2 River "
         "Mist\n0",
         "0", "Weather\r\n    None\r\n\r\nCasualty"},
        {"weather flags", "1 1863 10 2 17 40 40 3 100 100 0 2 River Mist",
         "1 1863 10 2 17 40 40 3 100 100 0 3 River Mist",
         "    River Mist (40% at 17:40 10/02/1863)\t    Visibility: 3\t    Move Cost: 100%\r\n"
         "        Attack Mod: 0%\t    Artillery Mod: 100%\t    Flags: Rain, Fog\r\n"},
        {"doubles as a stream writes them", "", "", "    Fire Low: 6\t    Fire High: 24\r\n"},
    };
    for (const auto& c : cases) {
        // The weapon cases cannot use Variant, because they replace a block of several lines, not
        // a single line.
        if (c.line == table_start) {
            // The whole weapon table becomes the two weapons of the example.
            std::string text = DemoText();
            const std::size_t from = text.find(table_start);
            const std::size_t to = text.find("$", from);
            // The span runs from the table's first line up to and including the next '$'. The
            // weapons text ends with its own '$', so the table still ends as before.
            std::istringstream in(text.replace(from, to + 1 - from, weapons));
            Pdata data;
            ASSERT_TRUE(data.Read(in));
            const std::string report = ParameterReport(data);
            // On failure the report is printed from its weapon section on, where the two weapon
            // cases differ.
            EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << "\n"
                                                                  << report.substr(report.find("Weapon"));
            continue;
        }
        const std::string report = ParameterReport(Variant(c.line, c.replacement));
        EXPECT_NE(report.find(c.expected), std::string::npos) << c.name;
    }
}

TEST(ParameterReport, ABaseOfZeroIsUndefined)
{
    // A base of 3 in 24 is 12.5 percent and shows as 12%, while a base of 0 gives a word instead
    // of a division.
    EXPECT_EQ(ReportShare(3, 0), "Undefined");
    EXPECT_EQ(ReportShare(3, 24), "12%");
    EXPECT_EQ(ReportShare(-1, 100), "-1%");
    EXPECT_EQ(ReportDouble(0.25), "0.25");
    // Six significant digits, as a default-formatted stream writes them, so 1234567 becomes
    // 1.23457e+06.
    EXPECT_EQ(ReportDouble(1234567.0), "1.23457e+06");
}

TEST(ParameterDialog, MadeHiddenRefilledAtEachShowingAndHiddenByOk)
{
    // With no parent, nothing owns the dialog, so the test deletes it itself at the end.
    ParameterDialog* dialog = ParameterDialog::Make(nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Parameter Data Dialog");
    dialog->Show(Variant("5 40", "5 30"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->ReportControl()->isReadOnly());
    EXPECT_NE(dialog->ReportControl()->toPlainText().indexOf("    Dawn: 5:30\t"), -1);
    // The report's "\r\n" line ends do not reach the text control as carriage returns.
    EXPECT_EQ(dialog->ReportControl()->toPlainText().indexOf('\r'), -1);
    dialog->Show(Variant("5 40", "6 15"));
    EXPECT_NE(dialog->Report().find("    Dawn: 6:15\t"), std::string::npos) << "made anew from the data";
    dialog->OkButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    delete dialog;
}
} // namespace
