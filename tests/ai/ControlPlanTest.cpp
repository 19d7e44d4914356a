#include "AIBoard.h"

#include "ai/Control.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A Union division of four brigades under the small battle's army, on a 30 x 30
// Clear board with the brigade command distance 5 (flank width 7), the Union
// to move:
//   "Blue"   two regiments and a colonel      "Grey"  one regiment
//   "Guns"   a battery                         "Horse" a cavalry regiment
class PlanBoard : public LayerBoard<Control>
{
  public:
    explicit PlanBoard(int size = 30) : LayerBoard<Control>(size, size)
    {
        PlayData().Set("command distances", "5 5 8 8 12 12 20 20").ReadInto(E().GetPdata());
        division = AddOrganization(ob.army, kDivision, "Test Division");
        general = AddLeader(division, "Gen. Dee");
        blue = AddOrganization(division, kBrigade, "Blue");
        blueColonel = AddLeader(blue, "Col. Blue");
        blue1 = AddUnit(blue, "1st Blue", 400, kInfantry, 'R');
        blue2 = AddUnit(blue, "2nd Blue", 400, kInfantry, 'R');
        grey = AddOrganization(division, kBrigade, "Grey");
        grey1 = AddUnit(grey, "1st Grey", 300, kInfantry, 'R');
        guns = AddOrganization(division, kBrigade, "Guns");
        battery = AddUnit(guns, "Battery G", 4, kGuns, 'N');
        horse = AddOrganization(division, kBrigade, "Horse");
        trooper = AddUnit(horse, "1st Troop", 200, kCavalry, 'C');
    }

    // An objective at the hex worth `value` to both sides, held by `holder`.
    void Objective(HexCoor hex, int holder, const char* value = "10")
    {
        ::Objective& objective = E().ObjectiveAt(hex.column, hex.row);
        ASSERT_TRUE(objective.ParseObjectiveValues(value, 10, false));
        objective.holder = holder;
    }

    // The planning steps up to the goals, as a plan runs them.
    void Plan()
    {
        E().MakeEnemyDistance();
        E().AssessSide();
        E().BuildGoals();
        E().EvaluateGoals();
        E().WeightGoals();
    }

    Order OrderOf(Item* organization, int32_t type = kOrderNone, HexCoor objective = HexCoor())
    {
        Order order = E().DefaultOrder(organization);
        order.Set(type, objective.column, objective.row, 0, 0);
        return order;
    }

    CompoundItem* division;
    Leader* general;
    CompoundItem* blue;
    Leader* blueColonel;
    UnitItem* blue1;
    UnitItem* blue2;
    CompoundItem* grey;
    UnitItem* grey1;
    CompoundItem* guns;
    UnitItem* battery;
    CompoundItem* horse;
    UnitItem* trooper;
};

// The fraction the next RandomSC draw gives for the seed.
double FractionOf(uint32_t seed)
{
    RandomSC generator(seed);
    return generator.Fraction();
}

Goal MakeGoal(HexCoor hex, int holder, int32_t committed, double weight, bool contested)
{
    Goal goal;
    goal.hex = hex;
    goal.holder = holder;
    goal.committed = committed;
    goal.weight = weight;
    goal.contested = contested;
    return goal;
}

// ---- Goals ----

TEST(ControlGoals, CommittedStrengthCountsBothSidesNearTheGoalAndOwnUnitsOnTheirWay)
{
    PlanBoard board;
    Control& e = board.E();
    e.Parameters().SetParameter(3, 4);
    board.Objective(HexCoor(10, 10), 1);
    board.Objective(HexCoor(25, 25), 0);
    board.Objective(HexCoor(20, 5), -2);                         // held by neither: worth nothing, no goal
    board.Put(10, 12, board.blue1);                              // 400
    board.Put(10, 13, board.battery, Direction::Up, kDisrupted); // 4 x 25 / 2
    board.Put(10, 8, board.ob.rifles);                           // -500
    board.Put(10, 8, board.ob.enemyGeneral);                     // a leader counts nothing
    board.Put(12, 10, board.grey1, Direction::Up, kRouted);      // 0
    board.Put(2, 2, board.trooper);                              // far away
    // Blue's second regiment is bound for a hex by the goal under a defend
    // order and still stands beyond the radius.
    board.Put(10, 20, board.blue2);
    board.Give(board.blue, kOrderDefend, HexCoor(10, 11));
    board.Plan();
    ASSERT_EQ(e.Goals().size(), 2u);
    const Goal& enemy = e.Goals()[0];
    EXPECT_EQ(enemy.hex, HexCoor(10, 10));
    EXPECT_EQ(enemy.holder, 1);
    EXPECT_EQ(enemy.committed, 400 + 50 - 500 + 400);
    EXPECT_TRUE(enemy.contested);
    const Goal& own = e.Goals()[1];
    EXPECT_EQ(own.committed, 0);
    EXPECT_FALSE(own.contested);
    // One enemy goal: its weight is 1.0; own goals carry none.
    EXPECT_EQ(enemy.weight, 1.0);
    EXPECT_EQ(own.weight, 0.0);
}

