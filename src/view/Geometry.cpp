/*
 * Converts between hex coordinates and map pixels for the current zoom, and builds the shapes the
 * view layers draw from them. Every placement starts at HexX and HexY, which read the zoom's row
 * of the metrics table and, at raised zooms, lift a hex by its map level; corners, prisms,
 * outlines and unit spots are offsets from that centre. PixelToHex inverts the flat formula and
 * then steps down the column for raised hexes, and VisibleHexes uses it to size a redraw. The
 * cursors are drawn without any map.
 */
#include "view/Geometry.h"

#include "model/Map.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace
{
// One row per zoom, fields in ZoomMetrics order; only the rows for zooms 3 and 4 have a nonzero
// lift.
constexpr ZoomMetrics kMetrics[Geometry::kZoomLevels] = {
    {13, 7, 15, 8, 4, 0},    {26, 13, 30, 15, 8, 0},   {52, 26, 60, 30, 16, 0},
    {55, 27, 32, 16, 18, 4}, {111, 55, 64, 32, 37, 8},
};

// A signed remainder: negative columns count as even unless the remainder is -1.
bool IsOdd(int column)
{
    return column % 2 != 0;
}
} // namespace

const ZoomMetrics& MetricsOf(int zoom)
{
    return zoom >= 0 && zoom < Geometry::kZoomLevels ? kMetrics[zoom] : kMetrics[1];
}

int TopMarginOf(int zoom)
{
    const ZoomMetrics& m = MetricsOf(zoom);
    // Zoom 1 gives 15; zoom 3 gives 16 + 32 = 48, leaving room above row 0 for the hexes HexY
    // lifts upwards.
    return Is3DZoom(zoom) ? m.half_row_pitch + m.row_pitch : m.half_row_pitch;
}

Geometry::Geometry(const Map& map, QWidget* parent) : XCScroller(parent), m_map(map)
{
    // The constructor installs each of the kMapCursors cursors under its own index.
    for (int i = 0; i < kMapCursors; ++i)
        SetCursor(i, MapCursor(i));
}

int Geometry::HexX(int column, int /*row*/) const
{
    // The row is ignored, so a whole column shares one x. At zoom 1 column 2 lies at 26 * 3 = 78.
    return ColumnPitch() * (column + 1);
}

int Geometry::HexY(int column, int row) const
{
    const ZoomMetrics& m = Metrics();
    // Even columns sit half a row pitch lower than odd ones. At zoom 1, with a top margin of 15,
    // hex (0, 1) lies at 15 + 30 + 30 = 75 and hex (1, 1) at 15 + 30 + 15 = 60.
    int y = TopMargin() + m.row_pitch * row + (IsOdd(column) ? m.half_row_pitch : m.row_pitch);
    // At zoom 4 a level-3 hex rises 8 * 3 = 24 pixels.
    if (m.lift != 0)
        y -= m.lift * m_map.Level(column, row);
    return y;
}

int Geometry::MapPixelWidth() const
{
    // The last centre lies at pitch * width, so one further pitch leaves the same margin on the
    // right as on the left.
    return ColumnPitch() * (m_map.Width() + 1);
}

int Geometry::MapPixelHeight() const
{
    return RowPitch() * (m_map.Height() + 1) + TopMargin();
}

int Geometry::CentringX() const
{
    // Only at zoom 0, and only when the viewport is wider than the map, is half the slack added.
    // The result is clamped at 0, so a wider map scrolls from its left edge.
    return m_zoom == 0 ? std::max(0, (viewport()->width() - MapPixelWidth()) / 2) : 0;
}

int Geometry::CentringY() const
{
    return m_zoom == 0 ? std::max(0, (viewport()->height() - MapPixelHeight()) / 2) : 0;
}

int Geometry::LabelX(double x) const
{
    // A fractional column of c + 0.5 lands on the column's centre. At zoom 1, x = 2.5 gives 13 +
    // 65 = 78, which is HexX(2).
    return HalfColumnPitch() + static_cast<int>(std::trunc(ColumnPitch() * x));
}

