// The terrain layer of the raised views: the painter's walk over the hexes, the
// ground, water and shores, the trees, towns and fields, walls, cuts, the linear
// features, the waterway pieces and the bridges.
#include "view/MapDraw.h"

#include "model/Hex.h"
#include "model/Map.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

namespace
{
constexpr Direction k3DDirections[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                                      Direction::Down, Direction::DownLeft, Direction::UpLeft};

// ---- waterway pieces ------------------------------------------------------------

// The pieces of 3DStreams and 3DCreeks (the cell numbers of kWaterPieceTable). Each
// left-hand piece has a mirror image that the right-hand side of a hex uses.
enum WaterPieceId : int {
    kRightUpEndDry = 0,       // right end of the Up side against a dry neighbour
    kRightSideEndDry = 1,     // upper end of the Up-Right side against a dry Up neighbour
    kLeftLowEndDry = 2,       // lower end of the Up-Left side against a dry Down-Left neighbour
    kRightCorner = 3,         // corner of the Up and Up-Right sides
    kRightSideEndOn = 4,      // upper end of the Up-Right side, running on
    kRightUpEndOn = 5,        // right end of the Up side, running on
    kRightCornerWater = 6,    // corner where the Up-Right neighbour has water towards Up-Left
    kRightSideEndDryDown = 7, // Down-Right side ending at a dry Down neighbour
    kRightUpJoining = 8,      // right end of the Up side, joining other water
    kRightSideEndJoining = 9, // upper end of the Up-Right side, joining other water
    kRightCornerHigh = 10,    // the corner with water beyond, the Up-Right neighbour higher
    kLeftLowEnd = 11,         // lower end of the Up-Left side
    kRightSideFar = 12,       // Down-Right side running on past the Down neighbour
    kLeftUpEndDry = 13,       // left end of the Up side against a dry neighbour
    kLeftSideEndDry = 14,     // upper end of the Up-Left side against a dry Up neighbour
    kRightLowEndDry = 15,     // lower end of the Up-Right side against a dry Down-Right neighbour
    kLeftCorner = 16,         // corner of the Up and Up-Left sides
    kLeftSideEndOn = 17,      // upper end of the Up-Left side, running on
    kLeftUpEndOn = 18,        // left end of the Up side, running on
    kLeftCornerWater = 19,    // corner where the Up-Left neighbour has water towards Up-Right
    kLeftSideEndDryDown = 20, // Down-Left side ending at a dry Down neighbour
    kLeftUpJoining = 21,      // left end of the Up side, joining other water
    kLeftSideEndJoining = 22, // upper end of the Up-Left side, joining other water
    kLeftCornerHigh = 23,     // the corner with water beyond, the Up-Left neighbour higher
    kRightLowEnd = 24,        // lower end of the Up-Right side
    kLeftSideFar = 25,        // Down-Left side running on past the Down neighbour
};

// The pieces one side of a hex draws, by what it shows.
struct SidePieces {
    int side_far, side_end;                      // the lower side: running on, ending dry
    int low, low_end;                            // the upper side's lower end: plain, ending dry
    int corner, corner_water, corner_high;       // the corner with the Up side
    int end_on, end_dry, end_joining;            // the upper side's upper end
    int up_on, up_dry, up_joining;               // the Up side's end on this side
};
// The left-hand side (Down-Left, Up-Left) and its mirror image (Down-Right, Up-Right).
constexpr SidePieces kLeftPieces{kLeftSideFar,    kLeftSideEndDryDown, kLeftLowEnd,       kLeftLowEndDry,
                                 kLeftCorner,     kLeftCornerWater,    kLeftCornerHigh,   kLeftSideEndOn,
                                 kLeftSideEndDry, kLeftSideEndJoining, kLeftUpEndOn,      kLeftUpEndDry,
                                 kLeftUpJoining};
constexpr SidePieces kRightPieces{kRightSideFar,    kRightSideEndDryDown, kRightLowEnd,      kRightLowEndDry,
                                  kRightCorner,     kRightCornerWater,    kRightCornerHigh,  kRightSideEndOn,
                                  kRightSideEndDry, kRightSideEndJoining, kRightUpEndOn,     kRightUpEndDry,
                                  kRightUpJoining};

// The directions as one side of a hex sees them: the left-hand side names them as
// they are, its mirror image exchanges left and right.
struct SideView {
    Direction up_left, up_right, down_left, down_right;
    const SidePieces& pieces;
};
SideView ViewOf(bool mirror)
{
    if (mirror)
        return {Direction::UpRight, Direction::UpLeft, Direction::DownRight, Direction::DownLeft,
                kRightPieces};
    return {Direction::UpLeft, Direction::UpRight, Direction::DownLeft, Direction::DownRight, kLeftPieces};
}

// A hex's waterways of one kind (the other kind counts as water too) and what its
// neighbours are: present, their level, land or water.
class WaterwayHex
{
  public:
    WaterwayHex(const Map& map, int column, int row, int kind, int other)
        : m_map(map), m_self(column, row), m_kind(kind), m_other(other), m_level(map.Level(column, row)),
          m_own(map.SideSet(column, row, kind))
    {
        for (Direction d : k3DDirections) {
            Neighbour& n = m_neighbours[std::size_t(DirectionIndex(d))];
            n.exists = map.Adjacent(d, column, row, n.at);
            if (n.exists) {
                n.level = map.Level(n.at.column, n.at.row);
                n.land = map.Terrain(n.at.column, n.at.row) != TerrainWater;
            }
        }
    }

