#include "view/Canvas.h"

#include "platform/Bitmap.h"

#include <QPainter>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <sstream>

PainterCanvas::PainterCanvas(QPainter& painter) : m_painter(painter)
{
    QImage* image = dynamic_cast<QImage*>(painter.device());
    const qreal ratio = image != nullptr ? image->devicePixelRatio() : 0.0;
    if (image != nullptr && (ratio == 1.0 || ratio == 2.0) &&
        (image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32)) {
        m_image = image;
        m_ratio = int(ratio);
    }
    if (m_image != nullptr)
        m_clip_rect = ImageRect();
}

QRect PainterCanvas::ImageRect() const
{
    return QRect(0, 0, m_image->width() / m_ratio, m_image->height() / m_ratio);
}

void PainterCanvas::Cell(const char* /*sheet*/, const XCBitmap& bitmap, const QRect& source,
                         const QRect& destination)
{
    if (bitmap.IsEmpty())
        return;
    if (m_image == nullptr || !m_clip_is_rect) {
        bitmap.DrawTransparent(&m_painter, XCRect::FromQRect(destination), source.topLeft());
        return;
    }
    // Key pixels are fully transparent and every other pixel opaque, so a copy of the
    // opaque ones is exactly what a transparent draw gives.
    const QImage& cells = bitmap.Image();
    QRect from = QRect(source.topLeft(), destination.size()).intersected(cells.rect());
    QRect to = from.translated(destination.topLeft() - source.topLeft() - m_origin).intersected(m_clip_rect);
    if (to.isEmpty())
        return;
    const QPoint shift = source.topLeft() - destination.topLeft() + m_origin;
    uchar* bits = const_cast<uchar*>(m_image->constBits());
    const qsizetype stride = m_image->bytesPerLine();
    if (m_ratio == 1) {
        for (int y = to.top(); y <= to.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
            const auto* in = reinterpret_cast<const QRgb*>(cells.constScanLine(y + shift.y())) + shift.x();
            for (int x = to.left(); x <= to.right(); ++x) {
                QRgb pixel = in[x];
                if (pixel != 0)
                    out[x] = pixel;
            }
        }
        return;
    }
    // At pixel ratio 2 each cell pixel covers a square of four, as a nearest-neighbour
    // scaling draws it.
    for (int y = to.top(); y <= to.bottom(); ++y) {
        auto* top = reinterpret_cast<QRgb*>(bits + 2 * y * stride);
        auto* bottom = reinterpret_cast<QRgb*>(bits + (2 * y + 1) * stride);
        const auto* in = reinterpret_cast<const QRgb*>(cells.constScanLine(y + shift.y())) + shift.x();
        for (int x = to.left(); x <= to.right(); ++x) {
            QRgb pixel = in[x];
            if (pixel != 0)
                top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = pixel;
        }
    }
}

void PainterCanvas::TrimmedCell(const char* sheet, const XCBitmap& bitmap, const QRect& source,
                                const QRect& destination, const QRect& opaque)
{
    const QRect part = opaque.intersected(source);
    if (part.isEmpty())
        return;
    Cell(sheet, bitmap, part, QRect(destination.topLeft() + part.topLeft() - source.topLeft(), part.size()));
}

void PainterCanvas::Picture(const char* /*name*/, const QImage& image, const QRect& source, QPoint at)
{
    m_painter.drawImage(at, image, source);
}

void PainterCanvas::Fill(int left, int top, int right, int bottom, QColor colour)
{
    const QRect rect(left, top, right - left, bottom - top);
    if (m_image == nullptr || !m_clip_is_rect || colour.alpha() != 255 || m_painter.opacity() != 1.0 ||
        m_painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        m_painter.fillRect(rect, colour);
        return;
    }
    // An opaque fill written straight into the image: the overview's dots are
    // thousands of small squares a second.
    const QRect to = rect.translated(-m_origin).intersected(m_clip_rect);
    if (to.isEmpty())
        return;
    const QRgb pixel = colour.rgb();
    uchar* bits = const_cast<uchar*>(m_image->constBits());
    const qsizetype stride = m_image->bytesPerLine();
    for (int y = to.top() * m_ratio; y < (to.bottom() + 1) * m_ratio; ++y) {
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(out + to.left() * m_ratio, out + (to.right() + 1) * m_ratio, pixel);
    }
}

void PainterCanvas::Polygon(const QPoint* points, int count, const QPen& pen, const QBrush& brush)
{
    m_painter.setPen(pen);
    m_painter.setBrush(brush);
    m_painter.drawPolygon(points, count);
}

void PainterCanvas::Polyline(const QPoint* points, int count, const QPen& pen)
{
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPolyline(points, count);
}

void PainterCanvas::Ellipse(QPoint centre, int rx, int ry, const QPen& pen)
{
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(centre, rx, ry);
}

void PainterCanvas::Text(QPoint at, const QString& text, const QFont& font, QColor colour, int flags)
{
    m_painter.setFont(font);
    m_painter.setPen(colour);
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(text);
    int x = at.x();
    if (flags & Qt::AlignHCenter)
        x -= width / 2;
    else if (flags & Qt::AlignRight)
        x -= width;
    int y = at.y();
    if (flags & Qt::AlignTop)
        y += metrics.ascent();
    else if (flags & Qt::AlignVCenter)
        y += metrics.ascent() - metrics.height() / 2;
    m_painter.drawText(QPoint(x, y), text);
}

