/*
 * Draws the battle map into a back buffer the size of the viewport and copies that buffer to the
 * screen in paintEvent. Redraw requests arrive as map-pixel rectangles through DrawRect, from
 * RedrawHex, RedrawArea, Redraw and the exposed strips after a buffer shift. Each is drawn at once
 * by DrawRectNow or, while m_defer is above zero, merged into m_pending and drawn later by
 * FlushRedraws, paintEvent or BackBuffer. DrawRectNow sets the canvas origin to the scroll
 * position and clips to the rectangle. DrawMap then lays down either the hand-drawn picture or the
 * tiles in ordered passes, and the highlight and text layers follow. Art sheets load per scale at
 * construction and reload for alternative art at Startup; the blink timer flips the highlight
 * phase and redraws only the current hex.
 */
#include "view/MapDraw.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "model/Hex.h"
#include "model/Map.h"
#include "platform/Xc.h"

#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
// The six neighbours in the order the drawing loops visit them: Up, then clockwise.
constexpr Direction kMapDirections[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                                      Direction::Down, Direction::DownLeft, Direction::UpLeft};
// The three sides whose stream, creek, wall and fence art DrawHexSides draws from this hex.
constexpr int kUpperSides = Direction::Up | Direction::UpRight | Direction::DownRight;

// One step of the generator and its composition: seed' = a * seed + c (mod 2^32).
struct Affine {
    std::uint32_t a;
    std::uint32_t c;
};

// The map of k steps for every row a map can have, so that a variant costs one
// multiplication instead of a walk down the column.
const std::vector<Affine>& Jumps()
{
    // table[k] is k steps composed. Adding one step to (a, c) gives (a * A, c * A + C), where A
    // and C are the constants below. uint32_t arithmetic wraps modulo 2^32 by the language rules.
    static const std::vector<Affine> jumps = [] {
        // There are kMaxSide + 2 entries, so row kMaxSide can read index kMaxSide + 1.
        std::vector<Affine> table(Map::kMaxSide + 2);
        table[0] = {1u, 0u};
        for (std::size_t k = 1; k < table.size(); ++k)
            table[k] = {table[k - 1].a * 1103515245u, table[k - 1].c * 1103515245u + 12345u};
        return table;
    }();
    return jumps;
}

std::string FileName(SheetId sheet, int index)
{
    const SheetLayout& layout = LayoutOf(sheet);
    // 3D sheets have only two files: index 0 is the 50 file and any other index the 100 file. 2D
    // sheets take their suffix from kScaleSuffix.
    const char* suffix = layout.is_3d ? (index == 0 ? "50" : "100") : kScaleSuffix[index];
    return std::string(layout.stem) + suffix;
}

const std::string& SheetName(SheetId sheet, int index)
{
    // Built once for every sheet and scale and kept for the program's life, so the c_str handed to
    // the canvas stays valid. Sheet s at index i sits at s * kScales + i.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int s = 0; s < kSheetCount; ++s)
            for (int i = 0; i < kScales; ++i)
                all.push_back(FileName(SheetId(s), i));
        return all;
    }();
    return names[std::size_t(sheet) * kScales + std::size_t(index)];
}

// Indexed by m_contour_colour, which SetContourPen keeps in 0..3.
const QColor kContourColours[4] = {QColor(175, 134, 60), QColor(145, 104, 30), QColor(115, 74, 0),
                                   QColor(85, 107, 47)};
// The sheets that SwapAltBitmaps may reload from the Alt folder.
constexpr int kAltSets[] = {Sheet2DFeatures, Sheet2DGround, Sheet2DTrails,
                            Sheet3DGround,   Sheet3DWater,  Sheet3DTrees};
} // namespace

int VariantOf(int column, int row, int n)
{
    // Rows outside 0..kMaxSide give variant 0 instead of reading past the table.
    if (row < 0 || row > Map::kMaxSide)
        return 0;
    const Affine& jump = Jumps()[std::size_t(row) + 1];
    // Applies row + 1 steps to the column as seed. Column 0 on row 0 gives seed 12345, and 12345 /
    // 2^31 times 6 gives variant 0.
    std::uint32_t seed = jump.a * static_cast<std::uint32_t>(column) + jump.c;
    // The low 31 bits are scaled into [0, 1), so for positive n the result is always in 0..n - 1.
    double value = static_cast<double>(seed & 0x7FFFFFFFu) / 2147483648.0;
    return static_cast<int>(n * value);
}

std::vector<TextString> HandDrawnNames(const char* map_file)
{
    // A null name, or one of four characters or fewer, gives no candidates.
    std::string name = map_file ? map_file : "";
    if (name.size() <= 4)
        return {};
    name.resize(name.size() - 4);
    // The last four characters are replaced first by "%100.bmp" and then by ".bmp": "battle.map"
    // gives "battle%100.bmp" and "battle.bmp". CheckDrawn loads the first that exists.
    return {GameFile("Maps", (name + "%100.bmp").c_str()), GameFile("Maps", (name + ".bmp").c_str())};
}

MapDraw::MapDraw(const Map& map, QWidget* parent) : Geometry(map, parent)
{
    // Every paint fills its whole rectangle from the buffer, so Qt need not clear the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    static constexpr int kHeights[kMapFonts] = {10, 12, 14, 18, 24, 30};
    // Six fonts of rising height: the first two are normal weight and the rest bold (700).
    for (int i = 0; i < kMapFonts; ++i)
        m_fonts[std::size_t(i)] = XcCreateFont("Arial", kHeights[i], 0, 0, 0, i < 2 ? 0 : 700);
    m_default_font = XcCreateFont("Arial", 16, 0, 0, 0, 700);
    m_symbols = LoadMapBitmap("2DSymbols50.bmp");
    LoadBitmaps();
    // The blink timer runs from construction; each timeout flips the highlight through OnTimer.
    m_blink_timer.setInterval(kBlinkPeriod);
    connect(&m_blink_timer, &QTimer::timeout, this, [this] { OnTimer(kBlinkTimer); });
    m_blink_timer.start();
}

MapDraw::~MapDraw() = default;

// ---- art -------------------------------------------------------------------

void MapDraw::LoadSet(SheetId sheet, const char* folder)
{
    const SheetLayout& layout = LayoutOf(sheet);
    BitmapSet& set = m_sets[sheet];
    // Every file of the set is dropped first, so a file that fails to load leaves a null entry and
    // not the art of an earlier load.
    for (auto& file : set.files)
        file.reset();
    // 3D sheets have two files (half and full size); 2D sheets have one per scale.
    int files = layout.is_3d ? 2 : kScales;
    for (int i = 0; i < files; ++i) {
        const std::string name = std::string(folder) + FileName(sheet, i) + ".bmp";
        std::unique_ptr<XCBitmap> bitmap = LoadMapBitmap(name);
        const QSize size = SheetSize(sheet, i);
        // The file is checked against the size its layout expects at that scale.
        if (bitmap && (bitmap->Width() != size.width() || bitmap->Height() != size.height())) {
            logit(LOG_ENGINE, false, LOG_NOTICE, 102, __FILE__, __LINE__, "LoadSet",
                  "in %s(), Map\\%s is %d by %d pixels, not %d by %d", "LoadSet", name.c_str(),
                  bitmap->Width(), bitmap->Height(), size.width(), size.height());
            // A larger sheet still holds every cell where its layout puts it; a
            // smaller one would draw pieces of cells, or nothing but its key colour.
            if (bitmap->Width() < size.width() || bitmap->Height() < size.height())
                bitmap.reset();
        }
        set.files[std::size_t(i)] = std::move(bitmap);
    }
}

