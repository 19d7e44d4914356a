#include "view/Canvas.h"

#include "platform/Bitmap.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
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
    const QRect from = QRect(source.topLeft(), destination.size()).intersected(cells.rect());
    const QPoint offset = destination.topLeft() - source.topLeft() - m_origin;
    const QRect to = from.translated(offset).intersected(m_clip_rect);
    if (to.isEmpty())
        return;
    uchar* bits = const_cast<uchar*>(m_image->constBits());
    const qsizetype stride = m_image->bytesPerLine();
    if (m_ratio == 1 && to.size() == from.size() && RepeatedCell(cells, from)) {
        // The same cell again, wholly inside the clip: only its opaque pixels are written.
        uchar* corner = bits + to.top() * stride + to.left() * qsizetype(sizeof(QRgb));
        for (const OpaqueRow& row : m_repeat.rows) {
            auto* out = reinterpret_cast<QRgb*>(corner + row.y * stride);
            const OpaquePixel* pixel = m_repeat.pixels.data() + row.first;
            for (const OpaquePixel* end = pixel + row.count; pixel != end; ++pixel)
                out[pixel->x] = pixel->colour;
        }
        return;
    }
    const QPoint shift = -offset;
    const uchar* cell_bits = cells.constBits();
    const qsizetype cell_stride = cells.bytesPerLine();
    if (m_ratio == 1) {
        for (int y = to.top(); y <= to.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
            const auto* in = reinterpret_cast<const QRgb*>(cell_bits + (y + shift.y()) * cell_stride) + shift.x();
            // Written back unchanged where the cell is transparent: a select the
            // compiler turns into vector blends, where a skipped store stays scalar.
            for (int x = to.left(); x <= to.right(); ++x) {
                const QRgb pixel = in[x];
                out[x] = pixel != 0 ? pixel : out[x];
            }
        }
        return;
    }
    // At pixel ratio 2 each cell pixel covers a square of four, as a nearest-neighbour
    // scaling draws it.
    for (int y = to.top(); y <= to.bottom(); ++y) {
        auto* top = reinterpret_cast<QRgb*>(bits + 2 * y * stride);
        auto* bottom = reinterpret_cast<QRgb*>(bits + (2 * y + 1) * stride);
        const auto* in = reinterpret_cast<const QRgb*>(cell_bits + (y + shift.y()) * cell_stride) + shift.x();
        for (int x = to.left(); x <= to.right(); ++x) {
            QRgb pixel = in[x];
            if (pixel != 0)
                top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = pixel;
        }
    }
}

