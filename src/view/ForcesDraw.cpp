/*
 * Draws the battle's forces over the copied terrain map. For each visible hex that passes a filter
 * of what the engine reports there, it draws fieldworks, breastworks, the top counter with the
 * stack under it, fired marks, objectives, supply sources and trench values, and then the map
 * texts. Stacks are drawn from the bottom up, each base shifted diagonally by a zoom-dependent
 * step, and each base gets a brigade colour bar derived from a hash of the organisation's name.
 * The display switches only set flags that are read while drawing, and then ask for a redraw.
 * Startup resets highlight state and takes the engine's map file before the base class starts up.
 */
#include "view/ForcesDraw.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "model/Hex.h"

#include <cassert>
#include <vector>

namespace
{
// The six hex directions in clockwise order from Up; breastworks and neighbouring trenches are
// walked in this order.
constexpr Direction kDirections[6] = {Direction::Up,   Direction::UpRight,  Direction::DownRight,
                                      Direction::Down, Direction::DownLeft, Direction::UpLeft};

} // namespace

// Editor mode is fixed here from RunsAsEditor; the engine is held by reference, so it must outlive
// the view.
ForcesDraw::ForcesDraw(const BattleEngine& engine, QWidget* parent)
    : MapCopy(engine, parent), m_editor(RunsAsEditor()), m_engine(engine)
{
}

ForcesDraw::~ForcesDraw() = default;

bool ForcesDraw::UseAltArt() const
{
    return m_engine.AltArt();
}

void ForcesDraw::Startup()
{
    // A highlighted organisation comes from the previous battle, so it and its mode are dropped;
    // any other mode stays on across a restart.
    if (m_highlighted != nullptr) {
        m_highlighted = nullptr;
        m_highlight_mode = -1;
    }
    // The commanded lists point into the old order of battle.
    m_commanded_local.Clear();
    m_commanded_other.Clear();
    // The name is set before the base Startup runs, so that call sees the new battle's map file.
    SetMapFileName(m_engine.MapFileName());
    MapCopy::Startup();
}

void ForcesDraw::DrawMap(Canvas& dc, const QRect& rect)
{
    // Terrain first, forces over it, then the texts, so labels stay above counters.
    MapCopy::DrawMap(dc, rect);
    // Only hexes overlapping the rectangle being repainted are visited.
    const HexRange range = VisibleHexes(rect.x(), rect.y(), rect.width(), rect.height());
    RegionDraw(dc, range.column, range.row, range.columns, range.rows);
    DrawMapTexts(dc, rect);
}

void ForcesDraw::RegionDraw(Canvas& dc, int column, int row, int columns, int rows)
{
    // Hexes with nothing on the forces layer are skipped after one filter call each.
    for (int c = column; c < column + columns; ++c)
        for (int r = row; r < row + rows; ++r)
            if (PassesHexFilter(c, r))
                DrawHex2D(dc, c, r);
}

// A hex passes if any test holds. Units, unknown units, fired marks, bridges and bodies pass
// whatever the visibility. Breastworks, abatis, trenches, mines and trench values pass only on a
// visible hex. Objectives and supply sources pass only while their switches are on.
bool ForcesDraw::PassesHexFilter(int c, int r) const
{
    const BattleEngine& e = m_engine;
    if (e.IsHexOccupied(c, r) || e.UnknownUnits(c, r))
        return true;
    if (m_objectives && e.ObjectiveAt(c, r).holder != kNoObjective)
        return true;
    if (e.HexFired(c, r) || (m_supply && e.Source(c, r) != -1))
        return true;
    const bool visible = e.IsHexVisible(c, r);
    if (!e.Breastworks(c, r).IsEmpty() && visible)
        return true;
    if (e.HasBridge(c, r))
        return true;
    if (e.HasHexFlags(c, r, kHexAbatis | kHexTrench) && visible)
        return true;
    if (m_trench_values && e.TrenchValue(c, r) != 0 && visible)
        return true;
    if (e.HasHexFlags(c, r, kHexTrench | kHexMine) && visible)
        return true;
    return e.HasBodies(c, r);
}

