/*
 * Adds the AI layer over AIBase: fog-of-war answers, a grid of distances to the enemy, and
 * per-side orders walked one at a time. The enemy distance grid is filled breadth first from enemy
 * hexes and read back by EnemyDistance and MeasureEnemyDistances. StartPhaseOrders sorts the
 * side's orders and makes the first one current. StartScan puts _scanHex at one corner of the
 * current order's area, chosen by _sweep, and NextScanHex walks it to the opposite corner.
 * _current, _scanHex and _sweep form one shared state that ForgetCurrent resets and that is saved
 * after the orders and restored by ReadOrderSection.
 */
#include "ai/AI.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Misc.h"
#include "model/RecordText.h"

#include <climits>
#include <cstdio>
#include <istream>
#include <ostream>

namespace
{

// Parameter 2: the value seeded at enemy hexes and the farthest distance told.
constexpr int kDistanceParameter = 2;
// Parameter numbers read through Parameter() for the stack range and the two stack limits.
constexpr int kStackRangeParameter = 14;
constexpr int kStackLimitParameter = 18;
constexpr int kColumnStackLimitParameter = 19;
// Message id passed to logit for the warning about an order position outside the order list.
constexpr int kIdOrderPosition = 0;

// Texts of the trace line; a value outside its table prints "?".
constexpr const char* kItemKinds[] = {"Army",   "Corps", "Division", "Brigade",
                                      "Leader", "Unit",  "Supply",   "Ship"};
// Indexed by order.type; kGoalCodes below is indexed by order.goal.
constexpr const char* kOrderCodes[] = {"DE", "D", "NO", "A", "AE"};
constexpr const char* kGoalCodes[] = {"UDF", "AAT", "ADE", "ATL", "ATR", "DRL",
                                      "DRR", "DDL", "DDR", "FBA", "SCR", "RES"};

// Returns "?" for negative or too large indexes, so a kItemKinds index of 8 prints "?".
template <size_t N> const char* TableText(const char* const (&table)[N], int64_t index)
{
    return index >= 0 && index < static_cast<int64_t>(N) ? table[index] : "?";
}

// Every refusal in this file is reported under the "AI::Read" label, and the caller returns what
// RefuseRecord returns.
bool RefuseSection(const char* reason)
{
    return RefuseRecord("AI::Read", reason);
}

} // namespace

AI::AI()
{
    TraceScope trace(1, "AI::AI");
    // Gives the grid at least 1 by 1 cells from the start, so EnemyDistance has a grid to check
    // before the first MakeEnemyDistance.
    FitDistanceGrid();
}

AI::~AI()
{
    TraceScope trace(1, "AI::~AI");
}

// ---- Engine questions ----

bool AI::IsHexOccupied(int c, int r) const
{
    // An empty hex is never occupied, and a holder that is no side always counts as occupied.
    if (!Units::IsHexOccupied(c, r))
        return false;
    const int holder = TopUnitSide(c, r);
    if (!IsSide(holder))
        return true;
    // When the holder's enemy plays in fog, a hex whose units are all abandoned and not spotted by
    // the holder counts as empty.
    if (_fow[OtherSide(holder)] && AllAbandoned(c, r) && Units::Spotted(holder, c, r) != kSpotted)
        return false;
    // Only when the holder itself plays in fog does the answer depend on whether the hex is
    // spotted.
    if (!_fow[holder])
        return true;
    return HexSpotted(c, r) == kSpotted;
}

int AI::AIMode(int side) const
{
    // Any index that is not a side reads as kManual.
    return IsSide(side) ? _mode[side] : kManual;
}

int AI::AIStackLimit() const
{
    return Parameter(kStackLimitParameter);
}

int AI::AIColumnStackLimit() const
{
    return Parameter(kColumnStackLimitParameter);
}

int AI::AIStackRange() const
{
    return Parameter(kStackRangeParameter);
}

bool AI::IsFOW(int side) const
{
    // Once the game is over, fog is off for both sides.
    if (_game_over)
        return false;
    return IsSide(side) && _fow[side];
}

bool AI::IsEnemyFOW(int side) const
{
    return IsSide(side) && _fow[OtherSide(side)];
}

void AI::FitDistanceGrid()
{
    // Clamping to 1 keeps a 0 by 0 map at a 1 by 1 grid. The grid is reallocated only when the
    // size changes, so callers that need fresh values must fill it.
    const int width = std::max(Width(), 1);
    const int height = std::max(Height(), 1);
    if (_distance.Width() != width || _distance.Height() != height)
        _distance.Allocate(width, height, 0);
}

