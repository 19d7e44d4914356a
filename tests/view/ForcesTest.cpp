// The forces layer through the recorder: stacks, leaders and their letters,
// brigade colours, markers by zoom, the editor, Units Off, the symbol cells and the
// sheets it draws from.
#include "ViewTestSupport.h"

#include "../model/SmallBattle.h"
#include "view/Canvas.h"
#include "view/Draw.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// Test-only Draw whose constructor fixes the zoom through SetZoom(zoom, 0, 0), so each view starts
// at a known scale. StoreZoom is re-exported so one view can change zoom later without being
// rebuilt. SetEditor writes m_editor directly and so switches the editor markers without any other
// setup.
class ForcesView : public Draw
{
  public:
    ForcesView(const BattleEngine& engine, int zoom) : Draw(engine) { SetZoom(zoom, 0, 0); }
    using Geometry::StoreZoom;
    void SetEditor(bool on) { m_editor = on; }
    // Draws only the single hex (c, r) as a 1x1 region into a fresh recorder, so lines from
    // neighbouring hexes never mix in. The recorded lines keep drawing order, which Cells and
    // LinesStarting then filter.
    std::vector<std::string> Record(int c, int r)
    {
        RecordingCanvas dc;
        RegionDraw(dc, c, r, 1, 1);
        return dc.Lines();
    }
};

// The destination rectangle of a recorded cell line, and which cell it was.
struct SheetLine {
    // Sheet name as recorded, at most 31 characters because of the sscanf width.
    std::string sheet;
    // Index on the sheet, counted row by row over 12 columns.
    int cell;
    // Where the cell was drawn on the canvas.
    QRect to;
};

// Keeps only "cell 2DSymbols..." lines and drops any that do not yield all nine fields. The index
// comes from the source rectangle as row times 12 plus column. For example, a source at 96,64 with
// 32x32 cells is row 2, column 3, so cell 27. Output order is drawing order.
std::vector<SheetLine> Cells(const std::vector<std::string>& lines)
{
    std::vector<SheetLine> out;
    for (const std::string& line : LinesStarting(lines, "cell 2DSymbols")) {
        char sheet[32];
        int sx, sy, sw, sh, dx, dy, dw, dh;
        if (std::sscanf(line.c_str(), "cell %31s %d,%d %dx%d -> %d,%d %dx%d", sheet, &sx, &sy, &sw, &sh, &dx, &dy,
                        &dw, &dh) == 9)
            out.push_back({sheet, sy / sh * 12 + sx / sw, QRect(dx, dy, dw, dh)});
    }
    return out;
}

// The start of the recorder's line of a text at a point (written through a stream:
// GCC 12 warns falsely on chains of string concatenation).
std::string TextAt(QPoint at)
{
    std::ostringstream out;
    // The trailing space keeps a prefix such as "text 10,5 " from also matching a line at 10,50.
    out << "text " << at.x() << "," << at.y() << " ";
    return out.str();
}

// Counts by index only, for tests that check how many of a cell appear but not their order.
int CountCells(const std::vector<SheetLine>& cells, int cell)
{
    return int(std::count_if(cells.begin(), cells.end(), [&](const SheetLine& c) { return c.cell == cell; }));
}

// Members are built in declaration order, so home_ exists before battle_ is set up on a 12x12 map.
// ob_ holds the item handles that the tests stack.
class ForcesTest : public testing::Test
{
  protected:
    ForcesTest() { ob_ = SetUpSmallBattle(battle_, 12, 12); }
    // Appends to the stack at (c, r), so the order of Put calls is the stack order.
    void Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        battle_.Stack(c, r).Add(MakeCounter(item, facing, flags));
    }
    ArtHome home_;
    BattleEngine battle_;
    SmallOB ob_;
};

