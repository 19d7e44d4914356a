/*
 * Prepares pictures for transparent drawing and animates them over a QImage back buffer. XCBitmap
 * decides transparency once, from a key colour or a mask, and draws with source-over so that its
 * alpha-0 pixels leave the target unchanged. SpriteStrip saves the background under its
 * destination in Begin, and each Step writes that background back through XCBackingDC before it
 * draws the next frame. The sheet passed to Begin is kept as a pointer and used again on later
 * steps.
 */
#include "platform/Bitmap.h"

#include "platform/Dib.h"

#include <QPainter>

XCBitmap::XCBitmap(const Dib& dib) : XCBitmap(dib.ToImage()) {}

XCBitmap::XCBitmap(const QImage& image)
{
    // A null image leaves the bitmap empty; otherwise the top-left pixel's colour becomes the key,
    // so it and every pixel of the same RGB turn transparent.
    if (!image.isNull())
        Prepare(image, image.pixel(0, 0));
}

XCBitmap::XCBitmap(const Dib& dib, QRgb key) : XCBitmap(dib.ToImage(), key) {}

XCBitmap::XCBitmap(const QImage& image, QRgb key)
{
    if (!image.isNull())
        Prepare(image, key);
}

XCBitmap::XCBitmap(const Dib& image, const Dib& mask)
{
    QImage colours = image.ToImage();
    QImage opaque = mask.ToImage();
    // A missing picture or a mask of another size leaves the bitmap empty, so the mask is never
    // read beyond its bounds.
    if (!colours.isNull() && colours.size() == opaque.size())
        PrepareWithMask(colours, opaque);
}

XCBitmap::XCBitmap(const XCBitmap& other, int numerator, int denominator) : m_key(other.m_key)
{
    if (other.IsEmpty() || numerator <= 0 || denominator <= 0)
        return;
    // Sizes are computed in 64 bits so that width times numerator cannot overflow; for example,
    // 100 × 2 / 3 gives 66.
    int width = static_cast<int>(std::int64_t(other.Width()) * numerator / denominator);
    int height = static_cast<int>(std::int64_t(other.Height()) * numerator / denominator);
    if (width > 0 && height > 0)
        m_image = other.m_image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void XCBitmap::Prepare(const QImage& image, QRgb key)
{
    m_key = qRgb(qRed(key), qGreen(key), qBlue(key));
    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < m_image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        // Each pixel is compared with its alpha forced to 255. A match becomes 0, which in
        // premultiplied form is transparent black, and any other pixel is made opaque.
        for (int x = 0; x < m_image.width(); ++x)
            line[x] = (line[x] | 0xFF000000u) == (m_key | 0xFF000000u) ? 0u : (line[x] | 0xFF000000u);
    }
}

void XCBitmap::PrepareWithMask(const QImage& image, const QImage& mask)
{
    m_key = qRgb(255, 255, 255);
    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < m_image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        const QRgb* masks = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        // A mask pixel is transparent only when its red, green and blue are all 255; its alpha is
        // ignored.
        for (int x = 0; x < m_image.width(); ++x)
            line[x] = (masks[x] & 0xFFFFFFu) == 0xFFFFFFu ? 0u : (line[x] | 0xFF000000u);
    }
}

void XCBitmap::DrawTransparent(QPainter* target, const XCRect& destination, QPoint from) const
{
    if (target == nullptr || m_image.isNull())
        return;
    QRect overlap = QRect(from, QSize(destination.Width(), destination.Height())).intersected(m_image.rect());
    if (overlap.isEmpty())
        return;
    target->save();
    target->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The clipped part keeps its offset from `from`: with `from` at (-5, 0) and the destination at
    // (100, 50), the overlap starts at x 0 and lands at x 105.
    target->drawImage(overlap.topLeft() + QPoint(destination.left, destination.top) - from, m_image, overlap);
    target->restore();
}

void XCBitmap::StretchTransparent(QPainter* target, const XCRect& destination, const XCRect& from) const
{
    if (target == nullptr || m_image.isNull() || destination.IsEmpty() || from.IsEmpty())
        return;
    QRect overlap;
    XCRect to = StretchedOverlap(destination, from, m_image.rect(), overlap);
    if (to.IsEmpty())
        return;
    target->save();
    // Smoothing is off, so scaled pixels are copied rather than blended.
    target->setRenderHint(QPainter::SmoothPixmapTransform, false);
    target->setCompositionMode(QPainter::CompositionMode_SourceOver);
    target->drawImage(to.ToQRect(), m_image, overlap);
    target->restore();
}

XCBackingDC::XCBackingDC(int width, int height)
    : m_image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied)
{
    m_image.fill(0);
}

void XCBackingDC::Save(QPainter* source, const XCRect& rectangle)
{
    // Only a painter on a QImage can be read back; any other device, or no painter, leaves the
    // previous save in place.
    QImage* image = source ? dynamic_cast<QImage*>(source->device()) : nullptr;
    if (image == nullptr)
        return;
    m_image = image->copy(rectangle.ToQRect()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_rectangle = rectangle;
    m_saved = true;
}

void XCBackingDC::Restore(QPainter* target) const
{
    if (target == nullptr || !m_saved)
        return;
    target->save();
    // Source mode writes the saved pixels, alpha included, instead of blending them over the
    // frame.
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->drawImage(QPoint(m_rectangle.left, m_rectangle.top), m_image);
    target->restore();
}

SpriteStrip::SpriteStrip(int frame_width, int frame_height) : m_backing(frame_width, frame_height) {}

void SpriteStrip::Begin(QPainter* target, const XCRect& destination, const XCBitmap* sheet, QPoint first,
                        int frames, int restart)
{
    m_sheet = sheet;
    m_count = frames;
    m_frame = 0;
    m_source = first;
    m_restart = restart;
    m_first_x = first.x();
    m_destination = destination;
    m_backing.Save(target, destination);
}

bool SpriteStrip::Step(QPainter* target)
{
    // From the second step on, the previous frame is erased first. For 3 frames and no restart,
    // steps 1 to 3 draw frames 0 to 2 and return true, and step 4 only restores and returns false.
    if (m_frame >= 1 && m_frame <= m_count)
        m_backing.Restore(target);
    if (m_frame >= m_count && m_restart >= 0) {
        m_frame = m_restart;
        m_source.setX(m_destination.Width() * m_restart + m_first_x);
    }
    if (m_frame < m_count) {
        DrawFrame(target);
        m_source.rx() += m_destination.Width();
    }
    ++m_frame;
    // With a restart below the frame count, the count is never passed, so this stays true.
    return m_frame <= m_count;
}

void SpriteStrip::DrawFrame(QPainter* target) const
{
    if (m_sheet != nullptr)
        m_sheet->DrawTransparent(target, m_destination, m_source);
}

void SpriteStrip::Redraw(QPainter* target) const
{
    // The current frame is the one drawn last: its source lies one frame back.
    if (m_sheet == nullptr || m_frame < 1 || m_frame > m_count)
        return;
    m_sheet->DrawTransparent(target, m_destination, m_source - QPoint(m_destination.Width(), 0));
}
