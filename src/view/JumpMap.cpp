/*
 * Draws the jump map, a small picture of the whole map, and the view frame on top of it.
 * BuildOverview fills the picture in kBlock-sized blocks, each showing the middle of a 25 %
 * terrain cell and, where there is one, a feature cell for the hex under that block, then draws
 * roads and waterways as single-pixel lines over them. The image is kept and rebuilt only when the
 * requested size changes or FreeJumpBitmap drops it. DrawJumpView shows the image, then maps the
 * visible map rectangle and the current hex through ToOverview to frame them.
 */
#include "view/JumpMap.h"

#include "model/Hex.h"
#include "model/Map.h"

#include <QPainter>

#include <algorithm>
#include <string>

namespace
{
// The 25 % files of the two sheets the picture is drawn from.
constexpr int kQuarterScale = 0;
// Middle of a 25 % cell (18 x 15).
constexpr int kCellWidth = 18;
constexpr int kCellHeight = 15;
constexpr int kMiddleX = 9;
// These are half the cell width and height, with the height rounded down.
constexpr int kMiddleY = 7;

const std::string& QuarterName(SheetId sheet)
{
    // The names are built once, on the first call.
    static const std::string names[] = {
        std::string(LayoutOf(Sheet2DFeatures).stem) + kScaleSuffix[kQuarterScale],
        std::string(LayoutOf(Sheet2DGround).stem) + kScaleSuffix[kQuarterScale]};
    // Any sheet other than Sheet2DGround takes the features name.
    return names[sheet == Sheet2DGround ? 1 : 0];
}

struct LineKind {
    int kind;
    QColor colour;
};
// Roads and railways join hex points; waterways follow the hexsides.
const LineKind kRoads[] = {{HexsideTrail, QColor(128, 128, 128)},
                           {HexsideRoad, QColor(206, 148, 90)},
                           {HexsidePike, QColor(0, 0, 0)},
                           {HexsideRail, QColor(192, 192, 192)}};
const LineKind kWaters[] = {{HexsideStream, QColor(66, 173, 206)}, {HexsideCreek, QColor(0, 107, 148)}};

const QColor kFrameColour(255, 51, 0);
const QColor kCurrentColour(255, 0, 0);
} // namespace

JumpMap::JumpMap(const Map& map, QWidget* parent) : MapDraw(map, parent) {}

JumpMap::~JumpMap() = default;

void JumpMap::FreeJumpBitmap()
{
    m_overview = QImage();
}

HexCoor JumpMap::OverviewBlockHex(int px, int py, int w, int h, int columns, int rows)
{
    // Columns are spread evenly over the width. With w = 200 and 50 columns, px = 44 gives 11.
    const int column = std::clamp(columns * px / w, 0, columns - 1);
    // Odd columns sample half a block lower; OverviewBlockOrigin instead draws even columns half a
    // block lower, so the two kinds of column stay offset as in HexY.
    const int d = column % 2 != 0 ? kBlock / 2 : 0;
    // (py + 2) reaches the map's height at the bottom block of an odd column when
    // h mod 4 is 1 or 2: that block shows the last row.
    const int row = std::clamp(rows * (py + d) / h, 0, rows - 1);
    return HexCoor(column, row);
}

QPoint JumpMap::OverviewBlockOrigin(int px, int py, int column)
{
    return QPoint(px, py + (column % 2 == 0 ? kBlock / 2 : 0));
}

QPoint JumpMap::OverviewPoint(int column, int row, int w, int h, int columns, int rows)
{
    // The point is the middle of the column's share of the width. With w = 200 and 50 columns,
    // column 3 gives (600 + 100) / 50 = 14.
    const int x = (column * w + w / 2) / columns;
    // Odd columns use the middle of the row's band and even ones its lower edge. With h = 150 and
    // 30 rows, row 2 gives 12 in an odd column and 15 in an even one.
    const int y = column % 2 != 0 ? (row * h + h / 2) / rows : ((row + 1) * h) / rows;
    return QPoint(x, y);
}

