/*
 * Tests OrderSet, which keeps each side's orders. It sorts them by priority and lets a new order
 * replace its organisation's others, placed last, first or by depth in the order of battle. It
 * also gathers an organisation's own order and its children's, hands a unit's hex to the first
 * order that takes it, assesses, and clears. Orders without an organisation are kept through every
 * operation but never matched. Orders are made with OrderFor, whose goal field acts as a tag so
 * the tests can follow each order's position.
 */
#include "AITestSupport.h"

#include "ai/OrderSet.h"
#include "model/OB.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{

// The goal codes of a side's orders in list order.
std::vector<int32_t> Goals(const OrderSet& set, int side)
{
    std::vector<int32_t> goals;
    for (const Order& order : set.Orders(side))
        goals.push_back(order.goal);
    return goals;
}

std::vector<const Item*> Organizations(const List<Order>& orders)
{
    std::vector<const Item*> items;
    for (const Order& order : orders)
        items.push_back(order.organization);
    return items;
}

// Priority 0 sorts last, ties keep their order, and the comparison is unsigned. In {0x80000000, 1,
// 0, 1} both 1s come first, then 0x80000000, then the 0.
TEST(OrderSetSort, NonZeroPrioritiesFirstAscendingUnsignedAndStable)
{
    const struct {
        std::vector<uint32_t> priorities;
        std::vector<int32_t> expected; // positions in the list before sorting
    } cases[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{0, 0, 7, 0}, {2, 0, 1, 3}},
        {{0x80000000u, 1, 0, 1}, {1, 3, 0, 2}},
        {{3, 0, 2, 3, 0, 1}, {5, 2, 0, 3, 1, 4}},
        {{9}, {0}},
        {{}, {}},
    };
    for (const auto& test : cases) {
        OrderSet set;
        for (size_t i = 0; i < test.priorities.size(); ++i)
            set.AddOrder(OrderFor(nullptr, static_cast<int32_t>(i), test.priorities[i]), 1);
        set.Sort(1);
        EXPECT_EQ(Goals(set, 1), test.expected);
        // Sorting side 1 leaves side 0 empty.
        EXPECT_TRUE(set.Orders(0).IsEmpty());
    }
}

class OrderSetTest : public ::testing::Test
{
  protected:
    void SetUp() override { v = BuildValeOB(ob); }

    OB ob;
    ValeOB v;
    OrderSet set;
};

TEST_F(OrderSetTest, SettingAnOrderReplacesTheOrganisationsOldOnes)
{
    set.AddOrder(OrderFor(v.iron, 1), 0);
    set.AddOrder(OrderFor(v.horse, 2), 0);
    // Two orders for iron, which SetOrder must both remove.
    set.AddOrder(OrderFor(v.iron, 3), 0); // as read from a file
    set.AddOrder(OrderFor(v.rifles, 4), 1);

    ASSERT_TRUE(set.SetOrder(OrderFor(v.iron, 5)));
    // Both iron orders go and the new one is appended: {1, 2, 3} becomes {2, 5}.
    EXPECT_EQ(Goals(set, 0), (std::vector<int32_t>{2, 5}));
    ASSERT_TRUE(set.SetOrderFirst(OrderFor(v.iron, 6)));
    // SetOrderFirst removes iron's order 5 and puts 6 at the front.
    EXPECT_EQ(Goals(set, 0), (std::vector<int32_t>{6, 2}));
    ASSERT_TRUE(set.SetOrderFirst(OrderFor(v.horse, 7)));
    EXPECT_EQ(Goals(set, 0), (std::vector<int32_t>{7, 6}));
    // An order goes to its organisation's side.
    ASSERT_TRUE(set.SetOrder(OrderFor(v.enemy, 8)));
    // SetOrder takes no side argument, yet the enemy's order joins side 1 after its existing
    // order.
    EXPECT_EQ(Goals(set, 1), (std::vector<int32_t>{4, 8}));

    EXPECT_EQ(set.FindOrder(v.iron)->goal, 6);
    EXPECT_EQ(set.FindOrder(v.enemy)->goal, 8);
    EXPECT_EQ(set.FindOrder(v.division), nullptr);
    EXPECT_EQ(set.FindOrder(nullptr), nullptr);
}