// A cell drawn four times in a row (an overlay shades most hexes of the view with one cell)
// has its opaque pixels listed once; the listing is kept until another cell comes.
bool PainterCanvas::RepeatedCell(const QImage& cells, const QRect& part)
{
    const qint64 key = cells.cacheKey();
    if (m_repeat.key == key && m_repeat.part == part)
        return m_repeat.listed;
    if (m_last_key == key && m_last_part == part) {
        ++m_repeats;
    } else {
        m_last_key = key;
        m_last_part = part;
        m_repeats = 0;
    }
    // Terrain repeats a cell now and then; a listing pays from a longer run on.
    if (m_repeats < 3)
        return false;
    m_repeat.key = key;
    m_repeat.part = part;
    m_repeat.rows.clear();
    m_repeat.pixels.clear();
    for (int y = 0; y < part.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(cells.constScanLine(part.top() + y)) + part.left();
        OpaqueRow row{y, int(m_repeat.pixels.size()), 0};
        for (int x = 0; x < part.width(); ++x)
            if (in[x] != 0)
                m_repeat.pixels.push_back({x, in[x]});
        row.count = int(m_repeat.pixels.size()) - row.first;
        if (row.count > 0)
            m_repeat.rows.push_back(row);
    }
    m_repeat.listed = true;
    return true;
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

bool PainterCanvas::DirectFill() const
{
    return m_image != nullptr && m_clip_is_rect && m_painter.opacity() == 1.0 &&
           m_painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// An opaque fill written straight into the image, in map pixels.
void PainterCanvas::FillDirect(const QRect& rect, QRgb pixel)
{
    const QRect to = rect.translated(-m_origin).intersected(m_clip_rect);
    if (to.isEmpty())
        return;
    uchar* bits = const_cast<uchar*>(m_image->constBits());
    const qsizetype stride = m_image->bytesPerLine();
    for (int y = to.top() * m_ratio; y < (to.bottom() + 1) * m_ratio; ++y) {
        auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
        std::fill(out + to.left() * m_ratio, out + (to.right() + 1) * m_ratio, pixel);
    }
}

void PainterCanvas::Fill(int left, int top, int right, int bottom, QColor colour)
{
    const QRect rect(left, top, right - left, bottom - top);
    if (colour.alpha() != 255 || !DirectFill()) {
        m_painter.fillRect(rect, colour);
        return;
    }
    FillDirect(rect, colour.rgb());
}

namespace
{
// A row of a square `kSide` pixels wide: the compiler turns a size it knows into a
// few wide stores.
template <int kSide>
void FillRow(QRgb* out, int side, QRgb pixel)
{
    if constexpr (kSide > 0) {
        for (int x = 0; x < kSide; ++x)
            out[x] = pixel;
    } else {
        std::fill(out, out + side, pixel);
    }
}

// Squares wholly inside the clip (nearly all of them) are written row by row with no
// clipping; `clipped` fills the others.
template <int kSide, class Clipped>
void FillSquaresInside(const Canvas::Square* squares, int count, int size, const QRect& clip, QPoint origin,
                       uchar* bits, qsizetype stride, int ratio, Clipped clipped)
{
    const int left = clip.left(), top = clip.top();
    const int right = clip.right() + 1 - size, bottom = clip.bottom() + 1 - size;
    const int side = size * ratio;
    for (int i = 0; i < count; ++i) {
        const QPoint corner = squares[i].corner - origin;
        if (corner.x() < left || corner.x() > right || corner.y() < top || corner.y() > bottom) {
            clipped(squares[i]);
            continue;
        }
        // The rows that the next square, at the same x, paints over at once are left
        // out: in a column of the overview the dots overlap all but a row or two.
        int first = 0, last = size;
        if (i + 1 < count) {
            const QPoint next = squares[i + 1].corner - origin;
            if (next.x() == corner.x()) {
                const int d = next.y() - corner.y();
                if (d >= 0)
                    last = std::min(size, d);
                else
                    first = std::max(0, size + d);
            }
        }
        const QRgb pixel = squares[i].colour | 0xff000000u;
        uchar* row = bits + (corner.y() + first) * ratio * stride + corner.x() * ratio * qsizetype(sizeof(QRgb));
        for (int y = first * ratio; y < last * ratio; ++y, row += stride)
            FillRow<kSide>(reinterpret_cast<QRgb*>(row), side, pixel);
    }
}
} // namespace

void PainterCanvas::FillSquares(const Square* squares, int count, int size)
{
    if (!DirectFill() || size <= 0) {
        Canvas::FillSquares(squares, count, size);
        return;
    }
    uchar* bits = const_cast<uchar*>(m_image->constBits());
    const qsizetype stride = m_image->bytesPerLine();
    const auto clipped = [this, size](const Square& square) {
        FillDirect(QRect(square.corner, QSize(size, size)), square.colour | 0xff000000u);
    };
    // The overview's dots are 6 pixels wide.
    if (size * m_ratio == 6)
        FillSquaresInside<6>(squares, count, size, m_clip_rect, m_origin, bits, stride, m_ratio, clipped);
    else
        FillSquaresInside<0>(squares, count, size, m_clip_rect, m_origin, bits, stride, m_ratio, clipped);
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

namespace
{
// A text shaped once: its glyphs with their places from the left end of the baseline,
// and the metrics its alignment needs. Shaping is most of what a short text costs to
// draw, and the map draws thousands of texts with few different strings.
struct ShapedText {
    QList<QGlyphRun> runs;
    int width = 0;
    int ascent = 0;
    int height = 0;
};

// The pixels a text drawn in layers changes, from the first layer's reference point:
// those a fully covering glyph pixel decides come out as one colour whatever lay
// below; the others blend the background with each layer's coverage in turn.
struct LayeredText {
    struct Fixed {
        int x, y;
        QRgb colour;
    };
    // The colour times the coverage, and 255 minus the coverage.
    struct Step {
        QRgb source;
        uint inverse;
    };
    // The blended pixels with the same number of steps, each pixel's steps after
    // those of the pixel before it: a loop of a known length per pixel lets the
    // processor blend several pixels at once.
    struct Blended {
        int count = 0;
        std::vector<QPoint> points;
        std::vector<Step> steps;
#if defined(__SSE2__)
        // The same steps for four pixels at a time, for as many whole fours as the
        // group has: the four colours, and each pixel's 255 minus its coverage in
        // the four 16-bit lanes of its channels.
        struct Four {
            alignas(16) QRgb source[4];
            alignas(16) quint16 inverse[2][8];
        };
        std::vector<Four> fours;
#endif
    };
    QRect box;
    std::vector<Fixed> fixed;
    std::vector<Blended> blended;
};

constexpr int kMostLayers = 8;
using LayerKey = std::array<int, 2 + 3 * kMostLayers>;

struct FontTexts {
    QFont font;
    QHash<QString, ShapedText> shaped;
    // Each text's ways of layering it (a handful at most).
    QHash<QString, std::vector<std::pair<LayerKey, LayeredText>>> layered;
};

FontTexts& TextsOf(const QFont& font)
{
    // The map's texts come in a handful of fonts.
    static std::vector<FontTexts> cache;
    auto entry = std::find_if(cache.begin(), cache.end(), [&](const FontTexts& f) { return f.font == font; });
    if (entry != cache.end())
        return *entry;
    if (cache.size() >= 32)
        cache.clear();
    cache.push_back({font, {}, {}});
    return cache.back();
}

const ShapedText& Shaped(FontTexts& texts, const QString& text)
{
    auto found = texts.shaped.constFind(text);
    if (found != texts.shaped.constEnd())
        return *found;
    if (texts.shaped.size() >= 4096)
        texts.shaped.clear();
    ShapedText shaped;
    const QFontMetrics metrics(texts.font);
    shaped.width = metrics.horizontalAdvance(text);
    shaped.ascent = metrics.ascent();
    shaped.height = metrics.height();
    QTextLayout layout(text, texts.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(int(text.size()));
    layout.endLayout();
    // The layout puts the baseline at the line's ascent; the glyphs are kept with the
    // baseline at 0, so that they land exactly where drawText puts them.
    const qreal baseline = line.ascent();
    for (QGlyphRun run : line.glyphRuns()) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p.ry() -= baseline;
        run.setPositions(positions);
        shaped.runs.push_back(run);
    }
    return *texts.shaped.insert(text, shaped);
}

// Where the text's baseline starts for a reference point and alignment flags.
QPoint Aligned(QPoint at, const ShapedText& shaped, int flags)
{
    int x = at.x();
    if (flags & Qt::AlignHCenter)
        x -= shaped.width / 2;
    else if (flags & Qt::AlignRight)
        x -= shaped.width;
    int y = at.y();
    if (flags & Qt::AlignTop)
        y += shaped.ascent;
    else if (flags & Qt::AlignVCenter)
        y += shaped.ascent - shaped.height / 2;
    return QPoint(x, y);
}

// The raster engine's product of each channel with an alpha, rounded.
inline QRgb ByteMul(QRgb x, uint a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return QRgb(uint(t) | uint(t >> 24));
}

// One glyph pixel of coverage c in an opaque colour over `below`, as the raster
// engine blends a glyph.
inline QRgb Covered(QRgb below, QRgb colour, uint c)
{
    if (c == 255)
        return colour;
    const QRgb source = ByteMul(colour, c);
    return source + ByteMul(below, 255 - c);
}

// Finds every glyph pixel of every layer by drawing each glyph alone, white on a
// clear picture: its alpha there is the glyph's coverage.
LayeredText Layer(const ShapedText& shaped, const QPoint* at, const QColor* colours, int count, int flags)
{
    struct Coverage {
        uint c;
        QRgb colour;
    };
    int reach = 0;
    for (int i = 0; i < count; ++i)
        reach = std::max({reach, std::abs(at[i].x() - at[0].x()), std::abs(at[i].y() - at[0].y())});
    const int pad = 2 * shaped.height + reach + 4;
    const QSize size(shaped.width + 2 * pad, shaped.height + 2 * pad);
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::vector<Coverage>> pixels(std::size_t(size.width()) * std::size_t(size.height()));
    const QPoint first = Aligned(at[0], shaped, flags);
    for (int i = 0; i < count; ++i) {
        const QPoint start = Aligned(at[i], shaped, flags) - first + QPoint(pad, pad + shaped.ascent);
        for (const QGlyphRun& run : shaped.runs) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                scratch.fill(Qt::transparent);
                QGlyphRun one;
                one.setRawFont(run.rawFont());
                one.setGlyphIndexes({glyphs[g]});
                one.setPositions({positions[g]});
                QPainter painter(&scratch);
                painter.setPen(QColor(255, 255, 255));
                painter.drawGlyphRun(QPointF(start), one);
                painter.end();
                for (int y = 0; y < size.height(); ++y) {
                    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
                    for (int x = 0; x < size.width(); ++x)
                        if (const uint c = qAlpha(line[x]); c != 0)
                            pixels[std::size_t(y) * std::size_t(size.width()) + std::size_t(x)].push_back(
                                {c, colours[i].rgba()});
                }
            }
        }
    }
    LayeredText layered;
    const QPoint origin = first - at[0] - QPoint(pad, pad + shaped.ascent);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const std::vector<Coverage>& steps = pixels[std::size_t(y) * std::size_t(size.width()) + std::size_t(x)];
            if (steps.empty())
                continue;
            const QPoint p = origin + QPoint(x, y);
            layered.box |= QRect(p, QSize(1, 1));
            // What lay below a full coverage no longer counts.
            std::size_t from = steps.size();
            while (from > 0 && steps[from - 1].c != 255)
                --from;
            if (from > 0) {
                QRgb colour = steps[from - 1].colour;
                for (std::size_t k = from; k < steps.size(); ++k)
                    colour = Covered(colour, steps[k].colour, steps[k].c);
                layered.fixed.push_back({p.x(), p.y(), colour});
                continue;
            }
            auto group = std::find_if(layered.blended.begin(), layered.blended.end(),
                                      [&](const LayeredText::Blended& b) { return b.count == int(steps.size()); });
            if (group == layered.blended.end()) {
                group = layered.blended.insert(layered.blended.end(), LayeredText::Blended());
                group->count = int(steps.size());
            }
            group->points.push_back(p);
            for (const Coverage& step : steps)
                group->steps.push_back({ByteMul(step.colour, step.c), 255 - step.c});
        }
#if defined(__SSE2__)
    for (LayeredText::Blended& group : layered.blended) {
        const std::size_t count = std::size_t(group.count);
        for (std::size_t first = 0; first + 4 <= group.points.size(); first += 4)
            for (std::size_t k = 0; k < count; ++k) {
                LayeredText::Blended::Four four{};
                for (std::size_t i = 0; i < 4; ++i) {
                    const LayeredText::Step& step = group.steps[(first + i) * count + k];
                    four.source[i] = step.source;
                    for (std::size_t lane = 0; lane < 4; ++lane)
                        four.inverse[i / 2][(i % 2) * 4 + lane] = quint16(step.inverse);
                }
                group.fours.push_back(four);
            }
    }
#endif
    return layered;
}

const LayeredText& Layered(FontTexts& texts, const QString& text, const QPoint* at, const QColor* colours, int count,
                           int flags)
{
    // Told apart by the flags and each layer's place and colour.
    LayerKey layers{};
    layers[0] = flags;
    layers[1] = count;
    for (int i = 0; i < count; ++i) {
        layers[std::size_t(2 + 3 * i)] = at[i].x() - at[0].x();
        layers[std::size_t(3 + 3 * i)] = at[i].y() - at[0].y();
        layers[std::size_t(4 + 3 * i)] = int(colours[i].rgba());
    }
    auto found = texts.layered.find(text);
    if (found == texts.layered.end()) {
        if (texts.layered.size() >= 1024)
            texts.layered.clear();
        found = texts.layered.insert(text, {});
    }
    for (const auto& [key, layered] : *found)
        if (key == layers)
            return layered;
    found->push_back({layers, Layer(Shaped(texts, text), at, colours, count, flags)});
    return found->back().second;
}
// Blends a group's pixels into the image at `corner`; kCount is the group's number of
// steps when the compiler may know it (0: read it from the group).
#if defined(__SSE2__)
// ByteMul of four pixels at once, two in each register of 16-bit lanes: the same
// products, the same rounding, then each colour added as a whole word, as the
// single-pixel blend does.
template <int kCount>
void BlendFours(const LayeredText::Blended& group, uchar* corner, qsizetype stride)
{
    const int count = kCount > 0 ? kCount : group.count;
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const LayeredText::Blended::Four* four = group.fours.data();
    const std::size_t whole = group.points.size() / 4 * 4;
    for (std::size_t first = 0; first < whole; first += 4) {
        QRgb* out[4];
        for (std::size_t i = 0; i < 4; ++i) {
            const QPoint p = group.points[first + i];
            out[i] = reinterpret_cast<QRgb*>(corner + p.y() * stride) + p.x();
        }
        __m128i colour = _mm_set_epi32(int(*out[3]), int(*out[2]), int(*out[1]), int(*out[0]));
        for (int k = 0; k < count; ++k, ++four) {
            __m128i low = _mm_unpacklo_epi8(colour, zero);
            __m128i high = _mm_unpackhi_epi8(colour, zero);
            low = _mm_mullo_epi16(low, _mm_load_si128(reinterpret_cast<const __m128i*>(four->inverse[0])));
            high = _mm_mullo_epi16(high, _mm_load_si128(reinterpret_cast<const __m128i*>(four->inverse[1])));
            low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(low, _mm_srli_epi16(low, 8)), half), 8);
            high = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(high, _mm_srli_epi16(high, 8)), half), 8);
            colour = _mm_add_epi32(_mm_packus_epi16(low, high),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(four->source)));
        }
        alignas(16) QRgb result[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(result), colour);
        for (std::size_t i = 0; i < 4; ++i)
            *out[i] = result[i];
    }
}
#endif

