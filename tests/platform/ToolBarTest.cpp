/*
 * Checks XCDrawnToolBar, which cuts one sheet image into equal cells, one cell per nonzero id,
 * while each 0 id makes a separator that takes no cell. Each check grabs a button and compares the
 * picture with a copy of the sheet, so Sheet's distinct colours show which cell was drawn: the
 * upper row for a plain or greyed button, the lower row when checked or pressed. SetButtons must
 * come before Button, ButtonSize or Count mean anything. After SetWrap, SetTop or
 * SetSeparatorWidth, a Relayout is needed before ItemRect gives the new places.
 */
#include <gtest/gtest.h>

#include "platform/Dib.h"
#include "platform/DrawnToolBar.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace
{

// Every pixel of the sheet has its own colour, so that a wrong cell shows.
QImage Sheet(int width, int height)
{
    QImage sheet(width, height, QImage::Format_RGB32);
    // Red is the low byte of x, green the low byte of y times 5, and blue is 7 or 67 by the high
    // byte of x, so on a 480 by 40 sheet no two pixels match. For example, pixel (300, 10) gives
    // red 44, green 50 and blue 67.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sheet.setPixel(x, y, qRgb(x & 0xFF, y * 5 & 0xFF, (x >> 8) * 60 + 7));
    return sheet;
}

QImage Shot(QWidget* widget)
{
    // Converted to RGB32, the format of the sheet copies it is compared with.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Twelve buttons and three separators on a 480 by 40 sheet.
const std::vector<unsigned> kIds = {101, 102, 0, 103, 104, 105, 0, 106, 107, 108, 109, 0, 110, 111, 112};

TEST(DrawnToolBarTest, TwelveButtonsCutTheSheetAndShowTheirCells)
{
    const QImage sheet = Sheet(480, 40);
    XCDrawnToolBar bar(sheet);
    ASSERT_TRUE(bar.SetButtons(kIds.data(), int(kIds.size())));
    // 480 pixels over twelve buttons give 40 across. The 40 rows split into two rows of 20: the
    // upper one for the plain look, the lower one for checked or pressed.
    EXPECT_EQ(bar.ButtonSize(), QSize(40, 20));
    // Count takes separators too: twelve buttons and three separators make 15.
    EXPECT_EQ(bar.Count(), 15);
    // Image numbers count buttons only, so a separator takes none: id 103, after the first
    // separator, gets image 2.
    int image = 0;
    for (unsigned id : kIds) {
        if (id == 0)
            continue;
        SCOPED_TRACE(id);
        XCDrawnButton* button = bar.Button(id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Image(), image);
        EXPECT_EQ(button->size(), QSize(40, 20));
        // For example, image 5 (id 106) is the cell at x 200 to 239.
        const QImage upper = sheet.copy(40 * image, 0, 40, 20);
        const QImage lower = sheet.copy(40 * image, 20, 40, 20);
        EXPECT_EQ(Shot(button), upper);
        // Disabled: the cell greyed, every pixel a grey, and no longer the cell.
        bar.SetEnabled(id, false);
        const QImage greyed = Shot(button);
        EXPECT_NE(greyed, upper);
        bool grey = true;
        for (int y = 0; y < greyed.height(); ++y)
            for (int x = 0; x < greyed.width(); ++x) {
                const QRgb p = greyed.pixel(x, y);
                // A difference of 1 between channels is let pass, for rounding in the greying.
                grey = grey && std::abs(qRed(p) - qGreen(p)) <= 1 && std::abs(qGreen(p) - qBlue(p)) <= 1;
            }
        EXPECT_TRUE(grey);
        bar.SetEnabled(id, true);
        EXPECT_EQ(Shot(button), upper);
        bar.SetChecked(id, true);
        EXPECT_EQ(Shot(button), lower);
        bar.SetChecked(id, false);
        // setDown shows the pressed look without a click, so no command is sent.
        button->setDown(true);
        EXPECT_EQ(Shot(button), lower);
        button->setDown(false);
        ++image;
    }
    // The separator id and an unknown id both give no button.
    EXPECT_EQ(bar.Button(0), nullptr);
    EXPECT_EQ(bar.Button(999), nullptr);
}

TEST(DrawnToolBarTest, AClickSendsTheCommandAndLeavesTheCheckToTheCommand)
{
    XCDrawnToolBar bar(Sheet(480, 40));
    ASSERT_TRUE(bar.SetButtons(kIds.data(), int(kIds.size())));
    std::vector<unsigned> commands;
    QObject::connect(&bar, &XCDrawnToolBar::Command, [&commands](unsigned id) { commands.push_back(id); });
    bar.Button(105)->click();
    bar.Button(112)->click();
    EXPECT_EQ(commands, (std::vector<unsigned>{105, 112}));
    // A click only sends the command; the button stays unchecked until the command calls
    // SetChecked.
    EXPECT_FALSE(bar.Button(105)->IsChecked());
}

TEST(DrawnToolBarTest, SetButtonsRefusesWhatWouldGiveNoCell)
{
    struct Case {
        const char* name;
        QSize sheet;
        std::vector<unsigned> ids;
    };
    const Case cases[] = {
        {"no ids", {480, 40}, {}},
        {"separators only", {480, 40}, {0, 0}},
        {"narrower than the buttons", {2, 40}, {1, 2, 0, 3}},
        {"one row high", {480, 1}, {1, 2}},
        {"empty sheet", {0, 0}, {1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        XCDrawnToolBar bar(test.sheet.isEmpty() ? QImage() : Sheet(test.sheet.width(), test.sheet.height()));
        const std::vector<unsigned> good = {7};
        // Only sheets that can give a cell get a good one-button bar first, so the refused call
        // must leave an existing layout as it was.
        if (test.sheet.width() > 0 && test.sheet.height() > 1) {
            ASSERT_TRUE(bar.SetButtons(good.data(), 1));
        }
        const QSize before = bar.ButtonSize();
        const int actions = bar.Count();
        // Two pixels over three buttons give no width, and one row cannot split into two rows.
        EXPECT_FALSE(bar.SetButtons(test.ids.data(), int(test.ids.size())));
        EXPECT_EQ(bar.ButtonSize(), before);
        EXPECT_EQ(bar.Count(), actions);
    }
    // Rebuilding replaces the buttons.
    XCDrawnToolBar bar(Sheet(480, 40));
    ASSERT_TRUE(bar.SetButtons(kIds.data(), int(kIds.size())));
    const std::vector<unsigned> two = {201, 0, 202};
    ASSERT_TRUE(bar.SetButtons(two.data(), 3));
    // Two buttons share the 480 pixels, so each is 240 across.
    EXPECT_EQ(bar.ButtonSize(), QSize(240, 20));
    EXPECT_EQ(bar.Count(), 3);
    EXPECT_EQ(bar.Button(101), nullptr);
    // The separator between the two takes no image, so 202 is image 1.
    EXPECT_EQ(bar.Button(202)->Image(), 1);
}

TEST(DrawnToolBarTest, TheThreeColoursBecomeTheSystemButtonColours)
{
    const QRgb face = qRgb(192, 192, 192);
    const QRgb highlight = qRgb(255, 255, 255);
    const QRgb shadow = qRgb(128, 128, 128);
    const QRgb other = qRgb(10, 20, 30);
    QImage sheet(4, 2, QImage::Format_RGB32);
    const QRgb row[4] = {face, highlight, shadow, other};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            sheet.setPixel(x, y, row[x]);
    QTemporaryDir folder;
    const QString path = folder.filePath("bar.bmp");
    // The sheet goes through a file because the colour-mapping constructor takes a path.
    ASSERT_TRUE(Dib(sheet).WriteFile(path.toLocal8Bit().constData()));

    const QPalette system = QApplication::palette();
    const QRgb expected[4] = {system.color(QPalette::Button).rgb(), system.color(QPalette::Light).rgb(),
                              system.color(QPalette::Dark).rgb(), other};
    XCDrawnToolBar mapped(path.toLocal8Bit().constData(), face, highlight, shadow);
    XCDrawnToolBar plain(path.toLocal8Bit().constData());
    ASSERT_EQ(mapped.Bitmap().size(), QSize(4, 2));
    for (int x = 0; x < 4; ++x) {
        // In the mapped bar the three given colours become the palette's Button, Light and Dark,
        // and the fourth stays. The plain bar keeps every colour.
        EXPECT_EQ(mapped.Bitmap().pixel(x, 1), expected[x]) << x;
        EXPECT_EQ(plain.Bitmap().pixel(x, 1), row[x]) << x;
    }
}

} // namespace

namespace
{
TEST(DrawnToolBarTest, WrapMarksStartNewRowsAndDenseBitmapsKeepTheLogicalSize)
{
    XCDrawnToolBar bar(Sheet(960, 80));
    // At scale 2 the 960 by 80 sheet gives cells of 80 by 40 pixels, reported as 40 by 20.
    bar.SetBitmapScale(2);
    ASSERT_TRUE(bar.SetButtons(kIds.data(), int(kIds.size())));
    EXPECT_EQ(bar.ButtonSize(), QSize(40, 20)) << "a picture twice as dense gives the same buttons";
    bar.SetSeparatorWidth(2);
    bar.SetTop(3);
    bar.SetWrap(3, true); // after the third button (item 3)
    // Relayout applies the separator width, top offset and wrap set above.
    bar.Relayout();
    // x restarts after the wrap; rows are a button high
    EXPECT_EQ(bar.ItemRect(0), QRect(0, 3, 40, 20));
    // The separator at item 2 is 2 wide, so item 3 starts at 82.
    EXPECT_EQ(bar.ItemRect(2), QRect(80, 3, 2, 20));
    EXPECT_EQ(bar.ItemRect(3), QRect(82, 3, 40, 20));
    // Item 4 starts the new row: x goes back to 0, and y is the top of 3 plus one button height of
    // 20.
    EXPECT_EQ(bar.ItemRect(4), QRect(0, 23, 40, 20));
    EXPECT_EQ(bar.Button(104)->pos(), QPoint(0, 23));
    EXPECT_TRUE(bar.IsWrap(3));
    EXPECT_FALSE(bar.IsWrap(4));

    XCDrawnToolBar plain(Sheet(470, 40));
    plain.SetBitmapScale(2);
    const std::vector<unsigned> two = {1, 0, 2};
    // Two images of 20 at scale 2 need 80 pixels across, which fits in 470. Twelve need 480, so
    // the second call is refused.
    EXPECT_TRUE(plain.SetPlainButtons(two.data(), 3, QSize(27, 26), QSize(20, 20)));
    EXPECT_FALSE(plain.SetPlainButtons(kIds.data(), int(kIds.size()), QSize(27, 26), QSize(20, 20)))
        << "twelve dense images need 480 pixels across";
}
} // namespace
