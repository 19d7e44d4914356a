#include "MapArt.h"

#include "platform/Dib.h"
#include "view/Geometry.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

// Every cell is painted pixel by pixel from its place on the map: a pixel's centre
// is measured from the hex centre at the zoom that uses the file, so that shapes
// meet their neighbours where the view puts them. No pixel is blended with the key:
// shading is dithered.
namespace
{
using Colour = std::optional<QRgb>;

QRgb Rgb(int r, int g, int b)
{
    return qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

QRgb Shade(QRgb c, int delta)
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
std::uint32_t Hash(int a, int b, int c, int d = 0)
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

double Unit(std::uint32_t h)
{
    return (h & 0xFFFFFF) / double(0x1000000);
}

double SegmentDistance(QPointF p, QPointF a, QPointF b, double* along = nullptr)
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
const PerScale kGrow{{1.0, 0.6, 0.6}};

// ---- ground ---------------------------------------------------------------------

Colour GroundPixel(const Sheet& sheet, QPointF p, int variant, int shade, int px, int py)
{
    if (sheet.Hex().Outside(p) > kGrow[sheet.Scale()])
        return std::nullopt;
    QRgb base = Palette::Ground(shade).rgb();
    const int scale = sheet.Scale();
    std::uint32_t h = Hash(px, py, variant, 11);
    double n = Unit(h);
    // Six textures of the same tint: speckle, tufts, mottle, sparse grit, streaks, clumps.
    switch (variant) {
    case 0:
        if (n < 0.10)
            return Shade(base, -10);
        if (n > 0.95)
            return Shade(base, 8);
        break;
    case 1:
        if ((Hash(px, py / 2, variant) & 15) == 0 && scale > 0)
            return Shade(base, -12);
        if (n < 0.04)
            return Shade(base, -10);
        break;
    case 2: {
        double blob = std::sin(p.x() * 0.7 / (scale + 1)) * std::cos(p.y() * 0.9 / (scale + 1));
        if (blob > 0.55 && ((px + py) & 1) == 0)
            return Shade(base, -9);
        break;
    }
    case 3:
        if (n < 0.03)
            return Shade(base, -16);
        if (n > 0.97)
            return Shade(base, 10);
        break;
    case 4:
        if (((px + 2 * py) % (4 + 2 * scale)) == 0 && n < 0.6)
            return Shade(base, -8);
        break;
    default: {
        std::uint32_t clump = Hash(px / (2 + scale), py / (2 + scale), variant);
        if ((clump & 7) == 0 && n < 0.7)
            return Shade(base, -11);
        break;
    }
    }
    return base;
}

void PaintGround(Sheet& sheet)
{
    for (int row = 0; row < Palette::kGroundShades; ++row)
        for (int v = 0; v < 6; ++v)
            sheet.PaintCell(v, row,
                            [&](QPointF p, int x, int y) { return GroundPixel(sheet, p, v, row, x, y); });
}

// ---- features -------------------------------------------------------------------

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

// Crowns on a jittered grid; returns the crown's colour where one covers the point.
Colour Crowns(QPointF p, double spacing, double radius, int seed, const Corridors& corridors,
              const Hexagon& hex, int px, int py)
{
    int gx = int(std::floor(p.x() / spacing));
    int gy = int(std::floor(p.y() / spacing));
    Colour found;
    double best = 1e9;
    for (int j = gy - 1; j <= gy + 1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = Hash(i, j, seed, 3);
            QPointF centre((i + 0.2 + 0.6 * Unit(h)) * spacing, (j + 0.2 + 0.6 * Unit(h >> 8)) * spacing);
            double r = radius * (0.8 + 0.35 * Unit(h >> 16));
            if (hex.Outside(centre) > -radius * 0.3)
                continue;
            if (corridors.open != 0 && corridors.Distance(hex, centre) < corridors.width + r * 0.4)
                continue;
            QPointF d = p - centre;
            double dist = std::hypot(d.x(), d.y());
            if (dist > r || centre.y() > best)
                continue;
            // Later (lower) crowns cover earlier ones: the map is seen from the south.
            best = centre.y();
            double light = (d.x() + d.y()) / r;
            if (light < -0.55)
                found = Ink::kCrownLight;
            else if (light > 0.55 || dist > r - 0.7)
                found = ((px + py) & 1) ? Ink::kCrownShadow : Ink::kCrown;
            else
                found = Ink::kCrown;
        }
    return found;
}

Colour ForestPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    if (hex.Outside(p) > kGrow[s])
        return std::nullopt;
    static const PerScale spacing{{3.6, 6.5, 12.0}}, radius{{2.2, 4.0, 7.4}};
    Colour crown = Crowns(p, spacing[s], radius[s], seed, corridors, hex, px, py);
    if (crown)
        return crown;
    return ((px ^ py) & 3) == 0 ? Shade(Ink::kForestFloor, -10) : Ink::kForestFloor;
}

Colour OrchardPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale pitch{{4.0, 6.0, 11.0}}, radius{{1.3, 2.1, 4.0}};
    double shift = (seed % 3) * pitch[s] / 3;
    // Rows across the hex; each tree a round crown with its shadow to the lower right.
    for (int pass = 0; pass < 2; ++pass) {
        QPointF q = pass == 0 ? p : p - QPointF(1, 1) * (s == 2 ? 1.5 : 1.0);
        double gx = std::round((q.x() - shift) / pitch[s]) * pitch[s] + shift;
        double gy = std::round(q.y() / pitch[s]) * pitch[s];
        QPointF centre(gx, gy);
        if (hex.Outside(centre) > -radius[s] - 0.5)
            continue;
        if (corridors.open != 0 && corridors.Distance(hex, centre) < corridors.width + radius[s])
            continue;
        QPointF d = q - centre;
        if (std::hypot(d.x(), d.y()) <= radius[s])
            return pass == 0 ? Ink::kOrchardTree : Ink::kOrchardShadow;
    }
    return std::nullopt;
}

Colour TownPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    if (hex.Outside(p) > kGrow[s])
        return std::nullopt;
    static const PerScale block{{4.0, 7.0, 13.0}}, lane{{1.0, 1.5, 3.0}};
    // Blocks on a grid shifted per tile; a lane runs between them.
    double ox = (seed % 3) * block[s] / 3;
    double oy = ((seed / 3) % 2) * block[s] / 2;
    int bx = int(std::floor((p.x() - ox) / block[s]));
    int by = int(std::floor((p.y() - oy) / block[s]));
    double fx = p.x() - ox - bx * block[s];
    double fy = p.y() - oy - by * block[s];
    std::uint32_t h = Hash(bx, by, seed, 7);
    QPointF centre(ox + (bx + 0.5) * block[s], oy + (by + 0.5) * block[s]);
    bool blocked =
        hex.Outside(centre) > -block[s] * 0.35 ||
        (corridors.open != 0 && corridors.Distance(hex, centre) < corridors.width + block[s] * 0.5) ||
        (h & 7) == 0;
    double inner = block[s] - lane[s];
    if (blocked || fx >= inner || fy >= inner)
        return ((px + py) % 5 == 0) ? Shade(Ink::kTownGround, -10) : Ink::kTownGround;
    static const QRgb roofs[3] = {Ink::kRoofRed, Ink::kRoofBrown, Ink::kRoofSlate};
    QRgb roof = roofs[(h >> 4) % 3];
    // Shadow on the lower and right walls, ridge line along the longer side.
    double wall = s == 0 ? 0.9 : s == 1 ? 1.0 : 2.0;
    if (fx >= inner - wall || fy >= inner - wall)
        return Ink::kWallShadow;
    if (s > 0 && std::abs(fy - (inner - wall) / 2) < (s == 2 ? 1.0 : 0.5))
        return Shade(roof, -28);
    if (fy < (inner - wall) / 2)
        return Shade(roof, 14);
    return roof;
}