// Six counters give five lines, four bases and the top symbol, so bases stop at four. At zoom 1, k
// is 3 and the step is 2, which puts the bases at offsets (-3,3), (-1,1), (1,-1) and (3,-3) from
// CellRect. The symbol sits exactly on the fourth base.
TEST_F(ForcesTest, SixFriendlyCountersGiveFourBasesTheLastUnderTheTopSymbol)
{
    for (Item* item : {ob_.foot1, ob_.foot2, ob_.foot3, ob_.horse, ob_.battery, ob_.foot4})
        Put(4, 4, item);
    const int step[3] = {1, 2, 4};
    for (int zoom = 0; zoom < 3; ++zoom) {
        ForcesView view(battle_, zoom);
        const std::vector<SheetLine> cells = Cells(view.Record(4, 4));
        ASSERT_EQ(cells.size(), 5u) << zoom;
        const QRect centred = view.CellRect(4, 4);
        const int k = zoom == 0 ? 1 : zoom == 1 ? 3 : 6;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cells[std::size_t(i)].cell, SymbolCell::kBaseSide0);
            EXPECT_EQ(cells[std::size_t(i)].to,
                      centred.translated(-k + i * step[zoom], k - i * step[zoom]));
        }
        EXPECT_EQ(cells[4].cell, SymbolCell::kInfantryLine);
        EXPECT_EQ(cells[4].to, cells[3].to);
    }
}

// Only counts per side are checked, plus which base comes first. The three enemy counters yield a
// single enemy base, and the five own counters yield three bases.
TEST_F(ForcesTest, FiveOwnAndThreeEnemyCountersShowOneEnemyBase)
{
    for (Item* item : {ob_.foot1, ob_.foot2, ob_.foot3, ob_.horse, ob_.foot4})
        Put(4, 4, item);
    for (Item* item : {ob_.rifles, ob_.enemyBattery, ob_.rifles})
        Put(4, 4, item);
    ForcesView view(battle_, 1);
    const std::vector<SheetLine> cells = Cells(view.Record(4, 4));
    EXPECT_EQ(CountCells(cells, SymbolCell::kBaseSide1), 1);
    EXPECT_EQ(CountCells(cells, SymbolCell::kBaseSide0), 3);
    // The bottom of the stack is drawn first.
    EXPECT_EQ(cells.front().cell, SymbolCell::kBaseSide1);
}

// The colonel goes in first and the general last. The last cell is the leader flag, and a single
// white "B" text is drawn at HexCentre plus ForcesDraw's own CommandLetterOffset, so the test
// follows that function rather than fixed numbers.
TEST_F(ForcesTest, OnlyLeadersShowTheHeadAsALeaderWithItsLetter)
{
    Put(4, 4, ob_.colonel);
    Put(4, 4, ob_.general);
    ForcesView view(battle_, 1);
    const std::vector<std::string> lines = view.Record(4, 4);
    const std::vector<SheetLine> cells = Cells(lines);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back().cell, SymbolCell::kLeader);
    const std::vector<std::string> texts = LinesStarting(lines, "text ");
    ASSERT_EQ(texts.size(), 1u);
    const QPoint at = view.HexCentre(4, 4) + ForcesDraw::CommandLetterOffset(0, 1);
    // rfind(prefix, 0) == 0 is a starts-with test on the text line.
    EXPECT_EQ(texts[0].rfind(TextAt(at), 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("#ffffff"), std::string::npos);
    EXPECT_NE(texts[0].find("\"B\""), std::string::npos);
    // Zoom 0 draws the letter in place of the flag.
    ForcesView small(battle_, 0);
    const std::vector<std::string> small_lines = small.Record(4, 4);
    EXPECT_EQ(CountCells(Cells(small_lines), SymbolCell::kLeader), 0);
    EXPECT_EQ(LinesStarting(small_lines, "text ").size(), 1u);
}

