/*
 * Checks the raster drawing helpers against exact pixel values: bitmaps with a key colour or a
 * second mask picture, sources partly off the sheet, stretched and halved copies, a missing
 * picture, a sprite strip, raster operations, wait cursors, the read-only check and font sizing.
 * Sheet builds the source pictures and Target builds a picture where any pixel that changed is
 * plain to see. Each drawing test keeps a copy of the target from before, paints through a
 * QPainter closed by its own scope, and then compares every pixel it cares about with either the
 * copy or the source colour.
 */
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "platform/Xc.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace
{
// The two colours tried as transparency keys; in the first test each one sits at the sheet's
// top-left pixel, and the bitmap is expected to report it as its transparent colour.
const QRgb kMagenta = qRgb(255, 0, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// A target whose every pixel differs from every other.
QImage Target(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(10 + x * 20, 10 + y * 20, 90));
    return image;
}

// The rows must be non-empty and all the same length, because the width is taken from the first
// row.
QImage Sheet(const std::vector<std::vector<QRgb>>& rows)
{
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
}
} // namespace

TEST(XCBitmap, KeyPixelsLeaveTheTargetAndTheRestIsCopiedExactly)
{
    // Both keys are tested; the other key is placed in the sheet as an ordinary colour to show
    // that only the detected key is dropped.
    for (QRgb key : {kMagenta, kBlack}) {
        QRgb other = key == kBlack ? kMagenta : kBlack; // the other key colour is an ordinary colour here
        QImage sheet = Sheet({{key, qRgb(1, 2, 3), other}, {qRgb(254, 0, 255), key, qRgb(255, 255, 255)}});
        XCBitmap bitmap(sheet);
        EXPECT_EQ(bitmap.TransparentColor(), key);
        QImage target = Target(5, 4);
        QImage before = target;
        {
            QPainter painter(&target);
            // The destination {1, 1, 4, 3} is 3 by 2, the size of the sheet. Target (2, 1) reads
            // sheet (1, 0), which is (1, 2, 3), so that colour is copied. Target (1, 1) reads the
            // key, so it stays as it was.
            bitmap.DrawTransparent(&painter, XCRect{1, 1, 4, 3}, QPoint(0, 0));
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                // Pixels outside the destination are treated as key, so they must stay as they
                // were. The near-magenta (254, 0, 255) must still be copied, which shows the key
                // match is exact.
                QRgb source = inside ? sheet.pixel(x - 1, y - 1) : key;
                QRgb expected = source == key ? before.pixel(x, y) : source;
                EXPECT_EQ(target.pixel(x, y), expected) << "key " << std::hex << key << " at " << x << "," << y;
            }
    }
}