Colour FieldPixel(const Sheet& sheet, QPointF p, int variant, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale inset{{1.0, 2.0, 3.5}}, pitch{{2.0, 3.0, 5.0}};
    if (hex.Outside(p) > -inset[s])
        return std::nullopt;
    static const QRgb crops[3] = {Ink::kFieldWheat, Ink::kFieldCrop, Ink::kFieldPlough};
    // Two plots in some variants, split by a hedgerow line; furrows turn per plot.
    static const double angles[6] = {0.0, 1.05, 2.09, 1.57, 0.52, 2.62};
    bool split = variant >= 3;
    int plot = split && p.x() + 0.4 * p.y() > 0 ? 1 : 0;
    double angle = angles[(variant + plot * 2) % 6];
    QRgb crop = crops[(variant + plot) % 3];
    if (split && std::abs(p.x() + 0.4 * p.y()) < (s == 2 ? 1.0 : 0.5))
        return Ink::kOrchardShadow;
    double along = p.x() * std::cos(angle) + p.y() * std::sin(angle);
    double phase = std::fmod(std::abs(along), pitch[s]);
    if (phase < (s == 2 ? 1.5 : 1.0))
        return Shade(crop, -26);
    if (((px + py) & 7) == 0)
        return Shade(crop, 10);
    return crop;
}

Colour RoughPixel(const Sheet& sheet, QPointF p, int variant)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale spacing{{3.5, 5.0, 9.0}}, radius{{1.1, 1.9, 3.4}};
    if (hex.Outside(p) > -radius[s])
        return std::nullopt;
    int gx = int(std::floor(p.x() / spacing[s]));
    int gy = int(std::floor(p.y() / spacing[s]));
    for (int j = gy - 1; j <= gy + 1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = Hash(i, j, variant, 5);
            if ((h & 3) == 0)
                continue;
            QPointF c((i + 0.2 + 0.6 * Unit(h >> 2)) * spacing[s],
                      (j + 0.2 + 0.6 * Unit(h >> 10)) * spacing[s]);
            if (hex.Outside(c) > -radius[s])
                continue;
            double r = radius[s] * (0.7 + 0.6 * Unit(h >> 18));
            QPointF d = p - c;
            double dist = std::hypot(d.x(), d.y() * 1.3);
            if ((h & 12) == 4 && dist <= r * 0.8)
                return Ink::kScrub;
            if (dist <= r) {
                if (d.x() + d.y() > r * 0.45)
                    return Ink::kStoneDark;
                if (d.x() + d.y() < -r * 0.5 && s > 0)
                    return Ink::kStoneLight;
                return Ink::kStone;
            }
        }
    return std::nullopt;
}

Colour MarshPixel(const Sheet& sheet, QPointF p, int variant, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale spacing{{4.0, 6.0, 10.0}};
    if (hex.Outside(p) > -1.0)
        return std::nullopt;
    int gx = int(std::floor(p.x() / spacing[s]));
    int gy = int(std::floor(p.y() / spacing[s]));
    std::uint32_t h = Hash(gx, gy, variant, 9);
    QPointF c((gx + 0.3 + 0.4 * Unit(h)) * spacing[s], (gy + 0.3 + 0.4 * Unit(h >> 8)) * spacing[s]);
    QPointF d = p - c;
    double unit = s == 0 ? 0.5 : s == 1 ? 1.0 : 2.0;
    if ((h >> 20) % 3 == 0) {
        // A pool: a short level dash of water with a darker lower edge.
        if (std::abs(d.y()) < 0.5 * unit + 0.1 && std::abs(d.x()) < 2.2 * unit + 0.6)
            return Ink::kMarshWater;
        return std::nullopt;
    }
    // A tuft: three short strokes rising from one root.
    if (d.y() < 0.5 && d.y() > -2.5 * unit - 0.5) {
        double rise = -d.y();
        for (double lean : {-0.6, 0.0, 0.6})
            if (std::abs(d.x() - lean * rise) < 0.5)
                return ((px + py) & 1) ? Ink::kMarshTuft : Shade(Ink::kMarshTuft, 12);
    }
    return std::nullopt;
}

Colour WaterPixel(const Sheet& sheet, QPointF p, int variant, int px, int py)
{
    const int s = sheet.Scale();
    if (sheet.Hex().Outside(p) > kGrow[s])
        return std::nullopt;
    if (s == 0)
        return ((Hash(px, py, variant) & 31) == 0) ? Ink::kRipple : Ink::kWater;
    // Quiet ripples: short level strokes, a light crest over a darker trough.
    double pitch = s == 1 ? 5.0 : 9.0;
    int band = int(std::floor(p.y() / pitch));
    std::uint32_t h = Hash(band, variant, 13);
    double x0 = (Unit(h) - 0.5) * 20.0 * (s == 2 ? 2 : 1);
    double len = (3.0 + 3.0 * Unit(h >> 8)) * (s == 2 ? 2 : 1);
    double fy = p.y() - band * pitch;
    if (std::abs(p.x() - x0) < len) {
        if (fy < 1.0)
            return Ink::kRipple;
        if (fy < 2.0 && s == 2)
            return Ink::kRippleDark;
    }
    double x1 = x0 + (Unit(h >> 16) > 0.5 ? 1 : -1) * 11.0 * (s == 2 ? 2 : 1);
    if (std::abs(p.x() - x1) < len * 0.5 && fy < 1.0)
        return Ink::kRipple;
    return Ink::kWater;
}

Colour BlockedPixel(const Sheet& sheet, QPointF p, int px, int py)
{
    if (sheet.Hex().Outside(p) > kGrow[sheet.Scale()])
        return std::nullopt;
    int pitch = sheet.Scale() == 2 ? 6 : 4;
    if ((px + py) % pitch == 0 || (px - py + 1000) % pitch == 0)
        return Ink::kBlockedHatch;
    return Ink::kBlocked;
}

Colour HexShadePixel(const Sheet& sheet, QPointF p, int px, int py)
{
    if (sheet.Hex().Outside(p) > 0 || ((px + py) & 1) != 0)
        return std::nullopt;
    return Ink::kShade;
}

// Map symbols 0 .. 5: church, house, mill, cemetery, monument, well.
Colour SymbolPixel(const Sheet& sheet, QPointF p, int symbol)
{
    const double u = sheet.Scale() == 0 ? 0.5 : sheet.Scale() == 1 ? 1.0 : 2.0;
    const double line = sheet.Scale() == 2 ? 1.0 : 0.5;
    QPointF q = p / u;
    auto box = [&](double l, double t, double r, double b) {
        return q.x() >= l && q.x() < r && q.y() >= t && q.y() < b;
    };
    switch (symbol) {
    case 0: // church: a nave with a cross on its tower
        if (box(-5, -1, 5, 5) || box(-1.5, -5, 1.5, -1) ||
            box(-0.5 - line / u * 0.5, -9, 0.5 + line / u * 0.5, -5) || box(-2, -8, 2, -7))
            return Ink::kSymbol;
        return std::nullopt;
    case 1: // house: walls under a roof
        if (box(-4, 0, 4, 5) || (q.y() >= -4 && q.y() < 0 && std::abs(q.x()) <= 5 + q.y() * 1.2))
            return Ink::kSymbol;
        return std::nullopt;
    case 2: { // mill: a tower with four sails
        if (box(-1.5, -1, 1.5, 6))
            return Ink::kSymbol;
        QPointF c = q - QPointF(0, -2);
        if (std::hypot(c.x(), c.y()) < 7 && (std::abs(c.x() - c.y()) < 0.8 || std::abs(c.x() + c.y()) < 0.8))
            return Ink::kSymbol;
        return std::nullopt;
    }
    case 3: // cemetery: small crosses in a fenced plot
        if ((box(-6, -5, 6, 5) && !box(-5, -4, 5, 4)))
            return Ink::kSymbol;
        for (double cx : {-2.5, 2.5})
            if (box(cx - 0.5, -3, cx + 0.5, 2) || box(cx - 1.5, -2, cx + 1.5, -1))
                return Ink::kSymbol;
        return std::nullopt;
    case 4: // monument: an obelisk on a plinth
        if (box(-3, 4, 3, 6) || (q.y() >= -7 && q.y() < 4 && std::abs(q.x()) <= 1.0 + (q.y() + 7) * 0.12))
            return Ink::kSymbol;
        return std::nullopt;
    default: { // well: a ring
        double r = std::hypot(q.x(), q.y());
        if (r < 4.5 && r > 4.5 - std::max(1.0, line / u * 1.5))
            return Ink::kSymbol;
        return r < 1.5 ? Colour(Ink::kWater) : std::nullopt;
    }
    }
}

