/*
 * Tests the computer-control layer on a small board. It covers the full, commander and manual
 * modes and what each setter leaves behind, the IsAI and title answers, and how NewPhase treats a
 * side's plan. It also covers the stop NextAction makes at a player-commanded brigade and the
 * completion through PlaceGoals, script entries taken from the chosen script, and the saved
 * section read and written back. Several tests change the process-wide _isai, _in_pause,
 * _unattended_test and _ai_loglevel, so each declares a SavedGlobals first. Most tests place the
 * same forces and then call NextAction; a false result is read as the plan being complete.
 */
#include "../model/BattleTestSupport.h"
#include "AIBoard.h"

#include "ai/Control.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using ControlBoard = LayerBoard<Control>;

// Puts the process-wide values a test changes back as they were.
class SavedGlobals
{
  public:
    // Takes its copies when constructed, so the guard must be declared before the test changes any
    // of these values.
    SavedGlobals()
        : isai_{_isai[0], _isai[1]}, pause_(_in_pause), test_(_unattended_test), level_(_ai_loglevel)
    {
    }
    // Runs on scope exit, also when an ASSERT ends the test early, so the next test starts from
    // the values seen before this one.
    ~SavedGlobals()
    {
        _isai[0] = isai_[0];
        _isai[1] = isai_[1];
        _in_pause = pause_;
        _unattended_test = test_;
        _ai_loglevel = level_;
    }

  private:
    // One entry per side, matching the two entries of _isai.
    bool isai_[2];
    bool pause_;
    bool test_;
    int level_;
};

// Passes every entry to Add, nullptr included, so tests can give a leader list with an unknown
// leader in it.
List<Item*> Leaders(std::initializer_list<Item*> items)
{
    List<Item*> list;
    for (Item* item : items)
        list.Add(item);
    return list;
}

// The Union army's general and brigade with its colonel, the second brigade
// and the enemy, all on the board; the Union moves.
void PlaceForces(ControlBoard& board)
{
    board.Put(2, 2, board.ob.general);
    board.Put(3, 3, board.ob.colonel);
    board.Put(3, 3, board.ob.foot1);
    board.Put(3, 4, board.ob.foot2);
    board.Put(5, 5, board.ob.foot4);
    board.Put(10, 10, board.ob.enemyGeneral);
    board.Put(10, 10, board.ob.rifles);
}

// An order without an organisation shows as "-". Queue contents can then be compared as plain
// strings.
std::vector<std::string> Names(const std::vector<Order>& orders)
{
    std::vector<std::string> names;
    for (const Order& order : orders)
        names.push_back(order.organization ? order.organization->Name().Text() : "-");
    return names;
}

// ---- Modes ----

