// The forces of the 3D zooms: the sheet kind, frame, plate kind and frame of every
// counter, the casualty cells, the slot order with its front clip, the selection,
// the leader letter and the framed colour bar, through the recorder.
#include "ViewTestSupport.h"

#include "../model/SmallBattle.h"
#include "view/Draw.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Wraps Draw at one fixed zoom, so a test can render a block of hexes and read back what was
// drawn, line by line, in drawing order.
class ZoomView : public Draw
{
  public:
    // The zoom is set once here, so a view records at that zoom for its whole life. Tests that
    // compare zooms 3 and 4 build one view for each.
    ZoomView(const BattleEngine& engine, int zoom) : Draw(engine) { SetZoom(zoom, 0, 0); }
    // Draws columns by rows hexes, starting at column c and row r, and returns the canvas lines in
    // the order they were drawn. The order matters wherever a test picks lines by position.
    std::vector<std::string> Record(int c, int r, int columns = 1, int rows = 1)
    {
        // A fresh canvas on each call keeps two Record calls on one view from mixing their lines.
        // The leader test relies on this when it records before and after SetLeadersOnTop.
        RecordingCanvas dc;
        RegionDraw(dc, c, r, columns, rows);
        return dc.Lines();
    }
};

// A counter of an item with a picture, facing, flags and spot.
Counter Make(Item* item, int facing = 0, uint32_t flags = 0, int picture = 0)
{
    // The picture is set on the item itself, not on the counter. Every later counter of the same
    // fixture item sees this picture until another Make call changes it. A null item skips the
    // picture and makes an empty counter.
    if (item != nullptr)
        item->SetPicture(picture);
    Counter counter = MakeCounter(item, DirectionFromIndex(facing), flags);
    return counter;
}

// One row of the kind table. It gives the input counter (item index, facing index, flags, picture)
// and the kind, frame and plate kind Sprite3D should give for it. A plate kind of -1 means no
// plate.
struct KindCase {
    const char* what;
    // Indices 7 and 8, used by some rows, pick the rifles and the enemy general in ItemOf.
    int item; // 0 foot, 1 battery, 2 horse, 3 general, 4 wagon, 5 flotilla, 6 enemy battery
    int facing;
    uint32_t flags;
    int picture;
    int kind;
    int frame;
    int base_kind;
};

// Members are built in declaration order, so home_ exists before battle_. Both exist before
// SetUpSmallBattle fills a 12 by 12 battle in the constructor body.
class ZoomTest : public testing::Test
{
  protected:
    ZoomTest() { ob_ = SetUpSmallBattle(battle_, 12, 12); }
    Item* ItemOf(int n)
    {
        // The order of this array is the index scheme of KindCase. Callers must stay within 0 to
        // 8.
        Item* items[] = {ob_.foot1, ob_.battery, ob_.horse, ob_.general, ob_.wagon, ob_.flotilla, ob_.enemyBattery,
                         ob_.rifles, ob_.enemyGeneral};
        return items[n];
    }
    // Adds a counter to the stack of hex (c, r), with its facing and its spot both given as
    // direction indices. It returns a reference to the stored copy, so a caller can still change
    // that counter's flags or position afterwards.
    Counter& Put(int c, int r, Item* item, int spot, int facing = 0, uint32_t flags = 0)
    {
        Counter counter = MakeCounter(item, DirectionFromIndex(facing), flags);
        // The spot is kept in the counter's position field. The no-spot test below empties this
        // field to take a counter off every spot.
        counter.position = DirectionFromIndex(spot);
        return battle_.Stack(c, r).Add(counter)->data;
    }
    ArtHome home_;
    BattleEngine battle_;
    SmallOB ob_;
};

