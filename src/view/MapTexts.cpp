// The layers MapDraw draws over the terrain and the units: the current-hex
// highlight, the map text tag, the per-hex texts, the labels, the map symbols and
// the compass, and the hex highlights the overlay layer uses.
#include "view/MapDraw.h"

#include "model/Map.h"
#include "model/MapLabel.h"
#include "view/UnitSymbols.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace
{
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kNearWhite(244, 239, 239);
const QColor kGold(255, 215, 0);
constexpr int kCentredOnBaseline = Qt::AlignHCenter | Qt::AlignBaseline;

// Four copies one pixel off each diagonal, then the text itself.
void Haloed(Canvas& dc, QPoint at, const QString& text, const QFont& font, QColor halo, QColor colour,
            int flags)
{
    for (QPoint d : {QPoint(1, -1), QPoint(-1, -1), QPoint(1, 1), QPoint(-1, 1)})
        dc.Text(at + d, text, font, halo, flags);
    dc.Text(at, text, font, colour, flags);
}

QString Decoded(const TextString& text)
{
    return QString::fromUtf8(static_cast<const char*>(text));
}
} // namespace

// ---- the map text tag ----------------------------------------------------------

namespace
{
// The lines of a tag: a computer fire's result may carry its ammunition report on
// lines of their own below it.
QStringList TagLines(const char* text)
{
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}
} // namespace

void MapDraw::SetMapText(const TextString& text, int column, int row)
{
    const HexCoor old = m_tag_hex;
    const bool shown = std::strlen(static_cast<const char*>(m_tag)) != 0 && old.column != -1 && old.row != -1;
    m_tag = text;
    m_tag_hex = HexCoor(column, row);
    const int length = int(std::strlen(static_cast<const char*>(text)));
    if (length == 0) {
        // Clearing a text that is not shown leaves the map as it is: every command
        // clears the message line first.
        if (shown)
            Redraw();
        return;
    }
    static constexpr int kCharactersPerHex[kZoomLevels] = {2, 6, 12, 12, 24};
    const int per_hex = kCharactersPerHex[Zoom() >= 0 && Zoom() < kZoomLevels ? Zoom() : 1];
    const QStringList lines = TagLines(text);
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, line.toUtf8().size());
    const int n = std::max(1, int(longest + per_hex - 1) / per_hex);
    // The lines below the first reach that many line heights further down.
    const int below =
        int(std::max<qsizetype>(lines.size() - 1, 0)) * QFontMetrics(m_default_font).lineSpacing();
    const int rows = 1 + (below + RowPitch() - 1) / std::max(RowPitch(), 1);
    if (old.column != -1 && old.row != -1)
        RedrawArea(old.column, old.row, n, m_tag_rows);
    if (column != -1 && row != -1)
        RedrawArea(column, row, n, rows);
    m_tag_rows = rows;
}

// The first line is the text's own, coloured by its last character; the lines
// below it (a fire's ammunition report) are white, one line height apart.
void MapDraw::DrawMapText(Canvas& dc)
{
    const char* text = m_tag;
    if (std::strlen(text) == 0 || m_tag_hex.column == -1 || m_tag_hex.row == -1)
        return;
    const QStringList lines = TagLines(text);
    if (lines.isEmpty())
        return;
    const QFontMetrics metrics(m_default_font);
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The tag never starts left of the map's edge.
    QPoint at(std::max(HexX(m_tag_hex.column, m_tag_hex.row), width / 2),
              HexY(m_tag_hex.column, m_tag_hex.row) + ZoomScale(4));
    const QString& first = lines.front();
    const QChar last = first.back();
    QColor colour = last == 'B' ? QColor(255, 0, 0) : last == 'D' ? QColor(255, 255, 0) : kWhite;
    for (const QString& line : lines) {
        Haloed(dc, at, line, m_default_font, kBlack, colour, kCentredOnBaseline);
        at.ry() += metrics.lineSpacing();
        colour = kWhite;
    }
}

// ---- highlights ------------------------------------------------------------------

