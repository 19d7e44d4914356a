#include "UnitArt.h"

#include "InfoArt.h"
#include "ToolBarArt.h"

#include "platform/Dib.h"
#include "view/Geometry.h"
#include "view/Sheets.h"
#include "view/UnitSymbols.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

// Each cell is drawn with antialiasing on a transparent picture in the units of the
// 50 % file (a counter base 24 by 22 around the cell's centre), scaled by 0.5 and 2
// for the other files, and then laid on the key: a pixel at least half covered
// takes its own colour, unblended, every other pixel stays key. Edges between two
// colours of a symbol stay smooth, and no pixel carries a trace of the key.
namespace
{
namespace Ink
{
const QColor kInk(24, 22, 20);
const QColor kPaper(244, 240, 226);
const QColor kGold(255, 200, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(214, 32, 28);
const QColor kYellow(252, 222, 64);
const QColor kEarth(128, 88, 50);
const QColor kEarthDark(66, 44, 24);
const QColor kSpoil(196, 160, 104);
const QColor kStake(150, 104, 58);
const QColor kCrate(206, 170, 104);
const QColor kSmoke(236, 236, 230);
const QColor kFlash(255, 150, 30);
const QColor kNavy(28, 48, 126);
const QColor kDeepRed(170, 28, 28);
} // namespace Ink

constexpr double kPi = std::numbers::pi;

// The drawing of one cell: `u` file pixels to a unit, a pen width never thinner
// than one file pixel.
struct Cell {
    QPainter& p;
    double u;
    bool alt;
    double Px(double n) const { return n / u; }
    QPen Pen(const QColor& c, double width) const
    {
        QPen pen(c, std::max(width, Px(1.0)));
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
};

QColor Lighter(QColor c, int d)
{
    return QColor(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255),
                  std::clamp(c.blue() + d, 0, 255));
}

// ---- bases ----------------------------------------------------------------------

// 0 plain, 1 highlighted (gold rim), 2 highlighted in the alternative colour (white rim).
void Base(Cell& c, int side, int highlight)
{
    const QColor colour = SideColour::Base(side);
    const QRectF box(-12, -11, 24, 22);
    c.p.setPen(Qt::NoPen);
    if (c.alt) {
        c.p.setBrush(Ink::kInk);
        c.p.drawEllipse(box);
        c.p.setBrush(colour);
        c.p.drawEllipse(box.adjusted(c.Px(1), c.Px(1), -c.Px(1), -c.Px(1)));
        if (highlight > 0) {
            c.p.setBrush(Qt::NoBrush);
            c.p.setPen(c.Pen(highlight == 1 ? Ink::kGold : Ink::kWhite, 2.4));
            c.p.drawEllipse(box.adjusted(1.4, 1.4, -1.4, -1.4));
        }
        return;
    }
    c.p.setBrush(Ink::kInk);
    c.p.drawRect(box);
    const QRectF face = box.adjusted(c.Px(1), c.Px(1), -c.Px(1), -c.Px(1));
    c.p.setBrush(colour);
    c.p.drawRect(face);
    // A bevel: lit along the top and left, shaded along the bottom and right.
    const double b = std::max(1.0, c.Px(1));
    c.p.setBrush(Lighter(colour, 44));
    c.p.drawRect(QRectF(face.left(), face.top(), face.width(), b));
    c.p.drawRect(QRectF(face.left(), face.top(), b, face.height()));
    c.p.setBrush(Lighter(colour, -52));
    c.p.drawRect(QRectF(face.left(), face.bottom() - b, face.width(), b));
    c.p.drawRect(QRectF(face.right() - b, face.top(), b, face.height()));
    if (highlight > 0) {
        c.p.setBrush(Qt::NoBrush);
        c.p.setPen(c.Pen(highlight == 1 ? Ink::kGold : Ink::kWhite, 2.4));
        c.p.drawRect(face.adjusted(1.2, 1.2, -1.2, -1.2));
    }
}

// ---- unit symbols -----------------------------------------------------------------

enum class Arm { Infantry, Cavalry, Guns };

// A frame turned to the facing, its front edge (towards the facing's hexside) bold.
// Line: wide and shallow; column (also mounted, limbered): narrow and deep.
void Unit(Cell& c, Arm arm, bool column, int facing)
{
    c.p.save();
    c.p.rotate(facing * 60.0);
    const double w = column ? 10 : 19, h = column ? 17 : 10;
    const QRectF frame(-w / 2, -h / 2, w, h);
    const QColor fill = c.alt ? Ink::kInk : Ink::kPaper;
    const QColor mark = c.alt ? Ink::kPaper : Ink::kInk;
    c.p.setPen(c.Pen(Ink::kInk, 1.3));
    c.p.setBrush(fill);
    c.p.drawRect(frame);
    c.p.setPen(c.Pen(mark, 1.1));
    switch (arm) {
    case Arm::Infantry:
        c.p.drawLine(frame.topLeft(), frame.bottomRight());
        c.p.drawLine(frame.topRight(), frame.bottomLeft());
        break;
    case Arm::Cavalry:
        c.p.drawLine(frame.bottomLeft(), frame.topRight());
        if (column) {
            // Mounted: a horseshoe at the rear.
            c.p.setBrush(Qt::NoBrush);
            c.p.drawArc(QRectF(-2.6, h / 2 - 6.2, 5.2, 5.2), 180 * 16, -180 * 16);
        }
        break;
    case Arm::Guns:
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(mark);
        if (column) {
            // Limbered: the gun trails its limber, both wheels showing.
            c.p.drawEllipse(QPointF(0, 3.2), 3.0, 3.0);
            c.p.drawEllipse(QPointF(0, -4.2), 1.9, 1.9);
            c.p.setPen(c.Pen(mark, 1.0));
            c.p.drawLine(QPointF(0, 0), QPointF(0, -3));
        } else {
            c.p.drawEllipse(QPointF(0, 0.6), 3.2, 3.2);
            c.p.setPen(c.Pen(mark, 1.4));
            c.p.drawLine(QPointF(0, 0), QPointF(0, -h / 2));
        }
        break;
    }
    // The front: a bold edge and a small point beyond it.
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(c.alt ? Ink::kYellow : Ink::kInk);
    c.p.drawRect(QRectF(-w / 2 - 0.6, -h / 2 - 0.9, w + 1.2, 2.4));
    QPolygonF point;
    point << QPointF(-2.6, -h / 2 - 0.8) << QPointF(2.6, -h / 2 - 0.8) << QPointF(0, -h / 2 - 3.6);
    c.p.setBrush(Ink::kInk);
    c.p.drawPolygon(point);
    c.p.restore();
}

void Wagons(Cell& c)
{
    c.p.setPen(c.Pen(Ink::kInk, 1.3));
    c.p.setBrush(c.alt ? Ink::kInk : Ink::kPaper);
    // A covered wagon: the bed and its hoops, two wheels below.
    QPainterPath cover;
    cover.moveTo(-8, 2);
    cover.lineTo(-8, -3);
    cover.cubicTo(-8, -9, 8, -9, 8, -3);
    cover.lineTo(8, 2);
    cover.closeSubpath();
    c.p.drawPath(cover);
    c.p.drawRect(QRectF(-9, 2, 18, 3));
    c.p.setBrush(Ink::kInk);
    c.p.drawEllipse(QPointF(-5, 7), 2.4, 2.4);
    c.p.drawEllipse(QPointF(5, 7), 2.4, 2.4);
}

void Routed(Cell& c)
{
    // A broken frame: two halves of a frame split by a jagged crack, pulled apart.
    const QColor fill = c.alt ? Ink::kInk : Ink::kPaper;
    c.p.setPen(c.Pen(Ink::kInk, 1.3));
    c.p.setBrush(fill);
    QPolygonF left, right;
    left << QPointF(-10, -6) << QPointF(-1, -6) << QPointF(-3, -2) << QPointF(0, 1) << QPointF(-2.5, 6)
         << QPointF(-10, 6);
    right << QPointF(2.5, -6) << QPointF(10, -6) << QPointF(10, 6) << QPointF(1.5, 6) << QPointF(4, 1)
          << QPointF(1, -2);
    c.p.save();
    c.p.translate(-1, 1);
    c.p.rotate(-8);
    c.p.drawPolygon(left);
    c.p.restore();
    c.p.save();
    c.p.translate(1.5, -1);
    c.p.rotate(10);
    c.p.drawPolygon(right);
    c.p.restore();
    c.p.setPen(c.Pen(Ink::kRed, 1.6));
    c.p.drawLine(QPointF(-8, -4), QPointF(-4, 4));
    c.p.drawLine(QPointF(5, -4), QPointF(8, 4));
}

void Gunboat(Cell& c)
{
    c.p.setPen(c.Pen(Ink::kInk, 1.2));
    c.p.setBrush(c.alt ? Ink::kInk : Ink::kPaper);
    QPolygonF hull;
    hull << QPointF(-10, 1) << QPointF(10, 1) << QPointF(7, 6) << QPointF(-8, 6);
    c.p.drawPolygon(hull);
    c.p.drawRect(QRectF(-5, -3, 9, 4));
    c.p.setBrush(Ink::kInk);
    c.p.drawRect(QRectF(-1.5, -9, 3, 6));
    c.p.drawEllipse(QPointF(6.5, -1), 2.0, 2.0);
}

void Star(Cell& c, QPointF centre, double r, const QColor& colour)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        double a = -kPi / 2 + i * kPi / 5;
        double rr = i % 2 == 0 ? r : r * 0.42;
        star << centre + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    }
    c.p.setBrush(colour);
    c.p.drawPolygon(star);
}

