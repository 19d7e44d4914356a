/*
 * Tests of the AI layer, mostly on an AIBoard: whether a hex counts as occupied under fog of war,
 * the enemy-distance map, the scan that walks the current order's area in one of eight sweep
 * orders, the handling of orders at the start of a phase, order lookup for counters, the trace
 * lines written to ai.log, and the AI section of a saved game. Most tests place counters with Put
 * and give orders with Give before calling Start, StartPhaseOrders or MakeEnemyDistance, because
 * those calls read the map and the order list as they stand. The AISection fixture writes a
 * scenario with orders on both sides and reads the text back, so its tests compare whole lines of
 * saved text.
 */
#include "../model/BattleTestSupport.h"
#include "AIBoard.h"

#include "foundation/ReadError.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

// The table shows that fog on side 0 hides the Union unit unless side 1's spotted value is exactly
// 1 (2 does not reveal it). Fog on side 1 hides only the uncrewed battery, and then only unless
// side 0's value is 1. With both fogs on, neither single mark reveals the abandoned gun.
TEST(AIOccupied, FogOfWarHidesUnspottedHexesAndAbandonedGuns)
{
    // The Union holds (3, 3); side 0's spotted map is the Union's view of the
    // hex, side 1's the enemy's.
    const struct {
        bool fow0, fow1, abandoned;
        int spotted0, spotted1;
        bool occupied;
    } cases[] = {
        {false, false, false, 0, 0, true}, {true, false, false, 0, 0, false},
        {true, false, false, 0, 1, true},  {true, false, false, 0, 2, false},
        {false, true, true, 0, 0, false},  {false, true, true, 1, 0, true},
        {false, true, false, 0, 0, true},  {false, false, true, 0, 0, true},
        {true, true, true, 1, 0, false},   {true, true, true, 0, 1, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.fow0 << test.fow1 << test.abandoned << " " << test.spotted0
                                          << "/" << test.spotted1);
        AIBoard board;
        // The uncrewed battery stands in for an abandoned gun; every other case puts infantry in
        // the hex.
        board.Put(3, 3, test.abandoned ? board.ob.battery : board.ob.foot1, Direction::Up,
                  test.abandoned ? uint32_t{kUncrewed} : 0u);
        board.E().SetFOWFlag(0, test.fow0);
        board.E().SetFOWFlag(1, test.fow1);
        board.E().SetSpotted(0, 3, 3, test.spotted0);
        board.E().SetSpotted(1, 3, 3, test.spotted1);
        EXPECT_EQ(board.E().IsHexOccupied(3, 3), test.occupied);
        // In every case the hex next to the unit, which holds nothing, reads as unoccupied,
        // whatever the flags.
        EXPECT_FALSE(board.E().IsHexOccupied(4, 4));
    }
}

// Only side 1 has fog here, so IsEnemyFOW(0) reports side 1's flag, and side -1 has no enemy flag
// to report.
TEST(AIFogOfWar, EndsForBothSidesWithTheGameWhileTheEnemyFlagStillReports)
{
    AIBoard board;
    board.E().SetFOWFlag(1, true);
    EXPECT_FALSE(board.E().IsFOW(0));
    EXPECT_TRUE(board.E().IsFOW(1));
    EXPECT_TRUE(board.E().IsEnemyFOW(0));
    EXPECT_FALSE(board.E().IsEnemyFOW(1));
    EXPECT_FALSE(board.E().IsEnemyFOW(-1));
    // Setting the global game-over flag makes IsFOW false for both sides, but IsEnemyFOW still
    // reads the stored flag.
    _game_over = true;
    EXPECT_FALSE(board.E().IsFOW(0));
    EXPECT_FALSE(board.E().IsFOW(1));
    EXPECT_TRUE(board.E().IsEnemyFOW(0));
}

