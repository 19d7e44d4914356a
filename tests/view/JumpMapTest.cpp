// The overview picture of the jump dialog: where each block's art comes from, when it
// is built, the side and objective dots over it, the view frame and the current hex.
#include "ViewTestSupport.h"

#include "../model/SmallBattle.h"
#include "view/Draw.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace
{
// An engine whose visible hexes the test names.
class HidingBattle : public BattleEngine
{
  public:
    // A hex counts as occupied only when its stack has a counter and the test has not listed it in
    // hidden.
    bool IsHexOccupied(int c, int r) const override
    {
        return !Stack(c, r).IsEmpty() && hidden.count({c, r}) == 0;
    }
    // Column and row pairs of the hexes the engine reports as empty.
    std::set<std::pair<int, int>> hidden;
};

class JumpView : public Draw
{
  public:
    explicit JumpView(const BattleEngine& engine) : Draw(engine) { SetZoom(1, 0, 0); }
};

// The colours of the pixels of a picture.
std::set<QRgb> Colours(const QImage& image)
{
    std::set<QRgb> colours;
    // Converting to RGB32 and forcing the alpha byte to 0xFF makes colours compare equal
    // regardless of the source format's alpha.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y) | 0xFF000000u);
    return colours;
}

// Draws into a black RGB32 picture. With the frame it calls DrawJumpView, which the tests below
// show adds the view frame and the current-hex box; without it, DrawJumpMap.
QImage DrawJump(JumpView& view, int w, int h, bool with_frame)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PainterCanvas dc(painter);
    if (with_frame)
        view.DrawJumpView(dc, w, h);
    else
        view.DrawJumpMap(dc, w, h);
    return image;
}

class JumpMapTest : public testing::Test
{
  protected:
    JumpMapTest() { ob_ = SetUpSmallBattle(battle_, 20, 12); }
    void Put(int c, int r, Item* item) { battle_.Stack(c, r).Add(MakeCounter(item, Direction::Up, 0)); }
    ArtHome home_;
    HidingBattle battle_;
    SmallOB ob_;
};

// Walks every block of several picture sizes, including a picture one pixel short of 230, a
// one-column map and a one-row map, and checks that each block maps to a hex on the map.
TEST(JumpMapBlocks, EveryBlockReadsAHexOnTheMapAndEvenColumnsSitLower)
{
    // 20 x 12 gives a picture of 320 x 230; (py + 2) of an odd column's last block
    // would reach row 12.
    const struct {
        int columns, rows, w, h;
    } maps[] = {
        {20, 12, 320, 230}, {20, 12, 320, 229}, {60, 40, 300, 240}, {1, 1024, 32, 480}, {1024, 1, 640, 32}};
    for (const auto& m : maps) {
        int last_row = -1;
        for (int px = 0; px < m.w; px += JumpMap::kBlock)
            for (int py = 0; py < m.h; py += JumpMap::kBlock) {
                const HexCoor hex = JumpMap::OverviewBlockHex(px, py, m.w, m.h, m.columns, m.rows);
                ASSERT_TRUE(hex.column >= 0 && hex.column < m.columns && hex.row >= 0 && hex.row < m.rows)
                    << m.columns << "x" << m.rows << " block " << px << "," << py;
                last_row = std::max(last_row, hex.row);
            }
        // Every row is required to appear only when the rows fit at one block each in the
        // picture's height.
        if (m.rows * JumpMap::kBlock <= m.h) {
            EXPECT_EQ(last_row, m.rows - 1) << "every row is shown";
        }
    }
    // A block at y 228 of a 230-pixel picture would fall past the map and is clamped to row 11.
    EXPECT_EQ(JumpMap::OverviewBlockHex(16, 228, 320, 230, 20, 12), HexCoor(1, 11))
        << "clamped to the last row";
    EXPECT_EQ(JumpMap::OverviewBlockHex(16, 100, 320, 230, 20, 12), HexCoor(1, 5));
    // For column 0 the block's origin sits 2 pixels below its py of 8, while for column 1 it stays
    // at 8.
    EXPECT_EQ(JumpMap::OverviewBlockOrigin(0, 8, 0), QPoint(0, 10));
    EXPECT_EQ(JumpMap::OverviewBlockOrigin(16, 8, 1), QPoint(16, 8));
    // Hex points: odd columns at their row's middle, even ones at its bottom.
    EXPECT_EQ(JumpMap::OverviewPoint(1, 0, 320, 240, 20, 12), QPoint(24, 10));
    EXPECT_EQ(JumpMap::OverviewPoint(2, 0, 320, 240, 20, 12), QPoint(40, 20));
}

