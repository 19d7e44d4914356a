// The Info pictures the art generator paints: sizes, keys, the demo's pictures,
// the panel's symbol cells, and two runs alike.
#include "PanelTestSupport.h"

#include "InfoArt.h"
#include "UnitArt.h"
#include "view/UnitSymbols.h"

#include <set>

namespace
{
// Takes the cell's top-left pixel as the reference and returns false at the first pixel that
// differs from it. QRect's right() and bottom() are inclusive, so an 18 x 12 cell at x 18 covers
// columns 18 to 35 and rows 0 to 11.
bool Uniform(const QImage& image, const QRect& cell)
{
    const QRgb first = image.pixel(cell.topLeft());
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// Both sides are converted to RGB32 before the file is compared with the painted picture, so only
// the pixels have to agree, not the storage format.
TEST(PanelArt, EveryPictureHasItsSizeAndTheBuildWroteIt)
{
    ArtHome home;
    for (int i = 0; i < kPanelPictures; ++i) {
        const PanelPicture picture = PanelPicture(i);
        const PanelPictureLayout& layout = LayoutOf(picture);
        SCOPED_TRACE(layout.name);
        const QImage painted = PaintPanelPicture(picture);
        EXPECT_EQ(painted.size(), QSize(layout.width, layout.height));
        const Dib file(PanelPictureFile(picture).c_str());
        ASSERT_FALSE(file.IsEmpty());
        EXPECT_EQ(XcCreate(file).convertToFormat(QImage::Format_RGB32), painted.convertToFormat(QImage::Format_RGB32));
    }
    const Dib sides("Info\\Sides.bmp");
    ASSERT_FALSE(sides.IsEmpty());
    // 180 pixels hold ten side images of 18 x 12, the same strip width the tree loads.
    EXPECT_EQ(XcCreate(sides).size(), QSize(180, 12));
    const Dib players("Info\\Players.bmp");
    ASSERT_FALSE(players.IsEmpty());
    EXPECT_EQ(XcCreate(players).convertToFormat(QImage::Format_RGB32), PaintPlayersPicture());
}

TEST(PanelArt, KeyedPicturesNeverBlendWithTheirKey)
{
    // Magenta is far from every colour drawn, so a blended edge would show as a
    // pixel near it.
    const QImage unknown = PaintPanelPicture(PictureUnknown);
    EXPECT_EQ(unknown.pixel(0, 0), PanelArt::kKey);
    int keyed = 0;
    for (int y = 0; y < unknown.height(); ++y)
        for (int x = 0; x < unknown.width(); ++x) {
            const QRgb p = unknown.pixel(x, y);
            if (p == PanelArt::kKey) {
                ++keyed;
                continue;
            }
            // d is the colour's summed distance from magenta (255, 0, 255). For example, (200, 50,
            // 200) gives 55 + 50 + 55 = 160 and passes, while (230, 20, 230) gives 25 + 20 + 25 =
            // 70 and fails as a blended edge.
            const int d = std::abs(qRed(p) - 255) + qGreen(p) + std::abs(qBlue(p) - 255);
            EXPECT_GT(d, 150) << x << "," << y;
        }
    // Integer division: in a 30 x 30 picture more than 300 pixels must be exactly the key.
    EXPECT_GT(keyed, unknown.width() * unknown.height() / 3);
    // The tree's images stand on white, each with something drawn.
    const QImage sides = PaintSidesPicture();
    // Opaque white, the alpha byte included.
    EXPECT_EQ(sides.pixel(0, 0), 0xFFFFFFFFu);
    for (int i = 0; i < PanelArt::kSidesImages; ++i)
        EXPECT_FALSE(Uniform(sides, QRect(i * 18, 0, 18, 12))) << i;
}

TEST(PanelArt, PlayerBadgesAreBlankThenSixteenDistinctBadges)
{
    const QImage players = PaintPlayersPicture();
    // Seventeen cells of 18 x 12: a blank first cell, then the badges.
    ASSERT_EQ(players.size(), QSize(17 * 18, 12));
    EXPECT_EQ(players.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(Uniform(players, QRect(0, 0, 18, 12)));
    std::set<QRgb> centres;
    // For cell 1 the rectangle is x 18 to 35, so the corners sampled are (18, 0) and (35, 11) and
    // the colour sample is (21, 8).
    for (int i = 1; i < PanelArt::kPlayersImages; ++i) {
        const QRect cell(i * 18, 0, 18, 12);
        EXPECT_FALSE(Uniform(players, cell)) << i;
        // The badge's corners stay on the key, so the tree shows it rounded.
        EXPECT_EQ(players.pixel(cell.left(), 0), 0xFFFFFFFFu) << i;
        EXPECT_EQ(players.pixel(cell.right(), cell.bottom()), 0xFFFFFFFFu) << i;
        // Left of the number, the badge's own colour.
        centres.insert(players.pixel(cell.left() + 3, 8));
    }
    // The set keeps only distinct colours, so sixteen entries need every sampled badge colour to
    // differ.
    EXPECT_EQ(centres.size(), 16u);
}

TEST(PanelArt, EveryDemoPictureIsADrawnCell)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    const QImage units = PaintPanelPicture(PictureUnitsColour);
    const QImage leaders = PaintPanelPicture(PictureLeadersColour);
    List<Item*> items;
    battle.Ob().CollectItems(items);
    std::set<int> leader_pictures;
    int checked = 0;
    for (const Item* item : items) {
        if (item->IsOrganization())
            continue;
        const bool leader = item->Type() == kLeaderItem;
        const QImage& sheet = leader ? leaders : units;
        const int w = leader ? PanelArt::kLeaderCellWidth : PanelArt::kUnitCellWidth;
        const int h = leader ? PanelArt::kLeaderCellHeight : PanelArt::kUnitCellHeight;
        const int p = item->Picture();
        // A leader's picture number is its cell index directly; a unit's cell comes from
        // UnitPictureCell.
        const int n = leader ? p : UnitPictureCell(item);
        ASSERT_GE(n, 0) << item->Name().Text();
        // Both sheets are read as grids 12 cells wide. For example, n = 14 gives column 2 and row
        // 1, so the cell starts at (2w, h).
        const QRect cell((n % 12) * w, (n / 12) * h, w, h);
        ASSERT_TRUE(sheet.rect().contains(cell)) << item->Name().Text();
        EXPECT_FALSE(Uniform(sheet, cell)) << item->Name().Text();
        // Six Union portraits, then six Confederate ones, in every row.
        if (leader) {
            // The column within the row picks the side: p = 17 gives 17 % 12 = 5, so the portrait
            // must belong to side 0.
            EXPECT_EQ(p % 12 < 6 ? 0 : 1, item->Side()) << item->Name().Text();
        }
        if (leader)
            leader_pictures.insert(p);
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // Every leader of the demo has a portrait of its own.
    EXPECT_EQ(leader_pictures.size(), 12u);
}

TEST(PanelArt, PortraitsDifferForEveryIndex)
{
    const QImage leaders = PaintPanelPicture(PictureLeadersColour);
    std::set<QByteArray> seen;
    for (int cell = 0; cell < PanelArt::kColumns * PanelArt::kLeaderRows; ++cell) {
        // Each 70 x 80 portrait's raw bytes act as its key, so two identical portraits would
        // collapse into one set entry.
        const QImage one = leaders.copy((cell % 12) * 70, (cell / 12) * 80, 70, 80);
        seen.insert(QByteArray(reinterpret_cast<const char*>(one.constBits()), one.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), std::size_t(PanelArt::kColumns * PanelArt::kLeaderRows));
}

TEST(PanelArt, TheHalfSymbolSheetsHoldThePanelCells)
{
    for (bool alternative : {false, true}) {
        const QImage sheet = PaintSymbolSheet(1, alternative);
        for (int cell : {66, 72, 77, 78, 83, 85, 90}) {
            EXPECT_TRUE(SymbolCellNamed(cell, 1)) << cell;
            // A cell's 32 x 32 square is found the same way. For example, 77 gives column 5 and
            // row 6, which is (160, 192).
            EXPECT_FALSE(Uniform(sheet, QRect((cell % 12) * 32, (cell / 12) * 32, 32, 32))) << cell;
        }
        // 84 stays the fired mark.
        EXPECT_TRUE(SymbolCellNamed(SymbolCell::kFiredMark, 1));
    }
    EXPECT_FALSE(SymbolCellNamed(SymbolCell::kPanelColumn, 2));
}

// Painting the same picture twice in one process must give equal images, so nothing painted may
// depend on state left over from an earlier paint.
TEST(PanelArt, TwoRunsPaintTheSame)
{
    for (PanelPicture picture : {PictureUnits, PictureLeaders, PictureAnonColour, PictureUnitbox, PictureTerrainV,
                                 PictureUnknown, PictureShiftLeftD})
        EXPECT_EQ(PaintPanelPicture(picture), PaintPanelPicture(picture)) << LayoutOf(picture).name;
    EXPECT_EQ(PaintSidesPicture(), PaintSidesPicture());
    EXPECT_EQ(PaintPlayersPicture(), PaintPlayersPicture());
}
} // namespace