// The expected frames are written as facing plus an offset. The routed rows are 6 times (side + 2
// * last), so with last = 4 an own routed counter facing 1 is 1 + 6 * 8 = 49, and the enemy rifles
// are 1 + 6 * 9 = 55.
TEST_F(ZoomTest, KindAndFrameOfEveryCounter)
{
    // The last infantry row is passed to Frame, and the routed rows are placed after it, as the
    // routed cases show.
    const int last = 4;
    const KindCase cases[] = {
        {"infantry line", 0, 2, 0, 1, 2, 2 + 12, 2},
        {"infantry column", 0, 3, kColumn, 3, 2, 3 + 36 + 6, 3},
        {"infantry routed side 0", 0, 1, kRouted, 2, 2, 1 + 6 * (0 + 2 * last), 0},
        {"enemy infantry routed", 7, 1, kRouted | kColumn, 2, 2, 1 + 6 * (1 + 2 * last), 0},
        {"facing none counts as Up", 0, 6, 0, 0, 2, 0, 2},
        {"picture -1", 0, 0, 0, -1, 2, -12, 2},
        {"picture 24", 0, 0, 0, 24, 2, 24 * 12, 2},
        {"guns unlimbered", 1, 4, 0, 7, 0, 4 + 42, 0},
        {"guns limbered side 0", 1, 5, kColumn, 7, 3, 5, 1},
        {"guns limbered side 1", 6, 5, kColumn, 15, 3, 5 + 6, 1},
        {"guns spiked", 1, 1, kSpiked, 7, 0, 1 + 30, 0},
        {"guns uncrewed picture 23", 6, 1, kUncrewed, 23, 0, 1 + 126, 0},
        {"limbered uncrewed from sheet a", 1, 2, kUncrewed | kColumn, 3, 0, 2, 1},
        {"spiked picture -1", 1, 0, kSpiked, -1, 0, 0, 0},
        {"spiked picture 24", 1, 0, kSpiked, 24, 0, 126, 0},
        {"cavalry dismounted", 2, 3, 0, 2, 2, 3 + 24, 2},
        {"cavalry mounted", 2, 3, kColumn, 2, 1, 3 + 12, 0},
        {"cavalry routed keeps its cells", 2, 3, kRouted | kColumn, 1, 1, 3 + 6, 0},
        {"leader on foot", 3, 4, 0, 0, 5, 4, 5},
        {"leader mounted side 1", 8, 4, kColumn, 0, 4, 10, 4},
        {"wagons", 4, 5, 0, 9, 3, 17, 1},
        {"gunboat", 5, 2, 0, 1, 6, 8, -1},
    };
    // Each row goes through Make, which sets that row's picture on the shared item first. A row
    // never inherits the picture of the row before it.
    for (const KindCase& k : cases) {
        const Counter counter = Make(ItemOf(k.item), k.facing, k.flags, k.picture);
        EXPECT_EQ(Sprite3D::Kind(counter), k.kind) << k.what;
        EXPECT_EQ(Sprite3D::Frame(counter, last), k.frame) << k.what;
        EXPECT_EQ(Sprite3D::BaseKind(counter), k.base_kind) << k.what;
    }
    // A default-constructed counter, with no item, still reports kind 0.
    EXPECT_EQ(Sprite3D::Kind(Counter()), 0);
}

// With the first flag set, the expected frame is the facing modulo 3 plus 3 for the enemy side:
// own facing 4 gives 1, enemy facing 2 gives 2 + 3. The other flag pairs add 6, 15 or 21. With the
// first flag clear, the result is 28 or 25 whatever the facing.
TEST_F(ZoomTest, PlateFramesBySideSelectionHighlightAndTheNeutralRows)
{
    const Counter own = Make(ob_.foot1, 4);
    const Counter enemy = Make(ob_.rifles, 2);
    EXPECT_EQ(Sprite3D::BaseFrame(own, true, false, false), 1);
    EXPECT_EQ(Sprite3D::BaseFrame(enemy, true, false, false), 2 + 3);
    EXPECT_EQ(Sprite3D::BaseFrame(own, true, false, true), 1 + 6);
    EXPECT_EQ(Sprite3D::BaseFrame(enemy, true, true, false), 2 + 15);
    EXPECT_EQ(Sprite3D::BaseFrame(enemy, true, true, true), 2 + 21);
    EXPECT_EQ(Sprite3D::BaseFrame(own, false, false, true), 28);
    EXPECT_EQ(Sprite3D::BaseFrame(own, false, true, false), 25);
    // Opposite facings share a frame.
    EXPECT_EQ(Sprite3D::BaseFrame(Make(ob_.foot1, 1), true, false, false),
              Sprite3D::BaseFrame(own, true, false, false));
}

