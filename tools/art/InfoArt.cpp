/*
 * Paints the information panel's pictures and writes them as BMPs into the Info folder. The
 * pictures are frames, plates, shift buttons, unit and leader sheets, the unknown figure, and the
 * sides and players strips. PaintPanelPicture chooses a painter for each PanelPicture, with sizes
 * from LayoutOf. PaintSidesPicture, PaintPlayersPicture and PaintUnknown draw on transparency and
 * lay the result on a key with OnKey. PaintPanelSymbol paints one symbol cell about the origin of
 * a painter the caller has placed. WriteInfoArt writes every panel picture in enum order and then
 * the Sides and Players strips, stopping at the first file that fails.
 */
#include "InfoArt.h"

#include "platform/Dib.h"

#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

// Every picture is drawn with QPainter at its own size. The opaque pictures are
// antialiased; the keyed ones (Unknown, Sides) are drawn on a transparent picture
// and laid on the key so that a pixel at least half covered takes its colour at full
// strength and no pixel blends with the key. Textures come from a fixed hash, so
// two runs write the same bytes.
namespace
{
using namespace PanelArt;

constexpr double kPi = std::numbers::pi;

namespace Tone
{
const QColor kWood(58, 46, 34);
const QColor kBrass(196, 160, 82);
const QColor kGold(255, 200, 0);
const QColor kInk(24, 22, 20);
const QColor kPaper(244, 240, 226);
const QColor kUnionCoat(34, 50, 104);
const QColor kUnionTrousers(104, 134, 184);
const QColor kRebelCoat(124, 126, 122);
const QColor kButternut(150, 122, 80);
const QColor kRebelTrousers(110, 106, 96);
const QColor kLeather(70, 44, 24);
const QColor kSteel(150, 156, 164);
const QColor kIron(56, 58, 62);
const QColor kBronze(150, 110, 52);
const QColor kWheel(96, 66, 38);
} // namespace Tone

// Mixes three words by multiplying and xoring, then finishes with an xorshift-multiply-xorshift.
// The result depends only on the arguments, which is why grain, hills, ripples and tints come out
// the same on every run.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c = 0)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Adds `d` to each channel and clamps it to 0..255, giving an opaque colour. For example,
// Shade(kBrass, -90) is (106, 70, 0), with blue stopping at 0.
QColor Shade(QColor c, int d)
{
    return QColor(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255), std::clamp(c.blue() + d, 0, 255));
}

// A grain of small brightness steps over a colour, from the hash of each pixel.
void Grain(QImage& image, const QRect& area, QColor base, int strength, uint32_t seed)
{
    // The bounds are inclusive, because QRect's bottom and right are the last row and column. `d`
    // lies in -strength..strength and is shared by runs of 7 pixels along x; with strength 3 it is
    // the hash mod 7, minus 3. `e` adds a per-pixel jitter of -1, 0 or 1.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // Long streaks along x read as wood.
            const int d = int(Hash(uint32_t(x / 7), uint32_t(y), seed) % uint32_t(2 * strength + 1)) - strength;
            const int e = int(Hash(uint32_t(x), uint32_t(y), seed + 1) % 3u) - 1;
            // Writes pixels straight into the image. Callers grain first and only then open a
            // QPainter, so the painted parts cover the grain.
            image.setPixel(x, y, Shade(base, d + e).rgb());
        }
}

// Draws `width` nested outlines, each inset one pixel from the last. Top and left take `light` and
// bottom and right take `dark`, so a light top looks raised and a dark top looks sunken.
void Bevel(QPainter& p, const QRect& r, QColor light, QColor dark, int width = 1)
{
    for (int i = 0; i < width; ++i) {
        const QRect q = r.adjusted(i, i, -i, -i);
        p.setPen(light);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(dark);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    }
}

// ---- frames, bars, ground and buttons --------------------------------------------------------

QColor SideFrameColour(int side)
{
    // Side 1 gets grey; any other side gets blue.
    return side == 1 ? QColor(84, 84, 80) : QColor(38, 56, 104);
}

// One box frame: the side's plate, a recessed picture well, the text column darker,
// a gold rim when selected.
void PaintFrame(QImage& image, const QRect& r, int side, bool selected, const QRect& well, int text_left)
{
    const QColor base = SideFrameColour(side);
    Grain(image, r, base, 3, uint32_t(side * 7 + 11));
    QPainter p(&image);
    // The text column.
    const QRect column(r.left() + text_left, r.top() + 3, r.right() - (r.left() + text_left) - 2, r.height() - 6);
    if (column.width() > 0) {
        p.fillRect(column, Shade(base, -26));
        Bevel(p, column, Shade(base, -46), Shade(base, 20));
    }
    // The picture well.
    const QRect w = well.translated(r.topLeft());
    p.fillRect(w, QColor(22, 20, 18));
    Bevel(p, w.adjusted(-1, -1, 1, 1), Shade(base, -40), Shade(base, 40));
    // The outer two-pixel bevel comes after the column and the well, so it lies over their edges.
    Bevel(p, r, Shade(base, 52), Shade(base, -44), 2);
    // The selection is a 3-pixel gold rim with a dark gold line just inside it.
    if (selected) {
        p.setPen(QPen(Tone::kGold, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(2, 2, -3, -3));
        p.setPen(QPen(Shade(Tone::kGold, -90), 1));
        p.drawRect(r.adjusted(4, 4, -5, -5));
    }
}

QImage PaintBoxSheet(int w, int h, const QRect& well, int text_left)
{
    // A 2-by-2 sheet: unselected on the left and selected on the right, side 0 on top and side 1
    // below.
    QImage image(2 * w, 2 * h, QImage::Format_RGB32);
    for (int side = 0; side < 2; ++side)
        for (int selected = 0; selected < 2; ++selected)
            PaintFrame(image, QRect(selected * w, side * h, w, h), side, selected != 0, well, text_left);
    return image;
}

QImage PaintBlank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The same wood, strength and seed as the terrain plate's border, so both give identical
    // pixels at identical coordinates.
    Grain(image, image.rect(), Tone::kWood, 5, 3);
    return image;
}

// The terrain plate: dark green cloth in a brass-edged frame.
QImage PaintTerrain(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    Grain(image, image.rect(), Tone::kWood, 5, 3);
    // The plate is inset 3 pixels at top and left and 4 at bottom and right. The two bevels ring
    // it one and two pixels outside: the inner one is dark on top, a recess, and the outer one is
    // light on top, a raised rim.
    const QRect plate = image.rect().adjusted(3, 3, -4, -4);
    Grain(image, plate, QColor(46, 66, 52), 2, 5);
    QPainter p(&image);
    Bevel(p, plate.adjusted(-1, -1, 1, 1), Shade(Tone::kBrass, -40), Shade(Tone::kBrass, 30));
    Bevel(p, plate.adjusted(-2, -2, 2, 2), Shade(Tone::kBrass, 40), Shade(Tone::kBrass, -70));
    return image;
}

QImage PaintUnitname(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(26, 24, 22));
    QPainter p(&image);
    // A vertical gradient from a lit top through a darker middle to the darkest bottom, inside a
    // one-pixel bevel.
    QLinearGradient shade(0, 0, 0, h);
    shade.setColorAt(0, QColor(58, 52, 44));
    shade.setColorAt(0.5, QColor(30, 27, 24));
    shade.setColorAt(1, QColor(18, 16, 14));
    p.fillRect(image.rect().adjusted(1, 1, -1, -1), shade);
    Bevel(p, image.rect(), QColor(92, 82, 66), QColor(10, 9, 8));
    return image;
}

