/*
 * Looks up where a counter's art lies in the unit symbol sheets: the file table, which 2D cells
 * mean something at each scale, the 2D cell for a stack's top counter, and, for the 3D sheets, the
 * sheet kind, frame, plate kind and frame, plate offset and casualty cell. Each lookup depends
 * only on a counter's type, kind, side, flags, facing and picture, or on plain numbers. Kind and
 * Frame go together, as do BaseKind and BaseFrame: the kind picks the sheet and frame size that
 * the frame position is computed in. The only shared state is the two relaxed atomic display
 * switches.
 */
#include "view/UnitSymbols.h"

#include "model/Counter.h"

#include <algorithm>
#include <atomic>

// Built once, on the first call, as a function-local static; callers index it by the UnitSheet
// places, so the order must stay in step with them.
const std::array<const char*, kUnitSheetFiles>& UnitSheetFiles()
{
    static const std::array<const char*, kUnitSheetFiles> files = {
        "2DSymbols25.bmp",  "2DSymbols50.bmp",  "2DSymbols100.bmp", "2DSymbols25a.bmp", "2DSymbols50a.bmp",
        "2DSymbols100a.bmp", "3DSymbols100.bmp", "3DSymbols50.bmp",  "3DUnits100a.bmp",  "3DUnits50a.bmp",
        "3DUnits100b.bmp",  "3DUnits50b.bmp",   "3DUnits100c.bmp",  "3DUnits50c.bmp",   "3DUnits100d.bmp",
        "3DUnits50d.bmp",   "3DUnits100e.bmp",  "3DUnits50e.bmp",   "3DUnits100f.bmp",  "3DUnits50f.bmp",
        "3DUnits100g.bmp",  "3DUnits50g.bmp",   "3DBases100a.bmp",  "3DBases50a.bmp",   "3DBases100b.bmp",
        "3DBases50b.bmp",   "3DBases100c.bmp",  "3DBases50c.bmp",   "3DBases100d.bmp",  "3DBases50d.bmp",
        "3DBases100e.bmp",  "3DBases50e.bmp",   "3DBases100f.bmp",  "3DBases50f.bmp",   "3DExplosion100.bmp",
        "3DExplosion50.bmp", "3DFiring100.bmp", "3DFiring50.bmp"};
    return files;
}

// Each test accepts a range of cells, and all but two tests hold at every scale. For example, cell
// 85 is named at scale 0 (a small trench) and at scale 1 (the first skirmisher facing), but not at
// scale 2, where no range covers it.
bool SymbolCellNamed(int cell, int scale)
{
    using namespace SymbolCell;
    // kTrail through kSupply + 1 spans cells 3 - 21 in one range: trail, sight blocked,
    // objectives, bases, unknown and both supply cells.
    if (cell == kTarget || (cell >= kTrail && cell <= kSupply + 1) || cell == kCompass)
        return true;
    // Cells 24 - 59: all six formation rows, each holding six facings.
    if (cell >= kInfantryLine && cell < kGunsLimbered + 6)
        return true;
    if (cell == kWagons || cell == kRoutedUnit || cell == kGunboat || cell == kLeader || cell == kLeader + 1)
        return true;
    if (cell >= kAbatisSmall && cell < kAbatisSmall + 6)
        return true;
    // Cell 84 is accepted here at every scale, which is why the small-trench test below starts
    // above it.
    if (cell == kFiredMark || (cell >= kControlState && cell < kControlState + 4))
        return true;
    // The 50 % sheet holds the hex panel's cells too: the disrupted mark and the
    // line, column and skirmisher symbols by facing (72 - 77 are the line there).
    if (scale == 1 && (cell == kDisruptedMark || (cell >= kPanelColumn && cell < kPanelColumn + 6) ||
                       (cell >= kPanelSkirmishers && cell < kPanelSkirmishers + 6)))
        return true;
    if (scale == 0 && cell > kTrenchSmall && cell < kTrenchSmall + 6)
        return true;
    // These three rows are accepted at any scale.
    return (cell >= kBreastworks && cell < kBreastworks + 6) || (cell >= kAbatis && cell < kAbatis + 6) ||
           (cell >= kTrench && cell < kTrench + 6);
}

// The item type is tested before the routed flag, so a leader, wagon or gunboat keeps its own cell
// even when routed. Example: cavalry in column facing index 2 gives kCavalryMounted + 2 = 44; the
// same counter routed gives 62.
int UnitSymbolCell(const Counter& counter)
{
    using namespace SymbolCell;
    switch (CounterType(counter)) {
    case kLeaderItem:
        return CounterSide(counter) == 1 ? kLeader + 1 : kLeader;
    case kSupplyItem:
        return kWagons;
    case kGunboatItem:
        return kGunboat;
    default:
        break;
    }
    if (counter.HasFlags(::kRouted))
        return kRoutedUnit;
    const int facing = DirectionIndex(counter.facing);
    // Any index outside 0 - 5 is taken as 0, so the result stays inside the formation row.
    const int d = facing >= 0 && facing < 6 ? facing : 0;
    const bool column = counter.HasFlags(kColumn);
    switch (CounterKind(counter)) {
    case kGuns:
    case kHorseGuns:
        return (column ? kGunsLimbered : kGunsUnlimbered) + d;
    case kCavalry:
        return (column ? kCavalryMounted : kCavalryDismounted) + d;
    default:
        return (column ? kInfantryColumn : kInfantryLine) + d;
    }
}