int Geometry::LabelY(double x, double y) const
{
    const ZoomMetrics& m = Metrics();
    int column = static_cast<int>(std::trunc(x));
    int row = static_cast<int>(std::trunc(y));
    // A y of row + 0.5 lands on the hex centre. At zoom 1, x = 0 and y = 1.5 give 15 + 15 + 45 =
    // 75, which is HexY(0, 1). The elevation is taken from the truncated cell.
    int label_y =
        TopMargin() + (IsOdd(column) ? 0 : m.half_row_pitch) + static_cast<int>(std::trunc(m.row_pitch * y));
    if (m.lift != 0)
        label_y -= m.lift * m_map.Level(column, row);
    return label_y;
}

HexCoor Geometry::PixelToHex(int px, int py) const
{
    const ZoomMetrics& m = Metrics();
    // Integer division truncates toward zero, so pixels left of the first half pitch still give
    // column 0. At zoom 1, px = 78 gives 65 / 26 = 2.
    int column = (px - m.half_column_pitch) / m.column_pitch;
    // With the row pitch twice the half row pitch, at zoom 1 the pixels 60 to 89 of an even column
    // all give (py - 30) / 30 = 1.
    int row = IsOdd(column) ? (py - TopMargin()) / m.row_pitch
                            : (py - TopMargin() - m.half_row_pitch) / m.row_pitch;
    // Off-map pixels snap to the nearest edge hex before the raised-hex search.
    column = std::clamp(column, 0, m_map.Width() - 1);
    row = std::clamp(row, 0, m_map.Height() - 1);
    // A raised hex further down the column can cover the pixel.
    while (row + 1 < m_map.Height() && py >= HexY(column, row + 1) - m.half_row_pitch)
        ++row;
    return HexCoor(column, row);
}

HexRange Geometry::VisibleHexes(int x, int y, int width, int height) const
{
    // Starts one hex up and to the left of the hex under the corner, because neighbouring hexes
    // can reach into the area.
    HexCoor first = PixelToHex(x, y);
    int c0 = first.column;
    int r0 = first.row;
    if (r0 > 0)
        --r0;
    if (c0 > 0)
        --c0;
    HexCoor last = PixelToHex(x + width, y + height);
    // The range runs two hexes past the hex under the far corner and is cut at the map edge. On a
    // 10-column map with c0 = 2 and a last column of 6, this gives 6 columns.
    int columns = std::min(last.column - c0 + 2, m_map.Width() - c0);
    int rows = std::min(last.row - r0 + 2, m_map.Height() - r0);
    // With contours on, one more hex is added on every side that the map allows.
    if (m_map.ContourFlag() != 0) {
        if (c0 > 0) {
            --c0;
            ++columns;
        }
        if (r0 > 0) {
            --r0;
            ++rows;
        }
        if (c0 + columns < m_map.Width())
            ++columns;
        if (r0 + rows < m_map.Height())
            ++rows;
    }
    return HexRange{c0, r0, columns, rows};
}

std::array<QPoint, 6> Geometry::Corners(int column, int row) const
{
    const ZoomMetrics& m = Metrics();
    int cx = HexX(column, row);
    int cy = HexY(column, row);
    int s = m.half_top_edge;
    int h = m.half_row_pitch;
    // e is the distance from the centre to the side points; at zoom 1, s = 8, h = 15 and e = 18.
    int e = m.column_pitch - m.half_top_edge;
    return {QPoint(cx - s, cy - h), QPoint(cx + s, cy - h), QPoint(cx + e, cy),
            QPoint(cx + s, cy + h), QPoint(cx - s, cy + h), QPoint(cx - e, cy)};
}

std::array<QPoint, 7> Geometry::HexPolygon(int column, int row) const
{
    std::array<QPoint, 6> c = Corners(column, row);
    // The first corner is repeated to close the polyline.
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[0]};
}

