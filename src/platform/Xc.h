#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <cstdint>

class Dib;
class QPainter;
class QEvent;
class QWidget;

// Drawing helpers over Qt. A "context" is a QPainter, usually on a back-buffer
// QImage; a source is a QImage or nothing.

// A rectangle as {left, top, right, bottom}; right and bottom lie just outside.
struct XCRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static XCRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const XCRect&) const = default;
};

// The raster operations the program uses: source copy, source AND target, source OR
// target and pattern (the painter's brush) copy. Others are logged and draw nothing.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t PATCOPY = 0x00F00021;

// The part of a stretched transfer that lands: `overlap` is the source rectangle
// cut to the source's bounds, the result its share of the destination (in
// proportion, truncated). Empty when nothing lands.
XCRect StretchedOverlap(const XCRect& destination, const XCRect& from, const QRect& bounds, QRect& overlap);

// Transfers the destination rectangle's size from `source` at `from`. A source
// rectangle reaching outside the source draws only the overlap. Without a source,
// only PATCOPY draws. False when nothing could be drawn.
bool XcBitBlt(QPainter* target, const XCRect& destination, const QImage* source, QPoint from, std::uint32_t rop);
// Stretches the source rectangle onto the destination, never smoothing.
bool XcStretchBlt(QPainter* target, const XCRect& destination, const QImage* source, const XCRect& from,
                  std::uint32_t rop);
// A Dib's pixels to the target, unstretched and stretched.
bool XcSetDIBitsToDevice(QPainter* target, const XCRect& destination, QPoint from, const Dib& dib);
bool XcStretchDIBits(QPainter* target, const XCRect& destination, const XCRect& from, const Dib& dib,
                     std::uint32_t rop);

// The device image made from a Dib (palettes play no part here).
QImage XcCreate(const Dib& dib);

// Width and height of a bitmap; 0 for one without pixels.
int XcBitmapWidth(const QImage& bitmap);
int XcBitmapHeight(const QImage& bitmap);

// Colours from bits per pixel: 1, 4, 8 give 2, 16, 256; 24 gives 0; others -1.
int XcColorsFromBits(int bits);

// A font from the classic parameters. A positive height is the cell height (ascent
// plus descent), a negative one the character (em) height, 0 the default size. A
// weight of 0 is normal; "Arial" is drawn with Liberation Sans.
QFont XcCreateFont(const char* face, int height, int width = 0, int escapement = 0, int orientation = 0,
                   int weight = 0, int pitch_and_family = 0, bool italic = false, bool underline = false,
                   bool strike_out = false, int char_set = 0, int out_precision = 0, int clip_precision = 0,
                   int quality = 0);

// Pen styles of XcCreatePen.
enum XcPenStyle { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
// Font quality that switches antialiasing off.
constexpr int NONANTIALIASED_QUALITY = 3;

// A pen; width 0 draws one pixel wide whatever the scale.
QPen XcCreatePen(int style, int width, const QColor& colour);

// True when the screen has more than 96 logical pixels per inch vertically.
bool XcLargeFonts();

// True when the path is missing or its owner may not write it.
bool XcIsReadOnly(const char* path);

// Handles every pending event, then returns.
void XcPumpMessages();

// A modal dialog or box just closed may still stand on the screen: on X11 the
// window manager takes its frame away on its own time, after the close, and only
// then is what it covered uncovered. An XcCloseNote notes, while it lives, the
// top-level window it watches as that is hidden (at most the last window noted is
// kept). XcShowUncovered, called before drawing straight to the screen without
// handling events (an animation), waits until the frame of the window noted has
// left the screen, at the latest `bound` after the note, then repaints every
// visible top-level window and sends all of it to the screen, so that what the
// closed window covered shows as it stands. It does nothing when no window has
// been noted since it last ran, and off X11.
class XcCloseNote : public QObject
{
  public:
    explicit XcCloseNote(QWidget& window);
    ~XcCloseNote() override;
    XcCloseNote(const XcCloseNote&) = delete;
    XcCloseNote& operator=(const XcCloseNote&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& m_window;
    // Its frame as last seen while it was up (an X window id), or 0.
    unsigned long m_frame = 0;
};
void XcShowUncovered(std::chrono::milliseconds bound = std::chrono::seconds(1));

// Marks, while it lives, that the user-interface thread runs events from inside a
// running action: a pump of a command or a computer step, a modal dialog or a box.
// Work that must not land in the middle of an action (a timer's phase end) waits
// until none is active. User-interface thread only.
class XcNestedRun
{
  public:
    // A run that waits for the player's answer (a box or a modal dialog), or one
    // that only serves events from inside an action (a pump). A see-through run is
    // a modal dialog's under which the battle plays on (the jump dialog): it waits
    // for an answer as any dialog does, but the computer's steps and a replay go on
    // under it.
    enum Kind { kPump, kAnswer, kSeeThrough };

    explicit XcNestedRun(Kind kind = kPump) : m_kind(kind)
    {
        ++s_depth;
        if (m_kind != kPump)
            ++s_answers;
        if (m_kind == kSeeThrough)
            ++s_see_through;
    }
    ~XcNestedRun()
    {
        --s_depth;
        if (m_kind != kPump)
            --s_answers;
        if (m_kind == kSeeThrough)
            --s_see_through;
    }
    XcNestedRun(const XcNestedRun&) = delete;
    XcNestedRun& operator=(const XcNestedRun&) = delete;
    static bool Active() { return s_depth > 0; }
    // Whether the battle's own play (the computer's steps, a replay) must wait: a
    // run other than a see-through dialog's is active.
    static bool HoldsPlay() { return s_depth > s_see_through; }
    // How many runs are active, and how many of them wait for an answer.
    static int Depth() { return s_depth; }
    static int Answers() { return s_answers; }
    // How often work held back while one is active looks again whether it ended.
    static constexpr int kRecheckMs = 50;

  private:
    Kind m_kind;
    static inline int s_depth = 0;
    static inline int s_answers = 0;
    static inline int s_see_through = 0;
};

// Shows the wait cursor while it lives; nested ones put the cursors back in reverse order.
class XCWaitCursor
{
  public:
    XCWaitCursor();
    ~XCWaitCursor();
    XCWaitCursor(const XCWaitCursor&) = delete;
    XCWaitCursor& operator=(const XCWaitCursor&) = delete;

  private:
    bool m_set = false;
};

// A picture loaded once and kept ready for drawing. A missing file gives a picture
// of 0 by 0 that draws nothing.
class XCPicture
{
  public:
    explicit XCPicture(const char* file_name);
    explicit XCPicture(const Dib& dib);

    // Plain copy of the destination's size from `from`.
    void Draw(QPainter* target, const XCRect& destination, QPoint from) const;
    void StretchDraw(QPainter* target, const XCRect& destination, const XCRect& from) const;
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    const QImage& Image() const { return m_image; }

  private:
    QImage m_image;
};
