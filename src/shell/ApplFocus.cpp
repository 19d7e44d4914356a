// The main window's services for the current hex and for messages: making a hex
// current in the map view, the hex panel and the status bar together, redrawing
// hexes whose contents changed (what fog of war hides included), the highlights
// that follow the panel's selection, and the status line's messages.
#include "shell/ApplWindow.h"

#include "foundation/Logging.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "shell/FocusChoice.h"
#include "shell/MapStatus.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace
{
// Message id logged by CheckHex when a hex from a dialog or a peer lies off the map.
constexpr int kIdHexOffMap = 2800;
// The view's selection takes at most this many indices; SetHexRange passes the panel the full
// count.
constexpr int kViewSelection = 8;
// Hex distance out to which RedrawFogDistant looks for fogged hexes to redraw.
constexpr int kFogRadius = 6;

// Yields null when the row lies past the end of the stack, so UpdateHighlights drops such rows
// instead of failing.
const Counter* CounterAt(const List<Counter>& stack, int row)
{
    // Panel rows count from 0, the stack list from 1.
    auto* node = stack.GetAt(row + 1);
    return node != nullptr ? &node->data : nullptr;
}

// A counter with no command organization ranks as kLeaderItem; CommandRangeLeader keeps the
// commander with the lowest value.
int CommandLevel(const Counter& counter)
{
    const Item* organization = counter.CommandOrganization();
    return organization != nullptr ? organization->Type() : kLeaderItem;
}
} // namespace

// Hexes come from dialogs and peers: one off the map changes nothing.
bool ApplWindow::CheckHex(int x, int y, const char* function)
{
    if (m_engine->OnMap(x, y))
        return true;
    // Off-map hexes are logged as internal errors and the caller returns without touching the view
    // or the panel.
    logit(LOG_ERRORS, false, LOG_ERROR, kIdHexOffMap, __FILE__, __LINE__, function,
          "internal error: hex %d,%d is not on the map", x, y);
    return false;
}

// UpdateHighlights reads the panel's selection and the view's current hex, so it must come after
// both are set; the status bar's coordinates come last.
void ApplWindow::SetHex(int x, int y)
{
    if (!CheckHex(x, y, "ApplWindow::SetHex"))
        return;
    m_view->SelectHex(x, y);
    m_panel->SetHex(x, y);
    UpdateHighlights();
    ShowCoordinates(x, y);
}

void ApplWindow::ChangeHex(int x, int y)
{
    // Making the already-current hex current again does nothing, so its panel selection is kept;
    // CenterHex, by contrast, always resets through SetHex.
    if (!CheckHex(x, y, "ApplWindow::ChangeHex") || m_view->CurrentHex() == HexCoor(x, y))
        return;
    _in_pause = false;
    SetHex(x, y);
}

void ApplWindow::SetHexRange(int x, int y, const int* indices, int count)
{
    if (!CheckHex(x, y, "ApplWindow::SetHexRange"))
        return;
    _in_pause = false;
    // For example, with 12 indices the view gets the first 8 and the panel all 12.
    m_view->SetSelection(x, y, indices, std::min(count, kViewSelection));
    m_panel->SetHex(x, y, indices, count);
    UpdateHighlights();
    ShowCoordinates(x, y);
}

void ApplWindow::CenterHex(int x, int y, bool centre)
{
    if (!CheckHex(x, y, "ApplWindow::CenterHex"))
        return;
    // The window is repainted before the view scrolls to the hex; MoveToHex differs only in
    // leaving an already-current hex as it is.
    SetHex(x, y);
    repaint();
    m_view->ShowHex(x, y, centre);
}

void ApplWindow::MoveToHex(int x, int y, bool centre)
{
    if (!CheckHex(x, y, "ApplWindow::MoveToHex"))
        return;
    ChangeHex(x, y);
    repaint();
    m_view->ShowHex(x, y, centre);
}

void ApplWindow::ShowCurrentHex()
{
    // The view's current hex is re-read into the panel without changing the view's selection.
    const HexCoor current = m_view->CurrentHex();
    m_panel->SetHex(current.column, current.row);
    UpdateHighlights();
    ShowCoordinates(current.column, current.row);
}

