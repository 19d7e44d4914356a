/*
 * Holds the fixed tables behind the map-art sheets and the lookups that read them. LayoutOf and
 * SheetSize take a sheet's grid from kLayouts, which is indexed by SheetId, and scale it cell by
 * cell. MaskPlace, the trench lookups and FittedCandidates turn a six-bit side mask, or a trench
 * value, into a cell of a sheet. The candidate lists and MaskPlace's inverse table are
 * function-local statics, built on first use from kMaskTable and the open-side tables. The shore
 * tables follow the order of the header's enums, and Palette::Ground blends the ground tints
 * between fixed stops.
 */
#include "view/Sheets.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace
{
// One entry per SheetId, in enum order, sized by kSheetCount: stem, 3D flag, cell size, columns,
// rows, then whole-sheet size. Where a sheet has cells, the whole size is the grid, for example 6
// × 36 = 216 by 16 × 30 = 480.
constexpr SheetLayout kLayouts[kSheetCount] = {
    {"2DFeatures", false, 36, 30, 6, 16, 216, 480}, {"2DPikes", false, 36, 30, 6, 11, 216, 330},
    {"2DTrails", false, 36, 30, 6, 11, 216, 330},   {"2DFords", false, 36, 30, 6, 11, 216, 330},
    {"2DRail", false, 36, 30, 6, 11, 216, 330},     {"2DRoads", false, 36, 30, 6, 11, 216, 330},
    {"2DHexSides", false, 42, 36, 7, 11, 294, 396}, {"2DEdges", false, 0, 0, 0, 0, 212, 60},
    {"2DGround", false, 36, 30, 6, 28, 216, 840},   {"2DTrench", false, 38, 31, 6, 12, 228, 372},
    {"3DTrench", true, 124, 65, 6, 11, 744, 715},   {"3DHexEdges", true, 0, 0, 0, 0, 450, 132},
    {"3DFords", true, 60, 33, 6, 1, 360, 33},       {"3DBridges", true, 71, 46, 3, 1, 213, 46},
    {"3DGround", true, 150, 94, 6, 17, 900, 1598},  {"3DWater", true, 150, 93, 6, 1, 900, 93},
    {"3DFeatures", true, 150, 140, 6, 4, 900, 560}, {"3DPikes", true, 124, 64, 6, 11, 744, 704},
    {"3DRail", true, 124, 64, 6, 11, 744, 704},     {"3DTrails", true, 124, 64, 6, 11, 744, 704},
    {"3DRoads", true, 124, 64, 6, 11, 744, 704},    {"3DStreams", true, 60, 30, 3, 9, 180, 270},
    {"3DCreeks", true, 60, 30, 3, 9, 180, 270},     {"3DBlocked", true, 81, 39, 3, 3, 243, 117},
    {"3DDrops", true, 0, 0, 0, 0, 286, 180},        {"3DTrees", true, 150, 94, 6, 6, 900, 564},
    {"3DBridge", true, 136, 78, 3, 2, 408, 156},
};

using Mask = int;
// One bit per hex side, so a mask is the OR of the sides it joins, from 0 to 63.
constexpr Mask U = 1, UR = 2, DR = 4, D = 8, DL = 16, UL = 32;
constexpr Mask kAll = 63;
constexpr Mask kAllButUpLeft = U | UR | DR | D | DL;
constexpr Mask kNoUpRightNoUpLeft = U | DR | D | DL;
constexpr Mask kUpDown = U | D;
constexpr Mask kUpRightDownLeft = UR | DL;
constexpr Mask kDownRightUpLeft = DR | UL;

// The open sides of each fitted tile. Tiles open all round fit every mask, so every
// mask place has a candidate.
constexpr Mask kForestOpen[18] = {
    kNoUpRightNoUpLeft, kAllButUpLeft, kNoUpRightNoUpLeft, kAllButUpLeft, kUpDown, kUpRightDownLeft,
    kNoUpRightNoUpLeft, kAllButUpLeft, kNoUpRightNoUpLeft, kAllButUpLeft, kAll,    kDownRightUpLeft,
    kNoUpRightNoUpLeft, kAllButUpLeft, kNoUpRightNoUpLeft, kAllButUpLeft, kAll,    kAll};
constexpr Mask kTownOpen[12] = {
    kNoUpRightNoUpLeft, kAllButUpLeft, kNoUpRightNoUpLeft, kAllButUpLeft, kUpDown, kUpRightDownLeft,
    kNoUpRightNoUpLeft, kAllButUpLeft, kNoUpRightNoUpLeft, kAllButUpLeft, kAll,    kAll};
constexpr Mask kOrchardOpen[6] = {kNoUpRightNoUpLeft, kAllButUpLeft, kNoUpRightNoUpLeft,
                                  kAllButUpLeft,      kAll,          kAll};

// Any terrain other than Forest or Town falls through to the Orchard table.
const Mask* OpenTable(FittedTerrain terrain)
{
    switch (terrain) {
    case FittedForest:
        return kForestOpen;
    case FittedTown:
        return kTownOpen;
    default:
        return kOrchardOpen;
    }
}

using CandidateTable = std::array<std::vector<int>, kMaskCells>;

// A tile is a candidate for a place when the place's mask has no side outside the tile's open
// sides. For place 0, mask 27 (U|UR|D|DL), the Forest candidates are tiles 1, 3, 7, 9, 10, 13, 15,
// 16 and 17. Tiles open on every side except UpRight and UpLeft are left out, because the mask
// includes UR.
CandidateTable MakeCandidates(FittedTerrain terrain)
{
    CandidateTable table;
    const Mask* open = OpenTable(terrain);
    for (int place = 0; place < kMaskCells; ++place) {
        Mask mask = kMaskTable[place];
        for (int tile = 0; tile < kFittedTiles[terrain]; ++tile)
            if ((mask & ~open[tile]) == 0)
                table[place].push_back(tile);
    }
    return table;
}
} // namespace