TEST_F(OrderSetTest, SetOrderByLevelPutsDeeperOrganisationsFirst)
{
    // The order without an organisation stays at the head, ahead of every order placed by level.
    set.AddOrder(Order(), 0);
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.army)));
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.iron)));
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.division)));
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.battery)));
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.horse)));
    EXPECT_EQ(Organizations(set.Orders(0)),
              (std::vector<const Item*>{nullptr, v.battery, v.iron, v.horse, v.division, v.army}));
    // Set again: it moves, and stays the only order of its organisation.
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.division, 9)));
    // Setting division again replaces its order in the same place; the list keeps six entries.
    EXPECT_EQ(Organizations(set.Orders(0)),
              (std::vector<const Item*>{nullptr, v.battery, v.iron, v.horse, v.division, v.army}));
    EXPECT_EQ(set.FindOrder(v.division)->goal, 9);
    ASSERT_TRUE(set.SetOrderByLevel(OrderFor(v.army)));
    // Setting army again also leaves the count at six.
    EXPECT_EQ(set.Orders(0).Length(), 6);
}

TEST_F(OrderSetTest, SubordinateOrdersAreTheChildrensOrdersAndTheItemsOwnIsCopied)
{
    set.AddOrder(Order(), 0);
    set.SetOrder(OrderFor(v.army, 1));
    set.SetOrder(OrderFor(v.iron, 2));
    set.SetOrder(OrderFor(v.vale1, 3)); // below the brigade, not a subordinate of the division
    set.SetOrder(OrderFor(v.division, 4));
    set.SetOrder(OrderFor(v.staff, 5));
    set.SetOrder(OrderFor(v.horse, 6));

    Order own;
    List<Order> subordinates;
    set.SubordinateOrders(v.division, own, subordinates);
    EXPECT_EQ(own.goal, 4);
    // The division's children are iron and staff; vale1 lies below iron and is left out.
    EXPECT_EQ(Organizations(subordinates), (std::vector<const Item*>{v.iron, v.staff}));

    own = Order();
    subordinates.Clear();
    set.SubordinateOrders(v.army, own, subordinates);
    EXPECT_EQ(own.goal, 1);
    // The army's direct children are division and horse; deeper orders are not included.
    EXPECT_EQ(Organizations(subordinates), (std::vector<const Item*>{v.division, v.horse}));

    // Without an order of its own the out order stays as given.
    own = OrderFor(nullptr, 77);
    subordinates.Clear();
    set.SubordinateOrders(v.staff, own, subordinates);
    EXPECT_EQ(own.goal, 5);
    own = OrderFor(nullptr, 77);
    // cobb has no order and nullptr names no organisation, so own keeps 77 and nothing is added.
    set.SubordinateOrders(v.cobb, own, subordinates);
    set.SubordinateOrders(nullptr, own, subordinates);
    EXPECT_EQ(own.goal, 77);
    EXPECT_TRUE(subordinates.IsEmpty());
}