void ApplWindow::RefreshCurrentHex()
{
    _in_pause = false;
    const HexCoor current = m_view->CurrentHex();
    m_view->ClearSelection();
    // Unlike the other entry points this has no CheckHex, so an off-map current hex is skipped
    // without a log.
    if (m_engine->OnMap(current.column, current.row))
        m_view->RedrawHex(current.column, current.row);
    ShowCurrentHex();
}

void ApplWindow::DisplayHex(int x, int y)
{
    if (!CheckHex(x, y, "ApplWindow::DisplayHex"))
        return;
    // Only the current hex has its selection cleared and the panel re-read; other hexes are just
    // redrawn.
    const bool current = m_view->CurrentHex() == HexCoor(x, y);
    if (current)
        m_view->ClearSelection();
    m_view->RedrawHex(x, y);
    if (current) {
        m_panel->SetHex(x, y);
        UpdateHighlights();
    }
}

void ApplWindow::FocusHex(int x, int y)
{
    if (!CheckHex(x, y, "ApplWindow::FocusHex"))
        return;
    // Marks the game changed, redraws the hex with its neighbours and the fogged hexes near and
    // far, then makes it current.
    SetChanged(true);
    m_view->RedrawHexAndAdjacent(x, y);
    RedrawFogAround(x, y, true);
    SetHex(x, y);
}

namespace
{
// The hex's top counter belongs to a side under fog of war.
bool TopSideFogged(const GameEngine& e, int c, int r)
{
    const int side = e.TopUnitSide(c, r);
    // Only sides 0 and 1 count; any other value returned for the hex is treated as not fogged.
    return (side == 0 || side == 1) && e.IsFOW(side);
}
} // namespace

void ApplWindow::RedrawFogAround(int x, int y, bool wide)
{
    if (!CheckHex(x, y, "ApplWindow::RedrawFogAround"))
        return;
    GameEngine& e = *m_engine;
    auto fogged = [&e](int c, int r) { return TopSideFogged(e, c, r); };
    // The six neighbours are redrawn only when their top counter's side is under fog of war and
    // the hex holds a leader; wide adds the radius scan.
    for (uint32_t d : {Direction::Up, Direction::UpRight, Direction::DownRight, Direction::Down, Direction::DownLeft,
                       Direction::UpLeft}) {
        HexCoor n;
        if (e.Adjacent(Direction(d), x, y, n) && fogged(n.column, n.row) && e.HasLeader(n.column, n.row))
            m_view->RedrawHex(n.column, n.row);
    }
    if (wide)
        RedrawFogDistant(x, y);
}

void ApplWindow::RedrawFogDistant(int x, int y)
{
    if (!CheckHex(x, y, "ApplWindow::RedrawFogDistant"))
        return;
    GameEngine& e = *m_engine;
    auto fogged = [&e](int c, int r) { return TopSideFogged(e, c, r); };
    int first_column, last_column, first_row, last_row;
    // The clamped box is square, so the distance test trims it to the hex radius; only fogged
    // hexes that are spotted are redrawn.
    e.ClampBox(x, y, kFogRadius, first_column, last_column, first_row, last_row);
    for (int c = first_column; c <= last_column; ++c)
        for (int r = first_row; r <= last_row; ++r)
            if (HexDistance(x, y, c, r) <= kFogRadius && fogged(c, r) && e.HexSpotted(c, r) != 0)
                m_view->RedrawHex(c, r);
}

void ApplWindow::ShowMove(int x1, int y1, int x2, int y2)
{
    if (!CheckHex(x1, y1, "ApplWindow::ShowMove") || !CheckHex(x2, y2, "ApplWindow::ShowMove"))
        return;
    // A move ends any shown fire, so the engine's fire hexes are reset to off-map before the
    // redraw.
    m_engine->fireFromHex = HexCoor(-1, -1);
    m_engine->fireAtHex = HexCoor(-1, -1);
    // Under manual defensive fire the panel's selection is dropped; otherwise the panel is just
    // output again.
    if (m_engine->HasRule(kRuleManualDefensiveFire))
        m_panel->SelectNone();
    else
        m_panel->Output();
    m_view->RedrawBetween(x1, y1, x2, y2);
    m_view->RedrawHex(x1, y1);
    m_view->RedrawHex(x2, y2);
}

