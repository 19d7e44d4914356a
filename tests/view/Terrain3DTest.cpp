// The raised terrain of zooms 3 and 4 on small fixture maps, through the recording
// canvas: the painter's walk, the 3D tiles, walls, cuts, shores, waterways, bridges,
// the current-hex clip and the hand-drawn map.
#include "ViewTestSupport.h"

#include "model/Hex.h"
#include "platform/Dib.h"
#include "view/Canvas.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace
{
// Builds the line the recording canvas is expected to give for one cell: the destination is
// centred, top left at centre minus half the size with integer halves; a 150 by 94 cell centred at
// (200,115) lands at 125,68.
std::string Cell(const std::string& sheet, int sx, int sy, int w, int h, QPoint centre)
{
    std::ostringstream line;
    line << "cell " << sheet << " " << sx << "," << sy << " " << w << "x" << h << " -> " << centre.x() - w / 2
         << "," << centre.y() - h / 2 << " " << w << "x" << h;
    return line.str();
}

// Records all passes over the given range only, so lines from hexes outside it do not appear.
std::vector<std::string> Record3D(TestView& view, int column, int row, int columns = 1, int rows = 1)
{
    RecordingCanvas canvas;
    view.HexPasses(canvas, HexRange{column, row, columns, rows});
    return canvas.Lines();
}

class Terrain3DTest : public testing::Test
{
  protected:
    // Kept for each test's lifetime so every view finds the generated 3D sheets.
    ArtHome home_;
};

TEST_F(Terrain3DTest, PainterWalkDrawsOddColumnsBeforeEvenOnesRowByRow)
{
    Map map(3, 2);
    TestView view(map, 4);
    // Only ground tiles, so the order is checked without walls, roads or features in between.
    std::vector<std::string> ground = LinesStarting(Record3D(view, 0, 0, 3, 2), "cell 3DGround100");
    std::vector<std::string> expected;
    // Row by row, and in each row column 1 before 0 and 2: odd columns come before even ones.
    for (int r = 0; r < 2; ++r)
        for (int c : {1, 0, 2})
            expected.push_back(Cell("3DGround100", VariantOf(c, r, 6) * 150, 0, 150, 94,
                                    view.HexCentre(c, r) + QPoint(0, 15)));
    EXPECT_EQ(ground, expected);
}

TEST_F(Terrain3DTest, OneHexIsDrawnWholeInItsOrder)
{
    // A field lies under its walls and roads; a forest over them.
    for (int terrain : {TerrainField, TerrainForest}) {
        Map map(3, 3);
        map.SetTerrain(1, 1, terrain);
        // A stone wall on the Up-Left side and a road on the Up side of the middle hex give one
        // wall cell and one road cell.
        map.AddSide(1, 1, Direction::UpLeft, HexsideStone);
        map.AddSide(1, 1, Direction::Up, HexsideRoad);
        TestView view(map, 4);
        std::vector<std::string> lines = Record3D(view, 1, 1);
        const QPoint c = view.HexCentre(1, 1);
        const int v = VariantOf(1, 1, 6);
        const std::string ground = Cell("3DGround100", v * 150, 0, 150, 94, c + QPoint(0, 15));
        // Stone is row 2 of the blocked sheet, 39 pixels per row, placed left of and above the
        // centre.
        const std::string wall = Cell("3DBlocked100", 0, 2 * 39, 81, 39, c + QPoint(-55, -19));
        // The road piece index lays out six across in 124 by 64 cells: place 7 would be column 1,
        // row 1.
        const int place = MaskPlace(1);
        const std::string road = Cell("3DRoads100", (place % 6) * 124, (place / 6) * 64, 124, 64, c);
        std::string feature;
        if (terrain == TerrainField) {
            feature = Cell("3DFeatures100", v * 150, 0, 150, 140, c - QPoint(0, 15));
        } else {
            const std::vector<int>& list = FittedCandidates(FittedForest, place);
            // The forest piece is picked from the candidates fitted to the road's place, by the
            // hex's variant over the list's length.
            const int t = list[std::size_t(VariantOf(1, 1, int(list.size())))];
            // The fitted forest stands at the centre, not lifted.
            feature = Cell("3DTrees100", (t % 6) * 150, (2 + t / 6) * 94, 150, 94, c);
        }
        // Exactly four lines, and the ground always first; only the feature's place changes
        // between field and forest.
        ASSERT_EQ(lines.size(), 4u) << terrain;
        EXPECT_EQ(lines[0], ground);
        if (terrain == TerrainField)
            EXPECT_EQ(lines, (std::vector<std::string>{ground, feature, wall, road}));
        else
            EXPECT_EQ(lines, (std::vector<std::string>{ground, wall, road, feature}));
    }
}

TEST_F(Terrain3DTest, GroundRowIsTheLevelKeptOnTheLevelRows)
{
    struct Case {
        int style, level, row;
    };
    for (Case k : {Case{0, -2, 0}, Case{0, 0, 0}, Case{0, 13, 13}, Case{0, 15, 13}, Case{1, -2, 0},
                   Case{1, 0, 0}, Case{1, 13, 6}, Case{1, 15, 7}, Case{1, 40, 13}}) {
        // The cases fit level clamped to 0..13 for style 0 and half the level clamped likewise for
        // style 1: 15 gives 7, 40 gives 13, -2 gives 0.
        EXPECT_EQ(MapDraw::GroundRow3D(k.level, k.style), k.row) << k.style << " " << k.level;
        Map map(1, 1);
        map.SetContourFlag(k.style);
        map.SetLevel(0, 0, k.level);
        TestView view(map, 3);
        // The lift still follows the level; the row stays on the sheet.
        EXPECT_EQ(Record3D(view, 0, 0)[0], Cell("3DGround50", VariantOf(0, 0, 6) * 75, k.row * 47, 75, 47,
                                              view.HexCentre(0, 0) + QPoint(0, 8)));
    }
}

TEST_F(Terrain3DTest, WallsBetweenTwoHexesAreDrawnOnce)
{
    // Sided walls (Stone) skip an upper side under a higher neighbour and a lower side
    // whose neighbour is not lower; one-sided banks (Embank) are always drawn.
    enum Neighbour { Absent, Lower, Level, Higher };
    struct Case {
        int kind;
        Direction side;
        Neighbour neighbour;
        bool drawn;
    };
    const Case cases[] = {
        {HexsideStone, Direction::Up, Absent, true},   {HexsideStone, Direction::Up, Lower, true},
        {HexsideStone, Direction::Up, Level, true},    {HexsideStone, Direction::Up, Higher, false},
        {HexsideStone, Direction::Down, Absent, true}, {HexsideStone, Direction::Down, Lower, true},
        {HexsideStone, Direction::Down, Level, false}, {HexsideStone, Direction::Down, Higher, false},
        {HexsideEmbank, Direction::Up, Higher, true},  {HexsideEmbank, Direction::Up, Absent, true},
        {HexsideEmbank, Direction::Down, Level, true}, {HexsideEmbank, Direction::Down, Higher, true},
        {HexsideFence, Direction::Down, Lower, true},  {HexsideFence, Direction::Up, Higher, false},
    };
    for (const Case& k : cases) {
        // The hex is (0, 1) of a 1 x 3 map, or the one hex of a 1 x 1 map when the
        // neighbour is absent.
        const bool alone = k.neighbour == Absent;
        // A lone hex has no neighbour at all; otherwise the hex sits in the middle of a column of
        // three, with rows 0 and 2 as its Up and Down neighbours.
        Map map(1, alone ? 1 : 3);
        const int row = alone ? 0 : 1;
        map.SetLevel(0, row, 5);
        if (!alone) {
            const int n = k.side == Direction::Up ? 0 : 2;
            // Against the hex's level 5, lower is 4, level is 5 and higher is 6.
            map.SetLevel(0, n, k.neighbour == Lower ? 4 : k.neighbour == Level ? 5 : 6);
        }
        map.AddSide(0, row, k.side, k.kind);
        TestView view(map, 4);
        // Stone is sheet row 2, fence row 0 and embankment row 1; x 81 is the second cell of the
        // row, 32 pixels above or below the centre.
        const int sheet_row = k.kind == HexsideStone ? 2 : k.kind == HexsideFence ? 0 : 1;
        const QPoint c = view.HexCentre(0, row);
        const std::string wall = Cell("3DBlocked100", 81, sheet_row * 39, 81, 39,
                                      c + QPoint(0, k.side == Direction::Up ? -32 : 32));
        EXPECT_EQ(Contains(Record3D(view, 0, row), wall), k.drawn)
            << k.kind << " " << DirectionIndex(k.side) << " " << k.neighbour;
    }
}

TEST_F(Terrain3DTest, CutFacesTowardsLowerFrontNeighboursThatCutBack)
{
    for (int k : {1, 2, 3, 5}) {
        Map map(3, 3);
        map.SetLevel(1, 1, 6);
        map.SetLevel(1, 2, 6 - k);
        map.AddSide(1, 2, Direction::Up, HexsideCut);
        TestView view(map, 4);
        // The cut's height follows the drop: 1 gives 40, 2 gives 50, and 3 or more both give 60 at
        // y 120.
        const int height = k == 1 ? 40 : k == 2 ? 50 : 60;
        const int y = k == 1 ? 20 : k == 2 ? 70 : 120;
        EXPECT_EQ(LinesStarting(Record3D(view, 1, 1), "cell 3DDrops"),
                  std::vector<std::string>{
                      Cell("3DDrops100", 187, y, 75, height, view.HexCentre(1, 1) + QPoint(0, height / 2))})
            << k;
    }
    // Not towards a neighbour behind, nor one at the same level, nor one whose cut
    // faces elsewhere.
    Map map(3, 3);
    // The Up neighbour's cut faces this hex but lies behind; the Down neighbour's cut faces it but
    // is level; the Up-Left neighbour is lower but its cut faces Up, not here.
    map.SetLevel(1, 1, 6);
    map.AddSide(1, 0, Direction::Down, HexsideCut);
    map.AddSide(1, 2, Direction::Up, HexsideCut);
    map.SetLevel(1, 2, 6);
    map.SetLevel(0, 1, 3);
    map.AddSide(0, 1, Direction::Up, HexsideCut);
    TestView view(map, 4);
    EXPECT_TRUE(LinesStarting(Record3D(view, 1, 1), "cell 3DDrops").empty());
}

TEST_F(Terrain3DTest, ShorePiecesOfEveryLandPattern)
{
    std::ostringstream record;
    Map map(5, 5);
    TestView view(map, 3);
    for (int zoom = 3; zoom < 5; ++zoom)
        for (int pattern = 0; pattern < 64; ++pattern) {
            map = Map(5, 5);
            // The same view is reused, switched to this loop's zoom.
            view.StoreZoom(zoom);
            for (int c = 0; c < 5; ++c)
                for (int r = 0; r < 5; ++r)
                    map.SetTerrain(c, r, TerrainWater);
            for (int d = 0; d < 6; ++d) {
                HexCoor n;
                if ((pattern & (1 << d)) && map.Adjacent(DirectionFromIndex(d), 2, 2, n))
                    map.SetTerrain(n.column, n.row, TerrainClear);
            }
            record << "zoom " << zoom << " land " << pattern << "\n";
            for (const std::string& line : LinesStarting(Record3D(view, 2, 2), "cell 3DHexEdges"))
                record << line << "\n";
        }
    // All 128 records are compared with the stored golden text as one string.
    EXPECT_GOLDEN_RECORD(record.str(), "shores3d.txt");
    // Land all round, at zoom 4.
    map = Map(5, 5);
    // Only the middle is water, so all six neighbours are land.
    map.SetTerrain(2, 2, TerrainWater);
    view.StoreZoom(4);
    const QPoint c = view.HexCentre(2, 2);
    auto piece = [&](HexEdge3D id) {
        const SidePiece& p = kEdges3D[id];
        return Cell("3DHexEdges100", p.source.x(), p.source.y(), p.source.width(), p.source.height(),
                    c + QPoint(p.dx, p.dy));
    };
    // Land all round gives six pieces, in this order: two Up pieces, the west corner, two Down
    // pieces, the east corner.
    EXPECT_EQ(LinesStarting(Record3D(view, 2, 2), "cell 3DHexEdges"),
              (std::vector<std::string>{piece(Edge3DUpWithUpRight), piece(Edge3DUpWithUpLeft),
                                        piece(Edge3DWestCorner), piece(Edge3DDownWithDownLeft),
                                        piece(Edge3DDownWithDownRight), piece(Edge3DEastCorner)}));
}

// The waterway pieces a hex draws, by number, read back from the record.
std::vector<int> Pieces(TestView& view, int column, int row, const char* sheet = "3DStreams100")
{
    // Turns each recorded line of the sheet back into a piece number by matching against every
    // table entry's expected cell.
    std::vector<int> pieces;
    const QPoint c = view.HexCentre(column, row);
    for (const std::string& line : LinesStarting(Record3D(view, column, row), std::string("cell ") + sheet)) {
        bool found = false;
        for (int p = 0; p < kWaterPieces && !found; ++p) {
            const WaterPiece& wp = kWaterPieceTable[std::size_t(p)];
            if (line ==
                Cell(sheet, (wp.cell % 3) * 60, (wp.cell / 3) * 30, 60, 30, c + QPoint(wp.dx, wp.dy))) {
                pieces.push_back(p);
                found = true;
            }
        }
        // A line matching no table entry fails here, so unexpected drawing cannot go unnoticed.
        EXPECT_TRUE(found) << line;
    }
    return pieces;
}

TEST_F(Terrain3DTest, WaterwayPiecesTracedByHand)
{
    using V = std::vector<int>;
    {
        // Along the Up side of a hex on flat land: both ends of the Up side.
        Map map(3, 3);
        map.AddSide(1, 1, Direction::Up, HexsideStream);
        TestView view(map, 4);
        EXPECT_EQ(Pieces(view, 1, 1), (V{13, 0}));
    }
    {
        // Along the Up-Left side: its lower end, then its upper end.
        Map map(3, 3);
        map.AddSide(1, 1, Direction::UpLeft, HexsideStream);
        TestView view(map, 4);
        EXPECT_EQ(Pieces(view, 1, 1), (V{2, 14}));
    }
    {
        // The same with the Up-Left neighbour lower: nothing from this hex.
        Map map(3, 3);
        // Everything at level 2, then the Up-Left neighbour alone dropped to 1.
        map.SetLevel(1, 1, 2);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                if (c != 1 || r != 1)
                    map.SetLevel(c, r, 2);
        HexCoor n;
        ASSERT_TRUE(map.Adjacent(Direction::UpLeft, 1, 1, n));
        map.SetLevel(n.column, n.row, 1);
        map.AddSide(1, 1, Direction::UpLeft, HexsideStream);
        TestView view(map, 4);
        EXPECT_EQ(Pieces(view, 1, 1), V{});
    }
    {
        // Round the corner of the Up-Left and Up sides, with a creek as the other kind:
        // the stream's corner piece; the creek's Up side starts from the stream.
        Map map(3, 3);
        map.AddSide(1, 1, Direction::UpLeft, HexsideStream);
        map.AddSide(1, 1, Direction::Up, HexsideCreek);
        TestView view(map, 4);
        // The stream and creek pieces are read from their own sheets, so each list holds only its
        // kind.
        EXPECT_EQ(Pieces(view, 1, 1), (V{2, 16}));
        EXPECT_EQ(Pieces(view, 1, 1, "3DCreeks100"), (V{18, 0}));
    }
    {
        // The Down-Left side under a higher neighbour; the Down neighbour land without
        // water towards it ends the stream there.
        Map map(3, 3);
        HexCoor n;
        ASSERT_TRUE(map.Adjacent(Direction::DownLeft, 1, 1, n));
        map.SetLevel(n.column, n.row, 3);
        map.AddSide(1, 1, Direction::DownLeft, HexsideStream);
        TestView view(map, 4);
        EXPECT_EQ(Pieces(view, 1, 1), V{20});
        // The same view picks up the map change: with water below, piece 25 replaces 20.
        map.SetTerrain(1, 2, TerrainWater);
        EXPECT_EQ(Pieces(view, 1, 1), V{25});
    }
}

TEST_F(Terrain3DTest, WaterwaysOverSeededNeighbourhoodsMatchTheGolden)
{
    // A fixed seed makes the 600 samples the same on every run, so the golden record stays valid.
    std::mt19937 random(26);
    std::ostringstream record;
    std::set<int> reached;
    Map map(3, 3);
    TestView view(map, 4);
    for (int sample = 0; sample < 600; ++sample) {
        map = Map(3, 3);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) {
                // Levels 0 to 2; about one hex in five turns water, never the middle one, which is
                // the one recorded.
                map.SetLevel(c, r, int(random() % 3));
                if (random() % 5 == 0 && (c != 1 || r != 1))
                    map.SetTerrain(c, r, TerrainWater);
                for (int d = 0; d < 6; ++d) {
                    // Each side becomes a stream with chance one in six and a creek with chance
                    // one in six.
                    const unsigned roll = random() % 6;
                    if (roll == 0)
                        map.AddSide(c, r, DirectionFromIndex(d), HexsideStream);
                    else if (roll == 1)
                        map.AddSide(c, r, DirectionFromIndex(d), HexsideCreek);
                }
            }
        record << "sample " << sample << ":";
        for (const char* sheet : {"3DStreams100", "3DCreeks100"})
            for (int p : Pieces(view, 1, 1, sheet)) {
                record << " " << p;
                reached.insert(p);
            }
        record << "\n";
    }
    // Every piece in the table appears in at least one sample, so the golden covers the whole
    // table.
    EXPECT_EQ(int(reached.size()), kWaterPieces);
    EXPECT_GOLDEN_RECORD(record.str(), "waterways3d.txt");
}

