#pragma once

#include <QColor>

#include <array>

class Counter;

// The unit symbol sheets (docs/formats.md, "Unit symbol sheets"): the file table the
// view loads, the cells of the 2D sheets and the cell chooser for a counter, shared
// by the view, the panels and the art generator.

// The 38 files in the order the view loads them: the three 2D sheets, the three
// alternative 2D sheets, the two 3D symbol sheets, the unit sprite sheets a to g
// (100 % before 50 % each), the base sheets a to f, the explosion and the firing
// strips. Names without the "Map\" folder.
constexpr int kUnitSheetFiles = 38;
const std::array<const char*, kUnitSheetFiles>& UnitSheetFiles();
// Places in that table.
namespace UnitSheet
{
constexpr int k2D = 0;            // + scale 0, 1, 2 (zooms 0, 1, 2)
constexpr int k2DAlternative = 3; // + scale
constexpr int k3DSymbols100 = 6, k3DSymbols50 = 7;
constexpr int kUnits = 8;  // + 2 x letter (a .. g) + (0 for 100 %, 1 for 50 %)
constexpr int kBases = 22; // + 2 x letter (a .. f) + (0 for 100 %, 1 for 50 %)
constexpr int kExplosion100 = 34, kExplosion50 = 35, kFiring100 = 36, kFiring50 = 37;
} // namespace UnitSheet

// The 2D sheets: 12 cells a row, 11 rows; cells of 32 pixels in the 25 and 50 %
// files, 64 in the 100 % file.
constexpr int kSymbolColumns = 12;
constexpr int kSymbolRows = 11;
constexpr int SymbolCellSize(int scale)
{
    return scale == 2 ? 64 : 32;
}

// Cells of the 2D sheets.
namespace SymbolCell
{
constexpr int kUnitsHidden = 0;
constexpr int kTarget = 1;
constexpr int kTrail = 3; // + direction index 0 .. 5, the way the unit left the hex
constexpr int kSightBlocked = 9;
constexpr int kObjective = 10;  // + side
constexpr int kBaseSide1 = 12;  // plain, highlighted, highlighted in the alternative colour
constexpr int kBaseSide0 = 15;  // the same
constexpr int kUnknown = 18;    // top unit of side 1; 19 of side 0
constexpr int kSupply = 20;     // value 1; 21 any other value
constexpr int kCompass = 23;
constexpr int kInfantryLine = 24; // + facing index; the formations follow in sixes
constexpr int kInfantryColumn = 30;
constexpr int kCavalryDismounted = 36;
constexpr int kCavalryMounted = 42;
constexpr int kGunsUnlimbered = 48;
constexpr int kGunsLimbered = 54;
constexpr int kWagons = 61;
constexpr int kRoutedUnit = 62;
constexpr int kGunboat = 63;
constexpr int kLeader = 70; // + side
constexpr int kAbatisSmall = 72; // + variant, zoom 0
constexpr int kFiredMark = 84;       // zooms 1 and 2
constexpr int kTrenchSmall = 84; // + variant, zoom 0
constexpr int kBreastworks = 96; // + direction index, zooms 1 and 2
constexpr int kAbatis = 108;     // + variant, zooms 1 and 2
constexpr int kTrench = 120;     // + variant, zooms 1 and 2
} // namespace SymbolCell

// Whether a cell has a meaning in the file of a scale (0, 1, 2): cell 84 is the fired
// mark at 50 and 100 % and a trench at 25 %, where 85 - 89 are trenches too.
bool SymbolCellNamed(int cell, int scale);

// The symbol cell of a counter on top of a stack: leaders 70 / 71 by side, wagons,
// gunboats, routed units, else the unit's formation row plus its facing index (a
// facing that is not one of the six directions counts as index 0).
int UnitSymbolCell(const Counter& counter);

// The two process-wide display switches that the symbol lookup and the hex
// highlights read at each use: Alternative Unit Symbols (setting "unitsymbols") and
// Alternative Highlight Color (setting "highlight").
bool AlternativeUnitSymbols();
void SetAlternativeUnitSymbolsFlag(bool on);
bool AlternativeHighlightColor();
void SetAlternativeHighlightColorFlag(bool on);

// Side colours of the counters (docs/formats.md).
namespace SideColour
{
QColor Base(int side);
} // namespace SideColour