    bool Runs(Direction d) const { return m_own.Contains(d); }
    bool HasWaterTowards(Direction d) const { return WaterAt(m_self, d); }
    bool Exists(Direction d) const { return Of(d).exists; }
    bool Land(Direction d) const { return Of(d).land; }
    int Level(Direction d) const { return Of(d).level; }
    bool Higher(Direction d) const { return Of(d).exists && Of(d).level > m_level; }
    bool Lower(Direction d) const { return Of(d).exists && Of(d).level < m_level; }
    // The neighbour at d has water towards `towards`.
    bool NeighbourWater(Direction d, Direction towards) const
    {
        return Of(d).exists && WaterAt(Of(d).at, towards);
    }

  private:
    struct Neighbour {
        bool exists = false;
        HexCoor at;
        int level = 0;
        bool land = false;
    };
    // Only the six directions name a neighbour.
    const Neighbour& Of(Direction d) const
    {
        const int index = DirectionIndex(d);
        assert(index >= 0 && index < 6);
        return m_neighbours[std::size_t(index)];
    }
    bool WaterAt(const HexCoor& hex, Direction d) const
    {
        return m_map.SideSet(hex.column, hex.row, m_kind).Contains(d) ||
               m_map.SideSet(hex.column, hex.row, m_other).Contains(d);
    }