int ForcesDraw::StackStep() const
{
    // Diagonal pixel shift between stacked counters: 1 at zoom 0, 4 at zoom 2, and 2 at any other
    // zoom.
    return Zoom() == 0 ? 1 : Zoom() == 2 ? 4 : 2;
}

void ForcesDraw::DrawHexWorks(Canvas& dc, int c, int r)
{
    const BattleEngine& e = m_engine;
    // One of six art variants, fixed per hex so it is stable between redraws; e.g. column 3, row 4
    // gives 7 % 6 = 1.
    const int variant = (c + r) % 6;
    const bool visible = e.IsHexVisible(c, r);
    const Bridge bridge = e.BridgeAt(c, r);
    // Bridges are drawn even on hexes that are not visible; a non-zero value and the direction go
    // to DrawBridge.
    if (!bridge.IsNone())
        DrawBridge(dc, c, r, bridge.value != 0, bridge.direction);
    if (e.HasHexFlags(c, r, kHexAbatis) && visible) {
        // 3D cells take precedence over the zoom choice; zoom 0 has its own small abatis cells.
        const int abatis = Is3D()       ? SymbolCell3D::kAbatis
                           : Zoom() == 0 ? SymbolCell::kAbatisSmall
                                         : SymbolCell::kAbatis;
        DrawSymbol(dc, abatis + variant, CellRect(c, r));
    }
    if (e.HasHexFlags(c, r, kHexTrench) && visible)
        DrawTrench(dc, c, r);
    // Mines are marked with a letter, T on water and M elsewhere, and never in editor mode.
    if (!m_editor && e.HasHexFlags(c, r, kHexMine) && visible) {
        const QString letter = GetMap().Terrain(c, r) == TerrainWater ? "T" : "M";
        DrawOutlinedText(dc, HexCentre(c, r) + QPoint(0, 3), letter, LabelFont());
    }
}

void ForcesDraw::DrawTrenchValue(Canvas& dc, int c, int r)
{
    const int trench = m_engine.TrenchValue(c, r);
    // Drawn only while the switch is on and the hex is visible; a zero value draws nothing.
    if (m_trench_values && m_engine.IsHexVisible(c, r) && trench != 0)
        DrawOutlinedText(dc, HexCentre(c, r), QString::number(trench), DefaultFont());
}

void ForcesDraw::DrawHex2D(Canvas& dc, int c, int r)
{
    const BattleEngine& e = m_engine;
    const QRect cell = CellRect(c, r);
    const bool visible = e.IsHexVisible(c, r);
    DrawHexWorks(dc, c, r);
    // Breastworks are skipped at zoom 0; each side present draws its own cell, offset from
    // kBreastworks by the direction's index.
    if (Zoom() != 0 && visible) {
        const DirectionSet works = e.Breastworks(c, r);
        for (Direction d : kDirections)
            if (works.Contains(d))
                DrawSymbol(dc, SymbolCell::kBreastworks + DirectionIndex(d), cell);
    }
    const bool occupied = e.IsHexOccupied(c, r);
    // With units hidden, an occupied or unknown hex shows a single placeholder cell instead, and
    // never a fired mark.
    if (m_units) {
        if (occupied) {
            DrawTopCounter(dc, c, r);
        } else if (e.UnknownUnits(c, r)) {
            const List<Counter>& stack = e.Stack(c, r);
            // The cell depends on the side of the stack's head: a side above 0 takes kUnknown;
            // side 0 or an empty stack takes the next cell.
            const int side = stack.Head() != nullptr ? CounterSide(stack.Head()->data) : 0;
            DrawSymbol(dc, side > 0 ? SymbolCell::kUnknown : SymbolCell::kUnknown + 1, cell);
        }
        if (Zoom() != 0 && e.HexFired(c, r))
            DrawSymbol(dc, SymbolCell::kFiredMark, cell);
    } else if (occupied || e.UnknownUnits(c, r)) {
        DrawSymbol(dc, SymbolCell::kUnitsHidden, cell);
    }
    const int holder = e.ObjectiveAt(c, r).holder;
    // A holder of 1 takes the second objective cell, and any other holder takes the first.
    if (m_objectives && holder != kNoObjective)
        DrawSymbol(dc, holder == 1 ? SymbolCell::kObjective + 1 : SymbolCell::kObjective, cell);
    const int source = e.Source(c, r);
    // A source of 1 takes the first supply cell, any other source the second; -1 means no source.
    if (m_supply && source != -1)
        DrawSymbol(dc, source == 1 ? SymbolCell::kSupply : SymbolCell::kSupply + 1, cell);
    DrawTrenchValue(dc, c, r);
}

