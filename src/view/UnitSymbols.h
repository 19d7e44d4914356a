#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>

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
constexpr int kUnitsHidden = 0; // left blank: with Units Off an occupied hex shows its terrain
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
// The hex panel's cells of the 50 % sheet: the disrupted mark, and by facing index
// the line (where 25 % has its small abatis), column and skirmisher symbols.
constexpr int kDisruptedMark = 66;
constexpr int kPanelLine = 72;
constexpr int kPanelColumn = 78;
constexpr int kPanelSkirmishers = 85;
constexpr int kTrenchSmall = 84; // + variant, zoom 0
constexpr int kBreastworks = 96; // + direction index, zooms 1 and 2
constexpr int kAbatis = 108;     // + variant, zooms 1 and 2
constexpr int kControlState = 114; // + 0 local control, 1 its last minute, 2 remote, 3 its last minute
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

// The 3D unit sheets (docs/formats.md, "Unit art"): figure sprites of kinds 0 .. 6
// (sheets a .. g), base plates of kinds 0 .. 5 (sheets a .. f) and the 3D symbol
// cells. Sizes are those of the 100 % files; `half` gives the 50 % ones (every value
// halved with truncation).
namespace Sprite3D
{
constexpr int kKinds = 7;
constexpr int kBaseKinds = 6;
constexpr int kBaseFrames = 30;
constexpr int kBaseFramesARow = 6;
// The rows each unit sheet holds: 24 gun pictures, 4 cavalry pictures, 4 infantry
// pictures and the routed row, limbered guns of both sides and wagons, leaders of
// both sides, 2 gunboat pictures.
constexpr int kRows[kKinds] = {24, 4, 5, 3, 2, 2, 2};
constexpr int kInfantryPictures = 4;
QSize Size(int kind, bool half);
int FramesARow(int kind);
QSize BaseSize(int kind, bool half);
// The source point of a frame in a sheet of its kind (size x (n mod frames a row),
// size x (n div frames a row)); frames below 0 have none.
QPoint FramePosition(int kind, int frame, bool half);
QPoint BaseFramePosition(int kind, int frame, bool half);

// The sheet kind a counter is drawn from: leaders 4 mounted, else 5; infantry 2;
// guns 3 limbered, else 0, and a spiked or uncrewed gun 0 always (its row lies on
// sheet a); cavalry 1 mounted, else 2; wagons 3; gunboats 6; anything else 0.
int Kind(const Counter& counter);
// The frame within that sheet; `last_row` is sheet c's routed row. A facing that is
// not a direction counts as index 0; the result may lie outside the sheet (then
// nothing is drawn), for instance for a picture below 0.
int Frame(const Counter& counter, int last_row);
// The first row of a disabled gun's picture group: a table of 24 entries; pictures
// below 0 take row 0, above 23 row 21.
int DisabledGunRow(int picture);
// The plate kind: leaders 4 mounted, else 5; wagons 1; gunboats none (-1); infantry
// 0 routed, 3 in column, else 2; guns 1 limbered, else 0; cavalry 0 mounted, else 2.
int BaseKind(const Counter& counter);
// The plate frame: with units and bases both shown, by facing, side, selected and
// highlighted; otherwise the neutral plates 24 - 26 highlighted, 27 - 29 plain.
int BaseFrame(const Counter& counter, bool units_and_bases, bool highlighted, bool selected);
// The offsets of a plate from its spot at 100 % (x, y), halved with the sheet.
QPoint BaseOffset(const Counter& counter);
// The casualty cell of one side for its casualties and variant (column + row); -1
// for none.
int CasualtyCell(int casualties, int side, int variant);
} // namespace Sprite3D

// Cells of the 3D symbol sheets.
namespace SymbolCell3D
{
constexpr int kUnknown = 0; // + side of the top unit
constexpr int kLightSide0 = 4, kHeavySide0 = 9, kMediumSide0 = 10;
constexpr int kMelee = 13;
constexpr int kObjective = 14; // + (owner != 0)
constexpr int kLightSide1 = 16, kHeavySide1 = 21, kMediumSide1 = 22;
constexpr int kTrail = 24; // + direction index; drawn as cell value + 23
constexpr int kBreastworks = 30; // + direction index
constexpr int kSightBlocked = 36;
constexpr int kFiredMark = 38;
constexpr int kMarkA = 39; // + variant mod 3
constexpr int kMarkB = 42; // + variant mod 2
constexpr int kAbatis = 48; // + variant
constexpr int kSupply = 54; // + (value != 0)
constexpr int kTrench = 60; // + variant
constexpr int kRows = 6;
} // namespace SymbolCell3D

// Side colours of the counters (docs/formats.md).
namespace SideColour
{
QColor Base(int side);
} // namespace SideColour