// A bridge deck along an axis through the centre (an on-hex bridge) or across a
// hexside at its middle.
Colour Deck(QPointF p, QPointF from, QPointF to, double half_width, QRgb deck, QRgb edge, bool planks,
            bool broken, int scale)
{
    double along = 0;
    double d = SegmentDistance(p, from, to, &along);
    if (d > half_width)
        return std::nullopt;
    QPointF axis = to - from;
    double length = std::hypot(axis.x(), axis.y());
    if (broken && std::abs(along - length / 2) < length * 0.14)
        return std::nullopt;
    if (d > half_width - (scale == 2 ? 1.6 : 0.8))
        return edge;
    if (planks && scale > 0 && std::fmod(along, scale == 2 ? 3.0 : 2.0) < 0.8)
        return Shade(deck, -26);
    return deck;
}

Colour HexBridgePixel(const Sheet& sheet, QPointF p, int axis, bool broken)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale half{{1.6, 2.6, 4.8}};
    QPointF end = hex.Mid(axis) * 0.85;
    return Deck(p, -end, end, half[s], Ink::kPlank, Ink::kPlankEdge, true, broken, s);
}

void PaintFeatures(Sheet& sheet)
{
    using namespace Features;
    const int s = sheet.Scale();
    static const PerScale corridor{{1.2, 2.0, 3.6}};
    const Corridors plain;
    for (int v = 0; v < 6; ++v) {
        sheet.PaintCell(v, kForest,
                        [&](QPointF p, int x, int y) { return ForestPixel(sheet, p, v, plain, x, y); });
        sheet.PaintCell(v, kOrchard, [&](QPointF p, int, int) { return OrchardPixel(sheet, p, v, plain); });
        sheet.PaintCell(v, kRough, [&](QPointF p, int, int) { return RoughPixel(sheet, p, v); });
        sheet.PaintCell(v, kMarsh, [&](QPointF p, int x, int y) { return MarshPixel(sheet, p, v, x, y); });
        sheet.PaintCell(v, kField, [&](QPointF p, int x, int y) { return FieldPixel(sheet, p, v, x, y); });
        sheet.PaintCell(v, kSymbols, [&](QPointF p, int, int) { return SymbolPixel(sheet, p, v); });
        sheet.PaintCell(v, kTown,
                        [&](QPointF p, int x, int y) { return TownPixel(sheet, p, v, plain, x, y); });
        sheet.PaintCell(v, kWater, [&](QPointF p, int x, int y) { return WaterPixel(sheet, p, v, x, y); });
    }
    for (int t = 0; t < kFittedTiles[FittedForest]; ++t) {
        Corridors c{FittedOpenSides(FittedForest, t), corridor[s]};
        sheet.PaintCell(t % 6, kForestFitted + t / 6,
                        [&](QPointF p, int x, int y) { return ForestPixel(sheet, p, 20 + t, c, x, y); });
    }
    for (int t = 0; t < kFittedTiles[FittedTown]; ++t) {
        Corridors c{FittedOpenSides(FittedTown, t), corridor[s] * 0.8};
        sheet.PaintCell(t % 6, kTownFitted + t / 6,
                        [&](QPointF p, int x, int y) { return TownPixel(sheet, p, t, c, x, y); });
    }
    for (int t = 0; t < kFittedTiles[FittedOrchard]; ++t) {
        Corridors c{FittedOpenSides(FittedOrchard, t), corridor[s]};
        sheet.PaintCell(t % 6, kOrchardFitted + t / 6,
                        [&](QPointF p, int, int) { return OrchardPixel(sheet, p, t, c); });
    }
    for (int i = 0; i < 6; ++i)
        sheet.PaintCell(i, kBridges,
                        [&](QPointF p, int, int) { return HexBridgePixel(sheet, p, i % 3, i >= 3); });
    sheet.PaintCell(0, kMisc, [&](QPointF p, int x, int y) { return BlockedPixel(sheet, p, x, y); });
    for (int i = 1; i <= 2; ++i)
        sheet.PaintCell(i, kMisc, [&](QPointF p, int x, int y) { return HexShadePixel(sheet, p, x, y); });
}

// ---- linear features -------------------------------------------------------------

// The distance from the nearest branch of a mask (centre to each side, a little past
// the side so that neighbours overlap) and the position along that branch.
double Branches(const Hexagon& hex, int mask, QPointF p, double* along)
{
    double best = 1e9;
    for (int d = 0; d < 6; ++d) {
        if (!(mask & (1 << d)))
            continue;
        QPointF mid = hex.Mid(d);
        double len = std::hypot(mid.x(), mid.y());
        QPointF unit = mid / len;
        // Round at the centre, where branches join; square at the far end, so that
        // the part reaching into the neighbour lies inside the neighbour's own branch.
        double a = QPointF::dotProduct(p, unit);
        if (a > len + 1.2)
            continue;
        double dist = a < 0 ? std::hypot(p.x(), p.y()) : std::abs(p.x() * unit.y() - p.y() * unit.x());
        a = std::max(a, 0.0);
        if (dist < best) {
            best = dist;
            if (along != nullptr)
                *along = a;
        }
    }
    return best;
}

enum class LineStyle { Trail, Road, Pike, Rail, Ford };

Colour LinePixel(const Sheet& sheet, QPointF p, int mask, LineStyle style, int px, int py)
{
    const int s = sheet.Scale();
    double along = 0;
    double d = Branches(sheet.Hex(), mask, p, &along);
    switch (style) {
    case LineStyle::Trail: {
        static const PerScale half{{0.6, 0.75, 1.3}}, period{{3.0, 4.0, 7.0}}, on{{2.0, 2.6, 4.6}};
        if (d < half[s] && (std::fmod(along, period[s]) < on[s] || d < 0.01 || along < 1.5))
            return Ink::kTrail;
        return std::nullopt;
    }
    case LineStyle::Road: {
        static const PerScale fill{{0.75, 1.2, 2.3}}, edge{{1.3, 2.0, 3.5}};
        if (d < fill[s])
            return Ink::kRoad;
        if (d < edge[s])
            return Ink::kRoadEdge;
        return std::nullopt;
    }
    case LineStyle::Pike: {
        static const PerScale fill{{1.0, 1.8, 3.3}}, edge{{1.6, 2.7, 4.8}};
        if (d < fill[s])
            return Ink::kPike;
        if (d < edge[s])
            return Ink::kPikeEdge;
        return std::nullopt;
    }
    case LineStyle::Rail: {
        static const PerScale rail{{0.55, 0.8, 1.4}}, tie{{1.4, 2.3, 4.2}}, pitch{{3.0, 4.0, 6.0}},
            width{{1.0, 1.2, 2.0}};
        if (d < rail[s])
            return Ink::kRail;
        if (d < tie[s] && std::fmod(along, pitch[s]) < width[s])
            return Ink::kTie;
        return std::nullopt;
    }
    case LineStyle::Ford: {
        static const PerScale half{{1.0, 1.7, 3.2}};
        if (d >= half[s])
            return std::nullopt;
        return ((px + py) & 1) ? Ink::kFordLight : Ink::kFordDark;
    }
    }
    return std::nullopt;
}

