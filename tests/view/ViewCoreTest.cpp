// The view core: redraws, scrolling through the back buffer, zoom, blink and switches.
#include "ViewTestSupport.h"

#include "model/MapGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Counts the map drawings and remembers their rectangles.
class RectView : public TestView
{
  public:
    using TestView::TestView;
    // Records each rectangle DrawMap is given, then draws as MapDraw does.
    void DrawMap(Canvas& dc, const QRect& rect) override
    {
        rects.push_back(rect);
        MapDraw::DrawMap(dc, rect);
    }
    std::vector<QRect> rects;
};

class ViewCoreTest : public testing::Test
{
  protected:
    ViewCoreTest()
    {
        // A generated 40x36 map, larger than the view at zoom 1, so the view can scroll in every
        // direction from 20,18.
        GenerateMap(map_, 40, 36, 7);
        view_.resize(420, 320);
        view_.show();
        view_.SetZoom(1, 20, 18);
        view_.rects.clear();
    }
    ArtHome home_;
    Map map_;
    RectView view_{map_, 1};
};

// At 25 % a map smaller than the view stands in the view's middle: the black
// border is as wide on the left as on the right and as high above as below.
TEST(ViewZoomZero, ASmallMapStandsInTheMiddleOfTheView)
{
    ArtHome home;
    Map map;
    GenerateMap(map, 20, 16, 7);
    TestView view(map, 1);
    view.resize(600, 500);
    view.show();
    view.SetZoom(0, 10, 8);
    const QImage& buffer = view.BackBuffer();
    QRect drawn;
    // The bounding box of every non-black pixel is the drawn map.
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            if (QColor(buffer.pixel(x, y)) != QColor(Qt::black))
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty());
    const int left = drawn.left(), right = buffer.width() - 1 - drawn.right();
    const int top = drawn.top(), bottom = buffer.height() - 1 - drawn.bottom();
    EXPECT_GT(left, view.ColumnPitch());
    // The borders must match within one column pitch across and two row pitches up and down.
    EXPECT_LE(std::abs(left - right), view.ColumnPitch()) << left << " " << right;
    EXPECT_LE(std::abs(top - bottom), 2 * view.RowPitch()) << top << " " << bottom;
}

TEST_F(ViewCoreTest, RedrawHexOutsideTheViewCopiesOnlyTheVisiblePart)
{
    view_.ScrollTo(0, 0);
    view_.rects.clear();
    view_.RedrawHex(0, 0);
    ASSERT_EQ(view_.rects.size(), 1u);
    // At the origin hex 0,0 is drawn from y -15, above the map's top, 52x90; only the 75 rows from
    // 0 down to 90 - 15 are copied.
    EXPECT_EQ(view_.rects[0], QRect(0, -15, 52, 90));
    EXPECT_EQ(view_.LastCopiedRect(), QRect(0, 0, 52, 75));
}

TEST_F(ViewCoreTest, NoRedrawWhileZoomingOrStartingUp)
{
    view_.SetZoom(2, 5, 5);
    // The zoom's own scroll jump draws nothing; only its final redraw does.
    ASSERT_EQ(view_.rects.size(), 1u);
    EXPECT_EQ(view_.rects[0], view_.VisibleMapRect());
    view_.rects.clear();
    view_.Startup();
    // Startup draws once and puts the current hex at 0,0 and the compass at 1,1.
    EXPECT_EQ(view_.rects.size(), 1u);
    EXPECT_EQ(view_.CurrentHex(), HexCoor(0, 0));
    EXPECT_EQ(view_.CompassHex(), HexCoor(1, 1));
}

TEST_F(ViewCoreTest, SelectingTheCurrentHexRedrawsItOnceAnotherRedrawsBoth)
{
    view_.SetCurrentHex(20, 18);
    view_.rects.clear();
    view_.SelectHex(20, 18);
    // Selecting the hex that is already current redraws it once.
    EXPECT_EQ(view_.rects.size(), 1u);
    view_.rects.clear();
    view_.SelectHex(21, 18);
    ASSERT_EQ(view_.rects.size(), 2u);
    // The old hex is redrawn first, then the new one; each centre is x - 1 as QRect::center rounds
    // down.
    EXPECT_EQ(view_.rects[0].center().x(), view_.HexX(20, 18) - 1);
    EXPECT_EQ(view_.rects[1].center().x(), view_.HexX(21, 18) - 1);
    EXPECT_EQ(view_.CurrentHex(), HexCoor(21, 18));
}

