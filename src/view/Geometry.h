#pragma once

#include "model/Direction.h"
#include "platform/Scroller.h"

#include <QPoint>

#include <array>

class Map;

// The sizes of a hex at one zoom level, in pixels. The half values are part of the
// table, not computed: zoom 0 has a half row pitch of 8 for a row pitch of 15.
struct ZoomMetrics {
    int column_pitch; // P
    int half_column_pitch;
    int row_pitch; // H
    int half_row_pitch;
    int half_top_edge; // s
    int lift;          // k, pixels per elevation level (3D only)
};

// Zooms 0 to 2 are flat, 3 and 4 raised; any other value reads as zoom 1.
const ZoomMetrics& MetricsOf(int zoom);
inline bool Is3DZoom(int zoom)
{
    return zoom == 3 || zoom == 4;
}
// Half a row pitch in 2D, half a row pitch plus a whole one in 3D.
int TopMarginOf(int zoom);

// A range of hexes: first column and row, and how many of each.
struct HexRange {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
    bool operator==(const HexRange&) const = default;
};

// The polyline along a hex's upper sides (and its lower ones where they show), with
// one flag per segment telling whether the segment is a contour.
struct HexOutlineLine {
    std::array<QPoint, 7> points{};
    std::array<bool, 6> flags{};
    int count = 0;
};

struct BottomSideLine {
    QPoint from;
    QPoint to;
    bool contour = false;
    bool draw = false;
};

// The first layer of the map view: for the current zoom it turns hexes into map
// pixels and map pixels into hexes, taking elevation into account in 3D. Map pixels
// count from the top-left corner of the whole drawn map. Every layer above places
// what it draws through these operations.
class Geometry : public XCScroller
{
  public:
    static constexpr int kZoomLevels = 5;
    static constexpr int kMapCursors = 6;

    explicit Geometry(const Map& map, QWidget* parent = nullptr);

    const Map& GetMap() const { return m_map; }
    int Zoom() const { return m_zoom; }

    int ColumnPitch() const { return Metrics().column_pitch; }
    int HalfColumnPitch() const { return Metrics().half_column_pitch; }
    int RowPitch() const { return Metrics().row_pitch; }
    int HalfRowPitch() const { return Metrics().half_row_pitch; }
    int HalfTopEdge() const { return Metrics().half_top_edge; }
    int ElevationLift() const { return Metrics().lift; }
    int TopMargin() const { return TopMarginOf(m_zoom); }
    bool Is3D() const { return Is3DZoom(m_zoom); }

    int HexX(int column, int row) const;
    int HexY(int column, int row) const;
    QPoint HexCentre(int column, int row) const { return QPoint(HexX(column, row), HexY(column, row)); }
    int MapPixelWidth() const;
    int MapPixelHeight() const;
    // The map pixel at the client's top-left corner. At the 25 % zoom a map smaller
    // than the view stands in its middle, with the black border all round.
    int ScrollPixelX() const { return ColumnPitch() * XPos() - CentringX(); }
    int ScrollPixelY() const { return RowPitch() * YPos() - CentringY(); }
    int CentringX() const;
    int CentringY() const;
    int LabelX(double x) const;
    int LabelY(double x, double y) const;

    HexCoor PixelToHex(int px, int py) const;
    HexRange VisibleHexes(int x, int y, int width, int height) const;

    std::array<QPoint, 7> HexPolygon(int column, int row) const;
    std::array<QPoint, 9> HexPrism(int column, int row) const;
    HexOutlineLine HexOutline(int column, int row) const;
    BottomSideLine BottomSide(int column, int row) const;
    std::array<QPoint, 6> UnitSpots(int column, int row) const;
    std::array<QPoint, 6> UnitSpotsTurned(int column, int row) const;
    std::array<QPoint, 6> OuterUnitSpots(int column, int row) const;

    // The six map cursors, drawn in code: crosshairs small, standard and large, then
    // the same inside a sight circle. 32 by 32 with the hot spot at (15, 15).
    static QCursor MapCursor(int index);

  protected:
    const ZoomMetrics& Metrics() const { return MetricsOf(m_zoom); }
    // Changes the zoom only; the view layer above scrolls and redraws.
    void StoreZoom(int zoom) { m_zoom = zoom; }
    // Top-left, top-right, right, bottom-right, bottom-left and left corner.
    std::array<QPoint, 6> Corners(int column, int row) const;
    // The neighbour's level when it lies on the map.
    bool NeighbourLevel(Direction d, int column, int row, int& level) const;

  private:
    const Map& m_map;
    int m_zoom = 1;
};