// A shift button: an arrow on a raised (up), sunken (pressed) or flat grey
// (disabled) plate; `direction` 0 up, 1 down, 2 left, 3 right.
QImage PaintShiftButton(int w, int h, int direction, int state)
{
    QImage image(w, h, QImage::Format_RGB32);
    // `state` 0 is raised, 1 pressed and 2 disabled, and the face gets darker and greyer in that
    // order.
    const QColor face = state == 2 ? QColor(70, 64, 56) : state == 1 ? QColor(84, 70, 46) : QColor(104, 86, 56);
    Grain(image, image.rect(), face, 2, uint32_t(20 + direction));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A pressed arrow sits one pixel right and down, which goes with the bevel turned inward
    // below.
    const QPointF c(w / 2.0 + (state == 1 ? 1 : 0), h / 2.0 + (state == 1 ? 1 : 0));
    const double s = std::min(w, h) * 0.36;
    QPolygonF arrow;
    // The triangle points up from the centre with its tip at -s. With s = 0.36 × the shorter side,
    // a 20 × 16 button gives s = 5.76.
    arrow << QPointF(0, -s) << QPointF(s * 1.2, s * 0.55) << QPointF(-s * 1.2, s * 0.55);
    QTransform turn;
    turn.translate(c.x(), c.y());
    // Qt turns clockwise for positive angles with y pointing down, so 90 turns the upward arrow to
    // the right and -90 to the left.
    turn.rotate(direction == 0 ? 0 : direction == 1 ? 180 : direction == 2 ? -90 : 90);
    const QPolygonF placed = turn.map(arrow);
    p.setPen(QPen(Tone::kInk, 1.2));
    p.setBrush(state == 2 ? QColor(120, 114, 104) : Tone::kGold);
    p.drawPolygon(placed);
    // Antialiasing is turned off so the bevel lines fall on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (state == 1)
        Bevel(p, image.rect(), Shade(face, -50), Shade(face, 40), 2);
    else
        Bevel(p, image.rect(), Shade(face, 60), Shade(face, -60), 2);
    return image;
}

// ---- figures --------------------------------------------------------------------------------------

struct Uniform {
    QColor coat;
    QColor trousers;
    QColor hat;
    bool slouch; // a wide-brimmed hat instead of a kepi
};

Uniform UniformOf(int side, int k)
{
    // Union: trousers match the coat for k % 3 == 2, so for k 2 and 5, and only k 4 wears a slouch
    // hat.
    if (side == 0)
        return {Tone::kUnionCoat, k % 3 == 2 ? Tone::kUnionCoat : Tone::kUnionTrousers, QColor(30, 40, 84), k == 4};
    // Other sides: odd k wears butternut. A grey hat and a kepi go with k % 3 == 0; every other k
    // gets a brown slouch hat. Values of k above 5 still work, because only modulo tests apply
    // here.
    const bool butternut = k % 2 == 1;
    return {butternut ? Tone::kButternut : Tone::kRebelCoat, butternut ? Tone::kRebelTrousers : QColor(96, 94, 90),
            k % 3 == 0 ? QColor(110, 108, 100) : QColor(86, 70, 48), k % 3 != 0};
}

// Four skin tones, always indexed modulo 4.
const QColor kSkins[4] = {QColor(232, 190, 160), QColor(214, 168, 132), QColor(196, 150, 112), QColor(240, 204, 178)};

void Head(QPainter& p, QPointF c, double r, QColor skin, const Uniform& u)
{
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(skin);
    // The face is an ellipse a little narrower than it is tall.
    p.drawEllipse(c, r * 0.82, r);
    p.setBrush(u.hat);
    if (u.slouch) {
        // The slouch hat is a wide brim ellipse with a rounded crown above it.
        p.drawEllipse(QRectF(c.x() - r * 1.5, c.y() - r * 0.95, r * 3.0, r * 0.7));
        p.drawRoundedRect(QRectF(c.x() - r * 0.85, c.y() - r * 1.65, r * 1.7, r * 1.0), r * 0.4, r * 0.4);
    } else {
        // The kepi is a four-cornered crown, tilted by its uneven top corners, with a dark visor
        // bar drawn over its lower edge.
        QPolygonF kepi;
        kepi << QPointF(c.x() - r * 0.85, c.y() - r * 0.55) << QPointF(c.x() - r * 0.6, c.y() - r * 1.7)
             << QPointF(c.x() + r * 0.55, c.y() - r * 1.5) << QPointF(c.x() + r * 0.85, c.y() - r * 0.55);
        p.drawPolygon(kepi);
        p.setBrush(Tone::kInk);
        p.drawRect(QRectF(c.x() - r * 0.2, c.y() - r * 0.65, r * 1.3, r * 0.25));
    }
}

// A standing soldier, feet at `foot`, height `h`; `musket` 0 shouldered, 1 at the
// ready, 2 none (crew with a rammer instead).
void Soldier(QPainter& p, QPointF foot, double h, const Uniform& u, QColor skin, int musket)
{
    const double x = foot.x(), y = foot.y();
    // Proportions of `h`: legs 0.42, coat 0.34 and head radius 0.085. For h = 62 the legs are
    // 26.04 high and the coat's top is 47.12 above the feet.
    const double leg = h * 0.42, body = h * 0.34, r = h * 0.085;
    p.setPen(QPen(Tone::kInk, 0.8));
    // Legs, a little apart.
    p.setBrush(u.trousers);
    QPolygonF legs;
    legs << QPointF(x - h * 0.11, y) << QPointF(x - h * 0.02, y) << QPointF(x, y - leg * 0.55)
         << QPointF(x + h * 0.03, y) << QPointF(x + h * 0.12, y) << QPointF(x + h * 0.09, y - leg)
         << QPointF(x - h * 0.09, y - leg);
    p.drawPolygon(legs);
    // Two dark shoes at the feet, one under each leg.
    p.setBrush(Tone::kInk);
    p.drawRect(QRectF(x - h * 0.13, y - h * 0.03, h * 0.11, h * 0.03));
    p.drawRect(QRectF(x + h * 0.03, y - h * 0.03, h * 0.11, h * 0.03));
    // Coat.
    const double top = y - leg - body;
    p.setBrush(u.coat);
    QPainterPath coat;
    coat.moveTo(x - h * 0.1, y - leg + h * 0.04);
    coat.lineTo(x - h * 0.12, top + h * 0.04);
    coat.quadTo(x, top - h * 0.02, x + h * 0.12, top + h * 0.04);
    coat.lineTo(x + h * 0.1, y - leg + h * 0.04);
    coat.closeSubpath();
    p.drawPath(coat);
    // A dark belt at the waist, then a pale strap drawn diagonally across the coat.
    p.setPen(QPen(QColor(30, 24, 20), h * 0.03));
    p.drawLine(QPointF(x - h * 0.1, y - leg - h * 0.02), QPointF(x + h * 0.1, y - leg - h * 0.02));
    p.setPen(QPen(QColor(230, 226, 214), h * 0.02));
    p.drawLine(QPointF(x - h * 0.1, top + h * 0.05), QPointF(x + h * 0.08, y - leg - h * 0.03));
    // The arm and the weapon.
    p.setPen(QPen(Shade(u.coat, -14), h * 0.06, Qt::SolidLine, Qt::RoundCap));
    // The arm is drawn in the coat's colour made darker, and then the weapon in leather with a
    // steel tip. Crew, with musket 2, hold a wooden rammer that reaches from the ground to above
    // the head.
    if (musket == 0) {
        p.drawLine(QPointF(x + h * 0.1, top + h * 0.06), QPointF(x + h * 0.13, top + h * 0.2));
        p.setPen(QPen(Tone::kLeather, h * 0.035, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + h * 0.16, top + h * 0.24), QPointF(x + h * 0.1, top - h * 0.2));
        p.setPen(QPen(Tone::kSteel, h * 0.015));
        p.drawLine(QPointF(x + h * 0.1, top - h * 0.2), QPointF(x + h * 0.085, top - h * 0.32));
    } else if (musket == 1) {
        p.drawLine(QPointF(x + h * 0.08, top + h * 0.08), QPointF(x + h * 0.2, top + h * 0.16));
        p.setPen(QPen(Tone::kLeather, h * 0.035, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + h * 0.02, top + h * 0.22), QPointF(x + h * 0.3, top + h * 0.08));
        p.setPen(QPen(Tone::kSteel, h * 0.015));
        p.drawLine(QPointF(x + h * 0.3, top + h * 0.08), QPointF(x + h * 0.44, top + h * 0.01));
    } else {
        p.drawLine(QPointF(x + h * 0.1, top + h * 0.06), QPointF(x + h * 0.18, top + h * 0.18));
        p.setPen(QPen(Tone::kWheel, h * 0.025, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + h * 0.2, y - h * 0.02), QPointF(x + h * 0.17, top - h * 0.15));
    }
    // The head is drawn last, so the hat covers the tops of the musket and the coat.
    Head(p, QPointF(x, top - r * 0.9), r, skin, u);
}

