// The 2D terrain layer on small fixture maps, through the recording canvas.
#include "ViewTestSupport.h"

#include "model/Hex.h"
#include "view/Canvas.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
// Builds the line the recording canvas writes when a w×h source cell at (sx, sy) is drawn centred
// on centre, whose top-left is centre minus half the size; with 36×30 at (100, 80) the destination
// is 82,65 36x30.
std::string Cell(const char* sheet, int sx, int sy, int w, int h, QPoint centre)
{
    std::ostringstream line;
    line << "cell " << sheet << " " << sx << "," << sy << " " << w << "x" << h << " -> " << centre.x() - w / 2
         << "," << centre.y() - h / 2 << " " << w << "x" << h;
    return line.str();
}

// Records what one hex's drawing passes produce, using a range of one column and one row at the
// hex.
std::vector<std::string> Record(TestView& view, int column, int row)
{
    RecordingCanvas canvas;
    view.HexPasses(canvas, HexRange{column, row, 1, 1});
    return canvas.Lines();
}

// Gives lines.size() when the line is absent, so comparing two indexes only proves an order once
// both lines are known to be present.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

class TerrainTest : public testing::Test
{
  protected:
    // Constructed before the body of each test, so every view a test makes exists while it does.
    ArtHome home_;
};

TEST_F(TerrainTest, FittedTileUnderItsRoadChosenByTheVariant)
{
    Map map(4, 4);
    map.SetTerrain(1, 1, TerrainForest);
    map.AddSide(1, 1, Direction::Up, HexsideRoad);
    map.AddSide(1, 1, Direction::Down, HexsideRoad);
    TestView view(map, 1);
    const QPoint c = view.HexCentre(1, 1);
    // Mask 9 sets the Up and Down bits, 1 and 8. The road and pike test also expects mask 8 for a
    // lone Down side.
    const int place = MaskPlace(9);
    const std::vector<int>& list = FittedCandidates(FittedForest, place);
    // The expected tile is the fitted candidate picked by the hex's variant over the candidate
    // count.
    const int t = list[std::size_t(VariantOf(1, 1, int(list.size())))];
    std::vector<std::string> lines = Record(view, 1, 1);
    // Fitted forest tiles start at row 8 of the features sheet, six to a row. Tile 7 is at 36,270.
    std::string tree = Cell("2DFeatures50", (t % 6) * 36, (8 + t / 6) * 30, 36, 30, c);
    std::string road = Cell("2DRoads50", (place % 6) * 36, (place / 6) * 30, 36, 30, c);
    ASSERT_TRUE(Contains(lines, tree));
    ASSERT_TRUE(Contains(lines, road));
    // The tree must be drawn before the road, so the road shows on top of it.
    EXPECT_LT(IndexOf(lines, tree), IndexOf(lines, road));
    // A mask with no place has no candidates: no fitted tile, and the plain one is drawn.
    EXPECT_EQ(MapDraw::FittedTile(FittedForest, 1, 1, 0), -1);
    // Without a road the plain forest tile of the hex's variant.
    Map plain(4, 4);
    // A fresh map, so the forest hex here has no road sides.
    plain.SetTerrain(1, 1, TerrainForest);
    TestView plain_view(plain, 1);
    EXPECT_TRUE(
        Contains(Record(plain_view, 1, 1), Cell("2DFeatures50", VariantOf(1, 1, 6) * 36, 0, 36, 30, c)));
}

TEST_F(TerrainTest, WaterShowsAFordAndNoTrail)
{
    Map map(4, 4);
    map.SetTerrain(1, 1, TerrainWater);
    map.AddSide(1, 1, Direction::Up, HexsideTrail);
    map.AddSide(1, 1, Direction::Down, HexsideTrail);
    // Zoom 2 uses the 100 sheets, whose cells are 72×60 rather than 36×30.
    TestView view(map, 2);
    std::vector<std::string> lines = Record(view, 1, 1);
    const QPoint c = view.HexCentre(1, 1);
    const int place = MaskPlace(9);
    // The water tile is the first thing drawn, from row 7 of the features sheet, and the ford
    // follows at the place of the trail mask.
    EXPECT_EQ(lines[0], Cell("2DFeatures100", VariantOf(1, 1, 6) * 72, 7 * 60, 72, 60, c));
    EXPECT_EQ(lines[1], Cell("2DFords100", (place % 6) * 72, (place / 6) * 60, 72, 60, c));
    EXPECT_TRUE(LinesStarting(lines, "cell 2DTrails").empty());
    // The land neighbour draws its half of the trail.
    EXPECT_FALSE(LinesStarting(Record(view, 1, 0), "cell 2DTrails100").empty());
}

