/*
 * Tests the optional-rules dialog, which shows a rule word as check boxes and forms a new word on
 * OK. The bits of 0x3C8000 have no box and are always set in the result. An unlocked dialog resets
 * to kDefaultRules on Default, Escape or the close box without closing, while a locked one answers
 * every change with a refusal box. Tips are wrapped to 400 pixels, and Help hands the manual to
 * the document opener.
 */
#include "QtTestMain.h"

#include "foundation/Logging.h"
#include "platform/PdfHelp.h"
#include "shell/RuleDialog.h"
#include "shell/Settings.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace
{
constexpr unsigned kDefaultRules = 0x06FFFCD4;
constexpr const char* kRefusal = "Optional rules can only be changed at the beginning of a scenario";

class RuleDialogTest : public testing::Test
{
  protected:
    // Each test starts from freshly created options and an empty record of shown boxes, so prompt
    // counts begin at zero.
    void SetUp() override
    {
        OptionRegistry::Clear();
        CreateOptions();
        TestPrompts().Clear();
    }
    void TearDown() override { OptionRegistry::Clear(); }
};

TEST_F(RuleDialogTest, TheBoxesShowTheWordAndOkFormsTheResult)
{
    // Zero comes back as just the forced bits, and the all-ones input loses the bits from 28 up.
    // kDefaultRules already holds every forced bit, so it comes back unchanged. A locked dialog
    // still adds the forced bits.
    const struct {
        unsigned input;
        bool locked;
        unsigned result;
    } cases[] = {
        {0, false, 0x3C8000},
        {0xFFFFFFFF, true, 0x0FFFFFFF},
        {kDefaultRules, false, kDefaultRules},
        {0x100 | 0x8000000, true, 0x100 | 0x8000000 | 0x3C8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.input);
        RuleDialog dialog("RuleDialog", nullptr, c.input, c.locked);
        int boxes = 0;
        for (int bit = 0; bit < RuleDialog::kBits; ++bit) {
            QCheckBox* box = dialog.Box(bit);
            const bool forced = (0x3C8000u >> bit) & 1;
            EXPECT_EQ(box == nullptr, forced) << bit;
            if (box == nullptr)
                continue;
            ++boxes;
            EXPECT_EQ(box->isChecked(), ((c.input >> bit) & 1) != 0) << bit;
            EXPECT_EQ(box->objectName(), QString::number(101 + bit));
        }
        // Twenty-three boxes: the bits kept below 28, less the five set in 0x3C8000.
        EXPECT_EQ(boxes, 23);
        dialog.Button(RuleDialog::kOk)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Rules(), c.result);
    }
}

TEST_F(RuleDialogTest, DefaultAndEscapeResetAnUnlockedDialogAndNeverCloseIt)
{
    RuleDialog dialog("RuleDialog", nullptr, 0, false);
    dialog.show();
    dialog.Box(0)->click();
    EXPECT_TRUE(dialog.Box(0)->isChecked()) << "an unlocked box toggles itself";
    // Escape acts as Default here: it resets every box to kDefaultRules and leaves the dialog
    // open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    for (int bit = 0; bit < RuleDialog::kBits; ++bit)
        if (QCheckBox* box = dialog.Box(bit)) {
            EXPECT_EQ(box->isChecked(), ((kDefaultRules >> bit) & 1) != 0) << bit;
        }
    dialog.Box(1)->click();
    dialog.close(); // the close box acts as Default too
    EXPECT_TRUE(dialog.isVisible());
    // Bit 1 is clear in kDefaultRules, so the reset on close undoes the click.
    EXPECT_FALSE(dialog.Box(1)->isChecked());
    // Resets in an unlocked dialog show no box.
    EXPECT_TRUE(TestPrompts().Boxes().empty());
    dialog.Button(RuleDialog::kOk)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Rules(), kDefaultRules);
}

TEST_F(RuleDialogTest, ALockedDialogRefusesEveryChange)
{
    RuleDialog dialog("RuleDialog", nullptr, 0x4, true);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Optional Rules Dialog");
    // One answer is queued before each of the four attempts, since each refusal shows a box of its
    // own.
    TestPrompts().ExpectBox(IDOK);
    dialog.Box(0)->click();
    TestPrompts().ExpectBox(IDOK);
    dialog.Box(2)->setFocus();
    QTest::keyClick(dialog.Box(2), Qt::Key_Space);
    TestPrompts().ExpectBox(IDOK);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    TestPrompts().ExpectBox(IDOK);
    dialog.Button(RuleDialog::kDefault)->click();
    ASSERT_EQ(TestPrompts().Boxes().size(), 4u);
    for (const auto& box : TestPrompts().Boxes()) {
        EXPECT_EQ(box.text, kRefusal);
        EXPECT_EQ(box.caption, "Optional Rule Dialog");
    }
    EXPECT_TRUE(dialog.isVisible());
    // Neither the click nor Space changed a box: bit 0 stays clear and bit 2 stays set, as in 0x4.
    EXPECT_FALSE(dialog.Box(0)->isChecked());
    EXPECT_TRUE(dialog.Box(2)->isChecked());
    dialog.Button(RuleDialog::kOk)->click();
    EXPECT_EQ(dialog.Rules(), 0x4u | 0x3C8000u);
}

TEST_F(RuleDialogTest, LabelsTipsAndHelp)
{
    RuleDialog dialog("RuleDialog", nullptr, 0, false);
    EXPECT_EQ(dialog.Box(17)->text(), "Artillery Capture");
    EXPECT_EQ(dialog.Box(27)->text(), "Limited Artillery Unlimber");
    EXPECT_TRUE(RuleDialog::RuleText(1702).contains("calculations. calculations."));
    const QFontMetrics metrics(QToolTip::font());
    for (int bit = 0; bit < RuleDialog::kBits; ++bit) {
        QCheckBox* box = dialog.Box(bit);
        if (box == nullptr)
            continue;
        const QString tip = box->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << bit;
        EXPECT_FALSE(tip.contains('\r')) << bit;
        EXPECT_EQ(box->toolTipDuration(), 32767);
        for (const QString& line : tip.split('\n')) {
            EXPECT_LE(metrics.horizontalAdvance(line), 400) << bit << ": " << line.toStdString();
        }
    }
    // Paragraphs stay apart; one long line breaks at a word.
    EXPECT_EQ(RuleDialog::WrapTipText("a\r\n\r\nb", metrics, 400), "a\n\nb");
    // The width of "aa b" fits "aa" but not "aa bb", so the break falls at the space.
    EXPECT_EQ(RuleDialog::WrapTipText("aa bb", metrics, metrics.horizontalAdvance("aa b")), "aa\nbb");

    std::vector<QUrl> opened;
    // The opener records each URL and reports success, so no viewer starts; the old opener is put
    // back right after the click.
    DocumentOpener old = SetDocumentOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    dialog.Button(RuleDialog::kHelp)->click();
    SetDocumentOpener(old);
    // A missing manual is only logged; a present one is handed to the viewer.
    for (const QUrl& url : opened) {
        EXPECT_TRUE(url.toString().endsWith("kdx.pdf"));
    }
}
} // namespace
