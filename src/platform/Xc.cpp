/*
 * Draws images and fills onto a QPainter with a small set of raster operations, and maps font,
 * pen, screen, file and cursor requests onto Qt and POSIX calls. PATCOPY fills the destination
 * with the painter's brush. Every other operation must pass Prepare, is clipped against the source
 * image, and reaches Transfer, which picks the composition mode. The Dib entry points convert to a
 * QImage on each call and reuse that path. XCPicture converts once and draws through the same
 * functions.
 */
#include "platform/Xc.h"

#include "foundation/Logging.h"
#include "platform/Dib.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <sys/stat.h>

namespace
{
bool NeedsSource(std::uint32_t rop)
{
    return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT;
}

bool Supported(std::uint32_t rop)
{
    if (NeedsSource(rop) || rop == PATCOPY)
        return true;
    // Each unsupported call logs a warning and draws nothing.
    logit(LOG_ENGINE, false, LOG_WARNING, 0, __FILE__, __LINE__, "XcBitBlt",
          "raster operation 0x%08X is not supported; nothing drawn", unsigned(rop));
    return false;
}

// Draws `from` of the image into `to` with the raster operation, pixel for pixel.
void Transfer(QPainter* target, const QRect& to, const QImage& source, const QRect& from, std::uint32_t rop)
{
    target->save();
    // With smoothing off, stretched images keep hard pixel edges.
    target->setRenderHint(QPainter::SmoothPixmapTransform, false);
    switch (rop) {
    case SRCAND:
        target->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    case SRCPAINT:
        target->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break;
    default:
        // SRCCOPY lands here: the source replaces the destination, alpha included.
        target->setCompositionMode(QPainter::CompositionMode_Source);
        break;
    }
    target->drawImage(to, source, from);
    target->restore();
}

void FillPattern(QPainter* target, const XCRect& destination)
{
    target->save();
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->fillRect(destination.ToQRect(), target->brush());
    target->restore();
}

// Whether a source operation can draw at all.
bool Prepare(QPainter* target, const XCRect& destination, const QImage* source, std::uint32_t rop)
{
    // PATCOPY never reaches Prepare with a usable target; the blit functions fill it before
    // calling this.
    if (target == nullptr || destination.IsEmpty() || !Supported(rop))
        return false;
    return source != nullptr && !source->isNull();
}
} // namespace

XCRect StretchedOverlap(const XCRect& destination, const XCRect& from, const QRect& bounds, QRect& overlap)
{
    // The source rectangle is clipped to the image, and each clipped edge is mapped proportionally
    // into the destination. Example: destination width 200, from width 100, image width 50 gives
    // overlap 0..50, and scale_x(50) = 50*200/100 = 100, so only the left half is drawn. The int64
    // product avoids overflow.
    overlap = from.IsEmpty() ? QRect() : from.ToQRect().intersected(bounds);
    if (overlap.isEmpty())
        return XCRect{};
    auto scale_x = [&](int x) {
        return destination.left + static_cast<int>(std::int64_t(x - from.left) * destination.Width() / from.Width());
    };
    auto scale_y = [&](int y) {
        return destination.top + static_cast<int>(std::int64_t(y - from.top) * destination.Height() / from.Height());
    };
    return XCRect{scale_x(overlap.left()), scale_y(overlap.top()), scale_x(overlap.left() + overlap.width()),
                  scale_y(overlap.top() + overlap.height())};
}

bool XcBitBlt(QPainter* target, const XCRect& destination, const QImage* source, QPoint from, std::uint32_t rop)
{
    if (rop == PATCOPY && target != nullptr && !destination.IsEmpty()) {
        FillPattern(target, destination);
        return true;
    }
    if (!Prepare(target, destination, source, rop))
        return false;
    // Example: from x -10, destination left 5, width 30. Wanted spans -10..20, overlap 0..20, and
    // it is translated by 15 to draw at 15..35, so clipped-off source pixels leave the destination
    // untouched.
    QRect wanted(from, QSize(destination.Width(), destination.Height()));
    QRect overlap = wanted.intersected(source->rect());
    if (overlap.isEmpty())
        return false;
    QRect to = overlap.translated(destination.left - from.x(), destination.top - from.y());
    Transfer(target, to, *source, overlap, rop);
    return true;
}

bool XcStretchBlt(QPainter* target, const XCRect& destination, const QImage* source, const XCRect& from,
                  std::uint32_t rop)
{
    if (rop == PATCOPY && target != nullptr && !destination.IsEmpty()) {
        FillPattern(target, destination);
        return true;
    }
    if (!Prepare(target, destination, source, rop) || from.IsEmpty())
        return false;
    QRect overlap;
    XCRect to = StretchedOverlap(destination, from, source->rect(), overlap);
    if (to.IsEmpty())
        return false;
    Transfer(target, to.ToQRect(), *source, overlap, rop);
    return true;
}

