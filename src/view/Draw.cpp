/*
 * Draws the traces of combat and planning over the forces the base layers paint, and decides which
 * hexes an overlay marks. DrawMap runs the base drawing first, then markers, the move trail, the
 * order arrows and last the overlay, so each later layer paints over the earlier ones. SetOverlay
 * and the Show methods set the overlay state: the mode, the command leader and hex, the reachable
 * and fire-range lists, and the m_marked byte grid built from those lists. DrawOverlay reads that
 * state at each drawing. SetOverlay empties the data for most modes, so a matching Show call must
 * follow it.
 */
#include "view/Draw.h"

#include "ai/OrderSet.h"
#include "model/Misc.h"
#include "view/ArrowDraw.h"

namespace
{
bool IsSet(HexCoor hex)
{
    // A coordinate of -1 means "no hex", the value that ForgetBattle and SetOverlay store.
    return hex.column != -1 && hex.row != -1;
}
} // namespace

Draw::Draw(const BattleEngine& engine, QWidget* parent)
    : AnimateDraw(engine, parent), m_fire_pen(QColor(255, 0, 0), 2),
      m_side_pens{QPen(QColor(0, 0, 255), 2), QPen(QColor(255, 255, 0), 2)}
{
}

Draw::~Draw() = default;

void Draw::ForgetBattle()
{
    // Each member reset here can hold units, organisations or hexes of the battle being replaced.
    m_command_hex = HexCoor(-1, -1);
    m_command_leader = Counter();
    m_order = Order();
    m_reachable.Clear();
    m_fire_range.Clear();
    m_marked.clear();
    ClearHighlight();
}

// A new battle: nothing shown may point into the old order of battle.
void Draw::Startup()
{
    ForgetBattle();
    AnimateDraw::Startup();
}

void Draw::SelectHex(int column, int row)
{
    // Visible Hexes marks what the current hex can see, so the selection is cleared, the hex is
    // made current and the whole map is redrawn. The base SelectHex is skipped in this mode.
    if (m_overlay == kVisibleHexes) {
        // The overlay depends on the current hex.
        ClearSelection();
        SetCurrentHex(column, row);
        Redraw();
        return;
    }
    AnimateDraw::SelectHex(column, row);
}

// The raised layer's SelectHex would clear the flags just set: the flat one draws.
void Draw::SetSelection(int column, int row, const int* indices, int count)
{
    SetSelectedUnits(indices, count);
    if (m_overlay == kVisibleHexes) {
        SetCurrentHex(column, row);
        Redraw();
        return;
    }
    MapDraw::SelectHex(column, row);
}

void Draw::DrawMap(Canvas& dc, const QRect& rect)
{
    // The order of these calls is the stacking order: the overlay comes last so that its shading
    // lies over everything else.
    AnimateDraw::DrawMap(dc, rect);
    DrawMarkers(dc);
    DrawTrail(dc);
    DrawArrows(dc);
    DrawOverlay(dc, rect);
}

// ---- battle markers -------------------------------------------------------------------

void Draw::DrawMarker(Canvas& dc, HexCoor hex, int cell)
{
    if (GetMap().OnMap(hex.column, hex.row))
        DrawSymbol(dc, cell, CellRect(hex.column, hex.row));
}

void Draw::DrawMarkers(Canvas& dc)
{
    const BattleEngine& e = Engine();
    // The melee target also needs m_melee_mark. In 3D the two markers use cells 13 and 36 instead
    // of the SymbolCell values.
    if (IsSet(e.defendingHex) && m_melee_mark)
        DrawMarker(dc, e.defendingHex, Is3D() ? 13 : SymbolCell::kTarget);
    if (IsSet(e.BlockingHex()))
        DrawMarker(dc, e.BlockingHex(), Is3D() ? 36 : SymbolCell::kSightBlocked);
    // In 3D only the melee and blocked-sight markers appear; the fire target and the fire line are
    // left out.
    if (Is3D())
        return;
    if (IsSet(e.fireAtHex))
        DrawMarker(dc, e.fireAtHex, SymbolCell::kTarget);
    // The fire line needs both ends set and distinct, and its firing end on the map.
    if (IsSet(e.fireFromHex) && IsSet(e.fireAtHex) && e.fireFromHex != e.fireAtHex &&
        GetMap().OnMap(e.fireFromHex.column, e.fireFromHex.row)) {
        const QPoint line[2] = {HexCentre(e.fireFromHex.column, e.fireFromHex.row),
                                HexCentre(e.fireAtHex.column, e.fireAtHex.row)};
        dc.Polyline(line, 2, m_fire_pen);
    }
}