// Stores closeness, not distance. Each qualifying enemy hex gets the parameter value, and each
// step away loses 1 until 1 is reached. With a value of 5, a hex four steps away gets 1 and one
// five steps away keeps 0. Hexes whose top unit has gunboats are not seeds.
void AI::MakeEnemyDistance()
{
    TraceScope trace(2, "AI::MakeEnemyDistance");
    FitDistanceGrid();
    _distance.Fill(0);
    const int enemy = OtherSide(SideToMove());
    const int seed = Parameter(kDistanceParameter);
    // _queue is kept between calls and used as a list with a moving head, so it must be emptied
    // before seeding.
    _queue.clear();
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            if (TopUnitSide(c, r) == enemy && HasCombatUnit(c, r) && HexGunboats(c, r) == 0) {
                _distance[c][r] = seed;
                _queue.push_back(HexCoor(c, r));
            }
    // Breadth first from every seed at once: a hex is first reached at its
    // highest value, so it joins the queue at most once.
    for (size_t head = 0; head < _queue.size(); ++head) {
        const HexCoor hex = _queue[head];
        const int v = _distance[hex.column][hex.row] - 1;
        if (v < 1)
            continue;
        for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
            HexCoor n;
            if (!Adjacent(d, hex.column, hex.row, n) || v <= _distance[n.column][n.row])
                continue;
            _distance[n.column][n.row] = v;
            // A neighbour given 1 is not queued, because its own neighbours would get 0, which the
            // grid already holds.
            if (v > 1)
                _queue.push_back(n);
        }
    }
}

// Turns closeness back into steps: with a limit of 5, an enemy hex gives 0, a cell of 1 gives 4,
// and an unreached hex gives 5. A hex outside the grid also gives the limit.
int AI::EnemyDistance(int c, int r) const
{
    const int limit = Parameter(kDistanceParameter);
    if (!_distance.Holds(c, r))
        return limit;
    return limit - _distance[c][r];
}

int AI::EnemyDistanceLimit() const
{
    return Parameter(kDistanceParameter);
}

bool AI::ReadModuleData()
{
    TraceScope trace(1, "AI::ReadModuleData");
    _distance.Free();
    const bool result = AIBase::ReadModuleData();
    // Refits the grid after the base read so it matches the map size the module data now sets.
    FitDistanceGrid();
    return result;
}

// ---- Battle and phase ----

bool AI::New(std::istream& in, TextString& report, List<Arrival>& arrivals, List<int32_t>& released,
             List<HexCoor>& hexes)
{
    TraceScope trace(1, "AI::New");
    // Orders and the current position are dropped before the base reads the new battle, so none
    // refer to the old one.
    ++_battleSerial;
    _orders.Clear();
    ForgetCurrent();
    return AIBase::New(in, report, arrivals, released, hexes);
}

TextString AI::NewPhase(TextString& report, List<HexCoor>& hexes, List<HexCoor>& routHexes,
                        List<Arrival>& arrivals, List<int32_t>& released)
{
    TraceScope trace(1, "AI::NewPhase");
    const TextString text = AIBase::NewPhase(report, hexes, routHexes, arrivals, released);
    // Orders start after the base has moved the phase on, so SideToMove and CurrentPhase are the
    // new phase's.
    StartPhaseOrders();
    // When the side to move plays in fog, both the report and the returned text are emptied.
    if (IsFOW(SideToMove())) {
        report = "";
        return TextString();
    }
    return text;
}

void AI::Reset()
{
    TraceScope trace(1, "AI::Reset");
    ++_battleSerial;
    AIBase::Clear();
    ForgetCurrent();
    // The AI modes are left as they were set.
    _fow[0] = _fow[1] = false;
}

// ---- Control ----

void AI::SetAIMode(int side, int mode)
{
    // Indexes that are not a side are ignored, and the mode value is stored unchecked.
    if (IsSide(side))
        _mode[side] = mode;
}

void AI::SetFOWFlag(int side, bool fow)
{
    if (IsSide(side))
        _fow[side] = fow;
}

void AI::ForgetCurrent()
{
    // Position 0 means no current order.
    _current = 0;
    _scanHex = HexCoor();
}

void AI::ClearSideOrders(int side)
{
    if (!IsSide(side))
        return;
    _orders.ClearOrders(side);
    // _current indexes the side to move's list, so it is reset only when that list is the one
    // emptied.
    if (side == SideToMove())
        ForgetCurrent();
}

