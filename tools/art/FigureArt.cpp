/*
 * Draws the sprite sheets of the raised views and writes them as bitmaps into the Map folder: a
 * figure sheet for each counter kind, plate sheets, the 3D symbol sheet, and explosion and firing
 * strips, each at 100 % and 50 %. Every cell goes through PaintCell, which paints into a
 * transparent image with the painter moved to the cell's ground point and scaled, then lays the
 * result on a key-coloured sheet. Figures are built from Soldier, Horse, Wheel and Gun. Kind
 * painters collect parts as depth-keyed Pieces, which DrawPieces sorts so nearer parts cover
 * farther ones. PaintFigure turns a frame index back into facing, picture or side and formation,
 * and SpriteOffset shifts the figure to match the plate offsets.
 */
#include "FigureArt.h"
#include "UnitArt.h"

#include "platform/Dib.h"
#include "view/Sheets.h"
#include "view/UnitSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

// The figures stand on a ground plane seen from above at a slant: a ground point (u, v)
// lies at screen (u, v / 2), as the raised hexes are half as high as they are wide.
// Every figure is drawn in the units of the 100 % file around its ground point, with
// antialiasing on a transparent picture, and then laid on the key as the 2D symbols
// are: a pixel at least half covered takes its own colour unblended, every other one
// stays key. The 50 % cells are drawn at their own size with the painter scaled by 0.5.
namespace
{
constexpr double kPi = std::numbers::pi;
// The kit is drawn a little larger than its units, so that a figure reads at a glance
// on its hex.
constexpr double kFigureScale = 1.2;

namespace Ink
{
// A fixed palette. Ink::kInk is the dark edge that Cell draws round every stroke and shape.
const QColor kInk(24, 22, 20);
const QColor kFlesh(226, 178, 140);
const QColor kHair(70, 48, 30);
const QColor kMusket(92, 60, 34);
const QColor kSteel(190, 196, 204);
const QColor kWood(132, 92, 52);
const QColor kWoodDark(86, 58, 32);
const QColor kBronze(196, 146, 60);
const QColor kIron(62, 64, 70);
const QColor kIronDark(40, 42, 46);
const QColor kBay(120, 72, 40);
const QColor kChestnut(150, 92, 48);
const QColor kBlack(44, 36, 30);
const QColor kCanvas(236, 232, 214);
const QColor kGold(255, 200, 0);
const QColor kWhite(250, 250, 246);
const QColor kRed(200, 34, 30);
const QColor kNavy(28, 48, 126);
const QColor kEarth(128, 88, 50);
const QColor kEarthDark(84, 58, 34);
const QColor kSpoil(178, 142, 92);
const QColor kSmoke(226, 226, 220);
const QColor kSmokeDark(168, 168, 160);
const QColor kFire(255, 214, 64);
const QColor kFlame(246, 128, 30);
const QColor kHull(78, 74, 70);
const QColor kDeck(160, 130, 90);
const QColor kCrate(200, 164, 100);
} // namespace Ink

// The uniform of a picture: coat, trousers, hat, and whether the hat is a slouch hat.
struct Uniform {
    QColor coat;
    QColor trousers;
    QColor hat;
    bool slouch;
};

Uniform UniformOf(int picture)
{
    // Pictures 1, 2 and 3 have their own uniforms. Any other value, 0 or out of range alike, takes
    // the default.
    switch (picture) {
    case 1:
        return {QColor(34, 44, 92), QColor(40, 50, 96), QColor(30, 28, 28), true};
    case 2:
        return {QColor(150, 152, 150), QColor(128, 130, 128), QColor(136, 138, 136), false};
    case 3:
        return {QColor(176, 142, 90), QColor(130, 130, 124), QColor(104, 78, 50), true};
    default:
        return {QColor(44, 66, 140), QColor(120, 150, 196), QColor(30, 38, 80), false};
    }
}

// A side's own uniform (side 0 picture 0, side 1 picture 2).
Uniform SideUniform(int side)
{
    return UniformOf(side == 0 ? 0 : 2);
}

QColor Shade(QColor c, int d)
{
    // Moves each channel by d, clamped to 0..255, so a large darkening such as -70 never wraps.
    // The result is always opaque.
    return QColor(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255), std::clamp(c.blue() + d, 0, 255));
}

// The facing's axes on the ground: forward and to the figure's right.
struct Axes {
    QPointF forward;
    QPointF right;
    explicit Axes(int facing)
    {
        const double a = facing * kPi / 3.0;
        forward = QPointF(std::sin(a), -std::cos(a));
        right = QPointF(std::cos(a), std::sin(a));
    }
};

QPointF Screen(QPointF ground, double height = 0)
{
    // Halves the ground y and lifts by the height. For example, ground (10, 20) at height 5 lands
    // at screen (10, 5).
    return QPointF(ground.x(), ground.y() / 2 - height);
}

// One cell being drawn: the painter around the ground point and the pen of one file pixel.
struct Cell {
    QPainter& p;
    double u; // file pixels to a unit
    QPen Pen(const QColor& c, double width = 0) const
    {
        // No pen is thinner than one file pixel. At 50 % with the figure scale, u = 0.6, so the
        // minimum width is about 1.67 units.
        QPen pen(c, std::max(width, 1.0 / u));
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        return pen;
    }
    double Px() const { return 1.0 / u; }
    // The dark stroke must go first and be 2 file pixels wider, so one pixel of it shows on each
    // side of the coloured stroke.
    void Line(QPointF a, QPointF b, const QColor& c, double width)
    {
        // A dark edge under the stroke keeps thin parts readable on any ground.
        p.setPen(Pen(Ink::kInk, width + 2 * Px()));
        p.drawLine(a, b);
        p.setPen(Pen(c, width));
        p.drawLine(a, b);
    }
    void Blob(const QRectF& box, const QColor& c)
    {
        p.setPen(Pen(Ink::kInk, Px()));
        p.setBrush(c);
        p.drawEllipse(box);
    }
    void Shape(const QPolygonF& shape, const QColor& c)
    {
        p.setPen(Pen(Ink::kInk, Px()));
        p.setBrush(c);
        p.drawPolygon(shape);
    }
};

// Things of one cell, drawn far to near.
struct Piece {
    double depth;
    std::function<void()> draw;
};

void DrawPieces(std::vector<Piece>& pieces)
{
    // The sort is stable, so parts at equal depth keep the order in which they were pushed. The
    // limber and the gun carriage depend on this, with the small nudges added to their depths.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.depth < b.depth; });
    for (Piece& piece : pieces)
        piece.draw();
}

// ---- the kit ----------------------------------------------------------------------

enum class Carry { Musket, Flag, Rammer, Sword, None };

