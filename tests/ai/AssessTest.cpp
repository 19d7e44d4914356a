/*
 * Tests of Assess records and of the OrderSet that keeps them. An Assess record sums one
 * organisation's strength, its effective share, its area, its unit centre, its leader and its kind
 * flags. The OrderSet keeps one record per organisation and, in Summarize, adds each record into
 * its superiors and writes the results back into their orders. Every test builds the ValeOB
 * hierarchy first. The fixture assesses the whole Union side so that Summarize and FindAssess can
 * be checked against the known totals.
 */
#include "AITestSupport.h"

#include "ai/Assess.h"
#include "ai/OrderSet.h"
#include "model/OB.h"

#include <gtest/gtest.h>

namespace
{

// Disruption halves the 400, and fatigue of 300 or more halves it again, so disrupted at 350 gives
// 100. Fatigue of 600, or a routed, uncrewed or spiked flag, gives 0, while the fixed and column
// flags change nothing. Full strength stays 400 in every case.
TEST(Assess, EffectiveShareHalvesForDisruptionAndFatigueAndDropsTheSpentOnes)
{
    OB ob;
    ValeOB v = BuildValeOB(ob);
    const struct {
        uint32_t flags;
        int32_t fatigue;
        int32_t share;
    } cases[] = {
        {0, 0, 400},
        {kDisrupted, 0, 200},
        {0, 299, 400},
        {0, 300, 200},
        {kDisrupted, 350, 100},
        {kDisrupted, 599, 100},
        {kDisrupted, 600, 0},
        {0, 600, 0},
        {kRouted, 0, 0},
        {kUncrewed, 0, 0},
        {kSpiked, 0, 0},
        {kFixed | kColumn, 0, 400},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << test.flags << std::dec << " fatigue " << test.fatigue);
        Assess record(v.iron);
        record.Add(UnitCounter(v.vale1, test.flags, test.fatigue), 1, 1, false);
        EXPECT_EQ(record.strength, 400);
        EXPECT_EQ(record.effective_strength, test.share);
    }
}

TEST(Assess, AddCountsGunsByTwentyFiveIgnoresWagonsAndClearsTheKindFlags)
{
    OB ob;
    ValeOB v = BuildValeOB(ob);
    Assess record(v.iron);
    EXPECT_EQ(record.Centre(), HexCoor(-1, -1));
    // A supply wagon and an empty counter add nothing, not even to the area.
    record.Add(UnitCounter(v.wagon), 9, 9, false);
    record.Add(Counter(), 9, 9, false);
    EXPECT_TRUE(record.area.IsEmpty());

    // The battery's 6 guns count 25 each, giving 150, and its fixed flag starts the record as all
    // guns and all fixed.
    record.Add(UnitCounter(v.battery, kFixed), 3, 5, false);
    EXPECT_EQ(record.strength, 150);
    EXPECT_EQ(record.effective_strength, 150);
    EXPECT_TRUE(record.all_guns);
    EXPECT_TRUE(record.all_fixed);
    EXPECT_FALSE(record.all_cavalry);
    EXPECT_FALSE(record.all_gunboats);
    EXPECT_FALSE(record.leaders_only);

    // A leader sets the leader and its hex, but it is not counted as a unit and does not clear the
    // all-guns flag.
    record.Add(UnitCounter(v.ames), 3, 4, false);
    EXPECT_EQ(record.leader.item, v.ames);
    EXPECT_EQ(record.leader_hex, HexCoor(3, 4));
    EXPECT_TRUE(record.all_guns);
    EXPECT_EQ(record.unit_count, 1);

    // The infantry adds 400 to the strength but only 100 to the effective share, and it clears the
    // all-guns and all-fixed flags. The centre follows the two unit hexes, (3, 5) and (2, 3), and
    // leaves out the leader's hex.
    record.Add(UnitCounter(v.vale1, kDisrupted, 350), 2, 3, false);
    EXPECT_FALSE(record.all_guns);
    EXPECT_FALSE(record.all_fixed);
    EXPECT_EQ(record.strength, 550);
    EXPECT_EQ(record.effective_strength, 250);
    EXPECT_EQ(record.area, BoundingBox(2, 3, 3, 5));
    EXPECT_EQ(record.Centre(), HexCoor(2, 4));
    EXPECT_FALSE(record.marked);
}

