/*
 * Keeps the computer opponent's orders in two per-side lists, plus one shared list of assessment
 * records. The Set operations first take out every order of the same organisation through
 * TakeOutOldOrders, then insert the new one. FindOrder, AddToOrders and SubordinateOrders search
 * only the list of the item's own side. Records are built by AssessUnit and FindAssess and rolled
 * upward by AddToSuperiors; UpdateOrders then copies each record's condition and leader onto its
 * order, so Summarize belongs after the units have been assessed. ReadOrders fills a separate set
 * and moves its lists in only when the whole input was accepted.
 */
#include "ai/OrderSet.h"

#include "foundation/Logging.h"
#include "model/BattleVersion.h"
#include "model/Item.h"
#include "model/RecordText.h"

#include <istream>
#include <ostream>

#include <algorithm>
#include <vector>

int OrderSet::SideOf(const Item* item)
{
    // Any side value other than 0 and 1 counts as no side, so the callers' single check for a
    // negative result also guards the array index.
    if (!item || (item->Side() != 0 && item->Side() != 1))
        return -1;
    return item->Side();
}

bool OrderSet::AddOrder(const Order& order, int side)
{
    if (side != 0 && side != 1)
        return false;
    if (order.organization && SideOf(order.organization) != side)
        return false;
    m_orders[side].Add(order);
    return true;
}

int OrderSet::TakeOutOldOrders(const Order& order)
{
    const int side = SideOf(order.organization);
    if (side < 0)
        return side;
    List<Order>& orders = m_orders[side];
    // Every matching node is deleted, not only the first, so duplicates appended by AddOrder go as
    // well.
    ListIterator<Order> it(orders);
    while (ListNode<Order>* node = it.Next())
        if (node->data.organization == order.organization)
            orders.Delete(node);
    return side;
}

bool OrderSet::SetOrder(const Order& order)
{
    const int side = TakeOutOldOrders(order);
    if (side < 0)
        return false;
    m_orders[side].Add(order);
    return true;
}

bool OrderSet::SetOrderFirst(const Order& order)
{
    const int side = TakeOutOldOrders(order);
    if (side < 0)
        return false;
    m_orders[side].Prepend(order);
    return true;
}

bool OrderSet::SetOrderByLevel(const Order& order)
{
    const int side = TakeOutOldOrders(order);
    if (side < 0)
        return false;
    // The organisation cannot be null here, because TakeOutOldOrders gave a side. Example: the
    // organisations in the list have levels 3, 2 and 1 in that order and the new one has level 2;
    // the first level below 2 is the third, so the list becomes 3, 2, new, 1.
    const int32_t level = order.organization->Type();
    List<Order> rebuilt;
    bool placed = false;
    for (const Order& other : m_orders[side]) {
        // Orders without an organisation, or whose item is not an organisation, never decide the
        // place and are copied through unchanged.
        if (!placed && other.organization && other.organization->IsOrganization() &&
            other.organization->Type() < level) {
            rebuilt.Add(order);
            placed = true;
        }
        rebuilt.Add(other);
    }
    if (!placed)
        rebuilt.Add(order);
    // The rebuilt copy replaces the whole list, so every earlier node of the side is gone.
    m_orders[side] = rebuilt;
    return true;
}

Order* OrderSet::FindOrder(const Item* item)
{
    const int side = SideOf(item);
    if (side < 0)
        return nullptr;
    for (Order& order : m_orders[side])
        if (order.organization == item)
            return &order;
    return nullptr;
}

const Order* OrderSet::FindOrder(const Item* item) const
{
    // The non-const search changes nothing, so casting away const only reuses it.
    return const_cast<OrderSet*>(this)->FindOrder(item);
}

bool OrderSet::AddToOrders(const Counter& counter, int32_t column, int32_t row)
{
    const int side = SideOf(counter.item);
    if (side < 0)
        return false;
    // Order::AddUnit decides whether an order takes the unit. Because earlier orders get the first
    // claim, Sort and the Set operations change which order wins.
    for (Order& order : m_orders[side])
        if (order.AddUnit(counter, column, row))
            return true;
    return false;
}

void OrderSet::SubordinateOrders(const Item* item, Order& own, List<Order>& subordinates) const
{
    const int side = SideOf(item);
    if (side < 0)
        return;
    for (const Order& order : m_orders[side]) {
        if (!order.organization)
            continue;
        if (order.organization->Parent() == item)
            subordinates.Add(order);
        // When two orders have the same item, the later one in the list is the one left in own.
        if (order.organization == item)
            own = order;
    }
}

void OrderSet::ClearAreas(int side)
{
    if (side != 0 && side != 1)
        return;
    for (Order& order : m_orders[side])
        order.area = BoundingBox();
}

void OrderSet::ClearOrders(int side)
{
    if (side == 0 || side == 1)
        m_orders[side].Clear();
}

void OrderSet::Clear()
{
    m_assessments.Clear();
    m_orders[0].Clear();
    m_orders[1].Clear();
}

Assess* OrderSet::FindAssess(Item* item)
{
    if (!item)
        return nullptr;
    // The search is linear by item pointer, so each item gets at most one record through this
    // function.
    for (Assess& record : m_assessments)
        if (record.organization == item)
            return &record;
    Assess record(item);
    // Gathering happens before the record joins the list, so it cannot meet itself; GatherInto
    // also skips by address.
    GatherInto(record);
    return &m_assessments.Add(record)->data;
}