// A standing soldier on a ground point; `running` leans him forward, bare-headed.
void Soldier(Cell& c, QPointF ground, int facing, const Uniform& uniform, Carry carry, int side, bool running = false)
{
    // Drawn back to front by hand: legs, the hair blob behind the coat, the coat, the pack or the
    // belts, then the head and hat or the raised arms, and last what he carries. All lengths are
    // in 100 % file pixels before scaling.
    const Axes axes(facing);
    const QPointF foot = Screen(ground);
    const double lean = running ? 4.0 : 0.0;
    const QPointF lean_x(axes.forward.x() * lean, 0);
    const double toward = -axes.forward.y(); // 1 facing away, -1 facing the viewer
    // Legs: apart along the facing when running or seen from the side.
    const double stride = running ? 3.5 : 1.6;
    // Only the x part of the facing spreads the legs. Facing 0 or 3 gives no spread, so the legs
    // stand side by side 2.4 apart.
    const QPointF step(axes.forward.x() * stride, 0);
    const QPointF hip = foot + QPointF(0, -9) + lean_x * 0.5;
    c.Line(foot + step + QPointF(-1.2, 0), hip + QPointF(-1.2, 0), uniform.trousers, 2.4);
    c.Line(foot - step + QPointF(1.2, 0), hip + QPointF(1.2, 0), uniform.trousers, 2.4);
    // Pack or blanket roll on the back.
    const QPointF back(-axes.forward.x() * 3.4, -15);
    QPolygonF coat;
    coat << hip + QPointF(-3.6, 1) << hip + QPointF(3.6, 1) << hip + QPointF(3.0, -10) + lean_x
         << hip + QPointF(-3.0, -10) + lean_x;
    // Drawn before the coat, so the coat covers it wherever they overlap.
    if (toward > 0.2 && !running)
        c.Blob(QRectF(foot + QPointF(-3.4, -17.5), QSizeF(6.8, 5)), Ink::kHair);
    c.Shape(coat, uniform.coat);
    // A roll on the back is drawn only when the figure is turned mostly sideways on the screen.
    if (std::abs(axes.forward.x()) > 0.5 && !running)
        c.Blob(QRectF(foot + back + QPointF(-1.8, -2), QSizeF(3.6, 4.5)), Ink::kHair);
    if (!running && toward > 0.6) {
        // Seen from behind: the knapsack with its rolled blanket.
        c.Shape(QPolygonF() << hip + QPointF(-2.6, -2.5) << hip + QPointF(2.6, -2.5) << hip + QPointF(2.4, -8)
                            << hip + QPointF(-2.4, -8),
                Ink::kHair);
        c.Line(hip + QPointF(-3.2, -9), hip + QPointF(3.2, -9), Shade(uniform.trousers, -40), 1.6);
    } else if (!running && toward < -0.6) {
        // Seen from the front: the white cross belts.
        c.p.setPen(c.Pen(Ink::kWhite, 0.9));
        c.p.drawLine(hip + QPointF(-2.6, -9.4), hip + QPointF(2.4, -1.2));
        c.p.drawLine(hip + QPointF(2.6, -9.4), hip + QPointF(-2.4, -1.2));
    }
    // Head and hat.
    const QPointF head = foot + QPointF(0, -22) + lean_x;
    // When the figure faces away, the head shows hair, not a face.
    c.Blob(QRectF(head - QPointF(2.8, 2.8), QSizeF(5.6, 5.6)), toward > 0.6 ? Ink::kHair : Ink::kFlesh);
    if (!running) {
        if (uniform.slouch) {
            c.Blob(QRectF(head + QPointF(-4.4, -3.6), QSizeF(8.8, 2.6)), uniform.hat);
            c.Blob(QRectF(head + QPointF(-2.6, -5.6), QSizeF(5.2, 3.4)), uniform.hat);
        } else {
            QPolygonF kepi;
            kepi << head + QPointF(-2.8, -1.6) << head + QPointF(2.8, -1.6) << head + QPointF(2.2, -5.6)
                 << head + QPointF(-2.0, -5.0);
            c.Shape(kepi, uniform.hat);
            c.Line(head + QPointF(0, -1.6), head + QPointF(axes.forward.x() * 3.4, -1.2), Ink::kInk, 0.8);
        }
    } else {
        // Arms thrown up.
        c.Line(head + QPointF(-3, 4), head + QPointF(-5, -3), uniform.coat, 1.8);
        c.Line(head + QPointF(3, 4), head + QPointF(5, -3), uniform.coat, 1.8);
    }
    // What he carries, on the right shoulder.
    const double sx = axes.right.x() >= 0 ? 1 : -1;
    const QPointF shoulder = foot + QPointF(3.2 * sx, -18) + lean_x;
    switch (carry) {
    case Carry::Musket:
        c.Line(shoulder + QPointF(0.6 * sx, 7), shoulder + QPointF(-0.8 * sx, -9), Ink::kMusket, 1.4);
        c.Line(shoulder + QPointF(-0.8 * sx, -9), shoulder + QPointF(-1.0 * sx, -12), Ink::kSteel, 0.8);
        break;
    case Carry::Flag: {
        const QPointF top = shoulder + QPointF(0, -16);
        c.Line(shoulder + QPointF(0, 8), top, Ink::kWood, 1.0);
        // The flag flies opposite to the forward x. With forward.x zero it flies to +x.
        const double fx = -axes.forward.x() >= 0 ? 1 : -1;
        QPolygonF flag;
        flag << top << top + QPointF(9 * fx, 1) << top + QPointF(9 * fx, 7) << top + QPointF(0, 6);
        c.Shape(flag, side == 0 ? Ink::kWhite : Ink::kRed);
        // Side 0 gets three stripes and a corner block; side 1 gets two crossing lines on red.
        if (side == 0) {
            for (int s = 0; s < 3; ++s)
                c.p.fillRect(QRectF(top + QPointF(0, 1.2 + 2 * s), QSizeF(9 * fx, 1.0)), Ink::kRed);
            c.p.fillRect(QRectF(top + QPointF(0, 0.5), QSizeF(4 * fx, 3.4)), Ink::kNavy);
        } else {
            c.p.setPen(c.Pen(Ink::kNavy, 1.2));
            c.p.drawLine(top + QPointF(0, 0.6), top + QPointF(9 * fx, 6.4));
            c.p.drawLine(top + QPointF(0, 5.6), top + QPointF(9 * fx, 1.6));
        }
        break;
    }
    case Carry::Rammer:
        c.Line(shoulder + QPointF(2 * sx, 6), shoulder + QPointF(-3 * sx, -12), Ink::kWood, 1.2);
        break;
    case Carry::Sword:
        c.Line(shoulder + QPointF(0, 2), shoulder + QPointF(4 * sx, -9), Ink::kSteel, 1.0);
        break;
    case Carry::None:
        break;
    }
}

// A horse on a ground point, its body along the facing; a rider when `rider` is set.
void Horse(Cell& c, QPointF ground, int facing, const QColor& coat, const Uniform* rider, Carry carry, int side)
{
    const Axes axes(facing);
    const double half = 10.0;
    // The body is a thick line between two points 10 units fore and aft of the ground point,
    // lifted 12.
    const QPointF front = Screen(ground + axes.forward * half, 12);
    const QPointF rear = Screen(ground - axes.forward * half, 12);
    // The screen step of 2.4 ground units to the horse's right; Screen(QPointF()) is the screen
    // origin.
    const QPointF across = Screen(axes.right * 2.4) - Screen(QPointF());
    // Legs: the far pair, then the body, then the near pair.
    auto legs = [&](double sign) {
        for (const QPointF& end : {front, rear}) {
            const QPointF top = end + across * sign + QPointF(0, 2);
            c.Line(top, QPointF(top.x(), top.y() + 11), Shade(coat, -20), 1.8);
        }
    };
    // When the right side points down the screen, toward the viewer, the right legs are the near
    // pair. The far pair is drawn before the body and the near pair after it.
    const bool right_near = axes.right.y() > 0;
    legs(right_near ? -1 : 1);
    // Tail.
    c.Line(rear, rear + QPointF(-axes.forward.x() * 3, 8), Ink::kBlack, 1.4);
    c.Line(rear, front, coat, 7.0);
    legs(right_near ? 1 : -1);
    // Neck and head, raised at the front.
    const QPointF head = front + QPointF(axes.forward.x() * 4.5, -7 + axes.forward.y() * 2);
    c.Line(front, head, coat, 4.0);
    c.Blob(QRectF(head - QPointF(2.6, 2.2), QSizeF(5.2 + std::abs(axes.forward.x()) * 2, 4.4)), Shade(coat, -10));
    if (rider == nullptr)
        return;
    // The rider's seat is 15 above the ground point. His torso and head are built upward from
    // there.
    const QPointF seat = Screen(ground, 15);
    c.Line(seat + QPointF(0, 1), seat + QPointF(0, 6), rider->trousers, 2.6);
    QPolygonF torso;
    torso << seat + QPointF(-3.2, 1) << seat + QPointF(3.2, 1) << seat + QPointF(2.6, -9) << seat + QPointF(-2.6, -9);
    c.Shape(torso, rider->coat);
    const QPointF top = seat + QPointF(0, -11.5);
    // When the horse faces away, the rider shows the back of his head.
    c.Blob(QRectF(top - QPointF(2.6, 2.6), QSizeF(5.2, 5.2)), axes.forward.y() < -0.3 ? Ink::kHair : Ink::kFlesh);
    if (rider->slouch)
        c.Blob(QRectF(top + QPointF(-4, -3.4), QSizeF(8, 2.6)), rider->hat);
    else
        c.Shape(QPolygonF() << top + QPointF(-2.6, -1.4) << top + QPointF(2.6, -1.4) << top + QPointF(2, -5.2)
                            << top + QPointF(-2, -4.6),
                rider->hat);
    const double sx = axes.right.x() >= 0 ? 1 : -1;
    if (carry == Carry::Sword) {
        c.Line(seat + QPointF(3 * sx, -7), seat + QPointF(7 * sx, -17), Ink::kSteel, 1.0);
    } else if (carry == Carry::Flag) {
        const QPointF pole = seat + QPointF(-3.5 * sx, -20);
        c.Line(seat + QPointF(-3.5 * sx, 2), pole, Ink::kWood, 1.0);
        const double fx = -axes.forward.x() >= 0 ? 1 : -1;
        c.Shape(QPolygonF() << pole << pole + QPointF(8 * fx, 1.5) << pole + QPointF(0, 5),
                side == 0 ? Ink::kNavy : Ink::kRed);
    } else if (carry == Carry::Musket) {
        c.Line(seat + QPointF(3 * sx, -1), seat + QPointF(1 * sx, -14), Ink::kMusket, 1.2);
    }
}

