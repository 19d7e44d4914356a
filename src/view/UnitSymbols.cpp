#include "view/UnitSymbols.h"

#include "model/Counter.h"

#include <atomic>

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

bool SymbolCellNamed(int cell, int scale)
{
    using namespace SymbolCell;
    if (cell == kUnitsHidden || cell == kTarget || (cell >= kTrail && cell <= kSupply + 1) || cell == kCompass)
        return true;
    if (cell >= kInfantryLine && cell < kGunsLimbered + 6)
        return true;
    if (cell == kWagons || cell == kRoutedUnit || cell == kGunboat || cell == kLeader || cell == kLeader + 1)
        return true;
    if (cell >= kAbatisSmall && cell < kAbatisSmall + 6)
        return true;
    if (cell == kFiredMark)
        return true;
    if (scale == 0 && cell > kTrenchSmall && cell < kTrenchSmall + 6)
        return true;
    return (cell >= kBreastworks && cell < kBreastworks + 6) || (cell >= kAbatis && cell < kAbatis + 6) ||
           (cell >= kTrench && cell < kTrench + 6);
}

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

namespace
{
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
QColor Base(int side)
{
    // Union blue; Confederate grey, light enough to stand far from the blue.
    return side == 1 ? QColor(170, 170, 164) : QColor(44, 76, 160);
}
} // namespace SideColour