void ApplWindow::RefreshMeleeHex()
{
    // Nothing happens when the defending hex is off the map; the melee is cleared before the
    // current hex is refreshed so the refresh shows the hex without it.
    const HexCoor defending = m_engine->defendingHex;
    if (!m_engine->OnMap(defending.column, defending.row))
        return;
    m_engine->ClearMelee();
    RefreshCurrentHex();
    m_view->RedrawHexAndAdjacent(defending.column, defending.row);
}

// ---- highlights that follow the panel's selection ----------------------------------------

void ApplWindow::UpdateHighlights()
{
    // Rows selected in the panel are matched to counters of the current hex's stack; the view gets
    // all the rows, even those the stack lacks.
    const std::vector<int> rows = m_panel->Selection().SelectedRows(UnitSelection::kCommandRows);
    m_view->SetSelectedUnits(rows.data(), int(rows.size()));
    const HexCoor current = m_view->CurrentHex();
    const List<Counter>& stack = m_engine->Stack(current.column, current.row);
    std::vector<const Counter*> selected;
    for (int row : rows)
        if (const Counter* counter = CounterAt(stack, row))
            selected.push_back(counter);

    // In highlight mode 10 the first selected counter's organization is highlighted, or none when
    // its side is under fog of war; with nothing selected the highlight is left as it was.
    if (m_view->HighlightMode() == 10) {
        if (!selected.empty()) {
            const Counter& first = *selected.front();
            m_view->HighlightOrganization(m_engine->IsFOW(CounterSide(first)) ? nullptr
                                                                             : first.CommandOrganization());
        }
        m_panel->Output();
    }
    // Only the active overlay is recomputed; other modes leave the overlays as they are.
    switch (m_view->OverlayMode()) {
    case Draw::kCommandRange:
        UpdateCommandRange(selected);
        break;
    case Draw::kReachableHexes:
        UpdateReachableHexes(selected);
        break;
    case Draw::kFireRange:
        UpdateFireRange(selected);
        break;
    default:
        break;
    }
}

// With a selection the scan stops at the first fogged counter and sets refused, but a commander
// chosen before it is kept; with none, the whole stack is scanned and fogged counters are skipped
// silently. Ties keep the earlier counter, e.g. levels 3, 2, 2 choose the first 2.
const Counter* CommandRangeLeader(const std::vector<const Counter*>& selected, const List<Counter>& stack,
                                  const std::function<bool(const Counter&)>& fogged, bool& refused)
{
    refused = false;
    const Counter* chosen = nullptr;
    auto consider = [&chosen](const Counter& counter) {
        if (counter.IsCommander() && (chosen == nullptr || CommandLevel(counter) < CommandLevel(*chosen)))
            chosen = &counter;
    };
    if (!selected.empty()) {
        for (const Counter* counter : selected) {
            if (fogged(*counter)) {
                refused = true;
                break;
            }
            consider(*counter);
        }
    } else {
        for (const Counter& counter : stack)
            if (!fogged(counter))
                consider(counter);
    }
    return chosen;
}

// The first selected counter that is not a leader, else the first selected (a leader), else null.
const Counter* OverlayCandidate(const std::vector<const Counter*>& selected)
{
    for (const Counter* counter : selected)
        if (CounterType(*counter) != kLeaderItem)
            return counter;
    return selected.empty() ? nullptr : selected.front();
}

void ApplWindow::UpdateCommandRange(const std::vector<const Counter*>& selected)
{
    const HexCoor current = m_view->CurrentHex();
    bool refused = false;
    const Counter* chosen =
        CommandRangeLeader(selected, m_engine->Stack(current.column, current.row),
                           [this](const Counter& counter) { return m_engine->IsFOW(CounterSide(counter)); }, refused);
    // The refusal message and a range for a commander found before the fogged counter can both be
    // shown.
    if (refused)
        ErrorMessage("Cannot highlight command range under FOW");
    if (chosen != nullptr)
        m_view->ShowCommandRange(*chosen, current.column, current.row);
    else
        m_view->ShowCommandRange(Counter(), -1, -1);
}