void PaintLinear(Sheet& sheet, LineStyle style)
{
    for (int i = 0; i < kMaskCells; ++i)
        sheet.PaintCell(i % 6, i / 6, [&](QPointF p, int x, int y) {
            return LinePixel(sheet, p, kMaskTable[i], style, x, y);
        });
}

// ---- hexsides ---------------------------------------------------------------------

Colour SideLine(const Sheet& sheet, QPointF p, int mask, int kind, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    for (int d = 0; d < 3; ++d) {
        if (!(mask & (1 << d)))
            continue;
        double along = 0;
        double dist = SegmentDistance(p, hex.From(d), hex.To(d), &along);
        double inward = hex.Inward(p, d, nullptr);
        switch (kind) {
        case HexSides::kStream: {
            static const PerScale half{{0.55, 0.85, 1.5}};
            if (dist < half[s])
                return Ink::kStream;
            break;
        }
        case HexSides::kCreek: {
            static const PerScale half{{0.9, 1.4, 2.6}};
            if (dist < half[s])
                return s == 2 && dist < 0.8 ? Ink::kCreekLight : Ink::kCreek;
            break;
        }
        case HexSides::kStone: {
            static const PerScale half{{0.7, 1.1, 2.0}}, block{{2.0, 3.0, 5.0}};
            if (dist < half[s]) {
                bool dark = int(std::floor(along / block[s])) % 2 != 0;
                if (s > 0 && (dist > half[s] - 0.6 || std::fmod(along, block[s]) < 0.7))
                    return Ink::kWallStoneDark;
                return dark && s == 0 ? Ink::kWallStoneDark : Ink::kWallStone;
            }
            break;
        }
        case HexSides::kFence: {
            static const PerScale amplitude{{0.0, 1.2, 2.3}}, period{{2.0, 4.0, 7.0}};
            if (s == 0) {
                if (dist < 0.6 && ((px + py) % 3) != 2)
                    return Ink::kFence;
                break;
            }
            double position = 0;
            hex.Inward(p, d, &position);
            double phase = std::fmod(std::abs(position), period[s]) / period[s];
            double offset = amplitude[s] * (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
            double len = hex.SideLength(d);
            if (position >= -0.5 && position <= len + 0.5 && std::abs(inward - offset) < (s == 2 ? 0.9 : 0.6))
                return Ink::kFence;
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

// Hachures from a side into the hex: ticks across the band next to the side.
Colour Hachure(const Sheet& sheet, QPointF p, int d, double length, double pitch, double width, QRgb ink,
               bool tapered, int px, int py, bool dither)
{
    const Hexagon& hex = sheet.Hex();
    double along = 0;
    double inward = hex.Inward(p, d, &along);
    double side = hex.SideLength(d);
    if (inward < 0 || along < 0.5 || along > side - 0.5 || hex.Outside(p) > 0)
        return std::nullopt;
    double tick = std::fmod(along, pitch);
    // Tapered ticks alternate long and short, the usual hachure of a bank.
    double reach = tapered && int(std::floor(along / pitch)) % 2 ? length * 0.6 : length;
    if (inward < reach && tick < width) {
        if (dither && ((px + py) & 1))
            return std::nullopt;
        return ink;
    }
    return std::nullopt;
}

Colour BridgeOnSide(const Sheet& sheet, QPointF p, int d, int row)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale length{{2.6, 4.6, 9.0}}, half{{1.3, 2.2, 4.0}};
    QPointF mid = hex.Mid(d);
    QPointF unit = mid / std::hypot(mid.x(), mid.y());
    QPointF from = mid - unit * length[s], to = mid + unit * length[s];
    switch (row) {
    case HexSides::kPlankBridge:
        return Deck(p, from, to, half[s], Ink::kPlank, Ink::kPlankEdge, true, false, s);
    case HexSides::kStoneBridge:
        return Deck(p, from, to, half[s] * 1.15, Ink::kBridgeStone, Ink::kBridgeStoneEdge, false, false, s);
    default: {
        Colour c = Deck(p, from, to, half[s], Ink::kIron, Ink::kIron, false, false, s);
        double along = 0;
        if (c && s > 0 && SegmentDistance(p, from, to, &along) < half[s] - 0.8 && std::fmod(along, 2.0) < 1.0)
            return Ink::kTie;
        return c;
    }
    }
}

void PaintHexSides(Sheet& sheet)
{
    using namespace HexSides;
    const int s = sheet.Scale();
    for (int row : {kStream, kCreek, kStone, kFence})
        for (int mask = 1; mask <= 7; ++mask)
            sheet.PaintCell(mask - 1, row,
                            [&](QPointF p, int x, int y) { return SideLine(sheet, p, mask, row, x, y); });
    for (int row : {kPlankBridge, kStoneBridge, kRailBridge})
        for (int d = 0; d < 3; ++d)
            sheet.PaintCell(d, row, [&](QPointF p, int, int) { return BridgeOnSide(sheet, p, d, row); });
    static const PerScale cut{{2.0, 3.5, 7.0}}, bank{{2.0, 3.2, 6.0}}, slope{{1.5, 2.5, 4.5}};
    static const PerScale pitch{{2.0, 2.5, 4.0}}, width{{1.0, 1.0, 1.6}};
    for (int d = 0; d < 6; ++d) {
        sheet.PaintCell(d, kCut, [&](QPointF p, int x, int y) -> Colour {
            // A cut: its lip drawn as a dark line, hachures falling into it.
            double along = 0;
            double inward = sheet.Hex().Inward(p, d, &along);
            if (inward >= 0 && inward < (s == 2 ? 1.2 : 0.7) && along > 0 &&
                along < sheet.Hex().SideLength(d))
                return Ink::kHachure;
            return Hachure(sheet, p, d, cut[s], pitch[s], width[s], Ink::kHachure, false, x, y, false);
        });
        sheet.PaintCell(d, kEmbank, [&](QPointF p, int x, int y) -> Colour {
            double along = 0;
            double inward = sheet.Hex().Inward(p, d, &along);
            if (inward >= 0 && inward < (s == 2 ? 2.0 : 1.0) && along > 0 &&
                along < sheet.Hex().SideLength(d))
                return Ink::kEmbankLine;
            return Hachure(sheet, p, d, bank[s], pitch[s], width[s], Ink::kEmbankLine, true, x, y, false);
        });
        sheet.PaintCell(d, kSlope, [&](QPointF p, int x, int y) {
            return Hachure(sheet, p, d, slope[s], pitch[s], width[s], Ink::kSlope, true, x, y, false);
        });
    }
}

// ---- shores -----------------------------------------------------------------------

void PaintEdges(Sheet& sheet)
{
    const int s = sheet.Scale();
    const Hexagon& hex = sheet.Hex();
    static const PerScale bank{{1.6, 2.6, 4.8}}, line{{0.6, 0.9, 1.6}};
    auto zoom_scale = [s](int n) { return s == 0 ? n / 8 : s == 1 ? n / 4 : n / 2; };
    std::vector<QRect> rects;
    for (const EdgePiece& piece : kEdgePieces) {
        QRect rect(AtScale(s, piece.source.x()), AtScale(s, piece.source.y()),
                   AtScale(s, piece.source.width()), AtScale(s, piece.source.height()));
        rects.push_back(rect);
        QPoint origin(zoom_scale(piece.dx) - rect.width() / 2, zoom_scale(piece.dy) - rect.height() / 2);
        sheet.PaintRect(rect, origin, [&](QPointF p, int, int) -> Colour {
            if (hex.Outside(p) > 0.5)
                return std::nullopt;
            // The band runs square past the side's ends, up to the hexagon's edge, so
            // that it meets the band of the next water hex at a shared corner.
            double best = 1e9;
            for (int d = 0; d < 6; ++d) {
                double along = 0;
                double inward = hex.Inward(p, d, &along);
                if ((piece.land & (1 << d)) && along > -bank[s] && along < hex.SideLength(d) + bank[s])
                    best = std::min(best, std::abs(inward));
            }
            if (best < bank[s] - line[s])
                return Ink::kSand;
            if (best < bank[s])
                return Ink::kWaterline;
            return std::nullopt;
        });
    }
    // Where two pieces share pixels neither may show the other's bank.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            QRect overlap = rects[i].intersected(rects[j]);
            if (!overlap.isEmpty())
                for (int y = overlap.top(); y <= overlap.bottom(); ++y)
                    for (int x = overlap.left(); x <= overlap.right(); ++x)
                        sheet.Image().setPixel(x, y, Palette::kKey);
        }
}

// ---- 3D sets ------------------------------------------------------------------------

namespace Ink3D
{
const QRgb kEarth = qRgb(112, 86, 60);
const QRgb kEarthLight = qRgb(136, 108, 76);
const QRgb kBank = qRgb(98, 84, 64);
const QRgb kTrunk = qRgb(74, 54, 36);
const QRgb kHouseWall = qRgb(214, 204, 180);
const QRgb kTrench = qRgb(58, 44, 32);
const QRgb kParapet = qRgb(150, 120, 82);
const QRgb kStreet = qRgb(168, 140, 100);
} // namespace Ink3D

// The lower edge of a hex top at x (its top edge is the negative), and whether x lies
// within the hex's width.
double BottomEdge(const Sheet& sheet, double x)
{
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    const double s = m.half_top_edge, e = m.column_pitch - m.half_top_edge, h = m.half_row_pitch;
    const double ax = std::abs(x);
    return ax <= s ? h : h * (e - ax) / (e - s);
}

// The earth wall under a raised hex top, `depth` pixels deep: its three faces shaded
// from the left (lit) to the right (dark), with dithered strata.
Colour WallPixel(const Sheet& sheet, QPointF p, double depth, int px, int py, QRgb earth)
{
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    const double s = m.half_top_edge, e = m.column_pitch - m.half_top_edge;
    if (std::abs(p.x()) > e + 0.5)
        return std::nullopt;
    const double edge = BottomEdge(sheet, p.x());
    const double below = p.y() - edge;
    if (below < -0.6 || below > depth)
        return std::nullopt;
    QRgb face = p.x() < -s ? Shade(earth, 14) : p.x() > s ? Shade(earth, -22) : earth;
    // Strata every few pixels, dithered so that no mixed colour appears.
    const int pitch = sheet.Scale() >= 3 ? 6 : 4;
    if (int(std::floor(below)) % pitch == pitch - 1 && ((px + py) & 1) == 0)
        return Shade(face, -18);
    return face;
}

// A 3D tile of the ground: the hex top by `top`, the earth wall below it.
template <class Top> Colour RaisedPixel(const Sheet& sheet, QPointF p, int px, int py, Top&& top)
{
    Colour c = top(p);
    if (c)
        return c;
    const double depth = sheet.Zoom() == 3 ? Ground3D::kWall / 2 : Ground3D::kWall;
    return WallPixel(sheet, p, depth, px, py, Ink3D::kEarth);
}

void PaintGround3D(Sheet& sheet)
{
    const QPoint at(0, sheet.Zoom() == 3 ? 8 : 15);
    for (int row = 0; row < Ground3D::kLevelRows; ++row)
        for (int v = 0; v < 6; ++v)
            sheet.PaintCellAt(v, row, at, [&](QPointF p, int x, int y) {
                return RaisedPixel(sheet, p, x, y,
                                   [&](QPointF q) { return GroundPixel(sheet, q, v, row * 2, x, y); });
            });
    for (int v = 0; v < 6; ++v) {
        sheet.PaintCellAt(v, Ground3D::kMarsh, at, [&](QPointF p, int x, int y) {
            return RaisedPixel(sheet, p, x, y, [&](QPointF q) -> Colour {
                Colour c = MarshPixel(sheet, q, v, x, y);
                return c ? c : GroundPixel(sheet, q, v, 4, x, y);
            });
        });
        sheet.PaintCellAt(v, Ground3D::kRough, at, [&](QPointF p, int x, int y) {
            return RaisedPixel(sheet, p, x, y, [&](QPointF q) -> Colour {
                Colour c = RoughPixel(sheet, q, v);
                return c ? c : GroundPixel(sheet, q, v, 10, x, y);
            });
        });
    }
    sheet.PaintCellAt(0, Ground3D::kMisc, at, [&](QPointF p, int x, int y) {
        return RaisedPixel(sheet, p, x, y, [&](QPointF q) { return BlockedPixel(sheet, q, x, y); });
    });
    // The hex shade: every other pixel of the hex top. The view draws its upper 64
    // rows (32 at zoom 3) centred on the hex centre rounded to even numbers, so the
    // dither measured from the centre keeps one phase across shaded neighbours.
    const QPoint shade_at(0, sheet.CellSize().height() / 2 - MetricsOf(sheet.Zoom()).half_row_pitch);
    for (int i = 1; i <= 2; ++i)
        sheet.PaintCellAt(i, Ground3D::kMisc, shade_at, [&](QPointF p, int, int) -> Colour {
            if (sheet.Hex().Outside(p) > 0)
                return std::nullopt;
            const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
            return ((x + y) & 1) == 0 ? Colour(Ink::kShade) : std::nullopt;
        });
}

void PaintWater3D(Sheet& sheet)
{
    const QPoint at(0, sheet.Zoom() == 3 ? 8 : 15);
    for (int v = 0; v < 6; ++v)
        sheet.PaintCellAt(v, 0, at, [&](QPointF p, int x, int y) -> Colour {
            Colour c = WaterPixel(sheet, p, v, x, y);
            if (c)
                return c;
            const double depth = sheet.Zoom() == 3 ? Ground3D::kWall / 2 : Ground3D::kWall;
            return WallPixel(sheet, p, depth, x, y, Ink3D::kBank);
        });
}

// Round crowns standing on base points of the hex top, seen from the south: a crown
// whose base lies lower covers one behind it. `rows` puts the bases on a regular grid
// (an orchard), else they are jittered.
Colour Crowns3D(const Sheet& sheet, QPointF p, double spacing, double radius, int seed, bool rows,
                const Corridors& corridors, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    const double squash = double(m.row_pitch) / (2.0 * (m.column_pitch - m.half_top_edge));
    const double sx = spacing, sy = spacing * squash * 1.4;
    const double lift = radius * 0.9 + (sheet.Scale() >= 3 ? 2 : 1);
    Colour found;
    double best = -1e9;
    const int gx = int(std::floor(p.x() / sx));
    const int j0 = int(std::floor((p.y() - 1) / sy)) - 1;
    const int j1 = int(std::floor((p.y() + lift + radius + 1) / sy)) + 1;
    const int reach = int(std::ceil(radius / sx)) + 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = gx - reach; i <= gx + reach; ++i) {
            std::uint32_t h = Hash(i, j, seed, 3);
            const double shift = rows ? ((j & 1) ? 0.5 : 0.0) : 0.2 + 0.6 * Unit(h);
            QPointF base((i + shift) * sx, (j + (rows ? 0.5 : 0.2 + 0.6 * Unit(h >> 8))) * sy);
            if (hex.Outside(base) > -radius * 0.4)
                continue;
            if (corridors.open != 0 && corridors.Distance(hex, base) < corridors.width + radius * 0.6)
                continue;
            if (!rows && (h >> 28) == 0)
                continue;
            const double r = radius * (rows ? 1.0 : 0.8 + 0.35 * Unit(h >> 16));
            if (base.y() < best)
                continue;
            QPointF centre = base - QPointF(0, lift);
            QPointF d = p - centre;
            const double dist = std::hypot(d.x(), d.y());
            const bool trunk = std::abs(p.x() - base.x()) < std::max(0.6, r * 0.15) && p.y() <= base.y() &&
                               p.y() > centre.y();
            if (dist > r && !trunk)
                continue;
            best = base.y();
            if (dist > r) {
                found = Ink3D::kTrunk;
                continue;
            }
            const double light = (d.x() + d.y()) / r;
            QRgb crown = rows ? Ink::kOrchardTree : Ink::kCrown;
            QRgb dark = rows ? Ink::kOrchardShadow : Ink::kCrownShadow;
            if (light < -0.6)
                found = rows ? Shade(crown, 20) : Ink::kCrownLight;
            else if (light > 0.5 || dist > r - 0.8)
                found = ((px + py) & 1) ? dark : crown;
            else
                found = crown;
        }
    return found;
}

Colour Forest3DPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    static const PerScale spacing{{3.6, 6.5, 11.0}}, radius{{2.2, 4.0, 6.4}};
    const int s = sheet.Scale();
    Colour crown = Crowns3D(sheet, p, spacing[s], radius[s], seed, false, corridors, px, py);
    if (crown)
        return crown;
    if (sheet.Hex().Outside(p) > 0)
        return std::nullopt;
    if (corridors.open != 0 && corridors.Distance(sheet.Hex(), p) < corridors.width)
        return std::nullopt;
    return ((px ^ py) & 3) == 0 ? Shade(Ink::kForestFloor, -10) : Ink::kForestFloor;
}

Colour Orchard3DPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    static const PerScale spacing{{4.0, 6.0, 12.0}}, radius{{1.3, 2.1, 3.4}};
    const int s = sheet.Scale();
    return Crowns3D(sheet, p, spacing[s], radius[s], 40 + seed, true, corridors, px, py);
}