TEST(ControlModes, EachSetterGivesItsModeFlagLeadersAndOrdersAndPlansTheSideToMove)
{
    SavedGlobals globals;
    const struct {
        const char* name;
        int side;
        int mode;
        bool fow;
        size_t leaders;
        bool planned;
    } cases[] = {
        {"full", 0, Control::kFullControl, false, 0, true},
        {"full fow", 0, Control::kFullControl, true, 0, true},
        {"full other side", 1, Control::kFullControl, false, 0, false},
        {"semi", 0, Control::kCommanderControl, false, 1, true},
        {"semi other side", 1, Control::kCommanderControl, false, 1, false},
        {"manual", 0, Control::kManual, false, 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ControlBoard board;
        PlaceForces(board);
        Control& e = board.E();
        // Leaders, fog and an order that every setter replaces.
        e.SetSemi(test.side, Leaders({board.ob.colonel, nullptr}));
        e.SetFOW(test.side, true);
        // Give stores an order for the side's top organisation. The later check that Orders(side)
        // is empty shows the setter dropped it.
        board.Give(test.side == 0 ? static_cast<Item*>(board.ob.brigade) : board.ob.enemyArmy);
        // The queue starts empty, so anything in it afterwards was primed by the setter's own
        // planning.
        e.NeedQueue().clear();
        const std::string name = test.name;
        // rfind at position 0 is a prefix test: "full", "full fow" and "full other side" all go to
        // SetFull.
        if (name.rfind("full", 0) == 0)
            e.SetFull(test.side, test.fow);
        else if (name.rfind("semi", 0) == 0)
            e.SetSemi(test.side, Leaders({test.side == 0 ? static_cast<Item*>(board.ob.colonel)
                                                         : board.ob.enemyGeneral}));
        else
            e.SetManual(test.side);
        EXPECT_EQ(e.AIMode(test.side), test.mode);
        EXPECT_EQ(e.FOWFlag(test.side), test.fow);
        // Semi leaves exactly the one leader it was given; full and manual end with none, so the
        // two leaders set earlier are gone.
        EXPECT_EQ(static_cast<size_t>(e.Commanders(test.side).Length()), test.leaders);
        EXPECT_TRUE(e.Orders().Orders(test.side).IsEmpty());
        // A plan primes one order per top-level item of the side: the army and its wagon.
        const std::vector<std::string> primed = {"Army of the Ridge", "Union Supply Wagon"};
        // Only a computer side that is also the side to move is planned: side 1 cases and manual
        // leave the queue empty.
        EXPECT_EQ(Names(e.NeedQueue()), test.planned ? primed : std::vector<std::string>());
        // A setter for one side never changes the other, which stays manual.
        EXPECT_EQ(e.AIMode(1 - test.side), Control::kManual);
    }
}

TEST(ControlModes, IsAIModeAndTitleFollowModeLeadersAndPause)
{
    SavedGlobals globals;
    const struct {
        int mode;
        bool leaders;
        bool pause;
        bool isAI;
        const char* suffix;
    } cases[] = {
        {Control::kManual, false, false, false, ""},
        {Control::kManual, false, true, false, ""},
        {Control::kCommanderControl, true, false, false, " A/I Control"},
        {Control::kCommanderControl, false, false, true, " A/I Control"},
        {Control::kFullControl, false, false, true, " A/I Control"},
        {Control::kFullControl, false, true, true, " A/I Control (Paused)"},
    };
    for (const auto& test : cases) {
        // The trace shows mode, leaders and pause together, since no case has a name.
        SCOPED_TRACE(::testing::Message() << test.mode << test.leaders << test.pause);
        ControlBoard board;
        Control& e = board.E();
        // Scenario::Title is the title without the control suffix; Control::Title must equal it
        // plus the case's suffix.
        const std::string plain = e.Scenario::Title().Text();
        if (test.mode == Control::kFullControl)
            e.SetFull(0, false);
        else if (test.mode == Control::kCommanderControl)
            e.SetSemi(0, test.leaders ? Leaders({board.ob.colonel}) : List<Item*>());
        // _in_pause changes only the title here: paused manual has no suffix, and IsAI is the same
        // paused or not.
        _in_pause = test.pause;
        EXPECT_EQ(e.IsAI(0), test.isAI);
        EXPECT_EQ(e.AIMode(0), test.mode);
        // Side 1 stays manual, and side 2, beyond the two sides, also answers false.
        EXPECT_FALSE(e.IsAI(1));
        EXPECT_FALSE(e.IsAI(2));
        EXPECT_EQ(std::string(e.Title().Text()), plain + test.suffix);
    }
}

TEST(ControlModes, ANullLeaderMatchesNoOrderNotEvenOneWithoutLeader)
{
    ControlBoard board;
    PlaceForces(board);
    Control& e = board.E();
    // A list holding only nullptr: commander mode with no real leader does not make the side count
    // as the computer's.
    e.SetSemi(0, Leaders({nullptr}));
    EXPECT_FALSE(e.IsAI(0));
    // Give returns the stored order, so its leader can be set to an empty Counter; the null in the
    // list must not match it.
    board.Give(board.ob.army).leader = Counter();
    EXPECT_FALSE(e.IsUnderPlayerCommand(board.ob.brigade));
}

TEST(ControlPhase, AManualSideLosesItsOrdersAndLaterPhasesOnlyReassess)
{
    SavedGlobals globals;
    ControlBoard board;
    PlaceForces(board);
    Control& e = board.E();
    TextString report;
    List<HexCoor> hexes, routHexes;
    List<Units::Arrival> arrivals;
    List<int32_t> released;

    // With the side manual, NewPhase clears the order just given and primes nothing.
    board.Give(board.ob.brigade);
    e.NewPhase(report, hexes, routHexes, arrivals, released);
    EXPECT_TRUE(e.Orders().Orders(0).IsEmpty());
    EXPECT_TRUE(e.NeedQueue().empty());

    // A computer side in a fire phase with orders keeps its plan and queue.
    e.SetFull(0, false);
    Order dummy;
    List<Order> subs;
    // False here means planning ran to the end without stopping for the player, leaving the side's
    // orders in place.
    EXPECT_FALSE(e.NextAction(dummy, subs));
    const int orders = e.Orders().Orders(0).Length();
    ASSERT_GT(orders, 0);
    // An entry pushed by hand shows whether NewPhase keeps the queue or rebuilds it.
    e.NeedQueue().push_back(Order());
    // Outside phase 0 NewPhase only reassesses: Assessments fill while queue size and order count
    // stay the same.
    e.SetPhase(1);
    e.NewPhase(report, hexes, routHexes, arrivals, released);
    EXPECT_EQ(e.NeedQueue().size(), 1u);
    EXPECT_EQ(e.Orders().Orders(0).Length(), orders);
    EXPECT_FALSE(e.Orders().Assessments().IsEmpty());

    // In the Movement Phase it is planned afresh.
    e.SetPhase(0);
    e.NewPhase(report, hexes, routHexes, arrivals, released);
    // The hand-pushed entry is gone, replaced by the two orders primed for the side's top-level
    // items.
    EXPECT_EQ(Names(e.NeedQueue()), (std::vector<std::string>{"Army of the Ridge", "Union Supply Wagon"}));
}

TEST(ControlPhase, ResetLeavesBothSidesManualWithoutLeadersOrPlan)
{
    ControlBoard board;
    PlaceForces(board);
    Control& e = board.E();
    e.SetSemi(0, Leaders({board.ob.colonel}));
    e.SetFull(1, true);
    // Reset clears modes, fog, leaders and queue on both sides and leaves SidePathReset true.
    e.Reset();
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(e.AIMode(side), Control::kManual);
        EXPECT_FALSE(e.FOWFlag(side));
        EXPECT_TRUE(e.Commanders(side).IsEmpty());
    }
    EXPECT_TRUE(e.NeedQueue().empty());
    EXPECT_TRUE(e.SidePathReset());
}