// A trail value outside 1 .. 6 (a damaged battle) would name another marker.
void Draw::DrawTrail(Canvas& dc)
{
    List<HexCoor> hexes;
    Engine().ChangedHexes(hexes);
    for (const HexCoor& hex : hexes) {
        // For example, trail value 3 draws cell 5 in 2D (2 + 3) and cell 26 in 3D (23 + 3).
        const int v = Engine().Trail(hex.column, hex.row);
        if (v >= 1 && v <= 6)
            DrawMarker(dc, hex, v + (Is3D() ? kTrailCells3D : kTrailCells2D));
    }
}

// ---- order arrows ---------------------------------------------------------------------------

void Draw::ShowOrder(const Order& order)
{
    m_order = order;
    SetAIOrdersShown(order.organization != nullptr);
    HighlightOrganization(order.organization);
}

const List<Order>* Draw::SideOrders(int side) const
{
    // Null until an order source has been given.
    return m_orders != nullptr ? &m_orders->Orders(side) : nullptr;
}

bool Draw::PassesOrderFilter(const Order& order) const
{
    // Without a highlighted organisation every valid order passes. With one, an order passes when
    // its organisation is a direct child of the highlighted one, or is the highlighted
    // organisation itself and that is a brigade.
    if (order.type == kOrderNone || !IsSet(order.objective))
        return false;
    const Item* highlighted = HighlightedOrganization();
    const Item* organization = order.organization;
    if (highlighted == nullptr)
        return true;
    if (organization == nullptr)
        return false;
    return highlighted == organization->Parent() ||
           (highlighted == organization && organization->Type() == kBrigade);
}

bool Draw::ArrowHexes(const Order& order, HexCoor& from, HexCoor& to)
{
    from = order.leader_hex;
    // Without a leader hex the arrow starts at the middle of the order's area, found by integer
    // halving: columns 4 .. 9 give column 6.
    if (from.column == -1 || from.row == -1)
        from = HexCoor((order.area.first_column + order.area.last_column) / 2,
                       (order.area.first_row + order.area.last_row) / 2);
    to = order.objective;
    return order.organization != nullptr && IsSet(from) && IsSet(to);
}

void Draw::DrawOrderArrow(Canvas& dc, const Order& order)
{
    HexCoor from, to;
    if (!ArrowHexes(order, from, to))
        return;
    // Side 1 takes the second pen; any other side value takes the first.
    const int side = order.organization->Side() == 1 ? 1 : 0;
    const int type = order.organization->Type();
    // Types up to kDivision get three row pitches, a brigade two and the rest one; with a row
    // pitch of 20 that is 60, 40 or 20.
    const int w = (type <= kDivision ? 3 : type == kBrigade ? 2 : 1) * RowPitch();
    ArrowDraw arrow(dc, m_side_pens[side], Is3D());
    const QPoint a = HexCentre(from.column, from.row), b = HexCentre(to.column, to.row);
    arrow.DrawArrow(a.x(), a.y(), b.x(), b.y(), w);
}

void Draw::DrawArrows(Canvas& dc)
{
    if (!AIOrdersShown())
        return;
    if (m_order.organization != nullptr) {
        DrawOrderArrow(dc, m_order);
        return;
    }
    // A side's orders are skipped while that side is under fog of war.
    for (int side = 0; side < 2; ++side) {
        const List<Order>* orders = SideOrders(side);
        if (orders == nullptr || Engine().IsFOW(side))
            continue;
        for (const Order& order : *orders)
            if (PassesOrderFilter(order))
                DrawOrderArrow(dc, order);
    }
}

