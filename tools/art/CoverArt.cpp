/*
 * Paints the 640 by 480 cover screen with QPainter and writes it as a bitmap into the game
 * folder's Screens folder. PaintCover lays down a dusk sky, two hill ridges, a river with a
 * bridge, a near bank, two flags and three lines of text, each over the last, so the order of the
 * calls decides what covers what. Ridge and Flag depend only on their arguments and the fixed
 * picture size. WriteCoverArt makes the folder, then encodes the painted image through Dib, and
 * returns false with a message at the first step that fails.
 */
#include "CoverArt.h"

#include "platform/Dib.h"

#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace
{
// Every coordinate below is in pixels of this fixed picture.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A ridge line across the picture from a few fixed heights, smoothed by curves.
QPainterPath Ridge(std::initializer_list<int> heights, int bottom)
{
    // The heights are spread evenly across the width: with n heights, point i lies at x = 640 * i
    // / (n - 1), so 7 heights fall every 106.7 pixels. Both control points of each curve share the
    // midpoint x, so the line leaves one height flat and reaches the next flat. Dropping to
    // `bottom` at both ends closes a shape that can be filled.
    QPainterPath path;
    const int n = int(heights.size());
    const int* h = heights.begin();
    path.moveTo(0, bottom);
    path.lineTo(0, h[0]);
    for (int i = 1; i < n; ++i) {
        // Dividing by a double keeps the fractional positions. Integer division would bunch the
        // points.
        const double x0 = kWidth * (i - 1) / double(n - 1);
        const double x1 = kWidth * i / double(n - 1);
        const double mid = (x0 + x1) / 2;
        path.cubicTo(mid, h[i - 1], mid, h[i], x1, h[i]);
    }
    path.lineTo(kWidth, bottom);
    path.closeSubpath();
    return path;
}

void Flag(QPainter& painter, int x, int y, QColor colour)
{
    // The pole is a 2-pixel line, 46 pixels tall, from (x, y) downward. The cloth is a 28 by 16
    // shape, waved by two opposed curves.
    painter.setPen(QPen(QColor(40, 30, 20), 2));
    painter.drawLine(x, y, x, y + 46);
    QPainterPath cloth;
    cloth.moveTo(x + 1, y);
    cloth.cubicTo(x + 10, y - 4, x + 18, y + 4, x + 28, y);
    cloth.lineTo(x + 28, y + 16);
    cloth.cubicTo(x + 18, y + 20, x + 10, y + 12, x + 1, y + 16);
    cloth.closeSubpath();
    // The painter is left with no pen and the flag's brush. The caller sets its own pen before the
    // text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(cloth);
}
} // namespace

QImage PaintCover()
{
    // An opaque format: the sky fill below covers every pixel.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dusk sky.
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(34, 42, 78));
    sky.setColorAt(0.6, QColor(168, 98, 72));
    sky.setColorAt(1, QColor(236, 178, 104));
    painter.fillRect(image.rect(), sky);
    // Hills behind hills, the nearer the darker.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(92, 74, 88));
    // The far ridge is drawn first so the nearer, darker one covers its foot.
    painter.drawPath(Ridge({250, 228, 240, 214, 236, 222, 246}, kHeight));
    painter.setBrush(QColor(58, 62, 60));
    painter.drawPath(Ridge({290, 270, 284, 262, 278, 300}, kHeight));
    // The river with the evening light on it, and the bridge across.
    QLinearGradient water(0, 320, 0, 380);
    water.setColorAt(0, QColor(220, 160, 100));
    water.setColorAt(1, QColor(70, 70, 96));
    painter.setBrush(water);
    QPainterPath river;
    river.moveTo(0, 330);
    river.cubicTo(200, 316, 420, 346, kWidth, 324);
    river.lineTo(kWidth, 372);
    river.cubicTo(420, 392, 220, 364, 0, 380);
    river.closeSubpath();
    painter.drawPath(river);
    painter.setBrush(QColor(46, 36, 30));
    // The bridge deck, with piers every 26 pixels from x = 256: six piers, the last at 386.
    painter.drawRect(250, 318, 140, 8);
    for (int x = 256; x < 390; x += 26)
        painter.drawRect(x, 326, 6, 30);
    // Near bank.
    painter.setBrush(QColor(30, 38, 28));
    painter.drawPath(Ridge({392, 384, 398, 380, 396}, kHeight));
    // Two colours over the ridge.
    Flag(painter, 150, 236, QColor(40, 60, 150));
    Flag(painter, 470, 232, QColor(150, 150, 156));
    // The title.
    QFont title("Liberation Serif");
    title.setPixelSize(54);
    title.setBold(true);
    painter.setFont(title);
    // The title is drawn twice. A dark copy goes 3 pixels down and right, then the light one goes
    // over it, which leaves a shadow.
    painter.setPen(QColor(20, 16, 12));
    painter.drawText(QRect(3, 63, kWidth, 70), Qt::AlignHCenter | Qt::AlignVCenter, "Kessick's Crossing");
    painter.setPen(QColor(246, 232, 196));
    painter.drawText(QRect(0, 60, kWidth, 70), Qt::AlignHCenter | Qt::AlignVCenter, "Kessick's Crossing");
    QFont line("Liberation Serif");
    line.setPixelSize(20);
    line.setItalic(true);
    painter.setFont(line);
    // The subtitle keeps the light pen set for the title.
    painter.drawText(QRect(0, 128, kWidth, 30), Qt::AlignHCenter | Qt::AlignVCenter,
                     "A battle of the war between the states, turn by turn");
    painter.setFont(QFont("Liberation Sans", 11));
    painter.setPen(QColor(200, 196, 180));
    painter.drawText(QRect(0, 440, kWidth, 30), Qt::AlignHCenter | Qt::AlignVCenter,
                     "Click or press a key to go on");
    return image;
}

bool WriteCoverArt(const std::string& game_folder, std::string& error)
{
    QDir folder(QString::fromStdString(game_folder));
    // mkpath also succeeds when the folder already exists.
    if (!folder.mkpath("Screens")) {
        error = "cannot make the folder " + game_folder + "/Screens";
        return false;
    }
    const std::string path = game_folder + "/Screens/cover.bmp";
    // Dib takes the painted image and writes it as the bitmap file; any write failure is reported
    // with the path.
    if (!Dib(PaintCover()).WriteFile(path.c_str())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
