/*
 * Draws the map's 3D view and hands drawing to ForcesDraw when 3D is off. RegionDraw visits hexes
 * row by row. DrawHex3D layers each hex, and for an occupied one HexSlots sorts the stack onto six
 * spots, so that DrawBases and DrawFigures can walk fixed orders that paint the back spots first,
 * pushing a front clip midway when NeedsFrontClip asks for it. Two pieces of state feed the
 * drawing. The selection flags, indexed by stack position, are set by SetSelectedUnits, cleared by
 * SelectHex and pick the selected plate frames. m_last_row, read from sheet c in the constructor,
 * places the routed infantry frames.
 */
#include "view/ZoomDraw.h"

#include "model/Hex.h"

namespace
{

// One step of a hex's drawing order: a unit, a leader or a breastwork at a direction
// index, or the push of the front clip.
enum class Step { Unit, Leader, Works, Clip };
struct Place {
    Step step;
    // A direction index 0 - 5 into the stand's slot arrays and spot lists; Clip steps carry 0 and
    // ignore it.
    int index;
};

// Plates: back stand first, then the clip, then the rest from the sides to the front.
constexpr Place kBaseOrder[] = {
    {Step::Unit, 0},   {Step::Leader, 0}, {Step::Unit, 5},   {Step::Leader, 5}, {Step::Clip, 0},
    {Step::Unit, 1},   {Step::Leader, 1}, {Step::Leader, 4}, {Step::Unit, 4},   {Step::Leader, 2},
    {Step::Unit, 2},   {Step::Leader, 3}, {Step::Unit, 3}};
// Figures, with the breastworks between them.
constexpr Place kFigureOrder[] = {
    {Step::Works, 0},  {Step::Unit, 0},   {Step::Leader, 0}, {Step::Works, 5},  {Step::Unit, 5},
    {Step::Leader, 5}, {Step::Clip, 0},   {Step::Works, 1},  {Step::Unit, 1},   {Step::Leader, 1},
    {Step::Leader, 4}, {Step::Unit, 4},   {Step::Works, 2},  {Step::Leader, 2}, {Step::Unit, 2},
    {Step::Works, 4},  {Step::Leader, 3}, {Step::Unit, 3},   {Step::Works, 3}};
// Breastworks of a hex without figures.
constexpr int kWorksOrder[] = {0, 1, 5, 2, 4, 3};
} // namespace

// The routed row is the sheet's height in kind-2 frame rows, minus one: for an image 330 pixels
// high, 330 / 66 - 1 = 4. Without a loaded sheet, m_last_row stays as initialised.
ZoomDraw::ZoomDraw(const BattleEngine& engine, QWidget* parent) : ForcesDraw(engine, parent)
{
    // Sheet c at 100 %: its last row holds the routed infantry.
    const SheetRef infantry = LoadedSheet(UnitSheet::kUnits + 2 * 2);
    if (infantry.bitmap != nullptr && !infantry.bitmap->IsEmpty())
        m_last_row = infantry.bitmap->Image().height() / Sprite3D::Size(2, false).height() - 1;
}

ZoomDraw::~ZoomDraw() = default;

void ZoomDraw::SelectHex(int column, int row)
{
    // Clearing first drops selection flags that were meant for the previous hex's stack.
    ClearSelection();
    ForcesDraw::SelectHex(column, row);
}

// Indices are stack positions in the current hex. Those outside 0 to kSelectionFlags - 1 are
// ignored, and a count of 0 or less leaves nothing selected. Only 3D plates show the selection, so
// a redraw is requested only in that case.
void ZoomDraw::SetSelectedUnits(const int* indices, int count)
{
    ClearSelection();
    for (int i = 0; i < count; ++i)
        if (indices[i] >= 0 && indices[i] < kSelectionFlags)
            m_selected[std::size_t(indices[i])] = 1;
    if (Is3D() && UnitBasesShown())
        RedrawHex(CurrentHex().column, CurrentHex().row);
}

void ZoomDraw::ClearSelection()
{
    m_selected.fill(0);
}

// The flags describe only the current hex, so the same stack index in another hex is never
// selected.
bool ZoomDraw::IsSelectedUnit(int index, int column, int row) const
{
    return CurrentHex() == HexCoor(column, row) && index >= 0 && index < kSelectionFlags &&
           m_selected[std::size_t(index)] != 0;
}

