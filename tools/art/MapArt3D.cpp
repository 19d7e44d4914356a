// The 3D sets: raised ground, water, trees, features, fords, hex edges, drops,
// walls, waterways, bridges and trenches.

#include "MapArtPaint.h"

#include <vector>

namespace map_art
{

// ---- 3D sets ------------------------------------------------------------------------

namespace Ink3D
{
// Earth tones used only by the 3D sets: kEarth for the wall under raised ground, kBank for the
// wall under water, kEarthLight for the drop notches, kTrunk for tree trunks, kHouseWall for house
// fronts, kTrench and kParapet for trenches, and kStreet for town lanes.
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
    // The edge is flat at half a row pitch across the top edge, then falls linearly to zero at the
    // side corner. For example, with s = 10, e = 30 and h = 20, x = 20 gives 20 * 10 / 20 = 10.
    // Past e the result turns negative, so callers clip x themselves.
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    // s is the half-width of the flat top edge, e is the x of the side corners, and h is the lower
    // edge's depth below the centre.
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
    // Pixels more than half a pixel beyond a side corner are transparent, because no wall face
    // reaches them.
    if (std::abs(p.x()) > e + 0.5)
        return std::nullopt;
    const double edge = BottomEdge(sheet, p.x());
    const double below = p.y() - edge;
    // The 0.6 pixel tolerance above the edge lets the wall overlap the top's rim slightly, so no
    // key-coloured seam shows between the top and the wall.
    if (below < -0.6 || below > depth)
        return std::nullopt;
    // The three faces take their shade from x alone: the left slanted face is lightened by 14, the
    // right one darkened by 22, and the front face between -s and s keeps the plain earth.
    QRgb face = p.x() < -s ? Shade(earth, 14) : p.x() > s ? Shade(earth, -22) : earth;
    // Strata every few pixels, dithered so that no mixed colour appears.
    const int pitch = sheet.Scale() >= 3 ? 6 : 4;
    // A stratum is the last pixel row of each pitch band, and only half of it is darkened in a
    // checkerboard. For example, with pitch 4 and below = 3.2, floor gives 3 = pitch - 1, so
    // pixels with even px + py are darkened.
    if (int(std::floor(below)) % pitch == pitch - 1 && ((px + py) & 1) == 0)
        return Shade(face, -18);
    return face;
}

// A 3D tile of the ground: the hex top by `top`, the earth wall below it.
template <class Top> Colour RaisedPixel(const Sheet& sheet, QPointF p, int px, int py, Top&& top)
{
    // The top is tried first, so any pixel it covers hides the wall behind it.
    Colour c = top(p);
    if (c)
        return c;
    // The wall is half as deep at zoom 3, matching the smaller vertical offset used there.
    const double depth = sheet.Zoom() == 3 ? Ground3D::kWall / 2 : Ground3D::kWall;
    return WallPixel(sheet, p, depth, px, py, Ink3D::kEarth);
}

void PaintGround3D(Sheet& sheet)
{
    // Every raised tile is painted with the same offset, 15 pixels (8 at zoom 3). This keeps
    // ground, marsh, rough and blocked cells aligned with one another and with the water tiles.
    const QPoint at(0, sheet.Zoom() == 3 ? 8 : 15);
    // Each level row has six variants, and the ground level handed to GroundPixel is row * 2, so
    // the rows step through levels 0, 2, 4 and so on.
    for (int row = 0; row < Ground3D::kLevelRows; ++row)
        for (int v = 0; v < 6; ++v)
            sheet.PaintCellAt(v, row, at, [&](QPointF p, int x, int y) {
                return RaisedPixel(sheet, p, x, y,
                                   [&](QPointF q) { return GroundPixel(sheet, q, v, row * 2, x, y); });
            });
    for (int v = 0; v < 6; ++v) {
        // A marsh top paints marsh where MarshPixel gives a colour and ground of level 4 between
        // its patches.
        sheet.PaintCellAt(v, Ground3D::kMarsh, at, [&](QPointF p, int x, int y) {
            return RaisedPixel(sheet, p, x, y, [&](QPointF q) -> Colour {
                Colour c = MarshPixel(sheet, q, v, x, y);
                return c ? c : GroundPixel(sheet, q, v, 4, x, y);
            });
        });
        // A rough top paints rough marks over ground of level 10.
        sheet.PaintCellAt(v, Ground3D::kRough, at, [&](QPointF p, int x, int y) {
            return RaisedPixel(sheet, p, x, y, [&](QPointF q) -> Colour {
                Colour c = RoughPixel(sheet, q, v);
                return c ? c : GroundPixel(sheet, q, v, 10, x, y);
            });
        });
    }
    // Only cell 0 of the misc row holds the blocked top. Cells 1 and 2 get the shade below.
    sheet.PaintCellAt(0, Ground3D::kMisc, at, [&](QPointF p, int x, int y) {
        return RaisedPixel(sheet, p, x, y, [&](QPointF q) { return BlockedPixel(sheet, q, x, y); });
    });
    // The hex shade: every other pixel of the hex top. The view draws its upper 64
    // rows (32 at zoom 3) centred on the hex centre rounded to even numbers, so the
    // dither measured from the centre keeps one phase across shaded neighbours.
    const QPoint shade_at(0, sheet.CellSize().height() / 2 - MetricsOf(sheet.Zoom()).half_row_pitch);
    // Cells 1 and 2 of the misc row receive the same shade pattern.
    for (int i = 1; i <= 2; ++i)
        sheet.PaintCellAt(i, Ground3D::kMisc, shade_at, [&](QPointF p, int, int) -> Colour {
            if (sheet.Hex().Outside(p) > 0)
                return std::nullopt;
            // Parity is taken from hex coordinates rather than cell pixels, so the checkerboard
            // stays tied to the hex centre whatever the cell offset is.
            const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
            return ((x + y) & 1) == 0 ? Colour(Ink::kShade) : std::nullopt;
        });
}

void PaintWater3D(Sheet& sheet)
{
    // Water uses the same offset as the raised ground, so water and ground tiles line up. Its wall
    // is drawn in the bank colour.
    const QPoint at(0, sheet.Zoom() == 3 ? 8 : 15);
    for (int v = 0; v < 6; ++v)
        sheet.PaintCellAt(v, 0, at, [&](QPointF p, int x, int y) -> Colour {
            Colour c = WaterPixel(sheet, p, v, x, y);
            if (c)
                return c;
            // The bank is as deep as the ground wall (halved at zoom 3), so the water surface sits
            // level with raised ground of the same tile.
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
    // squash is the ratio of the row pitch to the hex's corner-to-corner width. The vertical grid
    // spacing sy is scaled by it, times 1.4, so the bases follow the foreshortened hex top.
    const double squash = double(m.row_pitch) / (2.0 * (m.column_pitch - m.half_top_edge));
    const double sx = spacing, sy = spacing * squash * 1.4;
    // The crown's centre stands 0.9 radius above its base, plus 1 pixel (2 at scale 3 and up),
    // which leaves room for a trunk stub.
    const double lift = radius * 0.9 + (sheet.Scale() >= 3 ? 2 : 1);
    Colour found;
    double best = -1e9;
    const int gx = int(std::floor(p.x() / sx));
    // Crowns hang above their bases, so the scan runs from one row above p down to the rows whose
    // crowns could reach up to p: lift plus radius below it, with a margin of one row on each
    // side.
    const int j0 = int(std::floor((p.y() - 1) / sy)) - 1;
    const int j1 = int(std::floor((p.y() + lift + radius + 1) / sy)) + 1;
    // reach covers the neighbouring columns whose crowns, one radius wide, can overlap p's column.
    const int reach = int(std::ceil(radius / sx)) + 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = gx - reach; i <= gx + reach; ++i) {
            std::uint32_t h = Hash(i, j, seed, 3);
            // Jittered bases are spread over 0.2 to 0.8 of their grid cell on both axes, taken
            // from different bits of the hash. Orchard bases sit at the middle of the cell row,
            // with odd rows shifted by half a cell.
            const double shift = rows ? ((j & 1) ? 0.5 : 0.0) : 0.2 + 0.6 * Unit(h);
            QPointF base((i + shift) * sx, (j + (rows ? 0.5 : 0.2 + 0.6 * Unit(h >> 8))) * sy);
            // A base must lie at least 0.4 radius inside the hex, so crowns do not spill far over
            // its sides.
            if (hex.Outside(base) > -radius * 0.4)
                continue;
            if (corridors.open != 0 && corridors.Distance(hex, base) < corridors.width + radius * 0.6)
                continue;
            // A jittered base is dropped when the hash's top four bits are zero, which thins the
            // forest by about one base in sixteen.
            if (!rows && (h >> 28) == 0)
                continue;
            const double r = radius * (rows ? 1.0 : 0.8 + 0.35 * Unit(h >> 16));
            // Painter's order: a base further south (larger y) is nearer the viewer. Bases north
            // of the current winner are skipped, and best only moves when a base actually covers
            // p.
            if (base.y() < best)
                continue;
            QPointF centre = base - QPointF(0, lift);
            QPointF d = p - centre;
            const double dist = std::hypot(d.x(), d.y());
            // The trunk is a vertical strip, at least 0.6 pixels from the base's x on either side,
            // running from the base up to the crown's centre.
            const bool trunk = std::abs(p.x() - base.x()) < std::max(0.6, r * 0.15) && p.y() <= base.y() &&
                               p.y() > centre.y();
            if (dist > r && !trunk)
                continue;
            best = base.y();
            // A pixel covered only by a trunk records the trunk colour but keeps scanning, so a
            // nearer crown can still cover it.
            if (dist > r) {
                found = Ink3D::kTrunk;
                continue;
            }
            // light is negative towards the upper left. For example, an offset of (-0.5r, -0.3r)
            // gives -0.8, which is the lit highlight. Above 0.5, or within 0.8 pixels of the rim,
            // the pixel is dithered between the dark and crown inks.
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
    // Per-scale tables indexed by sheet.Scale(): larger scales get wider spacing and bigger
    // crowns.
    static const PerScale spacing{{3.6, 6.5, 11.0}}, radius{{2.2, 4.0, 6.4}};
    const int s = sheet.Scale();
    Colour crown = Crowns3D(sheet, p, spacing[s], radius[s], seed, false, corridors, px, py);
    if (crown)
        return crown;
    // Between the crowns the forest floor fills only the hex itself.
    if (sheet.Hex().Outside(p) > 0)
        return std::nullopt;
    // Open corridors stay transparent on the floor too, so a road or path beneath shows through.
    if (corridors.open != 0 && corridors.Distance(sheet.Hex(), p) < corridors.width)
        return std::nullopt;
    // Roughly one pixel in four, chosen by (px ^ py) & 3, is darkened to texture the floor.
    return ((px ^ py) & 3) == 0 ? Shade(Ink::kForestFloor, -10) : Ink::kForestFloor;
}

Colour Orchard3DPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    static const PerScale spacing{{4.0, 6.0, 12.0}}, radius{{1.3, 2.1, 3.4}};
    const int s = sheet.Scale();
    // Adding 40 to the seed gives orchards hash streams separate from the forest seeds 0 to 5 and
    // 20 upwards.
    return Crowns3D(sheet, p, spacing[s], radius[s], 40 + seed, true, corridors, px, py);
}

// Small houses with pitched roofs on a grid of plots; lanes between the plots and
// along the open sides of a fitted tile.
Colour Town3DPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors, int px, int py)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    const ZoomMetrics& m = MetricsOf(sheet.Zoom());
    // The plot grid is foreshortened the same way as the tree grid, by the hex's height-to-width
    // ratio, with a factor of 1.25 instead of 1.4.
    const double squash = double(m.row_pitch) / (2.0 * (m.column_pitch - m.half_top_edge));
    static const PerScale plot{{4.0, 7.0, 13.0}}, wall{{1.0, 2.0, 4.0}}, roof{{1.0, 2.0, 5.0}};
    const double px_plot = plot[s], py_plot = plot[s] * squash * 1.25;
    Colour found;
    double best = -1e9;
    const int gx = int(std::floor(p.x() / px_plot));
    const int j0 = int(std::floor(p.y() / py_plot)) - 1;
    // Houses rise above their base, so the scan includes plot rows whose base lies as far below p
    // as the wall, the roof and a 2 pixel margin.
    const int j1 = int(std::floor((p.y() + wall[s] + roof[s] + 2) / py_plot)) + 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = Hash(i, j, seed, 7);
            const double shift = (j & 1) ? 0.5 : 0.0;
            // Each plot's base sits at the middle of its column and 0.8 down its row, and odd rows
            // are shifted by half a plot.
            QPointF base((i + shift + 0.5) * px_plot, (j + 0.8) * py_plot);
            // The half-width of a house varies between 0.28 and 0.38 of a plot.
            const double half = px_plot * (0.28 + 0.1 * Unit(h));
            // A base must lie inside the hex by 0.3 of the half-width, and one plot in eight (h &
            // 7 == 0) is left empty.
            if (hex.Outside(base) > -half * 0.3 || (h & 7) == 0)
                continue;
            if (corridors.open != 0 && corridors.Distance(hex, base) < corridors.width + half)
                continue;
            if (base.y() < best)
                continue;
            const double dx = p.x() - base.x();
            const double up = base.y() - p.y();
            // Only pixels at or above the base, within one pixel of the house's width, can belong
            // to it.
            if (up < 0 || std::abs(dx) > half + 1)
                continue;
            static const QRgb roofs[3] = {Ink::kRoofRed, Ink::kRoofBrown, Ink::kRoofSlate};
            const QRgb roof_ink = roofs[(h >> 4) % 3];
            // The wall occupies the lowest wall[s] rows. Its right part, beyond 0.3 of the
            // half-width, is in shadow.
            if (up <= wall[s] && std::abs(dx) <= half) {
                best = base.y();
                found = dx > half * 0.3 ? Ink::kWallShadow : Ink3D::kHouseWall;
            } else if (up > wall[s] && up <= wall[s] + roof[s] + 1) {
                // A gable: the roof narrows towards its ridge.
                const double rise = (up - wall[s]) / (roof[s] + 1);
                // The roof's width falls to 65% at the ridge. For example, with wall 2 and roof 2,
                // up = 4 gives rise = 2 / 3, so the roof is (half + 1) * 0.77 wide there. Rows
                // with rise above 0.8 form the dark ridge, and the left slope is lit.
                if (std::abs(dx) <= (half + 1) * (1.0 - rise * 0.35)) {
                    best = base.y();
                    found = rise > 0.8 ? Shade(roof_ink, -28) : dx < 0 ? Shade(roof_ink, 14) : roof_ink;
                }
            }
        }
    if (found)
        return found;
    // The town ground may extend kGrow[s] beyond the hex outline.
    if (hex.Outside(p) > kGrow[s])
        return std::nullopt;
    // The open sides are lanes: streets between the houses, over any road beneath.
    static const PerScale street{{0.75, 1.6, 3.0}};
    // Within street[s] of an open side, the street is painted as a checkerboard of two tones.
    if (corridors.open != 0 && corridors.Distance(hex, p) < street[s])
        return ((px + py) & 1) ? Ink3D::kStreet : Shade(Ink3D::kStreet, -12);
    // Every fifth diagonal, where (px + py) % 5 == 0, is darkened to texture the town ground.
    return ((px + py) % 5 == 0) ? Shade(Ink::kTownGround, -10) : Ink::kTownGround;
}

