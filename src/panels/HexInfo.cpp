/*
 * Draws the hex info panel and turns mouse input on it into selection and scrolling. Create loads
 * the pictures. SetHex and SetNoBattle rebuild the unit selection from the engine's stack, and
 * every change then calls Output, which only marks the panel dirty and requests a paint unless
 * paints are held. Render draws into the back buffer through Draw, which lays out the background,
 * terrain box, unit boxes and shift buttons while advancing m_cursor along the strip. The hit
 * tests read the m_first, m_more and m_cursor that this layout leaves, so each first calls Settle
 * to finish any pending drawing. Shift-button presses are recorded and acted on at release; a
 * press on a box flips that row.
 */
#include "panels/HexInfo.h"

#include "foundation/Auxiliary.h"
#include "model/Counter.h"
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "view/Canvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace
{
// "Arial" and "MS Sans Serif" are both drawn with Liberation Sans; heights are cell heights.
QFont PanelFont(int height, int weight)
{
    return XcCreateFont("Arial", height, 0, 0, 0, weight);
}
} // namespace

HexInfo::HexInfo(BattleEngine& engine, QWidget* parent)
    : QFrame(parent), m_engine(engine), m_small_font(PanelFont(12, 0)),
      m_box_font(PanelFont(XcLargeFonts() ? 16 : 14, 700)), m_detail_font(PanelFont(12, 0)),
      m_editor(RunsAsEditor())
{
    setObjectName("HexInfo");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // paintEvent covers the whole contents rectangle, with either the buffer or a plain fill, so
    // Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

HexInfo::~HexInfo() = default;

void HexInfo::Create(const XCBitmap* symbols)
{
    m_symbols = symbols;
    for (int i = 0; i < kPanelPictures; ++i) {
        const PanelPicture picture = PanelPicture(i);
        // The unknown picture is read as a Dib into a bitmap; an empty file leaves m_unknown null,
        // and its m_pictures slot stays empty in every case.
        if (picture == PictureUnknown) {
            Dib dib(PanelPictureFile(picture).c_str());
            m_unknown = dib.IsEmpty() ? nullptr : std::make_unique<XCBitmap>(dib);
            continue;
        }
        m_pictures[std::size_t(i)] = std::make_unique<XCPicture>(PanelPictureFile(picture).c_str());
    }
    // Set only after every picture is loaded; until then Output returns without marking anything.
    m_created = true;
}

int HexInfo::PictureWidth(PanelPicture picture) const
{
    const XCPicture* p = m_pictures[std::size_t(picture)].get();
    if (picture == PictureUnknown && m_unknown)
        return m_unknown->Width();
    // A missing picture, or one of zero width, falls back to its LayoutOf size, so the layout
    // keeps its dimensions without the files.
    return p && p->Width() > 0 ? p->Width() : LayoutOf(picture).width;
}

int HexInfo::PictureHeight(PanelPicture picture) const
{
    const XCPicture* p = m_pictures[std::size_t(picture)].get();
    if (picture == PictureUnknown && m_unknown)
        return m_unknown->Height();
    return p && p->Height() > 0 ? p->Height() : LayoutOf(picture).height;
}

QSize HexInfo::BoxSize(const Counter& counter) const
{
    const PanelPicture frame = CounterType(counter) == kLeaderItem ? PictureLeaderbox : PictureUnitbox;
    // A box takes half the width and height of its frame picture.
    return QSize(PictureWidth(frame) / 2, PictureHeight(frame) / 2);
}

// ---- the hex and the selection ----------------------------------------------------------

void HexInfo::SetHex(int x, int y)
{
    SetHex(x, y, nullptr, 0);
}

void HexInfo::SetHex(int x, int y, const int* rows, int count)
{
    m_hex = HexCoor{x, y};
    m_first = 0;
    FillUnitList(rows, count);
    Output();
}

void HexInfo::SetNoBattle(bool on)
{
    m_no_battle = on;
    m_first = 0;
    FillUnitList(nullptr, 0);
    Output();
}

void HexInfo::FillUnitList(const int* rows, int count)
{
    m_selection.Reset();
    // Off the map, on an empty hex or without a battle, the selection stays empty and the
    // requested rows are ignored.
    if (m_no_battle || !m_engine.OnMap(m_hex.column, m_hex.row) ||
        !m_engine.IsHexOccupied(m_hex.column, m_hex.row))
        return;
    for (const Counter& counter : m_engine.Stack(m_hex.column, m_hex.row))
        m_selection.AddRow(counter.Name());
    for (int i = 0; rows && i < count; ++i)
        m_selection.Select(rows[i], true);
}

void HexInfo::SelectionChanged()
{
    if (m_callback)
        m_callback();
}

void HexInfo::ToggleSelectAll()
{
    // Selects everything unless all rows are already selected, in which case it clears them; an
    // empty list has 0 of 0 selected and stays cleared.
    m_selection.SelectAll(m_selection.SelectedCount() != m_selection.Count());
    Output();
    SelectionChanged();
}

void HexInfo::SelectNone()
{
    m_selection.SelectAll(false);
    Output();
    SelectionChanged();
}

void HexInfo::SelectUnit(int row)
{
    m_selection.Select(row, true);
    Output();
    SelectionChanged();
}

void HexInfo::SetPosition(int position)
{
    // Any value outside Left to Bottom falls back to Left.
    m_position = position >= Left && position <= Bottom ? Position(position) : Left;
}

void HexInfo::OnTabDown()
{
    m_tab = true;
    Output();
}

void HexInfo::OnTabUp()
{
    m_tab = false;
    Output();
}

void HexInfo::SetColourPictures(bool on, bool redraw)
{
    m_colour = on;
    if (redraw)
        Output();
}

// ---- drawing ----------------------------------------------------------------------------

void HexInfo::Output()
{
    if (!m_created)
        return;
    m_dirty = true;
    // Drawing is deferred: the flag makes the next paint, or the next Settle, render.
    if (m_held == 0)
        update();
}

void HexInfo::ReleasePaints()
{
    // Only the release that brings the count back to zero paints, and only if something changed
    // meanwhile; an extra release at zero does nothing.
    if (m_held > 0 && --m_held == 0 && m_dirty)
        update();
}

void HexInfo::Settle() const
{
    // The readers of the layout and buffer are const, so rendering on demand needs the cast.
    if (m_dirty)
        const_cast<HexInfo*>(this)->Render();
}

void HexInfo::Render()
{
    m_dirty = false;
    const QSize client = ClientSize();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(client) * ratio).toSize();
    if (m_buffer.size() != pixels || m_buffer.devicePixelRatio() != ratio) {
        // expandedTo keeps the image at least 1 by 1, so an empty client area never leaves a null
        // buffer.
        m_buffer = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_buffer.setDevicePixelRatio(ratio);
    }
    // Pictures that could not be read draw nothing: start from a plain ground so
    // the panel never shows what the buffer held before.
    m_buffer.fill(QColor(kMissingPictureGround));
    {
        QPainter painter(&m_buffer);
        PainterCanvas dc(painter);
        Draw(dc, client);
    }
}