std::unique_ptr<XCBitmap> MapDraw::LoadMapBitmap(const std::string& name)
{
    // Every map bitmap is read from the Map folder; a missing or unreadable file gives null, which
    // the drawing code skips.
    const std::string path = "Map\\" + name;
    Dib dib(path.c_str());
    if (dib.IsEmpty()) {
        // Dib names a file it cannot find or open; one it opened and could not
        // read as a bitmap is named here.
        if (FileExists(path.c_str()) && std::ifstream(OpenablePath(path.c_str()), std::ios::binary))
            logit(LOG_ENGINE, false, LOG_NOTICE, 102, __FILE__, __LINE__, "LoadMapBitmap",
                  "in %s(), %s file data error", "LoadMapBitmap", path.c_str());
        return nullptr;
    }
    return std::make_unique<XCBitmap>(dib);
}

void MapDraw::LoadBitmaps()
{
    // These loops follow the SheetId order: the 2D sheets up to Sheet2DGround, then the sheets
    // from Sheet3DHexEdges to the end.
    for (int s = Sheet2DFeatures; s <= Sheet2DGround; ++s)
        LoadSet(SheetId(s), "");
    // Both trench sheets load only when the full-scale 2D trench file exists; otherwise both stay
    // null.
    if (FileExists("Map\\2DTrench100.bmp")) {
        LoadSet(Sheet2DTrench, "");
        LoadSet(Sheet3DTrench, "");
    }
    for (int s = Sheet3DHexEdges; s < kSheetCount; ++s)
        LoadSet(SheetId(s), "");
}

const XCBitmap* MapDraw::Bitmap(SheetId sheet, int index) const
{
    // A sheet or scale out of range gives null, and so does a file that did not load.
    if (sheet < 0 || sheet >= kSheetCount || index < 0 || index >= kScales)
        return nullptr;
    return m_sets[sheet].files[std::size_t(index)].get();
}

void MapDraw::SwapAltBitmaps()
{
    bool wanted = UseAltArt();
    // Reloads only when the wanted art differs from the loaded art, and for each sheet only when
    // the Alt folder holds its 100 file; a sheet without alternative art keeps its base art.
    if (m_alt_art != wanted) {
        for (int sheet : kAltSets) {
            std::string probe = std::string("Map\\Alt\\") + LayoutOf(SheetId(sheet)).stem + "100.bmp";
            if (FileExists(probe.c_str()))
                LoadSet(SheetId(sheet), wanted ? "Alt\\" : "");
        }
    }
    // Recorded even when no sheet had alternative art, so the probes are not repeated until the
    // setting changes.
    m_alt_art = wanted;
}

void MapDraw::CheckDrawn()
{
    // All three pictures are cleared first, so a map without a hand-drawn picture never shows the
    // previous map's.
    m_hand_drawn = Dib();
    m_hand_drawn_full = QImage();
    m_hand_drawn_small = QImage();
    for (const TextString& name : HandDrawnNames(m_map_file)) {
        if (FileExists(name)) {
            m_hand_drawn = Dib(static_cast<const char*>(name));
            break;
        }
    }
    if (m_hand_drawn.IsEmpty())
        return;
    // Converted once; the zoom-3 copy keeps the picture's own colours (nearest
    // neighbour), scaled by the ratio of the column pitches across and half down.
    m_hand_drawn_full = m_hand_drawn.ToImage().convertToFormat(QImage::Format_RGB32);
    // The width is divided by that ratio and rounded, and the height is halved. A picture too
    // small to give a positive size gets no zoom-3 copy.
    const int w = int(std::lround(m_hand_drawn_full.width() / 2.018181818181818));
    const int h = m_hand_drawn_full.height() / 2;
    if (w > 0 && h > 0)
        m_hand_drawn_small = m_hand_drawn_full.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void MapDraw::DrawSprite(Canvas& dc, SheetId sheet, int x, int y, int width, int height, int source_x,
                         int source_y) const
{
    // Sizes and source points are given at the full (index 1) scale. Zooms 0 and 3 halve them and
    // take file 0, zoom 2 doubles them and takes file 2, and any other zoom keeps them with file
    // 1. A 36 x 30 cell at source (72, 60) draws at zoom 0 as 18 x 15 from (36, 30); odd sizes
    // round down, so 31 becomes 15.
    int index = 1;
    switch (Zoom()) {
    case 0:
    case 3:
        index = 0;
        width /= 2;
        height /= 2;
        source_x /= 2;
        source_y /= 2;
        break;
    case 2:
        index = 2;
        width *= 2;
        height *= 2;
        source_x *= 2;
        source_y *= 2;
        break;
    default:
        break;
    }
    const XCBitmap* bitmap = Bitmap(sheet, index);
    if (bitmap == nullptr || bitmap->IsEmpty())
        return;
    // The sprite is centred on (x, y).
    QRect destination(x - width / 2, y - height / 2, width, height);
    dc.Cell(SheetName(sheet, index).c_str(), *bitmap, QRect(source_x, source_y, width, height), destination);
}

int MapDraw::ZoomScale(int n) const
{
    // A full-resolution length of 40 gives 5 at zoom 0, 10 at zoom 1, 20 at zooms 2 and 3, and 40
    // at zoom 4. Any other zoom takes the quarter, as zoom 1 does.
    switch (Zoom()) {
    case 0:
        return n / 8;
    case 2:
    case 3:
        return n / 2;
    case 4:
        return n;
    default:
        return n / 4;
    }
}

int MapDraw::ElevationShade(int column, int row) const
{
    int level = GetMap().Level(column, row);
    // Flag 0 doubles the level and flag 2 scales it by 26 / 128, so level 64 gives 13; any other
    // flag uses the level as it is. DrawGround clamps the result to the sheet's rows.
    switch (GetMap().ContourFlag()) {
    case 0:
        return level * 2;
    case 2:
        return level * 26 / 128;
    default:
        return level;
    }
}

int MapDraw::RoadFittedTile(int column, int row) const
{
    const Map& map = GetMap();
    const int terrain = map.Terrain(column, row);
    // Only forest, orchard and town have tiles fitted around roads; -1 tells DrawFeatures to use
    // the plain variant.
    if (terrain != TerrainForest && terrain != TerrainOrchard && terrain != TerrainTown)
        return -1;
    int roads = 0;
    // The side sets of the kinds from trail through rail are united into one mask, which is then
    // cut to the six side bits.
    for (int kind = HexsideTrail; kind <= HexsideRail; ++kind)
        roads |= map.SideSet(column, row, kind).Mask();
    roads &= 63;
    if (roads == 0)
        return -1;
    const FittedTerrain fitted = terrain == TerrainForest ? FittedForest
                                 : terrain == TerrainTown ? FittedTown
                                                          : FittedOrchard;
    return FittedTile(fitted, column, row, roads);
}

int MapDraw::FittedTile(FittedTerrain terrain, int column, int row, int road_mask)
{
    // The pick among the candidates depends only on column and row, so a hex keeps its tile across
    // redraws.
    const std::vector<int>& candidates = FittedCandidates(terrain, MaskPlace(road_mask));
    if (candidates.empty())
        return -1;
    return candidates[std::size_t(VariantOf(column, row, int(candidates.size())))];
}

// ---- back buffer, redraws and scrolling --------------------------------------

void MapDraw::MakeBackBuffer()
{
    QSize client = viewport()->size();
    // An empty viewport gives a null buffer; DrawRect, DrawRectNow and paintEvent then do nothing.
    if (client.isEmpty()) {
        m_buffer = QImage();
        return;
    }
    qreal ratio = viewport()->devicePixelRatioF();
    // The buffer has physical pixels (client size times the device ratio) and carries the ratio,
    // so painters on it work in logical pixels. It starts black.
    m_buffer = QImage(client * ratio, QImage::Format_ARGB32_Premultiplied);
    m_buffer.setDevicePixelRatio(ratio);
    m_buffer.fill(Qt::black);
}

void MapDraw::resizeEvent(QResizeEvent* event)
{
    // The buffer is remade before SetScrollRanges, whose ScrollTo may draw, and before Redraw
    // fills the new buffer.
    Geometry::resizeEvent(event);
    MakeBackBuffer();
    SetScrollRanges();
    Redraw();
}

void MapDraw::paintEvent(QPaintEvent* event)
{
    if (m_buffer.isNull())
        return;
    if (!m_pending.empty()) {
        // What lies outside this paint's region is copied by a later one.
        const QRegion missed = DrawPending() - event->region();
        if (!missed.isEmpty())
            viewport()->update(missed);
    }
    QPainter painter(viewport());
    QRect area = event->rect();
    qreal ratio = m_buffer.devicePixelRatio();
    // The source is the event rectangle in physical pixels: at ratio 2, the logical area (10, 20,
    // 30, 40) reads buffer pixels (20, 40, 60, 80).
    QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio);
    painter.drawImage(QRectF(area), m_buffer, source);
}

