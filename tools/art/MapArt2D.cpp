// The 2D sets: ground, features, linear features, hexsides and shores.

#include "MapArtPaint.h"

namespace map_art
{

// ---- ground ---------------------------------------------------------------------

Colour GroundPixel(const Sheet& sheet, QPointF p, int variant, int shade, int px, int py)
{
    // Points farther outside the hexagon than kGrow allows for this scale get no colour, which
    // bounds how far the texture reaches past the edge.
    if (sheet.Hex().Outside(p) > kGrow[sheet.Scale()])
        return std::nullopt;
    QRgb base = Palette::Ground(shade).rgb();
    const int scale = sheet.Scale();
    // Hashing the pixel position with the variant gives each pixel its own value n, which the
    // cases below compare against fixed cut-offs.
    std::uint32_t h = Hash(px, py, variant, 11);
    double n = Unit(h);
    // Six textures of the same tint: speckle, tufts, mottle, sparse grit, streaks, clumps.
    switch (variant) {
    // Speckle: n below 0.10 darkens the pixel by 10, and n above 0.95 lightens it by 8.
    case 0:
        if (n < 0.10)
            return Shade(base, -10);
        if (n > 0.95)
            return Shade(base, 8);
        break;
    case 1:
        // Hashing py / 2 makes each hit cover two stacked rows, which gives the tufts their short
        // vertical stroke. They are left out at scale 0.
        if ((Hash(px, py / 2, variant) & 15) == 0 && scale > 0)
            return Shade(base, -12);
        if (n < 0.04)
            return Shade(base, -10);
        break;
    case 2: {
        // Dividing by scale + 1 widens the blobs on larger files. The (px + py) parity test
        // darkens only every other pixel inside a blob.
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
        // Streaks run along lines of constant px + 2py, spaced 4 + 2 * scale apart (6 at scale 1).
        // The n < 0.6 test breaks them into pieces.
        if (((px + 2 * py) % (4 + 2 * scale)) == 0 && n < 0.6)
            return Shade(base, -8);
        break;
    default: {
        // Dividing the pixel position by 2 + scale makes neighbouring pixels share one clump hash.
        // At scale 2, for example, each clump decision covers a 4 x 4 block.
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
    // Each row is one ground shade, and its six columns hold the six texture variants in that
    // shade's tint.
    for (int row = 0; row < Palette::kGroundShades; ++row)
        for (int v = 0; v < 6; ++v)
            sheet.PaintCell(v, row,
                            [&](QPointF p, int x, int y) { return GroundPixel(sheet, p, v, row, x, y); });
}

// ---- features -------------------------------------------------------------------

// Crowns on a jittered grid; returns the crown's colour where one covers the point.
Colour Crowns(QPointF p, double spacing, double radius, int seed, const Corridors& corridors,
              const Hexagon& hex, int px, int py)
{
    // The crowns sit on a grid with jitter, so one from a neighbouring cell can reach p. That is
    // why the 3 x 3 block of cells around p's cell is searched.
    int gx = int(std::floor(p.x() / spacing));
    int gy = int(std::floor(p.y() / spacing));
    Colour found;
    double best = 1e9;
    for (int j = gy - 1; j <= gy + 1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = Hash(i, j, seed, 3);
            // Separate bit ranges of one hash place the centre between 0.2 and 0.8 of the cell on
            // each axis, and scale the radius by 0.8 plus up to 0.35 of a Unit value.
            QPointF centre((i + 0.2 + 0.6 * Unit(h)) * spacing, (j + 0.2 + 0.6 * Unit(h >> 8)) * spacing);
            double r = radius * (0.8 + 0.35 * Unit(h >> 16));
            // A crown whose centre lies less than 0.3 radius inside the edge, or outside it, is
            // dropped, so crowns keep within the hexagon.
            if (hex.Outside(centre) > -radius * 0.3)
                continue;
            // On a fitted tile, a crown near an open side's corridor is dropped to keep the lane
            // clear. The lane is corridors.width plus 0.4 of the crown's radius.
            if (corridors.open != 0 && corridors.Distance(hex, centre) < corridors.width + r * 0.4)
                continue;
            QPointF d = p - centre;
            double dist = std::hypot(d.x(), d.y());
            // Of the crowns that cover p, the one whose centre has the smallest y supplies the
            // colour. A crown with a larger y is skipped.
            if (dist > r || centre.y() > best)
                continue;
            // Later (lower) crowns cover earlier ones: the map is seen from the south.
            best = centre.y();
            // The value light is the offset along the diagonal as a fraction of the radius. Below
            // -0.55 it uses the light ink. Above 0.55, or within 0.7 of the rim, it gives a
            // checkered shadow. For example, d = (-0.6r, 0) gives -0.6, so the pixel is light.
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
    // The per-scale tables are indexed by scale: 0, 1 and 2 for the 25, 50 and 100 % files.
    static const PerScale spacing{{3.6, 6.5, 12.0}}, radius{{2.2, 4.0, 7.4}};
    Colour crown = Crowns(p, spacing[s], radius[s], seed, corridors, hex, px, py);
    if (crown)
        return crown;
    // Floor showing between crowns is darkened wherever (px ^ py) & 3 is zero, which gives a
    // sparse regular pattern.
    return ((px ^ py) & 3) == 0 ? Shade(Ink::kForestFloor, -10) : Ink::kForestFloor;
}

Colour OrchardPixel(const Sheet& sheet, QPointF p, int seed, const Corridors& corridors)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale pitch{{4.0, 6.0, 11.0}}, radius{{1.3, 2.1, 4.0}};
    // The rows are shifted by seed % 3 thirds of the pitch. At scale 1 (pitch 6), seed 4 shifts
    // them by 2, so variants next to each other differ.
    double shift = (seed % 3) * pitch[s] / 3;
    // Rows across the hex; each tree a round crown with its shadow to the lower right.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 tests p against its nearest tree. Pass 1 tests p moved up-left by 1 (1.5 at scale
        // 2), so points just lower-right of a tree come out as shadow. Pass 0 returns first, so a
        // tree covers its neighbour's shadow.
        QPointF q = pass == 0 ? p : p - QPointF(1, 1) * (s == 2 ? 1.5 : 1.0);
        // Rounding picks only the nearest grid tree. This is enough because every radius in the
        // table is under half the pitch.
        double gx = std::round((q.x() - shift) / pitch[s]) * pitch[s] + shift;
        double gy = std::round(q.y() / pitch[s]) * pitch[s];
        QPointF centre(gx, gy);
        // Trees whose crown would come within 0.5 of the edge are skipped. Because of this, no
        // separate test of p against the hexagon is needed.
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
    // The values fx and fy give p's position inside its block, from 0 up to the block size.
    double fx = p.x() - ox - bx * block[s];
    double fy = p.y() - oy - by * block[s];
    std::uint32_t h = Hash(bx, by, seed, 7);
    QPointF centre(ox + (bx + 0.5) * block[s], oy + (by + 0.5) * block[s]);
    // A block stays open ground in three cases: its centre is near the edge, it lies in a
    // corridor, or its hash has the low three bits zero.
    bool blocked =
        hex.Outside(centre) > -block[s] * 0.35 ||
        (corridors.open != 0 && corridors.Distance(hex, centre) < corridors.width + block[s] * 0.5) ||
        (h & 7) == 0;
    double inner = block[s] - lane[s];
    // The last lane[s] pixels of each block on both axes form the lane. At scale 1, for example,
    // the block is 7 and the lane 1.5, so the roof spans 5.5.
    if (blocked || fx >= inner || fy >= inner)
        return ((px + py) % 5 == 0) ? Shade(Ink::kTownGround, -10) : Ink::kTownGround;
    static const QRgb roofs[3] = {Ink::kRoofRed, Ink::kRoofBrown, Ink::kRoofSlate};
    // The roof colour uses hash bits from 4 up, so it does not depend on the bits that decide
    // whether a block is open.
    QRgb roof = roofs[(h >> 4) % 3];
    // Shadow on the lower and right walls, ridge line along the longer side.
    double wall = s == 0 ? 0.9 : s == 1 ? 1.0 : 2.0;
    if (fx >= inner - wall || fy >= inner - wall)
        return Ink::kWallShadow;
    // The ridge runs across the middle of the roof's height on scales 1 and 2. Above it the roof
    // is lightened; below it keeps the base colour.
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
    // Fields stop inset[s] inside the edge, which leaves a margin of ground around the plots.
    if (hex.Outside(p) > -inset[s])
        return std::nullopt;
    static const QRgb crops[3] = {Ink::kFieldWheat, Ink::kFieldCrop, Ink::kFieldPlough};
    // Two plots in some variants, split by a hedgerow line; furrows turn per plot.
    static const double angles[6] = {0.0, 1.05, 2.09, 1.57, 0.52, 2.62};
    // Variants 3 to 5 are split along the line x + 0.4y = 0. Plot 1 lies on the positive side and
    // takes the angle two entries on and the next crop. For variant 4, plot 1 gets angle 0 and the
    // plough colour.
    bool split = variant >= 3;
    int plot = split && p.x() + 0.4 * p.y() > 0 ? 1 : 0;
    double angle = angles[(variant + plot * 2) % 6];
    QRgb crop = crops[(variant + plot) % 3];
    // The dividing hedgerow is drawn in the orchard shadow ink, 0.5 wide, or 1.0 at scale 2.
    if (split && std::abs(p.x() + 0.4 * p.y()) < (s == 2 ? 1.0 : 0.5))
        return Ink::kOrchardShadow;
    // The value along is p projected on the furrow direction. Taking its absolute value mirrors
    // the furrows about the centre line, and a phase under 1 (1.5 at scale 2) draws a dark furrow.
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
    // No stone may come within one radius of the edge, so points that close get no colour straight
    // away.
    if (hex.Outside(p) > -radius[s])
        return std::nullopt;
    int gx = int(std::floor(p.x() / spacing[s]));
    int gy = int(std::floor(p.y() / spacing[s]));
    for (int j = gy - 1; j <= gy + 1; ++j)
        for (int i = gx - 1; i <= gx + 1; ++i) {
            std::uint32_t h = Hash(i, j, variant, 5);
            // Cells whose hash has the low two bits zero hold no stone, which thins the scatter.
            if ((h & 3) == 0)
                continue;
            QPointF c((i + 0.2 + 0.6 * Unit(h >> 2)) * spacing[s],
                      (j + 0.2 + 0.6 * Unit(h >> 10)) * spacing[s]);
            if (hex.Outside(c) > -radius[s])
                continue;
            // The centre and the size come from different bit ranges of one hash, so position and
            // size vary independently.
            double r = radius[s] * (0.7 + 0.6 * Unit(h >> 18));
            QPointF d = p - c;
            // Scaling y by 1.3 before the distance test squashes each stone into an ellipse that
            // is wider than it is tall.
            double dist = std::hypot(d.x(), d.y() * 1.3);
            // Stones with hash bits 2 and 3 equal to 01 become scrub instead, drawn at 80 % of the
            // radius.
            if ((h & 12) == 4 && dist <= r * 0.8)
                return Ink::kScrub;
            if (dist <= r) {
                // The lower-right part of a stone is dark. The upper-left is light only on scales
                // 1 and 2. The first stone found in loop order wins where stones overlap.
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
    // Each grid cell holds one feature, chosen by hash bits 20 and up. A remainder of 0 mod 3
    // makes a pool, and any other value makes a tuft. Only p's own cell is tested.
    std::uint32_t h = Hash(gx, gy, variant, 9);
    QPointF c((gx + 0.3 + 0.4 * Unit(h)) * spacing[s], (gy + 0.3 + 0.4 * Unit(h >> 8)) * spacing[s]);
    QPointF d = p - c;
    // The unit scales the stroke sizes to the file: 0.5, 1 and 2 for scales 0, 1 and 2.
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
    // At 25 % the water is flat, apart from a ripple pixel wherever the hash has its low five bits
    // zero.
    if (s == 0)
        return ((Hash(px, py, variant) & 31) == 0) ? Ink::kRipple : Ink::kWater;
    // Quiet ripples: short level strokes, a light crest over a darker trough.
    double pitch = s == 1 ? 5.0 : 9.0;
    // The rows are cut into bands of pitch rows. Hashing only the band and the variant puts one
    // stroke per band, at x0 with a hashed length.
    int band = int(std::floor(p.y() / pitch));
    std::uint32_t h = Hash(band, variant, 13);
    double x0 = (Unit(h) - 0.5) * 20.0 * (s == 2 ? 2 : 1);
    double len = (3.0 + 3.0 * Unit(h >> 8)) * (s == 2 ? 2 : 1);
    double fy = p.y() - band * pitch;
    // The crest is the band's first row. At scale 2, the second row under the stroke is the darker
    // trough.
    if (std::abs(p.x() - x0) < len) {
        if (fy < 1.0)
            return Ink::kRipple;
        if (fy < 2.0 && s == 2)
            return Ink::kRippleDark;
    }
    // A second crest, half as long, sits 11 units (22 at scale 2) to the left or right, as chosen
    // by another hash bit.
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
    // There are two diagonal hatch families. Adding 1000 keeps px - py positive before the %,
    // because C++ gives a negative remainder for a negative operand.
    if ((px + py) % pitch == 0 || (px - py + 1000) % pitch == 0)
        return Ink::kBlockedHatch;
    return Ink::kBlocked;
}

Colour HexShadePixel(const Sheet& sheet, QPointF p, int px, int py)
{
    // Only every other pixel inside the hexagon is set, in a checkerboard. The others get no
    // colour.
    if (sheet.Hex().Outside(p) > 0 || ((px + py) & 1) != 0)
        return std::nullopt;
    return Ink::kShade;
}

// Map symbols 0 .. 5: church, house, mill, cemetery, monument, well.
Colour SymbolPixel(const Sheet& sheet, QPointF p, int symbol)
{
    // Symbols are drawn in a unit grid of about -9 to 9, scaled by u to 0.5, 1 and 2 pixels per
    // unit. Each box is half-open.
    const double u = sheet.Scale() == 0 ? 0.5 : sheet.Scale() == 1 ? 1.0 : 2.0;
    const double line = sheet.Scale() == 2 ? 1.0 : 0.5;
    QPointF q = p / u;
    auto box = [&](double l, double t, double r, double b) {
        return q.x() >= l && q.x() < r && q.y() >= t && q.y() < b;
    };
    switch (symbol) {
    case 0: // church: a nave with a cross on its tower
        // The cross shaft's half-width is 0.5 unit plus half the line width in units. At scale 0
        // that is 1 unit (1 pixel wide); at scale 2 it is 0.75 unit (3 pixels wide).
        if (box(-5, -1, 5, 5) || box(-1.5, -5, 1.5, -1) ||
            box(-0.5 - line / u * 0.5, -9, 0.5 + line / u * 0.5, -5) || box(-2, -8, 2, -7))
            return Ink::kSymbol;
        return std::nullopt;
    case 1: // house: walls under a roof
        // The roof is a triangle whose half-width shrinks by 1.2 per unit going up: 5 at y = 0 and
        // 0.2 at y = -4.
        if (box(-4, 0, 4, 5) || (q.y() >= -4 && q.y() < 0 && std::abs(q.x()) <= 5 + q.y() * 1.2))
            return Ink::kSymbol;
        return std::nullopt;
    case 2: { // mill: a tower with four sails
        if (box(-1.5, -1, 1.5, 6))
            return Ink::kSymbol;
        QPointF c = q - QPointF(0, -2);
        // The sails are the two diagonals through the hub at (0, -2), each 0.8 thick and cut off
        // at radius 7.
        if (std::hypot(c.x(), c.y()) < 7 && (std::abs(c.x() - c.y()) < 0.8 || std::abs(c.x() + c.y()) < 0.8))
            return Ink::kSymbol;
        return std::nullopt;
    }
    case 3: // cemetery: small crosses in a fenced plot
        // The fence is the ring between the outer box and the inner box.
        if ((box(-6, -5, 6, 5) && !box(-5, -4, 5, 4)))
            return Ink::kSymbol;
        for (double cx : {-2.5, 2.5})
            if (box(cx - 0.5, -3, cx + 0.5, 2) || box(cx - 1.5, -2, cx + 1.5, -1))
                return Ink::kSymbol;
        return std::nullopt;
    case 4: // monument: an obelisk on a plinth
        // The obelisk's half-width grows by 0.12 per unit downward, from 1 at y = -7 to 2.32 where
        // it meets the plinth at y = 4.
        if (box(-3, 4, 3, 6) || (q.y() >= -7 && q.y() < 4 && std::abs(q.x()) <= 1.0 + (q.y() + 7) * 0.12))
            return Ink::kSymbol;
        return std::nullopt;
    default: { // well: a ring
        double r = std::hypot(q.x(), q.y());
        // The ring is at least 1 unit thick, and there is water within 1.5 of the centre.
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
    // SegmentDistance returns the distance to the segment and stores the position along it in
    // along. The plank stripes and the gap are both measured from along.
    double d = SegmentDistance(p, from, to, &along);
    if (d > half_width)
        return std::nullopt;
    QPointF axis = to - from;
    double length = std::hypot(axis.x(), axis.y());
    // A broken deck loses 14 % of its length on each side of the middle, so 28 % of the span is
    // missing.
    if (broken && std::abs(along - length / 2) < length * 0.14)
        return std::nullopt;
    // The outer 0.8 (1.6 at scale 2) of the deck's width is drawn in the edge colour.
    if (d > half_width - (scale == 2 ? 1.6 : 0.8))
        return edge;
    // Planks are cross stripes, 0.8 wide, every 2 units (3 at scale 2). They are drawn only on
    // scales 1 and 2.
    if (planks && scale > 0 && std::fmod(along, scale == 2 ? 3.0 : 2.0) < 0.8)
        return Shade(deck, -26);
    return deck;
}

Colour HexBridgePixel(const Sheet& sheet, QPointF p, int axis, bool broken)
{
    const Hexagon& hex = sheet.Hex();
    const int s = sheet.Scale();
    static const PerScale half{{1.6, 2.6, 4.8}};
    // The deck runs through the centre and reaches 85 % of the way to both side midpoints of the
    // axis, so it stays inside the hexagon.
    QPointF end = hex.Mid(axis) * 0.85;
    return Deck(p, -end, end, half[s], Ink::kPlank, Ink::kPlankEdge, true, broken, s);
}

void PaintFeatures(Sheet& sheet)
{
    using namespace Features;
    const int s = sheet.Scale();
    static const PerScale corridor{{1.2, 2.0, 3.6}};
    const Corridors plain;
    // Each plain feature row has six variants, and the variant number also serves as the seed.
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
    // Fitted tiles fill six cells per row, starting at the fitted row. Forest seeds start at 20,
    // so they differ from the plain variants' seeds 0 to 5.
    for (int t = 0; t < kFittedTiles[FittedForest]; ++t) {
        Corridors c{FittedOpenSides(FittedForest, t), corridor[s]};
        sheet.PaintCell(t % 6, kForestFitted + t / 6,
                        [&](QPointF p, int x, int y) { return ForestPixel(sheet, p, 20 + t, c, x, y); });
    }
    for (int t = 0; t < kFittedTiles[FittedTown]; ++t) {
        // Town tiles get narrower corridors than forest and orchard tiles, at 0.8 of the corridor
        // width.
        Corridors c{FittedOpenSides(FittedTown, t), corridor[s] * 0.8};
        sheet.PaintCell(t % 6, kTownFitted + t / 6,
                        [&](QPointF p, int x, int y) { return TownPixel(sheet, p, t, c, x, y); });
    }
    for (int t = 0; t < kFittedTiles[FittedOrchard]; ++t) {
        Corridors c{FittedOpenSides(FittedOrchard, t), corridor[s]};
        sheet.PaintCell(t % 6, kOrchardFitted + t / 6,
                        [&](QPointF p, int, int) { return OrchardPixel(sheet, p, t, c); });
    }
    // Cells 0 to 2 are whole bridges on axes 0 to 2, and cells 3 to 5 are the same bridges broken.
    for (int i = 0; i < 6; ++i)
        sheet.PaintCell(i, kBridges,
                        [&](QPointF p, int, int) { return HexBridgePixel(sheet, p, i % 3, i >= 3); });
    // In the misc row, cell 0 is blocked ground, and cells 1 and 2 both get the checkered shade.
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
        // A branch reaches 1.2 past its side's midpoint. Points farther along are skipped, which
        // leaves the far end square.
        if (a > len + 1.2)
            continue;
        // Behind the centre (a < 0) the distance is to the centre, which rounds the join.
        // Elsewhere it is the distance to the branch's line. The position along is clamped to 0.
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

Colour LinePixel(const Sheet& sheet, QPointF p, int mask, LineStyle style, int px, int py)
{
    const int s = sheet.Scale();
    double along = 0;
    double d = Branches(sheet.Hex(), mask, p, &along);
    switch (style) {
    case LineStyle::Trail: {
        static const PerScale half{{0.6, 0.75, 1.3}}, period{{3.0, 4.0, 7.0}}, on{{2.0, 2.6, 4.6}};
        // A trail is dashed: at scale 1, 2.6 drawn in every 4. It stays solid within 1.5 of the
        // centre, so the joins show no gap.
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
        // A rail is a thin centre line, with ties every pitch[s] along the branch in the wider
        // band around it.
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
        // A ford is checkered in its light and dark inks.
        return ((px + py) & 1) ? Ink::kFordLight : Ink::kFordDark;
    }
    }
    return std::nullopt;
}

void PaintLinear(Sheet& sheet, LineStyle style)
{
    // Each cell takes its branch mask from kMaskTable, laid out six per row.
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
    // A cell draws only sides 0 to 2, one per mask bit. PaintHexSides gives masks 1 to 7, so each
    // row covers every combination of those three sides.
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
                // At scale 0, stone blocks alternate dark and light. On the larger files a block's
                // colour comes from its joints every block[s] and its outer rim instead.
                bool dark = int(std::floor(along / block[s])) % 2 != 0;
                if (s > 0 && (dist > half[s] - 0.6 || std::fmod(along, block[s]) < 0.7))
                    return Ink::kWallStoneDark;
                return dark && s == 0 ? Ink::kWallStoneDark : Ink::kWallStone;
            }
            break;
        }
        case HexSides::kFence: {
            static const PerScale amplitude{{0.0, 1.2, 2.3}}, period{{2.0, 4.0, 7.0}};
            // At scale 0 a fence is a dotted line: two pixels drawn in every three along each
            // diagonal.
            if (s == 0) {
                if (dist < 0.6 && ((px + py) % 3) != 2)
                    return Ink::kFence;
                break;
            }
            double position = 0;
            hex.Inward(p, d, &position);
            double phase = std::fmod(std::abs(position), period[s]) / period[s];
            // The offset is a triangle wave from -amplitude to +amplitude over one period. At
            // scale 1, position 0 gives -1.2, position 1 gives 0 and position 2 gives +1.2.
            double offset = amplitude[s] * (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
            double len = hex.SideLength(d);
            // The zigzag is limited to the side's length plus 0.5 at each end.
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
    // Ticks lie only on the inner side of the side, clear of its last 0.5 at each end, and inside
    // the hexagon.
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
    // The deck straddles the side's midpoint, reaching length[s] either way along the line from
    // the centre, so half of it lies in the neighbour.
    QPointF from = mid - unit * length[s], to = mid + unit * length[s];
    switch (row) {
    case HexSides::kPlankBridge:
        return Deck(p, from, to, half[s], Ink::kPlank, Ink::kPlankEdge, true, false, s);
    case HexSides::kStoneBridge:
        return Deck(p, from, to, half[s] * 1.15, Ink::kBridgeStone, Ink::kBridgeStoneEdge, false, false, s);
    default: {
        Colour c = Deck(p, from, to, half[s], Ink::kIron, Ink::kIron, false, false, s);
        double along = 0;
        // The rail bridge lays ties every 2 units along the inner part of its iron deck, on scales
        // 1 and 2. Deck's result limits them to the deck.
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
    // The cell column is mask - 1, so masks 1 to 7 fill columns 0 to 6 of each row.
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
        // A cut is a dark lip 0.7 wide (1.2 at scale 2) along the side, with even hachures. An
        // embankment has a wider line and tapered hachures. A slope has only tapered hachures.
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

Colour ShorePixel(const Hexagon& hex, QPointF p, int land, int scale)
{
    static const PerScale bank{{1.6, 2.6, 4.8}}, line{{0.6, 0.9, 1.6}};
    // Points up to 0.5 outside the edge still count, so neighbouring hexagons' bands meet.
    if (hex.Outside(p) > 0.5)
        return std::nullopt;
    // The band runs square past the side's ends, up to the hexagon's edge, so
    // that it meets the band of the next water hex at a shared corner.
    double best = 1e9;
    for (int d = 0; d < 6; ++d) {
        double along = 0;
        const double inward = hex.Inward(p, d, &along);
        // Bits in land mark land sides. The smallest inward distance to any of them is kept, with
        // each side extended by the bank width past both ends.
        if ((land & (1 << d)) && along > -bank[scale] && along < hex.SideLength(d) + bank[scale])
            best = std::min(best, std::abs(inward));
    }
    // Sand fills the band next to the land side, and the waterline is the outer line[s] of the
    // band. At scale 1 that is sand under 1.7 and waterline from 1.7 to 2.6.
    if (best < bank[scale] - line[scale])
        return Ink::kSand;
    if (best < bank[scale])
        return Ink::kWaterline;
    return std::nullopt;
}

void PaintEdges(Sheet& sheet)
{
    const int s = sheet.Scale();
    const Hexagon& hex = sheet.Hex();
    // Piece offsets are divided by 8, 4 or 2 for scales 0, 1 and 2.
    auto zoom_scale = [s](int n) { return s == 0 ? n / 8 : s == 1 ? n / 4 : n / 2; };
    std::vector<QRect> rects;
    for (const EdgePiece& piece : kEdgePieces) {
        QRect rect(AtScale(s, piece.source.x()), AtScale(s, piece.source.y()),
                   AtScale(s, piece.source.width()), AtScale(s, piece.source.height()));
        rects.push_back(rect);
        // The origin is the scaled offset minus half the rectangle, so the offset places the
        // piece's centre.
        QPoint origin(zoom_scale(piece.dx) - rect.width() / 2, zoom_scale(piece.dy) - rect.height() / 2);
        sheet.PaintRect(rect, origin,
                        [&](QPointF p, int, int) -> Colour { return ShorePixel(hex, p, piece.land, s); });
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

} // namespace map_art