TEST(ControlGoals, WeightsSpanTheEnemyGoalsCommittedStrengths)
{
    PlanBoard board;
    Control& e = board.E();
    e.Goals() = {MakeGoal(HexCoor(1, 1), 1, -100, 0, true), MakeGoal(HexCoor(2, 2), 1, 300, 0, false),
                 MakeGoal(HexCoor(3, 3), 0, 900, 0, true), MakeGoal(HexCoor(4, 4), 1, 0, 0, true)};
    e.WeightGoals();
    EXPECT_EQ(e.Goals()[0].weight, 0.0);
    EXPECT_EQ(e.Goals()[1].weight, 1.0);
    EXPECT_EQ(e.Goals()[2].weight, 0.0);
    EXPECT_EQ(e.Goals()[3].weight, 0.25);

    e.Goals() = {MakeGoal(HexCoor(1, 1), 1, 70, 0, true), MakeGoal(HexCoor(2, 2), 1, 70, 0, false)};
    e.WeightGoals();
    EXPECT_EQ(e.Goals()[0].weight, 1.0);
    EXPECT_EQ(e.Goals()[1].weight, 1.0);
}

TEST(ControlGoals, TheWeightedChoiceWalksEveryEnemyGoalButTakesOnlyContestedOnes)
{
    const uint32_t seed = 12345;
    const double f = FractionOf(seed);
    // Goals: A contested 0.5, B not contested 1.0, C contested 0.5, D own.
    // The draw is f x 1.0 (the contested weights only); B moves the sum on.
    const struct {
        double weightA;
        int chosen;
    } cases[] = {
        {0.0, 2},      // A's sum 0 stays below any draw above 0
        {f + 0.01, 0}, // A reaches the draw at once
        {f > 0.02 ? f / 2 : 0, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.weightA);
        PlanBoard board;
        Control& e = board.E();
        e.Goals() = {
            MakeGoal(HexCoor(1, 1), 1, 0, test.weightA, true), MakeGoal(HexCoor(2, 2), 1, 0, 1.0, false),
            MakeGoal(HexCoor(3, 3), 1, 0, 1.0 - test.weightA, true), MakeGoal(HexCoor(4, 4), 0, 0, 0, true)};
        SetRandomSeed(seed);
        EXPECT_EQ(e.WeightedChoice(0), test.chosen);
        // Exactly one draw.
        EXPECT_EQ(GlobalRandomSC().Seed(), [&] {
            RandomSC g(seed);
            g.Fraction();
            return g.Seed();
        }());
    }
}

TEST(ControlGoals, WithoutContestedGoalsTheNearestGoalToTheSidesHexesIsChosen)
{
    PlanBoard board;
    Control& e = board.E();
    e.Goals() = {MakeGoal(HexCoor(20, 20), 1, 0, 1, false), MakeGoal(HexCoor(6, 6), 1, 0, 1, false),
                 MakeGoal(HexCoor(8, 4), 1, 0, 1, false), MakeGoal(HexCoor(4, 5), 0, 0, 0, false)};
    // No Union hex: no choice at all.
    EXPECT_EQ(e.WeightedChoice(0), -1);
    board.Put(6, 4, board.blue1);
    // (6, 6) and (8, 4) are both two hexes off: the first in the list wins.
    EXPECT_EQ(e.WeightedChoice(0), 1);
    // The Union's own goals: nearest to a Confederate hex.
    EXPECT_EQ(e.LeastCommittedChoice(0), -1);
    board.Put(4, 9, board.ob.rifles);
    EXPECT_EQ(e.LeastCommittedChoice(0), 3);
}