// Small houses with pitched roofs on a grid of plots; lanes between the plots and
// along the open sides of a fitted tile.
Colour Town3DPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    const double squash = double(m.row_pitch) / (2.0 * (m.column_pitch - m.half_top_edge));
    static const PerScale plot{{4.0, 7.0, 13.0}}, wall{{1.0, 2.0, 4.0}}, roof{{1.0, 2.0, 5.0}};
    const double px_plot = plot[s], py_plot = plot[s] * squash * 1.25;
    Colour found;
    double best = -1e9;
    const int gx = int(std::floor(p.x() / px_plot));
    const int j0 = int(std::floor(p.y() / py_plot)) - 1;
    const int j1 = int(std::floor((p.y() + wall[s] + roof[s] + 2) / py_plot)) + 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = Hash(i, j, seed, 7);
            const double shift = (j & 1) ? 0.5 : 0.0;
            QPointF base((i + shift + 0.5) * px_plot, (j + 0.8) * py_plot);
            const double half = px_plot * (0.28 + 0.1 * Unit(h));
            if (hex.Outside(base) > -half * 0.3 || (h & 7) == 0)
                continue;
            if (corridors.open != 0 && corridors.Distance(hex, base) < corridors.width + half)
                continue;
            if (base.y() < best)
                continue;
            const double dx = p.x() - base.x();
            const double up = base.y() - p.y();
            if (up < 0 || std::abs(dx) > half + 1)
                continue;
            static const QRgb roofs[3] = {Ink::kRoofRed, Ink::kRoofBrown, Ink::kRoofSlate};
            const QRgb roof_ink = roofs[(h >> 4) % 3];
            if (up <= wall[s] && std::abs(dx) <= half) {
                best = base.y();
                found = dx > half * 0.3 ? Ink::kWallShadow : Ink3D::kHouseWall;
            } else if (up > wall[s] && up <= wall[s] + roof[s] + 1) {
                // A gable: the roof narrows towards its ridge.
                const double rise = (up - wall[s]) / (roof[s] + 1);
                if (std::abs(dx) <= (half + 1) * (1.0 - rise * 0.35)) {
                    best = base.y();
                    found = rise > 0.8 ? Shade(roof_ink, -28) : dx < 0 ? Shade(roof_ink, 14) : roof_ink;
                }
            }
        }
    if (found)
        return found;
    if (hex.Outside(p) > kGrow[s])
        return std::nullopt;
    // The open sides are lanes: streets between the houses, over any road beneath.
    static const PerScale street{{0.75, 1.6, 3.0}};
    if (corridors.open != 0 && corridors.Distance(hex, p) < street[s])
        return ((px + py) & 1) ? Ink3D::kStreet : Shade(Ink3D::kStreet, -12);
    return ((px + py) % 5 == 0) ? Shade(Ink::kTownGround, -10) : Ink::kTownGround;
}

