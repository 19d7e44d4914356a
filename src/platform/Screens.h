#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// The main window's layout insets, kept by its layout code: the width of the hex
// panel docked on the left, the height of one docked at the top, the toolbar's
// height, and whether the panel is hidden (its insets then count as 0).
struct MainWindowLayout {
    int panel_left = 0;
    int panel_top = 0;
    int toolbar_height = 0;
    bool panel_hidden = false;

    int Left() const { return panel_hidden ? 0 : panel_left; }
    int Top() const { return (panel_hidden ? 0 : panel_top) + toolbar_height; }
};
extern MainWindowLayout _main_window_layout;

// What the views and dialogs ask about the screens, the cursor and the active window.
// The default answers from Qt; tests install their own.
class ScreenProvider
{
  public:
    // How far the active window's frame reaches past the view on each side, in the
    // terms of the window-edge scrolling rule (XCScroller::AutoScrolling).
    struct EdgeMetrics {
        int up = 24;
        int right = 24;
        int down = 88;
    };

    virtual ~ScreenProvider() = default;
    // The cursor in global coordinates.
    virtual QPoint CursorPos() const;
    // The whole screen the widget is on (a second screen need not start at 0).
    virtual QRect ScreenRect(const QWidget* widget) const;
    // The part of that screen that windows may use.
    virtual QRect WorkArea(const QWidget* widget) const;
    // The frame rectangle of this program's active window; nothing when another
    // program is in front.
    virtual std::optional<QRect> ActiveWindowFrame() const;
    // Whether this program's active window is maximised; nothing when there is no
    // active window.
    virtual std::optional<bool> ActiveWindowMaximized() const;
    // The edge distances for a view inside the active window.
    virtual EdgeMetrics Metrics(const QWidget* view) const;
};

// Installs `provider` (not owned); null puts the default back. Returns the one it replaced.
ScreenProvider* SetScreenProvider(ScreenProvider* provider);
const ScreenProvider& Screens();