void AI::StartPhaseOrders()
{
    TraceScope trace(2, "AI::StartPhaseOrders");
    ProfileScope profile(Profiling(), ProfileEntry::Planning);
    const int side = SideToMove();
    const int enemy = OtherSide(side);
    if (!IsSide(side))
        return;
    // Checked before reinforcements are added, so a side without orders gets none from its
    // reinforcements.
    const bool hasOrders = !_orders.Orders(side).IsEmpty();
    // Areas are rebuilt from where the units now stand, unless the manual defensive fire rule is
    // set.
    if (!HasRule(kRuleManualDefensiveFire) && hasOrders)
        RebuildAreas(side);
    if (CurrentPhase() == MovementPhase && hasOrders)
        for (const Reinforce& group : Reinforcements(side))
            for (const Counter& counter : group.counters)
                _orders.AddToOrders(counter, group.hex.column, group.hex.row);
    // In defensive fire the enemy's areas are rebuilt, so they reflect where the enemy's units now
    // stand.
    if (CurrentPhase() == DefensiveFirePhase && !_orders.Orders(enemy).IsEmpty())
        RebuildAreas(enemy);
    if (hasOrders) {
        _orders.Sort(side);
        _current = 1;
        StartScan();
    } else {
        ForgetCurrent();
    }
}

// ---- The current order and its scan ----

int AI::CurrentPosition() const
{
    const int side = SideToMove();
    // Positions run from 1 to the list length. A position past the end, as NextOrder leaves after
    // the last order, reads as 0.
    if (!IsSide(side) || _current < 1 || _current > _orders.Orders(side).Length())
        return 0;
    return _current;
}

Order* AI::CurrentOrder()
{
    const int position = CurrentPosition();
    return position == 0 ? nullptr : &_orders.Orders(SideToMove()).GetAt(position)->data;
}

const Order* AI::CurrentOrder() const
{
    return const_cast<AI*>(this)->CurrentOrder();
}

void AI::SetCurrentPosition(int position)
{
    // The position is not range checked and the scan is not restarted; CurrentPosition treats an
    // out-of-range value as no order.
    _current = position;
}

bool AI::NextOrder()
{
    // Returns false once it steps past the last order, and StartScan then clears the scan hex.
    ++_current;
    StartScan();
    return CurrentOrder() != nullptr;
}

int AI::SweepOf(const Order& order)
{
    // Sweeps run 0 to 7. An order with a leader hex whose leader is not in column uses the
    // opposite half, so 1 becomes 5 and 6 becomes 2.
    int sweep = order.direction & 7;
    if (!order.leader_hex.IsNone() && !order.leader.HasFlags(kColumn))
        sweep = sweep < 4 ? sweep + 4 : sweep - 4;
    return sweep;
}

// Counts each own hex in the area once, at its first counter of the order's organization that can
// still fight and is not a gun, leader or supply. If no hex counts, the minimum stays INT_MAX and
// the maximum stays INT_MIN. It reads the grid from the last MakeEnemyDistance.
void AI::MeasureEnemyDistances(const Order& order)
{
    _minEnemyDistance = INT_MAX;
    _maxEnemyDistance = INT_MIN;
    if (!order.organization || order.area.IsEmpty())
        return;
    const int side = SideToMove();
    const BoundingBox& area = order.area;
    for (int c = area.first_column; c <= area.last_column; ++c) {
        for (int r = area.first_row; r <= area.last_row; ++r) {
            if (!OnMap(c, r) || TopUnitSide(c, r) != side)
                continue;
            for (const Counter& counter : Stack(c, r)) {
                const int32_t type = CounterType(counter);
                if (counter.CommandOrganization() != order.organization ||
                    counter.HasFlags(kRouted | kUncrewed | kFixed | kSpiked) || IsGunType(counter) ||
                    type == kLeaderItem || type == kSupplyItem)
                    continue;
                const int e = EnemyDistance(c, r);
                _minEnemyDistance = std::min(_minEnemyDistance, e);
                _maxEnemyDistance = std::max(_maxEnemyDistance, e);
                break;
            }
        }
    }
}

void AI::StartScan()
{
    const Order* order = CurrentOrder();
    if (!order) {
        _scanHex = HexCoor();
        // With no current order, sweep 1 is left in place.
        _sweep = 1;
        return;
    }
    if (CurrentPhase() == MovementPhase)
        MeasureEnemyDistances(*order);
    _sweep = SweepOf(*order);
    const BoundingBox& area = order->area;
    if (area.IsEmpty()) {
        _scanHex = HexCoor();
        return;
    }
    // Odd orders start in the last column, orders 2, 3, 6 and 7 in the last row.
    _scanHex = HexCoor((_sweep & 1) ? area.last_column : area.first_column,
                       (_sweep & 2) ? area.last_row : area.first_row);
}