void PainterCanvas::TextBox(const QRect& rect, const QString& text, const QFont& font, QColor colour, int flags)
{
    m_painter.save();
    m_painter.setClipRect(rect, m_painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    m_painter.setFont(font);
    m_painter.setPen(colour);
    m_painter.drawText(rect, flags, text);
    m_painter.restore();
}

void PainterCanvas::PushClip(const QRegion& region)
{
    m_clips.push_back(m_clips.empty() ? region : region.intersected(m_clips.back()));
    ApplyClip();
}

void PainterCanvas::PopClip()
{
    if (!m_clips.empty())
        m_clips.pop_back();
    ApplyClip();
}

void PainterCanvas::SetOrigin(QPoint origin)
{
    m_origin = origin;
    m_painter.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()));
    ApplyClip();
}

void PainterCanvas::ApplyClip()
{
    if (m_clips.empty()) {
        m_painter.setClipping(false);
        m_clip_is_rect = true;
        if (m_image != nullptr)
            m_clip_rect = ImageRect();
        return;
    }
    const QRegion& top = m_clips.back();
    // Regions are in map pixels, as the painter's translation takes them.
    m_painter.setClipRegion(top);
    m_clip_is_rect = top.rectCount() <= 1;
    if (m_image != nullptr)
        m_clip_rect = top.boundingRect().translated(-m_origin).intersected(ImageRect());
}

namespace
{
// Written through a stream: GCC 12 warns falsely on chains of string concatenation.
void Colour(std::ostream& out, QColor colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
    out << text;
}

void PenText(std::ostream& out, const QPen& pen)
{
    out << "pen ";
    Colour(out, pen.color());
    out << "/" << pen.width();
}

void Points(std::ostream& out, const QPoint* points, int count)
{
    for (int i = 0; i < count; ++i)
        out << " " << points[i].x() << "," << points[i].y();
}

void RectText(std::ostream& out, const QRect& r)
{
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
} // namespace

void RecordingCanvas::Cell(const char* sheet, const XCBitmap&, const QRect& source, const QRect& destination)
{
    std::ostringstream line;
    line << "cell " << sheet << " ";
    RectText(line, source);
    line << " -> ";
    RectText(line, destination);
    m_lines.push_back(line.str());
}

void RecordingCanvas::Fill(int left, int top, int right, int bottom, QColor colour)
{
    std::ostringstream line;
    line << "fill " << left << "," << top << "," << right << "," << bottom << " ";
    Colour(line, colour);
    m_lines.push_back(line.str());
}

void RecordingCanvas::Polygon(const QPoint* points, int count, const QPen& pen, const QBrush& brush)
{
    std::ostringstream line;
    line << "polygon ";
    Colour(line, brush.color());
    line << " ";
    PenText(line, pen);
    Points(line, points, count);
    m_lines.push_back(line.str());
}

void RecordingCanvas::Polyline(const QPoint* points, int count, const QPen& pen)
{
    std::ostringstream line;
    line << "polyline ";
    PenText(line, pen);
    Points(line, points, count);
    m_lines.push_back(line.str());
}

void RecordingCanvas::Ellipse(QPoint centre, int rx, int ry, const QPen& pen)
{
    std::ostringstream line;
    line << "ellipse " << centre.x() << "," << centre.y() << " " << rx << "x" << ry << " ";
    PenText(line, pen);
    m_lines.push_back(line.str());
}

void RecordingCanvas::Text(QPoint at, const QString& text, const QFont& font, QColor colour, int flags)
{
    std::ostringstream line;
    line << "text " << at.x() << "," << at.y() << " ";
    Colour(line, colour);
    line << " " << font.pixelSize() << " " << flags << " \"" << text.toStdString() << "\"";
    m_lines.push_back(line.str());
}

void RecordingCanvas::TextBox(const QRect& rect, const QString& text, const QFont& font, QColor colour, int flags)
{
    std::ostringstream line;
    line << "textbox ";
    RectText(line, rect);
    line << " ";
    Colour(line, colour);
    line << " " << font.pixelSize() << (font.bold() ? "b" : "") << " " << flags << " \"" << text.toStdString() << "\"";
    m_lines.push_back(line.str());
}

void RecordingCanvas::Picture(const char* name, const QImage& /*image*/, const QRect& source, QPoint at)
{
    std::ostringstream line;
    line << "picture " << name << " ";
    RectText(line, source);
    line << " -> " << at.x() << "," << at.y();
    m_lines.push_back(line.str());
}

void RecordingCanvas::PushClip(const QRegion& region)
{
    std::ostringstream line;
    line << "clip push ";
    RectText(line, region.boundingRect());
    m_lines.push_back(line.str());
}

void RecordingCanvas::PopClip()
{
    m_lines.push_back("clip pop");
}

void RecordingCanvas::SetOrigin(QPoint origin)
{
    std::ostringstream line;
    line << "origin " << origin.x() << "," << origin.y();
    m_lines.push_back(line.str());
}
