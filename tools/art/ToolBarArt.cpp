/*
 * Paints the toolbar button sheets and the program icons as Qt images and saves them as BMP files
 * in the game folder's Screens folder. WriteToolBarArt walks ToolBarSets::Pictures() and asks
 * PaintToolBarPicture for each picture at scale 1 and scale 2. PaintToolBarPicture uses
 * ToolBarSets::PictureSet to send the request to either StaticPicture or CategoryPicture. Both lay
 * the buttons out left to right in square cells of ImageSize(type) times scale pixels, after
 * dropping the zero entries of their sets. Pictogram maps each button id to a drawing built from
 * shared helpers such as Counter, Arrow and Badge, and any id it does not know shows up as its
 * number. PaintControlStateIcon draws around the painter's origin, so the caller places and scales
 * it.
 */
#include "ToolBarArt.h"

#include "platform/Dib.h"
#include "shell/ToolBarSets.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

// Every pictogram is drawn with antialiasing in a 20 by 20 unit square and scaled
// to the button's 20, 30 or 40 pixels. The category pictures carry a raised face
// in the upper row and a pressed one, one pixel lower and right, in the lower row;
// the static pictures are drawn on white, which the window turns into its button
// face colour.
namespace
{
// The shared palette: kFace and kFaceDown are the raised and pressed button faces, and kLight and
// kShadow are the bevel edges that Face draws around them.
const QColor kInk(36, 38, 46);
const QColor kBlue(44, 76, 160);
const QColor kGrey(150, 150, 144);
const QColor kRed(190, 36, 30);
const QColor kGreen(40, 128, 64);
const QColor kGold(226, 168, 20);
const QColor kPaper(250, 248, 238);
const QColor kFace(226, 226, 222);
const QColor kFaceDown(204, 206, 212);
const QColor kLight(255, 255, 255);
const QColor kShadow(128, 128, 124);

constexpr double kPi = std::numbers::pi;

// Round caps and joins make the ends and corners of strokes half-circles of the pen width, which
// suits the short strokes used in the 20-unit drawings.
QPen Pen(const QColor& colour, double width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 1.8)
{
    p.setPen(Pen(colour, width));
    p.drawLine(from, to);
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double head = 3.6;
    QPolygonF tip;
    tip << to << QPointF(to.x() - head * std::cos(angle - 0.5), to.y() - head * std::sin(angle - 0.5))
        << QPointF(to.x() - head * std::cos(angle + 0.5), to.y() - head * std::sin(angle + 0.5));
    p.setBrush(colour);
    p.setPen(Pen(colour, 1.0));
    p.drawPolygon(tip);
}

// A counter: a blue base with the infantry cross.
void Counter(QPainter& p, QRectF r, const QColor& base = kBlue)
{
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(base);
    p.drawRect(r);
    // The paper frame is inset 22% from each side and 25% from the top and bottom, so a 10 by 8
    // counter gets a 5.6 by 4 frame with the cross drawn corner to corner.
    const QRectF frame = r.adjusted(r.width() * 0.22, r.height() * 0.25, -r.width() * 0.22, -r.height() * 0.25);
    p.setBrush(kPaper);
    p.drawRect(frame);
    p.setPen(Pen(kInk, 0.8));
    p.drawLine(frame.topLeft(), frame.bottomRight());
    p.drawLine(frame.bottomLeft(), frame.topRight());
}

// The vertices sit at multiples of 60 degrees starting at angle 0, which gives a hexagon with
// points left and right and flat top and bottom edges. r is the distance from the centre to a
// vertex. A fully transparent fill or line colour turns off the brush or the pen.
void Hexagon(QPainter& p, QPointF centre, double r, const QColor& fill, const QColor& line, double width = 1.2)
{
    QPolygonF hex;
    for (int i = 0; i < 6; ++i)
        hex << QPointF(centre.x() + r * std::cos(kPi / 3 * i), centre.y() + r * std::sin(kPi / 3 * i));
    p.setPen(line.alpha() == 0 ? Qt::NoPen : Pen(line, width));
    p.setBrush(fill.alpha() == 0 ? Qt::NoBrush : QBrush(fill));
    p.drawPolygon(hex);
}

// The text is centred both ways in r, and the painter's font and pen stay set afterwards.
void Text(QPainter& p, QRectF r, const QString& text, const QColor& colour, double size, bool bold = true)
{
    QFont font("Liberation Sans");
    // Pictures are 96 dots per inch: a size in units is three quarters of it in points.
    font.setPointSizeF(size * 0.75);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// The barrel runs from (4,12) up to (16,6), and the wheel is drawn afterwards so it covers the
// rear end of the barrel.
void Cannon(QPainter& p, const QColor& colour)
{
    p.setPen(Pen(colour, 2.6));
    p.drawLine(QPointF(4, 12), QPointF(16, 6));
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(8, 13.5), 3.2, 3.2);
}

// The two blades cross at the centre, and the short gold strokes near their lower ends are the
// hilts.
void Swords(QPainter& p)
{
    p.setPen(Pen(kGrey.darker(140), 1.8));
    p.drawLine(QPointF(4, 4), QPointF(15, 15));
    p.drawLine(QPointF(16, 4), QPointF(5, 15));
    p.setPen(Pen(kGold.darker(120), 2.0));
    p.drawLine(QPointF(12, 15.5), QPointF(15.5, 12));
    p.drawLine(QPointF(8, 15.5), QPointF(4.5, 12));
}

// The badge is a disc of radius 4.6 at the lower right, (14.5,14.5). "+", "-" and "x" draw a white
// mark on it, and any other string leaves the disc plain.
void Badge(QPainter& p, const QColor& colour, const QString& mark)
{
    p.setPen(Pen(kLight, 0.8));
    p.setBrush(colour);
    p.drawEllipse(QPointF(14.5, 14.5), 4.6, 4.6);
    p.setPen(Pen(kLight, 1.4));
    if (mark == "+") {
        p.drawLine(QPointF(12.3, 14.5), QPointF(16.7, 14.5));
        p.drawLine(QPointF(14.5, 12.3), QPointF(14.5, 16.7));
    } else if (mark == "-") {
        p.drawLine(QPointF(12.3, 14.5), QPointF(16.7, 14.5));
    } else if (mark == "x") {
        p.drawLine(QPointF(12.8, 12.8), QPointF(16.2, 16.2));
        p.drawLine(QPointF(16.2, 12.8), QPointF(12.8, 16.2));
    }
}

// Qt arc angles are in sixteenths of a degree, measured counter-clockwise from three o'clock,
// which is why the tip's y is subtracted. The head points along the tangent in the direction of
// travel. Example: from 30 with span 240, end is 270 degrees, tip is (10,16) and dir is 360
// degrees, so the head points right along the bottom.
void TurnArrow(QPainter& p, double from_degrees, double span)
{
    const QRectF circle(4, 4, 12, 12);
    p.setPen(Pen(kBlue, 1.8));
    p.setBrush(Qt::NoBrush);
    // int() truncates fractional sixteenths; whole-degree inputs lose nothing.
    p.drawArc(circle, int(from_degrees * 16), int(span * 16));
    const double end = (from_degrees + span) * kPi / 180;
    const QPointF tip(10 + 6 * std::cos(end), 10 - 6 * std::sin(end));
    const double dir = span > 0 ? end + kPi / 2 : end - kPi / 2;
    const QPointF forward(std::cos(dir), -std::sin(dir));
    const QPointF side(-forward.y(), forward.x());
    QPolygonF head;
    head << tip + forward * 3.0 << tip + side * 2.6 << tip - side * 2.6;
    p.setBrush(kBlue);
    p.setPen(Pen(kBlue, 0.8));
    p.drawPolygon(head);
}

// The triangle is 6 units wide and runs from y 5 to y 15 with its left edge at x. When backwards
// is set, it points left instead of right.
void Play(QPainter& p, double x, const QColor& colour, bool backwards = false)
{
    QPolygonF triangle;
    if (backwards)
        triangle << QPointF(x + 6, 5) << QPointF(x + 6, 15) << QPointF(x, 10);
    else
        triangle << QPointF(x, 5) << QPointF(x, 15) << QPointF(x + 6, 10);
    p.setPen(Pen(colour, 1.0));
    p.setBrush(colour);
    p.drawPolygon(triangle);
}

// The hex-highlight commands: a shaded hex with the command's letter.
void HighlightHex(QPainter& p, const QString& letter, const QColor& colour)
{
    // A radius of 8.6 fills most of the square. The 20.5-unit text box moves the letter's centre a
    // quarter unit below the hex centre.
    Hexagon(p, QPointF(10, 10), 8.6, colour, kInk, 1.0);
    Text(p, QRectF(0, 0, 20, 20.5), letter, kInk, 8.5);
}

// Every case returns at its end, so no drawing falls through into the next case. Pen and brush
// changes are not undone here; the callers wrap each call in save and restore.
void Pictogram(QPainter& p, unsigned id)
{
    switch (id) {
    case 103: // save: a disk
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 3.5, 8, 5));
        p.setBrush(kGrey);
        p.drawRect(QRectF(6, 11, 8, 5.5));
        return;
    case 201:
    case 202: // next: forward to a bar
        Play(p, 4, kGreen);
        p.setPen(Pen(kGreen, 2.2));
        p.drawLine(QPointF(13, 5), QPointF(13, 15));
        // 201 and 202 share the drawing and differ only in the small corner letter.
        Text(p, QRectF(12, 11, 8, 9), id == 201 ? "P" : "T", kInk, 6);
        return;
    case 301:
    case 302: // to the top or bottom of the stack
        Counter(p, QRectF(3, 9, 10, 7), kGrey);
        Counter(p, QRectF(4.5, 5.5, 10, 7));
        // 301 points the arrow up, from y 16 to y 4, and 302 reverses it.
        Arrow(p, QPointF(16.5, id == 301 ? 16 : 4), QPointF(16.5, id == 301 ? 4 : 16), kRed, 1.6);
        return;
    case 303:
        // A negative span runs clockwise: from 150 degrees the arc ends at -90, the bottom of the
        // circle, and the head points left. 304 is its mirror image.
        TurnArrow(p, 150, -240);
        return;
    case 304:
        TurnArrow(p, 30, 240);
        return;
    case 305: // about face
        Arrow(p, QPointF(10, 4), QPointF(10, 16), kBlue);
        p.setPen(Pen(kInk, 1.0));
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
        return;
    case 306: // formation: line to column
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 4, 9, 4.5));
        p.drawRect(QRectF(13, 6, 4.5, 10));
        Arrow(p, QPointF(7, 11), QPointF(11, 15), kRed, 1.3);
        return;
    case 307: // entrench: a trench with spoil
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(128, 88, 50));
        p.drawRect(QRectF(3, 11, 14, 4));
        p.setBrush(QColor(196, 160, 104));
        // The arc starts at the bottom and sweeps 200 degrees counter-clockwise. The arrow then
        // runs along the bottom, pointing left.
        p.drawChord(QRectF(3, 7, 14, 8), 0, 180 * 16);
        return;
    case 308: // repair a bridge
        p.setPen(Pen(kInk, 1.6));
        p.drawLine(QPointF(2, 11), QPointF(18, 11));
        p.drawArc(QRectF(4, 9, 12, 10), 0, 180 * 16);
        p.setPen(Pen(QColor(80, 150, 210), 1.6));
        p.drawLine(QPointF(2, 17), QPointF(18, 17));
        p.setPen(Pen(kRed, 1.8));
        p.drawLine(QPointF(12, 3), QPointF(16, 7));
        p.drawLine(QPointF(14, 2.5), QPointF(11, 5.5));
        return;
    case 309: // skirmishers
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(4 + 4 * i, i % 2 ? 8 : 12), 1.7, 1.7);
        p.setPen(Pen(kInk, 1.0));
        p.drawLine(QPointF(3, 16), QPointF(17, 16));
        return;
    case 310:
        Cannon(p, kInk);
        Badge(p, kGreen, "+");
        return;
    case 311:
        Cannon(p, kInk);
        Badge(p, kRed, "x");
        return;
    case 312: // remove from the map
        Counter(p, QRectF(3, 5, 12, 9));
        Badge(p, kRed, "-");
        return;
    case 313:
        Cannon(p, kInk);
        return;
    case 314: // undo: a curved arrow back
        p.setPen(Pen(kBlue, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 11, 10), -90 * 16, 200 * 16);
        Arrow(p, QPointF(9, 15), QPointF(4, 15), kBlue, 1.8);
        return;
    case 401:
        Swords(p);
        return;
    case 402:
        Swords(p);
        Badge(p, kRed, "x");
        return;
    case 403:
        Swords(p);
        Badge(p, kGreen, "+");
        return;
    case 404: // resolve: swords with a burst
        Swords(p);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(10, 10), 2.4, 2.4);
        return;
    case 405:
        Text(p, QRectF(0, 0, 20, 20), "3:1", kInk, 7.5);
        return;
    case 501:
    case 502:
    case 503: // reinforcements: a column marching in
        Counter(p, QRectF(9, 6, 9, 8));
        // 501 gives a blue arrow with "S", 502 a green arrow with "A", and 503 a gold arrow with
        // "R".
        Arrow(p, QPointF(1.5, 10), QPointF(8, 10), id == 502 ? kGreen : id == 503 ? kGold : kBlue, 1.8);
        Text(p, QRectF(0, 13, 10, 7), id == 501 ? "S" : id == 502 ? "A" : "R", kInk, 5.5);
        return;
    case 601: // strength: bars
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 9, 4, 8));
        p.setBrush(kGrey);
        p.drawRect(QRectF(8, 5, 4, 12));
        p.setBrush(kGreen);
        p.drawRect(QRectF(13, 11, 4, 6));
        return;
    case 602:
    case 705: { // objectives: a gold star in a roundel
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 2.4 : 6.0;
            // The ten points alternate between radius 6 and radius 2.4. They are 36 degrees apart,
            // and the first one points straight up.
            const double a = -kPi / 2 + i * kPi / 5;
            star << QPointF(10 + r * std::cos(a), 10 + r * std::sin(a));
        }
        p.setBrush(kGold);
        p.drawPolygon(star);
        return;
    }
    case 603: // supply: crates
        p.setPen(Pen(kInk, 0.9));
        p.setBrush(QColor(206, 170, 104));
        p.drawRect(QRectF(3, 10, 7, 6));
        p.drawRect(QRectF(10, 10, 7, 6));
        p.drawRect(QRectF(6.5, 4, 7, 6));
        return;
    case 604: // leader casualties: a flag with a cross
        p.setPen(Pen(kInk, 1.2));
        p.drawLine(QPointF(5, 3), QPointF(5, 17));
        p.setBrush(kBlue);
        p.drawRect(QRectF(5, 3.5, 9, 6));
        Badge(p, kRed, "+");
        return;
    case 605:
        Counter(p, QRectF(3, 4, 12, 9), kGrey);
        Badge(p, kRed, "-");
        return;
    case 606: // victory: a cup
        p.setPen(Pen(kInk, 0.9));
        p.setBrush(kGold);
        // A chord from 180 degrees spanning 180 degrees is the lower half of the ellipse, which
        // forms the bowl of the cup.
        p.drawChord(QRectF(5, 0, 10, 14), 180 * 16, 180 * 16);
        p.drawRect(QRectF(8.5, 12, 3, 3));
        p.drawRect(QRectF(6, 15, 8, 2.5));
        return;
    case 607: { // locations: a pin
        QPainterPath pin;
        pin.moveTo(10, 18);
        // Two mirrored cubic curves run from the tip at (10,18) up to the crown at (10,3) and back
        // down.
        pin.cubicTo(4, 11, 4, 3, 10, 3);
        pin.cubicTo(16, 3, 16, 11, 10, 18);
        p.setPen(Pen(kInk, 0.9));
        p.setBrush(kRed);
        p.drawPath(pin);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(10, 8), 2.2, 2.2);
        return;
    }
    case 609: // weather: sun and cloud
        p.setPen(Qt::NoPen);
        p.setBrush(kGold);
        p.drawEllipse(QPointF(7, 7), 4, 4);
        p.setBrush(QColor(200, 206, 216));
        p.setPen(Pen(kShadow, 0.8));
        p.drawEllipse(QPointF(9, 13), 4, 3.5);
        p.drawEllipse(QPointF(13.5, 11.5), 4, 4);
        p.drawRect(QRectF(8, 13, 9, 3.5));
        return;
    case 718: // organisation: a tree
        p.setPen(Pen(kInk, 1.0));
        p.drawLine(QPointF(10, 7), QPointF(10, 10));
        p.drawLine(QPointF(4.5, 10), QPointF(15.5, 10));
        p.drawLine(QPointF(4.5, 10), QPointF(4.5, 13));
        p.drawLine(QPointF(15.5, 10), QPointF(15.5, 13));
        p.setBrush(kBlue);
        p.drawRect(QRectF(7, 2.5, 6, 4.5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2, 13, 5, 4.5));
        p.drawRect(QRectF(13, 13, 5, 4.5));
        return;
    case 701:
        Counter(p, QRectF(3, 5, 14, 10));
        p.setPen(Pen(kRed, 2.0));
        p.drawLine(QPointF(3, 3), QPointF(17, 17));
        return;
    case 702:
        Counter(p, QRectF(3, 9, 14, 8));
        p.setPen(Pen(kInk, 1.0));
        p.drawLine(QPointF(6, 2), QPointF(6, 9));
        p.setBrush(kGold);
        p.drawRect(QRectF(6, 2.5, 7, 4.5));
        return;
    case 703:
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 4, 14, 12));
        return;
    case 707: // reachable hexes
        Hexagon(p, QPointF(6.5, 7), 4.5, QColor(120, 200, 120), kInk, 0.8);
        Hexagon(p, QPointF(13.5, 11), 4.5, QColor(120, 200, 120), kInk, 0.8);
        Hexagon(p, QPointF(6.5, 15), 4.5, QColor(120, 200, 120), kInk, 0.8);
        return;
    case 708: // visible hexes: an eye
        p.setPen(Pen(kInk, 1.1));
        p.setBrush(kPaper);
        p.drawEllipse(QRectF(2.5, 6, 15, 8));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(10, 10), 3, 3);
        return;
    case 709: // command range
        p.setPen(Pen(kBlue, 1.2));
        p.setBrush(QColor(44, 76, 160, 50));
        p.drawEllipse(QPointF(10, 10), 8, 8);
        p.setBrush(kGold);
        p.setPen(Pen(kInk, 0.8));
        p.drawRect(QRectF(8, 8, 4, 4));
        return;
    case 710:
        Text(p, QRectF(0, 0, 20, 20), "Ab", kInk, 9);
        return;
    case 711: // full screen: corners
        p.setPen(Pen(kInk, 1.6));
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                // The corners are (3,4), (17,4), (3,16) and (17,16). Subtracting sx and sy times 4
                // makes each 4-unit leg point inward from its corner.
                const QPointF corner(10 + sx * 7, 10 + sy * 6);
                p.drawLine(corner, corner - QPointF(sx * 4, 0));
                p.drawLine(corner, corner - QPointF(0, sy * 4));
            }
        return;
    case 712: // slopes: hatching on a rise
        p.setPen(Pen(QColor(140, 100, 60), 1.0));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(4 + 3 * i, 15), QPointF(6 + 3 * i, 7 + (i % 3)));
        return;
    case 713: // contours
        p.setPen(Pen(QColor(150, 110, 60), 1.1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 8, 6);
        p.drawEllipse(QPointF(10.5, 10), 5, 3.5);
        p.drawEllipse(QPointF(11, 10), 2, 1.5);
        return;
    case 714:
        Text(p, QRectF(0, 0, 20, 20), "12", kInk, 8.5);
        return;
    case 715:
        Text(p, QRectF(0, 0, 20, 20), "#", kBlue, 11);
        return;
    case 716:
        Text(p, QRectF(0, 0, 20, 20), "\u00B1", kRed, 12);
        return;
    case 720: // jump: an arrow onto a hex
        Hexagon(p, QPointF(13, 12), 5, kPaper, kInk, 1.0);
        Arrow(p, QPointF(2.5, 3), QPointF(11, 10.5), kRed, 1.8);
        return;
    case 722: // brigade colours
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(kRed);
        p.drawRect(QRectF(3, 4, 4, 12));
        p.setBrush(kGold);
        p.drawRect(QRectF(8, 4, 4, 12));
        p.setBrush(kGreen);
        p.drawRect(QRectF(13, 4, 4, 12));
        return;
    case 723:
        p.setPen(Pen(kInk, 1.0));
        p.setBrush(QColor(128, 88, 50));
        p.drawRect(QRectF(2.5, 13, 15, 4));
        Text(p, QRectF(0, 0, 20, 13), "2", kInk, 8);
        return;
    case 1113:
        // The fully transparent fill makes Hexagon skip the brush, so only the outline is drawn.
        Hexagon(p, QPointF(10, 10), 8, QColor(0, 0, 0, 0), kInk, 1.4);
        return;
    case 801:
        return HighlightHex(p, "E", QColor(250, 210, 120));
    case 802:
        return HighlightHex(p, "F", QColor(240, 150, 120));
    case 803:
        return HighlightHex(p, "M", QColor(150, 200, 240));
    case 805:
        return HighlightHex(p, "D", QColor(240, 170, 170));
    case 806:
        return HighlightHex(p, "S", QColor(210, 180, 130));
    case 808:
        return HighlightHex(p, "X", QColor(200, 200, 200));
    case 809:
        return HighlightHex(p, "I", QColor(220, 180, 240));
    case 811:
        return HighlightHex(p, "Q", QColor(170, 220, 170));
    case 812:
        return HighlightHex(p, "A", QColor(250, 190, 90));
    case 813:
        return HighlightHex(p, "G", QColor(200, 220, 120));
    case 814:
        return HighlightHex(p, "W", QColor(160, 220, 220));
    case 816:
        return HighlightHex(p, "K", QColor(180, 190, 250));
    case 909: // adjust automatic defensive fire
        p.setPen(Pen(kRed, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(10, 2), QPointF(10, 18));
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
        Text(p, QRectF(10, 10, 10, 10), "A", kInk, 6.5);
        return;
    case 910:
        p.setPen(Pen(kInk, 0.9));
        p.setBrush(QColor(220, 230, 250));
        p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
        Text(p, QRectF(0, 0, 20, 20), "AI", kBlue, 8);
        return;
    case 1501:
    case 1502: // zoom: a magnifier
        p.setPen(Pen(kInk, 1.4));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
        p.setPen(Pen(kInk, 2.4));
        p.drawLine(QPointF(12.5, 12.5), QPointF(17, 17));
        p.setPen(Pen(kBlue, 1.5));
        p.drawLine(QPointF(6, 8.5), QPointF(11, 8.5));
        // Only 1501 adds the vertical stroke that turns the minus into a plus.
        if (id == 1501)
            p.drawLine(QPointF(8.5, 6), QPointF(8.5, 11));
        return;
    case 1503:
    case 1504: // next and previous stack
        // 1503 places the counter on the left with the arrow running right, and 1504 mirrors both.
        Counter(p, QRectF(id == 1503 ? 2.5 : 8.5, 6, 9, 8));
        Arrow(p, QPointF(id == 1503 ? 12 : 8, 10), QPointF(id == 1503 ? 18 : 2, 10), kRed, 1.6);
        return;
    case 1506: // roaming: a wandering path
        p.setPen(Pen(kBlue, 1.4));
        p.setBrush(Qt::NoBrush);
        {
            QPainterPath path;
            path.moveTo(3, 16);
            path.cubicTo(6, 4, 12, 18, 16, 5);
            p.drawPath(path);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(16, 5), 2, 2);
        return;
    case 1609: // top speed
        Play(p, 2, kGreen);
        Play(p, 8, kGreen);
        p.setPen(Pen(kGreen, 2));
        p.drawLine(QPointF(16, 5), QPointF(16, 15));
        return;
    case 1610: // faster
        Play(p, 4, kGreen);
        Play(p, 10, kGreen);
        return;
    case 1611: // default speed
        Play(p, 7, kGreen);
        return;
    case 1612: // slower
        Play(p, 4, kGold, true);
        Play(p, 10, kGold, true);
        return;
    case 1621: // pause
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRect(QRectF(5, 4.5, 3.5, 11));
        p.drawRect(QRectF(11.5, 4.5, 3.5, 11));
        return;
    case 1627: // move or fire: a boot-like arrow over cross hairs
        p.setPen(Pen(kRed, 1.1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(13, 13), 4.5, 4.5);
        p.drawLine(QPointF(13, 7), QPointF(13, 19));
        p.drawLine(QPointF(7, 13), QPointF(19, 13));
        Arrow(p, QPointF(2, 9), QPointF(10, 3), kBlue, 1.8);
        return;
    default:
        // An id with no drawing of its own is shown as its number in small type.
        Text(p, QRectF(0, 0, 20, 20), QString::number(id), kInk, 5);
        return;
    }
}

// The category buttons: one picture across three cells.
void CategoryPictogram(QPainter& p, unsigned id)
{
    static const char* const names[6] = {"All", "Unit", "Combat", "Report", "Map", "Highlight"};
    // The ids 1126 to 1131 give indices 0 to 5, and this is only called for that range, which
    // CategoryPicture's wide test ensures. The 58-unit box spans the three cells, and "Highlight"
    // gets the smaller size.
    const int index = static_cast<int>(id) - 1126;
    Text(p, QRectF(1, 0, 58, 20), names[index], kInk, index == 5 ? 8 : 9);
}

void Face(QPainter& p, QRectF r, bool down)
{
    // The face is filled first, then a bevel is drawn with a cosmetic one-pixel pen. A raised face
    // has light top and left edges and shadowed bottom and right edges, and a pressed face swaps
    // them. The lines stop one pixel short of the right and bottom so they stay inside r.
    p.setPen(Qt::NoPen);
    p.setBrush(down ? kFaceDown : kFace);
    p.drawRect(r);
    const QColor top_left = down ? kShadow : kLight;
    const QColor bottom_right = down ? kLight : kShadow;
    p.setPen(QPen(top_left, 0));
    p.drawLine(r.topLeft(), r.topRight() - QPointF(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPointF(0, 1));
    p.setPen(QPen(bottom_right, 0));
    p.drawLine(r.bottomLeft() - QPointF(0, 1), r.bottomRight() - QPointF(1, 1));
    p.drawLine(r.topRight() - QPointF(1, 0), r.bottomRight() - QPointF(1, 1));
}

// Category pictures: a cell per button; two rows, normal and pressed.
QImage CategoryPicture(int type, int category, int scale)
{
    // The zero entries of the set are dropped, so a button's cell is its position among the
    // non-zero ids. For example, 8 buttons in 40-pixel cells give a 320 by 80 picture, with the
    // raised faces in the top row and the pressed faces in the bottom row.
    const std::vector<unsigned> set = ToolBarSets::CategorySet(category);
    const int size = ToolBarSets::ImageSize(type) * scale;
    std::vector<unsigned> buttons;
    for (unsigned id : set)
        if (id != 0)
            buttons.push_back(id);
    QImage picture(size * static_cast<int>(buttons.size()), size * 2, QImage::Format_RGB32);
    picture.fill(kFace);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // unit maps the 20-unit drawing space onto the cell, so a 40-pixel cell gives a factor of 2.
    const double unit = size / 20.0;
    for (int row = 0; row < 2; ++row) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            const unsigned id = buttons[i];
            // A wide id fills three adjacent entries of the set. The first entry draws across all
            // three cells, which is why the entries must be adjacent.
            const bool wide = id >= 1126 && id <= 1131;
            // A wide button is painted once across its three cells.
            if (wide && i > 0 && buttons[i - 1] == id)
                continue;
            const int cells = wide ? 3 : 1;
            const QRectF cell(size * static_cast<double>(i), size * row, size * cells, size);
            p.save();
            // Antialiasing is turned off for the bevel so that its lines land on single whole
            // pixels.
            p.setRenderHint(QPainter::Antialiasing, false);
            Face(p, cell, row == 1);
            p.restore();
            p.save();
            // The pressed row is shifted by scale pixels right and down, which is one pixel at
            // scale 1 and two at scale 2.
            p.translate(cell.topLeft() + (row == 1 ? QPointF(scale, scale) : QPointF(0, 0)));
            p.scale(unit, unit);
            if (wide)
                CategoryPictogram(p, id);
            else
                Pictogram(p, id);
            p.restore();
        }
    }
    return picture;
}

