#pragma once

#include "view/Canvas.h"

#include <QPen>

#include <array>

// Draws the computer opponent's order arrows: an outlined arrow from one point to
// another, w wide at the head, its shaft half as wide; an arrow whose ends meet is a
// ring. In the raised views (flatten) the arrow lies on the ground: its vertical
// extent is halved.
class ArrowDraw
{
  public:
    ArrowDraw(Canvas& dc, const QPen& pen, bool flatten);

    void DrawArrow(int x1, int y1, int x2, int y2, int w);

    // The outline drawn for an arrow: the start point, then the eight corners, the
    // last back at the start. Each point is truncated toward zero.
    static std::array<QPoint, 9> ArrowPoints(int x1, int y1, int x2, int y2, int w, bool flatten);
    // The ring's radii for an arrow whose ends meet.
    static QSize RingRadii(int w, bool flatten);

  private:
    Canvas& m_dc;
    QPen m_pen;
    bool m_flatten;
};