// A wheel standing in the plane of the facing, its hub at a ground point.
void Wheel(Cell& c, QPointF ground, int facing, double radius, const QColor& colour)
{
    const Axes axes(facing);
    const QPointF hub = Screen(ground, radius);
    // The ellipse's width follows how side-on the wheel is: 2 * r * |forward.x|, at least 2.4. For
    // radius 8.5, facing 0 gives 2.4 and facing 1 gives about 14.7.
    const double w = std::max(2.4, 2 * radius * std::abs(axes.forward.x()));
    c.p.setPen(c.Pen(Ink::kInk, 3.0));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawEllipse(QRectF(hub.x() - w / 2, hub.y() - radius, w, 2 * radius));
    c.p.setPen(c.Pen(colour, 1.6));
    c.p.drawEllipse(QRectF(hub.x() - w / 2, hub.y() - radius, w, 2 * radius));
    c.p.setPen(c.Pen(colour, 0.8));
    c.p.drawLine(hub + QPointF(0, -radius), hub + QPointF(0, radius));
    c.Blob(QRectF(hub - QPointF(1.2, 1.2), QSizeF(2.4, 2.4)), Ink::kWoodDark);
}

// A field gun on its carriage, the muzzle towards `aim` (the facing, or its opposite
// behind a limber).
void Gun(Cell& c, QPointF ground, int aim, int group, std::vector<Piece>& pieces)
{
    const Axes axes(aim);
    // Only group % 3 chooses the barrel, so groups 3 to 5 repeat the looks of 0 to 2.
    const int type = group % 3; // 0 bronze smoothbore, 1 iron rifle, 2 heavy rifle
    const QColor barrel = type == 0 ? Ink::kBronze : type == 1 ? Ink::kIron : Ink::kIronDark;
    const double length = type == 2 ? 23 : 19;
    const double radius = 8.5;
    for (double s : {-1.0, 1.0}) {
        const QPointF at = ground + axes.right * (7.0 * s);
        // Each part captures the cell by reference, so the pieces must be drawn while that cell is
        // still alive, as every caller does before returning.
        pieces.push_back({at.y(), [&c, at, aim, radius] { Wheel(c, at, aim, radius, Ink::kWood); }});
    }
    // The carriage is nudged 0.1 deeper than the ground point. At facings 0 and 3 both wheels
    // share its depth, and the carriage is drawn after them.
    pieces.push_back({ground.y() + 0.1, [&c, ground, axes, length, barrel, type, radius] {
                          const QPointF trail_end = Screen(ground - axes.forward * 22, 0.5);
                          const QPointF axle = Screen(ground, radius);
                          c.Line(axle, trail_end, Ink::kWood, 3.4);
                          const QPointF breech = Screen(ground - axes.forward * 5, radius + 1);
                          const QPointF muzzle = Screen(ground + axes.forward * length, radius + 2);
                          c.Line(breech, muzzle, barrel, type == 2 ? 4.8 : 4.0);
                          if (type == 2)
                              c.Line(breech, Screen(ground, radius + 1), Ink::kIron, 6.0);
                      }});
}

// ---- sprites by kind ---------------------------------------------------------------

// Where the figure's ground centre lies in its cell: under the plate's centre.
QPointF GroundCentre(QSize cell, bool half, QPoint offset)
{
    // At 50 % the plate offset is halved along with the cell. For example, a 66 by 66 cell with
    // offset (0, -12) gives the ground centre (33, 45).
    const QPoint o = half ? offset / 2 : offset;
    return QPointF(cell.width() / 2 - o.x(), cell.height() / 2 - o.y());
}

void Infantry(Cell& c, int facing, int picture, bool column)
{
    const Axes axes(facing);
    const Uniform uniform = UniformOf(picture);
    // Pictures 2 and up are side 1.
    const int side = picture >= 2 ? 1 : 0;
    std::vector<Piece> pieces;
    std::vector<QPointF> places;
    // A column is three ranks of two, 9 apart along the facing. A line is four abreast, 10 apart.
    // The second place carries the flag.
    if (column) {
        for (double along : {9.0, 0.0, -9.0})
            for (double across : {-4.0, 4.0})
                places.push_back(axes.forward * along + axes.right * across);
    } else {
        for (double across : {-15.0, -5.0, 5.0, 15.0})
            places.push_back(axes.right * across);
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Carry carry = i == 1 ? Carry::Flag : Carry::Musket;
        const QPointF at = places[i];
        pieces.push_back({at.y(), [&c, at, facing, uniform, carry, side] { Soldier(c, at, facing, uniform, carry, side); }});
    }
    DrawPieces(pieces);
}

void Routed(Cell& c, int facing, int side)
{
    const Axes axes(facing);
    const Uniform uniform = SideUniform(side);
    std::vector<Piece> pieces;
    // Three running men at fixed spots around the ground point, with nothing carried.
    const QPointF places[3] = {axes.right * -12 + axes.forward * 4, axes.forward * -5, axes.right * 11 + axes.forward * 6};
    for (const QPointF& at : places)
        pieces.push_back({at.y(), [&c, at, facing, uniform, side] {
                              Soldier(c, at, facing, uniform, Carry::None, side, true);
                          }});
    DrawPieces(pieces);
}

void Cavalry(Cell& c, int facing, int picture)
{
    const Axes axes(facing);
    const Uniform uniform = UniformOf(picture);
    const int side = picture >= 2 ? 1 : 0;
    std::vector<Piece> pieces;
    // Two riders placed diagonally: the first on a bay with a sword, the second on a chestnut with
    // the flag.
    const QPointF places[2] = {axes.right * -7 + axes.forward * 2, axes.right * 7 - axes.forward * 2};
    for (int i = 0; i < 2; ++i) {
        const QPointF at = places[i];
        const QColor coat = i == 0 ? Ink::kBay : Ink::kChestnut;
        const Carry carry = i == 0 ? Carry::Sword : Carry::Flag;
        pieces.push_back({at.y(), [&c, at, facing, coat, uniform, carry, side] {
                              Horse(c, at, facing, coat, &uniform, carry, side);
                          }});
    }
    DrawPieces(pieces);
}