// The static pictures: one row of images on white.
QImage StaticPicture(int type, int scale)
{
    // The static sheet uses the same cell layout as the category sheets, but has a single row and
    // no bevels.
    const int size = ToolBarSets::ImageSize(type) * scale;
    std::vector<unsigned> buttons;
    for (unsigned id : ToolBarSets::kStaticSet)
        if (id != 0)
            buttons.push_back(id);
    QImage picture(size * static_cast<int>(buttons.size()), size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double unit = size / 20.0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        p.save();
        p.translate(size * static_cast<double>(i), 0);
        p.scale(unit, unit);
        Pictogram(p, buttons[i]);
        p.restore();
    }
    return picture;
}
} // namespace

QImage PaintToolBarPicture(int picture, int scale)
{
    // Picture 10 is a single white pixel, and WriteToolBarArt writes no double-size copy of it.
    if (picture == 10) {
        QImage empty(1, 1, QImage::Format_RGB32);
        empty.fill(Qt::white);
        return empty;
    }
    int type = 0, category = 0;
    // A picture number that PictureSet does not know gives a null image.
    if (!ToolBarSets::PictureSet(picture, type, category))
        return {};
    return category == ToolBarSets::kStaticAll ? StaticPicture(type, scale) : CategoryPicture(type, category, scale);
}

