/*
 * Tests the AI's Order and OrderSet: how an order gets its direction from its area's centre toward
 * its objective, which units it takes into its area and as its leader, and how single order lines
 * and the two-sided order section are written and read. The text tests share a fixture with a
 * built order of battle and a 10 by 8 map. They write fixed lines, read them back and write again
 * to check nothing changes. Damaged input follows a good line through a line-counting stream, so
 * the reported line, the global read-error flag and the untouched target can all be checked.
 */
#include "AITestSupport.h"

#include "ai/Order.h"
#include "ai/OrderSet.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/ReadError.h"
#include "model/Map.h"
#include "model/OB.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

// The expected values fit three bits: 1 when the objective's column is larger, 2 when its row is
// larger, and 4 when the column gap is at least the row gap. For example, (8, 2) gives 1 + 0 + 4 =
// 5, (4, 9) gives 0 + 2 + 0 = 2, and the centre itself gives 4.
TEST(OrderDirection, EachOctantAndEachTieFromTheAreaCentreTowardTheObjective)
{
    // Centre (5, 5); a tie between the axes counts as horizontal.
    const struct {
        HexCoor objective;
        int32_t direction;
    } cases[] = {
        {{5, 2}, 0}, {{4, 1}, 0}, {{2, 5}, 4}, {{2, 4}, 4}, {{2, 2}, 4}, {{5, 5}, 4},
        {{5, 8}, 2}, {{4, 9}, 2}, {{2, 6}, 6}, {{2, 8}, 6}, {{6, 1}, 1}, {{9, 4}, 5},
        {{6, 5}, 5}, {{8, 2}, 5}, {{6, 9}, 3}, {{9, 6}, 7}, {{8, 8}, 7},
    };
    for (const auto& test : cases) {
        // The trace names the objective, so a failing case in the table can be told apart from the
        // others.
        SCOPED_TRACE(::testing::Message() << test.objective.column << "," << test.objective.row);
        EXPECT_EQ(OrderDirection(HexCoor(5, 5), test.objective), test.direction);
        // An area spanning columns 4 to 6 and rows 4 to 6 has its centre at (5, 5), so the
        // constructor must reach the same direction as the free function.
        Order order(nullptr, kOrderAttack, test.objective, BoundingBox(4, 6, 4, 6), Counter(), HexCoor(), 0);
        EXPECT_EQ(order.direction, test.direction);
    }
}

// Each coordinate is the sum of the bounds halved and truncated: columns 2 and 7 give 9 / 2 = 4,
// and rows 3 and 6 also give 4. A default, empty area gives (-1, -1).
TEST(Order, AreaCentreIsTheIntegerMiddleAndNoneForAnEmptyArea)
{
    Order order;
    EXPECT_EQ(order.AreaCentre(), HexCoor(-1, -1));
    order.area = BoundingBox(2, 7, 3, 6);
    EXPECT_EQ(order.AreaCentre(), HexCoor(4, 4));
    order.area = BoundingBox(0, 1, 0, 0);
    EXPECT_EQ(order.AreaCentre(), HexCoor(0, 0));
}

TEST(Order, DefaultAndSetAndTypes)
{
    Order order;
    EXPECT_EQ(order.organization, nullptr);
    EXPECT_EQ(order.type, kOrderNone);
    EXPECT_TRUE(order.objective.IsNone());
    EXPECT_TRUE(order.leader_hex.IsNone());
    EXPECT_TRUE(order.area.IsEmpty());
    EXPECT_EQ(order.leader.item, nullptr);
    EXPECT_FALSE(order.IsAttack());
    EXPECT_FALSE(order.IsDefend());

    // With a single-hex area at (5, 5), Set's direction matches OrderDirection from (5, 5): (5, 1)
    // lies straight up and gives 0, while (9, 6) gives 1 + 2 + 4 = 7.
    order.area = BoundingBox(5, 5);
    order.Set(kOrderAttackExtreme, 5, 1, 7, 42);
    EXPECT_EQ(order.objective, HexCoor(5, 1));
    EXPECT_EQ(order.goal, 7);
    EXPECT_EQ(order.priority, 42u);
    EXPECT_EQ(order.direction, 0);
    order.Set(kOrderAttackExtreme, 9, 6, 7, 42);
    EXPECT_EQ(order.direction, 7);

    // Types 0 and 1 defend, 2 does neither, and 3 and 4 attack. The line tests write a default
    // order with type 2 and refuse types 5 and -1.
    const bool attack[] = {false, false, false, true, true};
    const bool defend[] = {true, true, false, false, false};
    for (int32_t type = 0; type <= 4; ++type) {
        order.type = type;
        EXPECT_EQ(order.IsAttack(), attack[type]) << type;
        EXPECT_EQ(order.IsDefend(), defend[type]) << type;
    }
}

