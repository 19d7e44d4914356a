#pragma once

// What the painters of the map-art sets share: colours, texture hashes, the
// hexagon of a zoom and the sheet being painted, and the painters themselves.
//
// Every cell is painted pixel by pixel from its place on the map: a pixel's centre
// is measured from the hex centre at the zoom that uses the file, so that shapes
// meet their neighbours where the view puts them. No pixel is blended with the key:
// shading is dithered.

#include "view/Geometry.h"
#include "view/Sheets.h"

#include <QImage>
#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace map_art
{
using Colour = std::optional<QRgb>;

inline QRgb Rgb(int r, int g, int b)
{
    return qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

inline QRgb Shade(QRgb c, int delta)
{
    return Rgb(qRed(c) + delta, qGreen(c) + delta, qBlue(c) + delta);
}

// The palette (docs/formats.md, "Map art").
namespace Ink
{
const QRgb kForestFloor = qRgb(60, 96, 50);
const QRgb kCrownShadow = qRgb(30, 62, 32);
const QRgb kCrown = qRgb(44, 84, 42);
const QRgb kCrownLight = qRgb(78, 118, 58);
const QRgb kOrchardTree = qRgb(58, 106, 46);
const QRgb kOrchardShadow = qRgb(38, 74, 34);
const QRgb kTownGround = qRgb(188, 176, 150);
const QRgb kRoofRed = qRgb(160, 70, 52);
const QRgb kRoofBrown = qRgb(124, 92, 72);
const QRgb kRoofSlate = qRgb(104, 106, 114);
const QRgb kWallShadow = qRgb(70, 58, 46);
const QRgb kFieldWheat = qRgb(212, 192, 118);
const QRgb kFieldCrop = qRgb(150, 168, 84);
const QRgb kFieldPlough = qRgb(166, 126, 86);
const QRgb kStone = qRgb(150, 146, 136);
const QRgb kStoneLight = qRgb(192, 188, 178);
const QRgb kStoneDark = qRgb(88, 84, 78);
const QRgb kScrub = qRgb(112, 120, 70);
const QRgb kMarshTuft = qRgb(52, 92, 56);
const QRgb kMarshWater = qRgb(96, 140, 152);
const QRgb kWater = qRgb(70, 124, 168);
const QRgb kRipple = qRgb(104, 154, 192);
const QRgb kRippleDark = qRgb(58, 108, 150);
const QRgb kBlocked = qRgb(52, 52, 56);
const QRgb kBlockedHatch = qRgb(84, 84, 90);
const QRgb kTrail = qRgb(122, 86, 50);
const QRgb kRoad = qRgb(170, 124, 74);
const QRgb kRoadEdge = qRgb(92, 62, 36);
const QRgb kPike = qRgb(234, 218, 176);
const QRgb kPikeEdge = qRgb(104, 72, 42);
const QRgb kRail = qRgb(22, 22, 22);
const QRgb kTie = qRgb(96, 70, 46);
const QRgb kFordLight = qRgb(200, 206, 182);
const QRgb kFordDark = qRgb(150, 172, 170);
const QRgb kStream = qRgb(56, 108, 184);
const QRgb kCreek = qRgb(34, 78, 156);
const QRgb kCreekLight = qRgb(84, 134, 206);
const QRgb kWallStone = qRgb(168, 164, 154);
const QRgb kWallStoneDark = qRgb(112, 108, 100);
const QRgb kFence = qRgb(112, 72, 38);
const QRgb kHachure = qRgb(96, 70, 44);
const QRgb kEmbankLine = qRgb(120, 84, 50);
const QRgb kSlope = qRgb(132, 112, 76);
const QRgb kPlank = qRgb(152, 112, 70);
const QRgb kPlankEdge = qRgb(66, 46, 28);
const QRgb kBridgeStone = qRgb(178, 172, 162);
const QRgb kBridgeStoneEdge = qRgb(84, 82, 78);
const QRgb kIron = qRgb(48, 46, 46);
const QRgb kSand = qRgb(206, 194, 146);
const QRgb kWaterline = qRgb(44, 90, 140);
const QRgb kSymbol = qRgb(40, 30, 24);
const QRgb kShade = qRgb(0, 0, 0);
} // namespace Ink

// A reproducible hash of a few integers, for textures.
inline std::uint32_t Hash(int a, int b, int c, int d = 0)
{
    std::uint32_t h = 2166136261u;
    for (int v : {a, b, c, d}) {
        h ^= static_cast<std::uint32_t>(v);
        h *= 16777619u;
        h ^= h >> 13;
    }
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

inline double Unit(std::uint32_t h)
{
    return (h & 0xFFFFFF) / double(0x1000000);
}

inline double SegmentDistance(QPointF p, QPointF a, QPointF b, double* along = nullptr)
{
    QPointF ab = b - a;
    double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    if (along != nullptr)
        *along = t * std::sqrt(len2);
    QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

// The hexagon of a zoom, around (0, 0), with its sides in direction order.
struct Hexagon {
    explicit Hexagon(int zoom)
    {
        const ZoomMetrics& m = MetricsOf(zoom);
        double s = m.half_top_edge, h = m.half_row_pitch, e = m.column_pitch - m.half_top_edge;
        corners = {QPointF(-s, -h), QPointF(s, -h), QPointF(e, 0),
                   QPointF(s, h),   QPointF(-s, h), QPointF(-e, 0)};
    }
    // Direction index 0 Up .. 5 Up-Left: the side from corner i to corner i + 1.
    QPointF From(int d) const { return corners[std::size_t(d)]; }
    QPointF To(int d) const { return corners[std::size_t((d + 1) % 6)]; }
    QPointF Mid(int d) const { return (From(d) + To(d)) / 2; }
    // How far outside the hexagon a point lies (negative inside).
    double Outside(QPointF p) const
    {
        double worst = -1e9;
        for (int d = 0; d < 6; ++d) {
            QPointF a = From(d), b = To(d);
            QPointF edge = b - a;
            QPointF normal(edge.y(), -edge.x());
            double len = std::hypot(normal.x(), normal.y());
            worst = std::max(worst, QPointF::dotProduct(p - a, normal) / len);
        }
        return worst;
    }
    // Distance from the side's line, positive inside, and the position along it.
    double Inward(QPointF p, int d, double* along) const
    {
        QPointF a = From(d), b = To(d);
        QPointF edge = b - a;
        double len = std::hypot(edge.x(), edge.y());
        if (along != nullptr)
            *along = QPointF::dotProduct(p - a, edge) / len;
        return -(p.x() - a.x()) * edge.y() / len + (p.y() - a.y()) * edge.x() / len;
    }
    double SideLength(int d) const
    {
        QPointF e = To(d) - From(d);
        return std::hypot(e.x(), e.y());
    }
    std::array<QPointF, 6> corners;
};

// Per-scale sizes: the value for the 25, 50 and 100 % files.
// Scale 3 is the 3D 100 % file, twice the size of the 3D 50 % one, which takes the
// 100 % values (its hexes are as wide as those of zoom 2).
struct PerScale {
    double v[3];
    double operator[](int scale) const { return scale >= 3 ? v[2] * 2 : v[scale]; }
};

// One sheet being painted at one scale.
class Sheet
{
  public:
    // `scale` is the file: 0, 1, 2 for 25, 50, 100 % of a 2D set, 0 and 1 for 50 and
    // 100 % of a 3D set.
    Sheet(SheetId id, int scale)
        : m_scale(LayoutOf(id).is_3d ? 2 + scale : scale), m_zoom(LayoutOf(id).is_3d ? 3 + scale : scale),
          m_hex(m_zoom), m_image(SheetSize(id, scale), QImage::Format_RGB32)
    {
        m_image.fill(Palette::kKey);
        const SheetLayout& layout = LayoutOf(id);
        m_cell = QSize(AtScale(scale, layout.cell_width), AtScale(scale, layout.cell_height));
    }

    int Scale() const { return m_scale; }
    int Zoom() const { return m_zoom; }
    QSize CellSize() const { return m_cell; }
    // A reference (3D normal view) offset at this sheet's zoom, as the view's ZoomScale.
    int ZoomScale(int n) const
    {
        switch (m_zoom) {
        case 0:
            return n / 8;
        case 1:
            return n / 4;
        case 4:
            return n;
        default:
            return n / 2;
        }
    }
    // A reference size or position in this file's pixels.
    int Ref(int n) const { return m_zoom == 3 ? n / 2 : n; }
    const Hexagon& Hex() const { return m_hex; }
    QImage& Image() { return m_image; }

    // Paints cell (column, row), whose hex centre lies at its middle as the view draws it.
    template <class F> void PaintCell(int column, int row, F&& paint)
    {
        PaintCellAt(column, row, QPoint(0, 0), paint);
    }
    // The same for a cell the view centres at `centre` from the hex centre.
    template <class F> void PaintCellAt(int column, int row, QPoint centre, F&& paint)
    {
        QRect rect(column * m_cell.width(), row * m_cell.height(), m_cell.width(), m_cell.height());
        PaintRect(rect, centre - QPoint(m_cell.width() / 2, m_cell.height() / 2), paint);
    }
    // Paints a rectangle whose top-left pixel lies at `origin` from the hex centre.
    template <class F> void PaintRect(const QRect& rect, QPoint origin, F&& paint)
    {
        for (int y = 0; y < rect.height(); ++y)
            for (int x = 0; x < rect.width(); ++x) {
                QPointF p(origin.x() + x + 0.5, origin.y() + y + 0.5);
                Colour c = paint(p, x + rect.x(), y + rect.y());
                if (c)
                    m_image.setPixel(rect.x() + x, rect.y() + y, *c);
            }
    }

  private:
    int m_scale;
    int m_zoom;
    Hexagon m_hex;
    QImage m_image;
    QSize m_cell;
};

// How much a ground tile reaches past its hexagon, so that no gap shows between
// hexes: a pixel at zoom 0, whose pitches are not halves of zoom 1's.
inline const PerScale kGrow{{1.0, 0.6, 0.6}};

// The open corridors of a fitted tile: the road's way from the centre out through
// each open side.
struct Corridors {
    int open = 0;
    double width = 0;
    double Distance(const Hexagon& hex, QPointF p) const
    {
        double best = 1e9;
        for (int d = 0; d < 6; ++d)
            if (open & (1 << d))
                best = std::min(best, SegmentDistance(p, QPointF(0, 0), hex.Mid(d) * 1.2));
        return best;
    }
};

enum class LineStyle { Trail, Road, Pike, Rail, Ford };

// The pixels of the 2D sets that the 3D sets paint with too.
Colour GroundPixel(const Sheet& sheet, QPointF p, int variant, int shade, int px, int py);
Colour FieldPixel(const Sheet& sheet, QPointF p, int variant, int px, int py);
Colour RoughPixel(const Sheet& sheet, QPointF p, int variant);
Colour MarshPixel(const Sheet& sheet, QPointF p, int variant, int px, int py);
Colour WaterPixel(const Sheet& sheet, QPointF p, int variant, int px, int py);
Colour BlockedPixel(const Sheet& sheet, QPointF p, int px, int py);
Colour SymbolPixel(const Sheet& sheet, QPointF p, int symbol);
Colour Deck(QPointF p, QPointF from, QPointF to, double half_width, QRgb deck, QRgb edge, bool planks,
            bool broken, int scale);
Colour HexBridgePixel(const Sheet& sheet, QPointF p, int axis, bool broken);
double Branches(const Hexagon& hex, int mask, QPointF p, double* along);
Colour LinePixel(const Sheet& sheet, QPointF p, int mask, LineStyle style, int px, int py);
// The shore of a water hex along its land sides (a bit per direction): sand, then
// the waterline.
Colour ShorePixel(const Hexagon& hex, QPointF p, int land, int scale);

// The painters of the sets, 2D (MapArt2D.cpp) and 3D (MapArt3D.cpp).
void PaintGround(Sheet& sheet);
void PaintFeatures(Sheet& sheet);
void PaintLinear(Sheet& sheet, LineStyle style);
void PaintHexSides(Sheet& sheet);
void PaintEdges(Sheet& sheet);
void PaintGround3D(Sheet& sheet);
void PaintWater3D(Sheet& sheet);
void PaintTrees3D(Sheet& sheet);
void PaintFeatures3D(Sheet& sheet);
void PaintFords3D(Sheet& sheet);
void PaintHexEdges3D(Sheet& sheet);
void PaintDrops3D(Sheet& sheet);
void PaintWalls3D(Sheet& sheet);
void PaintWaterways3D(Sheet& sheet, bool creek);
void PaintSideBridges3D(Sheet& sheet);
void PaintHexBridges3D(Sheet& sheet);
void PaintTrenches(Sheet& sheet, int (*value_of)(int place));

} // namespace map_art
