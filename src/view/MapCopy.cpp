/*
 * Loads the unit symbol sheets and measures their opaque-pixel boxes at construction, then answers
 * from them which sheet, cell and source rectangle a drawing takes at the current zoom. Qt mouse
 * events arrive in the overridden handlers, which pass client points to the On* handlers. These
 * keep three pieces of shared state: m_pressed arms a drag, m_range marks the Shift range readout,
 * and m_roaming is Roaming Mode. They select hexes through MapDraw and hand gestures to the
 * per-Gesture callbacks. A drop is reported only after a left press or double click armed
 * m_pressed; losing focus or the window disarms it. ShowHex, ChangeZoom and JumpTo move the view
 * through the zoom and scroll calls of the layers below.
 */
#include "view/MapCopy.h"

#include "foundation/Logging.h"
#include "model/Map.h"
#include "model/Misc.h"
#include "platform/KeyModifiers.h"

#include <QMouseEvent>

#include <algorithm>

namespace
{
// Report indexes this by int(Gesture), so the order follows the enum: Select, DoubleClick, Poke,
// AltPoke, Drop.
const char* const kGestureNames[kGestures] = {"select", "double click", "poke", "alt poke", "drop"};
} // namespace

MapCopy::MapCopy(const Map& map, QWidget* parent) : JumpMap(map, parent)
{
    // Runs before any drawing can ask SymbolSheet or DrawSymbol for a sheet; until then every
    // m_sheets entry is null.
    LoadSymbols();
    // Roaming and the range readout follow the pointer with no button held.
    viewport()->setMouseTracking(true);
}

MapCopy::~MapCopy() = default;