TEST_F(TerrainTest, SlopesFaceLowerNeighboursWithoutACutFacingBack)
{
    Map map(4, 4);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            map.SetLevel(c, r, 2);
    map.SetLevel(1, 1, 3);
    // Sets the Up-Right neighbour above the hex, so the hex shows no slope toward it.
    map.SetLevel(2, 0, 4);                        // Up-Right of the odd column: higher
    map.AddSide(1, 2, Direction::Up, HexsideCut); // Down neighbour, Cut facing back
    TestView view(map, 1);
    const QPoint c = view.HexCentre(1, 1);
    std::vector<std::string> slopes = LinesStarting(Record(view, 1, 1), "cell 2DHexSides50");
    std::vector<std::string> expected;
    // Index 1 (Up-Right) is left out because that neighbour is higher. Index 3 (Down) is left out
    // because of the Cut facing back. Each slope cell sits at d×42 in the 360 row of the hexsides
    // sheet.
    for (int d : {0, 2, 4, 5})
        expected.push_back(Cell("2DHexSides50", d * 42, 360, 42, 36, c));
    // The Cut itself is the Down neighbour's; this hex draws no cut.
    EXPECT_EQ(slopes, expected);
    // After the toggle the hex draws no slope cells at all.
    view.ToggleSlopes();
    EXPECT_TRUE(LinesStarting(Record(view, 1, 1), "cell 2DHexSides50").empty());
}

TEST_F(TerrainTest, GroundRowStaysOnTheSheet)
{
    struct Case {
        int style, level, row;
    };
    // Style 0 takes row 2×level, clamped to 0–27, so level 5 gives row 10 and level 90 gives row
    // 27. Style 1 takes the level itself, clamped the same way, so level 40 gives row 27 and −1
    // gives row 0.
    for (Case k : {Case{0, 5, 10}, Case{0, 13, 26}, Case{0, 14, 27}, Case{0, 90, 27}, Case{0, -3, 0},
                   Case{1, 20, 20}, Case{1, 40, 27}, Case{1, -1, 0}}) {
        Map map(1, 1);
        map.SetContourFlag(k.style);
        map.SetLevel(0, 0, k.level);
        TestView view(map, 1);
        EXPECT_EQ(Record(view, 0, 0)[0],
                  Cell("2DGround50", VariantOf(0, 0, 6) * 36, k.row * 30, 36, 30, view.HexCentre(0, 0)))
            << k.style << " " << k.level;
    }
}

TEST_F(TerrainTest, TrailsRoadsAndPikesMerge)
{
    Map map(4, 4);
    map.AddSide(1, 1, Direction::Up, HexsideTrail);
    map.AddSide(1, 1, Direction::Down, HexsideRoad);
    TestView view(map, 1);
    const QPoint c = view.HexCentre(1, 1);
    auto cell = [&](const char* sheet, int mask) {
        int place = MaskPlace(mask);
        return Cell(sheet, (place % 6) * 36, (place / 6) * 30, 36, 30, c);
    };
    std::vector<std::string> lines = Record(view, 1, 1);
    // The trail joins the road, so the trail sheet draws both sides (mask 9) and the road sheet
    // draws only its own Down side (mask 8).
    EXPECT_TRUE(Contains(lines, cell("2DTrails50", 9)));
    EXPECT_TRUE(Contains(lines, cell("2DRoads50", 8)));

    Map pikes(4, 4);
    pikes.AddSide(1, 1, Direction::Up, HexsideRoad);
    pikes.AddSide(1, 1, Direction::Down, HexsidePike);
    pikes.AddSide(1, 1, Direction::UpLeft, HexsideRail);
    TestView pike_view(pikes, 1);
    std::vector<std::string> linear = LinesStarting(Record(pike_view, 1, 1), "cell 2D");
    // The linear features come last: the roads sheet covers the road and the pike sides (mask 9),
    // then the rail, and the pike is drawn last.
    std::vector<std::string> tail(linear.end() - 3, linear.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{cell("2DRoads50", 9), cell("2DRail50", 32), cell("2DPikes50", 8)}));
}