void HexInfo::Draw(Canvas& dc, QSize client)
{
    // Stored for the layout steps, which measure against it instead of the widget.
    m_client = client;
    DrawBackground(dc);
    if (m_no_battle) {
        // Clearing m_more hides the forward button from the hit tests when no boxes are drawn.
        m_more = false;
        return;
    }
    DrawTerrainBox(dc);
    DrawUnits(dc);
}

void HexInfo::DrawPicture(Canvas& dc, PanelPicture picture, const QRect& source, QPoint at)
{
    const XCPicture* p = m_pictures[std::size_t(picture)].get();
    // A picture that was not loaded is handed to the canvas as an empty image under its name.
    static const QImage none;
    dc.Picture(LayoutOf(picture).name, p ? p->Image() : none, source, at);
}

void HexInfo::DrawSymbol(Canvas& dc, int cell, QPoint at)
{
    if (m_symbols == nullptr || m_symbols->IsEmpty())
        return;
    // The symbol sheet holds 12 cells of 32 by 32 per row; cell 13 is taken from (32, 32).
    dc.Cell("2DSymbols50", *m_symbols, QRect((cell % 12) * 32, (cell / 12) * 32, 32, 32), QRect(at, QSize(32, 32)));
}

void HexInfo::DrawBackground(Canvas& dc)
{
    if (IsBand()) {
        const int w = PictureWidth(PictureBlankboxH);
        // Tiles the blank picture across the strip; the w > 0 test prevents an endless loop on a
        // zero-width picture.
        for (int x = 0; x < m_client.width() && w > 0; x += w)
            DrawPicture(dc, PictureBlankboxH, QRect(0, 0, w, PictureHeight(PictureBlankboxH)), QPoint(x, 0));
    } else {
        const int h = PictureHeight(PictureBlankboxV);
        for (int y = 0; y < m_client.height() && h > 0; y += h)
            DrawPicture(dc, PictureBlankboxV, QRect(0, 0, PictureWidth(PictureBlankboxV), h), QPoint(0, y));
    }
    // Every later box is placed from this cursor, which each step advances along the strip.
    m_cursor = QPoint(0, 0);
}