// Sweeps 0 to 3 walk along a row and then change row: 0 and 2 move right, 1 and 3 move left, 0 and
// 1 go down, 2 and 3 go up. Sweeps 4 to 7 walk down or up a column and then change column. For
// columns 2 to 3, rows 5 to 6 and sweep 0, the walk is (2,5), (3,5), (2,6), (3,6), and then the
// scan hex becomes none.
void AI::NextScanHex()
{
    const Order* order = CurrentOrder();
    if (!order || _scanHex.IsNone()) {
        _scanHex = HexCoor();
        return;
    }
    const int f = order->area.first_column, l = order->area.last_column;
    const int t = order->area.first_row, b = order->area.last_row;
    int& c = _scanHex.column;
    int& r = _scanHex.row;
    bool done = false;
    switch (_sweep) {
    case 0:
    case 2:
        if (++c > l) {
            c = f;
            r += _sweep == 0 ? 1 : -1;
        }
        done = _sweep == 0 ? r > b : r < t;
        break;
    case 1:
    case 3:
        if (--c < f) {
            c = l;
            r += _sweep == 1 ? 1 : -1;
        }
        done = _sweep == 1 ? r > b : r < t;
        break;
    case 4:
    case 5:
        if (++r > b) {
            r = t;
            c += _sweep == 4 ? 1 : -1;
        }
        done = _sweep == 4 ? c > l : c < f;
        break;
    default:
        if (--r < t) {
            r = b;
            c += _sweep == 6 ? 1 : -1;
        }
        done = _sweep == 6 ? c > l : c < f;
        break;
    }
    if (done)
        _scanHex = HexCoor();
}

// ---- Orders of units ----

bool AI::BelongsTo(const Counter& counter, const Item* organization)
{
    // False when either pointer is null. Otherwise true for a counter commanded by the
    // organization and for the organization's own item.
    return organization && counter.item &&
           (counter.CommandOrganization() == organization || counter.item == organization);
}

int AI::OrderType(const Item* item) const
{
    const Order* order = _orders.FindOrder(item);
    return order ? order->type : kOrderNone;
}

bool AI::OrderOf(const Counter& counter, Order& out) const
{
    if (!counter.item)
        return false;
    const Order* order = _orders.FindOrder(counter.item);
    // An item's own order comes first, and its command organization's order is the fallback.
    if (!order)
        order = _orders.FindOrder(counter.CommandOrganization());
    if (!order)
        return false;
    out = *order;
    return true;
}

bool AI::IsUnderDefendOrder(const Counter& counter) const
{
    Order order;
    return OrderOf(counter, order) && order.IsDefend();
}

void AI::RebuildOrderArea(Order& order, int side)
{
    // Every counter of every hex topped by the side is offered to AddUnit, which decides what
    // widens the area.
    order.area = BoundingBox();
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            if (TopUnitSide(c, r) == side)
                for (const Counter& counter : Stack(c, r))
                    order.AddUnit(counter, c, r);
}

void AI::RebuildAreas(int side)
{
    TraceScope trace(2, "AI::RebuildAreas");
    if (!IsSide(side))
        return;
    // The old areas are cleared first, because AddToOrders only adds hexes to them.
    _orders.ClearAreas(side);
    for (int c = 0; c < Width(); ++c)
        for (int r = 0; r < Height(); ++r)
            AddHexToOrders(c, r, side);
}

void AI::AddHexToOrders(int c, int r, int side)
{
    if (!IsSide(side) || TopUnitSide(c, r) != side)
        return;
    for (const Counter& counter : Stack(c, r))
        _orders.AddToOrders(counter, c, r);
}

// ---- Other questions ----

bool AI::IsVisible(int c, int r) const
{
    const int side = SideToMove();
    if (!IsFOW(side))
        return true;
    // Under fog, a hex is visible only when the other side's spotting entry for it is kSpotted.
    return OnMap(c, r) && Units::Spotted(OtherSide(side), c, r) == kSpotted;
}

bool AI::IsPenaltyObjective(int c, int r, int side) const
{
    if (!OnMap(c, r))
        return false;
    const Objective& objective = ObjectiveAt(c, r);
    // True only when the side holds the objective and its value for that side this turn is below
    // zero.
    return objective.holder == side && IsSide(side) && objective.Value(Turn(), side) < 0;
}

uint32_t AI::ScanKey() const
{
    // XOR of the scan hex and the game clock. Column 3 and row 5 give 6, the same as column 5 and
    // row 3.
    const uint32_t hex = static_cast<uint32_t>(_scanHex.column) ^ static_cast<uint32_t>(_scanHex.row);
    return hex ^ static_cast<uint32_t>(Year()) ^ static_cast<uint32_t>(Month()) ^
           static_cast<uint32_t>(Day()) ^ static_cast<uint32_t>(Hour()) ^ static_cast<uint32_t>(Minute());
}