TEST_F(TerrainTest, BridgesOverStreamsAndCreeks)
{
    struct Case {
        int water, road, row; // row -1: no bridge
    };
    for (Case k : {Case{HexsideStream, HexsidePike, 2}, Case{HexsideStream, HexsideRail, 4},
                   Case{HexsideStream, HexsideRoad, -1}, Case{HexsideCreek, HexsideTrail, 2},
                   Case{HexsideCreek, HexsideRoad, 2}, Case{HexsideCreek, HexsidePike, 3},
                   Case{HexsideCreek, HexsideRail, 4}}) {
        Map map(4, 4);
        map.AddSide(1, 1, Direction::UpRight, k.water);
        map.AddSide(1, 1, Direction::UpRight, k.road);
        TestView view(map, 1);
        std::vector<std::string> lines = Record(view, 1, 1);
        std::vector<std::string> bridges;
        // Bridge cells sit at x 42, the Up-Right column, in rows 2 to 4 of 36 pixels. Matching the
        // prefix with its trailing space finds only those cells.
        for (int row : {2, 3, 4})
            for (const std::string& line :
                 LinesStarting(lines, "cell 2DHexSides50 42," + std::to_string(row * 36) + " "))
                bridges.push_back(line);
        // A road over a stream draws no bridge, while a trail, road or pike over a creek does.
        // Rows 2 to 4 are chosen by the kind of crossing.
        if (k.row < 0)
            EXPECT_TRUE(bridges.empty()) << k.water << " " << k.road;
        else
            EXPECT_EQ(bridges, (std::vector<std::string>{
                                   Cell("2DHexSides50", 42, k.row * 36, 42, 36, view.HexCentre(1, 1))}))
                << k.water << " " << k.road;
    }
}

TEST_F(TerrainTest, BridgesOnHexesAndTrenchPlaces)
{
    Map map(4, 4);
    TestView view(map, 1);
    const QPoint c = view.HexCentre(2, 1);
    RecordingCanvas canvas;
    // The three calls are recorded in call order, at x 36, 108 and 72 of the 420 row.
    view.DrawBridge(canvas, 2, 1, true, Direction::UpRight);
    view.DrawBridge(canvas, 2, 1, false, Direction::Down);
    view.DrawBridge(canvas, 2, 1, true, Direction::UpLeft);
    EXPECT_EQ(canvas.Lines(), (std::vector<std::string>{Cell("2DFeatures50", 36, 420, 36, 30, c),
                                                        Cell("2DFeatures50", 108, 420, 36, 30, c),
                                                        Cell("2DFeatures50", 72, 420, 36, 30, c)}));
    // The generated trench sheets: the cell of the value's place, 0 drawing cell 63 in 3D.
    canvas.Clear();
    // The value 17 maps to place 13. With six cells to a row of 38×31, that is column 1 and row 2,
    // so the source is 38,62.
    view.DrawTrench2D(canvas, 2, 1, 17);
    EXPECT_EQ(canvas.Lines(), std::vector<std::string>{Cell("2DTrench50", 38, 62, 38, 31, c)});
    canvas.Clear();
    view.StoreZoom(4);
    // Zoom 4 uses the 3D 100 sheet of 124×65 cells. Place 63 is column 3 and row 10, so the source
    // is 372,650.
    view.DrawTrench3D(canvas, 2, 1, 0);
    EXPECT_EQ(canvas.Lines(),
              std::vector<std::string>{Cell("3DTrench100", 372, 650, 124, 65, view.HexCentre(2, 1))});
    {
        // Without the optional trench sheets nothing is drawn.
        QTemporaryDir empty;
        // Made before the view, so the view loads its art from the empty directory and finds no
        // trench sheets.
        ArtHome bare_home(empty.path().toUtf8().constData());
        TestView bare(map, 1);
        canvas.Clear();
        bare.DrawTrench2D(canvas, 2, 1, 17);
        EXPECT_TRUE(canvas.Lines().empty());
    }
    // The second copies of 17, 5, 57 and 26 are never found; 0 is not in the 2D table.
    EXPECT_EQ(TrenchPlace2D(17), 13);
    EXPECT_EQ(TrenchPlace2D(5), 14);
    EXPECT_EQ(TrenchPlace2D(57), 33);
    EXPECT_EQ(TrenchPlace2D(26), 5);
    EXPECT_EQ(TrenchPlace2D(0), 0);
    // A value not in the table gives place 0, as 3 and 99 do in the 3D table.
    EXPECT_EQ(TrenchPlace2D(48), 0);
    EXPECT_EQ(TrenchPlace2D(56), 65);
    EXPECT_EQ(TrenchPlace3D(0), 63);
    EXPECT_EQ(TrenchPlace3D(3), 0);
    EXPECT_EQ(TrenchPlace3D(99), 0);
}