void MapDraw::DrawRect(const QRect& rect)
{
    if (m_buffer.isNull())
        return;
    if (m_defer > 0) {
        // The observer hears of the redraw when it is asked for.
        if (m_redraw_observer)
            m_redraw_observer(rect);
        // A part out of view draws nothing now; scrolled into view, it is drawn then.
        if (rect.intersects(QRect(QPoint(ScrollPixelX(), ScrollPixelY()), viewport()->size())))
            NoteRedraw(rect);
        return;
    }
    // Outside deferral, the observer hears of the rectangle just before it is drawn, and the
    // viewport is updated only for the part in view.
    if (m_redraw_observer)
        m_redraw_observer(rect);
    const QRect r = DrawRectNow(rect);
    if (!r.isEmpty())
        viewport()->update(r);
}

void MapDraw::NoteRedraw(QRect rect)
{
    const auto area = [](const QRect& r) { return int64_t(r.width()) * int64_t(r.height()); };
    // Joined while the joined box covers no more than the two apart: the pixels
    // are the same however the rectangles are cut, only the work differs.
    for (bool joined = true; joined;) {
        joined = false;
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            // A rectangle already covered by a pending one adds nothing.
            if (it->contains(rect))
                return;
            const QRect both = it->united(rect);
            // Pending (0, 0, 10, 10) and new (10, 0, 10, 10) have areas 100 + 100 and a 20 x 10 =
            // 200 union, so they join; (0, 0, 10, 10) and (20, 20, 10, 10) would give 900 and stay
            // apart. Areas are computed in 64 bits.
            if (area(both) <= area(*it) + area(rect)) {
                rect = both;
                // After a join the scan restarts, because the grown rectangle may now join another
                // one or lie inside it; the erased iterator is not touched again.
                m_pending.erase(it);
                joined = true;
                break;
            }
        }
    }
    m_pending.push_back(rect);
}

QRegion MapDraw::DrawPending()
{
    QRegion drawn;
    std::vector<QRect> pending;
    // Swapped out first, so m_pending is empty while drawing; anything noted meanwhile waits for
    // the next flush.
    pending.swap(m_pending);
    for (const QRect& rect : pending)
        drawn += DrawRectNow(rect);
    return drawn;
}

void MapDraw::FlushRedraws()
{
    const QRegion drawn = DrawPending();
    if (!drawn.isEmpty())
        viewport()->update(drawn);
}

void MapDraw::EndDeferredRedraws()
{
    // m_defer counts nested deferrals. Only the end of the outermost one flushes, and a call with
    // none active does nothing.
    if (m_defer > 0 && --m_defer == 0)
        FlushRedraws();
}

const QImage& MapDraw::BackBuffer() const
{
    // Pending rectangles are drawn before the buffer is handed out, so the reader sees every
    // requested redraw.
    if (!m_pending.empty())
        const_cast<MapDraw*>(this)->FlushRedraws();
    return m_buffer;
}

QRect MapDraw::DrawRectNow(const QRect& rect)
{
    if (m_buffer.isNull())
        return QRect();
    QSize client = viewport()->size();
    // rect is in map pixels and r is the same area in client pixels, cut to the viewport: scroll
    // (400, 300) and rect (420, 310, 100, 50) give r (20, 10, 100, 50).
    const QRect r = rect.translated(-ScrollPixelX(), -ScrollPixelY()).intersected(QRect(QPoint(0, 0), client));
    if (!m_battle_shown) {
        // With no battle shown, the area is only blacked out.
        QPainter(&m_buffer).fillRect(r, Qt::black);
        m_last_copy = r;
        return r;
    }
    {
        QPainter painter(&m_buffer);
        PainterCanvas dc(painter);
        // The origin lets the canvas take map pixels, and the clip, turned back into map pixels,
        // keeps every layer inside the requested area.
        dc.SetOrigin(QPoint(ScrollPixelX(), ScrollPixelY()));
        dc.PushClip(QRegion(r.translated(ScrollPixelX(), ScrollPixelY())));
        DrawMap(dc, rect);
        // In 2D the highlight is drawn here, over the tiles; in 3D DrawMap draws it.
        if (!Is3D() && m_blink_phase)
            DrawCurrentHexHighlight(dc);
        // The text layers stay inside the rectangle too: their letters are antialiased, so
        // drawing a label again over its own pixels outside the redrawn part would darken it
        // with every partial redraw.
        DrawHexTexts(dc, rect);
        if (m_labels) {
            // m_label_area tells DrawLabels which part to draw and is emptied again afterwards.
            m_label_area = rect;
            DrawLabels(dc, false);
            m_label_area = QRect();
        }
        DrawMapText(dc);
        dc.PopClip();
        dc.SetOrigin(QPoint(0, 0));
    }
    m_last_copy = r;
    return r;
}