    const Map& m_map;
    HexCoor m_self;
    int m_kind, m_other, m_level;
    DirectionSet m_own;
    std::array<Neighbour, 6> m_neighbours{};
};

constexpr int kNoPiece = -1;

// The lower side (Down-Left or Down-Right) where the water comes down from a higher
// neighbour or the map's edge.
int LowerSidePiece(const WaterwayHex& hex, const SideView& v)
{
    if (!hex.Runs(v.down_left) || (hex.Exists(v.down_left) && !hex.Higher(v.down_left)) ||
        hex.Higher(Direction::Down))
        return kNoPiece;
    const bool ends = hex.Land(Direction::Down) && !hex.NeighbourWater(Direction::Down, Direction::Up) &&
                      !hex.NeighbourWater(Direction::Down, v.up_left);
    return ends ? v.pieces.side_end : v.pieces.side_far;
}

// The lower end of the upper side (Up-Left or Up-Right).
int LowEndPiece(const WaterwayHex& hex, const SideView& v)
{
    if (!hex.Runs(v.up_left) || hex.Lower(v.up_left))
        return kNoPiece;
    const bool ends = hex.Land(v.down_left) && !hex.NeighbourWater(v.down_left, Direction::Up) &&
                      !hex.NeighbourWater(v.down_left, v.up_right);
    return ends ? v.pieces.low_end : v.pieces.low;
}

// The corner where the upper side meets water along the Up side.
int CornerPiece(const WaterwayHex& hex, const SideView& v)
{
    if (!hex.Exists(v.up_left) || !hex.NeighbourWater(v.up_left, v.up_right))
        return v.pieces.corner;
    return hex.Higher(v.up_left) ? v.pieces.corner_high : v.pieces.corner_water;
}

// The upper end of the upper side when no water runs along the Up side.
int SideEndPiece(const WaterwayHex& hex, const SideView& v)
{
    const SidePieces& p = v.pieces;
    const bool beyond = hex.NeighbourWater(v.up_left, v.up_right);
    if (hex.Higher(v.up_left)) {
        if (hex.Exists(Direction::Up) && beyond && hex.Level(Direction::Up) >= hex.Level(v.up_left))
            return p.end_on;
        if (hex.Land(Direction::Up) && !hex.NeighbourWater(Direction::Up, v.down_left) &&
            !hex.NeighbourWater(Direction::Up, Direction::Down))
            return p.end_dry;
        return p.end_joining;
    }
    if (hex.Exists(v.up_left) && hex.Exists(Direction::Up) && beyond &&
        hex.Level(Direction::Up) < hex.Level(v.up_left))
        return p.end_joining;
    if (!hex.HasWaterTowards(Direction::Up) && hex.Land(Direction::Up))
        return hex.Land(v.up_left) && !beyond ? p.end_dry : p.end_on;
    return p.end_joining;
}

// The Up side's end on this side when the upper side has no water.
int UpEndPiece(const WaterwayHex& hex, const SideView& v)
{
    const SidePieces& p = v.pieces;
    const bool beyond = hex.NeighbourWater(v.up_left, v.up_right);
    if (hex.Higher(v.up_left)) {
        if (hex.Exists(Direction::Up) && beyond && hex.Level(Direction::Up) >= hex.Level(v.up_left))
            return p.up_on;
        if (hex.Land(Direction::Up) && !hex.NeighbourWater(Direction::Up, v.down_left))
            return p.up_dry;
        return p.up_joining;
    }
    if (hex.Land(v.up_left) && !beyond)
        return hex.NeighbourWater(v.up_left, v.down_right) ? p.up_on : p.up_dry;
    return p.up_on;
}

// The upper end of this side: the corner, the upper side's end or the Up side's end.
int UpperEndPiece(const WaterwayHex& hex, const SideView& v)
{
    const bool side = hex.Runs(v.up_left) && !hex.Lower(v.up_left);
    const bool up_open = !hex.Lower(Direction::Up);
    if (side && hex.HasWaterTowards(Direction::Up) && up_open)
        return CornerPiece(hex, v);
    if (side)
        return SideEndPiece(hex, v);
    if (hex.Runs(Direction::Up) && up_open)
        return UpEndPiece(hex, v);
    return kNoPiece;
}
} // namespace

int MapDraw::GroundRow3D(int level, int style)
{
    // Generated maps reach level 15 and stored maps go below 0: the rows past 13 hold
    // Marsh, Rough and Blocked, so the row stays on the levels' rows.
    int row = style != 0 ? level / 2 : level;
    return std::clamp(row, 0, Ground3D::kLevelRows - 1);
}

void MapDraw::PainterWalk(Canvas& dc, const HexRange& range)
{
    // Odd columns sit half a row higher, so in each row they lie behind the even ones.
    for (int r = range.row; r < range.row + range.rows; ++r)
        for (int parity : {1, 0})
            for (int c = range.column; c < range.column + range.columns; ++c)
                if (std::abs(c % 2) == parity)
                    DrawHex3D(dc, c, r);
}