void ForcesDraw::DrawTrench(Canvas& dc, int c, int r)
{
    // Sheet art is used if any scale has the trench bitmap; otherwise the per-hex symbol cells are
    // used.
    bool sheets = false;
    for (int i = 0; i < kScales; ++i)
        sheets = sheets || Bitmap(Sheet2DTrench, i) != nullptr;
    if (!sheets) {
        const int trench = Is3D()       ? SymbolCell3D::kTrench
                           : Zoom() == 0 ? SymbolCell::kTrenchSmall
                                         : SymbolCell::kTrench;
        DrawSymbol(dc, trench + (c + r) % 6, CellRect(c, r));
        return;
    }
    // Sums the direction values of neighbours that also have trenches, choosing the joined trench
    // piece; a neighbour that Adjacent does not report adds nothing.
    int mask = 0;
    for (Direction d : kDirections) {
        HexCoor n;
        if (GetMap().Adjacent(d, c, r, n) && m_engine.HasHexFlags(n.column, n.row, kHexTrench))
            mask += int(d.Value());
    }
    // An isolated trench has mask 0 and is drawn with piece 21 instead.
    if (Is3D())
        DrawTrench3D(dc, c, r, mask == 0 ? 21 : mask);
    else
        DrawTrench2D(dc, c, r, mask == 0 ? 21 : mask);
}

void ForcesDraw::DrawOutlinedText(Canvas& dc, QPoint at, const QString& text, const QFont& font)
{
    constexpr int flags = Qt::AlignHCenter | Qt::AlignBaseline;
    // The black copy goes one pixel down and right first, and the white copy is drawn over it,
    // giving a shadowed label.
    dc.Text(at + QPoint(1, 1), text, font, QColor(0, 0, 0), flags);
    dc.Text(at, text, font, QColor(255, 255, 255), flags);
}

// The head is kept so that a stack of only leaders (switch off) or only non-leaders (switch on)
// still shows its top counter.
const Counter* ForcesDraw::TopCounter(int c, int r) const
{
    const List<Counter>& stack = m_engine.Stack(c, r);
    const Counter* head = nullptr;
    ListIterator<Counter> walk(stack);
    while (auto* node = walk.Next()) {
        if (head == nullptr)
            head = &node->data;
        if (IsLeaderType(node->data) == m_leaders_on_top)
            return &node->data;
    }
    return head;
}


// A non-leader top is drawn as a plain stack plus its symbol. A leader top lets the lowest leader
// into the stack, then draws its own base, bar and either symbol or command letter at the
// rectangle DrawStack leaves.
void ForcesDraw::DrawTopCounter(Canvas& dc, int c, int r)
{
    const Counter* top = TopCounter(c, r);
    if (top == nullptr)
        return;
    QRect rect = CellRect(c, r);
    if (!IsLeaderType(*top)) {
        DrawStack(dc, c, r, *top, false, rect);
        DrawSymbol(dc, UnitSymbolCell(*top), rect);
        return;
    }
    DrawStack(dc, c, r, *top, true, rect);
    const int s = StackStep();
    DrawBase(dc, *top, c, r, rect);
    rect.translate(s, -s);
    DrawColourBar(dc, *top, c, r, rect);
    rect.translate(-s, s);
    // Under fog of war for the top side only the plain symbol shows, never the command letter.
    if (m_engine.IsFOW(m_engine.TopUnitSide(c, r))) {
        DrawSymbol(dc, UnitSymbolCell(*top), rect);
    } else if (top->IsCommander()) {
        // At zoom 0 a commander shows only its letter, without the unit symbol.
        if (Zoom() != 0)
            DrawSymbol(dc, UnitSymbolCell(*top), rect);
        DrawCommandLetter(dc, *top, c, r);
    } else {
        DrawSymbol(dc, UnitSymbolCell(*top), rect);
    }
}