void Leader(Cell& c, int side)
{
    const QColor star = side == 1 ? Ink::kDeepRed : Ink::kNavy;
    if (c.alt) {
        // A large star at the upper right, leaving the lower left to the command letter.
        c.p.setPen(c.Pen(Ink::kInk, 1.0));
        Star(c, QPointF(3.5, -3.0), 7.5, Ink::kGold);
        return;
    }
    // A flag on its staff at the upper left, a star on the flag; the command letter
    // takes the lower right.
    c.p.setPen(c.Pen(Ink::kInk, 1.6));
    c.p.drawLine(QPointF(-8, -10), QPointF(-8, 9));
    c.p.setPen(c.Pen(Ink::kInk, 1.1));
    c.p.setBrush(Ink::kPaper);
    c.p.drawRect(QRectF(-8, -10, 13, 9));
    c.p.setPen(Qt::NoPen);
    Star(c, QPointF(-1.5, -5.5), 3.8, star);
}

// ---- markers ----------------------------------------------------------------------

// A ring of the colour with a dark edge each side, so that it reads on any ground.
void Ring(Cell& c, QPointF centre, double r, const QColor& colour, double width)
{
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(c.Pen(Ink::kInk, width + 1.6));
    c.p.drawEllipse(centre, r, r);
    c.p.setPen(c.Pen(colour, width));
    c.p.drawEllipse(centre, r, r);
}

