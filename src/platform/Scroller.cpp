/*
 * Maps scroll-bar actions to scroll requests and keeps a position, unit size, maximum and visible
 * count for each axis. Bar actions pass through OnBarAction, OnHScroll or OnVScroll and OnScroll,
 * and ScrollRequestPosition turns each request into a target. ScrollAxis is the one path that
 * moves content: it clamps, shifts the buffer, scrolls the viewport, draws the exposed strip,
 * notifies and moves the thumb. The thumb is set with signals blocked, so it does not loop back. A
 * 30 ms timer drives edge scrolling, with the screen and cursor taken from Screens().
 */
#include "platform/Scroller.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/Screens.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

// A drag reports SliderMove as a track request; the release is reported separately as a thumb
// position by the constructor's connections.
std::optional<ScrollRequest> ScrollRequestFor(QAbstractSlider::SliderAction action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return std::nullopt;
    }
}

// The result is not clamped; ScrollAxis does that. Example: position 3 with 10 visible and a
// page-up gives -7, which ScrollAxis clamps to 0.
std::optional<int> ScrollRequestPosition(ScrollRequest request, int thumb, int position, int visible, int maximum,
                                         bool thumb_tracking)
{
    switch (request) {
    case SB_LINEUP:
        return position - 1;
    case SB_LINEDOWN:
        return position + 1;
    case SB_PAGEUP:
        return position - visible;
    case SB_PAGEDOWN:
        return position + visible;
    case SB_THUMBPOSITION:
        return thumb;
    case SB_THUMBTRACK:
        if (thumb_tracking)
            return thumb;
        return std::nullopt;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return maximum;
    default:
        return std::nullopt;
    }
}

XCScroller::XCScroller(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The pause is process-wide, so constructing any scroller clears it for every one.
    _pause_auto_scrollX = 0;
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBarRange(horizontalScrollBar(), m_x);
    SetBarRange(verticalScrollBar(), m_y);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(horizontalScrollBar(), action, true); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnBarAction(verticalScrollBar(), action, false); });
    // Without thumb tracking, the view jumps only when the drag ends, to where the thumb was
    // dropped.
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this,
            [this] { OnHScroll(SB_THUMBPOSITION, horizontalScrollBar()->sliderPosition()); });
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
            [this] { OnVScroll(SB_THUMBPOSITION, verticalScrollBar()->sliderPosition()); });
    m_timer.setInterval(kAutoScrollPeriod);
    connect(&m_timer, &QTimer::timeout, this, &XCScroller::AutoScrolling);
}

XCScroller::~XCScroller() = default;

// The bar moves its own thumb before it tells; the thumb is put where the view
// really is, except while it is dragged without thumb tracking.
void XCScroller::OnBarAction(QScrollBar* bar, int action, bool horizontal)
{
    std::optional<ScrollRequest> request = ScrollRequestFor(QAbstractSlider::SliderAction(action));
    if (!request)
        return;
    if (horizontal)
        OnHScroll(*request, bar->sliderPosition());
    else
        OnVScroll(*request, bar->sliderPosition());
    // While a drag is untracked, the thumb stays under the mouse; otherwise it is snapped to where
    // the view actually is.
    if (*request != SB_THUMBTRACK || m_thumb_tracking)
        bar->setSliderPosition(horizontal ? m_x.position : m_y.position);
}

void XCScroller::SetBarRange(QScrollBar* bar, const Axis& axis)
{
    QSignalBlocker block(bar);
    bar->setRange(0, axis.maximum);
    // visible can be 0 before the first layout, and a page step must be at least 1.
    bar->setPageStep(std::max(1, axis.visible));
    bar->setSingleStep(1);
    bar->setValue(axis.position);
}

void XCScroller::MoveThumb(QScrollBar* bar, int position)
{
    QSignalBlocker block(bar);
    bar->setValue(position);
}

void XCScroller::SetScroll(Axis& axis, int pixels_per_unit, int maximum, int client, QScrollBar* bar)
{
    axis.unit = pixels_per_unit;
    // Example: a maximum of -5 becomes 0; a position of 12 under a new maximum of 8 becomes 8,
    // with no content scroll and no notify.
    axis.maximum = std::max(0, maximum);
    axis.position = std::min(axis.position, axis.maximum);
    // Only whole units count: 500 px at 32 px per unit gives 15 visible units.
    axis.visible = axis.unit > 0 ? client / axis.unit : 0;
    // While edge scrolling, the bars are hidden and left alone; SetAutoScroll(false) reloads their
    // range.
    if (!m_auto_scroll)
        SetBarRange(bar, axis);
}

