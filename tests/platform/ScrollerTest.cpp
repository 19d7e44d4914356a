/*
 * Checks XCScroller, a scroll area that counts in units and tells a derived view how to move its
 * buffer. RecordingScroller stands in for the view and logs each shift, exposure and redraw as
 * text, so a test can compare the exact call sequence after a scroll. ScrollRequestPosition and
 * ScrollRequestFor are checked by table. AutoScrollTest drives edge scrolling one tick at a time
 * through FakeScreens and the global scrolling settings, which its TearDown puts back.
 */
#include "FakeScreens.h"

#include "foundation/Startup.h"
#include "platform/Screens.h"
#include "platform/Scroller.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records what the scroller asks of a derived view.
class RecordingScroller : public XCScroller
{
  public:
    // Each entry is the override's name with its pixel argument, e.g. "shiftX -200"; the pixels
    // are units times the unit size of 10.
    std::vector<std::string> calls;
    int notified = 0;

    RecordingScroller()
    {
        resize(160, 120);
        show(); // the viewport gets its size when shown
        // 10 pixels per unit, with a maximum of 20 units across and 30 down; every pixel figure in
        // the tests follows from the 10.
        SetXScroll(10, 20);
        SetYScroll(10, 30);
        // The listener only counts, so notified shows whether a scroll took place; Forget zeroes
        // it between steps.
        SetScrollListener([this] { ++notified; });
    }
    void ShiftBufferX(int pixels) override { calls.push_back("shiftX " + std::to_string(pixels)); }
    void ShiftBufferY(int pixels) override { calls.push_back("shiftY " + std::to_string(pixels)); }
    void DrawExposedX(int pixels) override { calls.push_back("exposedX " + std::to_string(pixels)); }
    void DrawExposedY(int pixels) override { calls.push_back("exposedY " + std::to_string(pixels)); }
    void Redraw() override { calls.push_back("redraw"); }
    void Forget()
    {
        calls.clear();
        notified = 0;
    }
};

using Calls = std::vector<std::string>;

// Each test starts at the middle position (10, 15), so a move shows in every direction, with edge
// scrolling on. The scrolling type, the main window layout and the pause count are globals, so
// TearDown restores them.
class AutoScrollTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        SetScreenProvider(&screens_);
        saved_layout_ = _main_window_layout;
        view_.ScrollTo(10, 15);
        view_.SetAutoScroll(true);
    }
    void TearDown() override
    {
        SetScreenProvider(nullptr);
        _main_window_layout = saved_layout_;
        _scrolling_type = SCROLL_BARS;
        _pause_auto_scrollX = 0;
    }
    // Where the view moved on one tick: "left", "up", "right", "down" or "".
    std::string Tick()
    {
        int x = view_.XPos();
        int y = view_.YPos();
        view_.AutoScrolling();
        // A diagonal tick is reported by the first match in this order, so left and up reads
        // "left" and right and down reads "right".
        std::string moved = view_.XPos() < x   ? "left"
                            : view_.YPos() < y ? "up"
                            : view_.XPos() > x ? "right"
                            : view_.YPos() > y ? "down"
                                               : "";
        // Going back to (10, 15) makes the next tick start from the middle again.
        view_.ScrollTo(10, 15);
        return moved;
    }

    FakeScreens screens_;
    RecordingScroller view_;
    MainWindowLayout saved_layout_;
};
} // namespace

TEST(XCScroller, ScrollingIsClampedAndAStandStillScrollsNothing)
{
    RecordingScroller view;
    view.ScrollX(25);
    // 25 is past the maximum 20, so the position stops at 20 and the buffer shifts 20 units of 10
    // pixels; the sign is negative for a move to larger positions.
    EXPECT_EQ(view.XPos(), 20);
    EXPECT_EQ(view.calls, (Calls{"shiftX -200", "exposedX -200"}));
    EXPECT_EQ(view.notified, 1);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 20);
    view.Forget();
    // Already at 0, so -3 clamps to no change, and neither a call nor a notification follows.
    view.ScrollY(-3);
    EXPECT_EQ(view.YPos(), 0);
    EXPECT_TRUE(view.calls.empty());
    view.ScrollX(20);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(view.notified, 0);
    // From 20 back to 0 is 20 units the other way, hence +200.
    view.ScrollX(-4);
    EXPECT_EQ(view.XPos(), 0);
    EXPECT_EQ(view.calls, (Calls{"shiftX 200", "exposedX 200"}));
}