void PaintTrees3D(Sheet& sheet)
{
    using namespace Trees3D;
    const int s = sheet.Scale();
    const int lift = sheet.Zoom() == 3 ? 8 : 15;
    static const PerScale corridor{{1.2, 2.0, 3.6}};
    const Corridors plain;
    for (int v = 0; v < 6; ++v) {
        sheet.PaintCellAt(v, kForest, QPoint(0, -lift),
                          [&](QPointF p, int x, int y) { return Forest3DPixel(sheet, p, v, plain, x, y); });
        sheet.PaintCellAt(v, kOrchard, QPoint(0, -lift),
                          [&](QPointF p, int x, int y) { return Orchard3DPixel(sheet, p, v, plain, x, y); });
    }
    // The fitted tiles are drawn at the hex centre.
    for (int t = 0; t < kFittedTiles[FittedForest]; ++t) {
        Corridors c{FittedOpenSides(FittedForest, t), corridor[s]};
        sheet.PaintCell(t % 6, kForestFitted + t / 6,
                        [&](QPointF p, int x, int y) { return Forest3DPixel(sheet, p, 20 + t, c, x, y); });
    }
    for (int t = 0; t < kFittedTiles[FittedOrchard]; ++t) {
        Corridors c{FittedOpenSides(FittedOrchard, t), corridor[s]};
        sheet.PaintCell(t % 6, kOrchardFitted + t / 6,
                        [&](QPointF p, int x, int y) { return Orchard3DPixel(sheet, p, t, c, x, y); });
    }
}

void PaintFeatures3D(Sheet& sheet)
{
    using namespace Features3D;
    const int s = sheet.Scale();
    const int lift = sheet.Zoom() == 3 ? 8 : 15;
    static const PerScale lane{{1.0, 1.6, 2.6}};
    for (int v = 0; v < 6; ++v) {
        sheet.PaintCellAt(v, kField, QPoint(0, -lift),
                          [&](QPointF p, int x, int y) { return FieldPixel(sheet, p, v, x, y); });
        sheet.PaintCell(v, kSymbols, [&](QPointF p, int, int) { return SymbolPixel(sheet, p / 1.5, v); });
    }
    // The plain towns are the fitted tiles 0-5; every town cell opens its sides as lanes.
    for (int t = 0; t < kFittedTiles[FittedTown]; ++t) {
        Corridors c{FittedOpenSides(FittedTown, t), lane[s]};
        sheet.PaintCellAt(t % 6, kTownFitted + t / 6, QPoint(0, -lift),
                          [&](QPointF p, int x, int y) { return Town3DPixel(sheet, p, t, c, x, y); });
    }
}