void PaintTrees3D(Sheet& sheet)
{
    using namespace Trees3D;
    const int s = sheet.Scale();
    // Tree tiles are offset by the negative of the ground's vertical offset: up 15 pixels, or 8 at
    // zoom 3.
    const int lift = sheet.Zoom() == 3 ? 8 : 15;
    static const PerScale corridor{{1.2, 2.0, 3.6}};
    // plain is the default Corridors given to the six plain forest and orchard tiles.
    const Corridors plain;
    for (int v = 0; v < 6; ++v) {
        sheet.PaintCellAt(v, kForest, QPoint(0, -lift),
                          [&](QPointF p, int x, int y) { return Forest3DPixel(sheet, p, v, plain, x, y); });
        sheet.PaintCellAt(v, kOrchard, QPoint(0, -lift),
                          [&](QPointF p, int x, int y) { return Orchard3DPixel(sheet, p, v, plain, x, y); });
    }
    // The fitted tiles are drawn at the hex centre.
    for (int t = 0; t < kFittedTiles[FittedForest]; ++t) {
        // Each fitted tile keeps its open sides clear, with a per-scale corridor width.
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
        // Dividing the point by 1.5 draws each symbol 1.5 times as large as SymbolPixel's own
        // size.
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
    // Each direction's cell is shifted towards its side: up for 0, then clockwise to the upper
    // left for 5, by half of the half pitches vertically and sideways. The ford line through side
    // d uses the mask 1 << d.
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
// For every pixel of every piece's source rectangle, all pieces whose rectangle contains that
// pixel are evaluated. The pixel is written once per containing piece, always with the same
// result: the agreed colour or the key.
template <class F> void PaintPieces(Sheet& sheet, const std::vector<Placement>& pieces, F&& paint)
{
    auto colour_of = [&](std::size_t i, int x, int y) -> Colour {
        const Placement& piece = pieces[i];
        // The piece is placed in view coordinates with its centre at piece.centre. p is the centre
        // of the file pixel, half a pixel in from its corner, mapped into that placement.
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
                // A disagreement among the pieces, or an agreed transparent colour, leaves the key
                // colour in the pixel.
                const Colour c = agree ? *shared : std::nullopt;
                sheet.Image().setPixel(x, y, c ? *c : Palette::kKey);
            }
    }
}

void PaintHexEdges3D(Sheet& sheet)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    std::vector<Placement> pieces;
    // Source rectangles are converted to file pixels with Ref, and placement centres with
    // ZoomScale.
    for (const SidePiece& piece : kEdges3D)
        pieces.push_back({QRect(sheet.Ref(piece.source.x()), sheet.Ref(piece.source.y()),
                                sheet.Ref(piece.source.width()), sheet.Ref(piece.source.height())),
                          QPoint(sheet.ZoomScale(piece.dx), sheet.ZoomScale(piece.dy))});
    PaintPieces(sheet, pieces, [&](std::size_t i, QPointF p, int, int) -> Colour {
        return ShorePixel(hex, p, kEdges3D[i].sides, s);
    });
}