// Units are added one at a time, 0 to 5, under the general. The expected offset is table[min(n,
// 3)][zoom], so three or more units share one row. The alternative symbols shift x left by 7 at
// zoom 1 and by 14 at zoom 2. For example, n = 2 at zoom 2 gives (3,-4), which becomes (-11,-4)
// with alternative symbols. The flag is a global setter, so the test restores false at the end.
TEST_F(ForcesTest, CommandLetterFollowsTheStackOffsetsAndTheAlternativeSymbols)
{
    // With Leaders On Top the leader is one of the stack, so m counts every non-leader.
    Put(4, 4, ob_.general);
    Item* units[5] = {ob_.foot1, ob_.foot2, ob_.foot3, ob_.horse, ob_.foot4};
    const QPoint table[4][3] = {{QPoint(0, 4), QPoint(0, -2), QPoint(0, -1)},
                                {QPoint(1, 3), QPoint(1, -3), QPoint(2, -3)},
                                {QPoint(2, 2), QPoint(1, -4), QPoint(3, -4)},
                                {QPoint(2, 2), QPoint(3, -4), QPoint(4, -4)}};
    ForcesView view(battle_, 1);
    view.SetLeadersOnTop(true);
    for (int n = 0; n <= 5; ++n) {
        if (n > 0)
            Put(4, 4, units[n - 1]);
        for (int zoom = 0; zoom < 3; ++zoom)
            for (bool alternative : {false, true}) {
                SetAlternativeUnitSymbolsFlag(alternative);
                // StoreZoom on the same view keeps the SetLeadersOnTop setting across zooms.
                view.StoreZoom(zoom);
                const std::vector<std::string> texts = LinesStarting(view.Record(4, 4), "text ");
                ASSERT_EQ(texts.size(), 1u);
                QPoint at = view.HexCentre(4, 4) + table[std::min(n, 3)][zoom];
                if (alternative)
                    at.rx() -= zoom == 1 ? 7 : zoom == 2 ? 14 : 0;
                EXPECT_EQ(texts[0].rfind(TextAt(at), 0), 0u)
                    << "n " << n << " zoom " << zoom << " " << texts[0];
                EXPECT_NE(texts[0].find("\"A\""), std::string::npos);
            }
    }
    SetAlternativeUnitSymbolsFlag(false);
}

// Zoom 0 draws neither the fired mark nor breastworks. Zoom 1 draws one fired mark, and the Up and
// Down breastworks give one cell at kBreastworks and one three further on. Hex (5,5) carries a
// mine and is spotted by both sides, which gives two texts, the second holding "M". In editor mode
// no text is drawn there at all.
TEST_F(ForcesTest, MarkersByZoomAndTheEditor)
{
    Put(4, 4, ob_.foot1);
    battle_.SetHexFired(4, 4);
    battle_.AddBreastworks(4, 4, DirectionSet(Direction::Up | Direction::Down));
    battle_.AddHexFlags(5, 5, kHexMine);
    battle_.SetSpotted(0, 5, 5, kSpotted);
    battle_.SetSpotted(1, 5, 5, kSpotted);
    ForcesView zoom0(battle_, 0);
    std::vector<SheetLine> cells = Cells(zoom0.Record(4, 4));
    EXPECT_EQ(CountCells(cells, SymbolCell::kFiredMark), 0);
    EXPECT_EQ(CountCells(cells, SymbolCell::kBreastworks), 0);
    ForcesView zoom1(battle_, 1);
    cells = Cells(zoom1.Record(4, 4));
    EXPECT_EQ(CountCells(cells, SymbolCell::kFiredMark), 1);
    EXPECT_EQ(CountCells(cells, SymbolCell::kBreastworks), 1);
    EXPECT_EQ(CountCells(cells, SymbolCell::kBreastworks + 3), 1);

    std::vector<std::string> texts = LinesStarting(zoom1.Record(5, 5), "text ");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("\"M\""), std::string::npos);
    zoom1.SetEditor(true);
    EXPECT_TRUE(LinesStarting(zoom1.Record(5, 5), "text ").empty());
}

// With units hidden, the occupied hex gives exactly two cells: the hidden-units cell, then the
// objective cell offset by the holder, 1 here.
TEST_F(ForcesTest, UnitsOffShowOnlyTheOccupiedMarkAndTheOtherMarkers)
{
    Put(4, 4, ob_.foot1);
    battle_.ObjectiveAt(4, 4).holder = 1;
    ForcesView view(battle_, 1);
    view.ShowUnits(false);
    const std::vector<SheetLine> cells = Cells(view.Record(4, 4));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].cell, SymbolCell::kUnitsHidden);
    EXPECT_EQ(cells[1].cell, SymbolCell::kObjective + 1);
}

// With Units Off an occupied hex looks like an empty one: nothing is drawn over the
// terrain where the units stand, at any 2D zoom.
TEST_F(ForcesTest, UnitsOffDrawNothingWhereTheUnitsStand)
{
    // Paints through a real painter onto black, 48 pixels around the hex centre each way.
    // SetOrigin maps the area's corner to image (0,0). The painter's scope closes before the
    // comparison so that painting has ended; every pixel must still be black.
    Put(4, 4, ob_.foot1);
    Put(4, 4, ob_.battery);
    for (int zoom : {0, 1, 2}) {
        ForcesView view(battle_, zoom);
        view.ShowUnits(false);
        const QRect area(view.HexCentre(4, 4) - QPoint(48, 48), QSize(96, 96));
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            PainterCanvas canvas(painter);
            canvas.SetOrigin(area.topLeft());
            view.RegionDraw(canvas, 4, 4, 1, 1);
        }
        QImage black(area.size(), QImage::Format_ARGB32_Premultiplied);
        black.fill(Qt::black);
        EXPECT_EQ(image, black) << "zoom " << zoom;
    }
}