TEST_F(Terrain3DTest, BridgesOverSideWaterways)
{
    struct Case {
        std::vector<int> kinds;
        bool neighbour_lower;
        int count;
    };
    const Case cases[] = {
        {{HexsideStream, HexsidePike}, false, 1}, {{HexsideStream, HexsideRoad}, false, 0},
        {{HexsideCreek, HexsideRoad}, false, 1},  {{HexsideCreek, HexsideTrail}, false, 1},
        {{HexsideCreek, HexsidePike}, false, 1},  {{HexsideCreek, HexsideRail}, false, 0},
        {{HexsideStream, HexsideRail}, false, 0}, {{HexsideCreek, HexsideRoad}, true, 0},
    };
    for (const Case& k : cases) {
        Map map(3, 3);
        map.SetLevel(1, 1, 2);
        // The Up neighbour at level 1 against 2 is the lower case, where a creek with a road gets
        // no bridge.
        map.SetLevel(1, 0, k.neighbour_lower ? 1 : 2);
        for (int kind : k.kinds)
            map.AddSide(1, 1, Direction::Up, kind);
        TestView view(map, 4);
        // Any bridge drawn must be this cell: the first 71 by 46 cell, lifted 12 above the centre.
        const std::string bridge = Cell("3DBridges100", 0, 0, 71, 46, view.HexCentre(1, 1) + QPoint(0, -12));
        std::vector<std::string> lines = LinesStarting(Record3D(view, 1, 1), "cell 3DBridges");
        EXPECT_EQ(int(lines.size()), k.count) << k.kinds[0] << " " << k.kinds[1];
        for (const std::string& line : lines)
            EXPECT_EQ(line, bridge);
    }
    // The other two sides' places, at zoom 3.
    Map map(3, 3);
    map.AddSide(1, 1, Direction::UpRight, HexsideCreek);
    map.AddSide(1, 1, Direction::UpRight, HexsideRoad);
    map.AddSide(1, 1, Direction::UpLeft, HexsideCreek);
    map.AddSide(1, 1, Direction::UpLeft, HexsideTrail);
    // Zoom 3's cells are 35 by 23; Up-Right takes x 35 and Up-Left x 71.
    TestView view(map, 3);
    const QPoint c = view.HexCentre(1, 1);
    EXPECT_EQ(LinesStarting(Record3D(view, 1, 1), "cell 3DBridges"),
              (std::vector<std::string>{Cell("3DBridges50", 35, 0, 35, 23, c + QPoint(15, -3)),
                                        Cell("3DBridges50", 71, 0, 35, 23, c + QPoint(-15, -3))}));
}