void MapDraw::Redraw()
{
    // m_redraw is cleared while the zoom and scroll ranges change, so the intermediate positions
    // draw nothing; the caller redraws once after setting it again.
    if (!m_redraw)
        return;
    QSize client = viewport()->size();
    DrawRect(QRect(QPoint(ScrollPixelX(), ScrollPixelY()), client));
}

void MapDraw::ShiftBufferX(int dx)
{
    if (m_buffer.isNull() || dx == 0)
        return;
    // The shift is in physical pixels. A shift as wide as the buffer moves nothing, since every
    // column is exposed then.
    int shift = qRound(dx * m_buffer.devicePixelRatio());
    int width = m_buffer.width();
    if (std::abs(shift) >= width)
        return;
    // Each scan line is moved within itself as 32-bit pixels; memmove allows the overlap. The
    // vacated strip keeps its old pixels until a redraw covers it, as DrawExposedX does.
    const std::size_t moved = std::size_t(width - std::abs(shift)) * sizeof(QRgb);
    for (int y = 0; y < m_buffer.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_buffer.scanLine(y));
        if (shift > 0)
            std::memmove(line + shift, line, moved);
        else
            std::memmove(line, line - shift, moved);
    }
}

void MapDraw::ShiftBufferY(int dy)
{
    if (m_buffer.isNull() || dy == 0)
        return;
    int shift = qRound(dy * m_buffer.devicePixelRatio());
    int height = m_buffer.height();
    if (std::abs(shift) >= height)
        return;
    const qsizetype stride = m_buffer.bytesPerLine();
    uchar* bits = m_buffer.bits();
    // Whole rows move at once by the stride in bytes: dy 3 at ratio 1 moves rows 0 to height - 4
    // down to rows 3 to height - 1.
    const std::size_t moved = std::size_t(height - std::abs(shift)) * std::size_t(stride);
    if (shift > 0)
        std::memmove(bits + shift * stride, bits, moved);
    else
        std::memmove(bits, bits - shift * stride, moved);
}

void MapDraw::DrawExposedX(int dx)
{
    QSize client = viewport()->size();
    // A positive dx exposes a strip at the left edge and a negative one at the right: with an
    // 800-pixel view and dx -40, the strip starts 760 pixels right of the scroll position and is
    // 40 wide.
    int x = dx >= 1 ? ScrollPixelX() : ScrollPixelX() + client.width() + dx;
    DrawRect(QRect(x, ScrollPixelY(), std::abs(dx), client.height()));
}

void MapDraw::DrawExposedY(int dy)
{
    QSize client = viewport()->size();
    int y = dy >= 1 ? ScrollPixelY() : ScrollPixelY() + client.height() + dy;
    DrawRect(QRect(ScrollPixelX(), y, client.width(), std::abs(dy)));
}

void MapDraw::RedrawHex(int column, int row)
{
    int x = HexX(column, row);
    int y = HexY(column, row);
    // The area reaches one column pitch to each side, two row pitches above the centre and one
    // below.
    DrawRect(QRect(QPoint(x - ColumnPitch(), y - 2 * RowPitch()),
                   QPoint(x + ColumnPitch() - 1, y + RowPitch() - 1)));
}

void MapDraw::RedrawArea(int column, int row, int columns, int rows)
{
    int x = HexX(column, row);
    int y = HexY(column, row);
    int w = columns * ColumnPitch();
    int h = rows * RowPitch();
    // columns and rows are half-extents: the area spans 2 * columns pitches across and 2 * rows
    // pitches down, centred on the hex.
    DrawRect(QRect(QPoint(x - w, y - h), QPoint(x + w - 1, y + h - 1)));
}

void MapDraw::SelectHex(int column, int row)
{
    // Selecting the current hex again only redraws it.
    if (m_current == HexCoor(column, row)) {
        RedrawHex(column, row);
        return;
    }
    HexCoor old = m_current;
    // The current hex changes before both redraws, so the old hex is drawn without the highlight
    // and the new one with it.
    SetCurrentHex(column, row);
    RedrawHex(old.column, old.row);
    RedrawHex(column, row);
}

void MapDraw::SetCurrentHex(int column, int row)
{
    m_current = HexCoor(column, row);
    // A new current hex starts in the shown phase of the blink.
    m_blink_phase = true;
}

QSize MapDraw::VisibleCounts() const
{
    QSize client = viewport()->size();
    // These are the whole columns and rows that fit, less one (less two rows in 3D), kept between
    // 0 and the map size. An 800-pixel width at a 40-pixel pitch gives 19 columns.
    int columns = client.width() / ColumnPitch() - 1;
    int rows = client.height() / RowPitch() - (Is3D() ? 2 : 1);
    return QSize(std::clamp(columns, 0, GetMap().Width()), std::clamp(rows, 0, GetMap().Height()));
}

HexCoor MapDraw::ScrollPosForHex(int column, int row) const
{
    QSize visible = VisibleCounts();
    // The hex goes to the middle of the visible counts and the position is clamped to the scroll
    // range: with 19 visible columns, column 30 gives 21 and column 3 gives 0.
    return HexCoor(std::clamp(column - visible.width() / 2, 0, XMax()),
                   std::clamp(row - visible.height() / 2, 0, YMax()));
}

QRect MapDraw::VisibleMapRect() const
{
    return QRect(QPoint(ScrollPixelX(), ScrollPixelY()), viewport()->size());
}

void MapDraw::SetScrollRanges()
{
    QSize visible = VisibleCounts();
    // The ranges are given the pitch and the number of columns and rows that do not fit. The view
    // then moves to centre the current hex.
    SetXScroll(ColumnPitch(), GetMap().Width() - visible.width());
    SetYScroll(RowPitch(), GetMap().Height() - visible.height());
    HexCoor position = ScrollPosForHex(m_current.column, m_current.row);
    ScrollTo(position.column, position.row);
}

void MapDraw::SetZoom(int zoom, int column, int row)
{
    // A 3D zoom is refused when 3D views are off or the map is shaded by contour flag 2, and the
    // zoom stays as it was.
    if (Is3DZoom(zoom) && (!k3DViews || GetMap().ContourFlag() == 2))
        return;
    ApplyZoom(zoom, column, row);
}

void MapDraw::ApplyZoom(int zoom, int column, int row)
{
    // Redrawing is held off while the zoom, the full-redraw setting, the scroll ranges and the
    // position change; one Redraw then draws the result.
    m_redraw = false;
    StoreZoom(zoom);
    SetFullRedraw(Is3DZoom(zoom));
    SetScrollRanges();
    QSize visible = VisibleCounts();
    // The given hex goes to the middle of the new view.
    SetXPos(column - visible.width() / 2);
    SetYPos(row - visible.height() / 2);
    m_redraw = true;
    Redraw();
}

void MapDraw::ShowNoBattle()
{
    // The map tag goes with the battle; the Redraw then only blacks out the view.
    m_battle_shown = false;
    m_tag = "";
    m_tag_hex = HexCoor(-1, -1);
    Redraw();
}