void ForcesDraw::DrawStack(Canvas& dc, int c, int r, const Counter& top, bool with_leader, QRect& rect)
{
    const int s = StackStep();
    int n = m_engine.HexNonLeaders(c, r);
    int f = m_engine.ForeignCounters(c, r);
    // At most four non-leaders are drawn. When capped, the foreign allowance shrinks by the excess
    // but stays at least 1 if there were any: n = 7, f = 2 gives max(2 - 7 + 4, 1) = 1, and n
    // becomes 4.
    if (n > 4) {
        if (f > 0)
            f = std::max(f - n + 4, 1);
        n = 4;
    }
    // The start offset is k = n - 1 steps, halved at zoom 0 and doubled at zoom 2 by integer
    // arithmetic, so n = 2 at zoom 0 gives 0.
    int k = n - 1;
    if (Zoom() == 0)
        k /= 2;
    else if (Zoom() == 2)
        k *= 2;
    rect.translate(-k, k);
    const int top_side = CounterSide(top);
    const Counter* lowest_leader = nullptr;
    int passed = 0, foreign = 0;
    // The list links only forwards; the walk goes from the bottom of the stack up.
    std::vector<const Counter*> stack;
    for (const Counter& counter : m_engine.Stack(c, r))
        stack.push_back(&counter);
    // Leaders are not drawn in the walk; the first one met, the lowest in the stack, is kept for
    // later.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const Counter& counter = **it;
        if (IsLeaderType(counter)) {
            if (lowest_leader == nullptr)
                lowest_leader = &counter;
            continue;
        }
        const bool own = CounterSide(counter) == top_side;
        // Foreign counters beyond the allowance are skipped without being counted, so they never
        // take one of the four places.
        if (!own && foreign >= f)
            continue;
        ++passed;
        if (!own)
            ++foreign;
        // Own counters are not limited by the allowance, so passed can pass 4; only the first four
        // counted are drawn.
        if (passed <= 4) {
            DrawBase(dc, counter, c, r, rect);
            rect.translate(s, -s);
            DrawColourBar(dc, counter, c, r, rect);
        }
    }
    // The lowest leader is added only for a leader top and while fewer than four counters were
    // drawn, keeping the total at four or less.
    if (passed <= 3 && with_leader && lowest_leader != nullptr) {
        DrawBase(dc, *lowest_leader, c, r, rect);
        rect.translate(s, -s);
        DrawColourBar(dc, *lowest_leader, c, r, rect);
    }
    // Undoes the last advance, so rect is left on the last base drawn; with nothing drawn, it ends
    // one step down and left of the start.
    rect.translate(-s, s);
}

void ForcesDraw::DrawBase(Canvas& dc, const Counter& counter, int c, int r, const QRect& rect)
{
    // Side 1 has its own base cell; any other side uses the side-0 cell. A highlighted counter
    // moves one cell on, or two with the alternative highlight colour.
    int cell = CounterSide(counter) == 1 ? SymbolCell::kBaseSide1 : SymbolCell::kBaseSide0;
    if (IsHighlighted(counter, c, r))
        cell += AlternativeHighlightColor() ? 2 : 1;
    DrawSymbol(dc, cell, rect);
}