// In 3D the region is drawn row by row, and within each row the odd columns come before the even
// ones. std::abs keeps negative columns in their parity class, since -1 % 2 is -1. Only hexes that
// pass the hex filter are drawn.
void ZoomDraw::RegionDraw(Canvas& dc, int column, int row, int columns, int rows)
{
    if (!Is3D()) {
        ForcesDraw::RegionDraw(dc, column, row, columns, rows);
        return;
    }
    // Odd columns sit half a row higher, so in each row they stand behind the even ones.
    for (int r = row; r < row + rows; ++r)
        for (int parity : {1, 0})
            for (int c = column; c < column + columns; ++c)
                if (std::abs(c % 2) == parity && PassesHexFilter(c, r))
                    DrawHex3D(dc, c, r);
}

// The index counts every counter in the stack, skipped ones included, so a slot's index matches
// the stack position that SetSelectedUnits uses. Counters without an item, or with a position
// index of 6 or more, get no slot, and a later counter at the same spot replaces an earlier one.
// Leaders and other counters fill separate arrays.
ZoomDraw::Slots ZoomDraw::HexSlots(int column, int row) const
{
    Slots stand;
    int index = 0;
    for (const Counter& counter : Engine().Stack(column, row)) {
        const int spot = DirectionIndex(counter.position);
        if (counter.item != nullptr && spot < 6) {
            auto& places = IsLeaderType(counter) ? stand.leaders : stand.units;
            places[std::size_t(spot)] = Slot{&counter, index};
        }
        ++index;
    }
    return stand;
}

// A clip is needed only when a unit, leader or breastwork stands on one of the four front spots
// and a neighbour below this hex (down, down-right or down-left) lies on a higher level.
// Neighbours off the map are passed over.
bool ZoomDraw::NeedsFrontClip(int column, int row, const Slots& stand) const
{
    const DirectionSet works = Engine().Breastworks(column, row);
    bool front = false;
    for (Direction d : {Direction::UpRight, Direction::DownLeft, Direction::Down, Direction::DownRight}) {
        const std::size_t i = std::size_t(DirectionIndex(d));
        front = front || stand.units[i].counter != nullptr || stand.leaders[i].counter != nullptr ||
                works.Contains(d);
    }
    if (!front)
        return false;
    const Map& map = GetMap();
    const int level = map.Level(column, row);
    for (Direction d : {Direction::Down, Direction::DownRight, Direction::DownLeft}) {
        HexCoor n;
        if (map.Adjacent(d, column, row, n) && map.Level(n.column, n.row) > level)
            return true;
    }
    return false;
}

// Layers go from bottom to top: works, casualties, plates, figures, then the fired, objective,
// supply and trench marks. An occupied hex gets its breastworks inside DrawFigures, between the
// figures; the other branches draw them on their own.
void ZoomDraw::DrawHex3D(Canvas& dc, int c, int r)
{
    const BattleEngine& e = Engine();
    const QRect cell = CellRect(c, r);
    DrawHexWorks(dc, c, r);
    if (UnitsShown() && CarnageShown() && e.HasBodies(c, r))
        DrawCasualties(dc, c, r);
    if (e.IsHexOccupied(c, r)) {
        const Slots stand = HexSlots(c, r);
        DrawBases(dc, c, r, stand);
        if (UnitsShown())
            DrawFigures(dc, c, r, stand);
    } else if (e.UnknownUnits(c, r) && UnitsShown()) {
        DrawBreastworks(dc, c, r);
        const Counter* head = e.Stack(c, r).Head() != nullptr ? &e.Stack(c, r).Head()->data : nullptr;
        // The unknown symbol uses cell 1 when the head counter's side is above 0, and cell 0
        // otherwise, including when the stack has no head.
        DrawSymbol(dc, SymbolCell3D::kUnknown + (head != nullptr && CounterSide(*head) > 0 ? 1 : 0), cell);
    } else if (!e.Breastworks(c, r).IsEmpty()) {
        DrawBreastworks(dc, c, r);
    }
    if (e.HexFired(c, r))
        DrawSymbol(dc, SymbolCell3D::kFiredMark, cell);
    // Holder 0 takes the first objective cell and any other holder the second. Likewise, source 0
    // and any other source pick the two supply cells, and -1 means none.
    const int holder = e.ObjectiveAt(c, r).holder;
    if (ObjectivesShown() && holder != kNoObjective)
        DrawSymbol(dc, SymbolCell3D::kObjective + (holder == 0 ? 0 : 1), cell);
    const int source = e.Source(c, r);
    if (SupplySourcesShown() && source != -1)
        DrawSymbol(dc, SymbolCell3D::kSupply + (source == 0 ? 0 : 1), cell);
    DrawTrenchValue(dc, c, r);
}

