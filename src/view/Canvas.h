#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <string>
#include <vector>

class QPainter;
class XCBitmap;

// Everything the map view draws goes through this small interface, so that the
// product paints with QPainter and the tests record what was asked. Coordinates are
// map pixels once an origin is set: SetOrigin gives the offset that turns them into
// the target's logical pixels. Clip regions are in map pixels too, so that one
// region serves the window at any scroll position, a snapshot and any pixel ratio.
class Canvas
{
  public:
    virtual ~Canvas() = default;

    // One cell of a sheet, drawn transparently (the key colour left out). `sheet` is
    // the file's name without extension; `source` lies in the sheet's pixels.
    virtual void Cell(const char* sheet, const XCBitmap& bitmap, const QRect& source,
                      const QRect& destination) = 0;
    // The same cell when the part of it that holds opaque pixels is known (`opaque`,
    // inside `source`): a painter copies only that part, a recorder sees the cell.
    virtual void TrimmedCell(const char* sheet, const XCBitmap& bitmap, const QRect& source,
                             const QRect& destination, const QRect& opaque)
    {
        (void)opaque;
        Cell(sheet, bitmap, source, destination);
    }
    // An opaque picture's part `source` copied pixel for pixel with its top-left corner at
    // `at`; `name` names it in records.
    virtual void Picture(const char* name, const QImage& image, const QRect& source, QPoint at) = 0;
    // Fills the rectangle {left, top, right, bottom} (right and bottom outside).
    virtual void Fill(int left, int top, int right, int bottom, QColor colour) = 0;
    // Opaque squares `size` pixels wide, each at its top-left corner in its colour,
    // filled in the order given: the overview's unit dots, a quarter of a million on a
    // large map.
    struct Square {
        QPoint corner;
        QRgb colour;
    };
    virtual void FillSquares(const Square* squares, int count, int size)
    {
        for (const Square* square = squares; square != squares + count; ++square)
            Fill(square->corner.x(), square->corner.y(), square->corner.x() + size, square->corner.y() + size,
                 QColor(square->colour));
    }
    virtual void Polygon(const QPoint* points, int count, const QPen& pen, const QBrush& brush) = 0;
    virtual void Polyline(const QPoint* points, int count, const QPen& pen) = 0;
    // The outline of an ellipse with these radii around a centre.
    virtual void Ellipse(QPoint centre, int rx, int ry, const QPen& pen) = 0;
    // Text at a reference point; `flags` are Qt alignment flags telling which point
    // of the text lies there (the baseline when Qt::AlignBaseline).
    virtual void Text(QPoint at, const QString& text, const QFont& font, QColor colour, int flags) = 0;
    // The same text at several reference points, each in its colour, drawn in the
    // order given (a halo, then the text over it).
    virtual void TextLayers(const QPoint* at, const QColor* colours, int count, const QString& text,
                            const QFont& font, int flags)
    {
        for (int i = 0; i < count; ++i)
            Text(at[i], text, font, colours[i], flags);
    }
    // Text laid out inside a rectangle and clipped to it; `flags` are Qt alignment
    // flags (with Qt::TextSingleLine where the text must stay on one line).
    virtual void TextBox(const QRect& rect, const QString& text, const QFont& font, QColor colour, int flags) = 0;
    // Intersects the region with the top of the clip stack and makes it the clip.
    virtual void PushClip(const QRegion& region) = 0;
    virtual void PopClip() = 0;
    virtual void SetOrigin(QPoint origin) = 0;
};

// Paints on a QPainter (a back buffer, a snapshot image). Lines and text are drawn
// at the target's full resolution; cells are copied pixel for pixel, scaled by
// nearest neighbour when the target's pixel ratio is not 1.
class PainterCanvas : public Canvas
{
  public:
    explicit PainterCanvas(QPainter& painter);

    void Cell(const char* sheet, const XCBitmap& bitmap, const QRect& source,
              const QRect& destination) override;
    void TrimmedCell(const char* sheet, const XCBitmap& bitmap, const QRect& source, const QRect& destination,
                     const QRect& opaque) override;
    void Picture(const char* name, const QImage& image, const QRect& source, QPoint at) override;
    void Fill(int left, int top, int right, int bottom, QColor colour) override;
    void FillSquares(const Square* squares, int count, int size) override;
    void Polygon(const QPoint* points, int count, const QPen& pen, const QBrush& brush) override;
    void Polyline(const QPoint* points, int count, const QPen& pen) override;
    void Ellipse(QPoint centre, int rx, int ry, const QPen& pen) override;
    void Text(QPoint at, const QString& text, const QFont& font, QColor colour, int flags) override;
    void TextLayers(const QPoint* at, const QColor* colours, int count, const QString& text, const QFont& font,
                    int flags) override;
    void TextBox(const QRect& rect, const QString& text, const QFont& font, QColor colour, int flags) override;
    void PushClip(const QRegion& region) override;
    void PopClip() override;
    void SetOrigin(QPoint origin) override;

  private:
    void ApplyClip();
    // Whether opaque fills may be written straight into the image.
    bool DirectFill() const;
    void FillDirect(const QRect& rect, QRgb pixel);

    QPainter& m_painter;
    QPoint m_origin;
    std::vector<QRegion> m_clips;
    // The target image's rectangle in logical pixels.
    QRect ImageRect() const;

    // A direct copy when the target is a plain image at ratio 1 or 2 with a
    // rectangular clip: the map is thousands of small cells per frame.
    QImage* m_image = nullptr;
    int m_ratio = 1;
    QRect m_clip_rect;
    bool m_clip_is_rect = true;

    // The opaque pixels of the cell last drawn several times in a row, row by row.
    struct OpaquePixel {
        int x;
        QRgb colour;
    };
    struct OpaqueRow {
        int y, first, count;
    };
    struct RepeatCell {
        qint64 key = 0;
        QRect part;
        bool listed = false;
        std::vector<OpaqueRow> rows;
        std::vector<OpaquePixel> pixels;
    };
    bool RepeatedCell(const QImage& cells, const QRect& part);
    RepeatCell m_repeat;
    qint64 m_last_key = 0;
    QRect m_last_part;
    int m_repeats = 0;
};

// Records one line per operation; tests compare the lines with the drawing rules and
// with golden records.
class RecordingCanvas : public Canvas
{
  public:
    void Cell(const char* sheet, const XCBitmap& bitmap, const QRect& source,
              const QRect& destination) override;
    void Picture(const char* name, const QImage& image, const QRect& source, QPoint at) override;
    void Fill(int left, int top, int right, int bottom, QColor colour) override;
    void Polygon(const QPoint* points, int count, const QPen& pen, const QBrush& brush) override;
    void Polyline(const QPoint* points, int count, const QPen& pen) override;
    void Ellipse(QPoint centre, int rx, int ry, const QPen& pen) override;
    void Text(QPoint at, const QString& text, const QFont& font, QColor colour, int flags) override;
    void TextBox(const QRect& rect, const QString& text, const QFont& font, QColor colour, int flags) override;
    void PushClip(const QRegion& region) override;
    void PopClip() override;
    void SetOrigin(QPoint origin) override;

    const std::vector<std::string>& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

  private:
    std::vector<std::string> m_lines;
};