TEST(ControlGoals, TheLeastCommittedChoiceTakesTheWeakestContestedOwnGoalTiesByTheClockSeededChooser)
{
    std::vector<int> picks;
    for (uint32_t seed : {0u, 65536u, 131072u, 196608u, 262144u, 327680u, 393216u, 458752u}) {
        SetClockSeedForTesting(seed);
        PlanBoard board;
        Control& e = board.E();
        e.Goals() = {MakeGoal(HexCoor(1, 1), 0, 50, 0, true), MakeGoal(HexCoor(2, 2), 0, -20, 0, true),
                     MakeGoal(HexCoor(3, 3), 0, -90, 0, false), MakeGoal(HexCoor(4, 4), 0, -20, 0, true),
                     MakeGoal(HexCoor(5, 5), 1, -500, 0, true)};
        const uint32_t before = GlobalRandomSC().Seed();
        const int chosen = e.LeastCommittedChoice(0);
        EXPECT_TRUE(chosen == 1 || chosen == 3) << chosen;
        EXPECT_EQ(GlobalRandomSC().Seed(), before);
        // The same clock seed chooses alike.
        EXPECT_EQ(e.LeastCommittedChoice(0), chosen);
        picks.push_back(chosen);
    }
    SetClockSeedForTesting(std::nullopt);
    EXPECT_NE(std::count(picks.begin(), picks.end(), 1), 0);
    EXPECT_NE(std::count(picks.begin(), picks.end(), 3), 0);
}

// ---- Top-level orders ----

TEST(ControlTopLevel, AnOrderStaysUnlessItAttacksAnOwnObjectiveWhileEnemyGoalsRemain)
{
    const struct {
        const char* name;
        int32_t sideType;     // the scenario's order type for the Union
        int32_t oldType;      // -1: no order
        HexCoor oldObjective; // (5, 5) is the Union's objective, (20, 20) the enemy's
        bool enemyGoal;
        int32_t type;
        HexCoor objective;
    } cases[] = {
        {"defend stays", kOrderAttack, kOrderDefend, HexCoor(5, 5), true, kOrderDefend, HexCoor(5, 5)},
        {"attack on own objective renewed", kOrderAttack, kOrderAttack, HexCoor(5, 5), true, kOrderAttack,
         HexCoor(20, 20)},
        {"renewal off under No Order", kOrderNone, kOrderAttack, HexCoor(5, 5), true, kOrderAttack,
         HexCoor(5, 5)},
        {"no enemy goal left", kOrderAttack, kOrderAttack, HexCoor(5, 5), false, kOrderAttack, HexCoor(5, 5)},
        {"attack on an enemy objective stays", kOrderAttack, kOrderAttackExtreme, HexCoor(20, 20), true,
         kOrderAttackExtreme, HexCoor(20, 20)},
        {"new attack", kOrderAttack, -1, HexCoor(), true, kOrderAttack, HexCoor(20, 20)},
        {"new defence", kOrderDefend, -1, HexCoor(), true, kOrderDefend, HexCoor(5, 5)},
        {"new under No Order", kOrderNone, -1, HexCoor(), true, kOrderNone, HexCoor()},
        {"nothing to attack", kOrderAttack, -1, HexCoor(), false, kOrderNone, HexCoor()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PlanBoard board;
        Control& e = board.E();
        e.SetOrderType(0, test.sideType);
        board.Objective(HexCoor(5, 5), 0);
        if (test.enemyGoal)
            board.Objective(HexCoor(20, 20), 1);
        board.Put(6, 6, board.blue1);
        board.Put(18, 18, board.ob.rifles);
        if (test.oldType >= 0)
            board.Give(board.division, test.oldType, test.oldObjective);
        board.Plan();
        const Order order = e.TopLevelOrder(board.division);
        EXPECT_EQ(order.organization, board.division);
        EXPECT_EQ(order.type, test.type);
        EXPECT_EQ(order.objective, test.objective);
    }
}

TEST(ControlTopLevel, AnOrganisationWithoutStrengthGetsTheDefaultOrder)
{
    PlanBoard board;
    Control& e = board.E();
    e.SetOrderType(0, kOrderAttack);
    board.Objective(HexCoor(20, 20), 1);
    board.Put(18, 18, board.ob.rifles);
    board.Put(4, 4, board.general);
    board.Plan();
    const Order order = e.TopLevelOrder(board.division);
    EXPECT_EQ(order.type, kOrderNone);
    EXPECT_TRUE(order.objective.IsNone());
    EXPECT_EQ(order.leader_hex, HexCoor(4, 4));
    EXPECT_EQ(order.priority, 0u);
    EXPECT_EQ(order.goal, 0);
}

// ---- Flanks and placing ----

TEST(ControlFlanks, EveryDirectionWidensOverTheOccupiedHexesAndShiftsAttackingOrNot)
{
    // Objective (10, 10); occupied (8, 11) and (12, 9); a brigade's width 7
    // (h 3, h' 4). The centre gives the direction.
    const struct {
        HexCoor centre;
        int d;
        HexCoor attackL, attackR, defendL, defendR;
    } cases[] = {
        {HexCoor(10, 15), 0, HexCoor(1, 11), HexCoor(15, 5), HexCoor(5, 15), HexCoor(19, 9)},
        {HexCoor(9, 15), 1, HexCoor(5, 7), HexCoor(19, 9), HexCoor(1, 11), HexCoor(15, 13)},
        {HexCoor(10, 5), 2, HexCoor(15, 13), HexCoor(1, 11), HexCoor(19, 9), HexCoor(5, 7)},
        {HexCoor(9, 5), 3, HexCoor(19, 9), HexCoor(5, 15), HexCoor(15, 5), HexCoor(1, 11)},
        {HexCoor(15, 10), 4, HexCoor(8, 12), HexCoor(12, 2), HexCoor(12, 16), HexCoor(16, 6)},
        {HexCoor(5, 10), 5, HexCoor(8, 4), HexCoor(16, 12), HexCoor(4, 8), HexCoor(12, 16)},
        {HexCoor(15, 9), 6, HexCoor(12, 16), HexCoor(4, 8), HexCoor(16, 12), HexCoor(8, 4)},
        {HexCoor(5, 9), 7, HexCoor(12, 8), HexCoor(8, 18), HexCoor(8, 4), HexCoor(4, 14)},
    };
    PlanBoard board;
    Control& e = board.E();
    const std::vector<HexCoor> occupied = {HexCoor(8, 11), HexCoor(12, 9)};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.d);
        ASSERT_EQ(OrderDirection(test.centre, HexCoor(10, 10)), test.d);
        HexCoor left, right;
        e.Flanks(board.OrderOf(board.blue, kOrderAttack, HexCoor(10, 10)), test.centre, occupied, left,
                 right);
        EXPECT_EQ(left, test.attackL);
        EXPECT_EQ(right, test.attackR);
        e.Flanks(board.OrderOf(board.blue, kOrderDefend, HexCoor(10, 10)), test.centre, occupied, left,
                 right);
        EXPECT_EQ(left, test.defendL);
        EXPECT_EQ(right, test.defendR);
    }
}