TEST_F(Terrain3DTest, WaterHexesFordsAndNoTrail)
{
    Map map(3, 3);
    map.SetTerrain(1, 1, TerrainWater);
    map.AddSide(1, 1, Direction::Up, HexsideTrail);
    map.AddSide(1, 1, Direction::DownLeft, HexsideTrail);
    TestView view(map, 4);
    std::vector<std::string> lines = Record3D(view, 1, 1);
    const QPoint c = view.HexCentre(1, 1);
    // A water hex's first line is its water tile, in place of the ground tile.
    EXPECT_EQ(lines[0], Cell("3DWater100", VariantOf(1, 1, 6) * 150, 0, 150, 93, c + QPoint(0, 15)));
    // Each trail side on water draws a ford; the Up side's ford is cell 0 and the Down-Left's cell
    // 240, and no trail pieces are drawn.
    EXPECT_EQ(LinesStarting(lines, "cell 3DFords"),
              (std::vector<std::string>{Cell("3DFords100", 0, 0, 60, 33, c + QPoint(0, -16)),
                                        Cell("3DFords100", 240, 0, 60, 33, c + QPoint(-27, 8))}));
    EXPECT_TRUE(LinesStarting(lines, "cell 3DTrails").empty());
}

TEST_F(Terrain3DTest, MapSymbolsAndBridgesOnHexesUseThe3DSheets)
{
    Map map(4, 4);
    MapLabel label;
    label.position.x = 2.0;
    label.position.y = 2.0;
    label.colour = 5;
    map.AddLabel(label);
    TestView view(map, 4);
    RecordingCanvas canvas;
    // The label at (2.0, 2.0) is drawn from the 3D features sheet, centred at the label's pixel
    // place.
    view.DrawMapSymbols(canvas, QRect(0, 0, 400, 400));
    EXPECT_EQ(canvas.Lines(),
              std::vector<std::string>{Cell("3DFeatures100", 300, 140, 150, 140,
                                            QPoint(view.LabelX(2.0), view.LabelY(2.0, 2.0)))});
    canvas.Clear();
    // A bridge drawn on a hex also comes from a 3D sheet, centred on the hex.
    view.DrawBridge(canvas, 1, 1, false, Direction::DownRight);
    EXPECT_EQ(canvas.Lines(),
              std::vector<std::string>{Cell("3DBridge100", 272, 78, 136, 78, view.HexCentre(1, 1))});
}