void Target(Cell& c)
{
    Ring(c, QPointF(0, 0), 8.5, Ink::kRed, 1.8);
    for (int i = 0; i < 4; ++i) {
        c.p.save();
        c.p.rotate(i * 90);
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(Ink::kInk);
        c.p.drawRect(QRectF(-1.6, -13, 3.2, 7.4));
        c.p.setBrush(Ink::kRed);
        c.p.drawRect(QRectF(-0.8, -12.2, 1.6, 5.8));
        c.p.restore();
    }
}

// The way a unit left the hex: an arrow from the centre towards the hexside.
void Trail(Cell& c, int direction)
{
    c.p.save();
    c.p.rotate(direction * 60.0);
    QPolygonF arrow;
    arrow << QPointF(-1.6, 7) << QPointF(-1.6, -4) << QPointF(-5, -4) << QPointF(0, -12) << QPointF(5, -4)
          << QPointF(1.6, -4) << QPointF(1.6, 7);
    c.p.setPen(c.Pen(Ink::kInk, 1.2));
    c.p.setBrush(c.alt ? Ink::kWhite : Ink::kYellow);
    c.p.drawPolygon(arrow);
    c.p.restore();
}

void SightBlocked(Cell& c)
{
    Ring(c, QPointF(0, 0), 8, Ink::kRed, 2.0);
    c.p.setPen(c.Pen(Ink::kInk, 3.8));
    c.p.drawLine(QPointF(-5.6, 5.6), QPointF(5.6, -5.6));
    c.p.setPen(c.Pen(Ink::kRed, 2.0));
    c.p.drawLine(QPointF(-5.6, 5.6), QPointF(5.6, -5.6));
}