void XCScroller::SetXScroll(int pixels_per_unit, int maximum)
{
    SetScroll(m_x, pixels_per_unit, maximum, viewport()->width(), horizontalScrollBar());
}

void XCScroller::SetYScroll(int pixels_per_unit, int maximum)
{
    SetScroll(m_y, pixels_per_unit, maximum, viewport()->height(), verticalScrollBar());
}

void XCScroller::SetXPos(int position)
{
    m_x.position = std::clamp(position, 0, m_x.maximum);
    MoveThumb(horizontalScrollBar(), m_x.position);
}

void XCScroller::SetYPos(int position)
{
    m_y.position = std::clamp(position, 0, m_y.maximum);
    MoveThumb(verticalScrollBar(), m_y.position);
}

void XCScroller::Notify()
{
    if (m_listener)
        m_listener();
}

void XCScroller::ScrollAxis(Axis& axis, int position, bool horizontal)
{
    // Clamping first makes requests past either end return early, without a redraw or a notify.
    position = std::clamp(position, 0, axis.maximum);
    if (position == axis.position)
        return;
    // Moving back gives positive pixels: with 32 px per unit, going from 5 to 4 gives +32, so the
    // content moves right or down and a strip opens at the left or top.
    int pixels = (axis.position - position) * axis.unit;
    axis.position = position;
    if (m_full_redraw) {
        Redraw();
    } else if (horizontal) {
        // The buffer is shifted before the viewport scrolls, and the exposed strip is drawn after
        // it.
        ShiftBufferX(pixels);
        viewport()->scroll(pixels, 0);
        DrawExposedX(pixels);
    } else {
        ShiftBufferY(pixels);
        viewport()->scroll(0, pixels);
        DrawExposedY(pixels);
    }
    Notify();
    MoveThumb(horizontal ? horizontalScrollBar() : verticalScrollBar(), position);
}

void XCScroller::ScrollX(int position)
{
    ScrollAxis(m_x, position, true);
}

void XCScroller::ScrollY(int position)
{
    ScrollAxis(m_y, position, false);
}

void XCScroller::OnScroll(Axis& axis, ScrollRequest request, int thumb, bool horizontal)
{
    std::optional<int> position =
        ScrollRequestPosition(request, thumb, axis.position, axis.visible, axis.maximum, m_thumb_tracking);
    if (position)
        ScrollAxis(axis, *position, horizontal);
}

void XCScroller::OnHScroll(ScrollRequest request, int thumb)
{
    OnScroll(m_x, request, thumb, true);
}

void XCScroller::OnVScroll(ScrollRequest request, int thumb)
{
    OnScroll(m_y, request, thumb, false);
}

void XCScroller::ScrollTo(int x, int y)
{
    x = std::clamp(x, 0, m_x.maximum);
    y = std::clamp(y, 0, m_y.maximum);
    // A one-unit move on a single axis goes through a line step, so it gets the shift-and-strip
    // draw and an immediate repaint. Example: from (4,7) to (4,8) gives LineDown.
    if (x == m_x.position && (y == m_y.position + 1 || y == m_y.position - 1)) {
        y > m_y.position ? LineDown() : LineUp();
    } else if (y == m_y.position && (x == m_x.position + 1 || x == m_x.position - 1)) {
        x > m_x.position ? LineRight() : LineLeft();
    } else if (x != m_x.position && y != m_y.position) {
        m_x.position = x;
        m_y.position = y;
        MoveThumb(horizontalScrollBar(), x);
        MoveThumb(verticalScrollBar(), y);
        Redraw();
        viewport()->repaint();
        Notify();
    } else if (x != m_x.position) {
        // A move of more than one unit on one axis asks for a thumb position, so it scrolls
        // straight to x. When x and y are both unchanged, nothing happens.
        OnHScroll(SB_THUMBPOSITION, x);
        viewport()->repaint();
    } else if (y != m_y.position) {
        OnVScroll(SB_THUMBPOSITION, y);
        viewport()->repaint();
    }
}