TEST(AIParameters, AnswerTheStackingAndDistanceQuestions)
{
    AIBoard board;
    // These are the default values read by a freshly built board.
    EXPECT_EQ(board.E().AIStackLimit(), 50);
    EXPECT_EQ(board.E().AIColumnStackLimit(), 60);
    EXPECT_EQ(board.E().AIStackRange(), 12);
    EXPECT_EQ(board.E().EnemyDistanceLimit(), 20);
    board.E().SetAIMode(1, AI::kFullControl);
    EXPECT_EQ(board.E().AIMode(0), AI::kManual);
    EXPECT_EQ(board.E().AIMode(1), AI::kFullControl);
    // A side number out of range reads as manual, the same as a side that was never set.
    EXPECT_EQ(board.E().AIMode(5), AI::kManual);
}

TEST(AIEnemyDistance, CountsHexStepsFromEnemyCombatUnitsUpToParameterTwo)
{
    AIBoard board(14, 12);
    AIFire& e = board.E();
    // Parameter 2 is the cap on every distance, so 5 replaces the default of 20 in the checks
    // below.
    e.Parameters().SetParameter(2, 5);
    // Side 1 moves, so the Union's hexes are the enemy's. None of these holds a
    // combat unit that counts: a leader, a wagon, a routed unit, a gunboat
    // beside infantry.
    e.SetSideToMove(1);
    board.Put(1, 1, board.ob.general);
    board.Put(12, 1, board.ob.wagon);
    board.Put(1, 10, board.ob.foot2, Direction::Up, kRouted);
    board.Put(12, 10, board.ob.flotilla);
    board.Put(12, 10, board.ob.foot3);
    // Side 1's own units are never seeded.
    board.Put(6, 6, board.ob.rifles);
    // No counted enemy unit is on the map, so every hex reads the cap of 5.
    e.MakeEnemyDistance();
    for (int c = 0; c < 14; ++c)
        for (int r = 0; r < 12; ++r)
            ASSERT_EQ(e.EnemyDistance(c, r), 5) << c << "," << r;

    // One Union infantry unit is enough to seed the map. Each hex then reads its hex distance to
    // (7, 3), clipped at 5.
    board.Put(7, 3, board.ob.foot1);
    e.MakeEnemyDistance();
    for (int c = 0; c < 14; ++c)
        for (int r = 0; r < 12; ++r)
            ASSERT_EQ(e.EnemyDistance(c, r), std::min(HexDistance(7, 3, c, r), 5)) << c << "," << r;
    // An off-map column also reads the cap instead of failing.
    EXPECT_EQ(e.EnemyDistance(-1, 0), 5);
}

TEST(AIEnemyDistance, WithTheDefaultsEveryHexIsTwentyWithoutAnEnemy)
{
    AIBoard board(30, 30);
    // With side 0 to move, this unit is on the moving side's own side and seeds nothing, so every
    // hex reads the default cap of 20.
    board.Put(2, 2, board.ob.foot1);
    board.E().MakeEnemyDistance();
    for (int c = 0; c < 30; ++c)
        for (int r = 0; r < 30; ++r)
            ASSERT_EQ(board.E().EnemyDistance(c, r), 20);
    // An enemy unit at (0, 0) seeds the map: (19, 0) is 19 steps away, while (29, 29) is farther
    // away and is clipped to 20.
    board.Put(0, 0, board.ob.rifles);
    board.E().MakeEnemyDistance();
    EXPECT_EQ(board.E().EnemyDistance(29, 29), 20);
    EXPECT_EQ(board.E().EnemyDistance(19, 0), 19);
}

// The current order of the Union over columns 2..4, rows 1..2.
Order& AreaOrder(AIBoard& board, int direction)
{
    // The returned reference points into the board's order list. The area and direction must be
    // set before Start, because Start begins the scan from them.
    Order& order = board.Give(board.ob.brigade);
    order.area = BoundingBox(2, 4, 1, 2);
    order.direction = direction;
    board.Start();
    return order;
}

