#pragma once

#include <QColor>
#include <QRect>

#include <array>
#include <vector>

// What every map-art sheet holds, written once for the view that draws from the
// sheets and for the art generator that paints them (docs/formats.md, "Map art").
// Sizes and positions are at a sheet's reference scale: the 50 % file of a 2D set.
// A 2D set has three files, stem + "25.bmp", "50.bmp" and "100.bmp"; every cell of
// the 25 % file is the reference cell halved (sizes and positions truncated), of the
// 100 % file doubled.

enum SheetId {
    Sheet2DFeatures,
    Sheet2DPikes,
    Sheet2DTrails,
    Sheet2DFords,
    Sheet2DRail,
    Sheet2DRoads,
    Sheet2DHexSides,
    Sheet2DEdges,
    Sheet2DGround,
    Sheet2DTrench,
    Sheet3DTrench,
    Sheet3DHexEdges,
    Sheet3DFords,
    Sheet3DBridges,
    Sheet3DGround,
    Sheet3DWater,
    Sheet3DFeatures,
    Sheet3DPikes,
    Sheet3DRail,
    Sheet3DTrails,
    Sheet3DRoads,
    Sheet3DStreams,
    Sheet3DCreeks,
    Sheet3DBlocked,
    Sheet3DDrops,
    Sheet3DTrees,
    Sheet3DBridge,
    kSheetCount
};

struct SheetLayout {
    const char* stem;
    bool is_3d;
    int cell_width; // at the reference scale
    int cell_height;
    int columns;
    int rows;
    // Reference size of the whole sheet (for 2DEdges larger than its cells).
    int width;
    int height;
};

// Every set in the order the view loads them; 3D sets and the trench sets are listed
// so that they load where their files exist.
const SheetLayout& LayoutOf(SheetId sheet);

// The scales of the 2D files: index 0, 1, 2 for the 25, 50 and 100 % files, which
// zooms 0, 1 and 2 use. A reference value at a scale: halved (truncated), kept or
// doubled.
constexpr int kScales = 3;
constexpr const char* kScaleSuffix[kScales] = {"25", "50", "100"};
constexpr int AtScale(int scale, int value)
{
    return scale == 0 ? value / 2 : scale == 2 ? value * 2 : value;
}

// The file's size at a scale: cell by cell, so the halved sheet is the halved cell
// times the grid.
QSize SheetSize(SheetId sheet, int scale);

// 2DFeatures rows.
namespace Features
{
constexpr int kForest = 0, kOrchard = 1, kRough = 2, kMarsh = 3, kField = 4, kSymbols = 5, kTown = 6,
              kWater = 7, kForestFitted = 8, kTownFitted = 11, kOrchardFitted = 13, kBridges = 14, kMisc = 15;
constexpr int kSymbolCount = 6;
} // namespace Features

// 2DHexSides rows (cells 42 by 36).
namespace HexSides
{
constexpr int kStream = 0, kCreek = 1, kPlankBridge = 2, kStoneBridge = 3, kRailBridge = 4, kCut = 5,
              kStone = 6, kFence = 7, kEmbank = 8, kSlope = 10;
} // namespace HexSides

// The 3D sets' rows and cells, at the 100 % reference scale (the 50 % file halves
// every size and position, truncated).
namespace Ground3D
{
constexpr int kWidth = 150, kHeight = 94;
// Rows 0 .. 13 by level, 14 Marsh, 15 Rough, 16 column 0 Blocked and columns 1-2 the
// hex shade. A level outside 0 .. 13 takes the nearest row.
constexpr int kLevelRows = 14, kMarsh = 14, kRough = 15, kMisc = 16;
// The earth wall under a raised hex top: the tile's lower 30 pixels.
constexpr int kWall = 30;
} // namespace Ground3D
namespace Trees3D
{
constexpr int kForest = 0, kOrchard = 1, kForestFitted = 2, kOrchardFitted = 5;
} // namespace Trees3D
namespace Features3D
{
constexpr int kWidth = 150, kHeight = 140;
constexpr int kField = 0, kSymbols = 1, kTown = 2, kTownFitted = 2;
} // namespace Features3D
// 3DBlocked: columns 0-2 for sides slanting like Up-Left, level, slanting like Up-Right.
namespace Walls3D
{
constexpr int kWidth = 81, kHeight = 39;
constexpr int kFence = 0, kEmbank = 1, kStone = 2;
} // namespace Walls3D