// A blue counter with crossed sabres over it, on a rounded field.
QImage PaintProgramIcon(int size)
{
    QImage icon(size, size, QImage::Format_RGB32);
    // The area outside the hexagon stays the (255,0,255) fill. The hexagon's 9.5-unit radius
    // nearly fills the square, and the counter sits over its centre.
    icon.fill(QColor(255, 0, 255));
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 20.0, size / 20.0);
    Hexagon(p, QPointF(10, 10), 9.5, QColor(224, 214, 170), kInk, 1.0);
    Counter(p, QRectF(5, 6, 10, 8));
    return icon;
}

void PaintControlStateIcon(QPainter& p, int index)
{
    // Indices 0 and 1 are green and 2 and 3 red, and indices 1 and 3 carry the clock. Any index
    // outside 0 to 3 falls to the red bar. The disc has radius 8.5 around the origin, so the
    // caller translates the painter to the icon's centre.
    const bool local = index == 0 || index == 1;
    const bool minute = index == 1 || index == 3;
    const QColor fill = local ? kGreen : kRed;
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(fill);
    p.drawEllipse(QPointF(0, 0), 8.5, 8.5);
    if (minute) {
        // A clock face: one minute to go.
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(0, 0), 5.5, 5.5);
        p.setPen(Pen(kInk, 1.3));
        p.drawLine(QPointF(0, 0), QPointF(0, -4));
        // The long hand points straight up 4 units, and the short hand points towards ten o'clock.
        p.drawLine(QPointF(0, 0), QPointF(-2.6, -1.5));
    } else if (local) {
        // A tick: the moves are ours.
        p.setPen(Pen(kPaper, 2.0));
        p.drawLine(QPointF(-4, 0), QPointF(-1, 3.5));
        p.drawLine(QPointF(-1, 3.5), QPointF(4.5, -3.5));
    } else {
        // A bar: the other player moves.
        p.setPen(Pen(kPaper, 2.6));
        p.drawLine(QPointF(-4.5, 0), QPointF(4.5, 0));
    }
}