TEST(AIScan, EightSweepOrdersOverAThreeByTwoArea)
{
    // Sweeps 0 to 3 walk row by row from the four corners, and sweeps 4 to 7 walk column by column
    // from the same corners in the same order.
    const std::vector<std::vector<HexCoor>> expected = {
        {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}}, {{4, 1}, {3, 1}, {2, 1}, {4, 2}, {3, 2}, {2, 2}},
        {{2, 2}, {3, 2}, {4, 2}, {2, 1}, {3, 1}, {4, 1}}, {{4, 2}, {3, 2}, {2, 2}, {4, 1}, {3, 1}, {2, 1}},
        {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}}, {{4, 1}, {4, 2}, {3, 1}, {3, 2}, {2, 1}, {2, 2}},
        {{2, 2}, {2, 1}, {3, 2}, {3, 1}, {4, 2}, {4, 1}}, {{4, 2}, {4, 1}, {3, 2}, {3, 1}, {2, 2}, {2, 1}},
    };
    for (int sweep = 0; sweep < 8; ++sweep) {
        SCOPED_TRACE(sweep);
        AIBoard board;
        AreaOrder(board, sweep);
        EXPECT_EQ(board.E().SweepOrder(), sweep);
        EXPECT_EQ(ScanWalk(board.E()), expected[sweep]);
        // After the walk, the scan hex stays empty even when NextScanHex is called again.
        EXPECT_TRUE(board.E().ScanHex().IsNone());
        board.E().NextScanHex();
        EXPECT_TRUE(board.E().ScanHex().IsNone());
    }
}

TEST(AIScan, ALeaderOutOfColumnSwapsTheAxisFromTheSameCorner)
{
    // A leader without the column flag moves the sweep four places, so 2 becomes 6 and 5 becomes
    // 1. The starting corner stays the same and the axis is swapped.
    const int swapped[] = {4, 5, 6, 7, 0, 1, 2, 3};
    for (int direction = 0; direction < 8; ++direction) {
        AIBoard board;
        Order& order = AreaOrder(board, direction);
        order.leader = MakeCounter(board.ob.colonel);
        order.leader_hex = HexCoor(3, 1);
        EXPECT_EQ(AI::SweepOf(order), swapped[direction]);
        // StartScan reads the sweep from the order again, so it sees the swapped value as well.
        board.E().StartScan();
        EXPECT_EQ(board.E().SweepOrder(), swapped[direction]);
        // Once the leader has the column flag, SweepOf returns the order's own direction again.
        order.leader.SetFlags(kColumn);
        EXPECT_EQ(AI::SweepOf(order), direction);
    }
}

TEST(AIScan, AOneHexAreaIsVisitedOnceAndNoOrderScansNothing)
{
    AIBoard board;
    Order& order = board.Give(board.ob.brigade);
    order.area = BoundingBox(5, 7);
    board.Start();
    EXPECT_EQ(ScanWalk(board.E()), std::vector<HexCoor>{HexCoor(5, 7)});

    AIBoard empty;
    // With no order, Start leaves no current order and no scan hex, and the sweep order reads 1.
    empty.Start();
    EXPECT_EQ(empty.E().CurrentOrder(), nullptr);
    EXPECT_TRUE(empty.E().ScanHex().IsNone());
    EXPECT_EQ(empty.E().SweepOrder(), 1);
}

TEST(AIScan, MovementPhaseMeasuresTheEnemyDistancesOfTheOrdersFightingUnits)
{
    AIBoard board(16, 12);
    // Gun, leader, fixed and routed counters do not count.
    board.Put(2, 5, board.ob.foot1);
    board.Put(6, 5, board.ob.foot2);
    board.Put(9, 5, board.ob.battery);
    board.Put(10, 5, board.ob.colonel);
    board.Put(11, 5, board.ob.foot3, Direction::Up, kFixed);
    board.Put(12, 5, board.ob.horse, Direction::Up, kRouted);
    board.Put(14, 5, board.ob.rifles);
    board.E().MakeEnemyDistance();
    // The order is given after MakeEnemyDistance, and Start reads that map to find the order's
    // minimum and maximum distances.
    board.Give(board.ob.brigade);
    board.Start();
    EXPECT_EQ(board.E().MinEnemyDistance(), 8);
    EXPECT_EQ(board.E().MaxEnemyDistance(), 12);
}

