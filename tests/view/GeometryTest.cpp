/*
 * Checks the hex arithmetic of Geometry on bare maps, with no drawing involved. Tests cover the
 * per-zoom metric table, the map cursors, hex centres for odd, negative and raised hexes, and
 * clamped pixel-to-hex lookup. They also cover visible ranges that widen on contoured maps,
 * hexagon, prism and unit-spot points, and 2D and 3D outlines. TestGeometry exposes StoreZoom so
 * one object can switch zoom in the middle of a test. Maps are changed after the Geometry is
 * built, and later results reflect the new levels and flags.
 */
#include "view/Geometry.h"
#include "model/Map.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Geometry at any zoom, 3D included: the arithmetic does not depend on the view.
class TestGeometry : public Geometry
{
  public:
    // The default zoom of 1 is what Zoom() reports at the end of MetricTableAndMargins.
    explicit TestGeometry(const Map& map, int zoom = 1) : Geometry(map) { StoreZoom(zoom); }
    using Geometry::StoreZoom;
};

// Copies n points from the start of a point array so whole outlines compare as vectors; n must not
// exceed the array's size.
std::vector<QPoint> Points(const QPoint* p, int n)
{
    return std::vector<QPoint>(p, p + n);
}

TEST(Geometry, MetricTableAndMargins)
{
    Map map(10, 10);
    struct Row {
        int zoom, p, half_p, h, half_h, s, k, top;
    };
    // Zooms 7 and -1 give exactly zoom 1's row, so out-of-range zooms fall back to it. The halves
    // are table values, not one rounding rule: 13 gives 7, but 55 gives 27. Elevation lift is 0 at
    // zooms 0 to 2, which is why 2D ignores level.
    for (Row row :
         {Row{0, 13, 7, 15, 8, 4, 0, 8}, Row{1, 26, 13, 30, 15, 8, 0, 15}, Row{2, 52, 26, 60, 30, 16, 0, 30},
          Row{3, 55, 27, 32, 16, 18, 4, 48}, Row{4, 111, 55, 64, 32, 37, 8, 96},
          Row{7, 26, 13, 30, 15, 8, 0, 15}, Row{-1, 26, 13, 30, 15, 8, 0, 15}}) {
        TestGeometry g(map, row.zoom);
        SCOPED_TRACE(row.zoom);
        EXPECT_EQ(g.ColumnPitch(), row.p);
        EXPECT_EQ(g.HalfColumnPitch(), row.half_p);
        EXPECT_EQ(g.RowPitch(), row.h);
        EXPECT_EQ(g.HalfRowPitch(), row.half_h);
        EXPECT_EQ(g.HalfTopEdge(), row.s);
        EXPECT_EQ(g.ElevationLift(), row.k);
        EXPECT_EQ(g.TopMargin(), row.top);
    }
    EXPECT_EQ(TestGeometry(map).Zoom(), 1);
}

TEST(Geometry, SixMapCursorsAtTwiceTheResolution)
{
    // Every cursor is a 64x64 pixmap at device ratio 2.0 with the hot spot at (15,15).
    for (int i = 0; i < Geometry::kMapCursors; ++i) {
        QCursor cursor = Geometry::MapCursor(i);
        EXPECT_EQ(cursor.hotSpot(), QPoint(15, 15));
        EXPECT_EQ(cursor.pixmap().size(), QSize(64, 64));
        EXPECT_EQ(cursor.pixmap().devicePixelRatio(), 2.0);
    }
    // The larger crosshairs reach further; the sights add a ring off the arms.
    auto painted = [](int index) {
        // Counts non-transparent pixels. Only their order across cursors is checked, not exact
        // counts.
        QImage image = Geometry::MapCursor(index).pixmap().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) != 0;
        return n;
    };
    EXPECT_LT(painted(0), painted(1));
    EXPECT_LT(painted(1), painted(2));
    EXPECT_LT(painted(1), painted(4));
}