TEST_F(ZoomTest, CasualtyCellsByCount)
{
    // Each expected cell is a band start plus the variant reduced to that band's width. For
    // example, 200 bodies with variant 7 give 4 + 7 % 5 = 6, while 201 bodies move to the next
    // band: 10 + 7 % 2 = 11. A count of 0 gives -1, meaning no cell.
    struct {
        int count, side, variant, cell;
    } cases[] = {{0, 0, 3, -1},  {1, 0, 3, 4 + 3},  {200, 0, 7, 4 + 2},  {201, 0, 7, 10 + 1},
                 {400, 1, 2, 22}, {401, 1, 2, 21},   {1, 1, 4, 16 + 4},   {100000, 0, 0, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(Sprite3D::CasualtyCell(c.count, c.side, c.variant), c.cell) << c.count;
}

TEST_F(ZoomTest, DisabledGunRowsCoverEveryPicture)
{
    // Each picture maps to the first picture of its group. These are the group starts 0, 5, 9, 13,
    // 17 and 21 that GunsUnlimbered in the art tool uses for its uncrewed frames.
    const int rows[] = {0, 0, 0, 0, 0, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13, 17, 17, 17, 17, 21, 21, 21};
    for (int p = 0; p < 24; ++p)
        EXPECT_EQ(Sprite3D::DisabledGunRow(p), rows[p]) << p;
    // Pictures outside 0 to 23 clamp to the first and the last group.
    EXPECT_EQ(Sprite3D::DisabledGunRow(-5), 0);
    EXPECT_EQ(Sprite3D::DisabledGunRow(400), 21);
}

TEST_F(ZoomTest, PlateOffsetsByKindAndFacing)
{
    // These pairs are the ones SpriteOffset in the art tool uses to place each figure. For
    // example, the limbered battery facing 4 is kind 3 and is shifted +4. The dismounted horse is
    // drawn as infantry line, at (0, -12).
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.general, 1)), QPoint(-6, -12));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.foot1, 0, kColumn)), QPoint(0, -14));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.foot1, 0, kColumn | kRouted)), QPoint(0, -12));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.battery, 4)), QPoint(-6, -8));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.battery, 4, kColumn)), QPoint(4, -12));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.battery, 1, kColumn)), QPoint(-4, -12));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.horse, 1, kColumn)), QPoint(-6, -12));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.horse, 1)), QPoint(0, -12));
    EXPECT_EQ(Sprite3D::BaseOffset(Make(ob_.wagon, 1)), QPoint(0, -12));
}

// Every spot and six breastworks in one hex: the plates, then the figures with the
// breastworks between them, the front clip pushed after the back slots and popped
// after the last.
TEST_F(ZoomTest, OneHexWithTwelveSpotsAndSixBreastworks)
{
    // Spots 0 to 5 each get one unit (the battery on even spots, foot2 on odd ones) and one
    // leader. Both face the same way as their spot index, giving twelve counters in the hex.
    for (int spot = 0; spot < 6; ++spot) {
        Put(4, 4, spot % 2 ? ob_.foot2 : ob_.battery, spot, spot);
        Put(4, 4, spot % 2 ? ob_.colonel : ob_.general, spot, spot);
    }
    // All six low bits are set, so the hex gets a breastwork on every side.
    battle_.AddBreastworks(4, 4, DirectionSet(0x3F));
    // Raises (4, 5), the neighbour that the prism test below treats as the front hex. This puts
    // its clip into the recording.
    battle_.SetLevel(4, 5, 3);
    std::ostringstream record;
    // Both raised zooms go into one text, each under a "zoom n" header, and the text is compared
    // to the stored golden file. Any change in drawing order or clip push and pop shows up as a
    // difference.
    for (int zoom : {3, 4}) {
        ZoomView view(battle_, zoom);
        record << "zoom " << zoom << "\n";
        for (const std::string& line : view.Record(4, 4))
            record << line << "\n";
    }
    EXPECT_GOLDEN_RECORD(record.str(), "units3d.txt");
}