TEST(AIPhaseStart, ASideWithoutOrdersHasNoCurrentOrderAndNoScan)
{
    AIBoard board;
    board.Put(3, 3, board.ob.foot1);
    // Only side 1 receives an order, so side 0, which is to move, has nothing to make current.
    board.Give(board.ob.enemyArmy);
    board.E().StartPhaseOrders();
    EXPECT_EQ(board.E().CurrentOrder(), nullptr);
    EXPECT_EQ(board.E().CurrentPosition(), 0);
    EXPECT_TRUE(board.E().ScanHex().IsNone());
}

TEST(AIPhaseStart, OrdersAreSortedAreasRebuiltAndArrivalsOffered)
{
    AIBoard board;
    board.Put(3, 3, board.ob.foot1);
    board.Put(6, 2, board.ob.foot4);
    board.Give(board.ob.brigade);
    // The second brigade's order has the value 5 as its last argument, and the check below shows
    // it sorted into first place ahead of the first brigade's.
    board.Give(board.ob.brigade2, kOrderAttack, HexCoor(), 5);
    // The areas are stale; an arrived group of the second brigade waits at (8, 9).
    board.E().Orders().ClearAreas(0);
    Reinforce group;
    group.hex = HexCoor(8, 9);
    group.counters.Add(MakeCounter(board.ob.foot4));
    board.E().Reinforcements(0).Add(group);

    // StartPhaseOrders rebuilds each area from the units on the map and from the waiting
    // reinforcements. That is how foot4 at (6, 2) and the group at (8, 9) give the box from column
    // 6 to 8 and row 2 to 9.
    board.E().StartPhaseOrders();
    const Order* current = board.E().CurrentOrder();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->organization, board.ob.brigade2);
    EXPECT_EQ(current->area, BoundingBox(6, 8, 2, 9));
    EXPECT_EQ(board.E().Orders().FindOrder(board.ob.brigade)->area, BoundingBox(3, 3));
    EXPECT_EQ(board.E().CurrentPosition(), 1);
    EXPECT_FALSE(board.E().ScanHex().IsNone());
}

TEST(AIPhaseStart, DefensiveFireRebuildsTheEnemysAreas)
{
    AIBoard board;
    board.Put(4, 4, board.ob.rifles);
    board.Give(board.ob.enemyArmy);
    board.E().Orders().ClearAreas(1);
    // Phase 1 is defensive fire, so the areas rebuilt are those of side 1, the side not moving,
    // and the rifles at (4, 4) give a one-hex box.
    board.E().SetPhase(1);
    board.E().StartPhaseOrders();
    EXPECT_EQ(board.E().Orders().FindOrder(board.ob.enemyArmy)->area, BoundingBox(4, 4));
}

TEST(AIPhaseStart, NewPhaseReportsOnlyWithoutFogOfWarAndStartsTheOrders)
{
    for (const bool fog : {false, true}) {
        SCOPED_TRACE(fog);
        AIBoard board;
        // A routed unit: the rally check reports it.
        board.Put(3, 3, board.ob.foot1, Direction::Up, kRouted);
        board.Put(3, 4, board.ob.foot2);
        board.Give(board.ob.brigade);
        board.E().SetFOWFlag(0, fog);
        // The fixed seed makes the rally roll for the routed unit the same on every run.
        SetRandomSeed(5);
        TextString report("x");
        List<HexCoor> hexes, routHexes;
        List<Units::Arrival> arrivals;
        List<int32_t> released;
        const TextString text = board.E().NewPhase(report, hexes, routHexes, arrivals, released);
        // Under fog, NewPhase returns empty text and also empties the report passed in, which
        // started as "x". Without fog, the returned text and the report are the same.
        if (fog) {
            EXPECT_STREQ(text.Text(), "");
            EXPECT_STREQ(report.Text(), "");
        } else {
            EXPECT_NE(text.Length(), 0);
            EXPECT_EQ(text, report);
        }
        // In both cases NewPhase goes on to start the orders, so a current order and a scan hex
        // exist.
        EXPECT_EQ(board.E().CurrentPosition(), 1);
        EXPECT_FALSE(board.E().ScanHex().IsNone());
    }
}