// A piece drawn centred at the hex centre plus an offset given for the 3D normal view
// (scaled by ZoomScale), from a rectangle of its sheet; `sides` is the direction mask
// of the hex's sides it shows.
struct SidePiece {
    QRect source; // at the reference scale
    int dx;
    int dy;
    int sides;
};

// 3DHexEdges: the shore pieces of a 3D water hex, by the land sides they show.
enum HexEdge3D {
    Edge3DUpWithUpRight,
    Edge3DUpRightEnd,
    Edge3DUpWithUpLeft,
    Edge3DUpLeftEnd,
    Edge3DUpRightTop,
    Edge3DUpLeftTop,
    Edge3DWestCorner,
    Edge3DDownLeftHalf,
    Edge3DDownWithDownLeft,
    Edge3DDownLeftEnd,
    Edge3DDownRightEnd,
    Edge3DDownWithDownRight,
    Edge3DDownLeftBottom,
    Edge3DDownRightBottom,
    Edge3DEastCorner,
    Edge3DDownRightHalf,
    kEdge3DCount
};
extern const std::array<SidePiece, kEdge3DCount> kEdges3D;

// 3DStreams and 3DCreeks: the 26 waterway pieces, each a 60 by 30 cell at column
// cell mod 3, row cell / 3, and the side whose stretch it shows.
constexpr int kWaterPieces = 26;
struct WaterPiece {
    int cell;
    int dx;
    int dy;
    int sides;
};
extern const std::array<WaterPiece, kWaterPieces> kWaterPieceTable;

// 3DDrops: cut faces by side (Down-Left, Down, Down-Right) and depth (1, 2, 3 or more
// levels).
QRect DropSource(int side, int depth);
int DropOffsetX(int side); // for the 3D normal view

// The side masks of the linear-feature sheets: cell i holds the picture of mask
// kMaskTable[i], at column i mod 6 and row i / 6.
constexpr int kMaskCells = 63;
extern const std::array<int, kMaskCells> kMaskTable;
// The cell that holds a mask; -1 for a mask not in the table (only 0).
int MaskPlace(int mask);

// The trench sheets' cell for a trench value: the place of its first occurrence in
// the 2D or the 3D table; a value not in the table has place 0.
int TrenchPlace2D(int value);
int TrenchPlace3D(int value);
// The value a trench cell shows (its side mask); -1 past the table.
int TrenchValue2D(int place);
int TrenchValue3D(int place);
constexpr int kTrenchPlaces = 67;

// Road-fitted tiles. Each fitted tile of Forest (18), Town (12) and Orchard (6) has
// a set of open sides; a tile fits a road mask when every side of the mask is open
// in it. The candidate list of a mask place is the fitting tiles in tile order.
enum FittedTerrain { FittedForest, FittedTown, FittedOrchard };
constexpr int kFittedTiles[3] = {18, 12, 6};
int FittedOpenSides(FittedTerrain terrain, int tile);
// The candidates for a mask place (0 .. 62); empty for a place outside the table.
const std::vector<int>& FittedCandidates(FittedTerrain terrain, int place);

// The shore pieces of 2DEdges: a rectangle of the sheet, where it is drawn (an offset
// from the hex centre given for the 3D normal view, scaled by ZoomScale), and the
// land sides whose bank it shows.
struct EdgePiece {
    QRect source; // at the reference scale
    int dx;
    int dy;
    int land; // direction mask
};
enum EdgePieceId {
    EdgeUpWithUpRight,
    EdgeUpRightEnd,
    EdgeUpWithUpLeft,
    EdgeUpLeftEnd,
    EdgeUpRightTop,
    EdgeUpLeftTop,
    EdgeWestCorner,
    EdgeDownLeftTop,
    EdgeUpLeftBottom,
    EdgeDownLeftEnd,
    EdgeDownWithDownLeft,
    EdgeDownRightEnd,
    EdgeDownWithDownRight,
    EdgeDownLeftBottom,
    EdgeDownRightBottom,
    EdgeEastCorner,
    EdgeDownRightTop,
    EdgeUpRightBottom,
    kEdgePieceCount
};
extern const std::array<EdgePiece, kEdgePieceCount> kEdgePieces;

// The map art's palette.
namespace Palette
{
constexpr QRgb kKey = 0xFFFF00FF; // magenta, pixel (0, 0) of every sheet
constexpr int kGroundShades = 28;
// The hypsometric tint of a ground row 0 .. 27.
QColor Ground(int shade);
} // namespace Palette