void MapDraw::DrawHex3D(Canvas& dc, int column, int row)
{
    const int terrain = GetMap().Terrain(column, row);
    if (terrain == TerrainWater)
        DrawWater3D(dc, column, row);
    else
        DrawGround3D(dc, column, row);
    if (terrain != TerrainWater)
        DrawLinear3D(dc, Sheet3DTrails, column, row, HexsideTrail, HexsideRoad);
    DrawLinear3D(dc, Sheet3DRoads, column, row, HexsideRoad, HexsidePike);
    DrawLinear3D(dc, Sheet3DPikes, column, row, HexsidePike, -1);
    DrawLinear3D(dc, Sheet3DRail, column, row, HexsideRail, -1);
    DrawWaterways3D(dc, column, row, HexsideStream, HexsideCreek);
    DrawWaterways3D(dc, column, row, HexsideCreek, HexsideStream);
    DrawBridges3D(dc, column, row);
    if (terrain != TerrainField)
        DrawFeature3D(dc, column, row);
}

void MapDraw::DrawGround3D(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int cx = HexX(column, row);
    const int cy = HexY(column, row) + WaterLift();
    const int v = VariantOf(column, row, 6);
    const int w = Ground3D::kWidth, h = Ground3D::kHeight;
    switch (map.Terrain(column, row)) {
    case TerrainBlocked:
        DrawSprite(dc, Sheet3DGround, cx, cy, w, h, 0, Ground3D::kMisc * h);
        break;
    case TerrainMarsh:
        DrawSprite(dc, Sheet3DGround, cx, cy, w, h, v * w, Ground3D::kMarsh * h);
        break;
    case TerrainRough:
        DrawSprite(dc, Sheet3DGround, cx, cy, w, h, v * w, Ground3D::kRough * h);
        break;
    default:
        DrawSprite(dc, Sheet3DGround, cx, cy, w, h, v * w,
                   GroundRow3D(map.Level(column, row), map.ContourFlag()) * h);
        break;
    }
    if (map.Terrain(column, row) == TerrainField)
        DrawFeature3D(dc, column, row);
    DrawWalls3D(dc, column, row, HexsideStone, Walls3D::kStone);
    DrawWalls3D(dc, column, row, HexsideFence, Walls3D::kFence);
    DrawWalls3D(dc, column, row, HexsideEmbank, Walls3D::kEmbank);
    DrawCuts3D(dc, column, row);
}

void MapDraw::DrawWater3D(Canvas& dc, int column, int row)
{
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    DrawSprite(dc, Sheet3DWater, cx, cy + WaterLift(), 150, 93, VariantOf(column, row, 6) * 150, 0);
    const int hp = HalfColumnPitch();
    const int h = HalfRowPitch();
    const QPoint offsets[6] = {{0, -h / 2}, {hp / 2, -h / 4}, {hp / 2, h / 4},
                               {0, h / 2},  {-hp / 2, h / 4}, {-hp / 2, -h / 4}};
    DirectionSet trails = GetMap().SideSet(column, row, HexsideTrail);
    for (Direction d : k3DDirections)
        if (trails.Contains(d)) {
            const int i = DirectionIndex(d);
            DrawSprite(dc, Sheet3DFords, cx + offsets[i].x(), cy + offsets[i].y(), 60, 33, i * 60, 0);
        }
    DrawShores3D(dc, column, row);
}