// Draws the clip of the current hex into an image: the pixels it lets through are red.
QImage ClipPicture(TestView& view, int column, int row)
{
    // The image starts black; everything the clip lets through is then filled red.
    QImage image(view.MapPixelWidth(), view.MapPixelHeight(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    view.HighlightClip(canvas, column, row);
    canvas.Fill(0, 0, image.width(), image.height(), QColor(255, 0, 0));
    // The fill must come before the pop, or the red would cover the whole image.
    canvas.PopClip();
    return image;
}

TEST_F(Terrain3DTest, HighlightClipHidesWhatAHigherFrontHexCovers)
{
    Map map(4, 4);
    map.SetLevel(1, 1, 2);
    map.SetLevel(1, 2, 4); // the Down neighbour, higher
    TestView view(map, 4);
    QImage image = ClipPicture(view, 1, 1);
    // The Down neighbour's prism is the area the higher front hex covers.
    const auto prism = view.HexPrism(1, 2);
    QPolygon front(QList<QPoint>(prism.begin(), prism.end()));
    // A 222 by 128 box centred on the hex.
    const QRect box(view.HexX(1, 1) - 111, view.HexY(1, 1) - 64, 222, 128);
    int inside = 0, through = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool red = image.pixel(x, y) == qRgb(255, 0, 0);
            const bool covered = front.containsPoint(QPoint(x, y), Qt::OddEvenFill);
            // inside counts red pixels where none should be, outside the box or under the front
            // prism; through counts unred pixels elsewhere.
            if (!box.contains(x, y) || (covered && box.contains(x, y)))
                inside += red ? 1 : 0;
            else
                through += red ? 0 : 1;
        }
    // Nothing outside the box or inside the front prism; everything else. The
    // prism's outline pixels belong to either side.
    EXPECT_LT(inside, front.boundingRect().width() + front.boundingRect().height());
    EXPECT_LT(through, front.boundingRect().width() + front.boundingRect().height());
    // At the hex's own level the front hex hides nothing.
    map.SetLevel(1, 2, 2);
    // At equal levels a point 10 pixels above the Down neighbour's centre is red; in the raised
    // picture its centre was hidden.
    QImage level = ClipPicture(view, 1, 1);
    EXPECT_EQ(level.pixel(view.HexX(1, 2), view.HexY(1, 2) - 10), qRgb(255, 0, 0));
    EXPECT_NE(image.pixel(view.HexX(1, 2), view.HexY(1, 2)), qRgb(255, 0, 0));
}

class HandDrawnTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The Maps folder is where the hand-drawn picture is looked for.
        ASSERT_TRUE(QDir(dir_.path()).mkpath("Maps"));
        // A picture of stripes in four colours, 222 by 128 pixels.
        QImage picture(222, 128, QImage::Format_RGB32);
        // Stripes in four colours, with the index (x / 3 + y / 5) % 4, so any shift or scaling
        // changes pixels.
        const QRgb colours[4] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(220, 220, 40)};
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, colours[(x / 3 + y / 5) % 4]);
        picture_ = picture;
        // The %100 name is the first in lookup order for "field.map".
        const std::string path = dir_.path().toStdString() + "/Maps/field%100.bmp";
        ASSERT_TRUE(Dib(picture).WriteFile(path.c_str()));
    }

    QImage Draw(TestView& view, const QRect& rect)
    {
        // White before drawing, so any pixel the map leaves unpainted shows as white rather than
        // black.
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        // The canvas origin is the rectangle's top left, so map pixel rect.topLeft lands at image
        // (0,0).
        canvas.SetOrigin(rect.topLeft());
        view.DrawMap(canvas, rect);
        return image;
    }

    QTemporaryDir dir_;
    QImage picture_;
};

