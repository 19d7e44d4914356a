/*
 * Maintains the computer opponent's per-organisation orders. The constructor and Set recompute the
 * sweep direction from the area centre and the objective, and AddUnit grows the area and tracks
 * the leader as matching counters arrive. Write and Read move an order to and from one text line.
 * Read checks each field against the map and the order of battle before committing, so a bad
 * record leaves the existing order intact.
 */
#include "ai/Order.h"

#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Map.h"
#include "model/OB.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>

int32_t OrderDirection(HexCoor centre, HexCoor objective)
{
    const int32_t cx = centre.column;
    const int32_t cy = centre.row;
    const int32_t ox = objective.column;
    const int32_t oy = objective.row;
    // The comparison picks the dominant axis. Centre (5, 5) and objective (3, 2) give a row
    // distance of 3 over a column distance of 2, so 0. With objective (3, 3) the distances tie at
    // 2, the strict test fails and the result is 4.
    if (cx >= ox) {
        if (cy >= oy)
            return cy - oy > cx - ox ? 0 : 4;
        return oy - cy > cx - ox ? 2 : 6;
    }
    if (cy >= oy)
        return cy - oy > ox - cx ? 1 : 5;
    return oy - cy > ox - cx ? 3 : 7;
}

Order::Order(Item* organization, int32_t type, HexCoor objective, const BoundingBox& area,
             const Counter& leader, HexCoor leader_hex, uint32_t flags)
    : organization(organization), type(type), objective(objective), area(area), leader(leader),
      leader_hex(leader_hex), flags(flags)
{
    UpdateDirection();
}

void Order::Set(int32_t new_type, int32_t column, int32_t row, int32_t new_goal, uint32_t new_priority)
{
    type = new_type;
    objective = HexCoor(column, row);
    goal = new_goal;
    priority = new_priority;
    UpdateDirection();
}

void Order::SetLeader(const Counter& counter, int32_t column, int32_t row)
{
    leader = counter;
    leader_hex = HexCoor(column, row);
}

HexCoor Order::AreaCentre() const
{
    // Columns 3 to 6 give (3 + 6) / 2 = 4, so an even span rounds toward the lower bound.
    return HexCoor((area.first_column + area.last_column) / 2, (area.first_row + area.last_row) / 2);
}

void Order::UpdateDirection()
{
    direction = OrderDirection(AreaCentre(), objective);
}

bool Order::AddUnit(const Counter& counter, int32_t column, int32_t row)
{
    // Without an organisation the order would match every counter without an item.
    if (!organization || !counter.item)
        return false;
    if (counter.CommandOrganization() != organization && counter.item != organization)
        return false;
    // Every accepted unit widens the area, but only commanders change the leader, so the last
    // commander added wins.
    area.Add(column, row);
    if (counter.IsCommander())
        SetLeader(counter, column, row);
    return true;
}

bool Order::Write(std::ostream& out, const OB& ob) const
{
    // Fields go out space-separated in the order Read consumes them.
    out << ob.ItemPath(organization).Text() << ' ' << type << ' ';
    objective.Write(out) << ' ';
    area.Write(out) << ' ';
    leader.Write(out, ob);
    out << ' ' << direction << ' ';
    leader_hex.Write(out) << ' ' << flags << '\n';
    return out.good();
}

namespace
{
bool IsHexOrNone(const Map& map, const HexCoor& hex)
{
    return hex.IsNone() || IsHexOnMap(map, hex);
}

bool IsAreaOnMap(const Map& map, const BoundingBox& area)
{
    // An empty area skips the corner checks; otherwise both corners must be ordered and on the
    // map.
    if (area.IsEmpty())
        return true;
    return area.first_column <= area.last_column && area.first_row <= area.last_row &&
           map.OnMap(area.first_column, area.first_row) && map.OnMap(area.last_column, area.last_row);
}
} // namespace

bool Order::Read(std::istream& in, const OB& ob, bool with_flags2, const Map& map)
{
    TraceScope trace(3, "Order::Read");
    // Fields are read into a temporary and copied into this order only after all pass, so any
    // refusal leaves it unchanged.
    Order read;
    TextString path;
    if (!path.Read(in))
        return RefuseRecord("Order::Read", "organisation path unreadable");
    // An organisation the order of battle does not know leaves the order without
    // one, so the flag that the lookup sets must not outlive it.
    const bool flag_before = _read_error;
    // An overlong path skips the lookup, which leaves the organisation null, as an unknown path
    // does.
    if (path.Length() <= kMaxPathLength)
        read.organization = ob.FindItem(path);
    _read_error = flag_before;

    if (!(in >> read.type))
        return RefuseRecord("Order::Read", "order type unreadable");
    if (read.type < kOrderDefendExtreme || read.type > kOrderAttackExtreme)
        return RefuseRecord("Order::Read", "order type outside 0 to 4");
    if (!read.objective.Read(in))
        return RefuseRecord("Order::Read", "objective hex unreadable");
    if (!IsHexOrNone(map, read.objective))
        return RefuseRecord("Order::Read", "objective hex off the map");
    if (!read.area.Read(in))
        return RefuseRecord("Order::Read", "area unreadable");
    if (!IsAreaOnMap(map, read.area))
        return RefuseRecord("Order::Read", "area neither empty nor on the map");
    if (!read.leader.Read(in, ob, with_flags2))
        return RefuseRecord("Order::Read", "leader counter unreadable");
    if (!(in >> read.direction))
        return RefuseRecord("Order::Read", "direction unreadable");
    if (read.direction < 0 || read.direction > 7)
        return RefuseRecord("Order::Read", "direction outside 0 to 7");
    if (!read.leader_hex.Read(in))
        return RefuseRecord("Order::Read", "leader hex unreadable");
    if (!IsHexOrNone(map, read.leader_hex))
        return RefuseRecord("Order::Read", "leader hex off the map");
    if (!(in >> read.flags))
        return RefuseRecord("Order::Read", "flags unreadable");
    *this = read;
    return true;
}