// ---- Commander Control ----

TEST(ControlCommander, NextActionStopsAtTheCommandedBrigadeAndGoesOnAfterPlaceGoals)
{
    SavedGlobals globals;
    for (bool replacement : {false, true}) {
        SCOPED_TRACE(replacement);
        ControlBoard board;
        PlaceForces(board);
        Control& e = board.E();
        if (replacement)
            e.Stack(3, 3).Head()->data.flags |= kReplacement;
        e.SetSemi(0, Leaders({board.ob.colonel}));
        // SetSemi leaves SidePathReset false; the first NextAction sets it.
        EXPECT_FALSE(e.SidePathReset());
        Order order;
        List<Order> subs;
        // True means NextAction handed back an order to fill, for an organisation led by a
        // player's leader, instead of planning it.
        const bool stopped = e.NextAction(order, subs);
        EXPECT_TRUE(e.SidePathReset());
        EXPECT_NE(e.Orders().FindOrder(board.ob.army), nullptr);
        EXPECT_NE(e.Orders().FindOrder(board.ob.brigade2), nullptr);
        if (replacement) {
            EXPECT_FALSE(stopped);
            EXPECT_NE(e.Orders().FindOrder(board.ob.brigade), nullptr);
            continue;
        }
        ASSERT_TRUE(stopped);
        EXPECT_EQ(order.organization, board.ob.brigade);
        EXPECT_EQ(order.leader.item, board.ob.colonel);
        EXPECT_TRUE(subs.IsEmpty());
        // While the player's answer is awaited, the brigade has no order in the set.
        EXPECT_EQ(e.Orders().FindOrder(board.ob.brigade), nullptr);
        // foot1 counts as under player command only once its brigade's order is placed.
        EXPECT_TRUE(e.IsUnderPlayerCommand(board.ob.foot1) == false);

        // The player's order for the brigade goes in; the plan completes.
        order.Set(kOrderDefend, 4, 4, 0, 0);
        // PlaceGoals stores the answer and resumes planning, which empties the queue; the next
        // NextAction has nothing left to stop at.
        e.PlaceGoals(order, subs);
        EXPECT_TRUE(e.NeedQueue().empty());
        EXPECT_FALSE(e.NextAction(order, subs));
        const Order* placed = e.Orders().FindOrder(board.ob.brigade);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->type, kOrderDefend);
        EXPECT_EQ(placed->objective, HexCoor(4, 4));
        EXPECT_TRUE(e.IsUnderPlayerCommand(board.ob.foot1));
        // foot4 is not under the commanded brigade, so the computer's order for it does not make
        // it the player's.
        EXPECT_FALSE(e.IsUnderPlayerCommand(board.ob.foot4));
    }
}