void ApplWindow::UpdateReachableHexes(const std::vector<const Counter*>& selected)
{
    // Cleared on each call so that with no candidate the view is given an empty set.
    m_reachable.Clear();
    const Counter* candidate = OverlayCandidate(selected);
    if (candidate != nullptr && m_engine->IsFOW(CounterSide(*candidate))) {
        ErrorMessage("Cannot highlight reachable hexes under FOW");
        candidate = nullptr;
    }
    if (candidate != nullptr) {
        const HexCoor current = m_view->CurrentHex();
        List<PathHex> reached;
        m_engine->ReachableHexes(current.column, current.row, *candidate, reached);
        for (const PathHex& hex : reached)
            m_reachable.Add(hex.hex);
    }
    m_view->ShowReachableHexes(m_reachable);
}

void ApplWindow::UpdateFireRange(const std::vector<const Counter*>& selected)
{
    List<HexCoor> hexes;
    const Counter* candidate = OverlayCandidate(selected);
    if (candidate != nullptr && m_engine->IsFOW(CounterSide(*candidate))) {
        ErrorMessage("Cannot highlight fire range under FOW");
        candidate = nullptr;
    }
    // A space means no weapon: the fire-range list then stays empty.
    const char weapon = candidate != nullptr && candidate->item != nullptr ? candidate->item->Weapon() : ' ';
    if (candidate != nullptr && weapon != ' ') {
        const HexCoor current = m_view->CurrentHex();
        const int range = m_engine->MaxRange(weapon);
        int first_column, last_column, first_row, last_row;
        m_engine->ClampBox(current.column, current.row, range, first_column, last_column, first_row, last_row);
        for (int c = first_column; c <= last_column; ++c)
            for (int r = first_row; r <= last_row; ++r) {
                if (HexDistance(current.column, current.row, c, r) > range)
                    continue;
                if (m_engine->CheckUnitFire(*candidate, current.column, current.row, c, r, false, true))
                    hexes.Add(HexCoor(c, r));
                // Reset after each test so that no test's blocking hex is left behind.
                m_engine->SetBlockingHex(HexCoor(-1, -1));
            }
        // When no hex passes, the current hex alone is shown.
        if (hexes.Length() == 0)
            hexes.Add(current);
    }
    m_view->ShowFireRange(hexes);
}

// ---- messages ----------------------------------------------------------------------------

void ApplWindow::ErrorMessage(const char* text)
{
    StatusText(text);
    // The beep follows only when the view's Beep setting is on; an installed m_beep replaces the
    // system beep.
    HoldRefusal();
    if (m_view->Beep()) {
        if (m_beep)
            m_beep();
        else
            QApplication::beep();
    }
}

void ApplWindow::StatusText(const char* text)
{
    // A null text clears the status line.
    SetStatusLine(QString::fromUtf8(text != nullptr ? text : ""));
}

void ApplWindow::ShowStatus()
{
    TextString status;
    GetStatusLine(status);
    StatusText(status.Text());
}

void ApplWindow::ShowCoordinates(int x, int y)
{
    // A covered battle shows no hex; the cover's end shows the current one.
    if (m_map_status != nullptr)
        m_map_status->SetText(1, IsBattleCovered() ? QString() : QStringLiteral("(%1, %2)").arg(x).arg(y));
}

QString ApplWindow::CoordinatesText() const
{
    // Empty when the window has no map status bar.
    return m_map_status != nullptr ? m_map_status->Text(1) : QString();
}

void ApplWindow::ClearMessage()
{
    ShowStatus();
    // The blocking hex is read before it is reset so its hex can still be redrawn; the map text is
    // cleared last.
    const HexCoor blocking = m_engine->BlockingHex();
    m_engine->SetBlockingHex(HexCoor(-1, -1));
    if (m_engine->OnMap(blocking.column, blocking.row))
        m_view->RedrawHex(blocking.column, blocking.row);
    m_view->SetMapText("", -1, -1);
}

void ApplWindow::ForgetSightTest()
{
    m_engine->SetBlockingHex(HexCoor(-1, -1));
}

void ApplWindow::ClearOld()
{
    List<HexCoor> hexes;
    // The changed hexes are read before the engine's ClearOld and redrawn after it, only those on
    // the map.
    m_engine->ChangedHexes(hexes);
    m_engine->ClearOld();
    for (const HexCoor& hex : hexes)
        if (m_engine->OnMap(hex.column, hex.row))
            m_view->RedrawHex(hex.column, hex.row);
}