void Flag(QPainter& p, QPointF pole_foot, double h, int side)
{
    p.setPen(QPen(Tone::kWheel, h * 0.025));
    const QPointF top(pole_foot.x(), pole_foot.y() - h);
    p.drawLine(pole_foot, top);
    // The cloth hangs to the right from the pole's top and is 0.42 h wide and 0.28 h high.
    const QRectF cloth(top.x(), top.y() + h * 0.02, h * 0.42, h * 0.28);
    p.setPen(QPen(Tone::kInk, 0.6));
    if (side == 0) {
        // Seven alternating red and white stripes, with a blue canton covering 45 % of the width
        // and 55 % of the height.
        for (int i = 0; i < 7; ++i) {
            p.setBrush(i % 2 == 0 ? QColor(190, 34, 40) : QColor(240, 236, 228));
            p.drawRect(QRectF(cloth.left(), cloth.top() + i * cloth.height() / 7, cloth.width(), cloth.height() / 7));
        }
        p.setBrush(QColor(32, 44, 110));
        p.drawRect(QRectF(cloth.left(), cloth.top(), cloth.width() * 0.45, cloth.height() * 0.55));
    } else {
        p.setBrush(QColor(186, 30, 34));
        p.drawRect(cloth);
        // A red field with a wide pale saltire, then a narrower blue saltire over it, so a pale
        // edge shows on each side.
        p.setPen(QPen(QColor(236, 232, 222), h * 0.05));
        p.drawLine(cloth.topLeft(), cloth.bottomRight());
        p.drawLine(cloth.bottomLeft(), cloth.topRight());
        p.setPen(QPen(QColor(34, 50, 120), h * 0.028));
        p.drawLine(cloth.topLeft(), cloth.bottomRight());
        p.drawLine(cloth.bottomLeft(), cloth.topRight());
    }
}

void Horse(QPainter& p, QPointF c, double s, QColor coat, bool running)
{
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(coat);
    // Legs first, behind the body.
    const double legs[4] = {-0.32, -0.2, 0.24, 0.36};
    for (int i = 0; i < 4; ++i) {
        const double lean = running ? (i % 2 == 0 ? -0.12 : 0.12) : 0.0;
        QPolygonF leg;
        leg << QPointF(c.x() + s * (legs[i] - 0.04), c.y() + s * 0.1) << QPointF(c.x() + s * (legs[i] + 0.04), c.y() + s * 0.1)
            << QPointF(c.x() + s * (legs[i] + 0.03 + lean), c.y() + s * 0.5)
            << QPointF(c.x() + s * (legs[i] - 0.02 + lean), c.y() + s * 0.5);
        p.drawPolygon(leg);
    }
    // The body comes after the legs so it covers their tops.
    p.drawEllipse(QRectF(c.x() - s * 0.45, c.y() - s * 0.16, s * 0.9, s * 0.36));
    // Neck and head towards the right.
    QPolygonF neck;
    neck << QPointF(c.x() + s * 0.26, c.y() - s * 0.06) << QPointF(c.x() + s * 0.42, c.y() - s * 0.42)
         << QPointF(c.x() + s * 0.54, c.y() - s * 0.36) << QPointF(c.x() + s * 0.44, c.y() + s * 0.06);
    p.drawPolygon(neck);
    p.drawEllipse(QRectF(c.x() + s * 0.4, c.y() - s * 0.46, s * 0.3, s * 0.15));
    // The tail and the mane are the coat darkened by 50.
    p.setBrush(Shade(coat, -50));
    QPolygonF tail;
    tail << QPointF(c.x() - s * 0.44, c.y() - s * 0.08) << QPointF(c.x() - s * 0.6, c.y() + s * 0.26)
         << QPointF(c.x() - s * 0.5, c.y() + s * 0.3);
    p.drawPolygon(tail);
    p.drawPolygon(QPolygonF() << QPointF(c.x() + s * 0.42, c.y() - s * 0.42) << QPointF(c.x() + s * 0.3, c.y() - s * 0.12)
                              << QPointF(c.x() + s * 0.36, c.y() - s * 0.1));
}

// `seat` is the hip: the thigh goes down from it and the body goes up. A raised arm holds a sabre;
// otherwise the arm reaches forward.
void Rider(QPainter& p, QPointF seat, double s, const Uniform& u, QColor skin, bool sabre)
{
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(u.trousers);
    p.drawPolygon(QPolygonF() << QPointF(seat.x() - s * 0.06, seat.y()) << QPointF(seat.x() + s * 0.08, seat.y())
                              << QPointF(seat.x() + s * 0.1, seat.y() + s * 0.28) << QPointF(seat.x() + s * 0.02, seat.y() + s * 0.28));
    p.setBrush(u.coat);
    p.drawRoundedRect(QRectF(seat.x() - s * 0.09, seat.y() - s * 0.32, s * 0.18, s * 0.34), s * 0.05, s * 0.05);
    p.setPen(QPen(Shade(u.coat, -14), s * 0.06, Qt::SolidLine, Qt::RoundCap));
    if (sabre) {
        p.drawLine(QPointF(seat.x() + s * 0.06, seat.y() - s * 0.28), QPointF(seat.x() + s * 0.16, seat.y() - s * 0.44));
        p.setPen(QPen(Tone::kSteel, s * 0.025, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(seat.x() + s * 0.16, seat.y() - s * 0.44), QPointF(seat.x() + s * 0.42, seat.y() - s * 0.6));
    } else {
        p.drawLine(QPointF(seat.x() + s * 0.06, seat.y() - s * 0.26), QPointF(seat.x() + s * 0.2, seat.y() - s * 0.12));
    }
    Head(p, QPointF(seat.x(), seat.y() - s * 0.42), s * 0.09, skin, u);
}

void Cannon(QPainter& p, QPointF axle, double s, QColor barrel)
{
    p.setPen(QPen(Tone::kInk, 0.8));
    // Trail to the ground behind.
    p.setBrush(Tone::kWheel);
    // The trail reaches back and down to the ground from the axle, and is drawn first so the
    // barrel and wheel cover its front end.
    p.drawPolygon(QPolygonF() << QPointF(axle.x() - s * 0.05, axle.y() - s * 0.06) << QPointF(axle.x() - s * 0.62, axle.y() + s * 0.26)
                              << QPointF(axle.x() - s * 0.6, axle.y() + s * 0.32) << QPointF(axle.x() + s * 0.05, axle.y() + s * 0.04));
    // Barrel pointing right and a little up.
    p.save();
    p.translate(axle);
    p.rotate(-8);
    p.setBrush(barrel);
    p.drawRoundedRect(QRectF(-s * 0.18, -s * 0.2, s * 0.78, s * 0.14), s * 0.05, s * 0.05);
    p.restore();
    // The wheel with its spokes.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Tone::kWheel, s * 0.05));
    p.drawEllipse(axle, s * 0.24, s * 0.24);
    p.setPen(QPen(Tone::kWheel, s * 0.02));
    // Each line is a whole diameter through the axle, so six lines at 30° steps from 0° to 150°
    // give twelve spokes.
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 6;
        p.drawLine(axle + QPointF(std::cos(a), std::sin(a)) * s * 0.23, axle - QPointF(std::cos(a), std::sin(a)) * s * 0.23);
    }
    p.setBrush(Tone::kInk);
    p.drawEllipse(axle, s * 0.04, s * 0.04);
}