// Cell i of a linear-feature sheet pictures mask kMaskTable[i]. MaskPlace and MakeCandidates both
// index through this order.
const std::array<int, kMaskCells> kMaskTable = {
    27, 45, 43, 23, 46, 29, 6,  10, 18, 34, 12, 2,  3,  5,  9,  17, 33, 1,  20, 36, 24,
    40, 48, 4,  51, 39, 61, 59, 55, 47, 52, 44, 21, 42, 49, 32, 35, 7,  14, 28, 56, 54,
    19, 22, 26, 38, 37, 16, 25, 13, 11, 41, 50, 8,  58, 53, 15, 30, 60, 57, 31, 62, 63};

namespace
{
// Some values occur twice; only the first occurrence is ever found.
constexpr int kTrench2D[67] = {48, 6,  7,  14, 19, 26, 27, 45, 3,  44, 50, 24, 12, 17, 5,  29, 43,
                               58, 16, 32, 49, 8,  53, 46, 1,  2,  4,  25, 13, 41, 40, 10, 20, 57,
                               17, 5,  15, 54, 63, 9,  36, 18, 33, 47, 31, 61, 11, 59, 39, 60, 57,
                               22, 38, 34, 51, 30, 55, 23, 21, 62, 28, 35, 37, 42, 52, 56, 26};
// The last four entries are 0, so TrenchPlace3D(0) finds place 63.
constexpr int kTrench3D[67] = {3,  5,  9,  17, 33, 1,  6,  10, 18, 34, 12, 2,  20, 36, 24, 40, 48,
                               4,  25, 13, 11, 41, 50, 8,  19, 22, 26, 38, 37, 16, 52, 44, 21, 42,
                               49, 32, 35, 7,  14, 28, 56, 54, 27, 45, 43, 23, 46, 29, 58, 53, 15,
                               30, 60, 57, 51, 39, 61, 59, 55, 47, 31, 62, 63, 0,  0,  0,  0};

// std::find stops at the first match, and a value that is not in the table maps to place 0 rather
// than to an error.
int FirstPlace(const int (&table)[67], int value)
{
    const int* found = std::find(std::begin(table), std::end(table), value);
    return found == std::end(table) ? 0 : int(found - std::begin(table));
}
} // namespace

int TrenchPlace2D(int value)
{
    return FirstPlace(kTrench2D, value);
}

int TrenchPlace3D(int value)
{
    return FirstPlace(kTrench3D, value);
}

int TrenchValue2D(int place)
{
    return place >= 0 && place < kTrenchPlaces ? kTrench2D[place] : -1;
}

int TrenchValue3D(int place)
{
    return place >= 0 && place < kTrenchPlaces ? kTrench3D[place] : -1;
}

