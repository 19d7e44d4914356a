/*
 * Paints the game's screen images with QPainter and writes each as a BMP through Dib. The phase
 * box is a grid of five phase columns by two rows, one row per side; each cell gets a gradient
 * ground, a ridge, a flag, a title and a phase emblem. The three victory screens show a sky, a
 * hill, flags and a headline. WriteScreenArt makes the Screens folder, then paints and writes the
 * images in order, stopping at the first failure with its message left in `error`.
 */
#include "ScreenArt.h"

#include "platform/Dib.h"

#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace
{
// Grid sizes with 1-pixel black lines between cells, so the phase box is 5 * 266 + 1 = 1331 by 2 *
// 137 + 1 = 275 pixels.
constexpr int kCellWidth = 266;
constexpr int kCellHeight = 137;
constexpr int kColumns = 5;
constexpr int kRows = 2;

// Colours of one side, indexed 0 for Union and 1 for Confederate; the phase box uses its row as
// this index.
struct SideColours {
    QColor dark;
    QColor light;
    QColor flag;
};
// Union blue and Confederate grey, as the cover's colours.
const SideColours kSides[2] = {
    {QColor(22, 34, 86), QColor(64, 90, 170), QColor(40, 60, 150)},
    {QColor(70, 70, 74), QColor(150, 150, 156), QColor(150, 150, 156)},
};

// Indexed by column, which also selects the emblem.
const char* const kTitles[kColumns] = {"Turn", "Movement Phase", "Defensive Fire", "Offensive Fire", "Melee Phase"};

// Every offset is multiplied by `scale`: at 1.0 the pole is 46 pixels and the wavy cloth 28 by 16.
// The painter is left with no pen and the flag's brush, so callers set a pen before drawing text.
void Flag(QPainter& painter, QPointF at, QColor colour, double scale)
{
    painter.setPen(QPen(QColor(40, 30, 20), 2 * scale));
    painter.drawLine(at, at + QPointF(0, 46 * scale));
    QPainterPath cloth;
    cloth.moveTo(at + QPointF(1, 0) * scale);
    cloth.cubicTo(at + QPointF(10, -4) * scale, at + QPointF(18, 4) * scale, at + QPointF(28, 0) * scale);
    cloth.lineTo(at + QPointF(28, 16) * scale);
    cloth.cubicTo(at + QPointF(18, 20) * scale, at + QPointF(10, 12) * scale, at + QPointF(1, 16) * scale);
    cloth.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(cloth);
}

// The phase's emblem at the cell's right: boots for movement, a musket's flash for
// fire, crossed sabres for melee, a clock for the turn.
void Emblem(QPainter& painter, int column, QRectF box, QColor ink)
{
    // Saved and restored so the pens and brushes set here do not reach the cell's later drawing.
    painter.save();
    painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    switch (column) {
    // The clock: a circle of radius 26 and two hands.
    case 0:
        painter.drawEllipse(c, 26, 26);
        painter.drawLine(c, c + QPointF(0, -18));
        painter.drawLine(c, c + QPointF(13, 6));
        break;
    case 1:
        // Three boot strokes at x offsets -24, -6 and 12, alternating 5 pixels above and below the
        // centre.
        for (int i = 0; i < 3; ++i) {
            const QPointF p = c + QPointF(-24 + 18 * i, (i % 2) * 10 - 5);
            painter.drawLine(p, p + QPointF(10, 0));
            painter.drawLine(p + QPointF(10, 0), p + QPointF(14, -6));
        }
        break;
    case 2:
    case 3: {
        painter.drawLine(c + QPointF(-30, 12), c + QPointF(12, -6));
        painter.setBrush(QColor(255, 190, 60));
        painter.setPen(Qt::NoPen);
        QPainterPath flash;
        const QPointF tip = c + QPointF(16, -8);
        flash.moveTo(tip);
        // An eight-pointed flash around the musket's tip, with points every 45 degrees,
        // alternating radius 16 and 6.
        for (int i = 0; i < 8; ++i) {
            const double a = i * 3.14159265 / 4;
            const double r = i % 2 ? 6 : 16;
            flash.lineTo(tip + QPointF(r * std::cos(a), r * std::sin(a)));
        }
        flash.closeSubpath();
        painter.drawPath(flash);
        // Only defensive fire adds the small box below the musket, telling it apart from offensive
        // fire.
        if (column == 2) {
            painter.setPen(QPen(ink, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(c + QPointF(-30, 18), QSizeF(22, 10)));
        }
        break;
    }
    // Crossed sabres for column 4 and any other column.
    default:
        painter.drawLine(c + QPointF(-22, 22), c + QPointF(22, -22));
        painter.drawLine(c + QPointF(22, 22), c + QPointF(-22, -22));
        painter.drawLine(c + QPointF(-26, 12), c + QPointF(-12, 26));
        painter.drawLine(c + QPointF(26, 12), c + QPointF(12, 26));
        break;
    }
    painter.restore();
}

void PaintCell(QPainter& painter, QRect cell, int column, int side)
{
    const SideColours& colours = kSides[side];
    QLinearGradient ground(cell.topLeft(), cell.bottomLeft());
    ground.setColorAt(0, colours.light);
    ground.setColorAt(1, colours.dark);
    painter.fillRect(cell, ground);
    // A ridge across the middle, as on the cover.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.dark.darker(130));
    QPainterPath ridge;
    // The ridge runs from 92 pixels down at the left to 84 at the right and is filled to the
    // bottom. The +1 is needed because QRect's right() and bottom() are one less than left + width
    // and top + height.
    ridge.moveTo(cell.left(), cell.top() + 92);
    ridge.cubicTo(cell.left() + 80, cell.top() + 76, cell.left() + 170, cell.top() + 100, cell.right() + 1,
                  cell.top() + 84);
    ridge.lineTo(cell.right() + 1, cell.bottom() + 1);
    ridge.lineTo(cell.left(), cell.bottom() + 1);
    ridge.closeSubpath();
    painter.drawPath(ridge);
    // lighter(100) keeps the Union flag's colour; the Confederate flag is lightened to 120 % to
    // show against its grey ground.
    Flag(painter, QPointF(cell.left() + 14, cell.top() + 16), colours.flag.lighter(side == 0 ? 100 : 120), 1.0);
    QFont title("Liberation Serif");
    title.setPixelSize(22);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(246, 232, 196));
    // The 150-pixel box is word-wrapped, so a long title such as "Movement Phase" can take two
    // lines.
    painter.drawText(QRect(cell.left() + 50, cell.top() + 14, 150, 60), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     kTitles[column]);
    QFont side_font("Liberation Sans");
    side_font.setPixelSize(12);
    painter.setFont(side_font);
    painter.drawText(QRect(cell.left() + 50, cell.top() + 74, 150, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     side == 0 ? "Union" : "Confederate");
    // A 60-pixel square ending 10 pixels before the cell's right edge.
    Emblem(painter, column, QRectF(cell.right() - 70, cell.top() + 20, 60, 60), QColor(246, 232, 196));
}

QImage PaintVictoryImpl(char winner)
{
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only 'c' selects the Confederate colours; 'u' and any other character use Union's.
    const int side = winner == 'c' ? 1 : 0;
    QLinearGradient sky(0, 0, 0, 320);
    // A drawn battle gets a grey sky. A win fades from the winner's dark colour into a dusk
    // orange.
    if (winner == 'n') {
        sky.setColorAt(0, QColor(60, 60, 66));
        sky.setColorAt(1, QColor(150, 140, 120));
    } else {
        sky.setColorAt(0, kSides[side].dark);
        sky.setColorAt(0.7, QColor(220, 160, 96));
        sky.setColorAt(1, QColor(246, 206, 140));
    }
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(48, 54, 44));
    QPainterPath hill;
    hill.moveTo(0, 480);
    hill.lineTo(0, 340);
    hill.cubicTo(200, 300, 420, 360, 640, 320);
    hill.lineTo(640, 480);
    hill.closeSubpath();
    painter.drawPath(hill);
    // A drawn battle shows both flags side by side at scale 2; a win shows one larger flag at
    // scale 3.
    if (winner == 'n') {
        Flag(painter, QPointF(220, 220), kSides[0].flag, 2.0);
        Flag(painter, QPointF(360, 220), kSides[1].flag, 2.0);
    } else {
        Flag(painter, QPointF(290, 170), kSides[side].flag.lighter(side == 0 ? 110 : 120), 3.0);
    }
    QFont title("Liberation Serif");
    title.setPixelSize(48);
    title.setBold(true);
    painter.setFont(title);
    // Any character but 'u' or 'c' gives the drawn headline.
    const char* text = winner == 'u' ? "Union Victory" : winner == 'c' ? "Confederate Victory" : "A Drawn Battle";
    // A dark copy offset by 3 pixels is drawn first as a shadow, then the light text over it.
    painter.setPen(QColor(20, 16, 12));
    painter.drawText(QRect(3, 53, 640, 70), Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter.setPen(QColor(246, 232, 196));
    painter.drawText(QRect(0, 50, 640, 70), Qt::AlignHCenter | Qt::AlignVCenter, text);
    return image;
}

bool Write(const QImage& image, const std::string& path, std::string& error)
{
    if (!Dib(image).WriteFile(path.c_str())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace

QImage PaintPhaseBox()
{
    // The extra pixel closes the black border on the right and at the bottom.
    QImage image(kColumns * kCellWidth + 1, kRows * kCellHeight + 1, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            // Each cell starts 1 pixel in and is 1 pixel narrower and shorter, leaving the black
            // fill as grid lines.
            const QRect cell(column * kCellWidth + 1, row * kCellHeight + 1, kCellWidth - 1, kCellHeight - 1);
            painter.save();
            // The clip keeps the ridge and text inside the cell; restore() removes it before the
            // next cell.
            painter.setClipRect(cell);
            PaintCell(painter, cell, column, row);
            painter.restore();
        }
    return image;
}

QImage PaintVictory(char winner)
{
    return PaintVictoryImpl(winner);
}

bool WriteScreenArt(const std::string& game_folder, std::string& error)
{
    QDir folder(QString::fromStdString(game_folder));
    // mkpath also succeeds when the folder already exists.
    if (!folder.mkpath("Screens")) {
        error = "cannot make the folder " + game_folder + "/Screens";
        return false;
    }
    const std::string screens = game_folder + "/Screens/";
    if (!Write(PaintPhaseBox(), screens + "phasebox.bmp", error))
        return false;
    for (char winner : {'u', 'c', 'n'})
        if (!Write(PaintVictory(winner), screens + winner + "victory.bmp", error))
            return false;
    return true;
}