void Wagon(QPainter& p, QPointF c, double s)
{
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(QColor(236, 230, 208));
    QPainterPath cover;
    cover.moveTo(c.x() - s * 0.4, c.y());
    // The canvas is one cubic arch over the bed, with three hoops showing through it.
    cover.cubicTo(c.x() - s * 0.44, c.y() - s * 0.5, c.x() + s * 0.34, c.y() - s * 0.5, c.x() + s * 0.3, c.y());
    cover.closeSubpath();
    p.drawPath(cover);
    p.setPen(QPen(QColor(160, 150, 124), s * 0.02));
    for (double hx : {-0.22, 0.0, 0.18})
        p.drawLine(QPointF(c.x() + s * hx, c.y() - s * 0.36), QPointF(c.x() + s * hx, c.y()));
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(QColor(120, 84, 50));
    p.drawRect(QRectF(c.x() - s * 0.44, c.y(), s * 0.78, s * 0.12));
    // Two wheels, each a rim with a horizontal and a vertical spoke.
    for (double wx : {-0.3, 0.2}) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Tone::kWheel, s * 0.04));
        p.drawEllipse(QPointF(c.x() + s * wx, c.y() + s * 0.2), s * 0.13, s * 0.13);
        p.setPen(QPen(Tone::kWheel, s * 0.015));
        p.drawLine(QPointF(c.x() + s * (wx - 0.12), c.y() + s * 0.2), QPointF(c.x() + s * (wx + 0.12), c.y() + s * 0.2));
        p.drawLine(QPointF(c.x() + s * wx, c.y() + s * 0.08), QPointF(c.x() + s * wx, c.y() + s * 0.32));
    }
}

// The ground and sky behind a picture, a little different for each cell.
void Scene(QPainter& p, const QRectF& r, uint32_t seed, bool water)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    // `t` (0..19) tints the sky's top, so neighbouring cells differ slightly.
    const int t = int(seed % 20u);
    sky.setColorAt(0, QColor(150 + t, 178 + t / 2, 206));
    sky.setColorAt(0.62, QColor(214, 214, 196));
    p.fillRect(r, sky);
    // The horizon lies between 60 % and 66 % of the height, chosen by seed % 7.
    const double horizon = r.top() + r.height() * (0.6 + (seed % 7u) * 0.01);
    QPainterPath hills;
    hills.moveTo(r.left(), horizon);
    for (int i = 0; i <= 6; ++i)
        hills.lineTo(r.left() + r.width() * i / 6.0, horizon - 3 - double(Hash(seed, uint32_t(i)) % 7u));
    hills.lineTo(r.right() + 1, r.bottom() + 1);
    hills.lineTo(r.left(), r.bottom() + 1);
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(water ? QColor(78, 118, 150) : QColor(112 + int(seed % 16u), 130, 78));
    p.drawPath(hills);
    if (water) {
        p.setPen(QPen(QColor(150, 186, 206), 1));
        for (int i = 0; i < 5; ++i) {
            const double y = horizon + 6 + i * 5;
            const double x = r.left() + double(Hash(seed, uint32_t(i), 9) % 40u);
            p.drawLine(QPointF(x, y), QPointF(x + 12, y));
        }
    }
}

// The order matters: PaintUnits turns each sheet row into an Arm with Arm(row).
enum class Arm { Infantry, Cavalry, FootGuns, HorseGuns, Wagons, Gunboats };

// One picture of a unit: arm, side and its variant k 0 .. 5.
void PaintUnitPicture(QPainter& p, const QRectF& r, Arm arm, int side, int k)
{
    // The seed comes from all three of arm, side and variant, so every cell gets its own sky and
    // hills.
    const uint32_t seed = Hash(uint32_t(arm), uint32_t(side), uint32_t(k));
    Scene(p, r, seed, arm == Arm::Gunboats);
    p.setRenderHint(QPainter::Antialiasing, true);
    const Uniform u = UniformOf(side, k);
    const QColor skin = kSkins[(k + side) % 4];
    const double ground = r.bottom() - 6;
    switch (arm) {
    case Arm::Infantry: {
        // Odd k has three figures and even k has two. Figures further back are smaller and stand
        // higher: with three, the scales are 0.76, 0.88 and 1.0, and the first stands 40 × 0.24 =
        // 9.6 pixels above the ground line.
        const int figures = 2 + k % 2;
        if (k % 3 == 0)
            Flag(p, QPointF(r.left() + 14, ground - 10), 60, side);
        for (int i = 0; i < figures; ++i) {
            const double scale = 1.0 - 0.12 * (figures - 1 - i);
            // The spacing is 44 / figures, and pairs are moved 8 pixels right so they sit nearer
            // the middle.
            const double x = r.left() + 16 + i * (44.0 / figures) + (figures == 2 ? 8 : 0);
            const Uniform ui = UniformOf(side, (k + i) % 6);
            // Each figure takes the uniform and skin of variant k + i. From k 3 on, muskets are at
            // the ready.
            Soldier(p, QPointF(x, ground - 10 * (1 - scale) * 4), 62 * scale, ui, kSkins[(k + i) % 4], k >= 3 ? 1 : 0);
        }
        break;
    }
    case Arm::Cavalry: {
        const QColor horses[6] = {QColor(112, 70, 40), QColor(46, 36, 30), QColor(150, 96, 52),
                                  QColor(176, 170, 160), QColor(90, 60, 40), QColor(130, 84, 46)};
        // The horse's colour follows k, odd k runs, k % 3 == 2 rides without a sabre, and only k 5
        // carries a flag.
        Horse(p, QPointF(r.center().x() - 2, ground - 28), 56, horses[k], k % 2 == 1);
        Rider(p, QPointF(r.center().x() - 4, ground - 34), 56, u, skin, k % 3 != 2);
        if (k == 5)
            Flag(p, QPointF(r.left() + 8, ground - 2), 56, side);
        break;
    }
    case Arm::FootGuns:
    case Arm::HorseGuns: {
        // Bronze barrels for even k and iron for odd k.
        const QColor barrel = k % 2 == 0 ? Tone::kBronze : Tone::kIron;
        const bool horse = arm == Arm::HorseGuns;
        if (horse) {
            // Horse guns put a mounted rider at the right and draw the cannon and crew smaller and
            // further left.
            Horse(p, QPointF(r.right() - 20, ground - 44), 40, QColor(96, 62, 40), false);
            Rider(p, QPointF(r.right() - 22, ground - 50), 40, u, skin, true);
        }
        Cannon(p, QPointF(r.left() + (horse ? 24 : 34), ground - 12), horse ? 40 : 48, barrel);
        Soldier(p, QPointF(r.left() + (horse ? 40 : 56), ground), horse ? 42 : 50, u, skin, 2);
        // Foot guns with odd k get a second crewman at the left in the uniform of variant k + 1.
        if (!horse && k % 2 == 1)
            Soldier(p, QPointF(r.left() + 10, ground), 46, UniformOf(side, k + 1), kSkins[(k + 2) % 4], 2);
        break;
    }
    case Arm::Wagons: {
        const QColor team[2] = {QColor(120, 86, 56), QColor(84, 64, 50)};
        Wagon(p, QPointF(r.left() + 22, ground - 18), 44);
        Horse(p, QPointF(r.right() - 16, ground - 22), 34, team[k % 2], false);
        Rider(p, QPointF(r.left() + 36, ground - 22), 30, u, skin, false);
        break;
    }
    case Arm::Gunboats: {
        p.setPen(QPen(Tone::kInk, 0.8));
        p.setBrush(QColor(44, 44, 48));
        // The hull sits on a waterline 8 pixels above the ground line. The casemate above it
        // carries three gun ports and a funnel.
        const double waterline = ground - 8;
        QPolygonF hull;
        hull << QPointF(r.left() + 4, waterline - 10) << QPointF(r.right() - 2, waterline - 10)
             << QPointF(r.right() - 10, waterline + 2) << QPointF(r.left() + 8, waterline + 2);
        p.drawPolygon(hull);
        p.setBrush(k % 2 == 0 ? QColor(96, 100, 108) : QColor(120, 108, 90));
        QPolygonF casemate;
        casemate << QPointF(r.left() + 14, waterline - 10) << QPointF(r.left() + 22, waterline - 24)
                 << QPointF(r.right() - 20, waterline - 24) << QPointF(r.right() - 12, waterline - 10);
        p.drawPolygon(casemate);
        p.setBrush(Tone::kInk);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(r.left() + 24 + i * 10, waterline - 19, 4, 4));
        p.setBrush(QColor(40, 38, 36));
        p.drawRect(QRectF(r.center().x() - 2, waterline - 40, 7, 16));
        p.setPen(Qt::NoPen);
        // Three smoke puffs rise up and to the right from the funnel, each larger and darker than
        // the one before.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(QColor(200 - i * 20, 200 - i * 20, 196 - i * 20));
            p.drawEllipse(QPointF(r.center().x() + 4 + i * 7, waterline - 46 - i * 5), 5 + i, 4 + i);
        }
        Flag(p, QPointF(r.right() - 14, waterline - 10), 30, side);
        break;
    }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