// Picture p of sheet a: group (0 .. 5) and whether the crew is there.
void GunsUnlimbered(Cell& c, int facing, int picture)
{
    // The group is the last one whose first picture is at most the picture. The group's first
    // picture is its uncrewed frame. For example, picture 7 is crewed in group 1, picture 5 is
    // not, and pictures from 13 on are side 1.
    static constexpr int kFirst[6] = {0, 5, 9, 13, 17, 21};
    int group = 0;
    for (int g = 0; g < 6; ++g)
        if (picture >= kFirst[g])
            group = g;
    const bool crewed = picture != kFirst[group];
    const int side = group >= 3 ? 1 : 0;
    // The uniform number is side * 2 plus the picture's parity, so it is always 0 to 3.
    const Uniform uniform = UniformOf(side * 2 + (picture % 2));
    const Axes axes(facing);
    std::vector<Piece> pieces;
    Gun(c, QPointF(0, 0), facing, group, pieces);
    if (crewed) {
        const QPointF places[3] = {axes.right * -15 - axes.forward * 5, axes.right * 15 - axes.forward * 3,
                                   axes.forward * -28 + axes.right * 4};
        const Carry carries[3] = {Carry::Rammer, Carry::None, Carry::Sword};
        for (int i = 0; i < 3; ++i) {
            const QPointF at = places[i];
            const Carry carry = carries[i];
            pieces.push_back({at.y(), [&c, at, facing, uniform, carry, side] {
                                  Soldier(c, at, facing, uniform, carry, side);
                              }});
        }
    }
    DrawPieces(pieces);
}

// A team of horses in pairs ahead of a vehicle, drivers on the left horses.
void Team(Cell& c, int facing, int side, double lead, int pairs, std::vector<Piece>& pieces)
{
    // Pairs of horses start `lead` ahead of the ground point, each pair 20 further on. For
    // example, a lead of 14 with 2 pairs puts horses at 14 and 34 ahead, 4.5 to each side.
    const Axes axes(facing);
    // Wagons belong to no side: their teamsters wear civilian brown.
    static const Uniform kDrivers[3] = {SideUniform(0), SideUniform(1),
                                        {QColor(120, 84, 52), QColor(70, 62, 56), QColor(60, 50, 40), true}};
    // Any side above 2 or below 0 is clamped to a table entry; side 2 is the civilian teamster.
    const Uniform* driver = &kDrivers[std::clamp(side, 0, 2)];
    for (int pair = 0; pair < pairs; ++pair)
        for (double s : {-1.0, 1.0}) {
            const QPointF at = axes.forward * (lead + 20.0 * pair) + axes.right * (4.5 * s);
            // The coats alternate like a checkerboard: pair 0 is black on the left and bay on the
            // right, and pair 1 is swapped.
            const QColor coat = (pair + (s > 0)) % 2 ? Ink::kBay : Ink::kBlack;
            const Uniform* rider = s < 0 ? driver : nullptr;
            pieces.push_back({at.y(), [&c, at, facing, coat, rider, side] {
                                  Horse(c, at, facing, coat, rider, Carry::None, side);
                              }});
        }
}

void GunsLimbered(Cell& c, int facing, int side)
{
    const Axes axes(facing);
    std::vector<Piece> pieces;
    Team(c, facing, side, 14, 2, pieces);
    // The limber: a chest on two wheels.
    for (double s : {-1.0, 1.0}) {
        const QPointF at = axes.right * (5 * s);
        pieces.push_back({at.y(), [&c, at, facing] { Wheel(c, at, facing, 5.5, Ink::kWood); }});
    }
    // A depth of 0.05 puts the chest just behind the two wheels at facings where both wheels have
    // depth 0.
    pieces.push_back({0.05, [&c, axes] {
                          const QPointF a = Screen(axes.forward * 4, 9), b = Screen(axes.forward * -4, 9);
                          c.Line(a, b, Ink::kWoodDark, 7.0);
                          c.Line(a + QPointF(0, -2), b + QPointF(0, -2), Ink::kWood, 4.0);
                      }});
    // The gun behind, its trail hooked on and its muzzle to the rear.
    std::vector<Piece> gun;
    // The gun trails 20 behind, its muzzle turned to the rear. Group side * 3 gives both sides the
    // bronze barrel.
    Gun(c, axes.forward * -20, (facing + 3) % 6, side * 3, gun);
    // The gun's parts join the team's list, so all of them are sorted together.
    for (Piece& piece : gun)
        pieces.push_back(std::move(piece));
    DrawPieces(pieces);
}

void Wagons(Cell& c, int facing)
{
    const Axes axes(facing);
    std::vector<Piece> pieces;
    Team(c, facing, 2, 16, 2, pieces);
    for (double along : {5.0, -12.0})
        for (double s : {-1.0, 1.0}) {
            const QPointF at = axes.forward * along + axes.right * (6 * s);
            pieces.push_back({at.y(), [&c, at, facing] { Wheel(c, at, facing, 5.0, Ink::kWoodDark); }});
        }
    // The bed runs from +6 to -13 along the facing, so its centre lies 3.5 back. Its depth is that
    // centre's ground y plus a small nudge past the wheels.
    pieces.push_back({axes.forward.y() * -3.5 + 0.05, [&c, axes] {
                          const QPointF a = Screen(axes.forward * 6, 9), b = Screen(axes.forward * -13, 9);
                          c.Line(a, b, Ink::kWood, 9.0);
                          // The canvas tilt, arched over the bed.
                          const QPointF ta = Screen(axes.forward * 5, 15), tb = Screen(axes.forward * -12, 15);
                          c.Line(ta, tb, Ink::kCanvas, 12.0);
                      }});
    DrawPieces(pieces);
}

void Leader(Cell& c, int facing, int side, bool mounted)
{
    const Uniform uniform = SideUniform(side);
    Uniform officer = uniform;
    // Side 1 officers wear a slouch hat and side 0 a dark kepi, whatever the side's uniform.
    officer.slouch = side == 1;
    officer.hat = side == 0 ? QColor(24, 24, 30) : QColor(120, 110, 96);
    if (mounted)
        Horse(c, QPointF(0, 0), facing, Ink::kBlack, &officer, Carry::Flag, side);
    else
        Soldier(c, QPointF(0, 0), facing, officer, Carry::Flag, side);
}