TEST(Order, AddUnitTakesUnitsOfItsOrganisationAndItsOwnItemAndTheCommanderAsLeader)
{
    OB ob;
    ValeOB v = BuildValeOB(ob);
    Order brigade = OrderFor(v.iron);
    // A plain unit of the brigade widens the area to its hex but leaves leader_hex none.
    EXPECT_TRUE(brigade.AddUnit(UnitCounter(v.vale1), 2, 3));
    EXPECT_TRUE(brigade.leader_hex.IsNone());
    // The brigade's commander becomes leader. The area becomes the bounding box of both hexes:
    // columns 2 to 4, rows 3 to 5.
    EXPECT_TRUE(brigade.AddUnit(UnitCounter(v.ames), 4, 5));
    EXPECT_EQ(brigade.leader.item, v.ames);
    EXPECT_EQ(brigade.leader_hex, HexCoor(4, 5));
    EXPECT_EQ(brigade.area, BoundingBox(2, 4, 3, 5));
    // The division's general and the army's cavalry are not the brigade's.
    EXPECT_FALSE(brigade.AddUnit(UnitCounter(v.dunn), 0, 0));
    EXPECT_FALSE(brigade.AddUnit(UnitCounter(v.cavalry), 0, 0));
    // Refused units leave the area as it was, even though their hex (0, 0) lies outside it.
    EXPECT_EQ(brigade.area, BoundingBox(2, 4, 3, 5));

    // A leader who is not the first child follows but does not lead.
    Order staff = OrderFor(v.staff);
    // A leader who is not the first child is still taken as a member of the staff order.
    EXPECT_TRUE(staff.AddUnit(UnitCounter(v.cobb), 6, 6));
    EXPECT_TRUE(staff.leader_hex.IsNone());

    Order single = OrderFor(v.battery);
    // An order for a single unit takes that unit's own item and nothing else, so its area stays
    // the single hex (7, 1).
    EXPECT_TRUE(single.AddUnit(UnitCounter(v.battery), 7, 1));
    EXPECT_FALSE(single.AddUnit(UnitCounter(v.vale1), 7, 1));
    EXPECT_EQ(single.area, BoundingBox(7, 1));

    // No organisation takes nothing, not even a counter without an item.
    Order none;
    EXPECT_FALSE(none.AddUnit(Counter(), 1, 1));
    EXPECT_FALSE(none.AddUnit(UnitCounter(v.vale1), 1, 1));
    EXPECT_TRUE(none.area.IsEmpty());
}

// Each test starts and ends with the global read-error flag cleared, because damaged reads set it
// and later tests check it.
class OrderText : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ClearReadError();
        v = BuildValeOB(ob);
    }
    void TearDown() override { ClearReadError(); }

    std::string Written(const Order& order) const
    {
        std::ostringstream out;
        EXPECT_TRUE(order.Write(out, ob));
        return out.str();
    }

    // with_flags2 chooses whether the leader counter carries its second flag word. The section
    // test reads lines without it only for battles before version 19.
    bool ReadLine(Order& order, const std::string& line, bool with_flags2 = true) const
    {
        std::istringstream in(line);
        return order.Read(in, ob, with_flags2, map);
    }

    OB ob;
    ValeOB v;
    // The map has 10 columns and 8 rows, so column 10 and row 8 are the off-map values in the
    // damaged-line cases.
    Map map{10, 8};
};