// An attacking enemy counter's base is kBaseSide1 + 1, and + 2 with the alternative highlight. The
// flag is reset afterwards because it is global.
TEST_F(ForcesTest, AttackingCountersStandOnHighlightedBasesInEitherColour)
{
    Put(4, 4, ob_.rifles, Direction::Down, kAttacking);
    ForcesView view(battle_, 1);
    EXPECT_EQ(Cells(view.Record(4, 4)).front().cell, SymbolCell::kBaseSide1 + 1);
    SetAlternativeHighlightColorFlag(true);
    EXPECT_EQ(Cells(view.Record(4, 4)).front().cell, SymbolCell::kBaseSide1 + 2);
    SetAlternativeHighlightColorFlag(false);
}

// Each case pins both the hash and the colour derived from it, including a byte of 128 or more.
TEST(BrigadeColour, NamesHashedAsSignedBytes)
{
    struct Case {
        const char* name;
        int hash;
        QColor colour;
    };
    const Case cases[] = {
        {"abc", 4, QColor(0, 0, 204)},
        {"", 0, QColor(51, 51, 51)},
        // A byte of 128 or more counts negative: -23, so the steps are 1, -2 and -4.
        {"\xE9", -23, QColor(51, 154, 52)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForcesDraw::NameHash(c.name), c.hash) << c.name;
        EXPECT_EQ(ForcesDraw::BrigadeColour(c.name), c.colour) << c.name;
    }
}

// Each case pins one sheet index for a kind, facing, formation and flag combination.
// Direction::None falls on the same cell as Up, and an out-of-range Direction(200) in column still
// yields cell 30.
TEST(UnitSymbolCell, KindFormationFacingRoutedAndNone)
{
    OB ob;
    SmallOB s = BuildSmallOB(ob);
    struct Case {
        Item* item;
        Direction facing;
        uint32_t flags;
        int cell;
    };
    const Case cases[] = {
        {s.foot1, Direction::Up, 0, 24},
        {s.foot1, Direction::UpLeft, 0, 29},
        {s.foot1, Direction::DownRight, kColumn, 32},
        {s.horse, Direction::Down, 0, 39},
        {s.horse, Direction::Down, kColumn, 45},
        {s.battery, Direction::UpRight, 0, 49},
        {s.battery, Direction::UpRight, kColumn, 55},
        {s.foot1, Direction::None, 0, 24},
        {s.foot1, Direction(200), kColumn, 30},
        {s.horse, Direction::Down, kRouted, 62},
        {s.wagon, Direction::Down, 0, 61},
        {s.flotilla, Direction::Down, kRouted, 63},
        {s.general, Direction::Down, kRouted, 70},
        {s.enemyGeneral, Direction::Up, 0, 71},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitSymbolCell(MakeCounter(c.item, c.facing, c.flags)), c.cell) << c.item->Name().Text();
}

// The sheet name is "2DSymbols", then the zoom's suffix, then "a" for alternative symbols. The
// second ArtHome, on an empty temporary directory, lives until the end of the test. With it in
// place no cell lines are recorded, rather than a failure.
TEST_F(ForcesTest, SheetsByZoomAndStyleAndAMissingSheetDrawsNothing)
{
    Put(4, 4, ob_.foot1);
    for (int zoom = 0; zoom < 3; ++zoom)
        for (bool alternative : {false, true}) {
            SetAlternativeUnitSymbolsFlag(alternative);
            ForcesView view(battle_, zoom);
            for (const SheetLine& cell : Cells(view.Record(4, 4)))
                EXPECT_EQ(cell.sheet, std::string("2DSymbols") + kScaleSuffix[zoom] + (alternative ? "a" : ""));
        }
    SetAlternativeUnitSymbolsFlag(false);
    QTemporaryDir empty;
    ArtHome nothing(empty.path().toUtf8().constData());
    ForcesView view(battle_, 1);
    EXPECT_TRUE(Cells(view.Record(4, 4)).empty());
}
} // namespace