void Objective(Cell& c, int side)
{
    c.p.setPen(c.Pen(Ink::kInk, 1.0));
    c.p.setBrush(Ink::kGold);
    c.p.drawEllipse(QPointF(0, 0), 8.5, 8.5);
    c.p.setBrush(SideColour::Base(side));
    c.p.drawEllipse(QPointF(0, 0), 6.3, 6.3);
    c.p.setPen(Qt::NoPen);
    Star(c, QPointF(0, 0.4), 5.2, side == 1 ? Ink::kDeepRed : Ink::kWhite);
}

void Unknown(Cell& c, int side)
{
    Base(c, side, 0);
    QFont font("Liberation Sans");
    font.setBold(true);
    font.setPixelSize(18);
    QPainterPath mark;
    mark.addText(0, 0, font, "?");
    QRectF box = mark.boundingRect();
    mark.translate(-box.center());
    c.p.setPen(c.Pen(side == 1 ? Ink::kPaper : Ink::kInk, 1.2));
    c.p.setBrush(side == 1 ? Ink::kInk : Ink::kPaper);
    c.p.drawPath(mark);
}

void Supply(Cell& c, bool plenty)
{
    auto crate = [&](QRectF r) {
        c.p.setPen(c.Pen(Ink::kInk, 1.1));
        c.p.setBrush(Ink::kCrate);
        c.p.drawRect(r);
        c.p.drawLine(r.topLeft(), r.bottomRight());
        c.p.drawLine(r.topRight(), r.bottomLeft());
    };
    if (plenty) {
        crate(QRectF(-9, -1, 9, 8));
        crate(QRectF(1, -1, 9, 8));
        crate(QRectF(-4, -9, 9, 8));
    } else {
        crate(QRectF(-5, -5, 10, 10));
    }
}

void Compass(Cell& c)
{
    // An eight-pointed rose, the north point dark.
    c.p.setPen(c.Pen(Ink::kInk, 0.9));
    for (int i = 0; i < 8; ++i) {
        const double a = -kPi / 2 + i * kPi / 4;
        const double r = i % 2 == 0 ? 14 : 8.5;
        const QPointF tip(std::cos(a) * r, std::sin(a) * r);
        const QPointF side_l(std::cos(a - kPi / 2) * 2.6, std::sin(a - kPi / 2) * 2.6);
        QPolygonF left, right;
        left << QPointF(0, 0) << tip << side_l;
        right << QPointF(0, 0) << tip << -side_l;
        c.p.setBrush(i == 0 ? Ink::kRed : Ink::kInk);
        c.p.drawPolygon(left);
        c.p.setBrush(Ink::kPaper);
        c.p.drawPolygon(right);
    }
    c.p.setBrush(Ink::kGold);
    c.p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
}

void Fired(Cell& c)
{
    // A puff of smoke with its flash at the upper right, clear of the counter's face.
    c.p.setPen(c.Pen(Ink::kInk, 0.9));
    c.p.setBrush(Ink::kFlash);
    c.p.drawEllipse(QPointF(9.5, -8.5), 2.6, 2.6);
    c.p.setBrush(Ink::kSmoke);
    c.p.drawEllipse(QPointF(12.5, -11), 3.2, 3.2);
    c.p.drawEllipse(QPointF(13.5, -6.5), 2.6, 2.6);
}