bool WriteToolBarArt(const std::string& game_folder, std::string& error)
{
    QDir folder(QString::fromStdString(game_folder));
    // mkpath also succeeds when Screens already exists.
    if (!folder.mkpath("Screens")) {
        error = "cannot make the folder " + game_folder + "/Screens";
        return false;
    }
    // A failed write sets error, which is captured by reference, and returns false so the callers
    // can stop at once.
    auto write = [&](const QImage& image, const std::string& name) {
        const std::string path = game_folder + "/Screens/" + name;
        if (!Dib(image).WriteFile(path.c_str())) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    };
    // Each picture is saved as ToolBar<n>.bmp at scale 1 and ToolBar<n>@2x.bmp at scale 2. The
    // first failure ends the run, and files already written stay in place.
    for (int picture : ToolBarSets::Pictures()) {
        const std::string name = "ToolBar" + std::to_string(picture);
        if (!write(PaintToolBarPicture(picture), name + ".bmp"))
            return false;
        if (picture != 10 && !write(PaintToolBarPicture(picture, 2), name + "@2x.bmp"))
            return false;
    }
    // Because && short-circuits, the small icon is not written when the large one fails.
    return write(PaintProgramIcon(32), "ProgramIconLg.bmp") && write(PaintProgramIcon(16), "ProgramIconSm.bmp");
}