TEST(Assess, MarkedUnitsKeepTheLeadersOnlyFlagAndMergeAddsOnlyOwnStrength)
{
    OB ob;
    ValeOB v = BuildValeOB(ob);
    Assess horse(v.horse);
    // A marked unit marks the record, yet the leaders-only flag stays set.
    horse.Add(UnitCounter(v.cavalry), 8, 2, true);
    EXPECT_TRUE(horse.marked);
    EXPECT_TRUE(horse.leaders_only);
    EXPECT_TRUE(horse.all_cavalry);

    Assess army(v.army);
    army.Add(UnitCounter(v.hale), 1, 1, false);
    EXPECT_TRUE(army.leaders_only);
    horse.subordinate_strength = 1000;
    // Each merge adds only the horse record's own 300, never its 1000 subordinate strength, so two
    // merges give 600. The army keeps its own area and leader hex but takes its centre from the
    // merged unit.
    army.Merge(horse);
    army.Merge(horse);
    EXPECT_EQ(army.strength, 0);
    EXPECT_EQ(army.subordinate_strength, 600);
    EXPECT_EQ(army.subordinate_effective_strength, 600);
    EXPECT_EQ(army.Centre(), HexCoor(8, 2));
    EXPECT_TRUE(army.all_cavalry);
    EXPECT_TRUE(army.leaders_only);
    EXPECT_FALSE(army.marked);
    EXPECT_FALSE(army.all_fixed);
    EXPECT_EQ(army.area, BoundingBox(1, 1));
    EXPECT_EQ(army.leader_hex, HexCoor(1, 1));
}

// The whole Union side assessed and summarised.
class AssessSide : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        v = BuildValeOB(ob);
        // SetOrder is then used for each organisation, and the horse and staff flags are preset so
        // that the test can see Summarize clear them.
        set.AddOrder(Order(), 0);
        for (Item* organization :
             {(Item*)v.army, (Item*)v.division, (Item*)v.iron, (Item*)v.staff, (Item*)v.horse})
            set.SetOrder(OrderFor(organization));
        set.FindOrder(v.horse)->flags = kOrderWornDown | kOrderRoadColumn;
        set.FindOrder(v.staff)->flags = kOrderWornDown | kOrderRoadColumn;

        // The records are reset before any unit is assessed, so each test starts from these ten
        // counters alone.
        set.ResetAssessments(0);
        AssessAt(UnitCounter(v.hale), 1, 1);
        AssessAt(UnitCounter(v.dunn), 3, 4);
        AssessAt(UnitCounter(v.vale1, kDisrupted | kFixed, 350), 2, 3);
        AssessAt(UnitCounter(v.vale2, kDisrupted | kFixed, 600), 4, 3);
        AssessAt(UnitCounter(v.battery, kFixed), 3, 5);
        AssessAt(UnitCounter(v.ames), 3, 4);
        AssessAt(UnitCounter(v.bell), 6, 6);
        AssessAt(UnitCounter(v.cobb), 6, 6);
        AssessAt(UnitCounter(v.cavalry), 8, 2);
        AssessAt(UnitCounter(v.wagon), 0, 0);
    }

    void AssessAt(const Counter& counter, int c, int r) { set.AssessUnit(counter, c, r, false); }

    // The search is linear. On a miss it records a failure and returns the first record, so the
    // caller still gets a reference.
    const ::Assess& Record(const Item* organization) const
    {
        for (const ::Assess& record : set.Assessments())
            if (record.organization == organization)
                return record;
        ADD_FAILURE() << "no record";
        return set.Assessments().Head()->data;
    }

    OB ob;
    ValeOB v;
    OrderSet set;
};

TEST_F(AssessSide, RecordsHoldTheirOwnUnitsCentresAndLeaders)
{
    EXPECT_EQ(set.Assessments().Length(), 6); // army, division, both brigades, horse, wagon

    const ::Assess& iron = Record(v.iron);
    // The iron strength is 400 + 400 + 150. The effective share is 100 for the disrupted vale1 at
    // 350, 0 for vale2 at 600 and 150 for the battery, giving 250.
    EXPECT_EQ(iron.strength, 950);
    EXPECT_EQ(iron.effective_strength, 250);
    EXPECT_EQ(iron.Centre(), HexCoor(3, 3));
    EXPECT_EQ(iron.area, BoundingBox(2, 4, 3, 5));
    EXPECT_EQ(iron.leader.item, v.ames);
    EXPECT_EQ(iron.leader_hex, HexCoor(3, 4));
    EXPECT_TRUE(iron.all_fixed);
    EXPECT_FALSE(iron.leaders_only);
    EXPECT_FALSE(iron.all_guns);

    const ::Assess& staff = Record(v.staff);
    // A record with only leaders has no unit centre, but its area still holds the leaders' hex.
    EXPECT_EQ(staff.strength, 0);
    EXPECT_EQ(staff.Centre(), HexCoor(-1, -1));
    EXPECT_TRUE(staff.leaders_only);
    EXPECT_EQ(staff.leader.item, v.bell);
    EXPECT_EQ(staff.area, BoundingBox(6, 6));

    EXPECT_EQ(Record(v.division).leader.item, v.dunn);
    EXPECT_EQ(Record(v.army).leader.item, v.hale);
    EXPECT_TRUE(Record(v.horse).all_cavalry);
    EXPECT_EQ(Record(v.wagon).strength, 0);
    EXPECT_TRUE(Record(v.wagon).area.IsEmpty());
}