const SheetLayout& LayoutOf(SheetId sheet)
{
    // A sheet id outside the enum reads the 2DFeatures layout instead of running past the array.
    return kLayouts[sheet >= 0 && sheet < kSheetCount ? sheet : 0];
}

QSize SheetSize(SheetId sheet, int scale)
{
    const SheetLayout& layout = LayoutOf(sheet);
    // A 3D set's files are the 50 % (halved) and the 100 % (reference) ones.
    int s = layout.is_3d ? (scale == 0 ? 0 : 1) : scale;
    // Sheets without a grid (2DEdges, 3DHexEdges, 3DDrops) scale their whole size. 2DEdges at
    // scale 0 is 106 by 30.
    if (layout.columns == 0)
        return QSize(AtScale(s, layout.width), AtScale(s, layout.height));
    // Scaling the cell before multiplying is what makes the truncation match the files. 2DTrench
    // at scale 0 is 6 × 19 = 114 by 12 × 15 = 180, not 372 / 2 = 186.
    return QSize(layout.columns * AtScale(s, layout.cell_width),
                 layout.rows * AtScale(s, layout.cell_height));
}

int MaskPlace(int mask)
{
    // The inverse of kMaskTable, built once. Masks absent from the table keep -1, and if a mask
    // appeared twice the later index would win.
    static const std::array<int, 64> places = [] {
        std::array<int, 64> p;
        p.fill(-1);
        for (int i = 0; i < kMaskCells; ++i)
            p[kMaskTable[i]] = i;
        return p;
    }();
    return mask >= 0 && mask < 64 ? places[mask] : -1;
}

int FittedOpenSides(FittedTerrain terrain, int tile)
{
    // Tiles past a terrain's count (18, 12 or 6) report no open sides.
    if (tile < 0 || tile >= kFittedTiles[terrain])
        return 0;
    return OpenTable(terrain)[tile];
}

const std::vector<int>& FittedCandidates(FittedTerrain terrain, int place)
{
    // The tables are indexed by the FittedTerrain value, so their order must match the enum. All
    // three are built together on the first call.
    static const CandidateTable tables[3] = {MakeCandidates(FittedForest), MakeCandidates(FittedTown),
                                             MakeCandidates(FittedOrchard)};
    static const std::vector<int> none;
    // A bad place returns a reference to a shared static empty vector, so callers can iterate the
    // result without checking it.
    if (place < 0 || place >= kMaskCells)
        return none;
    return tables[terrain][place];
}

// Entries follow EdgePieceId order, so an id indexes its piece directly.
const std::array<EdgePiece, kEdgePieceCount> kEdgePieces = {{
    {QRect(88, 1, 16, 16), 32, -28, U | UR},
    {QRect(179, 46, 16, 11), 32, -44, U},
    {QRect(38, 1, 25, 13), -16, -36, U | UL},
    {QRect(164, 46, 16, 11), -32, -44, U},
    {QRect(14, 48, 20, 12), 40, -40, UR},
    {QRect(110, 48, 20, 12), -32, -40, UL},
    {QRect(0, 7, 18, 18), -36, 0, DL | UL},
    {QRect(90, 49, 16, 10), -36, 12, DL},
    {QRect(195, 36, 16, 12), -40, -16, UL},
    {QRect(54, 39, 12, 12), -16, 40, D},
    {QRect(179, 18, 18, 14), -32, 32, D | DL},
    {QRect(80, 38, 12, 12), 16, 36, D},
    {QRect(160, 18, 16, 14), 24, 32, D | DR},
    {QRect(114, 38, 12, 12), -36, 44, DL},
    {QRect(18, 38, 12, 12), 36, 32, DR},
    {QRect(128, 8, 16, 20), 36, 0, DR | UR},
    {QRect(42, 45, 14, 12), 40, 8, DR},
    {QRect(149, 34, 16, 14), 36, -16, UR},
}};