void MapDraw::Startup()
{
    m_battle_shown = true;
    // The overview picture of an earlier battle is dropped, and the scroll ranges are set with
    // redrawing held off.
    FreeJumpBitmap();
    m_redraw = false;
    m_current = HexCoor(0, 0);
    SetScrollRanges();
    m_redraw = true;
    m_compass = HexCoor(1, 1);
    m_tag = "";
    m_tag_hex = HexCoor(-1, -1);
    // The art and the hand-drawn picture are chosen for the new battle before the first Redraw.
    SwapAltBitmaps();
    CheckDrawn();
    Redraw();
}

void MapDraw::OnTimer(int id)
{
    if (id != kBlinkTimer)
        return;
    m_blink_phase = !m_blink_phase;
    // Only the current hex is redrawn, and only when it lies on the map.
    if (GetMap().OnMap(m_current.column, m_current.row))
        RedrawHex(m_current.column, m_current.row);
}

// ---- display switches --------------------------------------------------------

void MapDraw::ToggleBlink()
{
    m_blinking = !m_blinking;
    if (m_blinking) {
        m_blink_timer.start();
        return;
    }
    // With blinking off the highlight stays shown. Pending redraws are drawn first, and the
    // highlight is then painted straight into the buffer over them.
    m_blink_timer.stop();
    m_blink_phase = true;
    if (m_buffer.isNull())
        return;
    FlushRedraws();
    QPainter painter(&m_buffer);
    PainterCanvas dc(painter);
    dc.SetOrigin(QPoint(ScrollPixelX(), ScrollPixelY()));
    DrawCurrentHexHighlight(dc);
}

void MapDraw::ToggleContours()
{
    m_contours = !m_contours;
    Redraw();
}

void MapDraw::ToggleHexOutlines()
{
    m_outlines = !m_outlines;
    Redraw();
}

void MapDraw::ToggleSlopes()
{
    m_slopes = !m_slopes;
    Redraw();
}

void MapDraw::SetTextSwitch(int which)
{
    // The four text switches exclude each other. Turning one on turns the others off, and turning
    // off the one that is on leaves all four off. which must be 0 to 3.
    bool* switches[4] = {&m_elevations, &m_coordinates, &m_combat_modifiers, &m_unit_strength};
    bool on = !*switches[which];
    for (bool* s : switches)
        *s = false;
    *switches[which] = on;
    Redraw();
}

void MapDraw::ToggleMapElevations()
{
    SetTextSwitch(0);
}

void MapDraw::ToggleMapCoordinates()
{
    SetTextSwitch(1);
}

void MapDraw::ToggleMapCombatModifiers()
{
    SetTextSwitch(2);
}

void MapDraw::ToggleMapUnitStrength()
{
    SetTextSwitch(3);
}

void MapDraw::SetAlternativeLabels(bool on)
{
    m_alt_labels = on;
    Redraw();
}

void MapDraw::SetHandDrawn3DMap(bool on)
{
    m_hand_drawn_on = on;
    Redraw();
}

void MapDraw::SetContourPen(int colour, int width)
{
    // The colour picks one of the four kContourColours and the width is 1 to 3 pixels; nothing is
    // redrawn here.
    m_contour_colour = std::clamp(colour, 0, 3);
    m_contour_width = std::clamp(width, 1, 3);
}

void MapDraw::ShowLabels(bool show, bool redraw)
{
    m_labels = show;
    if (show) {
        // The compass goes one column right of the scroll position, one row lower on an odd
        // column, and never on row 0. XPos 4, YPos 0 gives (5, 1); XPos 5, YPos 0 gives column 6,
        // row 0, moved to (6, 1).
        int column = XPos() + 1;
        int row = YPos() + (column % 2 != 0 ? 1 : 0);
        m_compass = HexCoor(column, row == 0 ? 1 : row);
    }
    if (redraw)
        Redraw();
}

// ---- snapshot ----------------------------------------------------------------

void MapDraw::SaveSnapshot(const TextString& file_name)
{
    XCWaitCursor wait;
    const int w = MapPixelWidth();
    const int h = MapPixelHeight();
    // Dividing the bound instead of multiplying w * 3 * h keeps the test itself from overflowing
    // int.
    if (1073741783 / (3 * h) < w)
        throw std::runtime_error(kSnapshotTooLarge);
    bool written = false;
    // m_snapshot is set while drawing and cleared afterwards, whether or not writing succeeded.
    m_snapshot = true;
    try {
        // 24 bits a pixel, so that the size bound above is what the picture costs.
        QImage picture(w, h, QImage::Format_RGB888);
        if (!picture.isNull()) {
            // The highlight phase is cleared so that no current-hex mark appears in the picture.
            m_blink_phase = false;
            picture.fill(Qt::white);
            {
                QPainter painter(&picture);
                PainterCanvas dc(painter);
                // The whole map is drawn at the current zoom with the canvas origin at 0, so map
                // pixels are picture pixels; the text layers that DrawRectNow adds are not drawn.
                DrawMap(dc, QRect(0, 0, w, h));
            }
            QImageWriter writer(QString::fromUtf8(static_cast<const char*>(file_name)));
            written = writer.write(picture);
        }
    } catch (const std::exception&) {
        // Any standard exception while drawing or writing, such as a failed allocation, ends as
        // the snapshot error below.
        written = false;
    }
    m_snapshot = false;
    if (!written)
        throw std::runtime_error(kSnapshotError);
}

// ---- the terrain layer -------------------------------------------------------

void MapDraw::DrawMap(Canvas& dc, const QRect& rect)
{
    // The hand-drawn map replaces the tiles only in the 3D zooms.
    if (m_hand_drawn_on && Is3D() && !m_hand_drawn_full.isNull())
        DrawHandDrawnMap(dc, rect);
    else
        DrawHexTiles(dc, rect);
    // In 3D the highlight is drawn right after the terrain, before the symbols and text that
    // DrawRectNow adds.
    if (Is3D() && m_blink_phase)
        DrawCurrentHexHighlight(dc);
}

void MapDraw::DrawHexTiles(Canvas& dc, const QRect& rect)
{
    // Order: black background, tile passes, map symbols, then outlines and contours over all of
    // them.
    DrawBackground(dc, rect);
    HexRange range = VisibleHexes(rect.x(), rect.y(), rect.width(), rect.height());
    HexPasses(dc, range);
    DrawMapSymbols(dc, rect);
    DrawOutlinesAndContours(dc, range);
}

void MapDraw::DrawBackground(Canvas& dc, const QRect& rect)
{
    // Black under everything: what no tile covers (beyond the map's edges, between
    // raised hexes, wherever a sheet is missing) shows the background, never a
    // picture drawn there before.
    dc.Fill(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(), QColor(0, 0, 0));
}