TEST_F(JumpMapTest, BuiltOnceForASizeFromTheArtWithoutTouchingTheView)
{
    JumpView view(battle_);
    view.resize(300, 200);
    // The zoom, the scroll and a copy of the back buffer are captured first so the test can show
    // that building the overview leaves all three alone.
    view.SetZoom(2, 5, 5);
    view.Redraw();
    const QImage buffer = view.BackBuffer().copy();
    const QPoint scroll(view.XPos(), view.YPos());
    DrawJump(view, 320, 230, false);
    EXPECT_EQ(view.OverviewBuilds(), 1);
    EXPECT_EQ(view.Zoom(), 2);
    EXPECT_EQ(QPoint(view.XPos(), view.YPos()), scroll);
    EXPECT_EQ(view.BackBuffer(), buffer) << "the back buffer stays as it was";
    DrawJump(view, 320, 230, true);
    EXPECT_EQ(view.OverviewBuilds(), 1) << "same size: the kept picture";
    DrawJump(view, 160, 115, false);
    EXPECT_EQ(view.OverviewBuilds(), 2) << "another size: built again";
    // Startup counts as a new battle and forces a rebuild even at an unchanged size.
    view.Startup();
    DrawJump(view, 160, 115, false);
    EXPECT_EQ(view.OverviewBuilds(), 3) << "a new battle: built again";
    // Terrain art everywhere: the ground is not the black background.
    EXPECT_NE(view.Overview().pixel(80, 60), qRgb(0, 0, 0));
}

TEST_F(JumpMapTest, DotsFollowTheSidesFogOfWarAndTheObjectivesSwitch)
{
    Put(3, 3, ob_.foot1);   // side 0, seen
    Put(9, 5, ob_.rifles);  // side 1, seen
    // Hidden and not detected by side 0, so no dot; (16, 2) is hidden too but is marked as
    // detected.
    Put(14, 8, ob_.rifles); // side 1, hidden and not detected
    Put(16, 2, ob_.rifles); // side 1, hidden but detected
    battle_.hidden = {{14, 8}, {16, 2}};
    battle_.SetSpotted(0, 16, 2, kDetectedOnly);
    // An objective held by side 0, which shows as a yellow dot.
    battle_.ObjectiveAt(6, 9).holder = 0;
    JumpView view(battle_);
    const int w = 320, h = 230;
    RecordingCanvas dc;
    view.DrawJumpMap(dc, w, h);
    // dw = 320 / 20 + 1 = 17 and dh = 230 / 12 + 1 = 20: outlined rectangles.
    auto dot_at = [&](int c, int r) {
        const QPoint centre = view.ToOverview(view.HexCentre(c, r), w, h);
        // The dot's top-left lies half its width and height from the centre, by integer division:
        // 17 / 2 = 8 and 20 / 2 = 10.
        return QPoint(centre.x() - 17 / 2, centre.y() - 20 / 2);
    };
    const std::vector<std::string> polygons = LinesStarting(dc.Lines(), "polygon");
    auto has_dot = [&](int c, int r, const char* colour) {
        const QPoint at = dot_at(c, r);
        std::ostringstream start;
        // A matching line starts with the fill colour, a black 1-pixel pen and the dot's top-left
        // as its first vertex.
        start << "polygon " << colour << " pen #000000/1 " << at.x() << "," << at.y() << " ";
        for (const std::string& line : polygons)
            if (line.rfind(start.str(), 0) == 0)
                return true;
        return false;
    };
    EXPECT_EQ(polygons.size(), 4u) << "two seen, one detected, one objective";
    // Side 0 is drawn blue and side 1 red.
    EXPECT_TRUE(has_dot(3, 3, "#0000ff"));
    EXPECT_TRUE(has_dot(9, 5, "#ff0000"));
    EXPECT_TRUE(has_dot(16, 2, "#ff0000")) << "detected, unidentified units show";
    EXPECT_FALSE(has_dot(14, 8, "#ff0000")) << "units the engine does not show have no dot";
    EXPECT_TRUE(has_dot(6, 9, "#ffff00"));

    view.ShowObjectives(false);
    // Checks the rendered pixels, not the drawing commands: with objectives hidden, no pixel is
    // yellow.
    EXPECT_EQ(Colours(DrawJump(view, w, h, false)).count(qRgb(255, 255, 0) | 0xFF000000u), 0u)
        << "with Objectives off no yellow";
}