// The plain sheets are sepia drawings: each pixel's brightness in five ink tones.
QImage Sepia(const QImage& colour)
{
    static const QColor kTones[5] = {QColor(62, 40, 22), QColor(112, 78, 46), QColor(164, 124, 82),
                                     QColor(212, 184, 140), QColor(240, 226, 196)};
    QImage out(colour.size(), QImage::Format_RGB32);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) {
            const QRgb c = colour.pixel(x, y);
            // Luminance from weights of 30, 59 and 11 percent. `step` maps 0..255 onto five tones:
            // 128 gives 640 / 256 = 2, the middle tone, and 255 gives 4.
            const int l = (qRed(c) * 30 + qGreen(c) * 59 + qBlue(c) * 11) / 100;
            const int step = std::clamp((l * 5) / 256, 0, 4);
            out.setPixel(x, y, kTones[step].rgb());
        }
    return out;
}

QImage PaintUnits(bool colour)
{
    // One cell per column and arm. Columns 0 to 5 are side 0 and the rest side 1, with variant
    // column % 6.
    QImage image(kColumns * kUnitCellWidth, kUnitRows * kUnitCellHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The painter lives in its own block so it has finished with the image before the image is
        // returned or passed to Sepia.
        QPainter p(&image);
        for (int row = 0; row < kUnitRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const QRectF cell(column * kUnitCellWidth, row * kUnitCellHeight, kUnitCellWidth, kUnitCellHeight);
                p.save();
                // Each picture is clipped to its cell so parts that reach past the edge do not
                // spill into the next cell. restore lifts the clip again.
                p.setClipRect(cell);
                PaintUnitPicture(p, cell, Arm(row), column < 6 ? 0 : 1, column % 6);
                p.restore();
            }
    }
    return colour ? image : Sepia(image);
}

// ---- portraits ---------------------------------------------------------------------------------