void MapCopy::LoadSymbols()
{
    for (int i = 0; i < kUnitSheetFiles; ++i) {
        std::string file = UnitSheetFiles()[std::size_t(i)];
        m_sheets[std::size_t(i)] = LoadMapBitmap(file);
        // The recorder name is the file name without its last four characters, such as a ".bmp"
        // extension.
        m_names[std::size_t(i)] = file.substr(0, file.size() - 4);
    }
    // m_opaque[s] is measured on sheet k2D + s with the cell size of s % 3, so entries s and s + 3
    // share a cell size; DrawSymbol picks the entry as (alternative ? 3 : 0) + zoom.
    for (int scale = 0; scale < 6; ++scale) {
        std::vector<QRect>& boxes = m_opaque[std::size_t(scale)];
        // Cleared first so that a second call rebuilds the boxes instead of appending to them; a
        // missing sheet leaves its entry empty, and DrawSymbol then copies whole cells.
        boxes.clear();
        const XCBitmap* sheet = m_sheets[std::size_t(UnitSheet::k2D + scale)].get();
        if (sheet == nullptr)
            continue;
        const QImage& image = sheet->Image();
        const int size = SymbolCellSize(scale % 3);
        // Cells are counted row by row, kSymbolColumns to a row, over as many whole rows as the
        // sheet height holds; a partial last row is skipped.
        for (int n = 0; n < kSymbolColumns * (image.height() / size); ++n) {
            const QRect cell((n % kSymbolColumns) * size, (n / kSymbolColumns) * size, size, size);
            QRect box;
            // The width test gives a cell that runs past the sheet's right edge an empty box, and
            // no pixel outside the image is read.
            for (int y = cell.top(); y <= cell.bottom() && cell.right() < image.width(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                // Each opaque pixel is united into the box, in sheet coordinates: pixels at (3, 5)
                // and (10, 8) give the box at (3, 5) sized 8 x 4. A cell with no opaque pixel
                // keeps an empty box.
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (qAlpha(line[x]) != 0)
                        box |= QRect(x, y, 1, 1);
            }
            // One entry per cell in cell order, so entry n belongs to cell n in DrawSymbol.
            boxes.push_back(box);
        }
    }
}

MapCopy::SheetRef MapCopy::SymbolSheet(int index) const
{
    int place;
    // Zooms 0 to 2 take the 2D sheet of their zoom and ignore the index; zoom 3 takes the
    // half-size 3D sheets and any other zoom the full-size ones.
    switch (Zoom()) {
    case 0:
    case 1:
    case 2:
        place = (AlternativeUnitSymbols() ? UnitSheet::k2DAlternative : UnitSheet::k2D) + Zoom();
        break;
    default: {
        const int half = Zoom() == 3 ? 1 : 0;
        // Index -1 picks the 3D symbol sheet. Indexes 0 to 6 pick the unit sprite pair at kUnits +
        // 2 * index, with the second of each pair used at zoom 3: index 2 at zoom 3 is place
        // kUnits + 5. Any other index returns an empty SheetRef, with a null bitmap and an empty
        // name.
        if (index == -1)
            place = half ? UnitSheet::k3DSymbols50 : UnitSheet::k3DSymbols100;
        else if (index >= 0 && index < 7)
            place = UnitSheet::kUnits + 2 * index + half;
        else
            return {};
        break;
    }
    }
    return {m_sheets[std::size_t(place)].get(), m_names[std::size_t(place)].c_str()};
}

MapCopy::SheetRef MapCopy::BaseSheet(int kind) const
{
    // Only kinds 0 to 5 are valid; the base sheets come in pairs like the unit sprites, and zoom 3
    // takes the second of each pair.
    if (kind < 0 || kind > 5)
        return {};
    const int place = UnitSheet::kBases + 2 * kind + (Zoom() == 3 ? 1 : 0);
    return {m_sheets[std::size_t(place)].get(), m_names[std::size_t(place)].c_str()};
}

MapCopy::SheetRef MapCopy::LoadedSheet(int place) const
{
    // Places outside the table give the empty SheetRef instead of reading past the arrays.
    if (place < 0 || place >= kUnitSheetFiles)
        return {};
    return {m_sheets[std::size_t(place)].get(), m_names[std::size_t(place)].c_str()};
}

MapCopy::SheetRef MapCopy::ExplosionSheet() const
{
    // Only zoom 3 uses the 50 sheet; every other zoom, 2D included, gets the 100 one.
    const int place = Zoom() == 3 ? UnitSheet::kExplosion50 : UnitSheet::kExplosion100;
    return {m_sheets[std::size_t(place)].get(), m_names[std::size_t(place)].c_str()};
}

MapCopy::SheetRef MapCopy::FiringSheet() const
{
    const int place = Zoom() == 3 ? UnitSheet::kFiring50 : UnitSheet::kFiring100;
    return {m_sheets[std::size_t(place)].get(), m_names[std::size_t(place)].c_str()};
}

int MapCopy::CellSize() const
{
    return Zoom() == 2 || Zoom() == 4 ? 64 : 32;
}

QPoint MapCopy::CellPosition(int n) const
{
    // Example with 12 columns at a 64-pixel cell size: cell 27 is column 3, row 2, so its source
    // point is (192, 128).
    return QPoint(CellSize() * (n % kSymbolColumns), CellSize() * (n / kSymbolColumns));
}

QRect MapCopy::CellRect(int column, int row) const
{
    const int size = CellSize();
    // A 32-pixel cell at a hex centred on (100, 80) covers (84, 64) to (115, 95).
    return QRect(HexX(column, row) - size / 2, HexY(column, row) - size / 2, size, size);
}

void MapCopy::DrawSymbol(Canvas& dc, int n, const QRect& rect) const
{
    const SheetRef sheet = SymbolSheet();
    // A negative n or a missing or empty sheet draws nothing.
    if (sheet.bitmap == nullptr || sheet.bitmap->IsEmpty() || n < 0)
        return;
    const QRect source(CellPosition(n), QSize(CellSize(), CellSize()));
    // The read stays inside the bitmap.
    if (!sheet.bitmap->Image().rect().contains(source))
        return;
    const QRect destination(rect.topLeft(), source.size());
    // This is the same index LoadSymbols used for m_opaque. In 3D the boxes are not consulted, and
    // a cell past the measured ones is copied whole.
    const int scale = (AlternativeUnitSymbols() ? 3 : 0) + Zoom();
    if (!Is3D() && n < int(m_opaque[std::size_t(scale)].size()))
        dc.TrimmedCell(sheet.name, *sheet.bitmap, source, destination, m_opaque[std::size_t(scale)][std::size_t(n)]);
    else
        dc.Cell(sheet.name, *sheet.bitmap, source, destination);
}

void MapCopy::ChangeZoom(int zoom, bool keep_centre)
{
    // The current hex is passed as the centre. SetZoom may refuse a 3D zoom, and then nothing
    // changes.
    if (!keep_centre) {
        SetZoom(zoom, CurrentHex().column, CurrentHex().row);
        return;
    }
    const QSize visible = VisibleCounts();
    // XPos and YPos count hexes, so adding half the visible counts names the hex at the middle of
    // the view; ApplyZoom centres that hex at the new zoom.
    SetZoom(zoom, XPos() + visible.width() / 2, YPos() + visible.height() / 2);
}

void MapCopy::ShowHex(int column, int row, bool centre)
{
    // In smooth mode, a full-redraw setting that is on is switched off for the walk and switched
    // back on after it.
    const bool cleared = m_smooth && IsFullRedraw();
    if (cleared)
        SetFullRedraw(false);
    int x, y;
    if (centre) {
        const HexCoor position = ScrollPosForHex(column, row);
        x = position.column;
        y = position.row;
    } else {
        const QSize visible = VisibleCounts();
        const int w = visible.width(), h = visible.height();
        x = XPos();
        y = YPos();
        // The view moves only when the hex leaves the middle half. With XPos 10 and 20 visible
        // columns, columns 15 to 25 leave x alone, while column 40 sets x to 40 - 15 = 25.
        if (column < x + w / 4)
            x = column - w / 4;
        else if (column > x + 3 * w / 4)
            x = column - 3 * w / 4;
        if (row < y + h / 4)
            y = row - h / 4;
        else if (row > y + 3 * h / 4)
            y = row - 3 * h / 4;
        // std::max guards a negative XMax on a map smaller than the view, since std::clamp needs
        // its lower bound no higher than its upper one.
        x = std::clamp(x, 0, std::max(0, XMax()));
        y = std::clamp(y, 0, std::max(0, YMax()));
    }
    if (m_smooth) {
        // One column, then one row, at a time; a step the scroll view refuses ends the walk.
        for (int from = XPos(); XPos() != x; from = XPos()) {
            ScrollTo(from + (x > from ? 1 : -1), YPos());
            if (XPos() == from)
                break;
        }
        for (int from = YPos(); YPos() != y; from = YPos()) {
            ScrollTo(XPos(), from + (y > from ? 1 : -1));
            if (YPos() == from)
                break;
        }
        if (cleared)
            SetFullRedraw(true);
        // A blitted step cuts the raised hexes at the strip's edge: one redraw mends them.
        if (Is3D())
            Redraw();
    } else {
        // Without smooth scrolling the view moves in one jump.
        ScrollTo(x, y);
    }
}

// ---- mouse input -----------------------------------------------------------------

void MapCopy::SetGestureCallback(Gesture gesture, GestureCallback callback)
{
    // This replaces any earlier receiver; an empty function removes it.
    m_gestures[std::size_t(gesture)] = std::move(callback);
}

HexCoor MapCopy::HexAtClientPoint(QPoint point) const
{
    // The scroll offset in pixels turns the client point into a whole-map pixel before the hit
    // test.
    return HexDrawnAt(point.x() + ScrollPixelX(), point.y() + ScrollPixelY());
}

void MapCopy::Report(Gesture gesture, HexCoor hex)
{
    // Logged only at level 1 or higher, before the receiver runs, with the current and pointer
    // hexes the receiver will read.
    if (_loglevel >= 1)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "MapCopy::Report",
              "gesture %s at %d,%d, current hex %d,%d, pointer hex %d,%d", kGestureNames[int(gesture)],
              hex.column, hex.row, CurrentHex().column, CurrentHex().row, m_pointer.column, m_pointer.row);
    const GestureCallback& callback = m_gestures[std::size_t(gesture)];
    if (callback)
        callback();
}

