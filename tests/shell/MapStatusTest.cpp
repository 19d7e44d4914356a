#include "QtTestMain.h"

#include "platform/Bitmap.h"
#include "shell/MapStatus.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace
{
// A sheet of 12 by 11 cells of 32 pixels on the key; the cells 114 to 117 filled
// with colours of their own.
QImage Sheet()
{
    QImage sheet(12 * 32, 11 * 32, QImage::Format_RGB32);
    sheet.fill(qRgb(255, 0, 255));
    const QRgb colours[4] = {qRgb(0, 160, 0), qRgb(0, 90, 0), qRgb(200, 0, 0), qRgb(120, 0, 0)};
    for (int i = 0; i < 4; ++i) {
        const int cell = 114 + i;
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x)
                sheet.setPixel(cell % 12 * 32 + x, cell / 12 * 32 + y, colours[i]);
    }
    return sheet;
}

// A bar of 400 pixels on the screen, with the sheet's icons.
struct ShownBar {
    ShownBar()
    {
        bar.SetSymbols(&sheet);
        bar.resize(400, 40);
        bar.show();
    }
    const XCBitmap sheet{Sheet()};
    MapStatus bar;
};

TEST(MapStatus, PanesAndTheIconOfEachState)
{
    ShownBar shown;
    MapStatus& bar = shown.bar;
    bar.SetText(0, "status line");
    bar.SetText(1, "12,34");
    EXPECT_EQ(bar.Text(0), "status line");
    EXPECT_EQ(bar.Text(1), "12,34");
    EXPECT_EQ(bar.Pane(1)->width(), 50);
    EXPECT_GT(bar.Pane(0)->width(), 200) << "pane 0 stretches";
    EXPECT_TRUE(bar.currentMessage().isEmpty());

    // state, the colour at the icon's centre (0: none drawn)
    const struct {
        int state;
        QRgb colour;
    } cases[] = {{0, 0}, {1, qRgb(0, 160, 0)}, {2, qRgb(0, 90, 0)}, {3, qRgb(120, 0, 0)}, {4, qRgb(200, 0, 0)},
                 {5, 0}, {-1, 0}};
    QLabel* pane = bar.Pane(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        bar.SetStatus(c.state);
        EXPECT_EQ(bar.Status(), c.state);
        const QImage shot = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint centre(shot.width() - 16, shot.height() / 2);
        if (c.colour != 0) {
            EXPECT_EQ(shot.pixel(centre), c.colour);
            EXPECT_NE(shot.pixel(centre.x() - 10, centre.y()), qRgb(255, 0, 255)) << "the key is transparent";
        } else {
            for (QRgb colour : {qRgb(0, 160, 0), qRgb(0, 90, 0), qRgb(120, 0, 0), qRgb(200, 0, 0)}) {
                EXPECT_NE(shot.pixel(centre), colour);
            }
        }
    }
    EXPECT_EQ(MapStatus::IconCell(5), -1);
}

// A line longer than the pane ends before the icon: the icon covers none of it (the
// port a new host takes callers at, which ends the line, included). Without an
// icon the line takes the whole pane.
TEST(MapStatus, TheIconCoversNoTextOfTheLine)
{
    ShownBar shown;
    MapStatus& bar = shown.bar;
    bar.SetText(0, QString(200, QChar('M')));
    QLabel* pane = bar.Pane(0);
    for (const int state : {MapStatus::kLocal, MapStatus::kNone}) {
        SCOPED_TRACE(state);
        bar.SetStatus(state);
        const QImage shot = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = shot.pixel(shot.width() - 1, 0);
        // The icon's own square is drawn in its centre; the rest of its cell shows
        // whatever lies under it.
        const QRect icon(shot.width() - MapStatus::kIconSize + 8,
                         (shot.height() - MapStatus::kIconSize) / 2 + 8, 16, 16);
        int text_under_icon = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = shot.width() - MapStatus::kIconSize; x < shot.width(); ++x)
                text_under_icon += !icon.contains(x, y) && shot.pixel(x, y) != background;
        if (state == MapStatus::kNone)
            EXPECT_GT(text_under_icon, 0) << "the line runs to the pane's end";
        else
            EXPECT_EQ(text_under_icon, 0);
    }
}
} // namespace