namespace Palette
{
QColor Ground(int shade)
{
    // Lowlands green, rising through khaki and tan to brown uplands.
    struct Stop {
        int shade;
        int r, g, b;
    };
    static constexpr Stop kStops[] = {{0, 76, 130, 66},    {5, 120, 166, 84},   {10, 172, 196, 112},
                                      {14, 212, 204, 128}, {18, 228, 178, 112}, {22, 204, 142, 88},
                                      {27, 156, 100, 66}};
    // Clamped to 0 .. 27, so every shade lies between the first stop and the last.
    shade = std::clamp(shade, 0, kGroundShades - 1);
    for (int i = 1; i < int(std::size(kStops)); ++i) {
        const Stop& a = kStops[i - 1];
        const Stop& b = kStops[i];
        if (shade <= b.shade) {
            int t = shade - a.shade;
            int n = b.shade - a.shade;
            // Linear blend between the two stops around the shade, using integer division. Shade 7
            // lies between stops 5 and 10 with t = 2 and n = 5, giving (120 + 52·2/5, 166 +
            // 30·2/5, 84 + 28·2/5) = (140, 178, 95).
            return QColor(a.r + (b.r - a.r) * t / n, a.g + (b.g - a.g) * t / n, a.b + (b.b - a.b) * t / n);
        }
    }
    return QColor(kStops[0].r, kStops[0].g, kStops[0].b);
}
} // namespace Palette

namespace
{
constexpr int kU = 1, kUR = 2, kDR = 4, kD = 8, kDL = 16, kUL = 32;
} // namespace

// Entries follow HexEdge3D order. Offsets are for the 3D normal view, and sides is the land-side
// mask each piece shows.
const std::array<SidePiece, kEdge3DCount> kEdges3D = {{
    {QRect(150, 0, 75, 66), 37, 0, kU | kUR},
    {QRect(375, 66, 75, 66), 36, -46, kU},
    {QRect(75, 0, 75, 66), -37, 0, kU | kUL},
    {QRect(300, 66, 75, 66), -36, -46, kU},
    {QRect(0, 99, 75, 33), 34, -16, kUR},
    {QRect(225, 99, 75, 33), -34, -16, kUL},
    {QRect(0, 0, 75, 66), -57, 0, kDL | kUL},
    {QRect(187, 66, 37, 66), -54, -13, kDL},
    {QRect(375, 0, 75, 66), -27, 0, kD | kDL},
    {QRect(75, 66, 75, 66), -37, 16, kD},
    {QRect(150, 66, 75, 66), 37, 16, kD},
    {QRect(300, 0, 75, 66), 27, 0, kD | kDR},
    {QRect(225, 66, 75, 33), -34, 16, kDL},
    {QRect(0, 66, 75, 33), 34, 16, kDR},
    {QRect(225, 0, 75, 66), 57, 0, kUR | kDR},
    {QRect(75, 66, 37, 66), 54, -13, kDR},
}};

// Each entry gives the piece's cell on the 60 by 30 grid, its offset from the hex centre, and its
// side mask.
const std::array<WaterPiece, kWaterPieces> kWaterPieceTable = {{
    {18, 30, -17, kU},        {19, 54, -17, kUR},  {20, -36, -11, kUL},     {3, 30, -17, kU | kUR},
    {4, 64, -15, kUR},        {5, 27, -18, kU},    {0, 30, -16, kU | kUR},  {1, 54, 35, kDR},
    {2, 27, -16, kU},         {15, 54, -16, kUR},  {16, 28, -17, kU | kUR}, {17, -45, -1, kUL},
    {21, 54, 33, kDR},        {22, -15, -15, kU},  {23, -27, -14, kUL},     {24, 76, 0, kUR},
    {25, -29, -15, kU | kUL}, {26, -29, -15, kUL}, {12, -18, -14, kU},      {13, -29, -17, kU | kUL},
    {14, -15, 32, kDL},       {9, -6, -14, kU},    {10, -29, -14, kUL},     {11, -29, -14, kU | kUL},
    {6, 76, 3, kUR},          {7, -14, 33, kDL},
}};

QRect DropSource(int side, int depth)
{
    static constexpr int kX[3] = {150, 187, 250}, kW[3] = {36, 75, 36};
    // The side is one of the three lower sides; a drop deeper than three levels is
    // drawn as three.
    assert(side >= 0 && side < 3);
    // Depths 3 and above share the deepest face. Side 1 at depth 5 gives d = 2, which is
    // QRect(187, 120, 75, 60).
    const int d = std::clamp(depth, 1, 3) - 1;
    return QRect(kX[side], 20 + 50 * d, kW[side], 40 + 10 * d);
}

int DropOffsetX(int side)
{
    assert(side >= 0 && side < 3);
    // The three lower sides sit 50 pixels apart, at -50, 0 and 50.
    return (side - 1) * 50;
}