void MapDraw::DrawShores3D(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    auto land = [&](Direction d) {
        HexCoor n;
        return map.Adjacent(d, column, row, n) && map.Terrain(n.column, n.row) != TerrainWater;
    };
    const bool up = land(Direction::Up), up_right = land(Direction::UpRight),
               down_right = land(Direction::DownRight), down = land(Direction::Down),
               down_left = land(Direction::DownLeft), up_left = land(Direction::UpLeft);
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    auto edge = [&](HexEdge3D id) {
        const SidePiece& piece = kEdges3D[id];
        DrawSprite(dc, Sheet3DHexEdges, cx + ZoomScale(piece.dx), cy + ZoomScale(piece.dy),
                   piece.source.width(), piece.source.height(), piece.source.x(), piece.source.y());
    };
    if (up) {
        edge(up_right ? Edge3DUpWithUpRight : Edge3DUpRightEnd);
        edge(up_left ? Edge3DUpWithUpLeft : Edge3DUpLeftEnd);
    } else {
        if (up_right)
            edge(Edge3DUpRightTop);
        if (up_left)
            edge(Edge3DUpLeftTop);
    }
    if (down_left)
        edge(up_left ? Edge3DWestCorner : Edge3DDownLeftHalf);
    if (down) {
        edge(down_left ? Edge3DDownWithDownLeft : Edge3DDownLeftEnd);
        if (!down_right) {
            edge(Edge3DDownRightEnd);
            return;
        }
        edge(Edge3DDownWithDownRight);
    } else {
        if (down_left)
            edge(Edge3DDownLeftBottom);
        if (!down_right)
            return;
        edge(Edge3DDownRightBottom);
    }
    edge(up_right ? Edge3DEastCorner : Edge3DDownRightHalf);
}

void MapDraw::DrawFeature3D(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int terrain = map.Terrain(column, row);
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    const int lift = WaterLift();
    if (const int t = RoadFittedTile(column, row); t >= 0) {
        if (terrain == TerrainTown) {
            DrawSprite(dc, Sheet3DFeatures, cx, cy - lift, 150, 140, (t % 6) * 150,
                       (Features3D::kTownFitted + t / 6) * 140);
        } else {
            const int base = terrain == TerrainForest ? Trees3D::kForestFitted : Trees3D::kOrchardFitted;
            DrawSprite(dc, Sheet3DTrees, cx, cy, 150, 94, (t % 6) * 150, (base + t / 6) * 94);
        }
        return;
    }
    const int v = VariantOf(column, row, 6);
    switch (terrain) {
    case TerrainForest:
        DrawSprite(dc, Sheet3DTrees, cx, cy - lift, 150, 94, v * 150, Trees3D::kForest * 94);
        break;
    case TerrainOrchard:
        DrawSprite(dc, Sheet3DTrees, cx, cy - lift, 150, 94, v * 150, Trees3D::kOrchard * 94);
        break;
    case TerrainTown:
        DrawSprite(dc, Sheet3DFeatures, cx, cy - lift, 150, 140, v * 150, Features3D::kTown * 140);
        break;
    case TerrainField:
        DrawSprite(dc, Sheet3DFeatures, cx, cy - lift, 150, 140, v * 150, Features3D::kField * 140);
        break;
    default:
        break;
    }
}

void MapDraw::DrawWalls3D(Canvas& dc, int column, int row, int kind, int sheet_row)
{
    const Map& map = GetMap();
    const DirectionSet set = map.SideSet(column, row, kind);
    if (set.Mask() == 0)
        return;
    const bool both_sides = kind != HexsideEmbank;
    const int level = map.Level(column, row);
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    const int hp = HalfColumnPitch();
    const int h = HalfRowPitch();
    struct Place {
        Direction side;
        QPoint at;
        int column;
        bool upper;
    };
    const Place places[6] = {
        {Direction::UpLeft, {cx - hp, cy - ZoomScale(19)}, 0, true},
        {Direction::Up, {cx, cy - h}, 1, true},
        {Direction::UpRight, {cx + hp, cy - ZoomScale(19)}, 2, true},
        {Direction::DownRight, {cx + hp, cy + ZoomScale(13)}, 0, false},
        {Direction::DownLeft, {cx - hp, cy + ZoomScale(13)}, 2, false},
        {Direction::Down, {cx, cy + h}, 1, false},
    };
    for (const Place& place : places) {
        if (!set.Contains(place.side))
            continue;
        HexCoor n;
        if (both_sides && map.Adjacent(place.side, column, row, n)) {
            // A wall between two hexes is drawn once: by the back hex, unless the front
            // one stands higher.
            const int other = map.Level(n.column, n.row);
            if (place.upper ? other > level : other >= level)
                continue;
        }
        DrawSprite(dc, Sheet3DBlocked, place.at.x(), place.at.y(), Walls3D::kWidth, Walls3D::kHeight,
                   place.column * Walls3D::kWidth, sheet_row * Walls3D::kHeight);
    }
}