bool XcSetDIBitsToDevice(QPainter* target, const XCRect& destination, QPoint from, const Dib& dib)
{
    QImage image = dib.ToImage();
    return XcBitBlt(target, destination, &image, from, SRCCOPY);
}

bool XcStretchDIBits(QPainter* target, const XCRect& destination, const XCRect& from, const Dib& dib,
                     std::uint32_t rop)
{
    QImage image = dib.ToImage();
    return XcStretchBlt(target, destination, &image, from, rop);
}

QImage XcCreate(const Dib& dib)
{
    TraceScope trace(2, "XcCreate");
    return dib.ToImage();
}

int XcBitmapWidth(const QImage& bitmap)
{
    return bitmap.isNull() ? 0 : bitmap.width();
}

int XcBitmapHeight(const QImage& bitmap)
{
    return bitmap.isNull() ? 0 : bitmap.height();
}

int XcColorsFromBits(int bits)
{
    return Dib::ColorsFromBits(bits);
}

QFont XcCreateFont(const char* face, int height, int width, int /*escapement*/, int /*orientation*/, int weight,
                   int /*pitch_and_family*/, bool italic, bool underline, bool strike_out, int /*char_set*/,
                   int /*out_precision*/, int /*clip_precision*/, int quality)
{
    QString family = QString::fromUtf8(face ? face : "");
    // An Arial face or an empty face becomes Liberation Sans.
    if (family.compare("Arial", Qt::CaseInsensitive) == 0 || family.isEmpty())
        family = "Liberation Sans";
    QFont font(family);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strike_out);
    // Weight 0 or below keeps the default; any other value is clamped into 1..1000.
    if (weight > 0)
        font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    if (quality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    // A negative height is taken as the pixel size. A positive one is a cell height: the size
    // shrinks from it until the metrics' height fits, stopping at 1.
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // The largest pixel size whose cell height still fits the one asked for.
        int size = height;
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > height)
            font.setPixelSize(--size);
    }
    if (width > 0) {
        // Stretch is the percentage of the average character width; width 10 over average 8 gives
        // 125.
        int average = QFontMetrics(font).averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(width * 100 / average, 1, 4000));
    }
    return font;
}

QPen XcCreatePen(int style, int width, const QColor& colour)
{
    Qt::PenStyle pen_style = Qt::SolidLine;
    switch (style) {
    case PS_DASH:
        pen_style = Qt::DashLine;
        break;
    case PS_DOT:
        pen_style = Qt::DotLine;
        break;
    case PS_DASHDOT:
        pen_style = Qt::DashDotLine;
        break;
    case PS_DASHDOTDOT:
        pen_style = Qt::DashDotDotLine;
        break;
    case PS_NULL:
        pen_style = Qt::NoPen;
        break;
    default:
        break;
    }
    // A negative width becomes 0, and styles not listed stay solid.
    QPen pen(colour, std::max(0, width), pen_style, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

bool XcLargeFonts()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Over 96 logical dots per inch counts as large fonts; with no screen the answer is false.
    return screen != nullptr && screen->logicalDotsPerInchY() > 96;
}

bool XcIsReadOnly(const char* path)
{
    struct stat status;
    // A null path or a failed stat counts as read-only; only the owner's write bit is checked.
    if (path == nullptr || ::stat(path, &status) != 0)
        return true;
    return (status.st_mode & S_IWUSR) == 0;
}

void XcPumpMessages()
{
    // The XcNestedRun object lives through processEvents; without an application instance nothing
    // is processed.
    XcNestedRun nested;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

XCWaitCursor::XCWaitCursor()
{
    // Only a GUI application gets the override cursor, and m_set makes the destructor restore only
    // a cursor this object set.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_set = true;
    }
}

XCWaitCursor::~XCWaitCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

XCPicture::XCPicture(const char* file_name) : XCPicture(Dib(file_name)) {}

XCPicture::XCPicture(const Dib& dib) : m_image(XcCreate(dib)) {}

void XCPicture::Draw(QPainter* target, const XCRect& destination, QPoint from) const
{
    // A null image draws nothing; the blit's result is not returned.
    if (!m_image.isNull())
        XcBitBlt(target, destination, &m_image, from, SRCCOPY);
}

void XCPicture::StretchDraw(QPainter* target, const XCRect& destination, const XCRect& from) const
{
    if (!m_image.isNull())
        XcStretchBlt(target, destination, &m_image, from, SRCCOPY);
}