std::string AI::TraceLine(const char* label, const Order& order) const
{
    const Item* organization = order.organization;
    const char* side = "-";
    const char* kind = "-";
    const char* name = "";
    if (organization) {
        // Side 0 prints U, side 1 prints C, and an order without an organization prints dashes.
        side = organization->Side() == 0 ? "U" : organization->Side() == 1 ? "C" : "?";
        kind = TableText(kItemKinds, organization->Type());
        name = organization->Name().Text();
    }
    const char flags[3] = {(order.flags & kOrderWornDown) ? 'S' : '-',
                           (order.flags & kOrderRoadColumn) ? 'C' : '-', '\0'};
    int32_t value = 0;
    if (OnMap(order.objective.column, order.objective.row)) {
        const Objective& objective = ObjectiveAt(order.objective.column, order.objective.row);
        // An objective hex that nobody holds prints a value of 0, and a value of 0 prints as N.
        if (objective.holder != kNoObjective)
            value = objective.Value(Turn());
    }
    // Each field is cut to its printed width, and snprintf keeps the line within 512 bytes.
    char line[512];
    std::snprintf(
        line, sizeof line,
        "%02d:%02d %-5.5s: %s %-8.8s (%-20.20s): %-2.2s (%-2.2s) %03d/%03d -> %03d/%03d %s(%04d) %-3.3s "
        "(%03d)\n",
        Hour(), Minute(), label ? label : "", side, kind, name, TableText(kOrderCodes, order.type), flags,
        order.leader_hex.column, order.leader_hex.row, order.objective.column, order.objective.row,
        value != 0 ? "O" : "N", value, TableText(kGoalCodes, order.goal), static_cast<int>(order.priority));
    return line;
}

void AI::Trace(const char* label, const Order& order) const
{
    // At log level 0 or below the line is not even built.
    if (_ai_loglevel <= 0)
        return;
    logit(LOG_AI, "AI::Trace", "%s", TraceLine(label, order).c_str());
}

// ---- Saved battle ----

bool AI::Write(std::ostream& out) const
{
    TraceScope trace(1, "AI::Write");
    return AIBase::Write(out) && WriteOrderSection(out);
}

bool AI::WriteOrderSection(std::ostream& out) const
{
    if (!_orders.WriteOrders(out, Ob()))
        return false;
    // Written after the orders so ReadOrderSection can check the position against the list it has
    // just read. A missing current order is written as 0.
    out << CurrentPosition() << " ";
    _scanHex.Write(out) << "\n";
    return static_cast<bool>(out);
}

bool AI::Read(std::istream& in, bool upgrade)
{
    TraceScope trace(1, "AI::Read");
    ++_battleSerial;
    if (!AIBase::Read(in, upgrade))
        return false;
    // Orders are cleared only after the base read succeeds.
    _orders.Clear();
    ForgetCurrent();
    _sweep = 0;
    return ReadSection(in);
}

bool AI::ReadSection(std::istream& in)
{
    // A scenario ends with the lower layers' part.
    if ((in >> std::ws).eof())
        return true;
    // VersionRead gives the version recorded by the base read, which ReadOrders needs.
    return ReadOrderSection(in, VersionRead());
}

bool AI::ReadOrderSection(std::istream& in, int32_t version)
{
    if (!_orders.ReadOrders(in, Ob(), version, *this))
        return false;
    ForgetCurrent();
    _sweep = 0;
    int32_t position = 0;
    HexCoor scan;
    if (!(in >> position))
        return RefuseSection("current order position unreadable");
    if (!scan.Read(in))
        return RefuseSection("scan hex unreadable");
    if (!scan.IsNone() && !IsHexOnMap(*this, scan))
        return RefuseSection("scan hex off the map");
    const int side = SideToMove();
    const int length = IsSide(side) ? _orders.Orders(side).Length() : 0;
    // A position outside the list is only logged and read as no current order. For example, 7 with
    // five orders logs a warning and restores nothing.
    if (position < 0 || position > length) {
        logit(LOG_ENGINE, false, LOG_WARNING, kIdOrderPosition, __FILE__, __LINE__, "AI::Read",
              "current order position %d outside 0..%d: no current order", static_cast<int>(position),
              length);
        position = 0;
    }
    if (position == 0)
        return true;
    _current = position;
    _scanHex = scan;
    // The sweep is not saved but recomputed from the restored order, and a scan hex of none is
    // kept as read.
    _sweep = SweepOf(*CurrentOrder());
    return true;
}
