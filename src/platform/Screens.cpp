#include "platform/Screens.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

MainWindowLayout _main_window_layout;

namespace
{
ScreenProvider g_default;
ScreenProvider* g_provider = &g_default;

QScreen* ScreenOf(const QWidget* widget)
{
    QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// The scroll margin of the window-edge rule: the cursor must come this close to
// the frame's right or bottom edge.
constexpr int kRightMargin = 20;
constexpr int kBottomMargin = 42;
} // namespace

QPoint ScreenProvider::CursorPos() const
{
    return QCursor::pos();
}

QRect ScreenProvider::ScreenRect(const QWidget* widget) const
{
    QScreen* screen = ScreenOf(widget);
    return screen != nullptr ? screen->geometry() : QRect();
}

QRect ScreenProvider::WorkArea(const QWidget* widget) const
{
    QScreen* screen = ScreenOf(widget);
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

std::optional<QRect> ScreenProvider::ActiveWindowFrame() const
{
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return std::nullopt;
    return active->frameGeometry();
}

std::optional<bool> ScreenProvider::ActiveWindowMaximized() const
{
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return std::nullopt;
    return active->isMaximized();
}

// Measured from the real windows, less what the layout insets already count, so
// that the rule scrolls up while the cursor is above the window's client area, and
// right or down while it is within the margins of the frame's right or bottom edge.
ScreenProvider::EdgeMetrics ScreenProvider::Metrics(const QWidget* view) const
{
    EdgeMetrics metrics;
    QWidget* window = view != nullptr ? view->window() : nullptr;
    if (window == nullptr)
        return metrics;
    QPoint origin = view->mapToGlobal(QPoint(0, 0));
    QRect frame = window->frameGeometry();
    QRect client = window->geometry();
    int left = _main_window_layout.Left();
    int top = _main_window_layout.Top();
    metrics.up = origin.y() - top - client.top() + 1;
    metrics.right = origin.x() - left - frame.left() + kRightMargin;
    metrics.down = origin.y() - top - frame.top() + kBottomMargin;
    return metrics;
}

ScreenProvider* SetScreenProvider(ScreenProvider* provider)
{
    ScreenProvider* old = g_provider == &g_default ? nullptr : g_provider;
    g_provider = provider != nullptr ? provider : &g_default;
    return old;
}

const ScreenProvider& Screens()
{
    return *g_provider;
}