void MapCopy::ShowRange(HexCoor hex)
{
    // m_range marks the readout as shown; OnMouseMove keeps updating it, and OnLButtonUp clears
    // its text and resets it to (-1, -1).
    m_range = hex;
    const HexCoor current = CurrentHex();
    char text[32];
    // The distance runs from the current hex to the given one, and the text is placed at the far
    // hex. The 32-byte buffer holds "Range: " and any int.
    std::snprintf(text, sizeof text, "Range: %d", HexDistance(current.column, current.row, hex.column, hex.row));
    SetMapText(TextString(text), hex.column, hex.row);
}

void MapCopy::OnLButtonDown(QPoint point)
{
    if (!ShowsBattle())
        return;
    const HexCoor hex = HexAtClientPoint(point);
    // Shift starts the range readout instead of selecting, except in Roaming Mode, where the press
    // ends roaming like any other press.
    if (!m_roaming && HeldModifiers().testFlag(Qt::ShiftModifier)) {
        ShowRange(hex);
        return;
    }
    // Any other left press ends Roaming Mode and arms the drag, even on the current hex, where
    // nothing more happens.
    m_roaming = false;
    m_pressed = true;
    if (hex == CurrentHex())
        return;
    // SelectHex runs before Report, so the receiver finds the new hex already current.
    SelectHex(hex.column, hex.row);
    Report(Gesture::Select, hex);
}