// White in the mask keeps the target and black lets the colour through. Magenta is drawn at (0, 1)
// because the mask, not a key colour, decides what is transparent.
TEST(XCBitmap, MaskFromASecondPicture)
{
    QImage colours = Sheet({{qRgb(9, 9, 9), qRgb(255, 255, 255)}, {kMagenta, qRgb(1, 2, 3)}});
    QImage mask = Sheet({{qRgb(255, 255, 255), kBlack}, {kBlack, qRgb(255, 255, 255)}});
    XCBitmap bitmap{Dib(colours), Dib(mask)};
    QImage target = Target(2, 2);
    QImage before = target;
    {
        QPainter painter(&target);
        bitmap.DrawTransparent(&painter, XCRect{0, 0, 2, 2}, QPoint(0, 0));
    }
    EXPECT_EQ(target.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(target.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(0, 1), kMagenta);
    EXPECT_EQ(target.pixel(1, 1), before.pixel(1, 1));
    EXPECT_TRUE(XCBitmap(Dib(colours), Dib(QImage(3, 3, QImage::Format_RGB32))).IsEmpty()); // sizes differ
}

TEST(XCBitmap, SourcePartlyOutsideDrawsTheOverlap)
{
    QImage sheet = Sheet({{kMagenta, qRgb(1, 1, 1)}, {qRgb(2, 2, 2), qRgb(3, 3, 3)}});
    XCBitmap bitmap(sheet);
    QImage target = Target(4, 4);
    QImage before = target;
    {
        QPainter painter(&target);
        // Source from (-1, -1), 3 by 3: only the sheet's 2 by 2 lands, at (1, 1).
        bitmap.DrawTransparent(&painter, XCRect{0, 0, 3, 3}, QPoint(-1, -1));
    }
    EXPECT_EQ(target.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(target.pixel(1, 1), before.pixel(1, 1)); // the key pixel
    EXPECT_EQ(target.pixel(2, 1), qRgb(1, 1, 1));
    EXPECT_EQ(target.pixel(1, 2), qRgb(2, 2, 2));
    EXPECT_EQ(target.pixel(2, 2), qRgb(3, 3, 3));
    EXPECT_EQ(target.pixel(3, 3), before.pixel(3, 3));

    QImage copy_target = Target(4, 4);
    QImage copy_before = copy_target;
    {
        QPainter painter(&copy_target);
        // Reading from sheet (1, 1) with a 3 by 3 destination, only sheet pixel (1, 1) exists. It
        // lands at target (1, 1), and the target pixels whose source falls off the sheet stay as
        // they were.
        EXPECT_TRUE(XcBitBlt(&painter, XCRect{1, 1, 4, 4}, &sheet, QPoint(1, 1), SRCCOPY));
    }
    EXPECT_EQ(copy_target.pixel(1, 1), qRgb(3, 3, 3));
    EXPECT_EQ(copy_target.pixel(2, 1), copy_before.pixel(2, 1));
    EXPECT_EQ(copy_target.pixel(1, 2), copy_before.pixel(1, 2));
}

TEST(XCBitmap, StretchNeverSmooths)
{
    QImage sheet = Sheet({{kMagenta, qRgb(200, 0, 0)}});
    XCBitmap bitmap(sheet);
    QImage target = Target(4, 2);
    QImage before = target;
    {
        QPainter painter(&target);
        // Each source pixel covers a 2 by 2 block. The magenta half leaves columns 0 and 1 alone,
        // and the red half fills columns 2 and 3 exactly, with no blended edge values.
        bitmap.StretchTransparent(&painter, XCRect{0, 0, 4, 2}, XCRect{0, 0, 2, 1});
    }
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(target.pixel(0, y), before.pixel(0, y));
        EXPECT_EQ(target.pixel(1, y), before.pixel(1, y));
        EXPECT_EQ(target.pixel(2, y), qRgb(200, 0, 0));
        EXPECT_EQ(target.pixel(3, y), qRgb(200, 0, 0));
    }
    // A halved copy keeps whole pixels and the key.
    QImage quad = Sheet({{kMagenta, kMagenta, qRgb(5, 5, 5), qRgb(5, 5, 5)},
                         {kMagenta, kMagenta, qRgb(5, 5, 5), qRgb(5, 5, 5)}});
    // A 4 by 2 sheet becomes 2 by 1. The key block becomes the all-zero value 0, with alpha
    // cleared, rather than magenta.
    XCBitmap half(XCBitmap(quad), 1, 2);
    ASSERT_EQ(half.Width(), 2);
    ASSERT_EQ(half.Height(), 1);
    EXPECT_EQ(half.Image().pixel(0, 0), 0u);
    EXPECT_EQ(half.Image().pixel(1, 0), qRgb(5, 5, 5));
    EXPECT_TRUE(XCBitmap(XCBitmap(sheet), 1, 2).IsEmpty()); // one row halved is none
}

TEST(XCPicture, MissingFileIsEmptyAndDrawsNothing)
{
    XCPicture picture("no such folder/none.bmp");
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    EXPECT_EQ(XcBitmapWidth(picture.Image()), 0);
    QImage target = Target(3, 3);
    QImage before = target;
    {
        QPainter painter(&target);
        picture.Draw(&painter, XCRect{0, 0, 3, 3}, QPoint(0, 0));
        picture.StretchDraw(&painter, XCRect{0, 0, 3, 3}, XCRect{0, 0, 1, 1});
    }
    EXPECT_EQ(target, before);
}

// Frame f is the 2 by 2 cell starting at x = 2f, with one opaque pixel at cell (1, 1) whose red
// value is f + 1.
TEST(SpriteStrip, ThirteenFramesThenTheBackgroundComesBack)
{
    const int frames = 13;
    QImage sheet(2 * frames, 2, QImage::Format_RGB32);
    sheet.fill(kMagenta);
    for (int f = 0; f < frames; ++f)
        sheet.setPixel(2 * f + 1, 1, qRgb(f + 1, 0, 0)); // one opaque pixel per frame
    XCBitmap bitmap(sheet);
    QImage target = Target(4, 4);
    QImage background = target;
    QPainter painter(&target);
    SpriteStrip strip(2, 2);
    // The destination {1, 1, 3, 3} puts cell (1, 1) at target (2, 2). Cell (0, 0) is key, so
    // target (1, 1) must keep the background through every frame.
    strip.Begin(&painter, XCRect{1, 1, 3, 3}, &bitmap, QPoint(0, 0), frames);
    for (int f = 0; f < frames; ++f) {
        ASSERT_TRUE(strip.Step(&painter)) << "step " << f + 1;
        EXPECT_EQ(target.pixel(2, 2), qRgb(f + 1, 0, 0)) << "frame " << f;
        EXPECT_EQ(target.pixel(1, 1), background.pixel(1, 1));
    }
    // After the last frame, Step returns false and the whole target matches the background again.
    EXPECT_FALSE(strip.Step(&painter));
    EXPECT_EQ(target, background);

    // With a restart frame the strip never ends by itself.
    strip.Begin(&painter, XCRect{1, 1, 3, 3}, &bitmap, QPoint(0, 0), 3, 1);
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(strip.Step(&painter));
    EXPECT_TRUE(strip.Step(&painter));
    EXPECT_EQ(target.pixel(2, 2), qRgb(2, 0, 0)); // frame 1 again
}

TEST(Xc, RasterOperationsOnTwoByTwo)
{
    const QImage source = Sheet({{qRgb(0xF0, 0x0F, 0xFF), qRgb(0, 0, 0)}, {qRgb(0xFF, 0xFF, 0xFF), qRgb(0x12, 0x34, 0x56)}});
    const QImage start = Sheet({{qRgb(0x3C, 0x3C, 0x3C), qRgb(0x81, 0x42, 0x24)}, {qRgb(0, 0, 0), qRgb(0xFF, 0xFF, 0xFF)}});
    // Each operation starts from a fresh copy of start, so results never build on one another. The
    // painter is ended before returning so all drawing is finished. The brush (7, 8, 9) is the
    // pattern that PATCOPY copies.
    auto apply = [&](std::uint32_t rop, const QImage* from) {
        QImage target = start;
        QPainter painter(&target);
        painter.setBrush(QColor(7, 8, 9));
        XcBitBlt(&painter, XCRect{0, 0, 2, 2}, from, QPoint(0, 0), rop);
        painter.end();
        return target;
    };
    // Builds the expected picture by applying op to each source and start pixel pair.
    auto each = [&](QRgb (*op)(QRgb, QRgb)) {
        QImage expected = start;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                expected.setPixel(x, y, op(source.pixel(x, y), start.pixel(x, y)));
        return expected;
    };
    EXPECT_EQ(apply(SRCCOPY, &source), source);
    EXPECT_EQ(apply(SRCAND, &source), each([](QRgb s, QRgb d) { return (s & d) | 0xFF000000u; }));
    EXPECT_EQ(apply(SRCPAINT, &source), each([](QRgb s, QRgb d) { return s | d; }));
    EXPECT_EQ(apply(PATCOPY, nullptr), each([](QRgb, QRgb) { return qRgb(7, 8, 9); }));
    EXPECT_EQ(apply(0x00330008, &source), start); // source inverted: not offered, draws nothing
    EXPECT_EQ(apply(SRCCOPY, nullptr), start);    // a copy needs a source
}

TEST(Xc, NestedWaitCursorsComeBackInReverseOrder)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        XCWaitCursor outer;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A cursor pushed by other code sits between the two wait cursors.
        QApplication::setOverrideCursor(Qt::CrossCursor); // someone else's cursor in between
        {
            XCWaitCursor inner;
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // Closing the inner wait cursor removes only its own override and leaves the cross cursor
        // on top.
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QApplication::restoreOverrideCursor();
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Xc, ReadOnlyWhenMissingOrNotWritableByItsOwner)
{
    QTemporaryDir folder;
    std::string path = (folder.path() + "/file").toStdString();
    std::ofstream(path) << "x";
    EXPECT_FALSE(XcIsReadOnly(path.c_str()));
    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(XcIsReadOnly(path.c_str())); // also for root, who could still write it
    EXPECT_TRUE(XcIsReadOnly((folder.path() + "/none").toStdString().c_str()));
    EXPECT_EQ(XcColorsFromBits(8), 256);
    EXPECT_EQ(XcColorsFromBits(24), 0);
    EXPECT_EQ(XcColorsFromBits(16), -1);
}

TEST(Xc, PositiveFontHeightIsTheCellHeight)
{
    for (int height : {10, 14, 20, 33}) {
        QFont font = XcCreateFont("Arial", height, 0, 0, 0, 700);
        QFontMetrics metrics(font);
        // A positive height gives the largest pixel size whose line height fits. Adding one pixel
        // must push the metrics past the requested height.
        EXPECT_LE(metrics.height(), height);
        font.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(font).height(), height) << "not the largest size that fits " << height;
    }
    // A negative height is taken directly as the pixel size.
    QFont em = XcCreateFont("Arial", -12);
    EXPECT_EQ(em.pixelSize(), 12);
    EXPECT_TRUE(XcCreateFont("Arial", 12, 0, 0, 0, 700).bold());
}