TEST(ControlFlanks, WidthsClampingWaterAndTheObjectiveItself)
{
    PlanBoard board;
    Control& e = board.E();
    HexCoor left, right;
    const std::vector<HexCoor> one = {HexCoor(10, 10)};
    // Attack (Extreme) halves the width: 3, h 1, h' 2. Direction 0.
    e.Flanks(board.OrderOf(board.blue, kOrderAttackExtreme, HexCoor(10, 10)), HexCoor(10, 15), one, left,
             right);
    EXPECT_EQ(left, HexCoor(7, 10));
    EXPECT_EQ(right, HexCoor(11, 8));
    // A division takes the brigade distance; the army the division distance
    // (12), or twice that with army-level orders.
    const std::vector<HexCoor> other = {HexCoor(15, 10)};
    e.Flanks(board.OrderOf(board.division, kOrderAttack, HexCoor(15, 10)), HexCoor(15, 15), other, left,
             right);
    EXPECT_EQ(left, HexCoor(8, 10));
    e.Flanks(board.OrderOf(board.ob.army, kOrderAttack, HexCoor(15, 10)), HexCoor(15, 15), other, left,
             right);
    EXPECT_EQ(left, HexCoor(3, 10));
    EXPECT_EQ(right, HexCoor(21, 4));
    e.SetArmyOrders(true);
    e.Flanks(board.OrderOf(board.ob.army, kOrderDefend, HexCoor(15, 10)), HexCoor(15, 15), other, left,
             right);
    EXPECT_EQ(left, HexCoor(3, 22));
    EXPECT_EQ(right, HexCoor(29, 10));
    e.SetArmyOrders(false);
    // Clamped into the map.
    e.Flanks(board.OrderOf(board.blue, kOrderAttack, HexCoor(1, 1)), HexCoor(1, 6), {HexCoor(1, 1)}, left,
             right);
    EXPECT_EQ(left, HexCoor(0, 1));
    EXPECT_EQ(right, HexCoor(4, 0));
    // No occupied hex, or an objective the side holds with a penalty: both
    // flanks on the objective.
    e.Flanks(board.OrderOf(board.blue, kOrderAttack, HexCoor(10, 10)), HexCoor(10, 15), {}, left, right);
    EXPECT_EQ(left, HexCoor(10, 10));
    EXPECT_EQ(right, HexCoor(10, 10));
    board.Objective(HexCoor(10, 10), 0, "-5");
    e.Flanks(board.OrderOf(board.blue, kOrderAttack, HexCoor(10, 10)), HexCoor(10, 15), one, left, right);
    EXPECT_EQ(left, HexCoor(10, 10));
    EXPECT_EQ(right, HexCoor(10, 10));
    e.ObjectiveAt(10, 10).Clear();
    // A flank on water or marsh falls back to the objective; for a flotilla
    // only marsh does. (A record without units counts as all kinds at once.)
    board.Put(20, 20, board.blue1);
    e.AssessSide();
    e.SetTerrain(1, 11, TerrainWater);
    e.SetTerrain(15, 5, TerrainMarsh);
    e.Flanks(board.OrderOf(board.blue, kOrderAttack, HexCoor(10, 10)), HexCoor(10, 15),
             {HexCoor(8, 11), HexCoor(12, 9)}, left, right);
    EXPECT_EQ(left, HexCoor(10, 10));
    EXPECT_EQ(right, HexCoor(10, 10));
    CompoundItem* boats = AddOrganization(board.ob.army, kBrigade, "Boats");
    auto* boat = new Gunboat(0, 2, boats, false);
    boat->SetName("Gunboat");
    boat->Set(100, 3, 't', 0);
    boats->AddChild(boat);
    board.Put(3, 3, boat);
    e.AssessSide();
    e.Flanks(board.OrderOf(boats, kOrderAttack, HexCoor(10, 10)), HexCoor(10, 15),
             {HexCoor(8, 11), HexCoor(12, 9)}, left, right);
    EXPECT_EQ(left, HexCoor(1, 11));
    EXPECT_EQ(right, HexCoor(10, 10));
}

