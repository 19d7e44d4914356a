/*
 * Tests how the move engine saves and reads its last scenario line (waypoint, alternation hex and
 * alternation state), how it places reinforcements, and how it ends a pass over the orders. The
 * line tests read the full scenario fixture through a line-counting stream, write it back, and
 * then damage or replace its final line. The arrival tests drive MoveStep directly on small boards
 * and check its report text, the hexes it changed and the pending flags it leaves behind.
 */
#include "AIBoard.h"

#include "../model/BattleTestSupport.h"
#include "foundation/CountingStreamBuffer.h"
#include "foundation/ReadError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace
{

// ---- The saved line ----

class AIMoveLine : public BattleTest
{
  protected:
    // Wraps the source in a CountingStreamBuffer so a failed read can report the line it stopped
    // on; the line is stored whether or not the read succeeds.
    static bool ReadText(AIMove& engine, const std::string& text, int* line = nullptr)
    {
        std::istringstream source(text);
        CountingStreamBuffer counting(source.rdbuf());
        std::istream in(&counting);
        const bool ok = engine.Read(in, true);
        if (line)
            *line = static_cast<int>(counting.ReportLine());
        return ok;
    }
    static std::string Written(const AIMove& engine)
    {
        std::ostringstream out;
        EXPECT_TRUE(engine.Write(out));
        return out.str();
    }
    // full.scn with a waypoint, an alternation hex and state 2, written.
    static std::string Saved()
    {
        // The values are chosen so that each of the five numbers on the last line differs from the
        // others.
        AIMove engine;
        EXPECT_TRUE(ReadText(engine, BattleFixture("Scenarios/full.scn")));
        engine.SetWaypoint(HexCoor(3, 2));
        engine.SetAlternation(2, HexCoor(1, 4));
        return Written(engine);
    }
    static std::string LastLine(const std::string& text)
    {
        // The text must end in '\n'. The search starts before that final newline, so the returned
        // line keeps its own newline.
        const size_t end = text.size() - 1;
        return text.substr(text.rfind('\n', end - 1) + 1);
    }
    static std::string WithLastLine(const std::string& text, const std::string& line)
    {
        // Keeps everything up to the previous newline and appends the new line with a newline, so
        // the line count is unchanged.
        const size_t end = text.size() - 1;
        return text.substr(0, text.rfind('\n', end - 1) + 1) + line + "\n";
    }
};

TEST_F(AIMoveLine, RoundTripsWaypointAlternationHexAndState)
{
    const std::string saved = Saved();
    // The order is waypoint column and row, then alternation hex column and row, then the state.
    EXPECT_EQ(LastLine(saved), "3 2 1 4 2\n");
    AIMove again;
    int line = 0;
    ASSERT_TRUE(ReadText(again, saved, &line)) << line;
    EXPECT_EQ(again.Waypoint(), HexCoor(3, 2));
    EXPECT_EQ(again.AlternationHex(), HexCoor(1, 4));
    EXPECT_EQ(again.AlternationState(), 2);
    // Reading sets all three pending flags, so a game loaded mid-phase restarts placement, the
    // order pass and preparation.
    EXPECT_TRUE(again.PlacementPending());
    EXPECT_TRUE(again.OrderPassPending());
    EXPECT_TRUE(again.PreparationPending());
    EXPECT_EQ(Written(again), saved);
}

TEST_F(AIMoveLine, AScenarioWithoutTheLineReadsAsNoWaypoint)
{
    AIMove engine;
    // Set first so the test shows that reading clears the waypoint rather than leaving the old
    // value.
    engine.SetWaypoint(HexCoor(1, 1));
    ASSERT_TRUE(ReadText(engine, BattleFixture("Scenarios/full.scn")));
    EXPECT_TRUE(engine.Waypoint().IsNone());
    EXPECT_TRUE(engine.AlternationHex().IsNone());
    EXPECT_EQ(engine.AlternationState(), 0);
}

TEST_F(AIMoveLine, DamagedValuesFailWithTheirLine)
{
    const std::string saved = Saved();
    // With the damaged line last, this count is its 1-based number; the reader may report either
    // that line or the one after it.
    const int lines = static_cast<int>(std::count(saved.begin(), saved.end(), '\n'));
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        {"-1 -1 -1 -1 0", true}, {"3 2 1 4 1", true},   {"3 2 1 4 3", false},
        {"3 2 1 4 -1", false},   {"99 2 1 4 0", false}, {"3 2 1 -4 0", false},
        {"3 2 1 4", false},      {"3 x 1 4 0", false},  {"-1 2 1 4 0", false},
    };
    // The cases accept all-none hexes and states 1 and 2. They refuse states outside 0 to 2, a
    // column off the map, a negative row, a missing or non-numeric value, and a hex that is half
    // none.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        // The read error flag is shared across reads, so a failure from an earlier case must not
        // carry over.
        ClearReadError();
        AIMove engine;
        int line = 0;
        EXPECT_EQ(ReadText(engine, WithLastLine(saved, test.text), &line), test.read);
        if (!test.read) {
            EXPECT_TRUE(_read_error);
            EXPECT_GE(line, lines);
            EXPECT_LE(line, lines + 1);
        }
    }
}