// c + r is the variant for all three lookups. Example: hex (3, 4) gives 7, so side 0's light
// casualties use cell 4 + 7 mod 5 = 6, mark A uses cell 39 + 1 = 40 and mark B uses cell 42 + 1 =
// 43.
void ZoomDraw::DrawCasualties(Canvas& dc, int c, int r)
{
    const BattleEngine& e = Engine();
    const QRect cell = CellRect(c, r);
    for (int side : {0, 1}) {
        const int n = Sprite3D::CasualtyCell(e.Bodies(c, r, side), side, c + r);
        if (n >= 0)
            DrawSymbol(dc, n, cell);
    }
    if (e.BodiesMarkA(c, r))
        DrawSymbol(dc, SymbolCell3D::kMarkA + (c + r) % 3, cell);
    if (e.BodiesMarkB(c, r))
        DrawSymbol(dc, SymbolCell3D::kMarkB + (c + r) % 2, cell);
}

// Plates on the back spots come before the Clip step, so they stay unclipped. The pushed clip is
// popped after the loop on the same condition, which keeps the canvas's clip stack balanced.
void ZoomDraw::DrawBases(Canvas& dc, int c, int r, const Slots& stand)
{
    const bool clip = NeedsFrontClip(c, r, stand);
    const auto units = UnitSpots(c, r);
    // Leaders stand on the turned spot list; other counters stand on the plain one.
    const auto leaders = UnitSpotsTurned(c, r);
    for (const Place& place : kBaseOrder) {
        const std::size_t i = std::size_t(place.index);
        if (place.step == Step::Clip) {
            if (clip)
                UnitClip(dc, c, r);
        } else if (place.step == Step::Unit) {
            DrawBase(dc, stand.units[i], units[i], c, r);
        } else {
            DrawBase(dc, stand.leaders[i], leaders[i], c, r);
        }
    }
    if (clip)
        dc.PopClip();
}

// Sizes and offsets are halved at zoom 3 only. The plate is centred on the spot, then moved by the
// offset. Example: kind 2 at full size (86 x 44), offset (0, -12), spot (200, 100): the rectangle
// starts at (157, 90).
void ZoomDraw::DrawBase(Canvas& dc, const Slot& slot, QPoint spot, int c, int r)
{
    if (slot.counter == nullptr)
        return;
    const Counter& counter = *slot.counter;
    const int kind = Sprite3D::BaseKind(counter);
    if (kind < 0)
        return;
    const bool half = Zoom() == 3;
    const bool h = IsHighlighted(counter, c, r);
    const bool s = IsSelectedUnit(slot.index, c, r);
    const int frame = Sprite3D::BaseFrame(counter, UnitsShown() && UnitBasesShown(), h, s);
    const QSize size = Sprite3D::BaseSize(kind, half);
    const QPoint offset = half ? Sprite3D::BaseOffset(counter) / 2 : Sprite3D::BaseOffset(counter);
    const QRect rect(spot.x() - (size.width() / 2 + offset.x()), spot.y() - (size.height() / 2 + offset.y()),
                     size.width(), size.height());
    // Brigade colours replace the plate: the bar is drawn in the plate's rectangle and the plate
    // itself is skipped.
    if (BrigadeColorsShown()) {
        DrawColourBar(dc, counter, c, r, rect, h);
        return;
    }
    // With plates hidden, only a highlighted counter with units shown still gets a plate, and
    // BaseFrame then picks the neutral highlighted frames.
    if (!UnitBasesShown() && (!UnitsShown() || !h))
        return;
    DrawSheetCell(dc, BaseSheet(kind), Sprite3D::BaseFramePosition(kind, frame, half), size, rect.topLeft());
}

// Uses the same order as the plates, with each breastwork drawn at its outer spot between the
// figures, so later figures cover earlier ones and the works. The leader letter comes after the
// pop, outside any clip.
void ZoomDraw::DrawFigures(Canvas& dc, int c, int r, const Slots& stand)
{
    const bool clip = NeedsFrontClip(c, r, stand);
    const DirectionSet works = Engine().Breastworks(c, r);
    const auto units = UnitSpots(c, r);
    const auto leaders = UnitSpotsTurned(c, r);
    const auto outer = OuterUnitSpots(c, r);
    for (const Place& place : kFigureOrder) {
        const std::size_t i = std::size_t(place.index);
        switch (place.step) {
        case Step::Clip:
            if (clip)
                UnitClip(dc, c, r);
            break;
        case Step::Works:
            if (works.Contains(DirectionFromIndex(place.index)))
                DrawBreastwork(dc, place.index, outer[i]);
            break;
        case Step::Unit:
            if (stand.units[i].counter != nullptr)
                DrawFigure(dc, *stand.units[i].counter, units[i]);
            break;
        case Step::Leader:
            if (stand.leaders[i].counter != nullptr)
                DrawFigure(dc, *stand.leaders[i].counter, leaders[i]);
            break;
        }
    }
    if (clip)
        dc.PopClip();
    if (LeadersOnTop())
        DrawLeaderLetter(dc, c, r, stand);
}

