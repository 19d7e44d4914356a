// The generated map art: the files the view loads, their layout, and that tiles
// drawn where the view draws them meet their neighbours.
#include "MapArt.h"
#include "ViewTestSupport.h"

#include "model/Hex.h"
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "view/Canvas.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <queue>
#include <set>
#include <string>

namespace
{
std::string ArtFile(SheetId id, int scale)
{
    return std::string(KDX_GAME_COPY) + "/Map/" + LayoutOf(id).stem + kScaleSuffix[scale] + ".bmp";
}

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}


// A sheet file: 24 bits, its size, the key at (0, 0) and no colour near the key, which
// would show as a fringe. Returns the picture (null when the file does not read).
QImage CheckSheetFile(const std::string& path, QSize size)
{
    Dib dib(path.c_str());
    EXPECT_FALSE(dib.IsEmpty());
    if (dib.IsEmpty())
        return QImage();
    EXPECT_EQ(dib.BitsPerPixel(), 24);
    EXPECT_EQ(QSize(dib.Width(), dib.Height()), size);
    EXPECT_TRUE(IsKey(dib.Pixel(0, 0)));
    QImage image = dib.ToImage();
    int near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            int distance = std::abs(qRed(p) - 255) + std::abs(qGreen(p)) + std::abs(qBlue(p) - 255);
            if (!IsKey(p) && distance < 160)
                ++near;
        }
    EXPECT_EQ(near, 0);
    return image;
}

TEST(MapArt, EverySheetExistsAtItsLayoutsSizeWithTheKeyAndReadsBack)
{
    for (SheetId id : kPaintedSheets)
        for (int scale = 0; scale < kScales; ++scale) {
            SCOPED_TRACE(ArtFile(id, scale));
            CheckSheetFile(ArtFile(id, scale), SheetSize(id, scale));
        }
}

TEST(MapArt, EachGroundShadeDiffersVisiblyFromTheNext)
{
    for (int shade = 1; shade < Palette::kGroundShades; ++shade) {
        QColor a = Palette::Ground(shade - 1), b = Palette::Ground(shade);
        int difference =
            std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        EXPECT_GE(difference, 12) << shade;
    }
}

// A back buffer at a pixel ratio of 2: cells are doubled pixel for pixel, so every
// pixel is the background or a colour of the sheet, never a blend with the key.
TEST(MapArt, CellsScaleByNearestNeighbourOnHighDensityScreens)
{
    QImage sheet = PaintSheet(Sheet2DFeatures, 1);
    XCBitmap bitmap(sheet);
    QImage buffer(200, 160, QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(2.0);
    buffer.fill(Qt::black);
    {
        QPainter painter(&buffer);
        PainterCanvas canvas(painter);
        canvas.Cell("2DFeatures50", bitmap, QRect(0, 0, 36, 30), QRect(10, 10, 36, 30));
        canvas.Cell("2DFeatures50", bitmap, QRect(36, 180, 36, 30), QRect(40, 30, 36, 30));
    }
    std::set<QRgb> colours;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            colours.insert(sheet.pixel(x, y) | 0xFF000000u);
    int painted = 0;
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x) {
            QRgb p = buffer.pixel(x, y) | 0xFF000000u;
            if (p == 0xFF000000u)
                continue;
            ++painted;
            ASSERT_TRUE(colours.count(p) != 0 && !IsKey(p)) << x << "," << y;
        }
    EXPECT_GT(painted, 36 * 30);
}

TEST(MapArt, Every3DAndTrenchSheetAtItsSizeWithTheKeyAndNoCellEmpty)
{
    for (SheetId id : kPainted3DSheets)
        for (int scale = 0; scale < FilesOf(id); ++scale) {
            const std::string path = std::string(KDX_GAME_COPY) + "/Map/" + SheetFileName(id, scale) + ".bmp";
            SCOPED_TRACE(path);
            const QImage image = CheckSheetFile(path, SheetSize(id, scale));
            if (image.isNull())
                continue;
            // Every cell of a gridded sheet the view reaches holds a picture.
            const SheetLayout& layout = LayoutOf(id);
            if (layout.columns == 0)
                continue;
            const int w = image.width() / layout.columns, h = image.height() / layout.rows;
            int cells = layout.columns * layout.rows;
            if (id == Sheet3DTrails || id == Sheet3DRoads || id == Sheet3DPikes || id == Sheet3DRail)
                cells = kMaskCells;
            else if (id == Sheet3DGround)
                cells = 16 * 6 + 3;
            else if (id == Sheet3DTrees)
                cells = 6 * 6;
            else if (id == Sheet3DFeatures)
                cells = 6 * 2 + 12;
            else if (id == Sheet3DStreams || id == Sheet3DCreeks)
                cells = kWaterPieces + 1; // cells 0 .. 26 hold the pieces; 8 is unused
            else if (id == Sheet2DTrench || id == Sheet3DTrench)
                cells = id == Sheet2DTrench ? kTrenchPlaces : 64;
            for (int i = 0; i < cells; ++i) {
                if ((id == Sheet3DStreams || id == Sheet3DCreeks) && i == 8)
                    continue;
                const int column = i % layout.columns, row = i / layout.columns;
                bool painted = false;
                for (int y = row * h; y < (row + 1) * h && !painted; ++y)
                    for (int x = column * w; x < (column + 1) * w && !painted; ++x)
                        painted = !IsKey(image.pixel(x, y));
                EXPECT_TRUE(painted) << "cell " << i;
            }
        }
}