// ---- redraws around fire -------------------------------------------------------------------

QPoint Draw::FirerPoint(int column, int row) const
{
    const Direction place = Engine().fireFromPlace;
    // In 3D with a valid place, the point is that place's unit spot inside the hex; otherwise it
    // is the hex centre.
    if (Is3D() && place.IsValid())
        return UnitSpots(column, row)[std::size_t(DirectionIndex(place))];
    return HexCentre(column, row);
}

QPoint Draw::TargetPoint(int column, int row) const
{
    const Direction place = Engine().fireAtPlace;
    if (Is3D() && place.IsValid())
        return UnitSpots(column, row)[std::size_t(DirectionIndex(place))];
    return HexCentre(column, row);
}

QRect Draw::BetweenRect(int x1, int y1, int x2, int y2) const
{
    // Returns a null rectangle in these cases, and RedrawBetween then draws nothing.
    if (!IsSet(HexCoor(x1, y1)) || !IsSet(HexCoor(x2, y2)) || HexCoor(x1, y1) == HexCoor(x2, y2) ||
        !GetMap().OnMap(x1, y1))
        return QRect();
    const QPoint a = FirerPoint(x1, y1), b = TargetPoint(x2, y2);
    const int dx = HalfColumnPitch(), dy = HalfRowPitch();
    // The box around both points is widened by half a pitch on each side. Points (100,50) and
    // (40,80) with half pitches 10 and 8 give corners (30,42) and (110,88).
    return QRect(QPoint(std::min(a.x(), b.x()) - dx, std::min(a.y(), b.y()) - dy),
                 QPoint(std::max(a.x(), b.x()) + dx, std::max(a.y(), b.y()) + dy));
}

void Draw::RedrawBetween(int x1, int y1, int x2, int y2)
{
    const QRect rect = BetweenRect(x1, y1, x2, y2);
    if (!rect.isNull())
        DrawRect(rect);
}

void Draw::RedrawFireLine()
{
    const BattleEngine& e = Engine();
    RedrawBetween(e.fireFromHex.column, e.fireFromHex.row, e.fireAtHex.column, e.fireAtHex.row);
}

void Draw::RedrawIf2D()
{
    if (!Is3D())
        Redraw();
}

// ---- overlays -------------------------------------------------------------------------------

void Draw::SetOverlay(int mode)
{
    // Choosing the active mode again gives kNoOverlay. Command range, reachable and fire range
    // only empty their data here and are not redrawn until their Show call.
    m_overlay = mode == m_overlay ? kNoOverlay : mode;
    switch (m_overlay) {
    case kNoOverlay:
    case kVisibleHexes:
        Redraw();
        break;
    case kCommandRange:
        m_command_hex = HexCoor(-1, -1);
        break;
    case kReachableHexes:
        m_reachable.Clear();
        m_marked.clear();
        break;
    case kFireRange:
        m_fire_range.Clear();
        m_marked.clear();
        break;
    default:
        break;
    }
}

void Draw::ShowCommandRange(const Counter& leader, int column, int row)
{
    m_command_leader = leader;
    m_command_hex = HexCoor(column, row);
    Redraw();
}

void Draw::MarkList(const List<HexCoor>& hexes)
{
    const Map& map = GetMap();
    // The grid is rebuilt from scratch, one byte per hex in row-major order: on a map 30 wide, hex
    // (5,2) is index 65. Hexes off the map are ignored.
    m_marked.assign(std::size_t(map.Width()) * std::size_t(map.Height()), 0);
    for (const HexCoor& hex : hexes)
        if (map.OnMap(hex.column, hex.row))
            m_marked[std::size_t(hex.row) * std::size_t(map.Width()) + std::size_t(hex.column)] = 1;
}

void Draw::ShowReachableHexes(const List<HexCoor>& hexes)
{
    // The caller may pass back the list from ReachableHexes itself. Clearing it before copying
    // would then empty the source, so only the marks are rebuilt.
    if (&hexes != &m_reachable) {
        m_reachable.Clear();
        m_reachable.Copy(hexes);
    }
    MarkList(m_reachable);
    Redraw();
}