TEST(Geometry, HexCentresOddAndNegativeColumnsAndElevation)
{
    Map map(10, 10);
    map.SetLevel(3, 2, 5);
    TestGeometry g(map, 0);
    // Zoom 0: odd columns half a row higher by the table's 8, not 7.5.
    EXPECT_EQ(g.HexX(0, 0), 13);
    EXPECT_EQ(g.HexY(0, 0), 8 + 15);
    EXPECT_EQ(g.HexY(1, 0), 8 + 8);
    EXPECT_EQ(g.HexY(3, 2), 8 + 30 + 8); // 2D ignores the level
    EXPECT_EQ(g.HexX(-1, 0), 0);
    EXPECT_EQ(g.HexY(-1, 0), 8 + 8); // remainder -1: odd
    EXPECT_EQ(g.HexY(-2, 1), 8 + 15 + 15);
    g.StoreZoom(4);
    // Zoom 4: margin 96, plus two rows of 64, plus the odd column's half row of 32, minus level 5
    // times lift 8, which is 40.
    EXPECT_EQ(g.HexY(3, 2), 96 + 128 + 32 - 40);
    EXPECT_EQ(g.HexY(2, 2), 96 + 128 + 64);
    // Ten columns take eleven pitches of width, and ten rows take eleven row pitches plus the top
    // margin.
    EXPECT_EQ(g.MapPixelWidth(), 111 * 11);
    EXPECT_EQ(g.MapPixelHeight(), 64 * 11 + 96);
    g.StoreZoom(1);
    // 2.5 column pitches of 26 give 65 on top of the half pitch of 13. A row of 1.5 adds 45, and
    // column 2.5 adds another 15 that column 3.0 does not.
    EXPECT_EQ(g.LabelX(2.5), 13 + 65);
    EXPECT_EQ(g.LabelY(2.5, 1.5), 15 + 15 + 45);
    EXPECT_EQ(g.LabelY(3.0, 1.0), 15 + 0 + 30);
}

TEST(Geometry, PixelToHexEdgeCases)
{
    Map map(10, 8);
    TestGeometry g(map, 1);
    // Out-of-map pixels clamp to the first or last column and row instead of failing.
    EXPECT_EQ(g.PixelToHex(5, 100).column, 0); // left of half a column pitch
    EXPECT_EQ(g.PixelToHex(100, 5000).row, 7); // below the map
    EXPECT_EQ(g.PixelToHex(100, -50).row, 0);  // above it
    EXPECT_EQ(g.PixelToHex(9000, 100).column, 9);
    // In 2D the hex whose hexagon box holds the pixel.
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(g.PixelToHex(g.HexX(c, r), g.HexY(c, r)), HexCoor(c, r)) << c << "," << r;
    // In 3D a raised hex further down the column covers the pixel of the one above.
    map.SetLevel(2, 4, 6);
    g.StoreZoom(4);
    // Zoom 4 lifts hex (2,4) by 6 times 8, 48 pixels. A point 10 above its centre still maps to it
    // even though it lies within the 32-pixel half row of (2,3)'s centre.
    QPoint raised(g.HexX(2, 4), g.HexY(2, 4) - 10);
    EXPECT_EQ(g.PixelToHex(raised.x(), raised.y()), HexCoor(2, 4));
    EXPECT_LT(raised.y(), g.HexY(2, 3) + 32);
}