TEST(ControlCommander, AQueuedOrderWithoutOrganisationIsDroppedAndThePlanGoesOn)
{
    ControlBoard board;
    PlaceForces(board);
    Control& e = board.E();
    e.SetFull(0, false);
    // An order with no organisation cannot be planned. It is dropped with a line in engine.log,
    // and the rest of the plan still gives the brigade its order.
    e.NeedQueue().push_back(Order());
    Order order;
    List<Order> subs;
    EXPECT_FALSE(e.NextAction(order, subs));
    EXPECT_TRUE(e.NeedQueue().empty());
    EXPECT_NE(e.Orders().FindOrder(board.ob.brigade), nullptr);
    EXPECT_NE(board.LogText("engine.log").find("queued order without organisation dropped"),
              std::string::npos);
}

// ---- Script entries ----

TEST(ControlScript, DueEntriesOfOrganisationsApplyOnceFutureOnesStay)
{
    SavedGlobals globals;
    const struct {
        const char* name;
        bool commanded; // the army's general is the player's
        bool future;    // the entry's date lies ahead
        bool applied;
        bool removed;
    } cases[] = {
        {"due", false, false, true, true},
        {"future", false, true, false, false},
        {"due under the player", true, false, false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ControlBoard board;
        PlaceForces(board);
        Control& e = board.E();
        AIScript entry;
        entry.formation = board.ob.brigade;
        // The two times are one hour apart; the later one is the entry the cases mark as lying
        // ahead.
        entry.date = test.future ? Date(1863, 7, 2, 13, 0) : Date(1863, 7, 2, 12, 0);
        entry.target = HexCoor(6, 6);
        entry.mode = kOrderAttack;
        entry.number = 4;
        // Entries are read from the chosen script, so they are added there.
        e.Script(e.ChosenScript()).entries.Add(entry);
        if (test.commanded)
            e.SetSemi(0, Leaders({board.ob.general}));
        else
            e.SetFull(0, false);
        Order order;
        List<Order> subs;
        // Each stop is answered with the order as handed out, so the loop runs until the plan
        // completes.
        while (e.NextAction(order, subs))
            e.PlaceGoals(order, subs);
        // A due entry leaves the script even when the player commands it, but only the computer
        // side applies it.
        EXPECT_EQ(e.Script(e.ChosenScript()).entries.IsEmpty(), test.removed);
        const Order* brigade = e.Orders().FindOrder(board.ob.brigade);
        ASSERT_NE(brigade, nullptr);
        // The test takes goal 10 as the sign the entry was applied; the entry's number becomes the
        // order's priority.
        EXPECT_EQ(brigade->goal == 10, test.applied);
        if (test.applied) {
            EXPECT_EQ(brigade->type, kOrderAttack);
            EXPECT_EQ(brigade->priority, 4u);
        }
    }
}

TEST(ControlScript, ASingleUnitsEntryGivesItAnOrderAfterThePlanInTheMovementPhase)
{
    SavedGlobals globals;
    for (int phase : {0, 1}) {
        SCOPED_TRACE(phase);
        ControlBoard board;
        PlaceForces(board);
        Control& e = board.E();
        // The phase is set before SetFull, because SetFull plans the side at once.
        e.SetPhase(phase);
        AIScript entry;
        entry.formation = board.ob.foot4;
        entry.date = Date(1863, 7, 2, 11, 0);
        entry.target = HexCoor(7, 1);
        entry.mode = kOrderDefend;
        entry.number = 2;
        e.Script(e.ChosenScript()).entries.Add(entry);
        e.SetFull(0, false);
        Order order;
        List<Order> subs;
        EXPECT_FALSE(e.NextAction(order, subs));
        const Order* single = e.Orders().FindOrder(board.ob.foot4);
        // Outside phase 0 the entry stays for a later Movement Phase and the single unit gets no
        // order.
        if (phase != 0) {
            EXPECT_EQ(single, nullptr);
            EXPECT_FALSE(e.Script(e.ChosenScript()).entries.IsEmpty());
            continue;
        }
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(single->type, kOrderDefend);
        EXPECT_EQ(single->objective, HexCoor(7, 1));
        EXPECT_EQ(single->goal, 10);
        // Priority 2 comes from the entry's number.
        EXPECT_EQ(single->priority, 2u);
        // Sorted by priority, the scripted unit leads the side's orders.
        EXPECT_EQ(e.CurrentOrder()->organization, board.ob.foot4);
        // Applying the entry also removes it from the script.
        EXPECT_TRUE(e.Script(e.ChosenScript()).entries.IsEmpty());
    }
}

// ---- The saved section ----

class ControlSection : public BattleTest
{
  protected:
    static std::string Tail(const std::string& text, int lines)
    {
        size_t at = text.size();
        for (int i = 0; i <= lines && at > 0; ++i)
            at = text.rfind('\n', at - 1);
        return text.substr(at + 1);
    }

    // full.scn with side 0 in Commander Control (its general and an unknown
    // leader) and side 1 under full control with fog of war; two orders queued.
    std::string Saved()
    {
        Control engine;
        EXPECT_TRUE(ReadLayerText(engine, BattleFixture("Scenarios/full.scn")));
        // The null entry is an unknown leader, which must survive the round trip as null.
        engine.SetSemi(0, Leaders({engine.Ob().FindItem("1.1"), nullptr}));
        engine.SetAIMode(1, Control::kFullControl);
        engine.SetFOW(1, true);
        // Only the two orders built below are written, not whatever the setters primed.
        engine.NeedQueue().clear();
        engine.NeedQueue().push_back(Order(engine.Ob().FindItem("1"), kOrderDefend, HexCoor(3, 2),
                                           BoundingBox(0, 2, 1, 3), Counter(engine.Ob().FindItem("1.1")),
                                           HexCoor(2, 2), 0));
        engine.NeedQueue().push_back(Order(engine.Ob().FindItem("1.2"), kOrderNone, HexCoor(),
                                           BoundingBox(2, 2), Counter(), HexCoor(), 0));
        return WrittenLayer(engine);
    }
};

TEST_F(ControlSection, RoundTripIsByteIdenticalAndSetsTheComputerFlags)
{
    SavedGlobals globals;
    const std::string saved = Saved();
    // Compared as exact text, so any change to the written section fails here.
    EXPECT_EQ(Tail(saved, 7), "1 0 2\n"
                              "    1.1\n"
                              "    0\n"
                              "2 1 0\n"
                              "2\n"
                              "1 1 3 2 0 2 1 3 1.1 1 1 3 0 0 0 0 5 2 2 0\n"
                              "1.2 2 -1 -1 2 2 2 2 0 1 1 0 0 0 0 0 4 -1 -1 0\n");
    // Each read starts with both _isai flags false, to show reading the section sets them whether
    // or not this is a test run.
    for (bool testPlay : {false, true}) {
        SCOPED_TRACE(testPlay);
        _unattended_test = testPlay;
        _isai[0] = _isai[1] = false;
        Control again;
        int line = 0;
        ASSERT_TRUE(ReadLayerText(again, saved, &line)) << line;
        EXPECT_FALSE(_read_error);
        EXPECT_EQ(again.AIMode(0), Control::kCommanderControl);
        EXPECT_EQ(again.Commanders(0).Length(), 2);
        // With two entries, GetAt(2) is the last here: the unknown leader, read back as null.
        EXPECT_EQ(again.Commanders(0).GetAt(2)->data, nullptr);
        EXPECT_TRUE(again.FOWFlag(1));
        EXPECT_TRUE(_isai[0]);
        EXPECT_TRUE(_isai[1]);
        // Side 0 is to move and under the computer: assessed on reading.
        EXPECT_FALSE(again.Orders().Assessments().IsEmpty());
        // Writing what was read gives back exactly the text Saved produced.
        EXPECT_EQ(WrittenLayer(again), saved);
    }
}

TEST_F(ControlSection, DamagedValuesFailWithTheirLine)
{
    const std::string saved = Saved();
    // Counts newlines so each case's position, given from the end, can be turned into a position
    // from the start.
    const int lines = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
    const struct {
        int line; // from the end: 0 the last
        const char* text;
    } cases[] = {
        {6, "3 0 2"}, {6, "-1 0 2"}, {6, "1 0 -2"},
        {3, "2 1 x"}, {2, "-1"},     {0, "1.2 9 -1 -1 2 2 2 2 0 1 1 0 0 0 0 0 0 -1 -1 0"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // _read_error is process-wide and only set by reads, so it is cleared before each case.
        ClearReadError();
        Control engine;
        int line = 0;
        // WithLine puts the damaged text at that position; the read must fail and report that line
        // or the one after.
        EXPECT_FALSE(ReadLayerText(engine, WithLine(saved, lines - test.line, test.text), &line));
        EXPECT_TRUE(_read_error);
        EXPECT_GE(line, lines - test.line);
        EXPECT_LE(line, lines - test.line + 1);
        // A failed read leaves the engine manual with an empty queue, not half loaded.
        EXPECT_EQ(engine.AIMode(0), Control::kManual);
        EXPECT_TRUE(engine.NeedQueue().empty());
    }
}

TEST_F(ControlSection, AQueueSavedInTheMiddleOfAPlanResumesWithItsLastOrder)
{
    SavedGlobals globals;
    Control engine;
    ASSERT_TRUE(ReadLayerText(engine, Saved()));
    EXPECT_EQ(engine.NeedQueue().size(), 2u);
    // Logging is on for this one call only, so the log's first line comes from resuming the saved
    // queue.
    _ai_loglevel = 1;
    Order order;
    List<Order> subs;
    engine.NextAction(order, subs);
    _ai_loglevel = 0;
    std::ifstream in(_ai_log_path);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("Need "), std::string::npos) << first;
    // The first line must be a Need entry naming First Brigade, which shows which queued order
    // planning resumed with.
    EXPECT_NE(first.find("First Brigade"), std::string::npos) << first;
}

} // namespace