TEST(AICurrentOrder, ClearingOrSortingTheListNeverLeavesItDangling)
{
    AIBoard board;
    board.Give(board.ob.brigade, kOrderDefend, HexCoor(), 0);
    board.Give(board.ob.brigade2, kOrderDefend, HexCoor(), 0);
    // Position 2 is the second order in the list, so the current order is brigade2's.
    board.E().SetCurrentPosition(2);
    EXPECT_EQ(board.E().CurrentOrder()->organization, board.ob.brigade2);
    // The current order must stay valid after sorting and after SetOrder replaces an order in
    // place.
    board.E().Orders().Sort(0);
    ASSERT_NE(board.E().CurrentOrder(), nullptr);
    Order replacement = *board.E().Orders().FindOrder(board.ob.brigade);
    board.E().Orders().SetOrder(replacement);
    ASSERT_NE(board.E().CurrentOrder(), nullptr);
    // Clearing the side's list resets the current position to 0, so CurrentOrder returns null and
    // does not point at a removed order.
    board.E().Orders().ClearOrders(0);
    EXPECT_EQ(board.E().CurrentOrder(), nullptr);
    EXPECT_EQ(board.E().CurrentPosition(), 0);

    board.Give(board.ob.brigade);
    board.Start();
    // Clearing the orders of side 1 leaves side 0's current order alone. Clearing side 0 drops
    // both the order and its scan hex.
    board.E().ClearSideOrders(1);
    EXPECT_NE(board.E().CurrentOrder(), nullptr);
    board.E().ClearSideOrders(0);
    EXPECT_EQ(board.E().CurrentOrder(), nullptr);
    EXPECT_TRUE(board.E().ScanHex().IsNone());
}

TEST(AIOrders, OfACounterComeFromItsItemOrElseItsCommand)
{
    AIBoard board;
    board.Give(board.ob.brigade, kOrderDefendExtreme);
    board.Give(board.ob.foot2, kOrderAttack);
    Order order;
    // foot1 has no order of its own, so OrderOf gives its brigade's order, and that order is
    // defend-extreme.
    EXPECT_TRUE(board.E().OrderOf(MakeCounter(board.ob.foot1), order));
    EXPECT_EQ(order.organization, board.ob.brigade);
    EXPECT_TRUE(board.E().IsUnderDefendOrder(MakeCounter(board.ob.foot1)));
    EXPECT_FALSE(board.E().IsUnderDefendOrder(MakeCounter(board.ob.foot2)));
    // foot4 has no order of its own and none is found above it, and an empty counter finds nothing
    // at all.
    EXPECT_FALSE(board.E().OrderOf(MakeCounter(board.ob.foot4), order));
    EXPECT_FALSE(board.E().OrderOf(Counter(), order));
    EXPECT_EQ(board.E().OrderType(board.ob.foot2), kOrderAttack);
    // An organisation with no order reads kOrderNone from OrderType.
    EXPECT_EQ(board.E().OrderType(board.ob.brigade2), kOrderNone);
}