const Item* ForcesDraw::ColourOrganization(const Item* item)
{
    // Climbs from the item's parent and returns the first ancestor whose type ranks below
    // kLeaderItem; with no such ancestor it returns the item itself, and null for null.
    for (const Item* up = item ? item->Parent() : nullptr; up != nullptr; up = up->Parent())
        if (up->Type() < kLeaderItem)
            return up;
    return item;
}

int ForcesDraw::NameHash(const char* name)
{
    // Each byte is paired with the next, and the last one with the terminator. E.g. "AB" gives (65
    // + 36*66) ^ (66 + 0) = 2441 ^ 66 = 2507; a null name gives 0.
    int h = 0;
    for (std::size_t i = 0; name != nullptr && name[i] != 0; ++i) {
        // Names are bytes, and those of 128 and more count negative.
        const int a = static_cast<signed char>(name[i]);
        const int b = static_cast<signed char>(name[i + 1]);
        h ^= a + 36 * b;
    }
    return h;
}

QColor ForcesDraw::BrigadeColour(const char* name)
{
    const int h0 = NameHash(name);
    // Three base-6 digits of the hash give the channel steps, and dark results (step sum 3 or
    // less) are raised one step each. E.g. 2507 gives 69 % 6 = 3, 417 % 6 = 3 and 2507 % 6 = 5, so
    // the colour is 153, 153, 255.
    int r6 = (h0 / 36) % 6, g6 = (h0 / 6) % 6, b6 = h0 % 6;
    if (r6 + g6 + b6 <= 3) {
        ++r6;
        ++g6;
        ++b6;
    }
    // Each component is its low byte: a negative hash gives negative steps.
    return QColor((r6 * 51) & 0xFF, (g6 * 51) & 0xFF, (b6 * 51) & 0xFF);
}

void ForcesDraw::DrawColourBar(Canvas& dc, const Counter& counter, int c, int r, const QRect& rect,
                               bool framed)
{
    // No bar while colours are off, for a counter without an item, or for a side under fog of war.
    if (!m_colours || counter.item == nullptr || m_engine.IsFOW(counter.item->Side()))
        return;
    const Item* organization = ColourOrganization(counter.item);
    const QColor colour = BrigadeColour(organization->Name());
    const int w = rect.width(), h = rect.height();
    // The box starts a third into the rectangle at half its size less 2, and each zoom then
    // adjusts it; e.g. zoom 0 on a 40-pixel cell gives width 20 - 17 = 3.
    int left = rect.left() + w / 3 - 1, top = rect.top() + h / 3 - 1;
    int width = w / 2 - 2, height = h / 2 - 2;
    switch (Zoom()) {
    case 0:
        left += 1, top += 2, width = w / 2 - 17, height = h / 2 - 5;
        break;
    case 1:
        left -= 5, top -= 2, width = w / 2 - 18, height = h / 2 + 6;
        break;
    case 2:
        left -= 12, top -= 6, width = w / 2 - 36, height = h / 2 + 12;
        break;
    case 3:
        left -= 2;
        break;
    case 4:
        left -= 4;
        break;
    default:
        break;
    }
    // The area between the two corners: in 2D the width is negative, a thin bar.
    dc.Fill(std::min(left, left + width), std::min(top, top + height), std::max(left, left + width),
            std::max(top, top + height), colour);
    // Five points, so the polyline closes back on its first corner.
    if (framed) {
        const QPoint corners[5] = {QPoint(left, top), QPoint(left + width, top), QPoint(left + width, top + height),
                                   QPoint(left, top + height), QPoint(left, top)};
        dc.Polyline(corners, 5, QPen(QColor(255, 255, 0), 2));
    }
    // At log level 4 and above, logs the box and the colour packed as red | green << 8 | blue <<
    // 16.
    if (_loglevel >= 4)
        logit(LOG_ENGINE, false, LOG_DEBUG, 0, __FILE__, __LINE__, "ForcesDraw::DrawColourBar",
              "in %s(), hex %d,%d, zoom %d, left %d, top %d, width %d, height %d, color %d",
              "ForcesDraw::DrawColourBar", c, r, Zoom(), left, top, width, height,
              colour.red() | colour.green() << 8 | colour.blue() << 16);
}