QPoint JumpMap::ToOverview(QPoint map_pixel, int w, int h) const
{
    // Clamping to 1 keeps an empty map from dividing by zero.
    const int width = std::max(1, MapPixelWidth());
    const int height = std::max(1, MapPixelHeight());
    // This scales proportionally: with a map 1000 pixels wide and w = 200, x = 500 becomes 100.
    return QPoint(map_pixel.x() * w / width, map_pixel.y() * h / height);
}

void JumpMap::DrawOverviewTile(Canvas& dc, int column, int row, const QRect& rect) const
{
    const Map& map = GetMap();
    const int terrain = map.Terrain(column, row);
    const int v = VariantOf(column, row, 6);
    SheetId sheet = Sheet2DGround;
    QPoint source;
    if (terrain == TerrainBlocked) {
        sheet = Sheet2DFeatures;
        // Blocked hexes all use the first cell of the misc row.
        source = QPoint(kMiddleX, Features::kMisc * kCellHeight + kMiddleY);
    } else if (terrain == TerrainWater) {
        sheet = Sheet2DFeatures;
        source = QPoint(v * kCellWidth + kMiddleX, Features::kWater * kCellHeight + kMiddleY);
    } else {
        // Levels outside the sheet's rows take the nearest, as the 2D terrain does.
        const int shade = std::clamp(ElevationShade(column, row), 0, Palette::kGroundShades - 1);
        // The source is a cell's middle, and the copy takes the target's size from there, so a
        // block shows the centre of its cell.
        source = QPoint(v * kCellWidth + kMiddleX, shade * kCellHeight + kMiddleY);
    }
    const XCBitmap* bitmap = Bitmap(sheet, kQuarterScale);
    // Without the bitmap, the block keeps the black fill.
    if (bitmap == nullptr || bitmap->IsEmpty())
        return;
    dc.Cell(QuarterName(sheet).c_str(), *bitmap, QRect(source, rect.size()), rect);
}

void JumpMap::DrawOverviewFeature(Canvas& dc, int column, int row, const QRect& rect, int second_height) const
{
    int feature_row = -1;
    QRect target = rect;
    switch (GetMap().Terrain(column, row)) {
    case TerrainForest:
        feature_row = Features::kForest;
        break;
    case TerrainOrchard:
        feature_row = Features::kOrchard;
        // Orchards keep the 3-pixel width but take second_height, which BuildOverview passes as
        // kBlock; other features stay 3 by 2.
        target.setHeight(second_height);
        break;
    case TerrainRough:
        feature_row = Features::kRough;
        break;
    case TerrainMarsh:
        feature_row = Features::kMarsh;
        break;
    case TerrainField:
        feature_row = Features::kField;
        break;
    case TerrainTown:
        feature_row = Features::kTown;
        break;
    default:
        return;
    }
    const XCBitmap* bitmap = Bitmap(Sheet2DFeatures, kQuarterScale);
    if (bitmap == nullptr || bitmap->IsEmpty())
        return;
    const QPoint source(VariantOf(column, row, 6) * kCellWidth + kMiddleX,
                        feature_row * kCellHeight + kMiddleY);
    dc.Cell(QuarterName(Sheet2DFeatures).c_str(), *bitmap, QRect(source, target.size()), target);
}

void JumpMap::BuildOverview(int w, int h)
{
    ++m_builds;
    m_overview = QImage(w, h, QImage::Format_RGB32);
    // The black fill shows wherever no cell is drawn.
    m_overview.fill(Qt::black);
    const Map& map = GetMap();
    const int columns = map.Width();
    const int rows = map.Height();
    // The black image is still kept, so DrawJumpMap finds one of the right size and does not
    // rebuild on every call.
    if (columns <= 0 || rows <= 0)
        return;
    QPainter painter(&m_overview);
    PainterCanvas dc(painter);
    for (int px = 0; px < w; px += kBlock) {
        for (int py = 0; py < h; py += kBlock) {
            const HexCoor hex = OverviewBlockHex(px, py, w, h, columns, rows);
            const QPoint at = OverviewBlockOrigin(px, py, hex.column);
            DrawOverviewTile(dc, hex.column, hex.row, QRect(at, QSize(kBlock, kBlock)));
            DrawOverviewFeature(dc, hex.column, hex.row, QRect(at, QSize(3, 2)), kBlock);
        }
    }
    // Lines go on after every block, so no tile covers them.
    DrawOverviewLines(dc, w, h);
}