void Gunboat(Cell& c, int facing, int picture)
{
    const Axes axes(facing);
    // Only picture 1 is side 1; every other picture is side 0.
    const int side = picture == 1 ? 1 : 0;
    auto deck = [&](double along, double across, double height) {
        return Screen(axes.forward * along + axes.right * across, height);
    };
    QPolygonF hull_side, hull_top;
    const double len = 36, beam = 11;
    hull_side << deck(len, 0, 0) << deck(len * 0.6, beam, 0) << deck(-len, beam, 0) << deck(-len, -beam, 0)
              << deck(len * 0.6, -beam, 0);
    QPolygonF lower;
    lower << deck(len, 0, -4) << deck(len * 0.6, beam, -4) << deck(-len, beam, -4) << deck(-len, -beam, -4)
          << deck(len * 0.6, -beam, -4);
    // No depth sort is used: the lower hull, deck, casemate, roof, funnel, smoke, flag and bow gun
    // are drawn in that fixed order. The hull's first point is the pointed bow at +36 along the
    // facing.
    c.Shape(lower, Ink::kHull);
    hull_top << deck(len, 0, 3) << deck(len * 0.6, beam, 3) << deck(-len, beam, 3) << deck(-len, -beam, 3)
             << deck(len * 0.6, -beam, 3);
    c.Shape(hull_top, Ink::kDeck);
    // The casemate: a sloped iron box amidships.
    QPolygonF casemate;
    casemate << deck(16, 8, 4) << deck(-18, 8, 4) << deck(-18, -8, 4) << deck(16, -8, 4);
    c.Shape(casemate, Ink::kIron);
    QPolygonF roof;
    roof << deck(12, 5, 12) << deck(-14, 5, 12) << deck(-14, -5, 12) << deck(12, -5, 12);
    c.Shape(roof, Shade(Ink::kIron, 30));
    // Funnel with smoke, flag at the stern.
    const QPointF funnel = deck(-2, 0, 12);
    c.Line(funnel, funnel + QPointF(0, -16), Ink::kBlack, 4.0);
    c.Blob(QRectF(funnel + QPointF(-5, -27), QSizeF(10, 8)), Ink::kSmokeDark);
    c.Blob(QRectF(funnel + QPointF(-1, -34), QSizeF(12, 9)), Ink::kSmoke);
    const QPointF pole = deck(-len + 2, 0, 3);
    c.Line(pole, pole + QPointF(0, -20), Ink::kWood, 1.0);
    c.Shape(QPolygonF() << pole + QPointF(0, -20) << pole + QPointF(9, -19) << pole + QPointF(9, -13)
                        << pole + QPointF(0, -14),
            side == 0 ? Ink::kNavy : Ink::kRed);
    // The bow gun.
    c.Line(deck(16, 0, 8), deck(26, 0, 9), Ink::kIronDark, 3.0);
}

// The ground offset of a kind's plate (view's base offsets) for a frame's counter.
QPoint SpriteOffset(int kind, int frame)
{
    // The facing is frame % 6. Facings 1 and 4 are the slanted ones, which shift 6 left for most
    // kinds. Limbered guns go 4 right at facing 4 and 4 left at facing 1. Infantry columns sit 2
    // higher, except in the routed row.
    const int facing = frame % 6;
    const bool slanted = facing == 1 || facing == 4;
    switch (kind) {
    case 0:
        return QPoint(slanted ? -6 : 0, -8);
    case 1:
    case 4:
        return QPoint(slanted ? -6 : 0, -12);
    case 2:
        return QPoint(0, (frame % 12) >= 6 && frame / 12 < Sprite3D::kInfantryPictures ? -14 : -12);
    case 3:
        // Row 2 of kind 3 is the wagons, which are never shifted sideways.
        if (frame / 6 == 2)
            return QPoint(0, -12);
        return QPoint(facing == 4 ? 4 : facing == 1 ? -4 : 0, -12);
    case 5:
        return QPoint(slanted ? -6 : 0, -12);
    default:
        return QPoint(0, -12);
    }
}

void PaintFigure(Cell& c, int kind, int frame)
{
    // Kind 2 uses 12 frames per picture, line in the first 6 and column in the next. Other kinds
    // use 6 per row, and the row is the picture or the side. For example, kind 2 frame 45 is
    // picture 3, in column, facing 3.
    const int facing = frame % 6;
    switch (kind) {
    case 0:
        return GunsUnlimbered(c, facing, frame / 6);
    case 1:
        return Cavalry(c, facing, frame / 6);
    case 2:
        // The row after the last infantry picture holds the routed men, with side 0 in its first
        // six frames and side 1 in the next six.
        if (frame / 12 == Sprite3D::kInfantryPictures)
            return Routed(c, facing, (frame % 12) / 6);
        return Infantry(c, facing, frame / 12, (frame % 12) >= 6);
    case 3:
        if (frame / 6 == 2)
            return Wagons(c, facing);
        return GunsLimbered(c, facing, frame / 6);
    case 4:
        return Leader(c, facing, frame / 6, true);
    case 5:
        return Leader(c, facing, frame / 6, false);
    // Kind 6 and any higher kind draw the gunboat.
    default:
        return Gunboat(c, facing, frame / 6);
    }
}

// A part of a sheet with its key made transparent.
QImage KeyedOut(const QImage& sheet, const QRect& part)
{
    // Alpha is forced opaque before comparing, so only the colour decides. Matching pixels become
    // fully transparent.
    QImage image = sheet.copy(part).convertToFormat(QImage::Format_ARGB32);
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i)
            if ((image.pixel(i, j) | 0xFF000000u) == Palette::kKey)
                image.setPixel(i, j, 0);
    return image;
}

// Paints one cell of a sheet: `paint` draws in 100 % units around `origin`, enlarged
// by `scale`.
void PaintCell(QImage& sheet, const QRect& cell, QPointF origin, bool half, const std::function<void(Cell&)>& paint,
               double scale = 1.0)
{
    // The painting goes to a transparent image first, so LayOnKey can tell coverage from untouched
    // pixels.
    QImage drawn(cell.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The clip keeps strokes from spilling into the neighbouring cells of the sheet.
        painter.setClipRect(QRect(QPoint(0, 0), cell.size()));
        painter.translate(origin);
        // Half cells scale by 0.5 and figures by kFigureScale on top. A 50 % figure is drawn at
        // 0.6.
        const double u = (half ? 0.5 : 1.0) * scale;
        painter.scale(u, u);
        Cell c{painter, u};
        // The painter goes out of scope at the closing brace, which ends its painting before
        // LayOnKey reads the image.
        paint(c);
    }
    LayOnKey(drawn, sheet, cell.topLeft());
}