TEST(MapArt, TwoRunsPaintIdenticalBytes)
{
    // The 3D sheets: this run's picture against the file the build's run wrote.
    for (SheetId id : kPainted3DSheets) {
        QTemporaryDir dir;
        std::string again = dir.path().toStdString() + "/again.bmp";
        ASSERT_TRUE(Dib(PaintSheet(id, 1)).WriteFile(again.c_str()));
        EXPECT_EQ(Bytes(again), Bytes(std::string(KDX_GAME_COPY) + "/Map/" + SheetFileName(id, 1) + ".bmp"))
            << LayoutOf(id).stem;
    }
    for (SheetId id : kPaintedSheets) {
        QImage first = PaintSheet(id, 1);
        QImage second = PaintSheet(id, 1);
        EXPECT_EQ(first, second) << LayoutOf(id).stem;
        // The build's file is what this run paints, byte for byte.
        QTemporaryDir dir;
        std::string again = dir.path().toStdString() + "/again.bmp";
        ASSERT_TRUE(Dib(first).WriteFile(again.c_str()));
        EXPECT_EQ(Bytes(again), Bytes(ArtFile(id, 1))) << LayoutOf(id).stem;
    }
}

TEST(MapArt, ExampleCandidateListsAndEveryMaskHasOne)
{
    using V = std::vector<int>;
    EXPECT_EQ(FittedCandidates(FittedForest, 0), (V{1, 3, 7, 9, 10, 13, 15, 16, 17}));
    EXPECT_EQ(FittedCandidates(FittedTown, 0), (V{1, 3, 7, 9, 10, 11}));
    EXPECT_EQ(FittedCandidates(FittedOrchard, 0), (V{1, 3, 4, 5}));
    EXPECT_EQ(FittedCandidates(FittedForest, 1), (V{10, 16, 17}));
    EXPECT_EQ(FittedCandidates(FittedTown, 1), (V{10, 11}));
    EXPECT_EQ(FittedCandidates(FittedOrchard, 1), (V{4, 5}));
    EXPECT_EQ(FittedCandidates(FittedForest, 5), (V{0, 1, 2, 3, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(kMaskTable[5], 29);
    for (FittedTerrain t : {FittedForest, FittedTown, FittedOrchard})
        for (int place = 0; place < kMaskCells; ++place) {
            const std::vector<int>& list = FittedCandidates(t, place);
            EXPECT_FALSE(list.empty()) << t << " " << place;
            EXPECT_LE(int(list.size()), t == FittedForest ? 19 : t == FittedTown ? 15 : 7);
        }
    for (int mask = 1; mask < 64; ++mask)
        EXPECT_EQ(kMaskTable[std::size_t(MaskPlace(mask))], mask);
    EXPECT_EQ(MaskPlace(0), -1);
}

TEST(MapArt, OverlappingShorePiecesAreKey)
{
    for (int scale = 0; scale < kScales; ++scale) {
        QImage sheet = Dib(ArtFile(Sheet2DEdges, scale).c_str()).ToImage();
        int overlaps = 0;
        for (std::size_t i = 0; i < kEdgePieces.size(); ++i)
            for (std::size_t j = i + 1; j < kEdgePieces.size(); ++j) {
                auto at = [scale](const QRect& r) {
                    return QRect(AtScale(scale, r.x()), AtScale(scale, r.y()), AtScale(scale, r.width()),
                                 AtScale(scale, r.height()));
                };
                QRect overlap = at(kEdgePieces[i].source).intersected(at(kEdgePieces[j].source));
                for (int y = overlap.top(); y <= overlap.bottom(); ++y)
                    for (int x = overlap.left(); x <= overlap.right(); ++x, ++overlaps)
                        ASSERT_TRUE(IsKey(sheet.pixel(x, y))) << scale << ": " << x << "," << y;
            }
        EXPECT_GT(overlaps, 0);
    }
}

// Draws a view's whole fixture map at its zoom into an image of the key colour.
QImage Render(TestView& view)
{
    QImage image(view.MapPixelWidth(), view.MapPixelHeight(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(Palette::kKey));
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    view.HexPasses(canvas, HexRange{0, 0, view.GetMap().Width(), view.GetMap().Height()});
    return image;
}

TEST(MapArt, GroundTilesCoverAPatchWithoutAGap)
{
    ArtHome home;
    Map map(6, 6);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r)
            map.SetLevel(c, r, (c * 5 + r * 3) % 14);
    // The raised zooms on a flat patch of ground and one of water, where every hex top
    // shows whole.
    Map flat(6, 6), water(6, 6);
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 6; ++r)
            water.SetTerrain(c, r, TerrainWater);
    for (int pass = 0; pass < 7; ++pass) {
        const int zoom = pass < 5 ? pass : pass - 2;
        const Map& patch = pass < 3 ? map : pass < 5 ? flat : water;
        TestView view(patch, zoom);
        QImage image = Render(view);
        int gaps = 0;
        // Every pixel inside the inner hexes' hexagons is painted.
        for (int c = 1; c < 5; ++c)
            for (int r = 1; r < 5; ++r) {
                auto polygon = view.HexPolygon(c, r);
                QPolygon hexagon(QList<QPoint>(polygon.begin(), polygon.end()));
                QRect box = hexagon.boundingRect();
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        if (hexagon.containsPoint(QPoint(x, y), Qt::OddEvenFill) && IsKey(image.pixel(x, y)))
                            ++gaps;
            }
        EXPECT_EQ(gaps, 0) << "zoom " << zoom << " pass " << pass;
    }
}

// Follows pixels of the road's colours from one hex centre, to all eight neighbours
// (a thin diagonal line is whole to the eye); true when the other centre is reached.
bool Connected(const QImage& image, QPoint from, QPoint to, const std::vector<QRgb>& inks)
{
    auto is_ink = [&](QPoint p) {
        return image.rect().contains(p) &&
               std::find(inks.begin(), inks.end(), image.pixel(p) | 0xFF000000u) != inks.end();
    };
    std::vector<bool> seen(std::size_t(image.width() * image.height()), false);
    std::queue<QPoint> queue;
    queue.push(from);
    while (!queue.empty()) {
        QPoint p = queue.front();
        queue.pop();
        if (!is_ink(p) || seen[std::size_t(p.y() * image.width() + p.x())])
            continue;
        if (std::abs(p.x() - to.x()) + std::abs(p.y() - to.y()) <= 1)
            return true;
        seen[std::size_t(p.y() * image.width() + p.x())] = true;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                queue.push(p + QPoint(dx, dy));
    }
    return false;
}

TEST(MapArt, JoinedRoadsTouchAcrossEveryHexside)
{
    ArtHome home;
    struct Kind {
        int kind;
        std::vector<QRgb> inks;
    };
    // Road and pike by their fill and edge colours, rail by its rails and ties.
    const std::vector<Kind> kinds = {{HexsideRoad, {qRgb(170, 124, 74), qRgb(92, 62, 36)}},
                                     {HexsidePike, {qRgb(234, 218, 176), qRgb(104, 72, 42)}},
                                     {HexsideRail, {qRgb(22, 22, 22), qRgb(96, 70, 46)}}};
    // One view draws every case, its map refilled and its zoom set for each: a view
    // loads all its art when made.
    Map map(6, 6);
    TestView view(map, 0);
    for (const Kind& kind : kinds)
        for (int centre_column : {2, 3})
            for (int zoom = 0; zoom < 3; ++zoom) {
                map = Map(6, 6);
                HexCoor centre(centre_column, 2);
                for (int i = 0; i < 6; ++i)
                    map.AddSide(centre.column, centre.row, DirectionFromIndex(i), kind.kind);
                view.SetZoom(zoom, 0, 0);
                QImage image = Render(view);
                for (int i = 0; i < 6; ++i) {
                    HexCoor n;
                    ASSERT_TRUE(map.Adjacent(DirectionFromIndex(i), centre.column, centre.row, n));
                    EXPECT_TRUE(Connected(image, view.HexCentre(centre.column, centre.row),
                                          view.HexCentre(n.column, n.row), kind.inks))
                        << "kind " << kind.kind << " zoom " << zoom << " column " << centre_column << " side "
                        << i;
                }
            }
}
} // namespace
