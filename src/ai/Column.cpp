/*
 * Runs a road column as a chain of single-hex moves. StartColumn resets the state and moves the
 * first units from _current into _next. Each ColumnStep then takes a follower from beside the hex
 * just left, shifts _next back to that hex and _current to the follower, and moves the follower's
 * units forward. _trail keeps every entered hex out of later searches.
 */
#include "ai/Column.h"

#include "foundation/Logging.h"
#include "model/Item.h"
#include "model/Units.h"

Column::Column() = default;
Column::~Column() = default;

bool Column::RoadConnected(HexCoor from, HexCoor to) const
{
    return BridgeBetween(from.column, from.row, to.column, to.row, 1) ||
           RoadBetween(from.column, from.row, to.column, to.row);
}

bool Column::InOrganization(const Counter& counter, const Item* organization)
{
    // A null organisation means the column was started without a selection, so every counter
    // qualifies.
    if (!organization)
        return true;
    const Item* own = counter.CommandOrganization();
    // A counter with no command organisation belongs to no organisation.
    return own && organization->Contains(own);
}

bool Column::HoldsColumnUnit(HexCoor hex, const Item* organization) const
{
    for (const Counter& counter : Stack(hex.column, hex.row))
        if (counter.item && !IsLeaderType(counter) && counter.HasFlags(kColumn) &&
            InOrganization(counter, organization))
            return true;
    return false;
}

Item* Column::WidestOrganization(HexCoor hex) const
{
    Item* widest = nullptr;
    for (const Counter& counter : Stack(hex.column, hex.row)) {
        const int32_t type = CounterType(counter);
        if (type == kSupplyItem || type == kGunboatItem)
            continue;
        Item* organization = counter.CommandOrganization();
        // An organisation replaces the current pick only when it contains it. With brigade A found
        // first and then a division holding A, the division is kept; an unrelated brigade found
        // later does not replace it.
        if (organization && (!widest || organization->Contains(widest)))
            widest = organization;
    }
    return widest;
}

Column::Selection Column::CutAfterFirstUnit(HexCoor hex, Selection selection) const
{
    for (size_t i = 0; i < selection.size(); ++i) {
        const Counter* counter = SelectedCounter(hex.column, hex.row, selection.data(), static_cast<int>(i));
        // Positions that name no counter are passed over, and a selection with no unit in it comes
        // back whole.
        if (counter && !IsLeaderType(*counter)) {
            selection.resize(i + 1);
            break;
        }
    }
    return selection;
}

bool Column::InTrail(HexCoor hex) const
{
    for (const HexCoor& entered : _trail)
        if (entered == hex)
            return true;
    return false;
}

std::vector<HexCoor> Column::FollowerHexes() const
{
    std::vector<HexCoor> hexes;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor neighbour;
        // Leaving out _next and the trail keeps the column from drawing units out of hexes it has
        // just filled.
        if (Adjacent(d, _current.column, _current.row, neighbour) && OnMap(neighbour.column, neighbour.row) &&
            neighbour != _next && !InTrail(neighbour))
            hexes.push_back(neighbour);
    }
    return hexes;
}

bool Column::FindOrganizationFollower(HexCoor& follower, Selection& selection) const
{
    bool found = false;
    bool foundRoad = false;
    int foundCost = 0;
    for (const HexCoor hex : FollowerHexes()) {
        const List<Counter>& stack = Stack(hex.column, hex.row);
        Selection picked;
        const Counter* first = nullptr;
        int position = 0;
        for (const Counter& counter : stack) {
            ++position;
            if (!counter.item || !InOrganization(counter, _columnOrganization))
                continue;
            if (IsLeaderType(counter)) {
                picked.push_back(position);
            } else if (counter.HasFlags(kColumn)) {
                picked.push_back(position);
                first = &counter;
                break;
            }
        }
        // A hex whose only qualifying counters are leaders gives no follower.
        if (!first)
            continue;
        const int cost = CounterStepCost(*first, hex.column, hex.row, _current.column, _current.row, 1,
                                         first->HasFlags(kEmbarked), BridgeWeight(*first));
        // The cost is that of stepping from the candidate into the current hex; zero means the
        // step cannot be made.
        if (cost == 0)
            continue;
        const bool road = RoadConnected(hex, _current);
        // Road beats off-road, then the lower cost wins, and ties keep the earlier direction. An
        // off-road hex at cost 2, then a road hex at cost 5, then a road hex at cost 3 ends with
        // the last one picked.
        const bool better = !found || (road && !foundRoad) || (road == foundRoad && cost < foundCost);
        if (better) {
            found = true;
            foundRoad = road;
            foundCost = cost;
            follower = hex;
            selection = picked;
        }
    }
    return found;
}