void OrderSet::AssessUnit(const Counter& counter, int32_t column, int32_t row, bool mark)
{
    // Without an item the counter would match the records without organisation.
    if (!counter.item)
        return;
    Item* organization = counter.CommandOrganization();
    // A record of the unit's own item that comes before the organisation's record also gets the
    // unit. One after it is never reached, because the loop returns.
    for (Assess& record : m_assessments) {
        if (record.organization == organization) {
            record.Add(counter, column, row, mark);
            return;
        }
        if (record.organization == counter.item)
            record.Add(counter, column, row, mark);
    }
    // Reached only when no record had the command organisation.
    Assess record(organization);
    record.Add(counter, column, row, mark);
    m_assessments.Add(record);
}

void OrderSet::ResetAssessments(int side)
{
    // The list is emptied even for an invalid side, which then leaves no records at all.
    m_assessments.Clear();
    if (side != 0 && side != 1)
        return;
    // Only single items get records here. Organisations get theirs later through FindAssess in
    // UpdateOrders, which gathers these.
    for (const Order& order : m_orders[side])
        if (order.organization && !order.organization->IsOrganization())
            FindAssess(order.organization);
}

void OrderSet::GatherInto(Assess& record)
{
    if (!record.organization)
        return;
    for (const Assess& other : m_assessments)
        if (&other != &record && record.organization->Contains(other.organization))
            record.Merge(other);
}

void OrderSet::AddToSuperiors(const Assess& record)
{
    if (!record.organization)
        return;
    for (Assess& other : m_assessments)
        if (&other != &record && other.organization && other.organization->Contains(record.organization))
            other.Merge(record);
}

void OrderSet::Summarize(int side)
{
    TraceScope trace(2, "OrderSet::Summarize");
    for (const Assess& record : m_assessments)
        AddToSuperiors(record);
    UpdateOrders(side);
}

void OrderSet::UpdateOrders(int side)
{
    if (side != 0 && side != 1)
        return;
    for (Order& order : m_orders[side]) {
        // FindAssess makes a missing record on the spot, gathering the records below the
        // organisation. It gives null only for an order without an organisation, which is skipped.
        const Assess* record = FindAssess(order.organization);
        if (!record)
            continue;
        // Summed wide: a hostile battle file must not overflow the sums.
        const int64_t effective =
            int64_t{record->effective_strength} + int64_t{record->subordinate_effective_strength};
        const int64_t total = int64_t{record->strength} + int64_t{record->subordinate_strength};
        bool worn_down = false;
        // Example: effective 60 plus 5 against strength 80 plus 20 gives 65 of 100; 0.65 is below
        // 0.66, so the order is worn down. A total of zero leaves it not worn down.
        if (total != 0)
            worn_down = 0.66 > static_cast<double>(effective) / static_cast<double>(total);
        // Both flags are cleared before worn-down is set again, so a flag from an earlier pass
        // never lingers, and the road-column flag stays off.
        order.flags &= ~(kOrderWornDown | kOrderRoadColumn);
        if (worn_down)
            order.flags |= kOrderWornDown;
        order.leader = record->leader;
        order.leader_hex = record->leader_hex;
    }
}

void OrderSet::Sort(int side)
{
    if (side != 0 && side != 1)
        return;
    List<Order>& orders = m_orders[side];
    // The orders are copied to a vector because stable_sort needs random access. The list itself
    // is rebuilt only when reordering can change something.
    std::vector<Order> sorted;
    for (const Order& order : orders)
        sorted.push_back(order);
    const bool any_priority =
        std::any_of(sorted.begin(), sorted.end(), [](const Order& order) { return order.priority != 0; });
    if (sorted.size() < 2 || !any_priority)
        return;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Order& a, const Order& b) {
        // Zero means no priority: a zero sorts after any non-zero. Example: priorities 0, 3, 1, 0,
        // 2 become 1, 2, 3, 0, 0, with the two zeros in their old order.
        if ((a.priority == 0) != (b.priority == 0))
            return b.priority == 0;
        return a.priority < b.priority;
    });
    orders.Clear();
    for (const Order& order : sorted)
        orders.Add(order);
}

bool OrderSet::WriteOrders(std::ostream& out, const OB& ob) const
{
    // The loop over the array writes side 0 and then side 1, the order ReadOrders reads them in.
    for (const List<Order>& orders : m_orders) {
        out << orders.Length() << '\n';
        // Stops at the first order that cannot be written, leaving a partial record in the stream.
        for (const Order& order : orders)
            if (!order.Write(out, ob))
                return false;
    }
    return out.good();
}

bool OrderSet::ReadOrders(std::istream& in, const OB& ob, int32_t version, const Map& map)
{
    TraceScope trace(2, "OrderSet::ReadOrders");
    // Everything is read into a scratch set, so a failure anywhere returns with this set's orders
    // and records untouched.
    OrderSet read;
    for (int side = 0; side < 2; ++side) {
        int32_t count = 0;
        if (!ReadCount(in, count))
            return RefuseRecord("OrderSet::ReadOrders", "order count unreadable or negative");
        for (int32_t i = 0; i < count; ++i) {
            Order order;
            if (!order.Read(in, ob, CounterHasFlags2(version), map))
                return false;
            // AddOrder rejects an organisation whose side differs from the count block being read.
            if (!read.AddOrder(order, side))
                return RefuseRecord("OrderSet::ReadOrders", "order of the other side's organisation");
        }
        read.Sort(side);
    }
    // Clear also empties the assessments, which belong to the old orders.
    Clear();
    for (int side = 0; side < 2; ++side)
        m_orders[side] = read.m_orders[side];
    return true;
}
