// The painter canvas writes cells and texts straight into the image; what it writes
// must be exactly what the painter's own drawing gives, pixel for pixel.
#include "platform/Bitmap.h"
#include "platform/Xc.h"
#include "view/Canvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace
{
// A background of seeded noise, so that every blend shows.
QImage Noise(QSize size, uint32_t seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
    return image;
}

// Qt's own text: the reference point placed as the canvas documents it.
void QtText(QPainter& painter, QPoint at, const QString& text, const QFont& font, QColor colour, int flags)
{
    const QFontMetrics metrics(font);
    int x = at.x(), y = at.y();
    if (flags & Qt::AlignHCenter)
        x -= metrics.horizontalAdvance(text) / 2;
    else if (flags & Qt::AlignRight)
        x -= metrics.horizontalAdvance(text);
    if (flags & Qt::AlignTop)
        y += metrics.ascent();
    else if (flags & Qt::AlignVCenter)
        y += metrics.ascent() - metrics.height() / 2;
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPoint(x, y), text);
}

TEST(PainterCanvas, TextsAndLayeredTextsMatchThePaintersOwnPixels)
{
    const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), gold(255, 215, 0);
    const struct {
        QFont font;
        const char* text;
        int flags;
        std::vector<QPoint> at;
        std::vector<QColor> colours;
    } cases[] = {
        // The strength text's halo and text, in the smallest map font.
        {XcCreateFont("Arial", 10, 0, 0, 0, 0), "1200 / 6+", Qt::AlignHCenter | Qt::AlignBaseline,
         {{41, 24}, {39, 22}, {41, 22}, {39, 24}, {40, 23}}, {white, white, white, white, black}},
        {XcCreateFont("Arial", 14, 0, 0, 0, 700), "-40%", Qt::AlignHCenter | Qt::AlignBaseline,
         {{31, 31}, {30, 30}}, {black, white}},
        {XcCreateFont("Arial", 24, 0, 0, 0, 700), "X / 350", Qt::AlignLeft | Qt::AlignTop, {{5, 3}, {6, 4}},
         {red, gold}},
        {XcCreateFont("Arial", 12, 0, 0, 0, 0), "Wg", Qt::AlignRight | Qt::AlignVCenter, {{60, 20}}, {gold}},
        // Partly outside the image: only what lies inside is written.
        {XcCreateFont("Arial", 18, 0, 0, 0, 700), "999", Qt::AlignHCenter | Qt::AlignBaseline,
         {{3, 10}, {2, 9}}, {white, black}},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const int n = int(c.at.size());
        QImage expected = Noise(QSize(90, 48), seed++);
        QImage layered = expected.copy(), single = expected.copy();
        {
            QPainter painter(&expected);
            for (int i = 0; i < n; ++i)
                QtText(painter, c.at[std::size_t(i)], text, c.font, c.colours[std::size_t(i)], c.flags);
        }
        {
            QPainter painter(&layered);
            PainterCanvas canvas(painter);
            canvas.TextLayers(c.at.data(), c.colours.data(), n, text, c.font, c.flags);
            // Drawn twice: the second time comes from what the first one kept.
            QImage again = Noise(QSize(90, 48), seed - 1);
            QPainter other(&again);
            PainterCanvas second(other);
            second.TextLayers(c.at.data(), c.colours.data(), n, text, c.font, c.flags);
            other.end();
            EXPECT_EQ(again, expected);
        }
        {
            QPainter painter(&single);
            PainterCanvas canvas(painter);
            for (int i = 0; i < n; ++i)
                canvas.Text(c.at[std::size_t(i)], text, c.font, c.colours[std::size_t(i)], c.flags);
        }
        EXPECT_EQ(layered, expected);
        EXPECT_EQ(single, expected);
    }
}

// A cell drawn many times in a row (an overlay's shade) and one cut by the clip give
// what the transparent draw gives.
TEST(PainterCanvas, RepeatedAndClippedCellsMatchTheTransparentDraw)
{
    QImage sheet(24, 12, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, (x + y) % 2 == 0 ? 0xffff00ffu : 0xff000000u | (random() & 0xffffffu));
    const XCBitmap bitmap(sheet, 0xffff00ffu);
    const QRect source(12, 0, 12, 12);
    std::vector<QPoint> places;
    for (int i = 0; i < 12; ++i)
        places.push_back(QPoint(-5 + 9 * i, 3 + 7 * (i % 3)));
    QImage expected = Noise(QSize(96, 32), 11);
    QImage drawn = expected.copy();
    {
        QPainter painter(&expected);
        for (QPoint p : places)
            bitmap.DrawTransparent(&painter, XCRect::FromQRect(QRect(p, source.size())), source.topLeft());
    }
    {
        QPainter painter(&drawn);
        PainterCanvas canvas(painter);
        for (QPoint p : places)
            canvas.Cell("sheet", bitmap, source, QRect(p, source.size()));
    }
    EXPECT_EQ(drawn, expected);
}
// Opaque squares as the overview's dots come: mostly in columns whose squares step a
// row or two down or up, now and then another column, some over the edges of the
// picture or of the clip. Written straight into the image they must give what the
// painter's fills give, at pixel ratios 1 and 2, with and without an origin and clip.
TEST(PainterCanvas, SquaresMatchThePaintersFills)
{
    std::mt19937 random(5);
    std::vector<Canvas::Square> squares;
    QPoint at(-4, -5);
    for (int i = 0; i < 400; ++i) {
        if (random() % 6 == 0)
            at = QPoint(int(random() % 76) - 8, int(random() % 60) - 8);
        else
            at.ry() += int(random() % 9) - 3;
        squares.push_back({at, QRgb(random() & 0xffffffu)});
    }
    struct Case {
        int ratio;
        QPoint origin;
        QRect clip;
    };
    for (const Case& c : {Case{1, {}, {}}, Case{1, {3, -2}, {5, 4, 50, 36}}, Case{2, {}, {}},
                          Case{2, {-1, 2}, {0, 6, 40, 20}}}) {
        for (int size : {6, 4}) {
            SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " clip " << c.clip.width() << " size " << size);
            QImage direct = Noise(QSize(64, 48) * c.ratio, 3).convertToFormat(QImage::Format_RGB32);
            QImage plain = direct.convertToFormat(QImage::Format_ARGB32);
            direct.setDevicePixelRatio(c.ratio);
            plain.setDevicePixelRatio(c.ratio);
            for (QImage* image : {&direct, &plain}) {
                QPainter painter(image);
                PainterCanvas canvas(painter);
                canvas.SetOrigin(c.origin);
                if (!c.clip.isNull())
                    canvas.PushClip(QRegion(c.clip));
                // In batches, as the overview hands them over.
                canvas.FillSquares(squares.data(), 150, size);
                canvas.FillSquares(squares.data() + 150, int(squares.size()) - 150, size);
            }
            EXPECT_EQ(direct, plain.convertToFormat(QImage::Format_RGB32));
        }
    }
}

} // namespace