TEST(Geometry, VisibleHexesEndAtTheMapAndWidenOnStyledMaps)
{
    Map map(20, 15);
    TestGeometry g(map, 1);
    // The range is column, row, columns, rows; a 100x100 window at the origin at zoom 1 covers 5
    // columns and 4 rows.
    EXPECT_EQ(g.VisibleHexes(0, 0, 100, 100), (HexRange{0, 0, 5, 4}));
    EXPECT_EQ(g.VisibleHexes(200, 150, 100, 100), (HexRange{6, 3, 7, 6}));
    HexRange edge = g.VisibleHexes(400, 300, 2000, 2000);
    EXPECT_EQ(edge.column + edge.columns, 20);
    EXPECT_EQ(edge.row + edge.rows, 15);
    map.SetContourFlag(1);
    // The contour flag adds one hex on each side: {6,3,7,6} becomes {5,2,9,8}. At the origin the
    // start is clamped to 0, so only the far side grows, and the range still ends at the map.
    EXPECT_EQ(g.VisibleHexes(200, 150, 100, 100), (HexRange{5, 2, 9, 8}));
    HexRange styled = g.VisibleHexes(400, 300, 2000, 2000);
    EXPECT_EQ(styled.column + styled.columns, 20);
    EXPECT_EQ(styled.row + styled.rows, 15);
    EXPECT_EQ(g.VisibleHexes(0, 0, 100, 100), (HexRange{0, 0, 6, 5}));
}

TEST(Geometry, PolygonPrismAndSpots)
{
    Map map(6, 6);
    TestGeometry g(map, 3);
    map.SetLevel(1, 1, 2);
    // Zoom 3: margin 48, plus a row of 32, plus the odd column's 16, minus level 2 times lift 4.
    // cx is 110, two column pitches of 55.
    int cx = 110, cy = 48 + 32 + 16 - 8;
    ASSERT_EQ(g.HexX(1, 1), cx);
    ASSERT_EQ(g.HexY(1, 1), cy);
    auto polygon = g.HexPolygon(1, 1);
    // Seven points with the first repeated closes the hexagon: half top edge 18, half width 37 and
    // half row 16.
    EXPECT_EQ(Points(polygon.data(), 7), (std::vector<QPoint>{{cx - 18, cy - 16},
                                                              {cx + 18, cy - 16},
                                                              {cx + 37, cy},
                                                              {cx + 18, cy + 16},
                                                              {cx - 18, cy + 16},
                                                              {cx - 37, cy},
                                                              {cx - 18, cy - 16}}));
    auto prism = g.HexPrism(1, 1);
    // The prism adds the lift drop of 8 below the right, front and left corners, giving nine
    // points, closed.
    EXPECT_EQ(Points(prism.data(), 9), (std::vector<QPoint>{{cx - 18, cy - 16},
                                                            {cx + 18, cy - 16},
                                                            {cx + 37, cy},
                                                            {cx + 37, cy + 8},
                                                            {cx + 18, cy + 24},
                                                            {cx - 18, cy + 24},
                                                            {cx - 37, cy + 8},
                                                            {cx - 37, cy},
                                                            {cx - 18, cy - 16}}));
    auto spots = g.UnitSpots(1, 1);
    // Zoom 3 unit spots sit on a base 6 above the centre. At zoom 4 that base is 12 above, and the
    // spots spread wider.
    int by = cy - 6;
    EXPECT_EQ(Points(spots.data(), 6), (std::vector<QPoint>{{cx + 2, by - 5},
                                                            {cx + 7, by},
                                                            {cx + 2, by + 5},
                                                            {cx - 2, by + 5},
                                                            {cx - 7, by},
                                                            {cx - 2, by - 5}}));
    auto turned = g.UnitSpotsTurned(1, 1);
    // The turned set is the plain set shifted by one place.
    EXPECT_EQ(turned[0], spots[1]);
    EXPECT_EQ(turned[5], spots[0]);
    auto outer = g.OuterUnitSpots(1, 1);
    EXPECT_EQ(outer[0], spots[0] + QPoint(0, 7));
    EXPECT_EQ(outer[1], spots[1] + QPoint(12, 6));
    EXPECT_EQ(outer[4], spots[4] + QPoint(-12, 6));
    g.StoreZoom(4);
    cx = g.HexX(1, 1);
    by = g.HexY(1, 1) - 12;
    EXPECT_EQ(g.UnitSpots(1, 1)[1], QPoint(cx + 14, by));
    EXPECT_EQ(g.UnitSpots(1, 1)[0], QPoint(cx + 5, by - 9));
    EXPECT_EQ(g.OuterUnitSpots(1, 1)[2], QPoint(cx + 5 + 24, by + 9 + 12));
}