// The fields in order are: organisation path (0 for none), type, objective column and row, the
// area's first and last column and first and last row, the leader counter as a path and seven
// numbers, direction, leader hex column and row, and the constructor's last argument.
TEST_F(OrderText, LinesWriteReadAndWriteIdentically)
{
    Counter ames = UnitCounter(v.ames, kColumn);
    ames.flags2 = 1;
    Order full(v.iron, kOrderAttack, HexCoor(4, 5), BoundingBox(2, 6, 1, 4), ames, HexCoor(3, 4), 3);
    // Neither the goal nor the priority given to Set appears in the line.
    full.Set(kOrderAttack, 4, 5, 9, 17);
    const std::string line = Written(full);
    // The direction is 2 because the area centre is ((2 + 6) / 2, (1 + 4) / 2) = (4, 2) and the
    // objective (4, 5) lies straight below it. The last counter number, 1, is the flags2 set
    // above.
    EXPECT_EQ(line, "1.2.2 3 4 5 2 6 1 4 1.2.2.1 1 1 2 0 0 262144 1 2 3 4 3\n");

    const std::string none = Written(Order());
    EXPECT_EQ(none, "0 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n");

    for (const std::string& text : {line, none}) {
        Order read;
        // The priority is set to 5 first, to show that Read resets it to 0 rather than leaving it.
        read.priority = 5;
        ASSERT_TRUE(ReadLine(read, text)) << text;
        EXPECT_EQ(Written(read), text);
        EXPECT_EQ(read.priority, 0u);
        EXPECT_EQ(read.goal, 0);
    }

    // The form without the second flag word reads and is written with it.
    Order old;
    // Without the second flag word the leader counter is one number shorter, so direction 6
    // follows straight after it.
    ASSERT_TRUE(ReadLine(old, "1.3 1 9 7 0 0 0 0 0 1 1 0 0 0 0 6 9 7 1\n", false));
    EXPECT_EQ(old.organization, v.horse);
    EXPECT_EQ(old.direction, 6);
    const std::string upgraded = Written(old);
    // Writing puts 0 in as the missing flag word, just before the direction.
    EXPECT_EQ(upgraded, "1.3 1 9 7 0 0 0 0 0 1 1 0 0 0 0 0 6 9 7 1\n");
    Order again;
    ASSERT_TRUE(ReadLine(again, upgraded));
    EXPECT_EQ(Written(again), upgraded);
}

TEST_F(OrderText, AnUnknownPathReadsAsNoOrganisationAndLeavesTheFlagAsItWas)
{
    for (bool flag_before : {false, true}) {
        _read_error = flag_before;
        Order order = OrderFor(v.iron);
        // Path 1.9.4 names no organisation in the built order of battle. The line still reads, and
        // the order's earlier organisation is replaced by none.
        ASSERT_TRUE(ReadLine(order, "1.9.4 1 2 2 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n"));
        EXPECT_EQ(order.organization, nullptr);
        EXPECT_EQ(_read_error, flag_before);
        // The unknown organisation is written back as 0.
        EXPECT_EQ(Written(order), "0 1 2 2 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n");
    }
}

