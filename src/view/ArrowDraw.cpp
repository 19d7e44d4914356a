/*
 * Computes and draws outlined arrows on a canvas with a stored pen. DrawArrow draws a ring when
 * the ends meet after flattening, and otherwise the nine-point outline from ArrowPoints as a
 * polyline.
 */
#include "view/ArrowDraw.h"

#include <cmath>

ArrowDraw::ArrowDraw(Canvas& dc, const QPen& pen, bool flatten) : m_dc(dc), m_pen(pen), m_flatten(flatten) {}


std::array<QPoint, 9> ArrowDraw::ArrowPoints(int x1, int y1, int x2, int y2, int w, bool flatten)
{
    const double dx = x2 - x1;
    // Flatten doubles dy so the direction is taken on the unflattened ground; point halves the
    // vertical result again.
    const double dy = flatten ? 2.0 * (y2 - y1) : double(y2 - y1);
    const double length = std::sqrt(dx * dx + dy * dy);
    const double c = dx / length, s = dy / length;
    auto point = [&](double u, double v) {
        const double down = u * s + v * c;
        return QPoint(int(x1 + u * c - v * s), int(y1 + (flatten ? down / 2 : down)));
    };
    const int half = w / 2;
    return {QPoint(x1, y1),         point(0, half),      point(length - w, half),
            point(length - w, w),   point(length, 0),    point(length - w, -w),
            point(length - w, -half), point(0, -half),   point(0, 0)};
}

QSize ArrowDraw::RingRadii(int w, bool flatten)
{
    // For w = 20 the radius is 15, giving 15x15, or 15x7 flattened.
    const int radius = 3 * w / 4;
    return QSize(radius, flatten ? radius / 2 : radius);
}

void ArrowDraw::DrawArrow(int x1, int y1, int x2, int y2, int w)
{
    // The same doubling as ArrowPoints, so the ring case matches its zero-length check.
    const int dy = m_flatten ? 2 * (y2 - y1) : y2 - y1;
    if (x2 == x1 && dy == 0) {
        const QSize radii = RingRadii(w, m_flatten);
        m_dc.Ellipse(QPoint(x1, y1), radii.width(), radii.height(), m_pen);
        return;
    }
    const std::array<QPoint, 9> points = ArrowPoints(x1, y1, x2, y2, w, m_flatten);
    m_dc.Polyline(points.data(), int(points.size()), m_pen);
}