void PaintFords3D(Sheet& sheet)
{
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    const int hp = m.half_column_pitch, h = m.half_row_pitch;
    const QPoint offsets[6] = {{0, -h / 2}, {hp / 2, -h / 4}, {hp / 2, h / 4},
                               {0, h / 2},  {-hp / 2, h / 4}, {-hp / 2, -h / 4}};
    for (int d = 0; d < 6; ++d)
        sheet.PaintCellAt(d, 0, offsets[d], [&](QPointF p, int x, int y) -> Colour {
            if (sheet.Hex().Outside(p) > 0)
                return std::nullopt;
            return LinePixel(sheet, p, 1 << d, LineStyle::Ford, x, y);
        });
}

// Pieces that share pixels of their sheet: each is painted where the view puts it,
// and a shared pixel keeps its colour only where every placement agrees, else the key.
struct Placement {
    QRect source; // in the file's pixels
    QPoint centre;
};
template <class F> void PaintPieces(Sheet& sheet, const std::vector<Placement>& pieces, F&& paint)
{
    auto colour_of = [&](std::size_t i, int x, int y) -> Colour {
        const Placement& piece = pieces[i];
        QPoint origin = piece.centre - QPoint(piece.source.width() / 2, piece.source.height() / 2);
        QPointF p(origin.x() + (x - piece.source.x()) + 0.5, origin.y() + (y - piece.source.y()) + 0.5);
        return paint(i, p, x, y);
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const QRect& r = pieces[i].source;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                std::optional<Colour> shared;
                bool agree = true;
                for (std::size_t j = 0; j < pieces.size(); ++j) {
                    if (!pieces[j].source.contains(x, y))
                        continue;
                    Colour c = colour_of(j, x, y);
                    if (shared && *shared != c)
                        agree = false;
                    shared = c;
                }
                const Colour c = agree ? *shared : std::nullopt;
                sheet.Image().setPixel(x, y, c ? *c : Palette::kKey);
            }
    }
}

void PaintHexEdges3D(Sheet& sheet)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale bank{{1.6, 2.6, 4.8}}, line{{0.6, 0.9, 1.6}};
    std::vector<Placement> pieces;
    for (const SidePiece& piece : kEdges3D)
        pieces.push_back({QRect(sheet.Ref(piece.source.x()), sheet.Ref(piece.source.y()),
                                sheet.Ref(piece.source.width()), sheet.Ref(piece.source.height())),
                          QPoint(sheet.ZoomScale(piece.dx), sheet.ZoomScale(piece.dy))});
    PaintPieces(sheet, pieces, [&](std::size_t i, QPointF p, int, int) -> Colour {
        if (hex.Outside(p) > 0.5)
            return std::nullopt;
        double best = 1e9;
        for (int d = 0; d < 6; ++d) {
            double along = 0;
            const double inward = hex.Inward(p, d, &along);
            if ((kEdges3D[i].sides & (1 << d)) && along > -bank[s] && along < hex.SideLength(d) + bank[s])
                best = std::min(best, std::abs(inward));
        }
        if (best < bank[s] - line[s])
            return Ink::kSand;
        if (best < bank[s])
            return Ink::kWaterline;
        return std::nullopt;
    });
}

// The cut faces: a lighter notch of dug earth in the wall below the hex's front side,
// as deep as the piece.
void PaintDrops3D(Sheet& sheet)
{
    std::vector<Placement> pieces;
    std::vector<int> sides;
    for (int side = 0; side < 3; ++side)
        for (int depth = 1; depth <= 3; ++depth) {
            QRect r = DropSource(side, depth);
            pieces.push_back(
                {QRect(sheet.Ref(r.x()), sheet.Ref(r.y()), sheet.Ref(r.width()), sheet.Ref(r.height())),
                 QPoint(sheet.ZoomScale(DropOffsetX(side)), sheet.ZoomScale(r.height() / 2))});
            sides.push_back(side);
        }
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    const double s = m.half_top_edge, e = m.column_pitch - m.half_top_edge;
    PaintPieces(sheet, pieces, [&](std::size_t i, QPointF p, int x, int y) -> Colour {
        const int side = sides[i];
        const double lo = side == 0 ? -e : side == 1 ? -s : s;
        const double hi = side == 0 ? -s : side == 1 ? s : e;
        if (p.x() < lo + 1 || p.x() > hi - 1)
            return std::nullopt;
        const double edge = BottomEdge(sheet, p.x());
        const double below = p.y() - edge;
        const double bottom = pieces[i].centre.y() + pieces[i].source.height() / 2.0 - edge;
        if (below < 0 || below > bottom)
            return std::nullopt;
        // The notch narrows as it falls: a trapezoid of dug earth.
        const double middle = (lo + hi) / 2, half = (hi - lo) / 2;
        if (std::abs(p.x() - middle) > half * (1.0 - 0.45 * below / std::max(1.0, bottom)))
            return std::nullopt;
        return ((x + y) & 1) ? Ink3D::kEarthLight : Ink::kSand;
    });
}

// Hexside walls standing on the side: stone walls, rail fences, earth banks.
void PaintWalls3D(Sheet& sheet)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    const double unit = s >= 3 ? 2.0 : 1.0;
    // Columns: slanting like Up-Left, level, slanting like Up-Right.
    const QPointF directions[3] = {hex.To(5) - hex.From(5), hex.To(0) - hex.From(0), hex.To(1) - hex.From(1)};
    const QPointF centres[3] = {QPointF(0, sheet.ZoomScale(3)), QPointF(0, 0),
                                QPointF(0, sheet.ZoomScale(3))};
    for (int column = 0; column < 3; ++column) {
        const QPointF half = directions[column] / 2;
        const QPointF a = centres[column] - half, b = centres[column] + half;
        for (int row = 0; row < 3; ++row)
            sheet.PaintCell(column, row, [&](QPointF p, int x, int y) -> Colour {
                double along = 0;
                switch (row) {
                case Walls3D::kStone: {
                    // Stones stacked 3 high, the top course lit.
                    const double height = 3 * unit;
                    for (double t = 0; t <= height; t += 0.5) {
                        if (SegmentDistance(p + QPointF(0, t), a, b, &along) < 0.9 * unit) {
                            if (t > height - unit)
                                return Ink::kWallStone;
                            return (int(std::floor(along / (2.5 * unit))) + int(t / unit)) % 2
                                       ? Ink::kWallStoneDark
                                       : Shade(Ink::kWallStone, -14);
                        }
                    }
                    return std::nullopt;
                }
                case Walls3D::kFence: {
                    // Posts with two rails.
                    const double height = 4 * unit;
                    for (double t = 0; t <= height; t += 0.5) {
                        if (SegmentDistance(p + QPointF(0, t), a, b, &along) < 0.5 * unit + 0.1) {
                            const bool post = std::fmod(along, 6 * unit) < unit;
                            const bool rail =
                                std::abs(t - 1.5 * unit) < 0.5 || std::abs(t - 3.5 * unit) < 0.5;
                            if (post || rail)
                                return Ink::kFence;
                        }
                    }
                    return std::nullopt;
                }
                default: {
                    // An earth bank: a raised band with hachures down its face.
                    const double height = 2 * unit;
                    for (double t = 0; t <= height; t += 0.5) {
                        if (SegmentDistance(p + QPointF(0, t), a, b, &along) < 1.5 * unit) {
                            if (t > height - 0.6)
                                return Ink::kEmbankLine;
                            return ((x + y) & 1) || std::fmod(along, 3 * unit) < unit ? Ink::kHachure
                                                                                      : Ink::kEmbankLine;
                        }
                    }
                    return std::nullopt;
                }
                }
            });
    }
}