TEST_F(ZoomTest, TheLaterCounterOnASpotIsDrawnAndOneWithoutASpotIsNot)
{
    Put(4, 4, ob_.foot1, 2, 0);
    // A second counter on spot 2, in column and facing 3. It is added later, so it is the one
    // expected to be drawn.
    Put(4, 4, ob_.foot2, 2, 3, kColumn);
    Counter& lost = Put(4, 4, ob_.foot3, 0);
    // Clearing the position takes foot3 off every spot. Its figure must not appear in the record.
    lost.position = Direction();
    ZoomView view(battle_, 4);
    const std::vector<std::string> figures = LinesStarting(view.Record(4, 4), "cell 3DUnits100c");
    ASSERT_EQ(figures.size(), 1u);
    // Facing 3 in column: frame 9 of row 0.
    EXPECT_EQ(figures[0].rfind("cell 3DUnits100c 594,0 66x66", 0), 0u) << figures[0];
}

TEST_F(ZoomTest, UnitsOffAndBasesOffChooseThePlates)
{
    Put(4, 4, ob_.foot1, 0, 1);
    Counter& marked = Put(4, 4, ob_.foot2, 3, 1);
    // The attacking flag makes this counter the highlighted one, whose plate is expected among the
    // neutral highlighted frames.
    marked.SetFlags(kAttacking);
    {
        ZoomView view(battle_, 4);
        view.ShowUnits(false);
        const std::vector<std::string> lines = view.Record(4, 4);
        // Neutral plates 28 (plain) and 25 (highlighted); no figures.
        EXPECT_EQ(LinesStarting(lines, "cell 3DUnits").size(), 0u);
        const std::vector<std::string> plates = LinesStarting(lines, "cell 3DBases100c");
        ASSERT_EQ(plates.size(), 2u);
        // The sheet holds 6 plates to a row, each 86 by 44. Frame 28 is column 4 of row 4, which
        // is 344,176, and frame 25 is column 1 of row 4, which is 86,176. The plain plate comes
        // first.
        EXPECT_EQ(plates[0].rfind("cell 3DBases100c 344,176 86x44", 0), 0u) << plates[0];
        EXPECT_EQ(plates[1].rfind("cell 3DBases100c 86,176 86x44", 0), 0u) << plates[1];
    }
    {
        ZoomView view(battle_, 4);
        view.ShowUnitBases(false);
        // With plates turned off, a plate is still drawn for the highlighted counter but not for
        // the plain one.
        const std::vector<std::string> plates = LinesStarting(view.Record(4, 4), "cell 3DBases100c");
        // Only the highlighted counter stands on a plate, the neutral highlighted one (25).
        ASSERT_EQ(plates.size(), 1u);
        EXPECT_EQ(plates[0].rfind("cell 3DBases100c 86,176 86x44", 0), 0u) << plates[0];
    }
}

TEST_F(ZoomTest, SelectionFlagsShowOnTheCurrentHexOnly)
{
    Put(4, 4, ob_.foot1, 0, 0);
    Put(4, 4, ob_.foot2, 3, 0);
    ZoomView view(battle_, 4);
    view.SetCurrentHex(4, 4);
    // Of these three indices, the checks below show that only 1 ends up selected in hex (4, 4).
    // Indices 0 and 2 to 7 stay unselected, and selection does not carry over to any other hex.
    const int indices[] = {1, 8, -1};
    view.SetSelectedUnits(indices, 3);
    EXPECT_TRUE(view.IsSelectedUnit(1, 4, 4));
    EXPECT_FALSE(view.IsSelectedUnit(0, 4, 4));
    EXPECT_FALSE(view.IsSelectedUnit(1, 4, 5));
    for (int i = 2; i < 8; ++i)
        EXPECT_FALSE(view.IsSelectedUnit(i, 4, 4));
    const std::vector<std::string> plates = LinesStarting(view.Record(4, 4), "cell 3DBases100c");
    ASSERT_EQ(plates.size(), 2u);
    // The unselected counter's plate is frame 0. The selected one's is frame 6, which starts the
    // second 44-pixel row.
    EXPECT_EQ(plates[0].rfind("cell 3DBases100c 0,0 ", 0), 0u) << plates[0];
    EXPECT_EQ(plates[1].rfind("cell 3DBases100c 0,44 ", 0), 0u) << plates[1];
    // Moving the selection to another hex and back clears the earlier unit selection.
    view.SelectHex(5, 5);
    view.SelectHex(4, 4);
    EXPECT_FALSE(view.IsSelectedUnit(1, 4, 4));
}

