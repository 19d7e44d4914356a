#pragma once

#include "ai/Assess.h"
#include "ai/Order.h"
#include "foundation/List.h"

#include <cstdint>
#include <iosfwd>

class Counter;
class Item;
class Map;
class OB;

// The computer opponent's orders, one list per side (0 Union, 1 Confederate),
// and the assessment records from which the orders learn their areas, leaders
// and condition. An order belongs to the side of its organisation. The
// operations that set an order keep one order per organisation; only AddOrder,
// which the battle reader uses, appends whatever it is given.
//
// Sort, SetOrder, SetOrderFirst and SetOrderByLevel unlink or rebuild the nodes
// of a side's list: an Order pointer from FindOrder or Orders() must not be kept
// across them.
//
// An order without an organisation (read as "0") stays in its list, so that it
// is written back, but takes no unit, is nobody's subordinate and gets no record.
class OrderSet
{
  public:
    OrderSet() = default;
    OrderSet(const OrderSet&) = delete;
    OrderSet& operator=(const OrderSet&) = delete;

    // The side's list; side must be 0 or 1.
    List<Order>& Orders(int side) { return m_orders[side]; }
    const List<Order>& Orders(int side) const { return m_orders[side]; }
    const List<Assess>& Assessments() const { return m_assessments; }
    List<Assess>& Assessments() { return m_assessments; }

    // Appends a copy to the side's list. False, and nothing added, for a side
    // other than 0 or 1 and for an organisation of the other side; an order
    // without an organisation goes to any side's list.
    bool AddOrder(const Order& order, int side);
    // Replaces the organisation's order: the old one goes, the new one is
    // appended. False, and nothing changed, for an order without an
    // organisation (its side is unknown).
    bool SetOrder(const Order& order);
    // As SetOrder, but the new order goes to the head of the list.
    bool SetOrderFirst(const Order& order);
    // As SetOrder, but the new order goes before the first order of an
    // organisation of a higher command (a lower level number), so that deeper
    // organisations come first; appended when there is none.
    bool SetOrderByLevel(const Order& order);

    // The organisation's order in its side's list; null for none, and for no item.
    Order* FindOrder(const Item* item);
    const Order* FindOrder(const Item* item) const;
    // Offers the unit to the orders of its item's side in list order and stops
    // at the first that takes it. Whether one did.
    bool AddToOrders(const Counter& counter, int32_t column, int32_t row);
    // Appends to `subordinates` the order of every organisation whose parent is
    // the item, and copies the item's own order to `own` (left as it is when
    // the item has none).
    void SubordinateOrders(const Item* item, Order& own, List<Order>& subordinates) const;

    void ClearAreas(int side);
    void ClearOrders(int side);
    // Empties the assessments and both order lists.
    void Clear();

    // The item's record, made when missing: a new record gathers every record
    // below the item and is appended. Null for no item.
    Assess* FindAssess(Item* item);
    // Adds the unit to the record of its command organisation (made when
    // missing), and also to a record of its own item met before that one.
    void AssessUnit(const Counter& counter, int32_t column, int32_t row, bool mark);
    // Empties the assessments, then makes a record for every single item (not
    // an organisation) that has an order of the side.
    void ResetAssessments(int side);
    // Merges every other record whose organisation lies below the record's into it.
    void GatherInto(Assess& record);
    // Merges the record into every other record whose organisation contains its own.
    void AddToSuperiors(const Assess& record);
    // Adds every record to its superiors, then updates the side's orders.
    void Summarize(int side);
    // For every order of the side: the worn-down flag from its organisation's
    // record (set when effective strength falls below 0.66 of strength; clear
    // when the record holds no strength), the road-column flag cleared, and the
    // record's leader and leader hex copied.
    void UpdateOrders(int side);
    // The saved orders: for side 0, then side 1, a line with the number of
    // orders followed by one line per order.
    bool WriteOrders(std::ostream& out, const OB& ob) const;
    // Reads what WriteOrders writes into an emptied set: each side's orders in
    // file order, then sorted. Leader counters carry their second flag word
    // from battle version 19 on. A negative count, a damaged order line or an
    // order of the other side's organisation sets the read-error flag and gives
    // false with the set unchanged.
    bool ReadOrders(std::istream& in, const OB& ob, int32_t version, const Map& map);

    // Orders the side's list by priority: non-zero priorities first, ascending,
    // then the zeros; equal keys keep their order. A list of fewer than two
    // orders, or of zero priorities only, stays as it is.
    void Sort(int side);

  private:
    // The side of an order's organisation; -1 without one.
    static int SideOf(const Item* item);
    // Takes every order of the order's organisation out of its side's list and
    // gives that side; -1, and nothing taken, without an organisation.
    int TakeOutOldOrders(const Order& order);

    List<Assess> m_assessments;
    List<Order> m_orders[2];
};