TEST_F(HandDrawnTest, ReplacesTheTilesInTheRaisedViews)
{
    ArtHome home(dir_.path().toUtf8().constData());
    Map map(4, 4);
    TestView view(map, 4);
    view.SetMapFileName("field.map");
    // Checks for the picture file; the flag below is only asserted after this.
    view.CheckDrawn();
    ASSERT_TRUE(view.HasHandDrawnMap());
    view.SetHandDrawn3DMap(true);
    // No current-hex outline over the picture.
    view.SetCurrentHex(-1, -1);
    // Zoom 4: pixel for pixel, black beyond.
    const QRect rect(-10, -10, 260, 160);
    QImage image = Draw(view, rect);
    for (int y = 0; y < picture_.height(); ++y)
        for (int x = 0; x < picture_.width(); ++x)
            ASSERT_EQ(image.pixel(x + 10, y + 10), picture_.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(235, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(20, 145), qRgb(0, 0, 0));
    // Zoom 3: 55/111 of the width, half the height, and only the picture's colours.
    view.StoreZoom(3);
    image = Draw(view, QRect(0, 0, 200, 100));
    std::set<QRgb> colours;
    for (int y = 0; y < picture_.height(); ++y)
        for (int x = 0; x < picture_.width(); ++x)
            colours.insert(picture_.pixel(x, y));
    // Every pixel of the scaled picture must be one of the four stripe colours.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 110; ++x)
            ASSERT_TRUE(colours.count(image.pixel(x, y)) != 0) << x << "," << y;
    EXPECT_EQ(image.pixel(110, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 64), qRgb(0, 0, 0));
    // No tiles; the outlines over the picture when they are on.
    view.ToggleHexOutlines();
    RecordingCanvas canvas;
    view.DrawMap(canvas, QRect(0, 0, 200, 100));
    EXPECT_TRUE(LinesStarting(canvas.Lines(), "cell").empty());
    ASSERT_FALSE(canvas.Lines().empty());
    EXPECT_EQ(canvas.Lines()[0].rfind("picture handdrawn50 0,0 110x64", 0), 0u);
    EXPECT_FALSE(LinesStarting(canvas.Lines(), "polyline").empty());
    // In 2D the tiles.
    view.StoreZoom(1);
    canvas.Clear();
    view.DrawMap(canvas, QRect(0, 0, 200, 100));
    EXPECT_TRUE(LinesStarting(canvas.Lines(), "picture").empty());
}

TEST_F(HandDrawnTest, WithoutAFileTheRaisedViewsKeepTheTiles)
{
    ArtHome home(dir_.path().toUtf8().constData());
    Map map(4, 4);
    TestView view(map, 4);
    // No picture exists for "other.map", so the raised view keeps its tiles even with the switch
    // on.
    view.SetMapFileName("other.map");
    view.CheckDrawn();
    EXPECT_FALSE(view.HasHandDrawnMap());
    view.SetHandDrawn3DMap(true);
    RecordingCanvas canvas;
    view.DrawMap(canvas, QRect(0, 0, 200, 100));
    EXPECT_TRUE(LinesStarting(canvas.Lines(), "picture").empty());
}
} // namespace