TEST(Geometry, OutlineIn2DDrawsEachInnerSideOnce)
{
    Map map(3, 3);
    map.SetLevel(1, 1, 2);
    TestGeometry g(map, 1);
    int cx = g.HexX(1, 1), cy = g.HexY(1, 1);
    HexOutlineLine inner = g.HexOutline(1, 1);
    // In 2D an inner hex outlines only its three upper sides, which is four points, so every
    // shared side is drawn once.
    ASSERT_EQ(inner.count, 4);
    EXPECT_EQ(Points(inner.points.data(), 4),
              (std::vector<QPoint>{{cx - 18, cy}, {cx - 8, cy - 15}, {cx + 8, cy - 15}, {cx + 18, cy}}));
    // Every upper neighbour differs in level: all three sides are contours.
    EXPECT_TRUE(inner.flags[0] && inner.flags[1] && inner.flags[2]);
    // The lower-left hex of the corner: no Down-Left and no Down neighbour.
    HexOutlineLine corner = g.HexOutline(0, 2);
    ASSERT_EQ(corner.count, 6);
    // The corner hex starts at its lower-left corner and ends at its lower-right, so six points.
    // Flags 0 and 4 are false where no neighbour exists.
    EXPECT_EQ(corner.points[0], QPoint(g.HexX(0, 2) - 8, g.HexY(0, 2) + 15));
    EXPECT_EQ(corner.points[5], QPoint(g.HexX(0, 2) + 8, g.HexY(0, 2) + 15));
    EXPECT_FALSE(corner.flags[0]);
    EXPECT_FALSE(corner.flags[4]);
    BottomSideLine bottom = g.BottomSide(0, 2);
    // With no Down neighbour the hex draws its own bottom, and no contour is shown there.
    EXPECT_TRUE(bottom.draw);
    EXPECT_FALSE(bottom.contour);
    // A side with a Down neighbour is that neighbour's Up side.
    EXPECT_FALSE(g.BottomSide(1, 1).draw);
    EXPECT_TRUE(g.BottomSide(1, 1).contour);
    // The right edge: a last point at the bottom-right corner, flag 0.
    HexOutlineLine right = g.HexOutline(2, 0);
    EXPECT_EQ(right.count, 5);
    EXPECT_FALSE(right.flags[3]);
}

TEST(Geometry, OutlineIn3DStopsAtHigherFrontNeighbours)
{
    Map map(3, 4);
    TestGeometry g(map, 4);
    map.SetLevel(1, 1, 1);
    map.SetLevel(0, 1, 3); // Down-Left of the odd column's (1, 1), two higher
    map.SetLevel(1, 2, 2); // Down, one higher
    map.SetLevel(2, 1, 0); // Down-Right, lower
    int cx = g.HexX(1, 1), cy = g.HexY(1, 1);
    HexOutlineLine line = g.HexOutline(1, 1);
    // In 3D the outline starts and ends short where a front neighbour stands higher, so it has
    // five points, not six or seven.
    ASSERT_EQ(line.count, 5);
    EXPECT_EQ(Points(line.points.data(), 5), (std::vector<QPoint>{{cx - 74 + 14, cy - 10},
                                                                  {cx - 37, cy - 32},
                                                                  {cx + 37, cy - 32},
                                                                  {cx + 74, cy},
                                                                  {cx + 37 + 7, cy + 32 - 5}}));
    // Up-Left (0, 1) and Up (1, 0) lie lower; Up-Right (2, 1) likewise; then the lower front side.
    EXPECT_EQ(std::vector<bool>(line.flags.begin(), line.flags.begin() + 4),
              (std::vector<bool>{true, true, true, true}));
    // Once the Down neighbour is lowered to 0, hex (1,1) draws its bottom side itself, as a
    // contour.
    map.SetLevel(1, 2, 0);
    BottomSideLine bottom = g.BottomSide(1, 1);
    EXPECT_TRUE(bottom.draw);
    EXPECT_TRUE(bottom.contour);
}
} // namespace
