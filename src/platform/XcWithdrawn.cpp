// A window just closed, let go from the screen before drawing straight to it: the
// window manager's frame followed until it has gone (X11 only), then what the
// window covered shown again.
#include "platform/Xc.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <thread>
#include <utility>

#ifdef KDX_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace
{
// The window noted last: its frame (0 when it had none, or had already left it)
// and when it was noted. User-interface thread only.
bool g_noted = false;
unsigned long g_frame = 0;
std::chrono::steady_clock::time_point g_noted_at;
} // namespace

#ifdef KDX_HAVE_XCB
namespace
{
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The window manager's frame around the widget's window: the window's ancestor
// that lies on the root window. 0 when the window lies on the root itself (no
// window manager holds it) or is gone.
unsigned long FrameOf(const QWidget& widget)
{
    xcb_connection_t* connection = Connection();
    const QWindow* handle = widget.windowHandle();
    if (connection == nullptr || handle == nullptr || handle->handle() == nullptr)
        return 0;
    const auto window = static_cast<xcb_window_t>(handle->winId());
    // A frame is a few windows deep at most.
    constexpr int kDepth = 8;
    xcb_window_t below_root = window;
    for (int depth = 0; depth < kDepth; ++depth) {
        xcb_generic_error_t* error = nullptr;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, below_root), &error);
        std::free(error);
        if (tree == nullptr)
            return 0;
        const bool on_root = tree->parent == tree->root || tree->parent == 0;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (on_root)
            return below_root != window ? below_root : 0;
        below_root = parent;
    }
    return 0;
}

// Whether the window is on the screen: mapped, and each window it lies in too. A
// window destroyed meanwhile is not.
bool Viewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error);
    std::free(error);
    if (attributes == nullptr)
        return false;
    const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}
} // namespace

void XcShowUncovered(std::chrono::milliseconds bound)
{
    xcb_connection_t* connection = Connection();
    const auto frame = static_cast<xcb_window_t>(std::exchange(g_frame, 0));
    if (connection == nullptr || !std::exchange(g_noted, false))
        return;
    // The window manager acts on its own; no event is handled meanwhile.
    const auto until = g_noted_at + bound;
    while (frame != 0 && std::chrono::steady_clock::now() < until && Viewable(connection, frame))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // What lay under the frame has no pixels of its own until it is drawn again;
    // a repaint alone sends only what changed since the last one.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        top->repaint();
        if (QBackingStore* store = top->backingStore(); store != nullptr && top->windowHandle() != nullptr)
            store->flush(QRegion(top->rect()), top->windowHandle());
    }
    xcb_flush(connection);
}
#else
namespace
{
unsigned long FrameOf(const QWidget&)
{
    return 0;
}
} // namespace

void XcShowUncovered(std::chrono::milliseconds) {}
#endif

XcCloseNote::XcCloseNote(QWidget& window) : m_window(window)
{
    window.installEventFilter(this);
}

XcCloseNote::~XcCloseNote()
{
    m_window.removeEventFilter(this);
}

bool XcCloseNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    // The frame is looked for as the window gets the keyboard (the window manager
    // holds it in its frame by then) and again as it is hidden: a close takes the
    // window itself away right after, and a quick window manager may have let it go
    // out of its frame already.
    if (event->type() == QEvent::WindowActivate) {
        if (const auto frame = FrameOf(m_window); frame != 0)
            m_frame = frame;
    } else if (event->type() == QEvent::Hide) {
        const auto frame = FrameOf(m_window);
        g_frame = frame != 0 ? frame : m_frame;
        g_noted = true;
        g_noted_at = std::chrono::steady_clock::now();
    }
    return false;
}
