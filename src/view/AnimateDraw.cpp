/*
 * Plays the combat animations into the map view's back buffer. The firing, explosion and melee
 * entry points each pick a sheet, a strip row and a cell centred on a map point, then hand them to
 * Play. Play converts the cell to device pixels and gets a sheet scaled to the buffer's pixel
 * ratio from SheetAtRatio, which keeps the last scaled copy in m_scaled. It then steps the sprite
 * strip, repainting the viewport synchronously and waiting after each frame through the hook or a
 * sleep. m_played records the last animation for inspection.
 */
#include "view/AnimateDraw.h"

#include "model/Misc.h"
#include "platform/Bitmap.h"
#include "platform/Xc.h"

#include <QPainter>

#include <chrono>
#include <thread>

namespace
{
// One cell of each strip at 100 %; the 50 % strips halve it.
constexpr QSize kFiringCell(60, 56);
constexpr QSize kExplosionCell(63, 64);
// Play steps the strip kFrames + 1 times, from 0 to kFrames inclusive.
constexpr int kFrames = 12;
// Guns take one of explosion rows 0 to 4, and other items take row 5.
constexpr int kGunRows = 5;
constexpr int kSmallArmsRow = 5;

// Halving is integer division, e.g. 63x64 gives 31x32.
QSize CellAt(QSize full, bool half)
{
    return half ? QSize(full.width() / 2, full.height() / 2) : full;
}

// For p = (100, 100) and size 60x56 this gives QRect(70, 72, 60, 56).
QRect CentredOn(QPoint p, QSize size)
{
    return QRect(p.x() - size.width() / 2, p.y() - size.height() / 2, size.width(), size.height());
}

// An invalid facing falls back to index 0, the first offset row and first strip row.
int FacingIndex(Direction facing)
{
    return facing.IsValid() ? DirectionIndex(facing) : 0;
}
} // namespace

AnimateDraw::AnimateDraw(const BattleEngine& engine, QWidget* parent)
    : ZoomDraw(engine, parent), m_strip(std::make_unique<SpriteStrip>(128, 128))
{
}

AnimateDraw::~AnimateDraw() = default;

int AnimateDraw::FrameWait(int side)
{
    return Delay(side) < 1024 ? 0 : 80;
}

RandomSC& AnimateDraw::ExplosionRandom()
{
    // A function-local static, so one generator is shared by every view and built on first call.
    static RandomSC random;
    return random;
}

QPoint AnimateDraw::FiringOffset(Direction facing, int kind, bool half)
{
    // Infantry, then every other kind.
    static constexpr QPoint kOffsets[6][2] = {
        {QPoint(0, -42), QPoint(0, -56)},   {QPoint(20, -14), QPoint(40, -28)}, {QPoint(20, 8), QPoint(40, 16)},
        {QPoint(0, 14), QPoint(0, 28)},     {QPoint(-20, 8), QPoint(-40, 16)},  {QPoint(-20, -14), QPoint(-40, -28)},
    };
    // A kind of 0 or below picks the first column, any positive kind the second. For example,
    // facing index 1 with kind 2 gives (40, -28), or (20, -14) at half size.
    const QPoint offset = kOffsets[FacingIndex(facing)][kind > 0 ? 1 : 0];
    return half ? offset / 2 : offset;
}