TEST(ControlPlacing, OneSubOrderGoesToAFlankWithItsCodeOrToTheParentsObjective)
{
    // The division's order at (10, 10) from (10, 15); Grey at (4, 11) and
    // Blue at (16, 9) are to be placed. One occupied hex (10, 10) leaves both
    // flanks apart; three make the next placed the fourth.
    const struct {
        const char* name;
        int32_t type;
        int occupied; // 1 or 3 occupied hexes; 2 makes n odd
        const char* placed;
        HexCoor hex;
        int32_t goal;
    } cases[] = {
        // Attack: the nearest flank of any sub-order: Grey stands on the left
        // flank (3, 10), code 3.
        {"attack", kOrderAttack, 1, "Grey", HexCoor(3, 10), 3},
        // Defence, n = 2 even: the flank nearer the enemy (the right, (17, 10),
        // code 8), and the sub-order nearest to it.
        {"defence even", kOrderDefend, 1, "Blue", HexCoor(17, 10), 8},
        // n = 3 odd: the flank nearer the objective, code 5 or 6.
        {"defence odd", kOrderDefend, 2, "", HexCoor(), 0},
        // n = 4: the parent's objective with its goal code.
        {"fourth", kOrderDefend, 3, "", HexCoor(10, 10), 77},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PlanBoard board;
        Control& e = board.E();
        board.Put(3, 10, board.grey1);
        board.Put(16, 9, board.blue1);
        board.Put(10, 15, board.general);
        board.Put(25, 9, board.ob.rifles);
        board.Plan();
        Order parent = board.OrderOf(board.division, test.type, HexCoor(10, 10));
        parent.goal = 77;
        parent.priority = 3;
        std::vector<HexCoor> occupied = {HexCoor(10, 10)};
        if (test.occupied >= 2)
            occupied.push_back(HexCoor(10, 10));
        if (test.occupied >= 3)
            occupied.push_back(HexCoor(10, 10));
        std::vector<Order> placing = {board.OrderOf(board.grey), board.OrderOf(board.blue)};
        std::vector<Order> subs;
        ASSERT_TRUE(e.PlaceOne(parent, HexCoor(10, 15), placing, occupied, subs, false, false, false));
        ASSERT_EQ(subs.size(), 1u);
        ASSERT_EQ(placing.size(), 1u);
        const Order& placed = subs[0];
        EXPECT_EQ(placed.type, test.type);
        EXPECT_EQ(placed.priority, 3u);
        if (test.placed[0]) {
            EXPECT_STREQ(placed.organization->Name().Text(), test.placed);
        }
        if (test.goal == 77) {
            EXPECT_EQ(placed.objective, HexCoor(10, 10));
            EXPECT_EQ(placed.goal, 77);
            EXPECT_EQ(occupied.size(), 3u);
        } else if (test.goal != 0) {
            EXPECT_EQ(placed.objective, test.hex);
            EXPECT_EQ(placed.goal, test.goal);
            EXPECT_EQ(occupied.back(), test.hex);
        } else {
            EXPECT_TRUE(placed.goal == 5 || placed.goal == 6) << placed.goal;
        }
    }
}