void MapDraw::DrawCurrentHexHighlight(Canvas& dc)
{
    if (!GetMap().OnMap(m_current.column, m_current.row))
        return;
    // In 3D a higher hex in front hides the outline.
    if (Is3D())
        HighlightClip(dc, m_current.column, m_current.row);
    const std::array<QPoint, 7> polygon = HexPolygon(m_current.column, m_current.row);
    dc.Polyline(polygon.data(), 7, QPen(AlternativeHighlightColor() ? kGold : kNearWhite, 2));
    m_blink_phase = true;
    if (Is3D())
        dc.PopClip();
}

void MapDraw::DrawHexOutlineHighlight(Canvas& dc, int column, int row)
{
    // The colours are those of the current hex, swapped.
    const std::array<QPoint, 7> polygon = HexPolygon(column, row);
    dc.Polyline(polygon.data(), 7,
                QPen(AlternativeHighlightColor() ? kNearWhite : kGold, Zoom() == 0 ? 1 : 2));
}

void MapDraw::DrawHexShade(Canvas& dc, int column, int row)
{
    int x = HexX(column, row);
    int y = HexY(column, row);
    if (Is3D()) {
        x += x & 1;
        y += y & 1;
        DrawSprite(dc, Sheet3DGround, x, y, 150, 64, Zoom() == 3 ? 300 : 150, 1504);
        return;
    }
    if (Zoom() == 1 && column % 2 != 0)
        --y;
    if (Zoom() == 0 && row % 2 != 0)
        --x;
    DrawSprite(dc, Sheet2DFeatures, x, y, 36, 30, Zoom() == 1 ? 36 : 72, 450);
}

// ---- per-hex texts -----------------------------------------------------------------

const QFont& MapDraw::LabelFont() const
{
    switch (Zoom()) {
    case 0:
        return MapFont(0);
    case 2:
    case 3:
        return MapFont(2);
    case 4:
        return MapFont(3);
    default:
        return MapFont(1);
    }
}

void MapDraw::DrawHexCoordinates(Canvas& dc, int column, int row)
{
    const QPoint centre = HexCentre(column, row);
    const QString text = QString::asprintf("%d,%d", column, row);
    dc.Text(centre + QPoint(1, 4), text, LabelFont(), kBlack, kCentredOnBaseline);
    dc.Text(centre + QPoint(0, 3), text, LabelFont(), kWhite, kCentredOnBaseline);
}

void MapDraw::DrawHexElevation(Canvas& dc, int column, int row)
{
    const QFont& font = MapFont(Zoom() == 0 ? 0 : Zoom() == 4 ? 3 : 2);
    const QPoint centre = HexCentre(column, row);
    const QString text = QString::number(GetMap().Level(column, row));
    dc.Text(centre + QPoint(1, 4), text, font, kBlack, kCentredOnBaseline);
    dc.Text(centre + QPoint(0, 3), text, font, kWhite, kCentredOnBaseline);
}

void MapDraw::DrawHexTexts(Canvas& dc, const QRect& rect)
{
    if (!m_elevations && !m_coordinates)
        return;
    const HexRange range = VisibleHexes(rect.x(), rect.y(), rect.width(), rect.height());
    for (int c = range.column; c < range.column + range.columns; ++c)
        for (int r = range.row; r < range.row + range.rows; ++r) {
            if (m_elevations)
                DrawHexElevation(dc, c, r);
            if (m_coordinates)
                DrawHexCoordinates(dc, c, r);
        }
}

// ---- labels and the compass --------------------------------------------------------