TEST_F(TerrainTest, ContoursDrawEachSideOnce)
{
    Map map(3, 3);
    map.SetLevel(1, 1, 1);
    TestView view(map, 1);
    view.ToggleContours();
    RecordingCanvas canvas;
    view.DrawHexTiles(canvas, QRect(0, 0, view.MapPixelWidth(), view.MapPixelHeight()));
    std::vector<std::string> contours = LinesStarting(canvas.Lines(), "polyline pen #734a00/2");
    // The centre hex is the only one raised, so only its six sides separate different levels.
    ASSERT_EQ(contours.size(), 6u);
    std::set<std::pair<QPoint, QPoint>,
             bool (*)(const std::pair<QPoint, QPoint>&, const std::pair<QPoint, QPoint>&)>
        sides([](const auto& a, const auto& b) {
            auto key = [](const auto& s) {
                return std::tuple(s.first.x(), s.first.y(), s.second.x(), s.second.y());
            };
            return key(a) < key(b);
        });
    auto polygon = view.HexPolygon(1, 1);
    // The hex polygon is walked as closed, with point i+1 reaching index 6 for the last side.
    for (int i = 0; i < 6; ++i) {
        QPoint a = polygon[std::size_t(i)], b = polygon[std::size_t(i + 1)];
        std::ostringstream forward, backward;
        forward << "polyline pen #734a00/2 " << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
        backward << "polyline pen #734a00/2 " << b.x() << "," << b.y() << " " << a.x() << "," << a.y();
        // Each side must appear in exactly one direction, which proves no side is drawn twice by
        // the two hexes sharing it.
        EXPECT_TRUE(Contains(contours, forward.str()) != Contains(contours, backward.str())) << i;
    }
    // Outlines: the lower map edge draws its own bottom sides, without a contour.
    view.ToggleHexOutlines();
    canvas.Clear();
    view.DrawHexTiles(canvas, QRect(0, 0, view.MapPixelWidth(), view.MapPixelHeight()));
    // The 9 counts one outline per hex of the 3×3 map.
    EXPECT_EQ(LinesStarting(canvas.Lines(), "polyline pen #636363/1").size(), 9u + 3u);
}