TEST(ControlPlacing, KindsTheParentLacksAndWaterSendASubOrderToTheObjective)
{
    PlanBoard board;
    Control& e = board.E();
    board.Put(4, 11, board.battery);
    board.Put(16, 9, board.trooper);
    board.Put(25, 9, board.ob.rifles);
    board.Plan();
    const Order parent = board.OrderOf(board.division, kOrderAttack, HexCoor(10, 10));
    for (bool guns : {false, true}) {
        SCOPED_TRACE(guns);
        std::vector<HexCoor> occupied = {HexCoor(10, 10)};
        std::vector<Order> placing = {board.OrderOf(board.guns)};
        std::vector<Order> subs;
        ASSERT_TRUE(e.PlaceOne(parent, HexCoor(10, 15), placing, occupied, subs, false, guns, false));
        EXPECT_EQ(subs[0].objective, guns ? HexCoor(3, 10) : HexCoor(10, 10));
    }
    e.SetTerrain(3, 10, TerrainMarsh);
    std::vector<HexCoor> occupied = {HexCoor(10, 10)};
    std::vector<Order> placing = {board.OrderOf(board.guns)};
    std::vector<Order> subs;
    ASSERT_TRUE(e.PlaceOne(parent, HexCoor(10, 15), placing, occupied, subs, false, true, false));
    EXPECT_EQ(subs[0].objective, HexCoor(10, 10));
    // Nothing with strength to place, or an objective off the map: no placing.
    placing = {board.OrderOf(board.grey)};
    EXPECT_FALSE(e.PlaceOne(parent, HexCoor(10, 15), placing, occupied, subs, false, false, false));
    placing = {board.OrderOf(board.guns)};
    EXPECT_FALSE(e.PlaceOne(board.OrderOf(board.division, kOrderAttack, HexCoor()), HexCoor(10, 15), placing,
                            occupied, subs, false, true, false));
}

// ---- After the expansion ----