// Hexagon corners of the zoom-1 hex around the centre.
QPointF Corner(int i)
{
    const ZoomMetrics& m = MetricsOf(1);
    const double s = m.half_top_edge, h = m.half_row_pitch, e = m.column_pitch - m.half_top_edge;
    const QPointF corners[6] = {QPointF(-s, -h), QPointF(s, -h), QPointF(e, 0),
                                QPointF(s, h),   QPointF(-s, h), QPointF(-e, 0)};
    return corners[i % 6];
}

void Breastworks(Cell& c, int direction)
{
    // A bank of earth and logs along the inside of the hexside.
    QPointF a = Corner(direction), b = Corner(direction + 1);
    QPointF inward = -(a + b) / 2;
    inward /= std::hypot(inward.x(), inward.y());
    a = a + inward * 3.2 + (b - a) * 0.12;
    b = b + inward * 3.2 - (b - a) * 0.12;
    c.p.setPen(c.Pen(Ink::kEarthDark, 4.6));
    c.p.drawLine(a, b);
    c.p.setPen(c.Pen(Ink::kEarth, 2.6));
    c.p.drawLine(a, b);
    c.p.setPen(c.Pen(Ink::kSpoil, 1.0));
    c.p.drawLine(a + inward * 0.9, b + inward * 0.9);
}

void Abatis(Cell& c, int variant, double size)
{
    // Felled trees with their sharpened branches turned outwards: rows of crosses.
    c.p.save();
    c.p.rotate(variant * 30.0);
    for (int i = -1; i <= 1; ++i) {
        QPointF m(i * 6.0 * size, (i % 2 == 0 ? 0 : 2.5) * size);
        c.p.setPen(c.Pen(Ink::kEarthDark, 3.0 * size));
        c.p.drawLine(m + QPointF(-3, -3) * size, m + QPointF(3, 3) * size);
        c.p.drawLine(m + QPointF(3, -3) * size, m + QPointF(-3, 3) * size);
        c.p.setPen(c.Pen(Ink::kStake, 1.4 * size));
        c.p.drawLine(m + QPointF(-3, -3) * size, m + QPointF(3, 3) * size);
        c.p.drawLine(m + QPointF(3, -3) * size, m + QPointF(-3, 3) * size);
    }
    c.p.restore();
}

void Trench(Cell& c, int variant, double size)
{
    // A zigzag ditch with its spoil thrown up in front.
    c.p.save();
    c.p.rotate(variant * 30.0);
    QPolygonF line;
    for (int i = 0; i <= 6; ++i)
        line << QPointF((-12 + i * 4) * size, (i % 2 == 0 ? -1.8 : 1.8) * size);
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(c.Pen(Ink::kSpoil, 4.4 * size));
    c.p.drawPolyline(line.translated(0, -1.6 * size));
    c.p.setPen(c.Pen(Ink::kEarthDark, 2.6 * size));
    c.p.drawPolyline(line);
    c.p.restore();
}