namespace
{
TEST_F(Terrain3DTest, CurrentHexOutlineIsClippedInTheRaisedViews)
{
    Map map(4, 4);
    TestView view(map, 4);
    view.SetCurrentHex(1, 1);
    RecordingCanvas canvas;
    view.DrawCurrentHexHighlight(canvas);
    const std::vector<std::string>& lines = canvas.Lines();
    // In the raised view the outline is wrapped in a clip push and pop, three lines in all.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("clip push", 0), 0u);
    EXPECT_EQ(lines[1].rfind("polyline", 0), 0u);
    EXPECT_EQ(lines[2], "clip pop");
    // In 2D no clip.
    view.StoreZoom(1);
    canvas.Clear();
    view.DrawCurrentHexHighlight(canvas);
    // At zoom 1 the outline is drawn with no clip.
    EXPECT_TRUE(LinesStarting(canvas.Lines(), "clip").empty());
}

TEST_F(Terrain3DTest, ShadedNeighboursKeepOneDither)
{
    for (int zoom : {3, 4}) {
        Map map(4, 4);
        TestView view(map, zoom);
        QImage image(view.MapPixelWidth(), view.MapPixelHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PainterCanvas canvas(painter);
            // Four neighbouring hexes shaded onto one image, overlapping at their edges.
            for (HexCoor hex : {HexCoor(1, 1), HexCoor(1, 2), HexCoor(2, 1), HexCoor(2, 2)})
                view.DrawHexShade(canvas, hex.column, hex.row);
        }
        // Every black pixel has the same parity of x + y, across all four hexes.
        std::set<int> phases;
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(0, 0, 0)) {
                    phases.insert((x + y) & 1);
                    ++black;
                }
        // One parity for x + y among all black pixels means neighbours' dithers line up and never
        // cancel each other.
        EXPECT_EQ(phases.size(), 1u) << zoom;
        // More than 400 black pixels, so the parity check is not passing on an empty image.
        EXPECT_GT(black, 4 * 100) << zoom;
    }
}
} // namespace