// The cut faces: a lighter notch of dug earth in the wall below the hex's front side,
// as deep as the piece.
void PaintDrops3D(Sheet& sheet)
{
    std::vector<Placement> pieces;
    std::vector<int> sides;
    // There are nine pieces, one for each of three faces and three depths, in order side * 3 +
    // depth - 1. The sides vector records each piece's face for the paint callback.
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
        // Side 0 is the left slanted face from -e to -s, side 1 the front face from -s to s, and
        // side 2 the right face from s to e. Each is inset by one pixel at both ends.
        const double lo = side == 0 ? -e : side == 1 ? -s : s;
        const double hi = side == 0 ? -s : side == 1 ? s : e;
        if (p.x() < lo + 1 || p.x() > hi - 1)
            return std::nullopt;
        const double edge = BottomEdge(sheet, p.x());
        const double below = p.y() - edge;
        // bottom is the distance from the hex's lower edge at x down to the piece's lower edge,
        // which is the notch's full depth there.
        const double bottom = pieces[i].centre.y() + pieces[i].source.height() / 2.0 - edge;
        if (below < 0 || below > bottom)
            return std::nullopt;
        // The notch narrows as it falls: a trapezoid of dug earth.
        const double middle = (lo + hi) / 2, half = (hi - lo) / 2;
        // At the bottom of the notch, its half-width is 55% of the face's. For example, on the
        // front face with s = 10, a pixel at the full depth is kept only if |x| <= 5.5.
        if (std::abs(p.x() - middle) > half * (1.0 - 0.45 * below / std::max(1.0, bottom)))
            return std::nullopt;
        // Light earth and sand alternate in a checkerboard.
        return ((x + y) & 1) ? Ink3D::kEarthLight : Ink::kSand;
    });
}