TEST_F(AssessSide, SummarizeCountsEachUnitOncePerSuperiorAndSetsTheWornDownFlags)
{
    set.Summarize(0);

    const ::Assess& division = Record(v.division);
    EXPECT_EQ(division.strength, 0);
    // The division gets the iron brigade's 950; the staff adds 0. The army adds the horse's 300 to
    // give 1250, and 250 + 300 gives an effective 550.
    EXPECT_EQ(division.subordinate_strength, 950);
    EXPECT_EQ(division.subordinate_effective_strength, 250);
    EXPECT_FALSE(division.leaders_only);
    EXPECT_EQ(division.Centre(), HexCoor(3, 3));

    const ::Assess& army = Record(v.army);
    EXPECT_EQ(army.subordinate_strength, 1250);
    EXPECT_EQ(army.subordinate_effective_strength, 550);
    EXPECT_FALSE(army.all_cavalry);

    // The iron record's subordinate strength is 0.
    EXPECT_EQ(Record(v.iron).subordinate_strength, 0);

    // 250 / 950 and 550 / 1250 are worn down, 300 / 300 is not, and a record
    // without strength clears the flag; the road-column bit always goes.
    EXPECT_EQ(set.FindOrder(v.iron)->flags, kOrderWornDown);
    EXPECT_EQ(set.FindOrder(v.division)->flags, kOrderWornDown);
    EXPECT_EQ(set.FindOrder(v.army)->flags, kOrderWornDown);
    EXPECT_EQ(set.FindOrder(v.horse)->flags, 0u);
    EXPECT_EQ(set.FindOrder(v.staff)->flags, 0u);

    // Summarize also copies each record's leader and leader hex into its order; the horse has no
    // leader, so its order gets none.
    EXPECT_EQ(set.FindOrder(v.iron)->leader.item, v.ames);
    EXPECT_EQ(set.FindOrder(v.iron)->leader_hex, HexCoor(3, 4));
    EXPECT_EQ(set.FindOrder(v.staff)->leader.item, v.bell);
    EXPECT_EQ(set.FindOrder(v.horse)->leader.item, nullptr);
    EXPECT_TRUE(set.FindOrder(v.horse)->leader_hex.IsNone());
}

TEST_F(AssessSide, AMissingRecordIsMadeFromTheRecordsBelowIt)
{
    // The battery gets an order of its own, which the later part of this test relies on.
    set.SetOrder(OrderFor(v.battery));
    // A made record gathers every record below the item, each once.
    OrderSet fresh;
    fresh.AssessUnit(UnitCounter(v.vale1), 2, 3, false);
    fresh.AssessUnit(UnitCounter(v.cavalry), 8, 2, false);
    ::Assess* army = fresh.FindAssess(v.army);
    ASSERT_NE(army, nullptr);
    EXPECT_EQ(army->subordinate_strength, 700);
    EXPECT_EQ(fresh.FindAssess(v.army), army);
    EXPECT_EQ(fresh.Assessments().Length(), 3);
    EXPECT_EQ(fresh.FindAssess(nullptr), nullptr);

    // A single item's record, made before its brigade's, also receives it.
    set.ResetAssessments(0);
    EXPECT_EQ(set.Assessments().Length(), 1);
    set.AssessUnit(UnitCounter(v.vale1), 2, 3, false);
    set.AssessUnit(UnitCounter(v.battery), 3, 5, false);
    EXPECT_EQ(Record(v.battery).strength, 150);
    EXPECT_EQ(Record(v.iron).strength, 550);
    // Once the brigade's record comes first, the search ends there.
    set.Clear();
    set.AssessUnit(UnitCounter(v.vale1), 2, 3, false);
    // Looking up the battery here finds the brigade's record first, so no separate battery record
    // exists, and the battery's 150 goes to the brigade alone.
    set.FindAssess(v.battery);
    set.AssessUnit(UnitCounter(v.battery), 3, 5, false);
    EXPECT_EQ(Record(v.battery).strength, 0);
    EXPECT_EQ(Record(v.iron).strength, 550);
}

} // namespace