// Contour flag 2 replaces ground cells with a hexagon filled by a colour from terrain and level,
// outlined by a one-pixel black pen.
TEST_F(TerrainTest, StyleTwoMapsAreFlatColouredHexagons)
{
    struct Case {
        int terrain, level;
        const char* colour;
    };
    for (Case k : {Case{TerrainClear, 0, "#608000"}, Case{TerrainForest, 64, "#c0c000"},
                   Case{TerrainClear, 65, "#bfbe00"}, Case{TerrainClear, 200, "#38b000"},
                   Case{TerrainWater, 9, "#4080a4"}}) {
        Map map(2, 2);
        map.SetContourFlag(2);
        map.SetTerrain(0, 0, k.terrain);
        map.SetLevel(0, 0, k.level);
        TestView view(map, 1);
        std::vector<std::string> lines = Record(view, 0, 0);
        ASSERT_FALSE(lines.empty());
        // rfind at position 0 equal to 0 tests that the line starts with the polygon and its
        // colour.
        EXPECT_EQ(lines[0].rfind(std::string("polygon ") + k.colour, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("pen #000000/1"), std::string::npos);
        EXPECT_TRUE(LinesStarting(lines, "cell 2DGround").empty());
    }
}

// The tiles are drawn on the view's black background, beyond the map's edges as
// inside them, so that nothing drawn there before shows where no tile covers.
TEST_F(TerrainTest, TilesAreDrawnOnABlackBackground)
{
    Map map(10, 10);
    TestView view(map, 1);
    for (const QRect rect : {QRect(0, 0, 400, 400), QRect(100, 100, 50, 50)}) {
        RecordingCanvas canvas;
        view.DrawHexTiles(canvas, rect);
        ASSERT_FALSE(canvas.Lines().empty());
        std::ostringstream fill;
        // QRect's right() and bottom() are inclusive, so the fill end is one past them. For
        // 100,100,50,50 it runs to 150,150.
        fill << "fill " << rect.x() << "," << rect.y() << "," << rect.right() + 1 << "," << rect.bottom() + 1
             << " #000000";
        EXPECT_EQ(canvas.Lines().front(), fill.str());
        EXPECT_EQ(LinesStarting(canvas.Lines(), "fill").size(), 1u);
    }
}

// Every pattern of land and water around a water hex, as the 64 records of its
// shore pieces. KDX_UPDATE_GOLDENS=1 rewrites the golden file. One view draws every
// pattern, its map refilled and its zoom set for each: a view loads all its art when
// made.
TEST_F(TerrainTest, ShorePiecesOfEveryLandPattern)
{
    std::ostringstream record;
    Map map(5, 5);
    TestView view(map, 0);
    // There are 3 zooms times 64 patterns, with one header line per pattern followed by its shore
    // cells.
    for (int zoom = 0; zoom < 3; ++zoom)
        for (int pattern = 0; pattern < 64; ++pattern) {
            map = Map(5, 5);
            for (int c = 0; c < 5; ++c)
                for (int r = 0; r < 5; ++r)
                    map.SetTerrain(c, r, TerrainWater);
            // Bit d of the pattern makes the neighbour in direction d land. Pattern 9 makes the Up
            // and Down neighbours land.
            for (int d = 0; d < 6; ++d) {
                HexCoor n;
                if ((pattern & (1 << d)) && map.Adjacent(DirectionFromIndex(d), 2, 2, n))
                    map.SetTerrain(n.column, n.row, TerrainClear);
            }
            // Set for each pattern on the one view, which keeps its loaded art while its map is
            // replaced.
            view.SetZoom(zoom, 0, 0);
            record << "zoom " << zoom << " land " << pattern << "\n";
            for (const std::string& line : LinesStarting(Record(view, 2, 2), "cell 2DEdges"))
                record << line << "\n";
        }
    // Compared against the golden record, unless the update variable asks for the file to be
    // rewritten.
    EXPECT_GOLDEN_RECORD(record.str(), "shores.txt");
    // Spot checks at zoom 1 against the rules: land all round, and land Up only.
    map = Map(5, 5);
    map.SetTerrain(2, 2, TerrainWater);
    view.SetZoom(1, 0, 0);
    const QPoint c = view.HexCentre(2, 2);
    // Expected shore piece at zoom 1: its source rectangle from the edge table, drawn at the hex
    // centre offset by a quarter of the piece's offsets.
    auto piece = [&](EdgePieceId id) {
        const EdgePiece& p = kEdgePieces[id];
        return Cell("2DEdges50", p.source.x(), p.source.y(), p.source.width(), p.source.height(),
                    c + QPoint(p.dx / 4, p.dy / 4));
    };
    EXPECT_EQ(LinesStarting(Record(view, 2, 2), "cell 2DEdges"),
              (std::vector<std::string>{piece(EdgeUpWithUpRight), piece(EdgeUpWithUpLeft),
                                        piece(EdgeWestCorner), piece(EdgeDownWithDownLeft),
                                        piece(EdgeDownWithDownRight), piece(EdgeEastCorner)}));
}
} // namespace