void MapDraw::DrawCuts3D(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const Direction sides[3] = {Direction::DownLeft, Direction::Down, Direction::DownRight};
    const int level = map.Level(column, row);
    for (int i = 0; i < 3; ++i) {
        HexCoor n;
        if (!map.Adjacent(sides[i], column, row, n) ||
            !map.SideSet(n.column, n.row, HexsideCut).Contains(sides[i].Opposite()))
            continue;
        const int k = level - map.Level(n.column, n.row);
        if (k < 1)
            continue;
        const QRect source = DropSource(i, k);
        DrawSprite(dc, Sheet3DDrops, HexX(column, row) + ZoomScale(DropOffsetX(i)),
                   HexY(column, row) + ZoomScale(source.height() / 2), source.width(), source.height(),
                   source.x(), source.y());
    }
}

void MapDraw::DrawLinear3D(Canvas& dc, SheetId sheet, int column, int row, int kind, int other)
{
    const Map& map = GetMap();
    int mask = map.SideSet(column, row, kind).Mask();
    if (other >= 0 && kind < other && mask != 0)
        mask |= map.SideSet(column, row, other).Mask();
    const int place = MaskPlace(mask);
    if (place < 0)
        return;
    DrawSprite(dc, sheet, HexX(column, row), HexY(column, row), 124, 64, (place % 6) * 124, (place / 6) * 64);
}

// The waterway pieces of a hex for its kind (Stream or Creek; the other kind counts
// as water too), left side first, then the mirrored right side in reverse order.
void MapDraw::DrawWaterways3D(Canvas& dc, int column, int row, int kind, int other)
{
    const Map& map = GetMap();
    if (map.SideSet(column, row, kind).Mask() == 0)
        return;
    const SheetId sheet = kind == HexsideStream ? Sheet3DStreams : Sheet3DCreeks;
    const WaterwayHex hex(map, column, row, kind, other);
    auto draw = [&](int p) {
        if (p == kNoPiece)
            return;
        const WaterPiece& wp = kWaterPieceTable[std::size_t(p)];
        DrawSprite(dc, sheet, HexX(column, row) + ZoomScale(wp.dx), HexY(column, row) + ZoomScale(wp.dy), 60,
                   30, (wp.cell % 3) * 60, (wp.cell / 3) * 30);
    };
    const SideView left = ViewOf(false), right = ViewOf(true);
    draw(LowerSidePiece(hex, left));
    draw(LowEndPiece(hex, left));
    draw(UpperEndPiece(hex, left));
    draw(UpperEndPiece(hex, right));
    draw(LowEndPiece(hex, right));
    draw(LowerSidePiece(hex, right));
}

void MapDraw::DrawBridges3D(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int level = map.Level(column, row);
    struct Side {
        Direction d;
        int c;
        int dx;
        int dy;
    };
    const Side sides[3] = {
        {Direction::Up, 0, 0, -12}, {Direction::UpRight, 1, 31, -6}, {Direction::UpLeft, 2, -31, -6}};
    for (const Side& side : sides) {
        HexCoor n;
        if (map.Adjacent(side.d, column, row, n) && map.Level(n.column, n.row) < level)
            continue;
        auto through = [&](int kind) { return map.SideSet(column, row, kind).Contains(side.d); };
        int count = 0;
        if (through(HexsideStream) && through(HexsidePike))
            ++count;
        if (through(HexsideCreek)) {
            if (through(HexsideRoad) || through(HexsideTrail))
                ++count;
            if (through(HexsidePike))
                ++count;
        }
        for (int i = 0; i < count; ++i)
            DrawSprite(dc, Sheet3DBridges, HexX(column, row) + ZoomScale(side.dx),
                       HexY(column, row) + ZoomScale(side.dy), 71, 46, side.c * 71, 0);
    }
}