void HexInfo::DrawTerrainBox(Canvas& dc)
{
    const PanelPicture picture = IsBand() ? PictureTerrainH : PictureTerrainV;
    const QRect box(m_cursor, QSize(PictureWidth(picture), PictureHeight(picture)));
    DrawPicture(dc, picture, QRect(QPoint(0, 0), box.size()), box.topLeft());
    const int left =
        IsBand() ? box.left() : box.left() + (PictureWidth(PictureBlankboxV) - PictureWidth(PictureTerrainH)) / 2;
    const QRect area(left, box.top(), PictureWidth(PictureTerrainH), box.height());
    // The cursor moves past the terrain box even off the map, so the boxes always start after it.
    if (IsBand())
        m_cursor.rx() += box.width();
    else
        m_cursor.ry() += box.height();
    if (!m_engine.OnMap(m_hex.column, m_hex.row))
        return;
    if (m_tab)
        DrawHexsideView(dc, area);
    else
        DrawTerrainText(dc, area);
}

void HexInfo::DrawUnits(Canvas& dc)
{
    m_more = false;
    const int x = m_hex.column, y = m_hex.row;
    if (!m_engine.OnMap(x, y))
        return;
    if (m_engine.IsHexOccupied(x, y))
        DrawUnitBoxes(dc);
    else if (m_engine.UnknownUnits(x, y))
        DrawUnknownBox(dc);
}

void HexInfo::MoveOn(QSize box)
{
    if (IsBand())
        m_cursor.rx() += box.width();
    else
        m_cursor.ry() += box.height();
}

void HexInfo::DrawUnitBoxes(Canvas& dc)
{
    const std::vector<int> selected = m_selection.SelectedRows(UnitSelection::kPanelRows);
    const List<Counter>& stack = m_engine.Stack(m_hex.column, m_hex.row);
    // 64-bit totals cannot overflow however tall the stack is.
    int64_t total_w = 0, total_h = 0, n = 0;
    for (const Counter& counter : stack) {
        const QSize size = BoxSize(counter);
        total_w += size.width();
        total_h += size.height();
        ++n;
    }
    // Room for the shift buttons is reserved on each axis unless the whole stack fits on it from
    // the cursor; when either axis fits, scrolling returns to the top.
    int rx = PictureWidth(PictureShiftLeftU), ry = PictureHeight(PictureShiftUpU);
    if (m_cursor.x() + total_w <= m_client.width()) {
        rx = 0;
        m_first = 0;
    }
    if (m_cursor.y() + total_h <= m_client.height()) {
        ry = 0;
        m_first = 0;
    }
    int i = 0, drawn = 0;
    for (const Counter& counter : stack) {
        const QSize size = BoxSize(counter);
        if (IsBand() ? m_cursor.x() + size.width() + rx > m_client.width()
                     : m_cursor.y() + size.height() + ry > m_client.height())
            break;
        // Boxes before m_first are counted but not drawn.
        if (i >= m_first) {
            const bool on = std::find(selected.begin(), selected.end(), i) != selected.end();
            if (CounterType(counter) == kLeaderItem)
                DrawLeaderBox(dc, counter, on);
            else
                DrawUnitBox(dc, counter, on);
            ++drawn;
        }
        ++i;
    }
    // m_more is true only when the loop stopped early for lack of room.
    m_more = i < n;
    if (drawn == 0) {
        // When nothing was drawn, for instance because m_first lies past what fits, scrolling
        // resets for the next drawing and no buttons appear.
        m_first = 0;
        return;
    }
    if (m_first != 0 || m_more)
        DrawShiftButtons(dc);
}