void MapDraw::DrawLabels(Canvas& dc, bool whole_map)
{
    const QSize size = whole_map ? QSize(MapPixelWidth(), MapPixelHeight()) : viewport()->size();
    const int left = ScrollPixelX() - size.width(), right = ScrollPixelX() + 2 * size.width();
    const int top = ScrollPixelY() - size.height(), bottom = ScrollPixelY() + 2 * size.height();
    if (m_label_area.isNull() || CompassMayTouch(m_compass.column, m_compass.row, m_label_area))
        DrawCompass(dc, m_compass.column, m_compass.row);
    std::vector<const MapLabel*> inside;
    ListIterator<MapLabel> labels(GetMap().Labels());
    while (auto* node = labels.Next()) {
        const MapLabel& label = node->data;
        const int x = LabelX(label.position.x);
        const int y = LabelY(label.position.x, label.position.y);
        if (x >= left && x <= right && y >= top && y <= bottom)
            inside.push_back(&label);
    }
    // At 25 % the map is small and the labels large: those that would run into a
    // larger one are left out. The choice is made over all the labels in the area,
    // so that a partial redraw keeps the same ones.
    if (Zoom() == 0)
        inside = LabelsApart(inside);
    for (const MapLabel* label : inside)
        if (m_label_area.isNull() || LabelMayTouch(*label, m_label_area))
            DrawLabel(dc, *label);
}

std::vector<const MapLabel*> MapDraw::LabelsApart(const std::vector<const MapLabel*>& labels) const
{
    std::vector<const MapLabel*> by_size(labels);
    std::stable_sort(by_size.begin(), by_size.end(),
                     [](const MapLabel* a, const MapLabel* b) { return a->size > b->size; });
    std::vector<QRect> kept_boxes;
    std::vector<const MapLabel*> kept;
    for (const MapLabel* label : by_size) {
        const QFont* font = LabelFontOf(*label);
        if (font == nullptr)
            continue;
        const QRect box = LayOutLabel(*label, *font).box;
        if (std::any_of(kept_boxes.begin(), kept_boxes.end(),
                        [&](const QRect& b) { return b.intersects(box); }))
            continue;
        kept_boxes.push_back(box);
        kept.push_back(label);
    }
    // Drawn in the map's order, as every other zoom draws them.
    std::vector<const MapLabel*> ordered;
    for (const MapLabel* label : labels)
        if (std::find(kept.begin(), kept.end(), label) != kept.end())
            ordered.push_back(label);
    return ordered;
}

const QFont* MapDraw::LabelFontOf(const MapLabel& label) const
{
    int size = label.size;
    if (Zoom() == 0) {
        if (size == 0)
            return nullptr;
        --size;
    } else if (Zoom() == 2 || Zoom() == 4) {
        ++size;
    }
    // Sizes are not checked when read: a number outside the six fonts takes the nearest.
    return &MapFont(size < 5 ? size + 1 : size);
}

bool MapDraw::LabelMayTouch(const MapLabel& label, const QRect& area) const
{
    const QFont* font = LabelFontOf(label);
    if (font == nullptr)
        return false;
    // A cheap bound that holds without shaping the text: the box reaches a line
    // height above the baseline and half of one below; the letters stay within it
    // but for their halo and antialiasing, and no letter is wider than the widest
    // advance. The margins cover the box's padding, the marker and the halo.
    const QFontMetrics metrics(*font);
    const int th = metrics.height();
    const int margin = th + 16;
    const int x = LabelX(label.position.x);
    const int y = LabelY(label.position.x, label.position.y);
    if (y + margin < area.top() || y - margin > area.bottom())
        return false;
    const qsizetype letters = qsizetype(std::strlen(static_cast<const char*>(label.text))) + 2;
    const qint64 reach = qint64(metrics.maxWidth()) * letters + margin;
    return x + reach >= area.left() && x - reach <= area.right();
}

MapDraw::LabelLayout MapDraw::LayOutLabel(const MapLabel& label, const QFont& font) const
{
    LabelLayout layout{Decoded(label.text), kCentredOnBaseline, QRect()};
    switch (label.alignment) {
    case MapLabel::AlignLeft:
        layout.text = "+ " + layout.text;
        layout.flags = Qt::AlignLeft | Qt::AlignBaseline;
        break;
    case MapLabel::AlignRight:
        layout.text += " +";
        layout.flags = Qt::AlignRight | Qt::AlignBaseline;
        break;
    default:
        // Centred, and so is any alignment the program does not know, without a marker.
        break;
    }
    const QFontMetrics metrics(font);
    const int tw = metrics.horizontalAdvance(layout.text);
    const int th = metrics.height();
    int left = LabelX(label.position.x) - 5;
    if (layout.flags & Qt::AlignHCenter)
        left -= tw / 2;
    else if (layout.flags & Qt::AlignRight)
        left -= tw;
    const int top = LabelY(label.position.x, label.position.y) - th;
    layout.box = QRect(QPoint(left, top), QPoint(left + tw + 10 - 1, top + th + th / 2 - 1));
    return layout;
}