TEST(XCScroller, ScrollToOneStepDiagonallyRedrawsTheWholeView)
{
    RecordingScroller view;
    // This first jump changes both axes too; Forget drops its calls so only the next step is
    // checked.
    view.ScrollTo(5, 5);
    view.Forget();
    // A change on both axes at once, even by one unit, gives a single redraw instead of two shift
    // pairs.
    view.ScrollTo(6, 6);
    EXPECT_EQ(view.calls, (Calls{"redraw"}));
    EXPECT_EQ(view.notified, 1);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 6);
    EXPECT_EQ(view.verticalScrollBar()->value(), 6);
    view.Forget();
    view.ScrollTo(6, 7); // one line down
    EXPECT_EQ(view.calls, (Calls{"shiftY -10", "exposedY -10"}));
    view.Forget();
    view.ScrollTo(2, 7); // only x jumps
    EXPECT_EQ(view.calls, (Calls{"shiftX 40", "exposedX 40"}));
    view.Forget();
    // 99 clamps to 20 and 30, which still changes both axes, so again one redraw.
    view.ScrollTo(99, 99); // both beyond the maximums
    EXPECT_EQ(view.XPos(), 20);
    EXPECT_EQ(view.YPos(), 30);
    EXPECT_EQ(view.calls, (Calls{"redraw"}));
}

TEST(XCScroller, FullRedrawReplacesShiftingAndExposing)
{
    RecordingScroller view;
    // With full redraw each one-unit step gives a redraw in place of the shift and exposure pair,
    // while the positions still move.
    view.SetFullRedraw(true);
    view.LineRight();
    view.LineDown();
    EXPECT_EQ(view.calls, (Calls{"redraw", "redraw"}));
    EXPECT_EQ(view.XPos(), 1);
    EXPECT_EQ(view.YPos(), 1);
}

TEST(XCScroller, RequestTable)
{
    // Worked against position 7 with 5 visible: a page up is 7 - 5 = 2 and a page down 7 + 5 = 12.
    // A dragged thumb counts only while tracking, and the released thumb position counts without
    // it.
    struct Case {
        ScrollRequest request;
        int thumb;
        bool tracking;
        // Empty means the request leaves the position alone.
        std::optional<int> expected;
    };
    // Position 7, 5 visible units, maximum 30.
    for (Case c : {Case{SB_LINEUP, 0, true, 6}, Case{SB_LINEDOWN, 0, true, 8}, Case{SB_PAGEUP, 0, true, 2},
                   Case{SB_PAGEDOWN, 0, true, 12}, Case{SB_THUMBPOSITION, 17, false, 17},
                   Case{SB_THUMBTRACK, 17, true, 17}, Case{SB_THUMBTRACK, 17, false, std::nullopt},
                   Case{SB_TOP, 0, true, 0}, Case{SB_BOTTOM, 0, true, 30}, Case{SB_ENDSCROLL, 3, true, std::nullopt}})
        EXPECT_EQ(ScrollRequestPosition(c.request, c.thumb, 7, 5, 30, c.tracking), c.expected) << c.request;

    // Each slider action maps to the request of the same kind; a slider move counts as thumb
    // tracking, and no action gives no request.
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderSingleStepSub), SB_LINEUP);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderSingleStepAdd), SB_LINEDOWN);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderPageStepSub), SB_PAGEUP);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderPageStepAdd), SB_PAGEDOWN);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderToMinimum), SB_TOP);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderToMaximum), SB_BOTTOM);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderMove), SB_THUMBTRACK);
    EXPECT_EQ(ScrollRequestFor(QAbstractSlider::SliderNoAction), std::nullopt);
}

TEST(XCScroller, ScrollBarActionsGoThroughTheView)
{
    RecordingScroller view;
    // A page step is one visible page, the viewport width in units of 10 pixels, so from 0 the
    // position equals XVisible.
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.XVisible(), view.viewport()->width() / 10);
    EXPECT_EQ(view.XPos(), view.XVisible());
    EXPECT_GT(view.XVisible(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), view.XPos());
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view.YPos(), 30);
    // From 0 to the maximum is 30 units of 10 pixels down, exposed as -300.
    EXPECT_EQ(view.calls.back(), "exposedY -300");
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view.YPos(), 29);
    EXPECT_EQ(view.verticalScrollBar()->value(), 29);
}

TEST(XCScroller, SwitchingEdgeScrollingHidesAndShowsTheBars)
{
    RecordingScroller view;
    // Edge scrolling runs on a 30 ms timer and hides both bars.
    view.SetAutoScroll(true);
    EXPECT_TRUE(view.AutoScrollTimer().isActive());
    EXPECT_EQ(view.AutoScrollTimer().interval(), 30);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view.ScrollTo(12, 9);
    view.SetXScroll(10, 40); // while the bars are hidden their ranges are left alone
    // Switching back stops the timer and shows the bars, which then take the range set while they
    // were hidden and the position reached in the meantime.
    view.SetAutoScroll(false);
    EXPECT_FALSE(view.AutoScrollTimer().isActive());
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 40);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 12);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 30);
    EXPECT_EQ(view.verticalScrollBar()->value(), 9);
}