void HexInfo::DrawShiftButtons(Canvas& dc)
{
    // The state is an offset from the picture of the button's up state: 0 up, 1 pressed, 2
    // disabled when there is nothing to shift that way.
    const int back = m_first != 0 ? (m_back_pressed ? 1 : 0) : 2;
    const int forward = m_more ? (m_forward_pressed ? 1 : 0) : 2;
    if (IsBand()) {
        const PanelPicture left = PanelPicture(PictureShiftLeftU + back);
        const PanelPicture right = PanelPicture(PictureShiftRightU + forward);
        const QSize size(PictureWidth(PictureShiftLeftU), PictureHeight(PictureShiftLeftU));
        // In the strip at the top or bottom the two buttons are stacked in one column; at the
        // sides they sit next to each other in one row.
        DrawPicture(dc, left, QRect(QPoint(0, 0), size), m_cursor);
        DrawPicture(dc, right, QRect(QPoint(0, 0), size), m_cursor + QPoint(0, size.height()));
        m_cursor.rx() += PictureWidth(PictureShiftRightU);
    } else {
        const PanelPicture up = PanelPicture(PictureShiftUpU + back);
        const PanelPicture down = PanelPicture(PictureShiftDownU + forward);
        const QSize size(PictureWidth(PictureShiftUpU), PictureHeight(PictureShiftUpU));
        DrawPicture(dc, up, QRect(QPoint(0, 0), size), m_cursor);
        DrawPicture(dc, down, QRect(QPoint(0, 0), size), m_cursor + QPoint(size.width(), 0));
        m_cursor.ry() += PictureHeight(PictureShiftDownU);
    }
}

// ---- hit tests and the mouse --------------------------------------------------------------

bool HexInfo::HitBackButton(QPoint p) const
{
    Settle();
    if (m_first == 0)
        return false;
    if (IsBand()) {
        // The buttons are drawn last, so their column begins one button width before the cursor;
        // the back button takes the upper half.
        const int x0 = m_cursor.x() - PictureWidth(PictureShiftRightU);
        return p.y() >= 0 && p.y() < PictureHeight(PictureShiftLeftU) && p.x() >= x0 &&
               p.x() < x0 + PictureWidth(PictureShiftLeftU);
    }
    const int y0 = m_cursor.y() - PictureHeight(PictureShiftDownU);
    return p.x() >= 0 && p.x() < PictureWidth(PictureShiftUpU) && p.y() >= y0 &&
           p.y() < y0 + PictureHeight(PictureShiftUpU);
}

bool HexInfo::HitForwardButton(QPoint p) const
{
    Settle();
    if (!m_more)
        return false;
    if (IsBand()) {
        const int x0 = m_cursor.x() - PictureWidth(PictureShiftRightU);
        const int h = PictureHeight(PictureShiftRightU);
        // The forward button occupies the lower half, from h to 2h, of the same column.
        return p.y() >= h && p.y() < 2 * h && p.x() >= x0 && p.x() < x0 + PictureWidth(PictureShiftRightU);
    }
    const int y0 = m_cursor.y() - PictureHeight(PictureShiftDownU);
    const int w = PictureWidth(PictureShiftDownU);
    // At the sides the forward button sits to the right of the back button, from w to 2w.
    return p.x() >= w && p.x() < 2 * w && p.y() >= y0 && p.y() < y0 + PictureHeight(PictureShiftDownU);
}