bool Column::FindAnyFollower(HexCoor& follower, Selection& selection, bool& ambiguous) const
{
    ambiguous = false;
    bool found = false;
    bool foundRoad = false;
    for (const HexCoor hex : FollowerHexes()) {
        const List<Counter>& stack = Stack(hex.column, hex.row);
        if (stack.IsEmpty() || !stack.Head()->data.HasFlags(kColumn))
            continue;
        const bool road = RoadConnected(hex, _current);
        if (found && road && foundRoad) {
            ambiguous = true;
            return false;
        }
        // A later off-road candidate replaces an earlier off-road one; once a road-connected one
        // is held, off-road candidates are ignored.
        if (!found || !foundRoad) {
            found = true;
            foundRoad = road;
            follower = hex;
        }
    }
    if (found)
        selection = CutAfterFirstUnit(follower, WholeStack(follower));
    return found;
}

Column::Selection Column::WholeStack(HexCoor hex) const
{
    Selection all(static_cast<size_t>(Stack(hex.column, hex.row).Length()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i) + 1;
    return all;
}

TextString Column::MoveSelection(HexCoor from, HexCoor to, Selection selection, TextString& report)
{
    int n = static_cast<int>(selection.size());
    return MoveUnits(from.column, from.row, to.column, to.row, selection.data(), n, report);
}

TextString Column::StartColumn(int x1, int y1, int x2, int y2, const int* positions, int count,
                               TextString& report)
{
    TraceScope trace(1, "Column::StartColumn");
    _current = HexCoor(x1, y1);
    _next = HexCoor(x2, y2);
    _columnOrganization = nullptr;
    _stepOrganization = nullptr;
    _trail.Clear();
    // Seeding the trail with the entered hex keeps its units from being taken as the next
    // follower.
    _trail.Add(_next);
    report = "";
    if (!positions || count <= 0)
        return MoveSelection(_current, _next, CutAfterFirstUnit(_current, WholeStack(_current)), report);
    _columnOrganization = WidestOrganization(_current);
    Selection selection(positions, positions + count);
    // Off the road the whole selection moves; only a road move is cut to its leaders and first
    // unit.
    if (RoadConnected(_current, _next))
        selection = CutAfterFirstUnit(_current, selection);
    return MoveSelection(_current, _next, selection, report);
}

TextString Column::ColumnStep(HexCoor& left, HexCoor& entered, TextString& report)
{
    TraceScope trace(1, "Column::ColumnStep");
    left = HexCoor();
    entered = _current;
    report = "";
    // No column has been started, or the map changed under it.
    if (!OnMap(_current.column, _current.row))
        return "";
    // The units of the current hex could not leave: the road ahead is blocked.
    if (HoldsColumnUnit(_current, _columnOrganization) && RoadConnected(_current, _next))
        return "";
    HexCoor follower;
    Selection selection;
    if (_columnOrganization) {
        if (!FindOrganizationFollower(follower, selection))
            return "";
        _stepOrganization = _columnOrganization;
    } else {
        bool ambiguous = false;
        if (!FindAnyFollower(follower, selection, ambiguous))
            return ambiguous ? "Ambiguous next unit to move by column" : "";
    }
    // After A moved into B, _current is A and _next is B. A follower F beside A makes _next A and
    // _current F, adds A to the trail, and moves F into A.
    _next = _current;
    _current = follower;
    _trail.Add(_next);
    left = follower;
    entered = _next;
    return MoveSelection(_current, _next, selection, report);
}
