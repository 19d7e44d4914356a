#pragma once

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCursor>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

// The scroll requests of a scroll bar, for either axis (left = up, right = down).
enum ScrollRequest {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8
};

// The request a scroll bar's action stands for; nothing for none.
std::optional<ScrollRequest> ScrollRequestFor(QAbstractSlider::SliderAction action);

// The position a request asks for on an axis; nothing when it asks for no move.
std::optional<int> ScrollRequestPosition(ScrollRequest request, int thumb, int position, int visible, int maximum,
                                         bool thumb_tracking);

// A view that scrolls its content in whole units per axis (the map view: one hex
// column, one hex row). It keeps position, unit size, maximum and visible units per
// axis, drives the scroll bars, and asks the derived view to shift its back buffer
// and draw the strip a scroll uncovered. It can scroll by itself while the cursor
// rests at the edge of the active window or of the screen.
//
// Every move goes through ScrollX, ScrollY and ScrollTo: the area's own scrolling,
// arrow keys and wheel are switched off (the arrows belong to the main window, the
// wheel to zooming).
class XCScroller : public QAbstractScrollArea
{
    Q_OBJECT

  public:
    static constexpr int kCursors = 9;
    static constexpr int kAutoScrollPeriod = 30; // ms

    explicit XCScroller(QWidget* parent = nullptr);
    ~XCScroller() override;

    // Called before the content is scrolled by that many pixels, to shift a back buffer.
    virtual void ShiftBufferX(int /*pixels*/) {}
    virtual void ShiftBufferY(int /*pixels*/) {}
    // Called after the content was scrolled, to draw the uncovered strip.
    virtual void DrawExposedX(int /*pixels*/) {}
    virtual void DrawExposedY(int /*pixels*/) {}
    // Redraws the whole view; used when full redraw is on and when both axes jump.
    virtual void Redraw() {}

    // Pixels per unit and the largest position (a negative one becomes 0).
    void SetXScroll(int pixels_per_unit, int maximum);
    void SetYScroll(int pixels_per_unit, int maximum);
    // Sets the position (clamped) and the thumb without scrolling the content.
    void SetXPos(int position);
    void SetYPos(int position);
    // Scroll to a position (clamped to 0 .. maximum).
    void ScrollX(int position);
    void ScrollY(int position);
    void ScrollTo(int x, int y);
    // One unit in a direction, drawn at once unless full redraw is on.
    void LineLeft();
    void LineRight();
    void LineUp();
    void LineDown();
    // Edge scrolling: on starts the 30 ms timer and hides the bars; off shows them.
    void SetAutoScroll(bool on);
    // Sets the process-wide pause of edge scrolling.
    static void PauseAutoScroll(int flag);

    // The scroll-bar requests of each axis.
    void OnHScroll(ScrollRequest request, int thumb = 0);
    void OnVScroll(ScrollRequest request, int thumb = 0);
    // One tick of edge scrolling: at most one unit, in the order left, up, right, down.
    void AutoScrolling();

    void SetCursor(int index, const QCursor& cursor);
    void SetCursorIndex(int index);
    int CursorIndex() const { return m_cursor_index; }

    // Called after every scroll.
    void SetScrollListener(std::function<void()> listener) { m_listener = std::move(listener); }
    void SetThumbTracking(bool on) { m_thumb_tracking = on; }
    void SetFullRedraw(bool on) { m_full_redraw = on; }

    int XPos() const { return m_x.position; }
    int YPos() const { return m_y.position; }
    int XUnit() const { return m_x.unit; }
    int YUnit() const { return m_y.unit; }
    int XMax() const { return m_x.maximum; }
    int YMax() const { return m_y.maximum; }
    int XVisible() const { return m_x.visible; }
    int YVisible() const { return m_y.visible; }
    bool IsAutoScroll() const { return m_auto_scroll; }
    bool IsThumbTracking() const { return m_thumb_tracking; }
    bool IsFullRedraw() const { return m_full_redraw; }
    const QTimer& AutoScrollTimer() const { return m_timer; }

  protected:
    void scrollContentsBy(int, int) override {}
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Axis {
        int position = 0;
        int unit = 1;
        int maximum = 0;
        int visible = 0;
    };

    void SetScroll(Axis& axis, int pixels_per_unit, int maximum, int client, QScrollBar* bar);
    void ScrollAxis(Axis& axis, int position, bool horizontal);
    void OnScroll(Axis& axis, ScrollRequest request, int thumb, bool horizontal);
    void LineStep(ScrollRequest request, bool horizontal);
    void MoveThumb(QScrollBar* bar, int position);
    void SetBarRange(QScrollBar* bar, const Axis& axis);
    void OnBarAction(QScrollBar* bar, int action, bool horizontal);
    void Notify();
    void EdgeScroll(int type);

    Axis m_y;
    Axis m_x;
    bool m_auto_scroll = false;
    bool m_thumb_tracking = true;
    bool m_full_redraw = false;
    std::array<std::optional<QCursor>, kCursors> m_cursors;
    int m_cursor_index = 0;
    std::function<void()> m_listener;
    QTimer m_timer;
};