QImage KeySheet(int width, int height)
{
    // A sheet is never smaller than 1 by 1, and it starts as all key.
    QImage sheet(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    sheet.fill(Palette::kKey);
    return sheet;
}

// ---- plates -------------------------------------------------------------------------

// The plate's half axes on the ground, across and along the facing, by kind.
constexpr double kPlateAxes[Sprite3D::kBaseKinds][2] = {{30, 40}, {20, 70}, {36, 18}, {18, 40}, {16, 34}, {9, 12}};

void Plate(Cell& c, QSizeF cell, int kind, int facing, int group)
{
    const Axes axes(facing);
    // Ground half axes across and along the facing, scaled down by the fit below.
    double across = kPlateAxes[kind][0], along = kPlateAxes[kind][1];
    const double thick = kind == 5 ? 2.0 : 3.0;
    auto outline = [&](double scale, double lift) {
        QPolygonF shape;
        for (int i = 0; i < 48; ++i) {
            const double t = 2 * kPi * i / 48;
            shape << Screen(axes.right * (across * scale * std::cos(t)) + axes.forward * (along * scale * std::sin(t)),
                            lift);
        }
        return shape;
    };
    // Shrink to the cell, with room for the rim.
    const QRectF box = outline(1.0, 0).boundingRect();
    // The fit only shrinks, never enlarges. It leaves 2 units of margin, plus the rim's thickness
    // in height.
    const double fit = std::min({1.0, (cell.width() / 2 - 2) / (box.width() / 2),
                                 (cell.height() / 2 - thick - 2) / (box.height() / 2)});
    across *= fit;
    along *= fit;
    QColor top;
    bool highlighted = false;
    // Groups 0 to 7 hold side (bit 0), selected (bit 1) and highlighted (4 and up). Groups from 8
    // on are neutral earth, and only 8 is highlighted. So frame 25 (facing 1, group 8) is neutral
    // highlighted, and frame 28 (group 9) is neutral plain.
    if (group >= 8) {
        top = Ink::kEarth;
        highlighted = group == 8;
    } else {
        const int side = group % 2;
        const bool selected = (group / 2) % 2 == 1;
        highlighted = group >= 4;
        top = Shade(SideColour::Base(side), selected ? 60 : 0);
    }
    // Moving half the thickness down centres the rim and top in the cell.
    c.p.translate(0, thick / 2);
    // The rim: the plate's edge seen below its top.
    c.Shape(outline(1.0, 0), Shade(top, -70));
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(Shade(top, -70));
    // The rim is built from copies of the outline stacked every half unit up to the top.
    for (double lift = 0.5; lift < thick; lift += 0.5)
        c.p.drawPolygon(outline(1.0, lift));
    c.p.setPen(c.Pen(highlighted ? Ink::kGold : Ink::kInk, highlighted ? 2.0 : 1.0));
    c.p.setBrush(top);
    // A highlighted top is inset to 96 %, so its wider gold edge stays inside the rim.
    c.p.drawPolygon(outline(highlighted ? 0.96 : 1.0, thick));
    if (highlighted) {
        // A light glint along the far edge.
        c.p.setPen(c.Pen(Shade(Ink::kGold, 50), 1.2));
        QPolygonF far = outline(0.78, thick);
        QPolygonF arc;
        for (int i = 0; i < far.size(); ++i)
            if (far[i].y() < -thick - 0.3 * along * 0.5 * fit)
                arc << far[i];
        if (arc.size() > 1)
            c.p.drawPolyline(arc);
    }
}

// ---- 3D symbol cells -------------------------------------------------------------------

// A body lying on the ground, turned by an angle in the ground plane.
void Fallen(Cell& c, QPointF at, double angle, const Uniform& uniform)
{
    // Ground vectors with the y halved, as in Screen. `across` is halved again to flatten the
    // body.
    const QPointF along(std::cos(angle), std::sin(angle) / 2);
    const QPointF across(-std::sin(angle) / 2, std::cos(angle) / 4);
    c.Line(at - along * 6, at + along * 3, uniform.coat, 4.6);
    c.Line(at + along * 3 + across * 2, at + along * 10 + across * 3, uniform.trousers, 2.2);
    c.Line(at + along * 3 - across * 2, at + along * 10 - across * 1, uniform.trousers, 2.2);
    c.Blob(QRectF(at - along * 9 - QPointF(2.4, 2.4), QSizeF(4.8, 4.8)), Ink::kFlesh);
}

void Casualties(Cell& c, int side, int count, int variant)
{
    const Uniform uniform = SideUniform(side);
    for (int i = 0; i < count; ++i) {
        // A fixed scatter from i and the variant. Variant 3, body 0 gives k = 9 and lands at (-9,
        // -5) with an angle of 1.8. The offsets keep x within -18..18 and y within -8..8, and k is
        // never negative here, so the modulo never turns negative.
        const int k = i * 7 + variant * 3;
        const QPointF at(((k * 29 + 7) % 37) - 18, ((k * 13 + 5) % 17) - 8);
        Fallen(c, at, (k % 7) * 0.9, uniform);
    }
}

void Sabres(Cell& c)
{
    c.Line(QPointF(-12, 8), QPointF(12, -12), Ink::kSteel, 2.0);
    c.Line(QPointF(12, 8), QPointF(-12, -12), Ink::kSteel, 2.0);
    c.Line(QPointF(-14, 6), QPointF(-9, 10), Ink::kGold, 2.0);
    c.Line(QPointF(14, 6), QPointF(9, 10), Ink::kGold, 2.0);
}

void Objective3D(Cell& c, int side)
{
    c.Blob(QRectF(-6, -2, 12, 4), Ink::kEarthDark);
    c.Line(QPointF(0, 0), QPointF(0, -28), Ink::kWood, 1.6);
    QPolygonF flag;
    flag << QPointF(0, -28) << QPointF(16, -26) << QPointF(16, -16) << QPointF(0, -18);
    c.Shape(flag, side == 0 ? Ink::kNavy : Ink::kRed);
    c.Blob(QRectF(5, -25, 5, 5), Ink::kWhite);
}

void Trail3D(Cell& c, int direction)
{
    const Axes axes(direction);
    const QPointF tip = Screen(axes.forward * 30), tail = Screen(axes.forward * 6);
    c.Line(tail, tip, Ink::kGold, 2.4);
    const QPointF back = Screen(axes.forward * 22);
    c.Line(tip, back + (Screen(axes.right * 6) - Screen(QPointF())), Ink::kGold, 2.4);
    c.Line(tip, back - (Screen(axes.right * 6) - Screen(QPointF())), Ink::kGold, 2.4);
}

// A low wall of logs and earth along a hexside of a direction.
void Breastwork3D(Cell& c, int direction)
{
    static const QPointF kAlong[6] = {{1, 0}, {37, 32}, {-37, 32}, {1, 0}, {37, 32}, {-37, 32}};
    // The table repeats every three directions, so opposite hexsides use the same line. It is
    // normalised and then runs 17 units each way.
    QPointF d = kAlong[direction];
    d /= std::hypot(d.x(), d.y());
    const QPointF a = -d * 17, b = d * 17;
    c.Line(a + QPointF(0, 2), b + QPointF(0, 2), Ink::kEarthDark, 6.0);
    c.Line(a, b, Ink::kSpoil, 4.0);
    c.Line(a + QPointF(0, -3), b + QPointF(0, -3), Ink::kWood, 2.4);
}

void SightBlocked3D(Cell& c)
{
    c.p.setPen(c.Pen(Ink::kInk, 5));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawEllipse(QRectF(-16, -9, 32, 18));
    c.p.setPen(c.Pen(Ink::kRed, 3));
    c.p.drawEllipse(QRectF(-16, -9, 32, 18));
    c.Line(QPointF(-11, 6), QPointF(11, -6), Ink::kRed, 3);
}

void Puff(Cell& c, QPointF at, double r, const QColor& colour)
{
    c.Blob(QRectF(at - QPointF(r, r * 0.8), QSizeF(2 * r, 1.6 * r)), colour);
}

void Fired3D(Cell& c)
{
    Puff(c, QPointF(14, -22), 7, Ink::kSmokeDark);
    Puff(c, QPointF(20, -26), 6, Ink::kSmoke);
    Puff(c, QPointF(10, -28), 5, Ink::kSmoke);
}

void DeadHorse(Cell& c, int variant)
{
    const double s = variant == 1 ? -1 : 1;
    c.Line(QPointF(-10 * s, 4), QPointF(8 * s, 2 + variant), Ink::kBay, 7);
    c.Line(QPointF(8 * s, 2), QPointF(15 * s, -1), Ink::kBay, 4);
    for (double x : {-6.0, 4.0})
        c.Line(QPointF(x * s, 6), QPointF((x + 5) * s, 9), Shade(Ink::kBay, -20), 1.6);
}

void BrokenWheel(Cell& c, int variant)
{
    c.p.setPen(c.Pen(Ink::kInk, 3.5));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawArc(QRectF(-10 + 4 * variant, -4, 16, 9), 30 * 16, 250 * 16);
    c.p.setPen(c.Pen(Ink::kWood, 2));
    c.p.drawArc(QRectF(-10 + 4 * variant, -4, 16, 9), 30 * 16, 250 * 16);
    c.Line(QPointF(-12, 8), QPointF(6, 4), Ink::kWoodDark, 2.4);
}

void Abatis3D(Cell& c, int variant)
{
    for (int i = 0; i < 4; ++i) {
        const double x = -22 + i * 14 + (variant * 5 + i * 3) % 6;
        const double lean = ((variant + i) % 3 - 1) * 4;
        c.Line(QPointF(x, 6), QPointF(x + 8 + lean, -12), Ink::kWoodDark, 2.4);
        c.Line(QPointF(x + 4, 1), QPointF(x - 2, -6), Ink::kWood, 1.4);
        c.Line(QPointF(x + 6, -4), QPointF(x + 12, -9), Ink::kWood, 1.4);
    }
}

void Supply3D(Cell& c, bool plenty)
{
    const int crates = plenty ? 3 : 1;
    const QPointF places[3] = {{-6, 2}, {7, 3}, {0, -7}};
    for (int i = 0; i < crates; ++i) {
        const QPointF at = places[i];
        c.Shape(QPolygonF() << at + QPointF(-6, -2) << at + QPointF(6, -2) << at + QPointF(6, 6) << at + QPointF(-6, 6),
                Ink::kCrate);
        c.Shape(QPolygonF() << at + QPointF(-6, -2) << at + QPointF(-3, -6) << at + QPointF(9, -6) << at + QPointF(6, -2),
                Shade(Ink::kCrate, 30));
    }
}

void Trench3D(Cell& c, int variant)
{
    QPolygonF line;
    for (int i = 0; i <= 6; ++i)
        line << QPointF(-26 + i * 52.0 / 6, ((i + variant) % 2 ? 4 : -4) + (variant % 3 - 1) * 2);
    c.p.setPen(c.Pen(Ink::kSpoil, 7));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawPolyline(line.translated(0, -2));
    c.p.setPen(c.Pen(Ink::kEarthDark, 4));
    c.p.drawPolyline(line);
}

bool Symbol3DNamed(int n)
{
    // Cells outside these ranges are never painted and stay key.
    return n <= 1 || (n >= 4 && n <= 11) || (n >= 13 && n <= 23) || (n >= 24 && n <= 36) || (n >= 38 && n <= 43) ||
           (n >= 48 && n <= 55) || (n >= 60 && n <= 65);
}

void PaintSymbol3D(Cell& c, int n)
{
    using namespace SymbolCell3D;
    // The checks run in order and the first match paints. A cell that matches none stays blank.
    if (n >= kLightSide0 && n < kLightSide0 + 5)
        return Casualties(c, 0, 2, n - kLightSide0);
    // Both heavy cells draw seven bodies with variant 2, differing only by side.
    if (n == kHeavySide0 || n == kHeavySide1)
        return Casualties(c, n == kHeavySide0 ? 0 : 1, 7, 2);
    if (n >= kMediumSide0 && n < kMediumSide0 + 2)
        return Casualties(c, 0, 4, n - kMediumSide0);
    if (n >= kLightSide1 && n < kLightSide1 + 5)
        return Casualties(c, 1, 2, n - kLightSide1);
    if (n >= kMediumSide1 && n < kMediumSide1 + 2)
        return Casualties(c, 1, 4, n - kMediumSide1);
    if (n == kMelee)
        return Sabres(c);
    if (n == kObjective || n == kObjective + 1)
        return Objective3D(c, n - kObjective);
    if (n >= kTrail && n < kTrail + 6)
        return Trail3D(c, n - kTrail);
    if (n >= kBreastworks && n < kBreastworks + 6)
        return Breastwork3D(c, n - kBreastworks);
    if (n == kSightBlocked)
        return SightBlocked3D(c);
    if (n == kFiredMark)
        return Fired3D(c);
    if (n >= kMarkA && n < kMarkA + 3)
        return DeadHorse(c, n - kMarkA);
    if (n >= kMarkB && n < kMarkB + 2)
        return BrokenWheel(c, n - kMarkB);
    if (n >= kAbatis && n < kAbatis + 6)
        return Abatis3D(c, n - kAbatis);
    if (n == kSupply || n == kSupply + 1)
        return Supply3D(c, n != kSupply);
    if (n >= kTrench && n < kTrench + 6)
        return Trench3D(c, n - kTrench);
}

// ---- animation strips --------------------------------------------------------------

void Explosion(Cell& c, int row, int frame)
{
    // Row 5 is the small one. Other rows grow with the row: row 4 is 1.02. For frames 0 to 3 these
    // rows show a growing fireball, r = (6 + 5 * frame) * size.
    const bool small = row == 5;
    const double size = small ? 0.55 : 0.7 + 0.08 * row;
    if (frame < 4 && !small) {
        const double r = (6 + 5 * frame) * size;
        c.Blob(QRectF(-r, -r * 1.2, 2 * r, 2 * r), Ink::kFlame);
        c.Blob(QRectF(-r * 0.6, -r, 1.2 * r, 1.2 * r), Ink::kFire);
        return;
    }
    // The smoke's age counts from frame 4 for large rows and from frame 0 for the small row. The
    // puffs fall from 7 at age 0 to 4 at age 7, and never below 1.
    const int age = small ? frame : frame - 4;
    const int puffs = std::max(1, 7 - age / 2);
    for (int i = 0; i < puffs; ++i) {
        const double a = i * 2.1 + row;
        const double spread = (8 + 2.2 * age) * size;
        const QPointF at(std::cos(a) * spread, std::sin(a) * spread * 0.6 - 6 - age * size);
        Puff(c, at, (6 + age * 0.8) * size, i % 2 ? Ink::kSmoke : Ink::kSmokeDark);
    }
}

void Firing(Cell& c, int row, int frame)
{
    // Rows 0 to 5 are small arms and rows 6 to 11 are guns, both facing row % 6. Only the first
    // two frames have the muzzle flash.
    const bool gun = row >= 6;
    const Axes axes(row % 6);
    const double size = gun ? 1.0 : 0.7;
    // Four puffs for frames 0 to 3, three for 4 to 7, two for 8 to 11. They drift forward and up
    // as the frame grows.
    const int puffs = std::max(1, 4 - frame / 4);
    if (frame < 2) {
        const QPointF at = Screen(axes.forward * 10, 10);
        c.Blob(QRectF(at - QPointF(4, 4) * size, QSizeF(8, 8) * size), Ink::kFire);
    }
    for (int i = 0; i < puffs; ++i) {
        const QPointF at = Screen(axes.forward * (12 + frame * 1.5 + i * 5) + axes.right * ((i % 2) * 6 - 3), 10 + frame);
        Puff(c, at, (4 + frame * 0.7) * size, i % 2 ? Ink::kSmoke : Ink::kSmokeDark);
    }
}

bool WriteSheet(const QImage& image, const std::string& path, std::string& error)
{
    Dib dib(image);
    if (!dib.WriteFile(path.c_str())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace

QImage PaintFigureSheet(int kind, bool half)
{
    // The frame grid and cell size come from Sprite3D, so the view reads the same positions this
    // writes.
    const QSize size = Sprite3D::Size(kind, half);
    const int across = Sprite3D::FramesARow(kind);
    const int rows = Sprite3D::kRows[kind];
    QImage sheet = KeySheet(size.width() * across, size.height() * rows);
    for (int frame = 0; frame < across * rows; ++frame) {
        const QRect cell(Sprite3D::FramePosition(kind, frame, half), size);
        PaintCell(
            sheet, cell, GroundCentre(size, half, SpriteOffset(kind, frame)), half,
            [&](Cell& c) { PaintFigure(c, kind, frame); }, kFigureScale);
    }
    // The top-left pixel is set to key after all cells are painted, whatever a cell drew there.
    sheet.setPixel(0, 0, Palette::kKey);
    return sheet;
}

QImage PaintPlateSheet(int kind, bool half)
{
    // One cell per plate frame, kBaseFramesARow to a row.
    const QSize size = Sprite3D::BaseSize(kind, half);
    QImage sheet = KeySheet(size.width() * Sprite3D::kBaseFramesARow,
                            size.height() * (Sprite3D::kBaseFrames / Sprite3D::kBaseFramesARow));
    for (int frame = 0; frame < Sprite3D::kBaseFrames; ++frame) {
        const QRect cell(Sprite3D::BaseFramePosition(kind, frame, half), size);
        const double u = half ? 0.5 : 1.0;
        PaintCell(sheet, cell, QPointF(size.width() / 2.0, size.height() / 2.0), half, [&](Cell& c) {
            // The cell size is given in 100 % units, dividing by u, so the fit inside Plate works
            // before the painter's scale. Plates are not enlarged by the figure scale. The facing
            // is frame % 3 and the group frame / 3.
            Plate(c, QSizeF(size.width() / u, size.height() / u), kind, frame % 3, frame / 3);
        });
    }
    sheet.setPixel(0, 0, Palette::kKey);
    return sheet;
}

QImage PaintSymbol3DSheet(bool half)
{
    // Square cells of 64 or 32 pixels in kSymbolColumns columns.
    const int size = half ? 32 : 64;
    QImage sheet = KeySheet(kSymbolColumns * size, SymbolCell3D::kRows * size);
    for (int n = 0; n < kSymbolColumns * SymbolCell3D::kRows; ++n) {
        if (!Symbol3DNamed(n))
            continue;
        const QRect cell((n % kSymbolColumns) * size, (n / kSymbolColumns) * size, size, size);
        PaintCell(sheet, cell, QPointF(size / 2.0, size / 2.0), half, [&](Cell& c) {
            // Cells 0 and 1 are a plate of kind 2 for side 0 and side 1, each with a question
            // mark.
            if (n <= 1) {
                Plate(c, QSizeF(64, 64), 2, 0, n);
                c.p.setPen(c.Pen(Ink::kWhite, 1));
                QFont font("Liberation Sans");
                font.setPixelSize(18);
                font.setBold(true);
                c.p.setFont(font);
                c.p.drawText(QRectF(-10, -16, 20, 20), Qt::AlignCenter, "?");
                return;
            }
            PaintSymbol3D(c, n);
        });
    }
    sheet.setPixel(0, 0, Palette::kKey);
    return sheet;
}

QImage PaintExplosionSheet(bool half)
{
    // The origin sits at 65 % of the cell height, so the smoke has room to rise.
    const QSize size = half ? QSize(31, 32) : QSize(63, 64);
    QImage sheet = KeySheet(size.width() * 12, size.height() * 6);
    for (int row = 0; row < 6; ++row)
        for (int frame = 0; frame < 12; ++frame) {
            const QRect cell(QPoint(frame * size.width(), row * size.height()), size);
            PaintCell(sheet, cell, QPointF(size.width() / 2.0, size.height() * 0.65), half,
                      [&](Cell& c) { Explosion(c, row, frame); });
        }
    sheet.setPixel(0, 0, Palette::kKey);
    return sheet;
}

QImage PaintFiringSheet(bool half)
{
    const QSize size = half ? QSize(30, 28) : QSize(60, 56);
    QImage sheet = KeySheet(size.width() * 12, size.height() * 12);
    for (int row = 0; row < 12; ++row)
        for (int frame = 0; frame < 12; ++frame) {
            const QRect cell(QPoint(frame * size.width(), row * size.height()), size);
            // The origin sits 6 below the centre, leaving room for smoke lifted by Screen's
            // height.
            PaintCell(sheet, cell, QPointF(size.width() / 2.0, size.height() / 2.0 + 6), half,
                      [&](Cell& c) { Firing(c, row, frame); });
        }
    sheet.setPixel(0, 0, Palette::kKey);
    return sheet;
}

QImage PaintStandingSheet(int kind, bool half)
{
    // Each frame of the finished sheet is its figure laid over the plate the view would put under
    // it, both with key made transparent.
    const QSize size = Sprite3D::Size(kind, half);
    const int across = Sprite3D::FramesARow(kind);
    const int rows = Sprite3D::kRows[kind];
    QImage figures = PaintFigureSheet(kind, half);
    std::array<QImage, Sprite3D::kBaseKinds> plate_sheets;
    QImage sheet = KeySheet(figures.width(), figures.height());
    QPainter painter(&sheet);
    for (int frame = 0; frame < across * rows; ++frame) {
        const int row = frame / across;
        // The plate the view puts under the figure, of the frame's side.
        int plate = -1, side = 0;
        // Each kind picks its plate kind and the frame's side here. Kind 6 and up keep -1 and get
        // no plate.
        switch (kind) {
        case 0:
            plate = 0, side = row >= 13 ? 1 : 0;
            break;
        case 1:
            plate = 0, side = row >= 2 ? 1 : 0;
            break;
        case 2:
            plate = row == Sprite3D::kInfantryPictures ? 0 : (frame % 12) >= 6 ? 3 : 2;
            side = row == Sprite3D::kInfantryPictures ? (frame % 12) / 6 : row >= 2 ? 1 : 0;
            break;
        case 3:
            plate = 1, side = row == 1 ? 1 : 0;
            break;
        case 4:
        case 5:
            plate = kind, side = row;
            break;
        default:
            break;
        }
        const QPoint at = Sprite3D::FramePosition(kind, frame, half);
        if (plate >= 0) {
            const QSize base = Sprite3D::BaseSize(plate, half);
            const QPoint offset = half ? SpriteOffset(kind, frame) / 2 : SpriteOffset(kind, frame);
            // The facing becomes facing % 3, plus 3 for side 1, which is a plain, unselected
            // plate. For example, facing 4 of side 1 is plate frame 4.
            const int plate_frame = frame % 6 % 3 + 3 * side;
            QImage& plates = plate_sheets[std::size_t(plate)];
            // Each plate sheet is painted on first use and then kept for the rest of the frames.
            if (plates.isNull())
                plates = PaintPlateSheet(plate, half);
            // The same centre-minus-offset placement as GroundCentre, in whole pixels, so plate
            // and figure line up.
            const QPoint corner = at + QPoint(size.width() / 2 - (base.width() / 2 + offset.x()),
                                              size.height() / 2 - (base.height() / 2 + offset.y()));
            // The plate is drawn first, so the figure drawn next covers it.
            painter.drawImage(corner, KeyedOut(plates, QRect(Sprite3D::BaseFramePosition(plate, plate_frame, half), base)));
        }
        painter.drawImage(at, KeyedOut(figures, QRect(at, size)));
    }
    return sheet;
}

bool WriteFigureArt(const std::string& game_folder, std::string& error)
{
    // The Map folder must exist before any sheet is written.
    if (!MakeMapFolder(game_folder, error))
        return false;
    const std::string map = game_folder + "/Map/";
    const auto& files = UnitSheetFiles();
    for (int half = 0; half < 2; ++half) {
        // The file table keeps the 100 % and 50 % sheets of a kind side by side, so kind k uses
        // index base + 2 * k + h.
        const std::size_t h = std::size_t(half);
        if (!WriteSheet(PaintSymbol3DSheet(half != 0), map + files[half ? UnitSheet::k3DSymbols50 : UnitSheet::k3DSymbols100],
                        error))
            return false;
        for (int kind = 0; kind < Sprite3D::kKinds; ++kind)
            if (!WriteSheet(PaintFigureSheet(kind, half != 0), map + files[UnitSheet::kUnits + 2 * kind + h], error))
                return false;
        for (int kind = 0; kind < Sprite3D::kBaseKinds; ++kind)
            if (!WriteSheet(PaintPlateSheet(kind, half != 0), map + files[UnitSheet::kBases + 2 * kind + h], error))
                return false;
        // With the `||` the firing sheet is written only when the explosion sheet succeeded, and
        // the first failure ends the whole run.
        if (!WriteSheet(PaintExplosionSheet(half != 0), map + files[half ? UnitSheet::kExplosion50 : UnitSheet::kExplosion100],
                        error) ||
            !WriteSheet(PaintFiringSheet(half != 0), map + files[half ? UnitSheet::kFiring50 : UnitSheet::kFiring100], error))
            return false;
    }
    return true;
}