template <int kCount>
void BlendPixels(const LayeredText::Blended& group, uchar* corner, qsizetype stride, bool inside, const QRect& clip)
{
    const int count = kCount > 0 ? kCount : group.count;
    const LayeredText::Step* step = group.steps.data();
    std::size_t first = 0;
#if defined(__SSE2__)
    // A text wholly inside the clip blends its pixels four at a time, the rest alone.
    if (inside) {
        BlendFours<kCount>(group, corner, stride);
        first = group.points.size() / 4 * 4;
        step += first * std::size_t(count);
    }
#endif
    for (std::size_t i = first; i < group.points.size(); ++i) {
        const QPoint p = group.points[i];
        const LayeredText::Step* steps = step;
        step += count;
        if (!inside && !clip.contains(p))
            continue;
        QRgb& out = reinterpret_cast<QRgb*>(corner + p.y() * stride)[p.x()];
        QRgb colour = out;
        for (int k = 0; k < count; ++k)
            colour = steps[k].source + ByteMul(colour, steps[k].inverse);
        out = colour;
    }
}
} // namespace

void PainterCanvas::Text(QPoint at, const QString& text, const QFont& font, QColor colour, int flags)
{
    m_painter.setPen(colour);
    // A plain image at its own resolution takes the shaped glyphs; anything else
    // (a scaled target) is drawn by the painter's own text path.
    if (m_image != nullptr && m_ratio == 1) {
        const ShapedText& shaped = Shaped(TextsOf(font), text);
        const QPoint start = Aligned(at, shaped, flags);
        for (const QGlyphRun& run : shaped.runs)
            m_painter.drawGlyphRun(QPointF(start), run);
        return;
    }
    m_painter.setFont(font);
    const QFontMetrics metrics(font);
    ShapedText measures;
    measures.width = metrics.horizontalAdvance(text);
    measures.ascent = metrics.ascent();
    measures.height = metrics.height();
    m_painter.drawText(Aligned(at, measures, flags), text);
}