void JumpMap::DrawOverviewLines(Canvas& dc, int w, int h) const
{
    const Map& map = GetMap();
    const int columns = map.Width();
    const int rows = map.Height();
    auto line = [&dc](QPoint from, QPoint to, const QPen& pen) {
        const QPoint points[2] = {from, to};
        dc.Polyline(points, 2, pen);
    };
    for (const LineKind& road : kRoads) {
        const QPen pen(road.colour, 1);
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                const DirectionSet sides = map.SideSet(c, r, road.kind);
                if (sides.IsEmpty())
                    continue;
                const QPoint from = OverviewPoint(c, r, w, h, columns, rows);
                // Only these three directions are followed from each hex, so a link is drawn once
                // per hex that records it in one of them.
                for (Direction d : {Direction::Up, Direction::UpRight, Direction::DownRight}) {
                    HexCoor n;
                    if (sides.Contains(d) && map.Adjacent(d, c, r, n))
                        line(from, OverviewPoint(n.column, n.row, w, h, columns, rows), pen);
                }
            }
    }
    // This is half a row's height in the picture: 150 / 60 = 2 for h = 150 and 30 rows.
    const int d = h / (2 * rows);
    for (const LineKind& water : kWaters) {
        const QPen pen(water.colour, 1);
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                const DirectionSet sides = map.SideSet(c, r, water.kind);
                if (sides.IsEmpty())
                    continue;
                const QPoint at = OverviewPoint(c, r, w, h, columns, rows);
                HexCoor n;
                // A waterway hexside becomes a short slant from half a row above the hex point to
                // the neighbour's x at this hex's height.
                if (sides.Contains(Direction::UpRight) && map.Adjacent(Direction::UpRight, c, r, n))
                    line(QPoint(at.x(), at.y() - d),
                         QPoint(OverviewPoint(n.column, n.row, w, h, columns, rows).x(), at.y()), pen);
                if (sides.Contains(Direction::DownRight) && map.Adjacent(Direction::DownRight, c, r, n))
                    line(QPoint(at.x(), at.y() + d),
                         QPoint(OverviewPoint(n.column, n.row, w, h, columns, rows).x(), at.y()), pen);
            }
    }
}

void JumpMap::DrawJumpMap(Canvas& dc, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    // The cache is reused as long as the size matches.
    if (m_overview.isNull() || m_overview.size() != QSize(w, h))
        BuildOverview(w, h);
    dc.Picture("overview", m_overview, m_overview.rect(), QPoint(0, 0));
}

void JumpMap::DrawJumpView(Canvas& dc, int w, int h)
{
    DrawJumpMap(dc, w, h);
    if (w <= 0 || h <= 0 || GetMap().Width() <= 0 || GetMap().Height() <= 0)
        return;
    const QRect visible = VisibleMapRect();
    const QPoint top_left = ToOverview(visible.topLeft(), w, h);
    // x + width is used rather than QRect::right(), which is one pixel less, so the frame spans
    // the whole visible rectangle.
    const QPoint bottom_right =
        ToOverview(QPoint(visible.x() + visible.width(), visible.y() + visible.height()), w, h);
    const QPoint frame[5] = {top_left, QPoint(bottom_right.x(), top_left.y()), bottom_right,
                             QPoint(top_left.x(), bottom_right.y()), top_left};
    dc.Polyline(frame, 5, QPen(kFrameColour, 3));
    const HexCoor current = CurrentHex();
    const QPoint centre = ToOverview(HexCentre(current.column, current.row), w, h);
    // The current hex is marked with a 6 by 6 box around its centre.
    const QPoint box[5] = {centre + QPoint(-3, -3), centre + QPoint(3, -3), centre + QPoint(3, 3),
                           centre + QPoint(-3, 3), centre + QPoint(-3, -3)};
    dc.Polyline(box, 5, QPen(kCurrentColour, 2));
}