// Hexside walls standing on the side: stone walls, rail fences, earth banks.
void PaintWalls3D(Sheet& sheet)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    // Walls at scale 3 and up are drawn with a unit of 2 pixels, so they are twice as thick and
    // tall.
    const double unit = s >= 3 ? 2.0 : 1.0;
    // Columns: slanting like Up-Left, level, slanting like Up-Right.
    const QPointF directions[3] = {hex.To(5) - hex.From(5), hex.To(0) - hex.From(0), hex.To(1) - hex.From(1)};
    // The two slanted columns are lowered by 3 unscaled pixels compared with the level one.
    const QPointF centres[3] = {QPointF(0, sheet.ZoomScale(3)), QPointF(0, 0),
                                QPointF(0, sheet.ZoomScale(3))};
    for (int column = 0; column < 3; ++column) {
        const QPointF half = directions[column] / 2;
        // The segment from a to b has the side's length and direction and is centred on the
        // column's centre.
        const QPointF a = centres[column] - half, b = centres[column] + half;
        for (int row = 0; row < 3; ++row)
            sheet.PaintCell(column, row, [&](QPointF p, int x, int y) -> Colour {
                double along = 0;
                switch (row) {
                case Walls3D::kStone: {
                    // Stones stacked 3 high, the top course lit.
                    const double height = 3 * unit;
                    // Shifting p down by t tests whether p lies t pixels above the side line.
                    // Since t climbs in half-pixel steps, the first hit gives the lowest height at
                    // which the wall covers p.
                    for (double t = 0; t <= height; t += 0.5) {
                        if (SegmentDistance(p + QPointF(0, t), a, b, &along) < 0.9 * unit) {
                            if (t > height - unit)
                                return Ink::kWallStone;
                            // Courses alternate every 2.5 units along the wall and shift by one at
                            // each course height, giving a bonded stone pattern.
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
                            // Posts stand one unit wide every six units along the side. Rails run
                            // at heights of 1.5 and 3.5 units, each half a pixel thick.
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
                            // The top 0.6 pixels of the bank are a solid line. Below it, hachures
                            // fall where the checkerboard or every third unit along the bank picks
                            // them.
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
    // kEnds lists the pieces that end the stretch at a corner. They run only 2% of the side length
    // past its ends, while the other pieces run 30% past.
    static const int kEnds[] = {20, 2, 14, 13, 7, 15, 1, 0};
    for (int piece = 0; piece < kWaterPieces; ++piece) {
        const WaterPiece& wp = kWaterPieceTable[std::size_t(piece)];
        const bool ends = std::find(std::begin(kEnds), std::end(kEnds), piece) != std::end(kEnds);
        // Pieces are laid out three to a row: the cell index gives the column as cell % 3 and the
        // row as cell / 3.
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
                                  // The water is centred inset[s] inside side d. For example, with
                                  // an inset of 1.5 and a creek half-width of 1.4, a pixel 2.0
                                  // inside is 0.5 from the centre line. That is below 0.56, so it
                                  // is painted in the light core.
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
    // The three cells hold bridges on sides 0, 1 and 5, placed at centres given in unscaled
    // pixels.
    const int sides[3] = {0, 1, 5};
    const QPoint centres[3] = {{0, -12}, {31, -6}, {-31, -6}};
    for (int c = 0; c < 3; ++c) {
        const QPoint centre(sheet.ZoomScale(centres[c].x()), sheet.ZoomScale(centres[c].y()));
        sheet.PaintCellAt(c, 0, centre, [&](QPointF p, int, int) {
            QPointF mid = hex.Mid(sides[c]);
            // The deck runs from the hex centre's direction through the side's midpoint, length[s]
            // to either side of it, so it spans the side as the road does.
            QPointF unit = mid / std::hypot(mid.x(), mid.y());
            return Deck(p, mid - unit * length[s], mid + unit * length[s], half[s], Ink::kBridgeStone,
                        Ink::kBridgeStoneEdge, false, false, std::min(s, 2));
        });
    }
}

void PaintHexBridges3D(Sheet& sheet)
{
    // Row 0 holds intact bridges and row 1 broken ones, with three bridge directions across the
    // columns.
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
    // Cells fill six columns per row. Painting stops at kTrenchPlaces or when the image has no
    // room for more rows, whichever comes first.
    const int rows = sheet.Image().height() / sheet.CellSize().height();
    for (int i = 0; i < kTrenchPlaces && i < columns * rows; ++i) {
        // value_of gives each place's side mask.
        const int mask = value_of(i);
        sheet.PaintCell(i % columns, i / columns, [&](QPointF p, int x, int y) -> Colour {
            if (hex.Outside(p) > 0)
                return std::nullopt;
            double along = 0;
            // A mask of zero paints a ring 1.5 parapet widths from the centre, with d measured
            // from that ring. Any other mask measures d from the branches out through its sides.
            const double d = mask == 0 ? std::abs(std::hypot(p.x(), p.y()) - parapet[s] * 1.5)
                                       : Branches(hex, mask, p, &along);
            // Within ditch[s] of the line the trench is dark. Further out, up to parapet[s], a
            // dithered parapet borders it.
            if (d < ditch[s])
                return Ink3D::kTrench;
            if (d < parapet[s])
                return ((x + y) & 1) ? Ink3D::kParapet : Shade(Ink3D::kParapet, -16);
            return std::nullopt;
        });
    }
}

} // namespace map_art
