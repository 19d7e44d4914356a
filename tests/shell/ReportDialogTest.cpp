/*
 * Checks how a report box stores, shows and closes a report. The kept buffer turns each line feed
 * into a carriage-return pair, drops a final line end and holds at most 10240 bytes, while the
 * shown text has no carriage returns. An auto-close countdown closes the box as OK does, unless
 * OK, labelled Stop while it counts, stops it first.
 */
#include "QtTestMain.h"

#include "shell/ReportDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ReportDialog, SetReportKeepsLineEndsAndCutsAtTheLimit)
{
    // At exactly the limit the text is kept whole; one byte more loses only that byte.
    const std::string full(10240, 'a');
    const std::string over(10241, 'a');
    // The cut never splits a pair or a character: a two-byte character that would end
    // at 10241 bytes is left out, as is a line end whose pair would.
    const std::string euro_at_cut = std::string(10239, 'a') + "\xC3\xA9" + "b";
    const std::string pair_at_cut = std::string(10239, 'a') + "\nb";
    const struct {
        const char* name;
        std::string text;
        std::string kept;
    } cases[] = {
        {"final line feed dropped", "one\ntwo\n", "one\r\ntwo"},
        {"line feeds become pairs", "a\nb\n\nc", "a\r\nb\r\n\r\nc"},
        {"an input pair stays one line end", "a\r\nb\r\n", "a\r\nb"},
        {"a lone carriage return is kept", "a\rb", "a\rb"},
        {"10240 characters", full, full},
        {"10241 characters", over, full},
        {"a character at the cut", euro_at_cut, std::string(10239, 'a')},
        {"a pair at the cut", pair_at_cut, std::string(10239, 'a')},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportDialog box("ReportOKDialog", nullptr, true);
        // Each case uses a fresh box, so no earlier report is left in the buffer.
        box.SetReport(c.text.c_str(), "Title");
        EXPECT_EQ(box.Buffer(), c.kept);
        EXPECT_LE(box.Buffer().size(), 10240u);
    }
}

TEST(ReportDialog, ShowsTheTextWithoutCarriageReturnsAndTheTitle)
{
    ReportDialog box("ReportOKDialog", nullptr, false);
    box.SetReport("first\nsecond\n", "Fire Results");
    box.show();
    EXPECT_EQ(box.Text()->toPlainText(), "first\nsecond");
    EXPECT_EQ(box.windowTitle(), "Fire Results");
    EXPECT_EQ(box.OkButton()->text(), "OK");
    // An empty title falls back to "Report", as the check below shows.
    box.SetReport("third", "");
    EXPECT_EQ(box.Text()->toPlainText(), "third") << "an open modeless box shows a new report at once";
    EXPECT_EQ(box.windowTitle(), "Report");
    box.close();
}

TEST(ReportDialog, StopKeepsTheBoxOpenUntilOk)
{
    ReportDialog box("ReportOKCancelDialog", nullptr, false);
    box.SetAutoClose(true, 5000);
    box.SetReport("text", "");
    box.show();
    ASSERT_TRUE(box.CountdownRunning());
    EXPECT_EQ(box.OkButton()->text(), "Stop");
    ASSERT_NE(box.CancelButton(), nullptr);
    // While the countdown runs, the first click on Stop only stops it and turns auto close off;
    // the box stays open until a second click on OK accepts it.
    box.OkButton()->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(box.CountdownRunning());
    EXPECT_FALSE(box.AutoClose());
    EXPECT_EQ(box.OkButton()->text(), "OK");
    box.OkButton()->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(ReportDialog, TheCountdownClosesTheBoxAsOkDoes)
{
    ReportDialog box("ReportOKDialog", nullptr, false);
    box.SetAutoClose(true, 1500);
    box.SetReport("text", "");
    box.show();
    EXPECT_EQ(box.AutoCloseTime(), 1500);
    // A timer id other than kAutoCloseTimer is ignored and leaves the box open.
    box.OnTimer(2); // not the countdown
    EXPECT_TRUE(box.isVisible());
    box.OnTimer(ReportDialog::kAutoCloseTimer);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}
} // namespace