TEST_F(ZoomTest, LeaderLetterOfTheHighestCommandOutlinedInBlack)
{
    Put(4, 4, ob_.colonel, 1);
    Put(4, 4, ob_.general, 2);
    ZoomView view(battle_, 4);
    // Without leaders on top, no text is drawn at all.
    EXPECT_TRUE(LinesStarting(view.Record(4, 4), "text ").empty());
    view.SetLeadersOnTop(true);
    const std::vector<std::string> texts = LinesStarting(view.Record(4, 4), "text ");
    // Five text lines in all: black copies come first, and the white letter comes last, so it lies
    // over them.
    ASSERT_EQ(texts.size(), 5u);
    // The letter sits at a fixed offset of (32, 29) up and left from the hex centre.
    const QPoint at = view.HexCentre(4, 4) - QPoint(32, 29);
    std::ostringstream white;
    white << "text " << at.x() << "," << at.y() << " #ffffff";
    EXPECT_EQ(texts[4].rfind(white.str(), 0), 0u) << texts[4];
    EXPECT_NE(texts[4].find("\"A\""), std::string::npos);
    EXPECT_NE(texts[0].find("#000000"), std::string::npos);
}

TEST_F(ZoomTest, BrigadeColoursReplaceThePlateAndFrameTheHighlighted)
{
    Put(4, 4, ob_.foot1, 0, 0).SetFlags(kAttacking);
    Put(4, 4, ob_.foot2, 3, 0);
    ZoomView view(battle_, 3);
    view.ShowBrigadeColors(true);
    const std::vector<std::string> lines = view.Record(4, 4);
    // With brigade colours on, no plate cells are drawn. Each counter gets one fill instead, and
    // only the attacking counter gets the 2-pixel yellow frame.
    EXPECT_TRUE(LinesStarting(lines, "cell 3DBases").empty());
    EXPECT_EQ(LinesStarting(lines, "fill ").size(), 2u);
    const std::vector<std::string> frames = LinesStarting(lines, "polyline pen #ffff00/2");
    ASSERT_EQ(frames.size(), 1u);
}

TEST_F(ZoomTest, CasualtiesMarkersAndHiddenUnits)
{
    // Side 0 gets 201 bodies and side 1 gets 200, so the two sides fall in different bands.
    battle_.AddBodies(201, 4, 4, 0);
    battle_.AddBodies(200, 4, 4, 1);
    battle_.SetBodiesMarkA(4, 4);
    battle_.SetBodiesMarkB(4, 4);
    ZoomView view(battle_, 4);
    const std::vector<std::string> cells = LinesStarting(view.Record(4, 4), "cell 3DSymbols100");
    // 8 is 4 + 4, the column plus row of the hex, as the trench test also writes it for this hex.
    const int v = 8;
    auto cell = [](int n) {
        std::ostringstream line;
        // Cell n of a 12-column sheet of 64-pixel cells. For example, cell 41 is at 320,192.
        line << "cell 3DSymbols100 " << 64 * (n % 12) << "," << 64 * (n / 12) << " 64x64";
        return line.str();
    };
    ASSERT_EQ(cells.size(), 4u);
    // The cells are expected in the order side 0, side 1, mark A, mark B. With v = 8 they are 10,
    // 19, 41 and 42.
    EXPECT_EQ(cells[0].rfind(cell(10 + v % 2), 0), 0u);
    EXPECT_EQ(cells[1].rfind(cell(16 + v % 5), 0), 0u);
    EXPECT_EQ(cells[2].rfind(cell(39 + v % 3), 0), 0u);
    EXPECT_EQ(cells[3].rfind(cell(42 + v % 2), 0), 0u);
    view.ShowCarnage(false);
    // With carnage off, no symbol cell is drawn for the bodies or the marks.
    EXPECT_TRUE(LinesStarting(view.Record(4, 4), "cell 3DSymbols100").empty());
}