void PaintSymbol(Cell& c, int cell, int scale)
{
    using namespace SymbolCell;
    if (cell == kTarget)
        return Target(c);
    if (cell >= kTrail && cell < kTrail + 6)
        return Trail(c, cell - kTrail);
    if (cell == kSightBlocked)
        return SightBlocked(c);
    if (cell == kObjective || cell == kObjective + 1)
        return Objective(c, cell - kObjective);
    if (cell >= kBaseSide1 && cell < kBaseSide1 + 3)
        return Base(c, 1, cell - kBaseSide1);
    if (cell >= kBaseSide0 && cell < kBaseSide0 + 3)
        return Base(c, 0, cell - kBaseSide0);
    if (cell == kUnknown || cell == kUnknown + 1)
        return Unknown(c, cell == kUnknown ? 1 : 0);
    if (cell == kSupply || cell == kSupply + 1)
        return Supply(c, cell != kSupply);
    if (cell == kCompass)
        return Compass(c);
    if (cell >= kInfantryLine && cell < kGunsLimbered + 6) {
        static constexpr Arm arms[6] = {Arm::Infantry, Arm::Infantry, Arm::Cavalry,
                                        Arm::Cavalry,  Arm::Guns,     Arm::Guns};
        const int group = (cell - kInfantryLine) / 6;
        return Unit(c, arms[group], group % 2 == 1, (cell - kInfantryLine) % 6);
    }
    if (cell == kWagons)
        return Wagons(c);
    if (cell == kRoutedUnit)
        return Routed(c);
    if (cell == kGunboat)
        return Gunboat(c);
    if (cell == kLeader || cell == kLeader + 1)
        return Leader(c, cell - kLeader);
    // The small abatis and trenches are drawn at zoom 0 and fill its hex.
    if (cell >= kAbatisSmall && cell < kAbatisSmall + 6)
        return Abatis(c, cell - kAbatisSmall, scale == 0 ? 1.6 : 1.0);
    if (cell == kFiredMark && scale > 0)
        return Fired(c);
    if (cell >= kTrenchSmall && cell < kTrenchSmall + 6)
        return Trench(c, cell - kTrenchSmall, scale == 0 ? 1.4 : 1.0);
    if (cell >= kBreastworks && cell < kBreastworks + 6)
        return Breastworks(c, cell - kBreastworks);
    if (cell >= kAbatis && cell < kAbatis + 6)
        return Abatis(c, cell - kAbatis, 1.0);
    if (cell >= kTrench && cell < kTrench + 6)
        return Trench(c, cell - kTrench, 1.0);
    if (cell >= kControlState && cell < kControlState + 4)
        return PaintControlStateIcon(c.p, cell - kControlState);
}

} // namespace

void LayOnKey(const QImage& drawn, QImage& sheet, QPoint at)
{
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            const int alpha = qAlpha(pixel);
            if (alpha < 128)
                continue;
            sheet.setPixel(at.x() + x, at.y() + y, pixel | 0xFF000000u);
        }
}

bool MakeMapFolder(const std::string& game_folder, std::string& error)
{
    if (QDir(QString::fromStdString(game_folder)).mkpath("Map"))
        return true;
    error = "cannot make the folder " + game_folder + "/Map";
    return false;
}

QImage PaintSymbolSheet(int scale, bool alternative)
{
    const int size = SymbolCellSize(scale);
    QImage sheet(kSymbolColumns * size, kSymbolRows * size, QImage::Format_RGB32);
    sheet.fill(Palette::kKey);
    const double u = scale == 0 ? 0.5 : scale == 1 ? 1.0 : 2.0;
    for (int cell = 0; cell < kSymbolColumns * kSymbolRows; ++cell) {
        if (!SymbolCellNamed(cell, scale))
            continue;
        QImage drawn(size, size, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(size / 2.0, size / 2.0);
            painter.scale(u, u);
            Cell c{painter, u, alternative};
            // The 50 % sheets also hold the hex panel's formation symbols.
            if (scale != 1 || !PaintPanelSymbol(painter, cell, alternative))
                PaintSymbol(c, cell, scale);
        }
        LayOnKey(drawn, sheet, QPoint((cell % kSymbolColumns) * size, (cell / kSymbolColumns) * size));
    }
    sheet.setPixel(0, 0, Palette::kKey);
    return sheet;
}

bool WriteUnitArt(const std::string& game_folder, std::string& error)
{
    if (!MakeMapFolder(game_folder, error))
        return false;
    for (int alternative = 0; alternative < 2; ++alternative)
        for (int scale = 0; scale < kScales; ++scale) {
            const char* name = UnitSheetFiles()[std::size_t((alternative ? UnitSheet::k2DAlternative : UnitSheet::k2D) + scale)];
            std::string path = game_folder + "/Map/" + name;
            Dib dib(PaintSymbolSheet(scale, alternative != 0));
            if (!dib.WriteFile(path.c_str())) {
                error = "cannot write " + path;
                return false;
            }
        }
    return true;
}