TEST_F(OrderSetTest, AddToOrdersStopsAtTheFirstTaker)
{
    set.AddOrder(Order(), 0);
    set.SetOrder(OrderFor(v.battery));
    set.SetOrder(OrderFor(v.iron));
    set.SetOrder(OrderFor(v.enemy));

    // The battery's order takes the counter, growing its area to hex 3,5. The search stops there,
    // so iron's area stays empty.
    EXPECT_TRUE(set.AddToOrders(UnitCounter(v.battery), 3, 5));
    EXPECT_EQ(set.FindOrder(v.battery)->area, BoundingBox(3, 5));
    EXPECT_TRUE(set.FindOrder(v.iron)->area.IsEmpty());
    EXPECT_TRUE(set.AddToOrders(UnitCounter(v.ames), 2, 2));
    // ames's counter goes to iron's order, which records the hex as its leader hex.
    EXPECT_EQ(set.FindOrder(v.iron)->leader_hex, HexCoor(2, 2));
    // Nobody's: the army has no order, and the enemy's order is of the other side.
    EXPECT_FALSE(set.AddToOrders(UnitCounter(v.hale), 1, 1));
    EXPECT_FALSE(set.AddToOrders(Counter(), 1, 1));
    // The order without organisation never takes a counter.
    EXPECT_TRUE(set.Orders(0).Head()->data.area.IsEmpty());

    // ClearAreas empties the areas but keeps the orders.
    set.ClearAreas(0);
    EXPECT_TRUE(set.FindOrder(v.battery)->area.IsEmpty());
    EXPECT_TRUE(set.FindOrder(v.iron)->area.IsEmpty());
    set.ClearOrders(0);
    EXPECT_TRUE(set.Orders(0).IsEmpty());
    // ClearOrders(0) leaves side 1's order; Clear then empties both sides.
    EXPECT_EQ(set.Orders(1).Length(), 1);
    set.Clear();
    EXPECT_TRUE(set.Orders(1).IsEmpty());
}

// Orders without an organisation, as a battle file's "0" gives them, go through
// every operation: they take nothing, get no record and are written back.
TEST_F(OrderSetTest, OrdersWithoutOrganisationMatchNothingAndStay)
{
    Order none = OrderFor(nullptr, 50, 4);
    none.flags = kOrderWornDown | kOrderRoadColumn;
    set.AddOrder(none, 0);
    set.SetOrder(OrderFor(v.iron, 1, 2));
    set.AddOrder(OrderFor(nullptr, 51), 0);

    // An order without organisation is refused by every setter, which report false.
    EXPECT_FALSE(set.SetOrder(Order()));
    EXPECT_FALSE(set.SetOrderFirst(Order()));
    EXPECT_FALSE(set.SetOrderByLevel(Order()));
    EXPECT_EQ(set.FindOrder(nullptr), nullptr);
    EXPECT_FALSE(set.AddToOrders(Counter(), 1, 1));
    EXPECT_TRUE(set.AddToOrders(UnitCounter(v.vale1), 1, 1));

    Order own = OrderFor(nullptr, 77);
    List<Order> subordinates;
    set.SubordinateOrders(v.division, own, subordinates);
    EXPECT_EQ(Organizations(subordinates), (std::vector<const Item*>{v.iron}));
    EXPECT_EQ(own.goal, 77);

    set.ResetAssessments(0);
    // The empty counter adds no record and vale1 adds one, so exactly one record exists, with an
    // organisation.
    set.AssessUnit(Counter(), 1, 1, false);
    set.AssessUnit(UnitCounter(v.vale1), 1, 1, false);
    set.Summarize(0);
    set.UpdateOrders(0);
    set.ClearAreas(0);
    set.Sort(0);
    for (const Assess& record : set.Assessments())
        EXPECT_NE(record.organization, nullptr);
    EXPECT_EQ(set.Assessments().Length(), 1);

    // Sort puts iron (priority 2) before the order tagged 50 (priority 4); the priority-0 order
    // tagged 51 comes last.
    EXPECT_EQ(Goals(set, 0), (std::vector<int32_t>{1, 50, 51}));
    const Order& kept = set.Orders(0).GetAt(2)->data;
    EXPECT_EQ(kept.flags, kOrderWornDown | kOrderRoadColumn);
    std::ostringstream out;
    ASSERT_TRUE(kept.Write(out, ob));
    // Written with "0 " in place of an organisation, the form a battle file uses for such orders.
    EXPECT_EQ(out.str().substr(0, 2), "0 ");
}

} // namespace