// A figure on the Down spot of a hex whose Down neighbour is higher loses exactly the
// pixels inside that neighbour's prism.
TEST_F(ZoomTest, AHigherFrontHexHidesPartOfTheFigure)
{
    // The figure stands on spot 3, facing 3. The neighbour at (4, 5) is raised above it next.
    Put(4, 4, ob_.foot1, 3, 3);
    battle_.SetLevel(4, 5, 4);
    ZoomView view(battle_, 4);
    QImage image(view.MapPixelWidth(), view.MapPixelHeight(), QImage::Format_ARGB32_Premultiplied);
    // The image is filled with black first, so any pixel that is not black was drawn by
    // RegionDraw.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        view.RegionDraw(canvas, 4, 4, 1, 1);
    }
    const auto prism = view.HexPrism(4, 5);
    const QPolygon front(QList<QPoint>(prism.begin(), prism.end()));
    const QPoint spot = view.UnitSpots(4, 4)[3];
    // The 66 by 66 figure cell centred on the spot bounds the pixels that are checked.
    const QRect figure(spot - QPoint(33, 33), QSize(66, 66));
    int hidden_drawn = 0, shown = 0;
    for (int y = figure.top(); y <= figure.bottom(); ++y)
        for (int x = figure.left(); x <= figure.right(); ++x) {
            const bool drawn = image.pixel(x, y) != qRgb(0, 0, 0);
            // Pixels inside the neighbour's prism polygon are counted apart from those outside it.
            if (front.containsPoint(QPoint(x, y), Qt::OddEvenFill))
                hidden_drawn += drawn ? 1 : 0;
            else
                shown += drawn ? 1 : 0;
        }
    EXPECT_EQ(hidden_drawn, 0);
    // Nothing may show inside the prism, but some of the figure must show outside it. This keeps
    // the test from passing on an empty drawing.
    EXPECT_GT(shown, 0);
}

// At pixel ratio 2 the direct copy of cells gives what the painter's nearest-neighbour
// scaling gives: a hex of figures drawn with a rectangular clip (direct) and with a clip
// of two pieces (painter) is the same picture, each cell pixel a square of four.
TEST_F(ZoomTest, FiguresAtPixelRatioTwoCopyAsThePainterScales)
{
    Put(4, 4, ob_.foot1, 0, 1);
    Put(4, 4, ob_.battery, 3, 2, kColumn);
    Put(4, 4, ob_.general, 1, 2);
    ZoomView view(battle_, 4);
    // A 222 by 160 logical area around the hex. At ratio 2 the image is twice as large in each
    // direction.
    const QRect area(view.HexX(4, 4) - 111, view.HexY(4, 4) - 96, 222, 160);
    auto draw = [&](bool direct) {
        QImage image(area.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::black);
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        // The origin moves the area's corner to the image's corner, so both draws cover the same
        // pixels.
        canvas.SetOrigin(area.topLeft());
        QRegion clip(area);
        // A second piece away from the area makes the clip no rectangle.
        if (!direct)
            clip += QRegion(area.right() + 10, area.bottom() + 10, 4, 4);
        canvas.PushClip(clip);
        view.RegionDraw(canvas, 4, 4, 1, 1);
        canvas.PopClip();
        return image;
    };
    const QImage direct = draw(true);
    const QImage painted = draw(false);
    int drawn = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            drawn += direct.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
    // More than 1000 drawn pixels are required, so the equality below cannot pass on two empty
    // pictures.
    EXPECT_GT(drawn, 1000);
    EXPECT_EQ(direct, painted);
}