TEST_F(ViewCoreTest, BlinkTicksAndSwitch)
{
    view_.SetCurrentHex(20, 18);
    view_.rects.clear();
    view_.OnTimer(MapDraw::kBlinkTimer);
    EXPECT_FALSE(view_.BlinkPhase());
    // Each tick flips the phase and redraws the current hex, one rectangle.
    EXPECT_EQ(view_.rects.size(), 1u);
    view_.OnTimer(MapDraw::kBlinkTimer);
    EXPECT_TRUE(view_.BlinkPhase());
    view_.OnTimer(MapDraw::kBlinkTimer);
    view_.ToggleBlink();
    EXPECT_FALSE(view_.Blinking());
    // Turning blinking off leaves the phase on, so the highlight stays visible, and stops the
    // timer.
    EXPECT_TRUE(view_.BlinkPhase());
    EXPECT_FALSE(view_.BlinkTimer().isActive());
    view_.ToggleBlink();
    EXPECT_TRUE(view_.BlinkTimer().isActive());
    // Turning it on again restarts the timer at 512 ms.
    EXPECT_EQ(view_.BlinkTimer().interval(), 512);
}

TEST_F(ViewCoreTest, MapTextSwitchesExcludeEachOther)
{
    view_.ToggleMapElevations();
    EXPECT_TRUE(view_.MapElevations());
    view_.ToggleMapCoordinates();
    EXPECT_TRUE(view_.MapCoordinates());
    // Coordinates and elevations exclude each other, as do unit strength and combat modifiers.
    EXPECT_FALSE(view_.MapElevations());
    view_.ToggleMapCoordinates();
    EXPECT_FALSE(view_.MapCoordinates());
    view_.ToggleMapUnitStrength();
    view_.ToggleMapCombatModifiers();
    EXPECT_TRUE(view_.MapCombatModifiers());
    EXPECT_FALSE(view_.MapUnitStrength());
}

// The raised zooms set the full-redraw flag; a map of style 2 refuses them and keeps
// the view as it was.
TEST_F(ViewCoreTest, RaisedZoomsRedrawWholeAndStyleTwoRefusesThem)
{
    map_.SetContourFlag(2);
    const QImage before = view_.BackBuffer();
    const int x = view_.XPos(), y = view_.YPos();
    for (int zoom : {3, 4}) {
        view_.SetZoom(zoom, 3, 3);
        // Style 2 leaves zoom, position, full-redraw flag and back buffer as they were and draws
        // nothing.
        EXPECT_EQ(view_.Zoom(), 1);
        EXPECT_EQ(view_.XPos(), x);
        EXPECT_EQ(view_.YPos(), y);
        EXPECT_FALSE(view_.IsFullRedraw());
        EXPECT_TRUE(view_.rects.empty());
        EXPECT_EQ(view_.BackBuffer(), before);
    }
    for (int style : {0, 1})
        for (int zoom : {3, 4}) {
            map_.SetContourFlag(style);
            view_.SetZoom(zoom, 3, 3);
            EXPECT_EQ(view_.Zoom(), zoom);
            EXPECT_TRUE(view_.IsFullRedraw());
            view_.SetZoom(1, 3, 3);
            // Returning to zoom 1 clears the full-redraw flag that zooms 3 and 4 set.
            EXPECT_FALSE(view_.IsFullRedraw());
        }
}

TEST_F(ViewCoreTest, OneUnitScrollsEqualAFullRedraw)
{
    for (int zoom = 0; zoom < 3; ++zoom)
        for (int step = 0; step < 4; ++step) {
            view_.SetZoom(zoom, 20, 18);
            switch (step) {
            case 0:
                view_.LineLeft();
                break;
            case 1:
                view_.LineRight();
                break;
            case 2:
                view_.LineUp();
                break;
            default:
                view_.LineDown();
                break;
            }
            // A deep copy, taken before Redraw repaints the back buffer.
            QImage scrolled = view_.BackBuffer().copy();
            view_.Redraw();
            // One step's scrolled buffer, old pixels moved plus the newly drawn strip, must equal
            // a full redraw at every zoom from 0 to 2 and in each direction.
            EXPECT_EQ(scrolled, view_.BackBuffer()) << "zoom " << zoom << " step " << step;
        }
}
} // namespace