TEST_F(JumpMapTest, SmallDotsAreSolidAndTheFrameAndBoxFollowTheView)
{
    SetUpSmallBattle(battle_, 200, 150);
    Put(50, 40, ob_.foot1);
    JumpView view(battle_);
    view.resize(400, 300);
    view.SelectHex(60, 70);
    const int w = 640, h = 360;
    RecordingCanvas dc;
    view.DrawJumpView(dc, w, h);
    const QPoint centre = view.ToOverview(view.HexCentre(50, 40), w, h);
    // dw = 640 / 200 + 1 = 4: a solid 6 x 6 square.
    std::ostringstream fill;
    // dw is 4 here; the fill runs from (centre - 2, centre - 1) to (centre + 4, centre + 5), a 6 x
    // 6 square.
    fill << "fill " << centre.x() - 2 << "," << centre.y() - 1 << "," << centre.x() + 4 << ","
         << centre.y() + 5 << " #0000ff";
    EXPECT_EQ(LinesStarting(dc.Lines(), fill.str()).size(), 1u) << fill.str();
    const std::vector<std::string> lines = LinesStarting(dc.Lines(), "polyline");
    ASSERT_GE(lines.size(), 2u);
    const QRect visible = view.VisibleMapRect();
    const QPoint tl = view.ToOverview(visible.topLeft(), w, h);
    std::ostringstream frame;
    frame << "polyline pen #ff3300/3 " << tl.x() << "," << tl.y() << " ";
    // The frame is the next-to-last polyline: a 3-pixel orange-red pen starting at the visible map
    // rectangle's top-left mapped into the overview.
    EXPECT_EQ(lines[lines.size() - 2].rfind(frame.str(), 0), 0u) << lines[lines.size() - 2];
    // The current-hex box is drawn last, in a 2-pixel red pen, starting 3 pixels up and left of
    // hex (60, 70)'s overview point.
    const QPoint box = view.ToOverview(view.HexCentre(60, 70), w, h) - QPoint(3, 3);
    std::ostringstream current;
    current << "polyline pen #ff0000/2 " << box.x() << "," << box.y() << " ";
    EXPECT_EQ(lines.back().rfind(current.str(), 0), 0u) << lines.back();
}

// The dots of a large map are written straight into the picture; they must come out
// as the painter's own fills give them, in 2D and raised zooms, under fog of war.
TEST_F(JumpMapTest, DotsOfEveryHexMatchThePaintersFills)
{
    SetUpSmallBattle(battle_, 200, 150);
    for (int c = 0; c < 200; ++c)
        for (int r = 0; r < 150; ++r) {
            // The formulas give a mixed map. Hexes where (5c + 3r) % 11 == 0 stay empty, as (0, 0)
            // does; the rest alternate between side 0 and side 1 by the parity of c + r. Hexes
            // where (c + 2r) % 13 == 0 are hidden, and those where (7c + r) % 41 == 0 hold an
            // objective owned by c % 2.
            if ((c * 5 + r * 3) % 11 == 0)
                continue;
            Put(c, r, (c + r) % 2 == 0 ? ob_.foot1 : ob_.rifles);
            if ((c + 2 * r) % 13 == 0)
                battle_.hidden.insert({c, r});
            if ((c * 7 + r) % 41 == 0)
                battle_.ObjectiveAt(c, r).holder = c % 2;
        }
    // (13, 0) holds a side 1 rifles counter, since 65 % 11 is 10 and 13 is odd, and it is hidden,
    // since 13 % 13 is 0; marking it detected adds a detected dot.
    battle_.SetSpotted(0, 13, 0, kDetectedOnly);
    JumpView view(battle_);
    view.resize(400, 300);
    view.SelectHex(60, 70);
    for (int zoom : {0, 1, 3}) {
        view.SetZoom(zoom, 100, 75);
        // 333 x 250 gives sizes that the map's hex counts do not divide evenly.
        for (QSize size : {QSize(640, 480), QSize(333, 250)}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " at " << size.width() << " x " << size.height());
            const QImage direct = DrawJump(view, size.width(), size.height(), true);
            // The same drawing goes into an ARGB32 picture; the painter's scope ends before the
            // comparison, and the result is converted to RGB32 to match the direct picture.
            QImage plain(size, QImage::Format_ARGB32);
            plain.fill(Qt::black);
            {
                QPainter painter(&plain);
                PainterCanvas dc(painter);
                view.DrawJumpView(dc, size.width(), size.height());
            }
            EXPECT_EQ(direct, plain.convertToFormat(QImage::Format_RGB32));
        }
    }
}

TEST(JumpMapGolden, TheDemoBattlesOverviewWithDotsFrameAndBox)
{
    ArtHome home;
    BattleEngine battle;
    ASSERT_TRUE(ReadDemoBattle(battle));
    JumpView view(battle);
    view.resize(640, 400);
    // Startup runs before drawing, and hex (20, 15) is selected so the golden picture includes the
    // current-hex box.
    view.Startup();
    view.SelectHex(20, 15);
    // The demo's 40 x 30 map gives the dialog's 266 x 240.
    const QImage picture = DrawJump(view, 266, 240, true);
    ExpectImageMatchesGolden(picture, QString(KDX_TEST_DATA) + "/view/jump_overview.png", "jump_overview");
}
} // namespace