// Frames below 0 are skipped here, and frames beyond the sheet are skipped in DrawSheetCell. The
// frame is centred on the spot.
void ZoomDraw::DrawFigure(Canvas& dc, const Counter& counter, QPoint spot)
{
    const int kind = Sprite3D::Kind(counter);
    const int frame = Sprite3D::Frame(counter, m_last_row);
    if (frame < 0)
        return;
    const bool half = Zoom() == 3;
    const QSize size = Sprite3D::Size(kind, half);
    DrawSheetCell(dc, SymbolSheet(kind), Sprite3D::FramePosition(kind, frame, half), size,
                  spot - QPoint(size.width() / 2, size.height() / 2));
}

void ZoomDraw::DrawBreastworks(Canvas& dc, int c, int r)
{
    // A hex that is not visible shows no breastworks on this path.
    if (!Engine().IsHexVisible(c, r))
        return;
    const DirectionSet works = Engine().Breastworks(c, r);
    const auto outer = OuterUnitSpots(c, r);
    for (int i : kWorksOrder)
        if (works.Contains(DirectionFromIndex(i)))
            DrawBreastwork(dc, i, outer[std::size_t(i)]);
}

// Each breastwork is a square the size of a cell, centred on its outer spot.
void ZoomDraw::DrawBreastwork(Canvas& dc, int direction, QPoint spot)
{
    const int size = CellSize();
    DrawSymbol(dc, SymbolCell3D::kBreastworks + direction, QRect(spot - QPoint(size / 2, size / 2), QSize(size, size)));
}

// Among commander leaders, the one whose command organisation has the lowest type wins. Ties go to
// the first in figure order, since only a strictly lower type replaces the choice. A leader
// without an organisation counts as type kLeaderItem. Nothing is drawn under fog of war for the
// leader's side, or when the type lies outside kArmy to kBrigade.
void ZoomDraw::DrawLeaderLetter(Canvas& dc, int c, int r, const Slots& stand)
{
    const Counter* chosen = nullptr;
    int level = 0;
    for (const Place& place : kFigureOrder) {
        if (place.step != Step::Leader)
            continue;
        const Counter* leader = stand.leaders[std::size_t(place.index)].counter;
        if (leader == nullptr || !leader->IsCommander())
            continue;
        const Item* organization = leader->CommandOrganization();
        const int type = organization != nullptr ? organization->Type() : kLeaderItem;
        if (chosen == nullptr || type < level) {
            chosen = leader;
            level = type;
        }
    }
    if (chosen == nullptr || Engine().IsFOW(CounterSide(*chosen)) || level < kArmy || level > kBrigade)
        return;
    static constexpr const char* kLetters[4] = {"A", "C", "D", "B"};
    const int size = CellSize();
    const QPoint at = HexCentre(c, r) - QPoint(size / 2, size / 2 - (Zoom() == 4 ? 3 : 2));
    constexpr int flags = Qt::AlignHCenter | Qt::AlignBaseline;
    const QString letter = kLetters[level];
    // Four black copies, each offset diagonally by one pixel, then the white letter on top, give
    // the letter an outline.
    for (QPoint shadow : {QPoint(1, -1), QPoint(-1, -1), QPoint(1, 1), QPoint(-1, 1)})
        dc.Text(at + shadow, letter, DefaultFont(), QColor(0, 0, 0), flags);
    dc.Text(at, letter, DefaultFont(), QColor(255, 255, 255), flags);
}

// The containment test also rejects source points with negative coordinates, such as those a
// negative frame would give.
void ZoomDraw::DrawSheetCell(Canvas& dc, const SheetRef& sheet, QPoint source, QSize size, QPoint at)
{
    if (sheet.bitmap == nullptr || sheet.bitmap->IsEmpty())
        return;
    const QRect from(source, size);
    // A frame beyond the sheet (a picture it does not hold) draws nothing.
    if (!sheet.bitmap->Image().rect().contains(from))
        return;
    dc.Cell(sheet.name, *sheet.bitmap, from, QRect(at, size));
}