std::array<QPoint, 9> Geometry::HexPrism(int column, int row) const
{
    std::array<QPoint, 6> c = Corners(column, row);
    // The wall drops the right, bottom and left corners by twice the lift (16 pixels at zoom 4).
    // At flat zooms it is zero, so the prism collapses onto the hex.
    const QPoint wall(0, 2 * ElevationLift());
    return {c[0], c[1], c[2], c[2] + wall, c[3] + wall, c[4] + wall, c[5] + wall, c[5], c[0]};
}

bool Geometry::NeighbourLevel(Direction d, int column, int row, int& level) const
{
    HexCoor n;
    // When the neighbour is off the map, level is left unchanged.
    if (!m_map.Adjacent(d, column, row, n))
        return false;
    level = m_map.Level(n.column, n.row);
    return true;
}

HexOutlineLine Geometry::HexOutline(int column, int row) const
{
    const ZoomMetrics& m = Metrics();
    const bool raised = Is3D();
    // These are the per-level pull of the lower corners, larger at zoom 4.
    const int a = m_zoom == 4 ? 7 : 3;
    const int b = m_zoom == 4 ? 5 : 3;
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    const int s = m.half_top_edge;
    const int h = m.half_row_pitch;
    const int p = m.column_pitch;
    const int level = m_map.Level(column, row);

    auto is_edge = [&](Direction d) {
        int n = 0;
        // In 3D only a lower neighbour makes a contour; in 2D any difference in level does.
        return NeighbourLevel(d, column, row, n) && (n < level || (!raised && n != level));
    };
    // How many levels a neighbour lies above this hex (0 when absent or not higher).
    auto higher_by = [&](Direction d) {
        int n = 0;
        return raised && NeighbourLevel(d, column, row, n) && n > level ? n - level : 0;
    };
    auto lower = [&](Direction d) {
        int n = 0;
        return NeighbourLevel(d, column, row, n) && n < level;
    };
    // A higher Down neighbour pulls the bottom corners outward and upward. At zoom 4, with down =
    // 2, bl is shifted 14 left and 10 up.
    int down = higher_by(Direction::Down);
    QPoint bl(cx - s - a * down, cy + h - b * down);
    QPoint br(cx + s + a * down, cy + h - b * down);
    QPoint w(cx - p + s, cy);
    QPoint e(cx + p - s, cy);

    HexOutlineLine line;
    auto add = [&line](QPoint point) { line.points[line.count++] = point; };
    // This sets the flag of the segment that ends at the latest point, so it needs at least two
    // points.
    auto flag_last = [&line](bool flag) { line.flags[line.count - 2] = flag; };

    int dl = 0;
    // On the map edge the line starts at the bottom-left corner, with an unflagged segment up to
    // the left point.
    if (!NeighbourLevel(Direction::DownLeft, column, row, dl)) {
        add(bl);
        add(w);
        flag_last(false);
    } else if (int d = higher_by(Direction::DownLeft); d > 0) {
        add(QPoint(cx - p + s + a * d, cy - b * d));
    } else if (raised && lower(Direction::DownLeft)) {
        add(bl);
        add(w);
        flag_last(true);
    } else {
        add(w);
    }
    add(QPoint(cx - s, cy - h));
    flag_last(is_edge(Direction::UpLeft));
    add(QPoint(cx + s, cy - h));
    flag_last(is_edge(Direction::Up));
    // Computed once, because whichever right-hand branch runs, its first segment borders the
    // upper-right neighbour.
    bool up_right = is_edge(Direction::UpRight);
    int dr = 0;
    // This mirrors the left end. The line holds at most 2 + 2 + 2 = 6 points.
    if (!NeighbourLevel(Direction::DownRight, column, row, dr)) {
        add(e);
        flag_last(up_right);
        add(br);
        flag_last(false);
    } else if (int d = higher_by(Direction::DownRight); d > 0) {
        add(QPoint(cx + p - s - a * d, cy - b * d));
        flag_last(up_right);
    } else if (raised && lower(Direction::DownRight)) {
        add(e);
        flag_last(up_right);
        add(br);
        flag_last(true);
    } else {
        add(e);
        flag_last(up_right);
    }
    return line;
}