void AnimateDraw::Wait(int ms)
{
    // A set hook replaces the sleep entirely, even for 0 ms.
    if (m_wait) {
        m_wait(ms);
        return;
    }
    if (ms > 0)
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

void AnimateDraw::AnimateFiring(const Item* item, Direction facing, int column, int row)
{
    XcShowUncovered();
    // A null item counts as side 0.
    const int side = item != nullptr ? item->Side() : 0;
    // 2D only pauses, e.g. 16 × 80 = 1280 ms when the side's delay is 1024 or more.
    if (!Is3D()) {
        for (int i = 0; i < 16; ++i)
            Wait(FrameWait(side));
        return;
    }
    const SheetRef sheet = FiringSheet();
    // Without a usable sheet nothing is drawn and, unlike 2D, there is no pause.
    if (sheet.bitmap == nullptr || sheet.bitmap->IsEmpty())
        return;
    RedrawHex(column, row);
    // Zoom 3 uses the half-size cells and offsets.
    const bool half = Zoom() == 3;
    const int index = FacingIndex(facing);
    QPoint p = facing.IsValid() ? UnitSpots(column, row)[std::size_t(index)] : HexCentre(column, row);
    p += FiringOffset(facing, item != nullptr ? item->Kind() : 0, half);
    // Guns use rows 6 to 11 and others 0 to 5. A gun at facing index 2 gets row 8, which is source
    // y 448 at full size or 224 at half.
    const int strip_row = index + (item != nullptr && item->IsGun() ? 6 : 0);
    const QSize cell = CellAt(kFiringCell, half);
    Play(sheet, QPoint(0, strip_row * cell.height()), CentredOn(p, cell), side);
}

void AnimateDraw::AnimateExplosion(const Item* item, int side, int column, int row)
{
    XcShowUncovered();
    const SheetRef sheet = ExplosionSheet();
    if (sheet.bitmap == nullptr || sheet.bitmap->IsEmpty())
        return;
    const bool half = Zoom() == 3;
    // The target place comes from the engine's fire record, not from a parameter.
    const Direction place = Engine().fireAtPlace;
    const QPoint p = place.IsValid() ? UnitSpots(column, row)[std::size_t(DirectionIndex(place))]
                                     : HexCentre(column, row);
    int strip_row = kSmallArmsRow;
    if (item == nullptr || item->IsGun())
        strip_row = int(ExplosionRandom().Fraction() * kGunRows);
    const QSize cell = CellAt(kExplosionCell, half);
    Play(sheet, QPoint(0, strip_row * cell.height()), CentredOn(p, cell), side);
}

void AnimateDraw::AnimateMelee(int side, int column, int row)
{
    XcShowUncovered();
    const SheetRef sheet = ExplosionSheet();
    if (sheet.bitmap == nullptr || sheet.bitmap->IsEmpty())
        return;
    const QSize cell = CellAt(kExplosionCell, Zoom() == 3);
    Play(sheet, QPoint(0, kSmallArmsRow * cell.height()), CentredOn(HexCentre(column, row), cell), side);
}

// The strip draws in the buffer's own pixels, so that it can keep and put back
// exactly the pixels under a frame. On a screen of a higher pixel ratio the cell
// covers that many more pixels: the sheet is scaled once, cell for cell, so that
// a frame has the cell's size and place whatever the ratio.
const XCBitmap* AnimateDraw::SheetAtRatio(const XCBitmap* sheet, int cell_width, int device_width)
{
    // At equal widths the sheet itself is returned and nothing is copied.
    if (device_width == cell_width)
        return sheet;
    const QSize size(sheet->Width(), sheet->Height());
    // The sheet is rebuilt when the pointer, the sheet's size or either width differs. The size
    // check catches another sheet at the same address.
    if (m_scaled.from != sheet || m_scaled.from_size != size || m_scaled.cell_width != cell_width ||
        m_scaled.device_width != device_width) {
        m_scaled.bitmap = std::make_unique<XCBitmap>(*sheet, device_width, cell_width);
        m_scaled.from = sheet;
        m_scaled.from_size = size;
        m_scaled.cell_width = cell_width;
        m_scaled.device_width = device_width;
    }
    return m_scaled.bitmap.get();
}

// Each frame goes into the back buffer and is shown with a synchronous repaint: no
// event is handled while an animation runs.
void AnimateDraw::Play(const SheetRef& sheet, QPoint first, const QRect& destination, int side)
{
    // Recorded before the buffer check, so a null buffer still leaves a record with 0 steps.
    m_played = {sheet.name, first, destination, 0};
    QImage& buffer = MutableBackBuffer();
    if (buffer.isNull())
        return;
    const qreal ratio = buffer.devicePixelRatio();
    const QRect client = destination.translated(-ScrollPixelX(), -ScrollPixelY());
    // The cell in device pixels: its width rounded, its height in the same proportion.
    const int width = qRound(destination.width() * ratio);
    // At ratio 2 a 63x64 cell becomes 126 wide and 64 × 126 / 63 = 128 high.
    const int height = destination.width() > 0 ? destination.height() * width / destination.width() : 0;
    const QRect pixels(QPoint(qRound(client.x() * ratio), qRound(client.y() * ratio)), QSize(width, height));
    const XCBitmap* cells = SheetAtRatio(sheet.bitmap, destination.width(), width);
    // The source point scales by the same factor, e.g. (0, 320) becomes (0, 640) at ratio 2.
    const QPoint from = destination.width() > 0 ? first * width / destination.width() : first;
    const int wait = FrameWait(side);
    // The ratio is 1 while painting so the strip works in raw buffer pixels. The scoped painter
    // ends before the ratio is restored.
    auto paint = [&](auto&& action) {
        buffer.setDevicePixelRatio(1);
        {
            QPainter painter(&buffer);
            action(painter);
        }
        buffer.setDevicePixelRatio(ratio);
    };
    paint([&](QPainter& painter) {
        m_strip->Begin(&painter, XCRect::FromQRect(pixels), cells, from, kFrames);
    });
    for (int step = 0; step <= kFrames; ++step) {
        paint([&](QPainter& painter) { m_strip->Step(&painter); });
        ++m_played.steps;
        // The repaint is in viewport coordinates, grown by one pixel on each side.
        viewport()->repaint(client.adjusted(-1, -1, 1, 1));
        Wait(wait);
    }
}