TEST(ControlWithdrawal, AWornDivisionNearTheEnemyFallsBackByItsKindsThreshold)
{
    // The division at half strength (every regiment disrupted), two hexes
    // from the enemy, under an attack order.
    const struct {
        const char* name;
        bool cavalry;
        int32_t type;
        bool withdraws;
    } cases[] = {
        {"infantry at 40", false, kOrderAttack, false},
        {"cavalry at 90", true, kOrderAttack, true},
        {"extreme only at 0", true, kOrderAttackExtreme, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PlanBoard board;
        Control& e = board.E();
        board.Put(10, 10, test.cavalry ? board.trooper : board.grey1, Direction::Up, kDisrupted);
        board.Put(10, 12, board.ob.rifles);
        board.Plan();
        // A plan makes the division's record when it orders the division.
        e.Orders().FindAssess(board.division);
        board.Give(board.division, test.type, HexCoor(20, 20));
        ASSERT_EQ(e.EnemyDistance(10, 10), 2);
        e.Withdraw();
        const Order* order = e.Orders().FindOrder(board.division);
        if (!test.withdraws) {
            EXPECT_EQ(order->objective, HexCoor(20, 20));
            continue;
        }
        EXPECT_EQ(order->type, test.type);
        EXPECT_EQ(order->goal, 9);
        EXPECT_EQ(order->priority, 0u);
        // The search stops at the first hex as far from the enemy as parameter 6.
        EXPECT_EQ(e.EnemyDistance(order->objective.column, order->objective.row), 5);
        EXPECT_EQ(HexDistance(10, 10, order->objective.column, order->objective.row), 3);
    }
}

TEST(ControlWithdrawal, TheSearchEndsWhereNoNeighbourIsFartherAndNoOrderBecomesDefend)
{
    PlanBoard board(12);
    Control& e = board.E();
    e.Parameters().SetParameter(6, 19);
    board.Put(6, 2, board.trooper, Direction::Up, kDisrupted);
    board.Put(6, 0, board.ob.rifles);
    board.Plan();
    board.Give(board.horse, kOrderNone);
    e.Withdraw();
    const Order* order = e.Orders().FindOrder(board.horse);
    EXPECT_EQ(order->type, kOrderDefend);
    EXPECT_EQ(order->goal, 9);
    const HexCoor at = order->objective;
    const int d = e.EnemyDistance(at.column, at.row);
    EXPECT_LT(d, 19);
    for (Direction dir = Direction::Up; dir.IsValid(); dir.Next()) {
        HexCoor n;
        if (e.Adjacent(dir, at.column, at.row, n)) {
            EXPECT_LE(e.EnemyDistance(n.column, n.row), d);
        }
    }
}

TEST(ControlArrivals, ArrivingOrganisationsDefendTheirWeakestGoalElseAttackElseMakeForTheCentre)
{
    const struct {
        const char* name;
        bool ownGoal, enemyGoal;
        int32_t type;
        HexCoor target;
    } cases[] = {
        {"own goal", true, true, kOrderDefend, HexCoor(5, 5)},
        {"enemy goal", false, true, kOrderAttack, HexCoor(20, 20)},
        {"none", false, false, kOrderAttack, HexCoor(15, 15)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PlanBoard board;
        Control& e = board.E();
        if (test.ownGoal)
            board.Objective(HexCoor(5, 5), 0);
        if (test.enemyGoal)
            board.Objective(HexCoor(20, 20), 1);
        board.Put(20, 21, board.ob.rifles);
        board.Put(18, 20, board.blue1);
        board.Put(5, 6, board.ob.enemyGeneral);
        Reinforce group;
        group.hex = HexCoor(0, 0);
        group.counters.Add(MakeCounter(board.grey1));
        e.Reinforcements(0).Add(group);
        board.Plan();
        const int32_t before = e.Goals().empty() ? 0 : e.Goals()[0].committed;
        e.OrderArrivals();
        const Order* order = e.Orders().FindOrder(board.grey);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->type, test.type);
        EXPECT_EQ(order->objective, test.target);
        if (test.ownGoal || test.enemyGoal) {
            EXPECT_EQ(e.Goals()[0].committed, before + 300);
        }
        EXPECT_EQ(e.CurrentOrder()->organization, board.grey);
    }
}

TEST(ControlGuard, ABrigadeInColumnWithoutOrdersGuardsAThreatenedObjective)
{
    PlanBoard board;
    Control& e = board.E();
    board.Objective(HexCoor(10, 10), 0);
    board.Put(10, 11, board.grey1);
    board.Put(10, 8, board.ob.rifles);
    board.Put(20, 20, board.blueColonel, Direction::Up, kColumn);
    board.Put(20, 20, board.blue1);
    board.Put(25, 25, board.blue2);
    board.Plan();
    ASSERT_LT(e.Goals()[0].committed, 0);
    board.Give(board.grey, kOrderNone);
    board.Give(board.blue, kOrderNone);
    e.GuardObjective();
    const Order* blue = e.Orders().FindOrder(board.blue);
    EXPECT_EQ(blue->type, kOrderAttack);
    EXPECT_EQ(blue->objective, HexCoor(10, 10));
    EXPECT_EQ(blue->goal, 11);
    // Grey's leader is not in column: its order stays.
    EXPECT_EQ(e.Orders().FindOrder(board.grey)->type, kOrderNone);
}

// ---- Handing an order down ----

std::vector<std::string> Summary(const List<Order>& orders)
{
    std::vector<std::string> lines;
    for (const Order& order : orders)
        lines.push_back(std::string(order.organization->Name().Text()) + " " + std::to_string(order.type) +
                        " " + std::to_string(order.objective.column) + "," +
                        std::to_string(order.objective.row) + " " + std::to_string(order.goal));
    return lines;
}

List<Order> SubOrders(std::initializer_list<Order> orders)
{
    List<Order> list;
    for (const Order& order : orders)
        list.Add(order);
    return list;
}

TEST(ControlDistribution, TheStandardOneKeepsGivenOrdersPlacesTheRestAndDropsFixedBrigades)
{
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        PlanBoard board;
        Control& e = board.E();
        board.Put(12, 13, board.blue1);
        board.Put(8, 14, board.grey1);
        board.Put(10, 16, board.trooper, Direction::Up, kFixed);
        board.Put(25, 5, board.ob.rifles);
        board.Plan();
        Order order = board.OrderOf(board.division, kOrderDefend, HexCoor(10, 10));
        List<Order> subs = SubOrders({board.OrderOf(board.blue, kOrderDefend, HexCoor(12, 12)),
                                      board.OrderOf(board.grey), board.OrderOf(board.horse)});
        e.Distribute(order, subs, changed);
        const std::vector<std::string> lines = Summary(subs);
        // The fixed cavalry keeps what the set holds: it leaves this expansion.
        ASSERT_EQ(lines.size(), 2u);
        // Blue's order stays unless the parent's changed; the placed follow
        // the kept ones.
        if (!changed) {
            EXPECT_EQ(lines[0], "Blue 1 12,12 0");
            EXPECT_EQ(lines[1].substr(0, 7), "Grey 1 ");
        } else {
            const std::string blue = lines[0][0] == 'B' ? lines[0] : lines[1];
            const std::string grey = lines[0][0] == 'B' ? lines[1] : lines[0];
            EXPECT_EQ(blue.substr(0, 7), "Blue 1 ");
            EXPECT_NE(blue, "Blue 1 12,12 0");
            EXPECT_EQ(grey.substr(0, 7), "Grey 1 ");
        }
    }
}