BottomSideLine Geometry::BottomSide(int column, int row) const
{
    const ZoomMetrics& m = Metrics();
    int cx = HexX(column, row);
    int cy = HexY(column, row);
    BottomSideLine side;
    side.from = QPoint(cx - m.half_top_edge, cy + m.half_row_pitch);
    side.to = QPoint(cx + m.half_top_edge, cy + m.half_row_pitch);
    int level = 0;
    bool has_down = NeighbourLevel(Direction::Down, column, row, level);
    // A side counts as a contour only when the Down neighbour exists and is lower.
    side.contour = has_down && level < m_map.Level(column, row);
    // The side is drawn on the map's bottom edge, or in 3D where it is a contour.
    side.draw = !has_down || (Is3D() && side.contour);
    return side;
}

std::array<QPoint, 6> Geometry::UnitSpots(int column, int row) const
{
    const bool large = m_zoom == 4;
    const int a = large ? 12 : 6;
    const int b = large ? 9 : 5;
    const int c = large ? 14 : 7;
    const int d = large ? 5 : 2;
    int cx = HexX(column, row);
    // The spots ring a point raised above the hex centre, running clockwise on screen from the
    // upper right.
    int cy = HexY(column, row) - a;
    return {QPoint(cx + d, cy - b), QPoint(cx + c, cy), QPoint(cx + d, cy + b),
            QPoint(cx - d, cy + b), QPoint(cx - c, cy), QPoint(cx - d, cy - b)};
}

std::array<QPoint, 6> Geometry::UnitSpotsTurned(int column, int row) const
{
    std::array<QPoint, 6> spots = UnitSpots(column, row);
    // Rotating left by one moves each spot to its clockwise neighbour's place.
    std::rotate(spots.begin(), spots.begin() + 1, spots.end());
    return spots;
}

std::array<QPoint, 6> Geometry::OuterUnitSpots(int column, int row) const
{
    // f doubles the push at zoom 4. Every spot moves down, and the side spots also move outward.
    const int f = m_zoom == 4 ? 2 : 1;
    std::array<QPoint, 6> spots = UnitSpots(column, row);
    spots[0] += QPoint(0, 7 * f);
    spots[1] += QPoint(12 * f, 6 * f);
    spots[2] += QPoint(12 * f, 6 * f);
    spots[3] += QPoint(0, 7 * f);
    spots[4] += QPoint(-12 * f, 6 * f);
    spots[5] += QPoint(-12 * f, 6 * f);
    return spots;
}

QCursor Geometry::MapCursor(int index)
{
    // Arm lengths of the small, standard and large crosshair.
    static constexpr int kArms[3] = {6, 10, 14};
    // Indices 0 to 2 give the three arm lengths; 3 to 5 repeat them with the sight circle.
    const int size = index % 3;
    const bool sight = index >= 3;
    // Drawn at twice the size and shown at ratio 2, so that HiDPI screens get sharp lines.
    constexpr int kScale = 2;
    QPixmap pixmap(32 * kScale, 32 * kScale);
    // A transparent fill leaves only the drawn lines visible.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.scale(kScale, kScale);
        const QPointF centre(15.5, 15.5);
        const int arm = kArms[size];
        auto draw = [&](const QColor& colour, qreal width) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() - 2, centre.y()));
            painter.drawLine(QPointF(centre.x() + 2, centre.y()), QPointF(centre.x() + arm, centre.y()));
            painter.drawLine(QPointF(centre.x(), centre.y() - arm), QPointF(centre.x(), centre.y() - 2));
            painter.drawLine(QPointF(centre.x(), centre.y() + 2), QPointF(centre.x(), centre.y() + arm));
            if (sight)
                painter.drawEllipse(centre, arm - 2.5, arm - 2.5);
        };
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A wide white pass under a thin black one gives black lines with a white rim.
        draw(QColor(255, 255, 255), 2.5);
        draw(QColor(0, 0, 0), 1.0);
    }
    pixmap.setDevicePixelRatio(kScale);
    // The hot spot is given in logical pixels, because the device pixel ratio is 2.
    return QCursor(pixmap, 15, 15);
}