// A head-and-shoulders portrait, composed from a number: face, hair, beard, hat and
// rank marks; `side` gives the coat, `anonymous` a plain silhouette.
void Portrait(QPainter& p, const QRectF& r, int side, int index, int rank)
{
    // The picture is composed from `index`: hat = index % 4, beard = (index / 4) % 6, hair =
    // (index / 24) % 4 and skin = (index / 3) % 4, with hair colour moved on by index / 96. For
    // example, 29 gives a kepi, a moustache, and brown hair from hair 1, on skin tone 1.
    const uint32_t seed = Hash(uint32_t(index), 77u);
    QLinearGradient back(r.topLeft(), r.bottomRight());
    const int tint = int(seed % 24u);
    back.setColorAt(0, QColor(196 - tint, 186 - tint, 160 - tint));
    back.setColorAt(1, QColor(120 - tint / 2, 108 - tint / 2, 90));
    p.fillRect(r, back);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int hat = index % 4, beard = (index / 4) % 6, hair = (index / 24) % 4;
    const QColor skin = kSkins[(index / 3) % 4];
    const QColor hairs[4] = {QColor(40, 30, 24), QColor(104, 70, 40), QColor(150, 146, 140), QColor(140, 80, 40)};
    const QColor hair_colour = hairs[(hair + index / 96) % 4];
    const QColor coat = side == 0 ? Tone::kUnionCoat : Tone::kRebelCoat;
    const double cx = r.center().x(), top = r.top();
    // Shoulders and coat.
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(coat);
    QPainterPath body;
    // The shoulders are one path from the bottom left up to the neck and back down to the bottom
    // right, ending one pixel below the cell so the bottom row is covered.
    body.moveTo(r.left() + 2, r.bottom() + 1);
    body.cubicTo(r.left() + 4, top + 56, cx - 18, top + 52, cx, top + 52);
    body.cubicTo(cx + 18, top + 52, r.right() - 4, top + 56, r.right() - 2, r.bottom() + 1);
    body.closeSubpath();
    p.drawPath(body);
    // Collar, shirt and buttons.
    p.setBrush(QColor(236, 232, 220));
    p.drawPolygon(QPolygonF() << QPointF(cx - 6, top + 52) << QPointF(cx + 6, top + 52) << QPointF(cx, top + 62));
    p.setBrush(Tone::kBrass);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(cx + (i % 2 == 0 ? -3 : 3), top + 66 + i * 5), 1.3, 1.3);
    // Rank: shoulder straps with 0 .. 3 stars, or a wreath for the generals.
    for (int s = -1; s <= 1; s += 2) {
        const QRectF strap(cx + s * 22 - 7, top + 56, 14, 6);
        p.setPen(QPen(Tone::kInk, 0.6));
        p.setBrush(side == 0 ? QColor(30, 36, 70) : QColor(60, 74, 110));
        p.drawRect(strap);
        p.setPen(Qt::NoPen);
        p.setBrush(Tone::kGold);
        p.drawRect(QRectF(strap.left(), strap.top(), strap.width(), 1.2));
        p.drawRect(QRectF(strap.left(), strap.bottom() - 1.2, strap.width(), 1.2));
        for (int i = 0; i < rank; ++i)
            p.drawEllipse(QPointF(strap.left() + 3.5 + i * 3.5, strap.center().y()), 1.2, 1.2);
    }
    // Neck and face.
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(Shade(skin, -16));
    // Neck, face and two ears, in that order, so the face covers the top of the neck.
    p.drawRect(QRectF(cx - 6, top + 40, 12, 13));
    p.setBrush(skin);
    const QRectF face(cx - 12, top + 16, 24, 30);
    p.drawEllipse(face);
    p.drawEllipse(QRectF(face.left() - 3, top + 28, 5, 7));
    p.drawEllipse(QRectF(face.right() - 2, top + 28, 5, 7));
    // Hair behind and above.
    p.setBrush(hair_colour);
    // The chord angles are in sixteenths of a degree; 0 to 180 × 16 is the upper half. The hat is
    // drawn later and covers it.
    p.drawChord(QRectF(cx - 13, top + 13, 26, 20), 0, 180 * 16);
    // Eyes, brows, nose and mouth.
    p.setPen(QPen(Tone::kInk, 1.0));
    // The brows tilt by half a pixel per step of index % 3.
    p.drawLine(QPointF(cx - 8, top + 27), QPointF(cx - 3, top + 26.5 + (index % 3) * 0.5));
    p.drawLine(QPointF(cx + 3, top + 26.5 + (index % 3) * 0.5), QPointF(cx + 8, top + 27));
    p.setBrush(Tone::kInk);
    p.drawEllipse(QPointF(cx - 5, top + 29.5), 1.1, 1.0);
    p.drawEllipse(QPointF(cx + 5, top + 29.5), 1.1, 1.0);
    p.setPen(QPen(Shade(skin, -60), 0.9));
    p.drawLine(QPointF(cx, top + 30), QPointF(cx - 1.5, top + 35.5));
    p.drawLine(QPointF(cx - 1.5, top + 35.5), QPointF(cx + 1.5, top + 35.5));
    p.drawLine(QPointF(cx - 3.5, top + 39.5), QPointF(cx + 3.5, top + 39.5));
    // Beard: clean, moustache, full, goatee, side whiskers, long.
    p.setPen(QPen(Shade(hair_colour, -10), 0.6));
    p.setBrush(hair_colour);
    // The full beard (2) and the long beard (5) are solid shapes with a skin ellipse drawn over
    // them to leave the mouth open. Case 0 draws nothing.
    switch (beard) {
    case 1:
        p.drawChord(QRectF(cx - 7, top + 35, 14, 6), 0, 180 * 16);
        break;
    case 2:
        p.drawChord(QRectF(cx - 12, top + 26, 24, 24), 180 * 16, 180 * 16);
        p.setBrush(skin);
        p.drawEllipse(QRectF(cx - 4, top + 37.5, 8, 3.5));
        break;
    case 3:
        p.drawPolygon(QPolygonF() << QPointF(cx - 4, top + 41) << QPointF(cx + 4, top + 41) << QPointF(cx, top + 50));
        p.drawChord(QRectF(cx - 6, top + 35, 12, 5), 0, 180 * 16);
        break;
    case 4:
        p.drawRect(QRectF(face.left(), top + 29, 5, 12));
        p.drawRect(QRectF(face.right() - 5, top + 29, 5, 12));
        p.drawChord(QRectF(cx - 7, top + 35, 14, 6), 0, 180 * 16);
        break;
    case 5:
        p.drawPolygon(QPolygonF() << QPointF(face.left() + 1, top + 33) << QPointF(face.right() - 1, top + 33)
                                  << QPointF(cx + 5, top + 58) << QPointF(cx - 5, top + 58));
        p.setBrush(skin);
        p.drawEllipse(QRectF(cx - 3.5, top + 38, 7, 3));
        break;
    default:
        break;
    }
    // Hat: bare-headed, kepi, slouch hat, forage cap.
    const QColor felt = side == 0 ? QColor(26, 30, 60) : QColor(70, 62, 50);
    p.setPen(QPen(Tone::kInk, 0.8));
    p.setBrush(felt);
    // The hat goes last so it lies over the hair. Case 0 is bare-headed and adds a fuller cap of
    // hair instead.
    switch (hat) {
    case 1:
        p.drawPolygon(QPolygonF() << QPointF(cx - 13, top + 20) << QPointF(cx - 10, top + 6) << QPointF(cx + 11, top + 8)
                                  << QPointF(cx + 13, top + 20));
        p.setBrush(Tone::kInk);
        p.drawRect(QRectF(cx - 12, top + 19, 20, 3));
        p.setBrush(Tone::kGold);
        p.drawEllipse(QPointF(cx, top + 14), 2, 2);
        break;
    case 2:
        p.drawEllipse(QRectF(cx - 22, top + 14, 44, 9));
        p.drawRoundedRect(QRectF(cx - 12, top + 3, 24, 15), 6, 6);
        p.setPen(QPen(Tone::kGold, 1.2));
        p.drawLine(QPointF(cx - 12, top + 15), QPointF(cx + 12, top + 15));
        break;
    case 3:
        p.drawRoundedRect(QRectF(cx - 13, top + 8, 26, 12), 4, 4);
        p.setBrush(Tone::kInk);
        p.drawEllipse(QRectF(cx - 14, top + 17, 22, 5));
        break;
    default:
        p.setBrush(hair_colour);
        p.drawChord(QRectF(cx - 13, top + 11, 26, 14), 0, 180 * 16);
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void Silhouette(QPainter& p, const QRectF& r, int side)
{
    p.fillRect(r, side == 0 ? QColor(150, 156, 172) : QColor(162, 160, 152));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(side == 0 ? QColor(40, 48, 78) : QColor(70, 68, 64));
    const double cx = r.center().x(), top = r.top();
    // Head, neck and shoulders are united into one path, so the single fill has no seams where
    // they overlap.
    QPainterPath shape;
    shape.addEllipse(QRectF(cx - 12, top + 14, 24, 30));
    shape.addRect(QRectF(cx - 6, top + 40, 12, 14));
    QPainterPath body;
    body.moveTo(r.left() + 2, r.bottom() + 1);
    body.cubicTo(r.left() + 4, top + 56, cx - 18, top + 52, cx, top + 52);
    body.cubicTo(cx + 18, top + 52, r.right() - 4, top + 56, r.right() - 2, r.bottom() + 1);
    body.closeSubpath();
    p.drawPath(shape.united(body));
    QFont font("Liberation Sans");
    font.setBold(true);
    font.setPixelSize(24);
    p.setFont(font);
    p.setPen(QColor(236, 230, 210));
    // The question mark is centred in the face's rectangle.
    p.drawText(QRectF(cx - 12, top + 16, 24, 30), Qt::AlignCenter, "?");
    p.setRenderHint(QPainter::Antialiasing, false);
}

QImage PaintLeaders(int rows, bool anon, bool colour)
{
    QImage image(kColumns * kLeaderCellWidth, rows * kLeaderCellHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        for (int cell = 0; cell < rows * kColumns; ++cell) {
            const QRectF r((cell % kColumns) * kLeaderCellWidth, (cell / kColumns) * kLeaderCellHeight,
                           kLeaderCellWidth, kLeaderCellHeight);
            p.save();
            p.setClipRect(r);
            // In the anonymous sheet each row is one side: the first cell is the silhouette and
            // the rest are portraits numbered 97 + 5 × cell without rank dots. Cell 1 gives 102: a
            // slouch hat, a moustache, and hair colour 1.
            if (anon) {
                const int side = cell / kColumns;
                if (cell % kColumns == 0)
                    Silhouette(p, r, side);
                else
                    Portrait(p, r, side, 97 + cell * 5, 0);
            } else {
                // Six Union portraits then six Confederate ones in every row.
                const int side = cell % kColumns < 6 ? 0 : 1;
                // Otherwise the portrait number is the cell itself, and the rank is 1 to 3 in
                // turn.
                Portrait(p, r, side, cell, 1 + cell % 3);
            }
            p.restore();
        }
    }
    return colour ? image : Sepia(image);
}

// ---- keyed pictures ----------------------------------------------------------------------------------

// Lays a picture drawn with antialiasing on the key: a pixel at least half covered
// takes its colour at full strength, every other pixel is the key.
QImage OnKey(const QImage& drawn, QRgb key)
{
    QImage out(drawn.size(), QImage::Format_RGB32);
    out.fill(key);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            // Alpha at or above 128 counts as drawn. Format_ARGB32 is not premultiplied, so an
            // edge pixel keeps the colour it was given and is made fully opaque.
            if (qAlpha(pixel) >= 128) {
                QRgb c = pixel | 0xFF000000u;
                // A drawn pixel never takes the key's exact colour.
                if ((c & 0xFFFFFFu) == (key & 0xFFFFFFu))
                    c ^= 1u;
                out.setPixel(x, y, c);
            }
        }
    // The top-left pixel is always the key, whatever was drawn there.
    out.setPixel(0, 0, key);
    return out;
}