void XCScroller::LineStep(ScrollRequest request, bool horizontal)
{
    if (horizontal)
        OnHScroll(request);
    else
        OnVScroll(request);
    // Forces the strip to paint now; with full redraw on, Redraw has already drawn the view.
    if (!m_full_redraw)
        viewport()->repaint();
}

void XCScroller::LineLeft()
{
    LineStep(SB_LINELEFT, true);
}

void XCScroller::LineRight()
{
    LineStep(SB_LINERIGHT, true);
}

void XCScroller::LineUp()
{
    LineStep(SB_LINEUP, false);
}

void XCScroller::LineDown()
{
    LineStep(SB_LINEDOWN, false);
}

void XCScroller::SetAutoScroll(bool on)
{
    m_auto_scroll = on;
    if (on) {
        m_timer.start();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        m_timer.stop();
        SetBarRange(horizontalScrollBar(), m_x);
        SetBarRange(verticalScrollBar(), m_y);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
}

void XCScroller::PauseAutoScroll(int flag)
{
    TraceScope trace(4, "XCScroller::PauseAutoScroll");
    _pause_auto_scrollX = flag;
    if (_loglevel >= 2)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "XCScroller::PauseAutoScroll",
              "in %s(), _pause_auto_scrollX %d", "XCScroller::PauseAutoScroll", flag);
}

void XCScroller::AutoScrolling()
{
    // The timer keeps running while paused; each tick just returns.
    if (!m_auto_scroll || _pause_auto_scrollX.load() != 0)
        return;
    EdgeScroll(_scrolling_type.load());
}

void XCScroller::EdgeScroll(int type)
{
    const ScreenProvider& screens = Screens();
    QPoint cursor = screens.CursorPos();
    if (type == SCROLL_SCREEN_EDGE) {
        QRect screen = screens.ScreenRect(this);
        // The last pixel on each side. Example: a screen at x 1920 with width 1920 has right =
        // 3839. Left is tested first, so a corner scrolls left.
        int right = screen.left() + screen.width() - 1;
        int bottom = screen.top() + screen.height() - 1;
        if (cursor.x() <= screen.left())
            LineLeft();
        else if (cursor.y() < screen.top() + 1)
            LineUp();
        else if (cursor.x() >= right)
            LineRight();
        else if (cursor.y() >= bottom)
            LineDown();
        return;
    }
    if (type != SCROLL_WINDOW_EDGE)
        return;
    // Nothing is returned when another program's window is in front, so no edge scrolling happens
    // then.
    std::optional<QRect> frame = screens.ActiveWindowFrame();
    if (!frame)
        return;
    ScreenProvider::EdgeMetrics metrics = screens.Metrics(this);
    // The cursor in viewport coordinates, with the layout insets added back. Example: with a 150
    // px left panel, x = -150 gives LineLeft.
    QPoint client = viewport()->mapFromGlobal(cursor);
    int x = client.x();
    int y = client.y();
    int left = _main_window_layout.Left();
    int top = _main_window_layout.Top();
    int frame_right = frame->left() + frame->width();
    int frame_bottom = frame->top() + frame->height();
    if (x + left <= 0)
        LineLeft();
    else if (y + metrics.up + top < 1)
        LineUp();
    else if (frame->left() + metrics.right + left + x >= frame_right)
        LineRight();
    else if (frame->top() + metrics.down + top + y >= frame_bottom)
        LineDown();
}

void XCScroller::SetCursor(int index, const QCursor& cursor)
{
    // Indexes outside 0..kCursors-1 are ignored.
    if (index >= 0 && index < kCursors)
        m_cursors[index] = cursor;
}

void XCScroller::SetCursorIndex(int index)
{
    if (index == m_cursor_index)
        return;
    m_cursor_index = index;
    // The index is recorded even when it is out of range or has no cursor set; the viewport's
    // cursor then stays as it was.
    if (index >= 0 && index < kCursors && m_cursors[index])
        viewport()->setCursor(*m_cursors[index]);
}

void XCScroller::keyPressEvent(QKeyEvent* event)
{
    // Ignored key and wheel events pass on to the parent widget.
    event->ignore();
}

void XCScroller::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void XCScroller::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Visible units are recomputed the same way as in SetScroll, from the new viewport size.
    m_x.visible = m_x.unit > 0 ? viewport()->width() / m_x.unit : 0;
    m_y.visible = m_y.unit > 0 ? viewport()->height() / m_y.unit : 0;
}