TEST_F(AutoScrollTest, ScreenEdges)
{
    _scrolling_type = SCROLL_SCREEN_EDGE;
    struct Case {
        QRect screen;
        QPoint cursor;
        const char* expected;
    };
    const QRect first(0, 0, 1280, 1024);
    // Its edges are x 1280 and 1280 + 1024 - 1 = 2303, y -200 and -200 + 768 - 1 = 567, which are
    // the cursor positions that scroll.
    const QRect second(1280, -200, 1024, 768); // right of the first and higher up
    // Only the outermost row or column of pixels scrolls; one pixel in, as at (1, 1) or (1281,
    // -199), nothing moves. The corner (0, 0) reads "left" because of Tick's order.
    for (Case c : {Case{first, {0, 500}, "left"}, Case{first, {0, 0}, "left"}, Case{first, {600, 0}, "up"},
                   Case{first, {1279, 500}, "right"}, Case{first, {1279, 1023}, "right"},
                   Case{first, {600, 1023}, "down"}, Case{first, {600, 500}, ""}, Case{first, {1, 1}, ""},
                   Case{second, {1280, 100}, "left"}, Case{second, {1500, -200}, "up"},
                   Case{second, {2303, 100}, "right"}, Case{second, {1500, 567}, "down"},
                   Case{second, {1281, -199}, ""}, Case{second, {1500, 0}, ""}}) {
        screens_.screen = c.screen;
        screens_.cursor = c.cursor;
        EXPECT_EQ(Tick(), c.expected) << c.cursor.x() << "," << c.cursor.y() << " on " << c.screen.x();
    }
    screens_.active.reset(); // the screen edge does not need an active window
    screens_.screen = first;
    screens_.cursor = {0, 500};
    EXPECT_EQ(Tick(), "left");
}

TEST_F(AutoScrollTest, WindowEdges)
{
    _scrolling_type = SCROLL_WINDOW_EDGE;
    // 188 is what hiding the panel later drops from the left threshold, and 31 is what still
    // counts for the top one.
    _main_window_layout = MainWindowLayout{188, 0, 31, false};
    QPoint origin = view_.viewport()->mapToGlobal(QPoint(0, 0));
    // A frame 800 by 600 whose client area starts 4 pixels left of the panel.
    QRect frame(origin.x() - 188 - 4, origin.y() - 31 - 47, 800, 600);
    screens_.active = frame;
    struct Case {
        QPoint client; // cursor in the view's client coordinates
        const char* expected;
    };
    // left: x + 188 <= 0; up: y + 24 + 31 < 1; right: 4 + 24 + x >= 800 - 188 ... as the rule states.
    int right_x = frame.left() + frame.width() - frame.left() - 24 - 188; // smallest x that scrolls right
    // 600 - 88 - 31 = 481.
    int down_y = frame.top() + frame.height() - frame.top() - 88 - 31;   // smallest y that scrolls down
    // Each threshold is paired with the pixel one step inside it, which must not move. The last
    // two cases show that left wins over up and right over down in Tick's report.
    for (Case c : {Case{{-188, 100}, "left"}, Case{{-187, 100}, ""}, Case{{50, -55}, "up"}, Case{{50, -54}, ""},
                   Case{{right_x, 100}, "right"}, Case{{right_x - 1, 100}, ""}, Case{{50, down_y}, "down"},
                   Case{{50, down_y - 1}, ""}, Case{{-200, -60}, "left"}, Case{{right_x, down_y}, "right"}}) {
        screens_.cursor = view_.viewport()->mapToGlobal(c.client);
        EXPECT_EQ(Tick(), c.expected) << c.client.x() << "," << c.client.y();
    }

    // A hidden panel counts 0, the toolbar still counts.
    _main_window_layout.panel_hidden = true;
    // With the panel hidden the left threshold becomes x <= 0, so the viewport's own left column
    // now scrolls.
    screens_.cursor = view_.viewport()->mapToGlobal(QPoint(0, 100));
    EXPECT_EQ(Tick(), "left");
    // -55 still scrolls up, so the 31 keeps counting.
    screens_.cursor = view_.viewport()->mapToGlobal(QPoint(50, -31 - 24));
    EXPECT_EQ(Tick(), "up");

    // Another program in front: nothing scrolls.
    screens_.active.reset();
    // With no active window even a cursor 500 pixels out stays still, unlike the screen-edge mode.
    screens_.cursor = view_.viewport()->mapToGlobal(QPoint(-500, 100));
    EXPECT_EQ(Tick(), "");
}

TEST_F(AutoScrollTest, PauseStopsItAndClearingResumesOnTheNextTick)
{
    _scrolling_type = SCROLL_SCREEN_EDGE;
    screens_.cursor = {0, 500};
    // A nonzero pause stops the tick even with the cursor on the left edge; 0 clears it and the
    // very next tick scrolls.
    XCScroller::PauseAutoScroll(1);
    EXPECT_EQ(Tick(), "");
    XCScroller::PauseAutoScroll(0);
    EXPECT_EQ(Tick(), "left");
    // The bars type turns edge scrolling off, and SetAutoScroll(false) does too whatever the type.
    _scrolling_type = SCROLL_BARS;
    EXPECT_EQ(Tick(), "");
    view_.SetAutoScroll(false);
    _scrolling_type = SCROLL_SCREEN_EDGE;
    EXPECT_EQ(Tick(), "");
}