// Waterway pieces: the water along the piece's side, clipped to its cell; pieces that
// end the stretch at a corner stop there, the others run on past it.
void PaintWaterways3D(Sheet& sheet, bool creek)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale stream{{0.55, 0.85, 1.6}}, creek_half{{0.9, 1.4, 2.6}}, inset{{1.0, 1.5, 2.5}};
    static const int kEnds[] = {20, 2, 14, 13, 7, 15, 1, 0};
    for (int piece = 0; piece < kWaterPieces; ++piece) {
        const WaterPiece& wp = kWaterPieceTable[std::size_t(piece)];
        const bool ends = std::find(std::begin(kEnds), std::end(kEnds), piece) != std::end(kEnds);
        sheet.PaintCellAt(wp.cell % 3, wp.cell / 3, QPoint(sheet.ZoomScale(wp.dx), sheet.ZoomScale(wp.dy)),
                          [&](QPointF p, int, int) -> Colour {
                              for (int d = 0; d < 6; ++d) {
                                  if (!(wp.sides & (1 << d)))
                                      continue;
                                  // The water runs just inside the side, at the foot of the
                                  // hex behind.
                                  double along = 0;
                                  const double inward = hex.Inward(p, d, &along);
                                  const double length = hex.SideLength(d);
                                  const double run = length * (ends ? 0.02 : 0.3);
                                  if (along < -run || along > length + run)
                                      continue;
                                  const double dist = std::abs(inward - inset[s]);
                                  if (creek && dist < creek_half[s])
                                      return dist < creek_half[s] * 0.4 ? Ink::kCreekLight : Ink::kCreek;
                                  if (!creek && dist < stream[s])
                                      return Ink::kStream;
                              }
                              return std::nullopt;
                          });
    }
}

// Bridges on hexsides where a road crosses a stream or a creek: a deck with parapets
// across the side's middle, along the road.
void PaintSideBridges3D(Sheet& sheet)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale length{{3.0, 5.0, 9.0}}, half{{1.4, 2.4, 4.0}};
    const int sides[3] = {0, 1, 5};
    const QPoint centres[3] = {{0, -12}, {31, -6}, {-31, -6}};
    for (int c = 0; c < 3; ++c) {
        const QPoint centre(sheet.ZoomScale(centres[c].x()), sheet.ZoomScale(centres[c].y()));
        sheet.PaintCellAt(c, 0, centre, [&](QPointF p, int, int) {
            QPointF mid = hex.Mid(sides[c]);
            QPointF unit = mid / std::hypot(mid.x(), mid.y());
            return Deck(p, mid - unit * length[s], mid + unit * length[s], half[s], Ink::kBridgeStone,
                        Ink::kBridgeStoneEdge, false, false, std::min(s, 2));
        });
    }
}

void PaintHexBridges3D(Sheet& sheet)
{
    for (int broken = 0; broken < 2; ++broken)
        for (int i = 0; i < 3; ++i)
            sheet.PaintCell(i, broken,
                            [&](QPointF p, int, int) { return HexBridgePixel(sheet, p, i, broken != 0); });
}

// Trench pieces: a dark trench from the centre out through the value's sides behind a
// raised parapet; a value without sides is a round pit.
void PaintTrenches(Sheet& sheet, int (*value_of)(int place))
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale ditch{{0.6, 1.0, 1.8}}, parapet{{1.2, 2.0, 3.4}};
    const int columns = 6;
    const int rows = sheet.Image().height() / sheet.CellSize().height();
    for (int i = 0; i < kTrenchPlaces && i < columns * rows; ++i) {
        const int mask = value_of(i);
        sheet.PaintCell(i % columns, i / columns, [&](QPointF p, int x, int y) -> Colour {
            if (hex.Outside(p) > 0)
                return std::nullopt;
            double along = 0;
            const double d = mask == 0 ? std::abs(std::hypot(p.x(), p.y()) - parapet[s] * 1.5)
                                       : Branches(hex, mask, p, &along);
            if (d < ditch[s])
                return Ink3D::kTrench;
            if (d < parapet[s])
                return ((x + y) & 1) ? Ink3D::kParapet : Shade(Ink3D::kParapet, -16);
            return std::nullopt;
        });
    }
}
} // namespace

int FilesOf(SheetId id)
{
    return LayoutOf(id).is_3d ? 2 : kScales;
}

std::string SheetFileName(SheetId id, int scale)
{
    const char* suffix = LayoutOf(id).is_3d ? (scale == 0 ? "50" : "100") : kScaleSuffix[scale];
    return std::string(LayoutOf(id).stem) + suffix;
}

QImage PaintSheet(SheetId id, int scale)
{
    Sheet sheet(id, scale);
    switch (id) {
    case Sheet2DGround:
        PaintGround(sheet);
        break;
    case Sheet2DFeatures:
        PaintFeatures(sheet);
        break;
    case Sheet2DTrails:
        PaintLinear(sheet, LineStyle::Trail);
        break;
    case Sheet2DRoads:
        PaintLinear(sheet, LineStyle::Road);
        break;
    case Sheet2DPikes:
        PaintLinear(sheet, LineStyle::Pike);
        break;
    case Sheet2DRail:
        PaintLinear(sheet, LineStyle::Rail);
        break;
    case Sheet2DFords:
        PaintLinear(sheet, LineStyle::Ford);
        break;
    case Sheet2DHexSides:
        PaintHexSides(sheet);
        break;
    case Sheet2DEdges:
        PaintEdges(sheet);
        break;
    case Sheet2DTrench:
        PaintTrenches(sheet, TrenchValue2D);
        break;
    case Sheet3DTrench:
        PaintTrenches(sheet, TrenchValue3D);
        break;
    case Sheet3DGround:
        PaintGround3D(sheet);
        break;
    case Sheet3DWater:
        PaintWater3D(sheet);
        break;
    case Sheet3DTrees:
        PaintTrees3D(sheet);
        break;
    case Sheet3DFeatures:
        PaintFeatures3D(sheet);
        break;
    case Sheet3DTrails:
        PaintLinear(sheet, LineStyle::Trail);
        break;
    case Sheet3DRoads:
        PaintLinear(sheet, LineStyle::Road);
        break;
    case Sheet3DPikes:
        PaintLinear(sheet, LineStyle::Pike);
        break;
    case Sheet3DRail:
        PaintLinear(sheet, LineStyle::Rail);
        break;
    case Sheet3DFords:
        PaintFords3D(sheet);
        break;
    case Sheet3DHexEdges:
        PaintHexEdges3D(sheet);
        break;
    case Sheet3DDrops:
        PaintDrops3D(sheet);
        break;
    case Sheet3DBlocked:
        PaintWalls3D(sheet);
        break;
    case Sheet3DStreams:
        PaintWaterways3D(sheet, false);
        break;
    case Sheet3DCreeks:
        PaintWaterways3D(sheet, true);
        break;
    case Sheet3DBridges:
        PaintSideBridges3D(sheet);
        break;
    case Sheet3DBridge:
        PaintHexBridges3D(sheet);
        break;
    default:
        break;
    }
    sheet.Image().setPixel(0, 0, Palette::kKey);
    return sheet.Image();
}

bool WriteMapArt(const std::string& game_folder, std::string& error)
{
    QDir folder(QString::fromStdString(game_folder));
    if (!folder.mkpath("Map")) {
        error = "cannot make the folder " + game_folder + "/Map";
        return false;
    }
    std::vector<SheetId> sheets(std::begin(kPaintedSheets), std::end(kPaintedSheets));
    sheets.insert(sheets.end(), std::begin(kPainted3DSheets), std::end(kPainted3DSheets));
    for (SheetId id : sheets)
        for (int scale = 0; scale < FilesOf(id); ++scale) {
            std::string path = game_folder + "/Map/" + SheetFileName(id, scale) + ".bmp";
            Dib dib(PaintSheet(id, scale));
            if (!dib.WriteFile(path.c_str())) {
                error = "cannot write " + path;
                return false;
            }
        }
    return true;
}