void MapDraw::DrawLabel(Canvas& dc, const MapLabel& label)
{
    const QFont* chosen = LabelFontOf(label);
    if (chosen == nullptr)
        return;
    const QFont& font = *chosen;
    const LabelLayout layout = LayOutLabel(label, font);
    const QPoint at(LabelX(label.position.x), LabelY(label.position.x, label.position.y));
    QColor colour = kBlack;
    if (label.colour == MapLabel::ColourBlue)
        colour = QColor(0, 0, 255);
    else if (label.colour == MapLabel::ColourDarkGreen)
        colour = QColor(0, 102, 0);
    if (m_alt_labels) {
        Haloed(dc, at, layout.text, font, kWhite, colour, layout.flags);
        return;
    }
    const QRect& b = layout.box;
    const QPoint box[5] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft(), b.topLeft()};
    dc.Polygon(box, 5, QPen(kBlack, 1), QBrush(kWhite));
    dc.Text(at, layout.text, font, colour, layout.flags);
}

bool MapDraw::CompassMayTouch(int column, int row, const QRect& area) const
{
    if (Zoom() != 1 || !GetMap().OnMap(column, row))
        return false;
    // A bound that needs no shaping: the symbol, and each name's box around a
    // neighbour's centre, no wider than the widest advance times the letters.
    const QFontMetrics metrics(MapFont(2));
    qsizetype letters = 0;
    for (uint32_t d : {Direction::Up, Direction::UpRight, Direction::DownRight, Direction::Down, Direction::DownLeft,
                       Direction::UpLeft})
        letters = std::max(letters, qsizetype(std::strlen(GetMap().CompassName(Direction(d)))));
    const int reach_x = 2 * ColumnPitch() + qMax(16, int(metrics.maxWidth() * letters) / 2 + 8);
    const int reach_y = 4 * RowPitch() + qMax(16, 2 * metrics.height());
    const QPoint centre = HexCentre(column, row);
    return QRect(centre.x() - reach_x, centre.y() - reach_y, 2 * reach_x + 1, 2 * reach_y + 1).intersects(area);
}

void MapDraw::DrawCompass(Canvas& dc, int column, int row)
{
    if (Zoom() != 1 || !GetMap().OnMap(column, row))
        return;
    const QPoint centre = HexCentre(column, row);
    if (m_symbols != nullptr) {
        const int n = SymbolCell::kCompass;
        dc.Cell("2DSymbols50", *m_symbols,
                QRect((n % kSymbolColumns) * 32, (n / kSymbolColumns) * 32, 32, 32),
                QRect(centre.x() - 16, centre.y() - 16, 32, 32));
    }
    const QFont& font = MapFont(2);
    const QFontMetrics metrics(font);
    static constexpr Direction kDirections[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                                                 Direction::Down, Direction::DownLeft, Direction::UpLeft};
    for (Direction d : kDirections) {
        HexCoor n;
        if (!GetMap().Adjacent(d, column, row, n))
            continue;
        const QString name = QString::fromLatin1(GetMap().CompassName(d));
        const int tw = metrics.horizontalAdvance(name);
        const int th = metrics.height();
        const int x = HexX(n.column, n.row);
        const int y = HexY(n.column, n.row);
        const int left = x - tw / 2 - 2, top = y - th / 2;
        const int right = left + tw + 4, bottom = top + th + th / 4;
        const QPoint box[5] = {QPoint(left, top), QPoint(right - 1, top), QPoint(right - 1, bottom - 1),
                               QPoint(left, bottom - 1), QPoint(left, top)};
        dc.Polygon(box, 5, QPen(kBlack, 1), QBrush(kWhite));
        dc.Text(QPoint(x, y + th / 2), name, font, kBlack, kCentredOnBaseline);
    }
}
