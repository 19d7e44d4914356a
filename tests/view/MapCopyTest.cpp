// The sheet-owning layer: bringing a hex into view and changing the zoom around a hex.
#include "ViewTestSupport.h"

#include "view/MapCopy.h"

#include <gtest/gtest.h>

namespace
{
class CopyView : public MapCopy
{
  public:
    explicit CopyView(const Map& map) : MapCopy(map) {}
    void DrawExposedX(int dx) override
    {
        ++steps;
        MapCopy::DrawExposedX(dx);
    }
    void DrawExposedY(int dy) override
    {
        ++steps;
        MapCopy::DrawExposedY(dy);
    }
    int steps = 0;
};

class MapCopyTest : public testing::Test
{
  protected:
    MapCopyTest() : map_(60, 50)
    {
        view_.resize(420, 320);
        view_.show();
        view_.SetZoom(1, 30, 25);
        view_.steps = 0;
    }
    ArtHome home_;
    Map map_;
    CopyView view_{map_};
};

TEST_F(MapCopyTest, ShowHexKeepsAHexInTheMiddleHalfAndCentresOnRequest)
{
    const int x = view_.XPos(), y = view_.YPos();
    const QSize visible = view_.VisibleCounts();
    view_.ShowHex(x + visible.width() / 2, y + visible.height() / 2, false);
    EXPECT_EQ(view_.XPos(), x);
    EXPECT_EQ(view_.YPos(), y);
    // Far right and below: the hex ends at three quarters of the view.
    view_.ShowHex(50, 45, false);
    EXPECT_EQ(view_.XPos(), std::min(50 - 3 * visible.width() / 4, view_.XMax()));
    EXPECT_EQ(view_.YPos(), std::min(45 - 3 * visible.height() / 4, view_.YMax()));
    view_.ShowHex(10, 10, true);
    EXPECT_EQ(HexCoor(view_.XPos(), view_.YPos()), view_.ScrollPosForHex(10, 10));
}

TEST_F(MapCopyTest, SmoothScrollingStepsOneColumnThenOneRowAtATime)
{
    view_.SetSmooth(true);
    const int x = view_.XPos(), y = view_.YPos();
    view_.ShowHex(10, 10, true);
    const HexCoor target = view_.ScrollPosForHex(10, 10);
    EXPECT_EQ(HexCoor(view_.XPos(), view_.YPos()), target);
    EXPECT_EQ(view_.steps, std::abs(x - target.column) + std::abs(y - target.row));
}

TEST_F(MapCopyTest, ChangeZoomKeepsTheCurrentHexOrTheMiddleOfTheView)
{
    view_.SetCurrentHex(12, 14);
    view_.ChangeZoom(2, false);
    EXPECT_EQ(view_.Zoom(), 2);
    QSize visible = view_.VisibleCounts();
    EXPECT_EQ(view_.XPos(), std::clamp(12 - visible.width() / 2, 0, view_.XMax()));
    const int middle_x = view_.XPos() + visible.width() / 2, middle_y = view_.YPos() + visible.height() / 2;
    view_.ChangeZoom(0, true);
    visible = view_.VisibleCounts();
    EXPECT_EQ(view_.XPos(), std::clamp(middle_x - visible.width() / 2, 0, view_.XMax()));
    EXPECT_EQ(view_.YPos(), std::clamp(middle_y - visible.height() / 2, 0, view_.YMax()));
}

// In a raised view a blitted step cuts the hexes that a high hex further down reaches
// over; the smooth walk ends with one redraw, so the buffer is a fresh picture.
TEST_F(MapCopyTest, ASmoothWalkInARaisedViewEndsWithAFreshPicture)
{
    for (int c = 0; c < map_.Width(); ++c)
        for (int r = 0; r < map_.Height(); ++r)
            map_.SetLevel(c, r, (c * 7 + r * 5) % 16);
    view_.SetZoom(4, 30, 25);
    view_.SetSmooth(true);
    view_.ShowHex(36, 33, true);
    ASSERT_GT(view_.steps, 0);
    EXPECT_TRUE(view_.IsFullRedraw());
    const QImage walked = view_.BackBuffer().copy();
    view_.Redraw();
    EXPECT_EQ(walked, view_.BackBuffer());
}
} // namespace