// ---- Arrivals and the pass over the orders ----

Reinforce Arriving(AIBoard& board, HexCoor hex, std::initializer_list<Item*> items)
{
    Reinforce group;
    group.hex = hex;
    for (Item* item : items)
        group.counters.Add(MakeCounter(item));
    (void)board;
    return group;
}

TEST(AIMoveArrivals, PlacedOneGroupPerStepThenPlacementStopsForThePhase)
{
    AIBoard board;
    AIMove& e = board.E();
    board.Put(9, 9, board.ob.rifles);
    e.Reinforcements(-1).Add(Arriving(board, HexCoor(9, 9), {board.ob.foot3}));
    e.Reinforcements(-1).Add(Arriving(board, HexCoor(3, 3), {board.ob.foot1, board.ob.foot2}));
    e.MakeEnemyDistance();
    TextString text;
    List<HexCoor> hexes;
    // The group at (9, 9) sits on the enemy rifles' hex, so the group at (3, 3) is placed first.
    // Only the first unit's name is given, followed by an ellipsis.
    EXPECT_STREQ(e.MoveStep(text, hexes).Text(), "Placing reinforcements at (3, 3)\n    1st Foot, ...");
    EXPECT_STREQ(text.Text(), "Placing reinforcements at (3, 3)\n    1st Foot, ...");
    ASSERT_EQ(hexes.Length(), 1);
    EXPECT_EQ(hexes.Head()->data, HexCoor(3, 3));
    EXPECT_EQ(e.Stack(3, 3).Length(), 2);
    // The group held by the enemy's hex cannot be placed: placement stops and,
    // with no order, the pass ends.
    EXPECT_STREQ(e.MoveStep(text, hexes).Text(), "");
    EXPECT_EQ(e.Reinforcements(-1).Length(), 1);
    EXPECT_TRUE(e.PlacementPending());

    // A new phase lets placement try again, and so does the end of a pass.
    e.SetPlacementPending(false);
    TextString report;
    List<HexCoor> routHexes;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    e.SetWaypoint(HexCoor(1, 1));
    // NewPhase also clears the waypoint.
    e.NewPhase(report, hexes, routHexes, arrivals, released);
    EXPECT_TRUE(e.PlacementPending());
    EXPECT_TRUE(e.Waypoint().IsNone());
}

TEST(AIMoveArrivals, UnderFogOfWarThePlaceIsUnknownAndNamesAreLeftOut)
{
    AIBoard board;
    AIMove& e = board.E();
    e.SetFOWFlag(0, true);
    e.Reinforcements(-1).Add(Arriving(board, HexCoor(3, 3), {board.ob.foot1}));
    TextString text;
    List<HexCoor> hexes;
    // The arrival hex is not spotted, so under fog of war the report names neither the place nor
    // the units.
    EXPECT_STREQ(e.MoveStep(text, hexes).Text(), "Movement at unknown location");

    e.SetSpotted(1, 4, 4, kSpotted);
    e.Reinforcements(-1).Add(Arriving(board, HexCoor(4, 4), {board.ob.foot2}));
    // Once the hex is spotted the place is named, but the unit names are still left out.
    EXPECT_STREQ(e.MoveStep(text, hexes).Text(), "Placing reinforcements at (4, 4)\n");
}

TEST(AIMoveArrivals, WithNoOrderTheStepEndsThePassAndStartsTheNext)
{
    AIBoard board;
    AIMove& e = board.E();
    TextString text;
    List<HexCoor> hexes;
    EXPECT_STREQ(e.MoveStep(text, hexes).Text(), "");
    EXPECT_TRUE(e.PlacementPending());
    EXPECT_TRUE(e.OrderPassPending());
    EXPECT_TRUE(e.PreparationPending());
    EXPECT_TRUE(hexes.IsEmpty());
}

} // namespace