QPoint ForcesDraw::CommandLetterOffset(int m, int zoom)
{
    static constexpr QPoint kOffsets[4][3] = {
        {QPoint(0, 4), QPoint(0, -2), QPoint(0, -1)},
        {QPoint(1, 3), QPoint(1, -3), QPoint(2, -3)},
        {QPoint(2, 2), QPoint(1, -4), QPoint(3, -4)},
        {QPoint(2, 2), QPoint(3, -4), QPoint(4, -4)},
    };
    // The caller caps the counters below the letter at 3; the view has three zooms.
    assert(m >= 0 && m < 4 && zoom >= 0 && zoom < 3);
    // Rows are indexed by m and columns by zoom; e.g. m = 2 at zoom 1 gives 1 right and 4 up from
    // the centre.
    return kOffsets[m][zoom];
}

void ForcesDraw::DrawCommandLetter(Canvas& dc, const Counter& leader, int c, int r)
{
    const Item* organization = leader.CommandOrganization();
    // An item with no command organisation gets -1, which fails the range test below.
    const int level = organization != nullptr ? organization->Type() : -1;
    // Only armies, corps, divisions and brigades have a letter.
    if (level < kArmy || level > kBrigade)
        return;
    static constexpr const char* kLetters[4] = {"A", "C", "D", "B"};
    const int n = m_engine.HexNonLeaders(c, r);
    // m counts the counters under the letter: all non-leaders when leaders are on top and the hex
    // has a leader, otherwise one fewer, clamped to 0..3; e.g. 5 non-leaders with leaders below
    // gives 4, clamped to 3.
    const int m = std::clamp(m_leaders_on_top && m_engine.HasLeader(c, r) ? n : n - 1, 0, 3);
    QPoint at = HexCentre(c, r) + CommandLetterOffset(m, Zoom());
    if (AlternativeUnitSymbols())
        at.rx() -= Zoom() == 1 ? 7 : Zoom() == 2 ? 14 : 0;
    // Letters are white for side 0 and black for any other side.
    const QColor colour = m_engine.TopUnitSide(c, r) == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    dc.Text(at, kLetters[level], MapFont(Zoom() == 2 ? 3 : 1), colour, Qt::AlignLeft | Qt::AlignTop);
}

// ---- display switches ----------------------------------------------------------

void ForcesDraw::SetSwitch(bool& flag, bool on)
{
    // Every switch redraws, even when the value is unchanged.
    flag = on;
    Redraw();
}

void ForcesDraw::ShowUnits(bool on)
{
    SetSwitch(m_units, on);
}

void ForcesDraw::ShowObjectives(bool on)
{
    SetSwitch(m_objectives, on);
}

void ForcesDraw::ShowUnitBases(bool on)
{
    SetSwitch(m_bases, on);
}

void ForcesDraw::ShowBrigadeColors(bool on)
{
    SetSwitch(m_colours, on);
}

void ForcesDraw::ShowCarnage(bool on)
{
    SetSwitch(m_carnage, on);
}

void ForcesDraw::SetLeadersOnTop(bool on)
{
    SetSwitch(m_leaders_on_top, on);
}

void ForcesDraw::ShowSupplySources(bool on)
{
    SetSwitch(m_supply, on);
}

void ForcesDraw::ShowTrenchValues(bool on)
{
    SetSwitch(m_trench_values, on);
}

void ForcesDraw::ToggleAIOrders()
{
    SetSwitch(m_ai_orders, !m_ai_orders);
}

void ForcesDraw::SetAlternativeHighlightColor(bool on)
{
    SetAlternativeHighlightColorFlag(on);
    Redraw();
}

void ForcesDraw::SetAlternativeUnitSymbols(bool on)
{
    SetAlternativeUnitSymbolsFlag(on);
    Redraw();
}