void MapCopy::OnMouseMove(QPoint point)
{
    if (!ShowsBattle())
        return;
    // Roaming takes precedence over the readout. A pointer still on the current hex reports
    // nothing, so each new hex is reported once.
    if (m_roaming) {
        const HexCoor hex = HexAtClientPoint(point);
        if (hex != CurrentHex()) {
            SelectHex(hex.column, hex.row);
            Report(Gesture::Select, hex);
        }
    } else if (m_range != HexCoor(-1, -1)) {
        ShowRange(HexAtClientPoint(point));
    }
}

void MapCopy::OnLButtonUp(QPoint point)
{
    if (!ShowsBattle())
        return;
    // A release that ends a range readout clears its text and reports no drop.
    if (m_range != HexCoor(-1, -1)) {
        SetMapText("", m_range.column, m_range.row);
        m_range = HexCoor(-1, -1);
        return;
    }
    m_pointer = HexAtClientPoint(point);
    // Cleared before reporting, so one press never reports more than one drop.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (m_pointer != CurrentHex() && pressed)
        Report(Gesture::Drop, m_pointer);
}

void MapCopy::OnLButtonDblClk(QPoint)
{
    if (!ShowsBattle())
        return;
    // Arms the drag like a press, so a release on another hex after a double click reports a drop;
    // the double click itself is always reported, with the current hex.
    m_pressed = true;
    Report(Gesture::DoubleClick, CurrentHex());
}

void MapCopy::OnRButtonDown(QPoint point)
{
    if (!ShowsBattle())
        return;
    m_pointer = HexAtClientPoint(point);
    // Alt held at the press chooses AltPoke. m_pointer is set first, so the receiver reads the
    // pressed hex.
    Report(HeldModifiers().testFlag(Qt::AltModifier) ? Gesture::AltPoke : Gesture::Poke, m_pointer);
}

void MapCopy::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are accepted and ignored.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
    event->accept();
}

// Qt grabs the mouse on a press, so a release may arrive from outside the view;
// turned into a hex it would be clamped onto an edge hex and reported as a drop there.
void MapCopy::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Outside the viewport a left release only disarms the drag, unless a range readout is
        // shown, whose text must still be cleared.
        if (m_range == HexCoor(-1, -1) && !viewport()->rect().contains(event->position().toPoint()))
            DisarmDrag();
        else
            OnLButtonUp(event->position().toPoint());
    }
    event->accept();
}

// Qt delivers the second press of two quick ones as a double click. The left
// button's runs only the double-click handler (Qt's default would run the press
// handler again); the right button has no double click, so its second quick press
// is a press like the first and pokes again.
void MapCopy::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
    event->accept();
}

void MapCopy::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint());
    event->accept();
}

void MapCopy::focusOutEvent(QFocusEvent* event)
{
    // The drag is disarmed before the base class handles the focus loss, so a later release does
    // not drop.
    DisarmDrag();
    JumpMap::focusOutEvent(event);
}

bool MapCopy::event(QEvent* event)
{
    // The event goes on to the base class either way.
    if (event->type() == QEvent::WindowDeactivate)
        DisarmDrag();
    return JumpMap::event(event);
}

// ---- scrolling to hexes and redraws ----------------------------------------------------

void MapCopy::JumpTo(QPoint point)
{
    // The overview gives a flat map pixel, so PixelToHex is used and not HexDrawnAt. The hex is
    // scrolled to the middle and made current, and no gesture is reported.
    const HexCoor hex = PixelToHex(point.x(), point.y());
    const HexCoor position = ScrollPosForHex(hex.column, hex.row);
    ScrollTo(position.column, position.row);
    SelectHex(hex.column, hex.row);
}

void MapCopy::RedrawHexAndAdjacent(int column, int row)
{
    RedrawHex(column, row);
    // Adjacent fails for a neighbour off the map, and that neighbour is skipped.
    static constexpr uint32_t kOrder[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                                           Direction::Down, Direction::DownLeft, Direction::UpLeft};
    for (uint32_t d : kOrder) {
        HexCoor neighbour;
        if (GetMap().Adjacent(Direction(d), column, row, neighbour))
            RedrawHex(neighbour.column, neighbour.row);
    }
}

void MapCopy::RedrawHexList(const List<HexCoor>& hexes)
{
    // Each hex is redrawn separately; overlapping areas are drawn again.
    for (const HexCoor& hex : hexes)
        RedrawHex(hex.column, hex.row);
}