QImage PaintUnknown()
{
    QImage drawn(kUnknownWidth, kUnknownHeight, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int side = 0; side < 2; ++side) {
            // Two figures 70 pixels apart, side 0 on the left and side 1 on the right.
            const double x0 = side * 70.0;
            const QColor body = side == 0 ? QColor(44, 60, 112) : QColor(112, 112, 106);
            p.setPen(QPen(Tone::kInk, 1.2));
            p.setBrush(body);
            QPainterPath figure;
            figure.addEllipse(QRectF(x0 + 26, 8, 18, 20));
            figure.moveTo(x0 + 14, 84);
            figure.lineTo(x0 + 18, 40);
            figure.quadTo(x0 + 35, 26, x0 + 52, 40);
            figure.lineTo(x0 + 56, 84);
            figure.closeSubpath();
            // simplified merges the head and body into one outline, so the pen does not draw where
            // they overlap.
            p.drawPath(figure.simplified());
            QFont font("Liberation Sans");
            font.setBold(true);
            font.setPixelSize(40);
            QPainterPath mark;
            // The text path's bounding box is used to centre the mark at (x0 + 35, 60), whatever
            // the font's baseline.
            mark.addText(0, 0, font, "?");
            const QRectF box = mark.boundingRect();
            mark.translate(QPointF(x0 + 35, 60) - box.center());
            p.setPen(QPen(Tone::kInk, 1.5));
            p.setBrush(Tone::kGold);
            p.drawPath(mark);
        }
    }
    return OnKey(drawn, kKey);
}

// ---- organisation tree images ---------------------------------------------------------------------------

void SidesImage(QPainter& p, int i)
{
    // Each image is an 18 × 12 cell at x = 18 × i. The half-pixel coordinates below put one-pixel
    // lines on pixel centres, so they stay sharp under antialiasing.
    const QRectF r(i * 18.0, 0, 18, 12);
    p.setPen(QPen(Tone::kInk, 1.0));
    p.setBrush(Qt::NoBrush);
    if (i <= 3) {
        // An organisation: a frame under four, three, two or one crosses.
        p.setBrush(Tone::kPaper);
        p.drawRect(QRectF(r.left() + 2.5, 5.5, 13, 6));
        // Images 0 to 3 draw four down to one crosses, centred on the cell: four crosses start 5.1
        // pixels left of the centre.
        const int crosses = 4 - i;
        const double step = 3.4;
        const double first = r.center().x() - (crosses - 1) * step / 2;
        for (int k = 0; k < crosses; ++k) {
            const QPointF c(first + k * step, 2.5);
            p.drawLine(c + QPointF(-1.3, -1.3), c + QPointF(1.3, 1.3));
            p.drawLine(c + QPointF(-1.3, 1.3), c + QPointF(1.3, -1.3));
        }
        return;
    }
    switch (i) {
    case 4: {
        QPolygonF star;
        // Ten points alternating between radius 5.6 and 2.4, 36° apart and starting straight up,
        // make a five-pointed star.
        for (int k = 0; k < 10; ++k) {
            const double a = -kPi / 2 + k * kPi / 5, rr = k % 2 == 0 ? 5.6 : 2.4;
            star << r.center() + QPointF(std::cos(a) * rr, std::sin(a) * rr + 0.4);
        }
        p.setBrush(Tone::kGold);
        p.drawPolygon(star);
        break;
    }
    case 5:
        p.setBrush(Tone::kPaper);
        p.drawRect(QRectF(r.left() + 2.5, 1.5, 13, 9));
        p.drawLine(QPointF(r.left() + 2.5, 1.5), QPointF(r.left() + 15.5, 10.5));
        p.drawLine(QPointF(r.left() + 2.5, 10.5), QPointF(r.left() + 15.5, 1.5));
        break;
    case 6:
        p.setBrush(Tone::kPaper);
        p.drawEllipse(r.center(), 5, 5);
        p.setBrush(Tone::kInk);
        // The left half of the circle, from 90° to 270°, is filled dark.
        p.drawChord(QRectF(r.center().x() - 5, r.center().y() - 5, 10, 10), 90 * 16, 180 * 16);
        break;
    case 7: {
        const double cx = r.center().x();
        // A ring, a shank, a crossbar and a lower arc, in dark blue.
        p.setPen(QPen(QColor(30, 40, 70), 1.4));
        p.drawEllipse(QPointF(cx, 2.2), 1.5, 1.5);
        p.drawLine(QPointF(cx, 3.5), QPointF(cx, 11));
        p.drawLine(QPointF(cx - 3.5, 5), QPointF(cx + 3.5, 5));
        p.drawArc(QRectF(cx - 5, 4, 10, 7), 180 * 16, 180 * 16);
        break;
    }
    case 8:
    case 9: {
        const QRectF cloth(r.left() + 3, 1.5, 13, 9);
        p.drawLine(QPointF(r.left() + 2.5, 1), QPointF(r.left() + 2.5, 12));
        // Image 8 has five alternating red and white stripes with a blue canton. Image 9 has a red
        // field with a blue saltire. Both get an outline at the end. Any i from 10 up draws
        // nothing.
        if (i == 8) {
            for (int k = 0; k < 5; ++k) {
                p.setPen(Qt::NoPen);
                p.setBrush(k % 2 == 0 ? QColor(190, 34, 40) : QColor(250, 250, 250));
                p.drawRect(QRectF(cloth.left(), cloth.top() + k * 1.8, cloth.width(), 1.8));
            }
            p.setBrush(QColor(32, 44, 110));
            p.drawRect(QRectF(cloth.left(), cloth.top(), 6, 5.4));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(186, 30, 34));
            p.drawRect(cloth);
            p.setPen(QPen(QColor(34, 50, 120), 1.6));
            p.drawLine(cloth.topLeft(), cloth.bottomRight());
            p.drawLine(cloth.bottomLeft(), cloth.topRight());
        }
        p.setPen(QPen(Tone::kInk, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cloth);
        break;
    }
    default:
        break;
    }
}

// ---- the panel's symbol cells -----------------------------------------------------------------------------

void FormationSymbol(QPainter& p, int formation, int facing, bool alternative)
{
    p.save();
    // The symbol is drawn about the painter's origin and turned by 60° per facing. The caller has
    // to put the origin at the cell's centre.
    p.rotate(facing * 60.0);
    // Formation 1 is a narrow upright box of 9 × 15. The others are 18 × 8, and formation 2
    // replaces the box with four small posts.
    const double w = formation == 1 ? 9 : 18, h = formation == 1 ? 15 : 8;
    const QRectF frame(-w / 2, -h / 2 + 1, w, h);
    const QColor ink(24, 22, 20), paper(244, 240, 226);
    QPen pen(ink, 1.3);
    pen.setJoinStyle(Qt::MiterJoin);
    if (formation == 2) {
        // Skirmishers: a loose line of small posts behind a broken front.
        p.setPen(pen);
        p.setBrush(paper);
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(-10 + i * 5.6, -1.0, 3.6, 3.6));
    } else {
        p.setPen(pen);
        // The alternative colouring swaps ink and paper and makes the front bar yellow.
        p.setBrush(alternative ? ink : paper);
        p.drawRect(frame);
        p.setPen(QPen(alternative ? paper : ink, 1.0));
        p.drawLine(frame.topLeft(), frame.bottomRight());
        p.drawLine(frame.topRight(), frame.bottomLeft());
    }
    p.setPen(Qt::NoPen);
    p.setBrush(alternative ? QColor(252, 222, 64) : ink);
    // The front bar lies along the box's top edge, or above the posts for formation 2. The
    // triangle on it points away from the box, which after the rotation is towards the facing.
    const double front = formation == 2 ? -4.5 : frame.top() - 1.8;
    if (formation == 2) {
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(-10 + i * 5.6, front, 3.6, 2.2));
    } else {
        p.drawRect(QRectF(-w / 2 - 0.6, front, w + 1.2, 2.4));
    }
    p.setBrush(ink);
    p.drawPolygon(QPolygonF() << QPointF(-2.6, front) << QPointF(2.6, front) << QPointF(0, front - 3.2));
    // A paper halo keeps the ink readable on the panel's dark plates.
    p.restore();
}