namespace Sprite3D
{
namespace
{
// Full-size width and height of one frame for each sprite kind 0 - 6; Size halves them for the 50
// % sheets.
constexpr QSize kSizes[kKinds] = {{102, 96}, {74, 54}, {66, 66}, {120, 86}, {50, 56}, {20, 44}, {104, 112}};
// Kind 2 packs 12 frames a row, so the line and column facings of one picture share a row (see
// Frame).
constexpr int kFramesARow[kKinds] = {6, 6, 12, 6, 6, 6, 6};
constexpr QSize kBaseSizes[kBaseKinds] = {{84, 60}, {96, 48}, {86, 44}, {102, 50}, {92, 40}, {40, 20}};

// Integer division truncates: 74 x 54 halves to 37 x 27, and an odd width of 101 would give 50.
QSize Halved(QSize size, bool half)
{
    return half ? QSize(size.width() / 2, size.height() / 2) : size;
}

int FacingIndex(const Counter& counter)
{
    const int d = DirectionIndex(counter.facing);
    // Only indices of 6 and above are mapped to 0 here.
    return d < 6 ? d : 0;
}

bool IsGunCounter(const Counter& counter)
{
    return CounterType(counter) == kUnitItem && (CounterKind(counter) == kGuns || CounterKind(counter) == kHorseGuns);
}

bool IsDisabledGun(const Counter& counter)
{
    return IsGunCounter(counter) && counter.HasFlags(kSpiked | kUncrewed);
}
} // namespace

QSize Size(int kind, bool half)
{
    return kind >= 0 && kind < kKinds ? Halved(kSizes[kind], half) : QSize();
}

int FramesARow(int kind)
{
    // An unknown kind yields 1 rather than 0, so the modulo and division in FramePosition never
    // divide by zero.
    return kind >= 0 && kind < kKinds ? kFramesARow[kind] : 1;
}

QSize BaseSize(int kind, bool half)
{
    return kind >= 0 && kind < kBaseKinds ? Halved(kBaseSizes[kind], half) : QSize();
}

// Frames run left to right, then down. Example: kind 2 at full size, frame 19: with 12 frames a
// row that is column 7, row 1, so the source point is (462, 66).
QPoint FramePosition(int kind, int frame, bool half)
{
    const QSize size = Size(kind, half);
    const int n = FramesARow(kind);
    return QPoint(size.width() * (frame % n), size.height() * (frame / n));
}

// Plates have six frames a row. Example: kind 0 at full size, frame 27 lies at column 3, row 4, so
// the source point is (252, 240).
QPoint BaseFramePosition(int kind, int frame, bool half)
{
    const QSize size = BaseSize(kind, half);
    return QPoint(size.width() * (frame % kBaseFramesARow), size.height() * (frame / kBaseFramesARow));
}

// Types other than leader, supply, gunboat and unit fall to kind 0, as do units of any other kind.
int Kind(const Counter& counter)
{
    const bool column = counter.HasFlags(kColumn);
    switch (CounterType(counter)) {
    case kLeaderItem:
        return column ? 4 : 5;
    case kSupplyItem:
        return 3;
    case kGunboatItem:
        return 6;
    case kUnitItem:
        break;
    default:
        return 0;
    }
    switch (CounterKind(counter)) {
    case kInfantry:
        return 2;
    case kGuns:
    case kHorseGuns:
        // A disabled gun's row lies on sheet a, limbered or not.
        return column && !IsDisabledGun(counter) ? 3 : 0;
    case kCavalry:
        return column ? 1 : 2;
    default:
        return 0;
    }
}

// The picture is clamped to 0 - 23 before indexing, so any int is accepted. Example: picture 6
// gives row 5; picture 30 clamps to 23 and gives row 21.
int DisabledGunRow(int picture)
{
    static constexpr int kRowOf[24] = {0, 0, 0, 0, 0, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13, 17, 17, 17, 17, 21, 21, 21};
    return kRowOf[std::clamp(picture, 0, 23)];
}

// Each result is the facing index plus six times a row offset within the sheet that Kind chooses.
// A counter without an item uses picture 0.
int Frame(const Counter& counter, int last_row)
{
    const int d = FacingIndex(counter);
    const int side = CounterSide(counter);
    const int p = counter.item != nullptr ? counter.item->Picture() : 0;
    const bool column = counter.HasFlags(kColumn);
    switch (CounterType(counter)) {
    case kLeaderItem:
        return d + 6 * side;
    case kSupplyItem:
        // Wagons take the third row of sheet d, after the two limbered-gun rows.
        return d + 12;
    case kGunboatItem:
        return d + 6 * p;
    case kUnitItem:
        break;
    default:
        return d;
    }
    switch (CounterKind(counter)) {
    case kInfantry:
        if (counter.HasFlags(kRouted))
            return d + 6 * (side + 2 * last_row);
        // Example: picture 1 in column, facing 3, gives 3 + 12 + 6 = 21, which is column 9 of row
        // 1.
        return d + 12 * p + (column ? 6 : 0);
    case kGuns:
    case kHorseGuns:
        if (IsDisabledGun(counter))
            return d + 6 * DisabledGunRow(p);
        // Limbered guns use one row per side on sheet d; unlimbered ones use one row per picture
        // on sheet a.
        return column ? d + 6 * side : d + 6 * p;
    case kCavalry:
        return column ? d + 6 * p : d + 12 * p;
    default:
        return d;
    }
}

int BaseKind(const Counter& counter)
{
    const bool column = counter.HasFlags(kColumn);
    switch (CounterType(counter)) {
    case kLeaderItem:
        return column ? 4 : 5;
    case kSupplyItem:
        return 1;
    case kGunboatItem:
        // No plate: DrawBase returns when the kind is negative.
        return -1;
    case kUnitItem:
        break;
    default:
        return 0;
    }
    switch (CounterKind(counter)) {
    case kInfantry:
        return counter.HasFlags(kRouted) ? 0 : column ? 3 : 2;
    case kGuns:
    case kHorseGuns:
        return column ? 1 : 0;
    case kCavalry:
        return column ? 0 : 2;
    default:
        return 0;
    }
}

// Facings i and i + 3 share a plate frame, because the index is taken mod 3. With units and bases
// both shown, the frame group is side + 2 x selected + 4 x highlighted, each group three frames
// wide. Example: side 1, selected, highlighted, facing 4 gives 1 + 3 x (1 + 2 + 4) = 22.
int BaseFrame(const Counter& counter, bool units_and_bases, bool highlighted, bool selected)
{
    const int d = FacingIndex(counter) % 3;
    const int h = highlighted ? 1 : 0;
    if (!units_and_bases)
        return d + 3 * (9 - h);
    // A negative side counts as side 0.
    return d + 3 * (std::max(CounterSide(counter), 0) + 2 * (selected ? 1 : 0) + 4 * h);
}

// DrawBase subtracts these values from the corner of the centred rectangle, so a y of -12 moves
// the plate 12 pixels down from being centred on its spot.
QPoint BaseOffset(const Counter& counter)
{
    const Direction f = counter.facing;
    const bool slanted = f == Direction::DownLeft || f == Direction::UpRight;
    const bool column = counter.HasFlags(kColumn);
    const int type = CounterType(counter);
    if (type == kLeaderItem)
        return QPoint(slanted ? -6 : 0, -12);
    if (type != kUnitItem)
        return QPoint(0, -12);
    switch (CounterKind(counter)) {
    case kInfantry:
        return QPoint(0, column && !counter.HasFlags(kRouted) ? -14 : -12);
    case kGuns:
    case kHorseGuns:
        if (column)
            return QPoint(f == Direction::DownLeft ? 4 : f == Direction::UpRight ? -4 : 0, -12);
        return QPoint(slanted ? -6 : 0, -8);
    case kCavalry:
        return QPoint(column && slanted ? -6 : 0, -12);
    default:
        return QPoint(0, -12);
    }
}

// n is the casualties in blocks of 25, rounded up, and m is those blocks in groups of eight,
// rounded up. So 1 - 200 casualties give a light cell, 201 - 400 a medium one, and more a heavy
// one. Example: 201 gives n = 9, m = 2, a medium cell. Zero or fewer casualties give -1.
int CasualtyCell(int casualties, int side, int variant)
{
    const int n = (casualties + 24) / 25;
    if (n < 1)
        return -1;
    const int m = (n + 7) / 8;
    const bool second = side != 0;
    if (m == 1)
        return (second ? SymbolCell3D::kLightSide1 : SymbolCell3D::kLightSide0) + variant % 5;
    if (m == 2)
        return (second ? SymbolCell3D::kMediumSide1 : SymbolCell3D::kMediumSide0) + variant % 2;
    return second ? SymbolCell3D::kHeavySide1 : SymbolCell3D::kHeavySide0;
}
} // namespace Sprite3D

namespace
{
// Relaxed order is enough because each flag is read and written on its own, with no other data
// published through it.
std::atomic<bool> alternative_symbols{false};
std::atomic<bool> alternative_highlight{false};
} // namespace

bool AlternativeUnitSymbols()
{
    return alternative_symbols.load(std::memory_order_relaxed);
}

void SetAlternativeUnitSymbolsFlag(bool on)
{
    alternative_symbols.store(on, std::memory_order_relaxed);
}

bool AlternativeHighlightColor()
{
    return alternative_highlight.load(std::memory_order_relaxed);
}

void SetAlternativeHighlightColorFlag(bool on)
{
    alternative_highlight.store(on, std::memory_order_relaxed);
}

namespace SideColour
{
// Side 1 takes the grey; every other value, 0 included, takes the blue.
QColor Base(int side)
{
    // Union blue; Confederate grey, light enough to stand far from the blue.
    return side == 1 ? QColor(170, 170, 164) : QColor(44, 76, 160);
}
} // namespace SideColour