TEST(AIVisibility, AndPenaltyObjectives)
{
    AIBoard board;
    EXPECT_TRUE(board.E().IsVisible(3, 3));
    board.E().SetFOWFlag(0, true);
    // Once side 0 has fog, a hex is visible only when side 1's spotted map marks it, and an
    // off-map hex is never visible.
    EXPECT_FALSE(board.E().IsVisible(3, 3));
    board.E().SetSpotted(1, 3, 3, kSpotted);
    EXPECT_TRUE(board.E().IsVisible(3, 3));
    EXPECT_FALSE(board.E().IsVisible(-1, 3));

    Objective& objective = board.E().ObjectiveAt(5, 5);
    objective.holder = 1;
    objective.fixed[1] = -4;
    // An objective is a penalty only for its holder, and only while the holder's fixed value is
    // negative.
    EXPECT_TRUE(board.E().IsPenaltyObjective(5, 5, 1));
    EXPECT_FALSE(board.E().IsPenaltyObjective(5, 5, 0));
    objective.fixed[1] = 4;
    EXPECT_FALSE(board.E().IsPenaltyObjective(5, 5, 1));
}

TEST(AIScanKey, IsTheScanHexAndTheDateFoldedTogether)
{
    AIBoard board;
    // 1863 ^ 7 ^ 2 ^ 12 ^ 0, and the scan hex (-1, -1) folds to 0.
    EXPECT_EQ(board.E().ScanKey(), 1863u ^ 7u ^ 2u ^ 12u);
    // A one-hex area at (5, 9) makes (5, 9) the scan hex, and Start folds its column and row into
    // the key alongside the other terms.
    Order& order = board.Give(board.ob.brigade);
    order.area = BoundingBox(5, 9);
    board.Start();
    EXPECT_EQ(board.E().ScanKey(), 5u ^ 9u ^ 1863u ^ 7u ^ 2u ^ 12u);
}