void DisruptedMark(QPainter& p)
{
    // A red jagged break with a dark edge.
    QPolygonF bolt;
    // The bolt spans about ±11 pixels around the origin, so the caller centres it in the same way
    // as the formation symbols.
    bolt << QPointF(-3, -11) << QPointF(4, -11) << QPointF(1, -3) << QPointF(6, -3) << QPointF(-4, 11)
         << QPointF(-1, 1) << QPointF(-6, 1);
    p.setPen(QPen(QColor(24, 22, 20), 1.2));
    p.setBrush(QColor(214, 32, 28));
    p.drawPolygon(bolt);
}

QImage SaveFormat(const QImage& image)
{
    // Every picture is converted to RGB32 before it goes into a Dib.
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

QImage PaintPanelPicture(PanelPicture picture)
{
    const PanelPictureLayout& l = LayoutOf(picture);
    switch (picture) {
    case PictureBlankboxH:
    case PictureBlankboxV:
        return PaintBlank(l.width, l.height);
    case PictureTerrainH:
    case PictureTerrainV:
        return PaintTerrain(l.width, l.height);
    case PictureUnits:
    case PictureUnitsColour:
        return PaintUnits(picture == PictureUnitsColour);
    case PictureUnitbox:
        // The unit frame has a 72 × 88 well at (12, 4) and its text column from x 96.
        return PaintBoxSheet(kUnitBoxWidth, kUnitBoxHeight, QRect(12, 4, 72, 88), 96);
    case PictureLeaderbox:
        // The leader frame's text column starts at the frame's full width, so PaintFrame draws
        // none.
        return PaintBoxSheet(kLeaderBoxWidth, kLeaderBoxHeight, QRect(11, 0, 72, 82), kLeaderBoxWidth);
    case PictureUnitname:
        return PaintUnitname(l.width, l.height);
    case PictureLeaders:
    case PictureLeadersColour:
        return PaintLeaders(kLeaderRows, false, picture == PictureLeadersColour);
    case PictureAnon:
    case PictureAnonColour:
        return PaintLeaders(2, true, picture == PictureAnonColour);
    case PictureUnknown:
        return PaintUnknown();
    default: {
        // Every picture after the named cases is a shift button, three to a direction. With n = 4,
        // for example, direction is 4 / 3 = 1 (down) and state is 4 % 3 = 1 (pressed).
        const int n = picture - PictureShiftUpU;
        return PaintShiftButton(l.width, l.height, n / 3, n % 3);
    }
    }
}

QImage PaintSidesPicture()
{
    QImage drawn(kSidesImages * kSidesImageWidth, kSidesImageHeight, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < kSidesImages; ++i)
            SidesImage(p, i);
    }
    // Laid on a white key. The paper and flag whites are off-white, and OnKey nudges any exact
    // white anyway.
    return OnKey(drawn, 0xFFFFFFFF);
}

// ---- player badges -------------------------------------------------------------------------------------

namespace
{
// A player's badge colour, and whether its number is written dark on it. Sixteen
// hues far enough apart to tell at 18 x 12, none of them the white key.
struct BadgeColour {
    QColor fill;
    bool dark_text;
};
// Indexed by player - 1, so players 1 to 16 are the only valid ones.
const BadgeColour kBadges[16] = {
    {QColor(34, 54, 120), false},  {QColor(170, 30, 36), false},  {QColor(36, 110, 52), false},
    {QColor(226, 178, 40), true},  {QColor(104, 50, 136), false}, {QColor(24, 126, 132), false},
    {QColor(212, 108, 28), false}, {QColor(96, 104, 112), false}, {QColor(64, 116, 214), false},
    {QColor(118, 26, 48), false},  {QColor(132, 138, 42), true},  {QColor(128, 76, 38), false},
    {QColor(196, 110, 178), true}, {QColor(120, 168, 196), true}, {QColor(196, 180, 124), true},
    {QColor(44, 44, 48), false},
};

// A rounded badge in the player's colour with a lighter rim along its top and the
// player's number; the digits of 10 to 16 are set narrower to keep inside it.
void PlayerBadge(QPainter& p, int player)
{
    const BadgeColour& colour = kBadges[player - 1];
    // The badge is placed at x = 18 × player, so cell 0 of the strip stays empty and ends up as
    // key.
    const QRectF badge(player * 18.0 + 1.5, 0.5, 15, 11);
    p.setPen(QPen(Tone::kInk, 1.0));
    p.setBrush(colour.fill);
    p.drawRoundedRect(badge, 3, 3);
    p.setPen(QPen(Shade(colour.fill, 48), 1.0));
    p.drawLine(QPointF(badge.left() + 2.5, 1.5), QPointF(badge.right() - 2.5, 1.5));

    QFont font("Liberation Sans");
    font.setBold(true);
    // Two-digit numbers use a pixel size of 8 and tighter spacing so they fit the 15-pixel badge.
    font.setPixelSize(player >= 10 ? 8 : 9);
    if (player >= 10)
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    QPainterPath digits;
    digits.addText(0, 0, font, QString::number(player));
    const QRectF box = digits.boundingRect();
    // The digits are centred on their path's bounding box at height 6.2, so one and two digits sit
    // alike.
    digits.translate(QPointF(badge.center().x(), 6.2) - box.center());
    p.setPen(Qt::NoPen);
    p.setBrush(colour.dark_text ? Tone::kInk : QColor(250, 248, 240));
    p.drawPath(digits);
}
} // namespace

QImage PaintPlayersPicture()
{
    QImage drawn(kPlayersImages * kPlayersImageWidth, kPlayersImageHeight, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The loop starts at player 1, so cell 0 stays transparent and becomes the white key.
        for (int player = 1; player < kPlayersImages; ++player)
            PlayerBadge(p, player);
    }
    return OnKey(drawn, 0xFFFFFFFF);
}

bool IsPanelSymbolCell(int cell)
{
    // Must match the ranges in PaintPanelSymbol: 66, then 72 to 83, then 85 to 90.
    return cell == 66 || (cell >= 72 && cell <= 83) || (cell >= 85 && cell <= 90);
}

bool PaintPanelSymbol(QPainter& painter, int cell, bool alternative)
{
    if (cell == 66) {
        DisruptedMark(painter);
        return true;
    }
    if (cell >= 72 && cell <= 83) {
        // Cells 72 to 77 are formation 0 and 78 to 83 formation 1, with facing (cell - 72) % 6.
        // Cell 80, for example, is formation 1 at facing 2, turned 120°.
        FormationSymbol(painter, (cell - 72) / 6, (cell - 72) % 6, alternative);
        return true;
    }
    if (cell >= 85 && cell <= 90) {
        // Cells 85 to 90 are formation 2 at facings 0 to 5.
        FormationSymbol(painter, 2, cell - 85, alternative);
        return true;
    }
    // Any other cell paints nothing and returns false.
    return false;
}

bool WriteInfoArt(const std::string& game_folder, std::string& error)
{
    QDir folder(QString::fromStdString(game_folder));
    // mkpath also succeeds when Info already exists.
    if (!folder.mkpath("Info")) {
        error = "cannot make the folder " + game_folder + "/Info";
        return false;
    }
    // Each file is named after its picture and written into Info. A failure sets `error` and
    // returns false.
    auto write = [&](const QImage& image, const std::string& name) {
        const std::string path = game_folder + "/Info/" + name + ".bmp";
        Dib dib(SaveFormat(image));
        if (!dib.WriteFile(path.c_str())) {
            error = "cannot write " + path;
            return false;
        }
        return true;
    };
    // Stops at the first picture that cannot be written, leaving any later ones unwritten.
    for (int i = 0; i < kPanelPictures; ++i)
        if (!write(PaintPanelPicture(PanelPicture(i)), LayoutOf(PanelPicture(i)).name))
            return false;
    // The && means Players is written only after Sides succeeds.
    return write(PaintSidesPicture(), "Sides") && write(PaintPlayersPicture(), "Players");
}