void MapDraw::HexPasses(Canvas& dc, const HexRange& range)
{
    if (Is3D()) {
        // 3D uses PainterWalk instead of the passes below.
        PainterWalk(dc, range);
        return;
    }
    // Each pass visits every hex of the range, column by column, before the next.
    auto pass = [&](auto&& draw) {
        for (int c = range.column; c < range.column + range.columns; ++c)
            for (int r = range.row; r < range.row + range.rows; ++r)
                draw(c, r);
    };
    // Contour flag 2 draws flat coloured hexagons instead of ground art.
    pass([&](int c, int r) {
        if (GetMap().ContourFlag() == 2)
            DrawShadedHex(dc, c, r);
        else
            DrawGround(dc, c, r);
    });
    // Each later pass lies over every hex of the earlier ones, so no neighbour's ground covers
    // features, slopes, sides or lines.
    pass([&](int c, int r) { DrawFeatures(dc, c, r); });
    if (m_slopes)
        pass([&](int c, int r) { DrawSlopes(dc, c, r); });
    pass([&](int c, int r) { DrawHexSides(dc, c, r); });
    pass([&](int c, int r) { DrawLinear2D(dc, c, r); });
}

void MapDraw::DrawGround(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    // One of six variants, fixed for the hex.
    const int v = VariantOf(column, row, 6);
    const int terrain = map.Terrain(column, row);
    if (terrain != TerrainWater) {
        // Levels below 0 occur in maps; the row stays on the sheet.
        int shade = std::clamp(ElevationShade(column, row), 0, Palette::kGroundShades - 1);
        // The variant picks the column and the shade picks the row of the ground sheet; marsh,
        // field and rough add their feature art over it.
        DrawSprite(dc, Sheet2DGround, cx, cy, 36, 30, v * 36, shade * 30);
        if (terrain == TerrainMarsh)
            DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kMarsh * 30);
        else if (terrain == TerrainField)
            DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kField * 30);
        else if (terrain == TerrainRough)
            DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kRough * 30);
        return;
    }
    // Water takes the water art, then fords where trails or roads cross, then shore edges toward
    // land.
    DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kWater * 30);
    DrawLinear(dc, Sheet2DFords, column, row, HexsideTrail, HexsideRoad);
    DrawShores(dc, column, row);
}

void MapDraw::DrawShadedHex(Canvas& dc, int column, int row)
{
    QColor colour(64, 128, 164);
    if (GetMap().Terrain(column, row) != TerrainWater) {
        int level = GetMap().Level(column, row);
        int red, green;
        // Land colour rises with level: level 0 gives (96, 128, 0), level 32 (144, 160, 0) and
        // level 64 (192, 192, 0). Above 64 both fall, so level 100 gives (156, 120, 0). The & 0xFF
        // keeps each value in 0..255.
        if (level < 65) {
            red = level * 96 / 64 + 96;
            green = level + 128;
        } else {
            red = 256 - level;
            green = (64 - level) * 128 / 64 + 192;
        }
        colour = QColor(red & 0xFF, green & 0xFF, 0);
    }
    std::array<QPoint, 7> polygon = HexPolygon(column, row);
    // The seven points close the hexagon, which gets a black outline.
    dc.Polygon(polygon.data(), 7, QPen(QColor(0, 0, 0), 1), QBrush(colour));
}

void MapDraw::DrawFeatures(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int terrain = map.Terrain(column, row);
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    // A forest, orchard or town with roads takes its fitted tile. Tile t sits at column t % 6, row
    // base + t / 6, so t = 8 is column 2 of the second row.
    if (const int t = RoadFittedTile(column, row); t >= 0) {
        const int base = terrain == TerrainForest ? Features::kForestFitted
                         : terrain == TerrainTown ? Features::kTownFitted
                                                  : Features::kOrchardFitted;
        DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, (t % 6) * 36, (base + t / 6) * 30);
        return;
    }
    const int v = VariantOf(column, row, 6);
    switch (terrain) {
    // A blocked hex always takes the first cell of the misc row, with no variant.
    case TerrainBlocked:
        DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, 0, Features::kMisc * 30);
        break;
    case TerrainForest:
        DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kForest * 30);
        break;
    case TerrainOrchard:
        DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kOrchard * 30);
        break;
    case TerrainTown:
        DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, v * 36, Features::kTown * 30);
        break;
    default:
        break;
    }
}

void MapDraw::DrawSlopes(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int level = map.Level(column, row);
    for (Direction d : kMapDirections) {
        HexCoor n;
        // A slope is drawn on each side toward a lower neighbour, except where that neighbour has
        // a cut on its side facing this hex.
        if (!map.Adjacent(d, column, row, n) || map.Level(n.column, n.row) >= level)
            continue;
        if (map.SideSet(n.column, n.row, HexsideCut).Contains(d.Opposite()))
            continue;
        DrawSprite(dc, Sheet2DHexSides, HexX(column, row), HexY(column, row), 42, 36, DirectionIndex(d) * 42,
                   HexSides::kSlope * 36);
    }
}

void MapDraw::DrawHexSides(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    static constexpr std::pair<int, int> kUpperKinds[4] = {{HexsideStream, HexSides::kStream},
                                                           {HexsideCreek, HexSides::kCreek},
                                                           {HexsideStone, HexSides::kStone},
                                                           {HexsideFence, HexSides::kFence}};
    for (auto [kind, sheet_row] : kUpperKinds) {
        // Only the upper three sides are drawn from this hex. The sheet column is that mask less
        // one, so each combination of the three has its own cell.
        int mask = map.SideSet(column, row, kind).Mask() & kUpperSides;
        if (mask != 0)
            DrawSprite(dc, Sheet2DHexSides, cx, cy, 42, 36, (mask - 1) * 42, sheet_row * 36);
    }
    // Bridges go over the streams and creeks just drawn and under the embankments and cuts.
    DrawBridges2D(dc, column, row);
    for (auto [kind, sheet_row] :
         {std::pair{int(HexsideEmbank), HexSides::kEmbank}, std::pair{int(HexsideCut), HexSides::kCut}}) {
        DirectionSet set = map.SideSet(column, row, kind);
        // Embankments and cuts are drawn side by side on all six sides.
        for (Direction d : kMapDirections)
            if (set.Contains(d))
                DrawSprite(dc, Sheet2DHexSides, cx, cy, 42, 36, DirectionIndex(d) * 42, sheet_row * 36);
    }
}

void MapDraw::DrawBridges2D(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    static constexpr Direction kSides[3] = {Direction::Up, Direction::UpRight, Direction::DownRight};
    for (int i = 0; i < 3; ++i) {
        Direction d = kSides[i];
        auto through = [&](int kind) { return map.SideSet(column, row, kind).Contains(d); };
        int sheet_row = -1;
        // A stream takes a plank bridge for a pike or a rail bridge for a railway. A creek takes a
        // plank bridge for a road or trail, a stone bridge for a pike and a rail bridge for a
        // railway. The first match wins, and a stream crossed only by a road or trail gets none.
        if (through(HexsideStream)) {
            if (through(HexsidePike))
                sheet_row = HexSides::kPlankBridge;
            else if (through(HexsideRail))
                sheet_row = HexSides::kRailBridge;
        } else if (through(HexsideCreek)) {
            if (through(HexsideRoad) || through(HexsideTrail))
                sheet_row = HexSides::kPlankBridge;
            else if (through(HexsidePike))
                sheet_row = HexSides::kStoneBridge;
            else if (through(HexsideRail))
                sheet_row = HexSides::kRailBridge;
        }
        // The side's index among the upper three picks the sprite column.
        if (sheet_row >= 0)
            DrawSprite(dc, Sheet2DHexSides, HexX(column, row), HexY(column, row), 42, 36, i * 42,
                       sheet_row * 36);
    }
}