TEST_F(OrderText, DamagedLinesAreRefusedWithTheirLine)
{
    const std::string good = "1.2.2 3 4 5 2 6 1 4 1.2.2.1 1 1 2 0 0 0 0 5 3 4 0\n";
    const struct {
        const char* line;
        const char* fault;
    } cases[] = {
        {"1.2.2 5 4 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "type 5"},
        {"1.2.2 -1 4 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "type -1"},
        {"1.2.2 A 4 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "type not a number"},
        {"1.2.2 3 10 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "objective column off the map"},
        {"1.2.2 3 -1 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "objective half none"},
        {"1.2.2 3 4 5 2 10 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "area off the map"},
        {"1.2.2 3 4 5 6 2 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "area columns reversed"},
        {"1.2.2 3 4 5 -1 6 1 4 0 1 1 0 0 0 0 0 5 3 4 0", "area half empty"},
        {"1.2.2 3 4 5 2 6 1 4 1.2 1 1 0 0 0 0 0 5 3 4 0", "leader counter names an organisation"},
        {"1.2.2 3 4 5 2 6 1 4 1.2.2.1 1 1 0 0 0 0 5 3 4 0", "leader counter without its second flag word"},
        {"1.2.2 3 4 5 2 6 1 4 0 1 1 0 0 0 0 0 8 3 4 0", "direction 8"},
        {"1.2.2 3 4 5 2 6 1 4 0 1 1 0 0 0 0 0 -1 3 4 0", "direction -1"},
        {"1.2.2 3 4 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 8 0", "leader hex off the map"},
        {"1.2.2 3 4 5 2 6 1 4 0 1 1 0 0 0 0 0 5 3 4", "flags missing"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fault);
        ClearReadError();
        // The damaged line ends the text, so a missing field meets its end.
        std::istringstream source(good + test.line);
        // The counting buffer tracks the lines consumed, which lets ReportLine name the line of
        // the fault.
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        Order first;
        ASSERT_TRUE(first.Read(in, ob, true, map));
        // The target holds the horse organisation and goal 3, and a refused line must leave both
        // in place.
        Order order = OrderFor(v.horse, 3);
        EXPECT_FALSE(order.Read(in, ob, true, map));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(counting.ReportLine(), 2);
        EXPECT_EQ(order.organization, v.horse);
        EXPECT_EQ(order.goal, 3);
    }
}

TEST_F(OrderText, TheOrderSectionWritesReadsAndWritesIdenticallyWithTheCounterFormOfItsVersion)
{
    OrderSet set;
    Order iron(v.iron, kOrderAttack, HexCoor(4, 5), BoundingBox(2, 6, 1, 4), UnitCounter(v.ames), HexCoor(3, 4), 1);
    iron.priority = 7;
    // The second argument is the side: 0 for the Union and 1 for the Confederates. The default
    // order counts too, so the Union count is 2.
    set.AddOrder(iron, 0);
    set.AddOrder(Order(), 0);
    set.AddOrder(OrderFor(v.rifles), 1);
    std::ostringstream out;
    ASSERT_TRUE(set.WriteOrders(out, ob));
    const std::string text = out.str();
    // The section is a count for side 0 and its lines, then a count for side 1 and its lines.
    // Priority 7 does not appear, and the iron line ends with 1 from its constructor.
    EXPECT_EQ(text, "2\n"
                    "1.2.2 3 4 5 2 6 1 4 1.2.2.1 1 1 2 0 0 0 0 2 3 4 1\n"
                    "0 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n"
                    "1\n"
                    "3.2 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n");

    OrderSet read;
    // This order does not survive the read: writing again gives exactly the text that was read.
    read.AddOrder(OrderFor(v.horse), 0);
    std::istringstream in(text);
    ASSERT_TRUE(read.ReadOrders(in, ob, kBattleVersion, map));
    std::ostringstream again;
    ASSERT_TRUE(read.WriteOrders(again, ob));
    EXPECT_EQ(again.str(), text);
    EXPECT_EQ(read.Orders(0).Head()->data.priority, 0u);

    // Before version 19 the leader counters have no second flag word.
    std::istringstream old("1\n1.3 1 9 7 0 0 0 0 0 1 1 0 0 0 0 6 9 7 1\n0\n");
    // Version 18 reads the old counter form and replaces both sides. Side 1's count of 0 leaves it
    // empty.
    ASSERT_TRUE(read.ReadOrders(old, ob, 18, map));
    EXPECT_EQ(read.Orders(0).Length(), 1);
    EXPECT_EQ(read.Orders(0).Head()->data.organization, v.horse);
    EXPECT_TRUE(read.Orders(1).IsEmpty());
}

TEST_F(OrderText, ADamagedOrderSectionIsRefusedWithItsLineAndChangesNothing)
{
    const struct {
        const char* text;
        int line;
        const char* fault;
    } cases[] = {
        {"-1\n0\n", 1, "negative count"},
        {"1\n3.2 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n0\n", 2, "a Confederate order among the Union's"},
        {"0\n1\n1.3 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n", 3, "a Union order among the Confederates'"},
        {"0\n2\n3.2 2 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n", 4, "fewer orders than counted"},
        {"1\n1.3 9 -1 -1 -1 -1 -1 -1 0 1 1 0 0 0 0 0 0 -1 -1 0\n0\n", 2, "a damaged order line"},
        {"1\n1.3 1 9 7 0 0 0 0 0 1 1 0 0 0 0 6 9 7 1\n0\n", 2, "the old counter form in a new battle"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.fault);
        ClearReadError();
        OrderSet set;
        set.AddOrder(OrderFor(v.horse, 5), 0);
        std::istringstream source(test.text);
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        EXPECT_FALSE(set.ReadOrders(in, ob, kBattleVersion, map));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(counting.ReportLine(), test.line);
        ASSERT_EQ(set.Orders(0).Length(), 1);
        EXPECT_EQ(set.Orders(0).Head()->data.goal, 5);
        EXPECT_TRUE(set.Orders(1).IsEmpty());
    }
}

} // namespace