TEST(AITrace, GoldenLines)
{
    // The objective at (4, 5) is held by side 1 and has a fixed value of 25 for side 0. The
    // brigade line shows that value as O(0025), while the army's hex (10, 11) is no objective and
    // shows N(0000).
    AIBoard board;
    Objective& objective = board.E().ObjectiveAt(4, 5);
    objective.holder = 1;
    objective.fixed[0] = 25;

    Order brigade;
    brigade.organization = board.ob.brigade;
    brigade.type = kOrderAttack;
    brigade.objective = HexCoor(4, 5);
    brigade.leader_hex = HexCoor(2, 3);
    brigade.flags = kOrderWornDown | kOrderRoadColumn;
    brigade.goal = 10;
    brigade.priority = 7;
    Order army;
    army.organization = board.ob.enemyArmy;
    army.type = kOrderDefendExtreme;
    army.objective = HexCoor(10, 11);
    army.flags = kOrderRoadColumn;
    army.goal = 0;
    Order unit;
    unit.organization = board.ob.foot1;
    unit.type = kOrderAttackExtreme;
    unit.goal = 11;
    unit.priority = 1234;
    Order nobody;
    nobody.type = 9;
    nobody.goal = 12;
    nobody.flags = kOrderWornDown;
    Order negative;
    negative.type = -1;
    negative.goal = -3;

    const struct {
        const char* label;
        const Order& order;
        const char* line;
    } cases[] = {
        {"Move", brigade,
         "12:00 Move : U Brigade  (First Brigade       ): A  (SC) 002/003 -> 004/005 O(0025) SCR (007)\n"},
        {"Need", army,
         "12:00 Need : C Army     (Army of the Hills   ): DE (-C) -01/-01 -> 010/011 N(0000) UDF (000)\n"},
        {"Prime", unit,
         "12:00 Prime: U Unit     (1st Foot            ): AE (--) -01/-01 -> -01/-01 N(0000) RES (1234)\n"},
        {"SCR 1", nobody,
         "12:00 SCR 1: - -        (                    ): ?  (S-) -01/-01 -> -01/-01 N(0000) ?   (000)\n"},
        {"Placement", negative,
         "12:00 Place: - -        (                    ): ?  (--) -01/-01 -> -01/-01 N(0000) ?   (000)\n"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(board.E().TraceLine(test.label, test.order), test.line);

    const int saved = _ai_loglevel;
    // At level 0, Trace writes nothing. At level 1, each call appends its TraceLine to ai.log in
    // order. The saved level is put back so that later tests start from it.
    _ai_loglevel = 0;
    board.E().Trace("Move", brigade);
    EXPECT_EQ(board.LogText("ai.log"), "");
    _ai_loglevel = 1;
    board.E().Trace("Move", brigade);
    board.E().Trace("SCR 1", nobody);
    _ai_loglevel = saved;
    EXPECT_EQ(board.LogText("ai.log"), std::string(cases[0].line) + cases[3].line);
}

// ---- The saved section ----

class AISection : public BattleTest
{
  protected:
    // full.scn read into the opponent's layers, with orders on both sides:
    // side 0 (to move) the army with its general as leader (second flag word
    // set) and an order without organisation; side 1 its army. The second order
    // is current, its scan at (1, 1).
    std::string Saved()
    {
        AIFire engine;
        EXPECT_TRUE(ReadLayerText(engine, BattleFixture("Scenarios/full.scn")));
        Item* army = engine.Ob().FindItem("1");
        Order first(army, kOrderAttack, HexCoor(3, 2), BoundingBox(0, 2, 1, 3),
                    Counter(engine.Ob().FindItem("1.1")), HexCoor(2, 2), kOrderWornDown);
        first.leader.flags2 = kNewlyDisrupted;
        first.leader.flags = kColumn;
        engine.Orders().AddOrder(first, 0);
        Order none;
        none.area = BoundingBox(1, 1);
        none.direction = 6;
        engine.Orders().AddOrder(none, 0);
        engine.Orders().AddOrder(Order(engine.Ob().FindItem("3"), kOrderDefend, HexCoor(),
                                       BoundingBox(4, 5, 0, 4), Counter(), HexCoor(), 0),
                                 1);
        EXPECT_EQ(engine.SideToMove(), 0);
        engine.SetCurrentPosition(2);
        engine.StartScan();
        EXPECT_EQ(engine.ScanHex(), HexCoor(1, 1));
        // Units::Write writes only the lower layers, so the length of its output marks where the
        // AI layer's own text begins.
        std::ostringstream lower;
        EXPECT_TRUE(engine.Units::Write(lower));
        lowerPart_ = lower.str().size();
        return WrittenLayer(engine);
    }

    // What the opponent's layer wrote after the lower layers' part.
    std::string Section(const std::string& text) const { return text.substr(lowerPart_); }

    size_t lowerPart_ = 0;
};

TEST_F(AISection, WrittenReadIntoAFreshEngineAndWrittenAgainIsTheSame)
{
    const std::string saved = Saved();
    // The section has side 0's order count and its two order lines, then side 1's count and its
    // one line. A last line follows, and its first three numbers match the current position 2 and
    // the scan hex (1, 1).
    EXPECT_EQ(Section(saved), "2\n"
                              "1 3 3 2 0 2 1 3 1.1 1 1 3 0 0 262144 1 5 2 2 1\n"
                              "0 2 -1 -1 1 1 1 1 0 1 1 0 0 0 0 0 6 -1 -1 0\n"
                              "1\n"
                              "3 1 -1 -1 4 5 0 4 0 1 1 0 0 0 0 0 4 -1 -1 0\n"
                              "2 1 1\n");
    AIFire again;
    int line = 0;
    ASSERT_TRUE(ReadLayerText(again, saved, &line)) << line;
    EXPECT_EQ(again.CurrentPosition(), 2);
    EXPECT_EQ(again.ScanHex(), HexCoor(1, 1));
    // The sweep order of 6 is not in the last line; it comes from the direction of the current
    // order, which was read back.
    EXPECT_EQ(again.SweepOrder(), 6);
    EXPECT_EQ(again.Orders().Orders(0).Head()->data.leader.flags2, kNewlyDisrupted);
    // Reading the text and writing it again must give the same text, including the lower layers.
    EXPECT_EQ(WrittenLayer(again), saved);
}

TEST_F(AISection, AScenarioWithoutTheSectionReadsAsNoOrders)
{
    AIFire engine;
    ASSERT_TRUE(ReadLayerText(engine, BattleFixture("Scenarios/full.scn")));
    // A scenario with no AI section reads without error and leaves both order lists empty.
    EXPECT_TRUE(engine.Orders().Orders(0).IsEmpty());
    EXPECT_EQ(engine.CurrentOrder(), nullptr);
}

TEST_F(AISection, ANewBattleClearsTheOrdersAndAResetTheFogOfWar)
{
    AIFire engine;
    engine.Orders().AddOrder(Order(), 0);
    engine.SetCurrentPosition(1);
    std::istringstream scenario(BattleFixture("Scenarios/full.scn"));
    TextString report;
    List<HexCoor> hexes;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    // New replaces the earlier orders with those of the scenario read, which has none, and takes
    // its title from it.
    ASSERT_TRUE(engine.New(scenario, report, arrivals, released, hexes));
    EXPECT_TRUE(engine.Orders().Orders(0).IsEmpty());
    EXPECT_EQ(engine.CurrentOrder(), nullptr);
    EXPECT_STREQ(engine.BattleTitle().Text(), "Test Battle at the Ford");

    engine.Orders().AddOrder(Order(), 0);
    engine.SetCurrentPosition(1);
    engine.SetFOWFlag(0, true);
    engine.SetFOWFlag(1, true);
    // Reset clears both fog flags, the current order, the scan and the title.
    engine.Reset();
    EXPECT_FALSE(engine.FOWFlag(0));
    EXPECT_FALSE(engine.FOWFlag(1));
    EXPECT_EQ(engine.CurrentOrder(), nullptr);
    EXPECT_TRUE(engine.ScanHex().IsNone());
    EXPECT_STREQ(engine.BattleTitle().Text(), "");
}

TEST_F(AISection, DamagedSectionsFailWithTheirLineOrGiveNoCurrentOrder)
{
    const std::string saved = Saved();
    // The case lines are counted back from the end, so this count of line ends places each damaged
    // line in the saved text.
    const int lines = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
    const struct {
        int line; // from the end: 0 the last
        const char* text;
        bool read;
    } cases[] = {
        {0, "2 6 1", false},
        {0, "2 1 5", false},
        {0, "2 -1 0", false},
        {0, "2", false},
        {1, "3 7 -1 -1 4 5 0 4 0 1 1 0 0 0 0 0 4 -1 -1 0", false},
        {0, "0 1 1", true},
        {0, "3 1 1", true},
        {0, "-2 1 1", true},
        {0, "2 -1 -1", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        ClearReadError();
        AIFire engine;
        int line = 0;
        const bool read = ReadLayerText(engine, WithLine(saved, lines - test.line, test.text), &line);
        EXPECT_EQ(read, test.read);
        if (!test.read) {
            // A failed read must also set the global read-error flag, so the flag is cleared
            // before each case.
            EXPECT_TRUE(_read_error);
            // A line cut short is found missing at the end of the text.
            EXPECT_GE(line, lines - test.line);
            EXPECT_LE(line, lines - test.line + 1);
            continue;
        }
        // A position with no scan hex keeps the position and leaves the scan empty.
        if (std::string(test.text) == "2 -1 -1") {
            EXPECT_EQ(engine.CurrentPosition(), 2);
            EXPECT_TRUE(engine.ScanHex().IsNone());
            continue;
        }
        // A position that names no order gives no current order, no scan hex and a sweep order of
        // 0.
        EXPECT_EQ(engine.CurrentOrder(), nullptr);
        EXPECT_TRUE(engine.ScanHex().IsNone());
        EXPECT_EQ(engine.SweepOrder(), 0);
    }
}

} // namespace
