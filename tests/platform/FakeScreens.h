#pragma once

#include "platform/Screens.h"

// Screens, cursor and active window as a test sets them.
class FakeScreens : public ScreenProvider
{
  public:
    QPoint cursor;
    QRect screen{0, 0, 1280, 1024};
    QRect work_area{0, 0, 1280, 1000};
    std::optional<QRect> active;
    std::optional<bool> maximized;
    EdgeMetrics metrics; // the classic frame distances: 24, 24 and 88

    QPoint CursorPos() const override { return cursor; }
    QRect ScreenRect(const QWidget*) const override { return screen; }
    QRect WorkArea(const QWidget*) const override { return work_area; }
    std::optional<QRect> ActiveWindowFrame() const override { return active; }
    std::optional<bool> ActiveWindowMaximized() const override { return maximized; }
    EdgeMetrics Metrics(const QWidget*) const override { return metrics; }
};