// A trench in the raised views: the 3D trench piece for its neighbour mask (21 with no
// trench beside it) while the trench sheets are there, the 3D symbol's trench cell
// without them.
TEST_F(ZoomTest, TrenchPiecesAndTheirFallback)
{
    // Only (4, 4) gets a trench, so the view finds no trench beside it.
    battle_.AddHexFlags(4, 4, kHexTrench);
    // Each call builds a fresh view and returns the trench-piece cells first, then the 3D symbol
    // cells. One list then covers both the piece and its fallback.
    auto trench_lines = [&] {
        ZoomView view(battle_, 4);
        std::vector<std::string> lines = view.Record(4, 4);
        std::vector<std::string> out = LinesStarting(lines, "cell 3DTrench100");
        for (const std::string& line : LinesStarting(lines, "cell 3DSymbols100"))
            out.push_back(line);
        return out;
    };
    std::vector<std::string> lines = trench_lines();
    ASSERT_EQ(lines.size(), 1u);
    const int place = TrenchPlace3D(21);
    std::ostringstream piece;
    // Trench pieces lie 6 to a row, in 124 by 65 cells.
    piece << "cell 3DTrench100 " << (place % 6) * 124 << "," << (place / 6) * 65 << " 124x65";
    EXPECT_EQ(lines[0].rfind(piece.str(), 0), 0u) << lines[0];
    // A home whose Map folder holds only the 3D symbols.
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("Map");
    // Only the symbol sheet is copied into the temporary Map folder. The trench sheets are absent
    // there.
    ASSERT_TRUE(QFile::copy(QString(KDX_GAME_COPY) + "/Map/3DSymbols100.bmp", folder.path() + "/Map/3DSymbols100.bmp"));
    ArtHome bare(folder.path().toUtf8().constData());
    lines = trench_lines();
    ASSERT_EQ(lines.size(), 1u);
    // The fallback cell is the trench row start plus (column + row) % 6, which is kTrench + 2
    // here.
    const int cell = SymbolCell3D::kTrench + (4 + 4) % 6;
    std::ostringstream symbol;
    symbol << "cell 3DSymbols100 " << 64 * (cell % 12) << "," << 64 * (cell / 12) << " 64x64";
    EXPECT_EQ(lines[0].rfind(symbol.str(), 0), 0u) << lines[0];
}

// Every counter of the demo battle stands on a spot and reaches a drawn frame of its
// sheet and a plate, at both raised zooms.
TEST(ZoomDemo, EveryDemoCounterHasASpotAndDraws)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    int counters = 0;
    for (int zoom : {3, 4}) {
        Draw view(battle);
        view.SetZoom(zoom, 0, 0);
        // Zoom 3 uses the half-size frames and positions, and zoom 4 the full ones.
        const bool half = zoom == 3;
        for (int c = 0; c < battle.Width(); ++c)
            for (int r = 0; r < battle.Height(); ++r)
                for (const Counter& counter : battle.Stack(c, r)) {
                    ++counters;
                    // Every demo counter must stand on one of the six spots.
                    EXPECT_LT(DirectionIndex(counter.position), 6) << counter.Name();
                    const int kind = Sprite3D::Kind(counter);
                    const MapCopy::SheetRef sheet = view.SymbolSheet(kind);
                    ASSERT_NE(sheet.bitmap, nullptr);
                    // The frame rectangle must lie wholly inside the sheet image, or the view
                    // would read beyond it.
                    const QRect frame(Sprite3D::FramePosition(kind, Sprite3D::Frame(counter, view.LastInfantryRow()), half),
                                      Sprite3D::Size(kind, half));
                    EXPECT_TRUE(sheet.bitmap->Image().rect().contains(frame)) << counter.Name();
                    const int plate = Sprite3D::BaseKind(counter);
                    // A negative plate kind, such as the gunboat's -1, has no plate sheet to
                    // check.
                    if (plate >= 0) {
                        EXPECT_NE(view.BaseSheet(plate).bitmap, nullptr);
                    }
                }
    }
    // The demo must hold counters, or every check above would pass without running.
    EXPECT_GT(counters, 0);
}
} // namespace