void Draw::ShowFireRange(const List<HexCoor>& hexes)
{
    if (&hexes != &m_fire_range) {
        m_fire_range.Clear();
        m_fire_range.Copy(hexes);
    }
    MarkList(m_fire_range);
    Redraw();
}

bool Draw::VisibleHexesShown() const
{
    const BattleEngine& e = Engine();
    // Outside a replay a local-control query that answers false hides the overlay. Without a query
    // the local player is taken to have the move.
    if (!_in_replay && !(m_local_control ? m_local_control() : true))
        return false;
    if (!e.HasRule(kRuleExtremeFogOfWar))
        return true;
    // Under extreme fog the top unit's side t of the current hex decides. A fogged moving side
    // needs t to be the other side, and a fogged other side needs t to be the mover. Past those
    // checks, t itself must be fogged or the hex must have a spotter.
    const int s = e.SideToMove(), o = OtherSide(s);
    const HexCoor current = CurrentHex();
    const int t = e.TopUnitSide(current.column, current.row);
    if (e.IsFOW(s) && t != o)
        return false;
    if (e.IsFOW(o) && t != s)
        return false;
    return e.IsFOW(t) || e.HasSpotter(current.column, current.row, false);
}

bool Draw::InOverlay(int column, int row) const
{
    // This form finds the leader's range at each call; DrawOverlay finds it once per drawing and
    // calls the private form.
    return InOverlay(column, row, m_overlay == kCommandRange ? Engine().CommandRange(m_command_leader, false) : 0);
}

bool Draw::InOverlay(int column, int row, int command_range) const
{
    const Map& map = GetMap();
    auto marked = [&] {
        return map.OnMap(column, row) && !m_marked.empty() &&
               m_marked[std::size_t(row) * std::size_t(map.Width()) + std::size_t(column)] != 0;
    };
    switch (m_overlay) {
    case kVisibleHexes: {
        const HexCoor current = CurrentHex();
        return ViewCanSee(current.column, current.row, column, row);
    }
    case kCommandRange:
        // With no command hex, or a range of 0, every hex is in the set.
        return !IsSet(m_command_hex) || command_range == 0 ||
               HexDistance(m_command_hex.column, m_command_hex.row, column, row) <= command_range;
    case kReachableHexes:
        // An empty list puts every hex in the set.
        return m_reachable.Length() == 0 || marked();
    case kFireRange:
        // The current hex itself is never in the fire-range set.
        return m_fire_range.Length() == 0 || (marked() && HexCoor(column, row) != CurrentHex());
    default:
        return false;
    }
}

void Draw::DrawOverlay(Canvas& dc, const QRect& rect)
{
    // The leader is dropped here, so switching later to command range draws nothing until
    // ShowCommandRange gives a leader again.
    if (m_overlay == kNoOverlay || m_overlay == kVisibleHexes)
        m_command_leader = Counter();
    if (m_overlay == kNoOverlay)
        return;
    if (m_overlay == kVisibleHexes && !VisibleHexesShown())
        return;
    if (m_overlay == kCommandRange && m_command_leader.item == nullptr)
        return;
    // Shading darkens the hexes outside the set, while outlining marks the hexes inside it. Fire
    // range always shades.
    const bool shade = m_highlight_type == kHexShading || m_overlay == kFireRange;
    const HexRange range = VisibleHexes(rect.x(), rect.y(), rect.width(), rect.height());
    const int command_range = m_overlay == kCommandRange ? Engine().CommandRange(m_command_leader, false) : 0;
    for (int c = range.column; c < range.column + range.columns; ++c)
        for (int r = range.row; r < range.row + range.rows; ++r) {
            const bool in = InOverlay(c, r, command_range);
            if (shade && !in)
                DrawHexShade(dc, c, r);
            else if (!shade && in)
                DrawHexOutlineHighlight(dc, c, r);
        }
    // In 3D, Visible Hexes and command range also highlight the current hex, over the overlay.
    if (Is3D() && (m_overlay == kVisibleHexes || m_overlay == kCommandRange))
        DrawCurrentHexHighlight(dc);
}