void MapDraw::DrawLinear(Canvas& dc, SheetId sheet, int column, int row, int kind, int other)
{
    const Map& map = GetMap();
    int mask = map.SideSet(column, row, kind).Mask();
    // The lower kind is joined with the other kind's sides only when it has sides of its own, so a
    // trail meeting a road draws through to it, while a hex with only a road draws no trail.
    if (other >= 0 && kind < other && mask != 0)
        mask |= map.SideSet(column, row, other).Mask();
    // A negative place means the mask has no cell; place p is column p % 6, row p / 6.
    int place = MaskPlace(mask);
    if (place < 0)
        return;
    DrawSprite(dc, sheet, HexX(column, row), HexY(column, row), 36, 30, (place % 6) * 36, (place / 6) * 30);
}

void MapDraw::DrawLinear2D(Canvas& dc, int column, int row)
{
    // Water hexes skip trails, since DrawGround draws their fords; pikes come last and lie over
    // the rest.
    if (GetMap().Terrain(column, row) != TerrainWater)
        DrawLinear(dc, Sheet2DTrails, column, row, HexsideTrail, HexsideRoad);
    DrawLinear(dc, Sheet2DRoads, column, row, HexsideRoad, HexsidePike);
    DrawLinear(dc, Sheet2DRail, column, row, HexsideRail, -1);
    DrawLinear(dc, Sheet2DPikes, column, row, HexsidePike, -1);
}

void MapDraw::DrawEdge(Canvas& dc, int cx, int cy, EdgePieceId id)
{
    const EdgePiece& piece = kEdgePieces[id];
    // The piece offsets are at full resolution and scaled by ZoomScale; DrawSprite scales the
    // source.
    DrawSprite(dc, Sheet2DEdges, cx + ZoomScale(piece.dx), cy + ZoomScale(piece.dy), piece.source.width(),
               piece.source.height(), piece.source.x(), piece.source.y());
}

void MapDraw::DrawShores(Canvas& dc, int column, int row)
{
    const Map& map = GetMap();
    auto land = [&](Direction d) {
        HexCoor n;
        return map.Adjacent(d, column, row, n) && map.Terrain(n.column, n.row) != TerrainWater;
    };
    // A side counts as land only where the neighbour is on the map and not water, so no shore is
    // drawn toward the map's edge.
    const bool up = land(Direction::Up), up_right = land(Direction::UpRight),
               down_right = land(Direction::DownRight);
    const bool down = land(Direction::Down), down_left = land(Direction::DownLeft),
               up_left = land(Direction::UpLeft);
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    auto edge = [&](EdgePieceId id) { DrawEdge(dc, cx, cy, id); };

    // Pieces are chosen from pairs of neighbouring sides, so two land sides meeting at a corner
    // share one joined piece instead of two ends.
    if (up) {
        edge(up_right ? EdgeUpWithUpRight : EdgeUpRightEnd);
        edge(up_left ? EdgeUpWithUpLeft : EdgeUpLeftEnd);
    } else {
        if (up_right)
            edge(EdgeUpRightTop);
        if (up_left)
            edge(EdgeUpLeftTop);
    }
    if (down_left)
        edge(up_left ? EdgeWestCorner : EdgeDownLeftTop);
    else if (up_left)
        edge(EdgeUpLeftBottom);
    // right_corner takes the down-right land flag in both branches.
    bool right_corner;
    if (down) {
        edge(down_left ? EdgeDownWithDownLeft : EdgeDownLeftEnd);
        if (down_right)
            edge(EdgeDownWithDownRight);
        else
            edge(EdgeDownRightEnd);
        right_corner = down_right;
    } else {
        if (down_left)
            edge(EdgeDownLeftBottom);
        if (down_right)
            edge(EdgeDownRightBottom);
        right_corner = down_right;
    }
    if (right_corner)
        edge(up_right ? EdgeEastCorner : EdgeDownRightTop);
    else if (up_right)
        edge(EdgeUpRightBottom);
}

void MapDraw::DrawBridge(Canvas& dc, int column, int row, bool intact, Direction direction)
{
    // Opposite sides share a bridge cell, through the index mod 3.
    const int i = DirectionIndex(direction) % 3;
    const int cx = HexX(column, row);
    const int cy = HexY(column, row);
    if (Is3D())
        DrawSprite(dc, Sheet3DBridge, cx, cy, 136, 78, i * 136, intact ? 0 : 78);
    else
        DrawSprite(dc, Sheet2DFeatures, cx, cy, 36, 30, (intact ? i : i + 3) * 36, Features::kBridges * 30);
}

void MapDraw::DrawTrench2D(Canvas& dc, int column, int row, int value)
{
    const int i = TrenchPlace2D(value);
    // Trench cells are laid out six to a row.
    DrawSprite(dc, Sheet2DTrench, HexX(column, row), HexY(column, row), 38, 31, (i % 6) * 38, (i / 6) * 31);
}

void MapDraw::DrawTrench3D(Canvas& dc, int column, int row, int value)
{
    const int i = TrenchPlace3D(value);
    DrawSprite(dc, Sheet3DTrench, HexX(column, row), HexY(column, row), 124, 65, (i % 6) * 124, (i / 6) * 65);
}

void MapDraw::DrawMapSymbols(Canvas& dc, const QRect& rect)
{
    const int w = rect.width();
    const int h = rect.height();
    // Symbols are drawn only when their position lies within the rectangle widened by its own
    // width and height on each side: for (100, 100, 50, 40) that is x 50..200 and y 60..180.
    const int left = rect.x() - w;
    const int right = rect.x() + 2 * w;
    const int top = rect.y() - h;
    const int bottom = rect.y() + 2 * h;
    ListIterator<MapLabel> labels(GetMap().Labels());
    while (auto* node = labels.Next()) {
        const MapLabel& label = node->data;
        // A symbol number past the row's six cells has no picture.
        if (label.colour < 3 || label.colour - 3 >= Features::kSymbolCount)
            continue;
        // Label colours from 3 up name symbols; colour 3 is the first cell of the symbol row.
        int x = LabelX(label.position.x);
        int y = LabelY(label.position.x, label.position.y);
        if (x < left || x > right || y < top || y > bottom)
            continue;
        if (Is3D())
            DrawSprite(dc, Sheet3DFeatures, x, y, Features3D::kWidth, Features3D::kHeight,
                       (label.colour - 3) * Features3D::kWidth, Features3D::kSymbols * Features3D::kHeight);
        else
            DrawSprite(dc, Sheet2DFeatures, x, y, 36, 30, (label.colour - 3) * 36, Features::kSymbols * 30);
    }
}