TEST(ControlDistribution, NoOrderClearsTheSubOrdersOnlyWhenTheParentsOrderChanged)
{
    PlanBoard board;
    Control& e = board.E();
    board.Put(12, 13, board.blue1);
    board.Plan();
    const Order order = board.OrderOf(board.division);
    for (bool changed : {false, true}) {
        Order given = board.OrderOf(board.blue, kOrderAttack, HexCoor(12, 12));
        given.priority = 4;
        List<Order> subs = SubOrders({given});
        e.Distribute(order, subs, changed);
        EXPECT_EQ(Summary(subs)[0], changed ? "Blue 2 -1,-1 0" : "Blue 3 12,12 0");
        EXPECT_EQ(subs.Head()->data.priority, changed ? 0u : 4u);
    }
}

TEST(ControlDistribution, AnArmysAttackSpreadsOverTheEnemysGoalsUntilAnAttackerIsMetAgain)
{
    // The enemy's goals (20, 20), where Blue stands against stronger enemy
    // rifles, and (26, 4), where Grey stands alone: the second weighs 1, the
    // first 0, so every weighted choice gives (26, 4).
    PlanBoard board;
    Control& e = board.E();
    e.SetArmyOrders(true);
    board.Objective(HexCoor(20, 20), 1);
    board.Objective(HexCoor(26, 4), 1);
    board.Put(18, 18, board.blue1);
    board.Put(21, 21, board.ob.rifles);
    board.Put(25, 6, board.grey1);
    board.Put(5, 25, board.trooper);
    board.Plan();
    ASSERT_EQ(e.Goals()[1].weight, 1.0);
    const Order order = board.OrderOf(board.ob.army, kOrderAttack, HexCoor(20, 20));
    List<Order> subs =
        SubOrders({board.OrderOf(board.blue), board.OrderOf(board.grey), board.OrderOf(board.horse)});
    e.Distribute(order, subs, false);
    EXPECT_EQ(Summary(subs),
              (std::vector<std::string>{"Blue 3 20,20 1", "Grey 3 26,4 1", "Horse 2 -1,-1 0"}));
}

TEST(ControlDistribution, AnArmysDefenceSpreadsGunsAndHorseOnToTheNextWeakestGoal)
{
    // Own goals (10, 10), where the battery stands, and (20, 20), the weaker;
    // the battery takes the first and, being all guns, passes the spread on to
    // Blue at the second, which ends it.
    PlanBoard board;
    Control& e = board.E();
    e.SetArmyOrders(true);
    board.Objective(HexCoor(10, 10), 0);
    board.Objective(HexCoor(20, 20), 0);
    board.Put(10, 11, board.battery);
    board.Put(10, 8, board.ob.enemyBattery);
    board.Put(19, 19, board.blue1);
    board.Put(21, 21, board.ob.rifles);
    board.Put(2, 2, board.grey1);
    board.Plan();
    const Order order = board.OrderOf(board.ob.army, kOrderDefend, HexCoor(10, 10));
    List<Order> subs =
        SubOrders({board.OrderOf(board.guns), board.OrderOf(board.blue), board.OrderOf(board.grey)});
    e.Distribute(order, subs, false);
    EXPECT_EQ(Summary(subs),
              (std::vector<std::string>{"Guns 1 10,10 2", "Blue 1 20,20 2", "Grey 2 -1,-1 0"}));
}

TEST(ControlDistribution, AnArmyPlacesOrganisationsStillToArriveAtItsFlanks)
{
    PlanBoard board;
    Control& e = board.E();
    e.SetArmyOrders(true);
    board.Put(12, 13, board.blue1);
    board.Put(4, 4, board.ob.general);
    Reinforce group;
    group.hex = HexCoor(0, 20);
    group.counters.Add(MakeCounter(board.grey1));
    e.Reinforcements(0).Add(group);
    board.Plan();
    // Blue's order is given, so there is no spread; Grey, all of whose units
    // are still to arrive, is placed.
    const Order order = board.OrderOf(board.ob.army, kOrderAttack, HexCoor(10, 10));
    List<Order> subs =
        SubOrders({board.OrderOf(board.blue, kOrderDefend, HexCoor(12, 12)), board.OrderOf(board.grey)});
    e.Distribute(order, subs, false);
    const std::vector<std::string> lines = Summary(subs);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Blue 1 12,12 0");
    EXPECT_EQ(lines[1].substr(0, 7), "Grey 3 ");
    const int32_t goal = subs.GetAt(2)->data.goal;
    EXPECT_TRUE(goal == 3 || goal == 4) << goal;
}

} // namespace