bool HexInfo::HitUnitArea(QPoint p) const
{
    Settle();
    const bool buttons = m_first != 0 || m_more;
    // The unit area runs from just past the terrain box up to the button column when buttons are
    // shown, otherwise up to the cursor.
    if (IsBand())
        return p.x() > PictureWidth(PictureTerrainH) &&
               p.x() <= m_cursor.x() - (buttons ? PictureWidth(PictureShiftRightU) : 0);
    return p.y() > PictureHeight(PictureTerrainV) &&
           p.y() <= m_cursor.y() - (buttons ? PictureHeight(PictureShiftDownU) : 0);
}

int HexInfo::RowAt(int along) const
{
    Settle();
    // Boxes before m_first add no length, so the first shown box begins at the terrain box's end.
    // With m_first 2, a terrain box 40 wide and a box 30 wide, positions 41 to 69 give row 2.
    int e = IsBand() ? PictureWidth(PictureTerrainH) : PictureHeight(PictureTerrainV);
    int i = 0;
    for (const Counter& counter : m_engine.Stack(m_hex.column, m_hex.row)) {
        if (i >= m_first) {
            const QSize size = BoxSize(counter);
            e += IsBand() ? size.width() : size.height();
        }
        if (along < e)
            return i;
        ++i;
    }
    return -1;
}

void HexInfo::OnLButtonDown(QPoint p)
{
    if (HitBackButton(p)) {
        // A press only marks the button; the shift happens in OnLButtonUp, and only if released
        // over the same button.
        m_back_pressed = true;
        Output();
        return;
    }
    if (HitForwardButton(p)) {
        m_forward_pressed = true;
        Output();
        return;
    }
    // Rows can be toggled only with a battle, inside the unit area, on an occupied hex.
    if (m_no_battle || !HitUnitArea(p) || !m_engine.OnMap(m_hex.column, m_hex.row) ||
        !m_engine.IsHexOccupied(m_hex.column, m_hex.row))
        return;
    const int row = RowAt(IsBand() ? p.x() : p.y());
    if (row == -1)
        return;
    m_selection.Flip(row);
    Output();
    SelectionChanged();
}

void HexInfo::OnLButtonUp(QPoint p)
{
    if (m_back_pressed) {
        m_back_pressed = false;
        // Releasing away from the button cancels. m_first cannot drop below 0 because
        // HitBackButton is false at 0, and the forward step needs m_more.
        if (HitBackButton(p))
            --m_first;
        Output();
    }
    if (m_forward_pressed) {
        m_forward_pressed = false;
        if (HitForwardButton(p))
            ++m_first;
        Output();
    }
}

// ---- the window ------------------------------------------------------------------------------

void HexInfo::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // The buffer is also redrawn when it no longer matches the client size times the pixel ratio,
    // as after a resize or a change of screen.
    if (m_created && (m_dirty || m_buffer.size() != (QSizeF(ClientSize()) * devicePixelRatioF()).toSize()))
        Render();
    QPainter painter(this);
    const QRect client = contentsRect();
    // Before Create, or with no buffer, a plain fill stands in for the panel.
    if (m_buffer.isNull() || !m_created)
        painter.fillRect(client, QColor(60, 52, 40));
    else
        painter.drawImage(client.topLeft(), m_buffer);
}

void HexInfo::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Output();
}

void HexInfo::mousePressEvent(QMouseEvent* event)
{
    // Event positions are shifted by the frame's contents origin into the client coordinates the
    // hit tests use.
    const QPoint p = event->position().toPoint() - contentsRect().topLeft();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(p);
    else if (event->button() == Qt::RightButton)
        OnTabDown();
}

void HexInfo::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click counts as another press, so a fast second click flips the row back or shifts
    // again.
    mousePressEvent(event);
}

void HexInfo::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint() - contentsRect().topLeft();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(p);
    else if (event->button() == Qt::RightButton)
        OnTabUp();
}