void MapDraw::DrawOutlinesAndContours(Canvas& dc, const HexRange& range)
{
    if (m_outlines) {
        // Outlines draw each hex's whole line. Contours draw only the segments whose flag is set,
        // and the bottom side only when it is a contour too.
        QPen pen(Is3D() ? QColor(64, 64, 64) : QColor(99, 99, 99), 1);
        for (int c = range.column; c < range.column + range.columns; ++c)
            for (int r = range.row; r < range.row + range.rows; ++r) {
                HexOutlineLine line = HexOutline(c, r);
                dc.Polyline(line.points.data(), line.count, pen);
                BottomSideLine bottom = BottomSide(c, r);
                if (bottom.draw) {
                    QPoint points[2] = {bottom.from, bottom.to};
                    dc.Polyline(points, 2, pen);
                }
            }
    }
    if (m_contours) {
        QPen pen(kContourColours[m_contour_colour], m_contour_width);
        for (int c = range.column; c < range.column + range.columns; ++c)
            for (int r = range.row; r < range.row + range.rows; ++r) {
                HexOutlineLine line = HexOutline(c, r);
                for (int i = 0; i + 1 < line.count; ++i)
                    if (line.flags[std::size_t(i)])
                        dc.Polyline(&line.points[std::size_t(i)], 2, pen);
                BottomSideLine bottom = BottomSide(c, r);
                if (bottom.draw && bottom.contour) {
                    QPoint points[2] = {bottom.from, bottom.to};
                    dc.Polyline(points, 2, pen);
                }
            }
    }
}

void MapDraw::HighlightClip(Canvas& dc, int column, int row)
{
    const int x = HexX(column, row);
    const int y = HexY(column, row);
    // The clip spans two pitches each way around the centre. In 3D the front prisms of higher
    // hexes are cut out, so the highlight does not paint over them.
    QRegion region(x - ColumnPitch(), y - RowPitch(), 2 * ColumnPitch(), 2 * RowPitch());
    if (Is3D())
        region -= FrontPrisms(column, row);
    dc.PushClip(region);
}

void MapDraw::UnitClip(Canvas& dc, int column, int row)
{
    const int x = HexX(column, row);
    const int y = HexY(column, row);
    // The unit clip is narrower than the highlight clip by HalfTopEdge on each side.
    const int inner = ColumnPitch() - HalfTopEdge();
    QRegion region(x - inner, y - RowPitch(), 2 * inner, 2 * RowPitch());
    if (Is3D())
        region -= FrontPrisms(column, row);
    dc.PushClip(region);
}

QRegion MapDraw::FrontPrisms(int column, int row) const
{
    // Regions are made in map pixels, the painter's coordinates, so that the window at
    // any scroll position and a snapshot cut alike.
    QRegion prisms;
    const Map& map = GetMap();
    const int level = map.Level(column, row);
    // Only the three lower neighbours stand in front; one at the same level or lower hides
    // nothing.
    for (Direction d : {Direction::DownLeft, Direction::Down, Direction::DownRight}) {
        HexCoor n;
        if (!map.Adjacent(d, column, row, n) || map.Level(n.column, n.row) <= level)
            continue;
        std::array<QPoint, 9> prism = HexPrism(n.column, n.row);
        // Each prism outline is filled odd-even and united into one region.
        prisms += QRegion(QPolygon(QList<QPoint>(prism.begin(), prism.end())), Qt::OddEvenFill);
    }
    return prisms;
}

bool MapDraw::TileCovers(int column, int row, int px, int py) const
{
    const ZoomMetrics& m = Metrics();
    // The pixel's middle from the hex centre, as the art measures its tiles.
    const double x = std::abs(px + 0.5 - HexX(column, row));
    const double y = py + 0.5 - HexY(column, row);
    const double s = m.half_top_edge, e = m.column_pitch - m.half_top_edge, h = m.half_row_pitch;
    if (x > e)
        return false;
    // The hexagon's upper and lower sides lie `edge` above and below the centre.
    const double edge = x <= s ? h : h * (e - x) / (e - s);
    // In 3D the wall below the top counts as covered too.
    const double wall = Is3D() ? ZoomScale(Ground3D::kWall) : 0;
    return y >= -edge && y <= edge + wall;
}

HexCoor MapDraw::HexDrawnAt(int px, int py) const
{
    const Map& map = GetMap();
    // A hexagon reaches less than a column pitch past its column's band, and
    // elevation moves hexes only up and down: three columns, every row.
    const int near = (px - HalfColumnPitch()) / ColumnPitch();
    const int first = std::max(0, near - 1);
    const int last = std::min(map.Width() - 1, near + 1);
    HexCoor drawn(-1, -1);
    std::int64_t drawn_order = -1;
    for (int c = first; c <= last; ++c)
        for (int r = 0; r < map.Height(); ++r) {
            if (!TileCovers(c, r, px, py))
                continue;
            // The place in the drawing order: in 2D column by column and down each
            // column, in 3D the painter's walk (rows, odd columns before even ones).
            const std::int64_t order = Is3D() ? (std::int64_t(r) * 2 + (c % 2 == 0 ? 1 : 0)) * map.Width() + c
                                              : std::int64_t(c) * map.Height() + r;
            // The hex drawn last wins: in 2D the later column or lower row, in 3D the later place
            // in the walk.
            if (order > drawn_order) {
                drawn_order = order;
                drawn = HexCoor(c, r);
            }
        }
    // When no tile covers the pixel, as off the map or in a gap, the plain geometric hex is
    // returned.
    return drawn_order >= 0 ? drawn : PixelToHex(px, py);
}

void MapDraw::DrawHandDrawnMap(Canvas& dc, const QRect& rect)
{
    if (!Is3D())
        return;
    // Zoom 3 takes the reduced copy and the other 3D zooms the full picture, which sits at map
    // pixel (0, 0).
    const QImage& picture = Zoom() == 3 ? m_hand_drawn_small : m_hand_drawn_full;
    const QRect inside = rect.intersected(picture.rect());
    if (!inside.isEmpty())
        dc.Picture(Zoom() == 3 ? "handdrawn50" : "handdrawn100", picture, inside, inside.topLeft());
    // Black where the picture does not reach.
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const QColor black(0, 0, 0);
    const int pw = picture.width(), ph = picture.height();
    // Four bands black out the parts outside the picture. Above and below span the full width, and
    // left and right cover only the picture's rows, so the bands do not overlap.
    if (rect.y() < 0)
        dc.Fill(rect.x(), rect.y(), right, std::min(0, bottom), black);
    if (bottom > ph)
        dc.Fill(rect.x(), std::max(ph, rect.y()), right, bottom, black);
    if (rect.x() < 0)
        dc.Fill(rect.x(), std::max(0, rect.y()), std::min(0, right), std::min(ph, bottom), black);
    if (right > pw)
        dc.Fill(std::max(pw, rect.x()), std::max(0, rect.y()), right, std::min(ph, bottom), black);
    // Outlines and contours are still drawn over the picture.
    HexRange range = VisibleHexes(rect.x(), rect.y(), rect.width(), rect.height());
    DrawOutlinesAndContours(dc, range);
}