void PainterCanvas::TextLayers(const QPoint* at, const QColor* colours, int count, const QString& text,
                               const QFont& font, int flags)
{
    bool opaque = count > 0;
    for (int i = 0; i < count; ++i)
        opaque = opaque && colours[i].alpha() == 255;
    // The layers' pixels are written straight into a plain image at its own
    // resolution under a rectangular clip, exactly as the painter would blend them.
    if (!opaque || count > kMostLayers || m_image == nullptr || m_ratio != 1 || !m_clip_is_rect ||
        m_painter.opacity() != 1.0 || m_painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        Canvas::TextLayers(at, colours, count, text, font, flags);
        return;
    }
    const LayeredText& layered = Layered(TextsOf(font), text, at, colours, count, flags);
    const QPoint base = at[0] - m_origin;
    const QRect clip = m_clip_rect.translated(-base);
    const bool inside = clip.contains(layered.box);
    const qsizetype stride = m_image->bytesPerLine();
    uchar* corner = const_cast<uchar*>(m_image->constBits()) + base.y() * stride + base.x() * qsizetype(sizeof(QRgb));
    for (const LayeredText::Fixed& p : layered.fixed)
        if (inside || clip.contains(p.x, p.y))
            reinterpret_cast<QRgb*>(corner + p.y * stride)[p.x] = p.colour;
    // A group of up to six steps (a halo of four and the text, where two glyphs of
    // one layer touch a pixel) takes a loop of its own length.
    using Blend = void (*)(const LayeredText::Blended&, uchar*, qsizetype, bool, const QRect&);
    static constexpr Blend kBlends[] = {BlendPixels<0>, BlendPixels<1>, BlendPixels<2>, BlendPixels<3>,
                                        BlendPixels<4>, BlendPixels<5>, BlendPixels<6>};
    for (const LayeredText::Blended& group : layered.blended)
        kBlends[group.count < int(std::size(kBlends)) ? group.count : 0](group, corner, stride, inside, clip);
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
