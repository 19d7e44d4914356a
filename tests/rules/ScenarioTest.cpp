// The flow of a battle between phases: weather, field works, bridge repair,
// victory points, the title line, the stack cursor, the forces centre, the
// script helpers and the end of a battle.

#include "../model/BattleTestSupport.h"
#include "CheckTestSupport.h"

#include "model/Misc.h"

#include <sstream>
#include <string>

namespace
{

using FlowBoard = CheckBoardOf<Scenario>;

// Gives back the string a TextString holds, so reports and titles can be compared with plain
// strings in the expectations.
std::string Text(const TextString& text)
{
    return text.Text();
}

// Weather records as the parameter data writes them, the list ended by "0".
std::string WeatherLines(const std::vector<std::string>& records)
{
    // Each record gets the leading "1" that the default data's weather line also carries, and the
    // list always closes with "0"; an empty list gives "0" alone, a data set with no weather
    // records.
    std::string text;
    for (const std::string& record : records)
        text += "1 " + record + "\n";
    return text + "0";
}

// Only the weather lines change. Every other parameter keeps the playable default, so the light
// and visibility in the title still come from the default data.
PlayData WithWeather(const std::vector<std::string>& records)
{
    PlayData data;
    data.Set("weather", WeatherLines(records));
    return data;
}

// The roll every weather record is compared with until the twister is seeded again.
int WeatherRoll(uint32_t seed)
{
    // Seeding with the second argument true seeds the twister. UpdateWeather draws from it after
    // the test seeds it again with the same value, so this roll is the one every record's chance
    // faces.
    SetRandomSeed(seed, true);
    return RollDie(100, true);
}

// ---- Weather ----

TEST(ScenarioWeather, WithoutRecordsTheIndexStaysZeroAndTheTitleNamesNoWeather)
{
    FlowBoard board(12, 12, WithWeather({}));
    Scenario& engine = board.engine;
    engine.InitialWeather();
    EXPECT_EQ(engine.Weather(), 0);
    engine.UpdateWeather();
    EXPECT_EQ(engine.Weather(), 0);
    // With index 0 nothing is appended after the light, and the noon visibility is the default
    // data's 60 hexes.
    EXPECT_EQ(Text(engine.Title()), Text(engine.Units::Title()) + ", Day (visibility = 60 hexes)");
}

// Build leaves the battle at noon. InitialWeather stops counting at the 13:00 record, so the 11:00
// record after it is never counted although its time has come.
TEST(ScenarioWeather, TheStartCountsTheLeadingRecordsWhoseDateHasCome)
{
    // Noon: the first record has come, the second not, the third has but does
    // not lead.
    FlowBoard board(12, 12,
                    WithWeather({"1863 7 2 10 0 50 20 100 100 0 1 Rain", "1863 7 2 13 0 50 20 100 100 0 1 Fog",
                                 "1863 7 2 11 0 50 20 100 100 0 1 Mist"}));
    board.engine.InitialWeather();
    EXPECT_EQ(board.engine.Weather(), 1);
}

TEST(ScenarioWeather, TheLastDueRecordWhoseChanceMeetsTheRollWins)
{
    const uint32_t seed = 77;
    const int roll = WeatherRoll(seed);
    // The "later fails" case uses roll - 1 as a chance. This assertion keeps that chance at least
    // 1 and still below the roll, so that record must fail while the earlier one, with the roll
    // itself, succeeds.
    ASSERT_GT(roll, 1);
    struct Case {
        const char* what;
        int start;
        std::vector<std::string> records;
        int expected;
    };
    // The fields between the chance and the name are the same in every record, so only the date,
    // the chance and the name differ from case to case.
    const auto record = [](const char* when, int chance, const char* name) {
        return std::string(when) + " " + std::to_string(chance) + " 20 100 100 0 1 " + name;
    };
    // Weather() is 0 for none and 1 for the first record. Unlike InitialWeather, UpdateWeather
    // looks past a record not yet due, so Storm at 11:00 wins after Rain at 13:00. From start 1,
    // Rain is not weighed again and Storm's chance of 0 fails, so the index stays at 1.
    const Case cases[] = {
        {"both due and both succeed: the later", 0,
         {record("1863 7 2 10 0", 100, "Rain"), record("1863 7 2 11 0", 100, "Storm")}, 2},
        {"the later fails", 0, {record("1863 7 2 10 0", roll, "Rain"), record("1863 7 2 11 0", roll - 1, "Storm")}, 1},
        {"the later has not come", 0,
         {record("1863 7 2 10 0", 100, "Rain"), record("1863 7 2 13 0", 100, "Storm")}, 1},
        {"a record after one not due", 0,
         {record("1863 7 2 13 0", 100, "Rain"), record("1863 7 2 11 0", 100, "Storm")}, 2},
        {"only records after the current one", 1,
         {record("1863 7 2 10 0", 100, "Rain"), record("1863 7 2 11 0", 0, "Storm")}, 1},
        {"a damaged index below 0 starts at the first", -3, {record("1863 7 2 10 0", 100, "Rain")}, 1},
    };
    for (const Case& c : cases) {
        FlowBoard board(12, 12, WithWeather(c.records));
        board.engine.SetWeather(c.start);
        // The twister is seeded so UpdateWeather meets the same roll as WeatherRoll.
        // SetRandomSeed(5) without the flag seeds the rules' own generator, and its seed is
        // checked after the update.
        SetRandomSeed(seed, true);
        SetRandomSeed(5);
        board.engine.UpdateWeather();
        EXPECT_EQ(board.engine.Weather(), c.expected) << c.what;
        // The rules' own generator is not touched.
        EXPECT_EQ(GlobalRandomSC().Seed(), 5u) << c.what;
    }
}

// ---- Field works ----

class FieldWorks : public ::testing::Test
{
  protected:
    // The fraction the next field-works draw will give, leaving the generator as it is.
    static double NextFraction(uint32_t seed)
    {
        SetRandomSeed(seed);
        const double f = RandomFraction();
        SetRandomSeed(seed);
        return f;
    }
};

TEST_F(FieldWorks, BreastworksComeWithTheChanceOfTheStrengthFacingEachSide)
{
    // p = 20 / 100 x (s / (1000 / 3)), with 1000 / 3 taken as 333.
    struct Case {
        int32_t up;
        int32_t down;
    };
    // The default stacking line gives a maximum of 1000 and breastworks a chance of 20. Worked:
    // 1665 gives 0.2 x 1665 / 333 = 1.0, a certain build. 400 gives about 0.24, 300 about 0.18 and
    // 100 about 0.06. With 0 on both sides nothing is drawn at all.
    for (const Case c : {Case{400, 0}, Case{1665, 0}, Case{100, 300}, Case{0, 0}}) {
        for (uint32_t seed : {1u, 99u, 4242u}) {
            FlowBoard board;
            Scenario& engine = board.engine;
            Counter& a = board.Put(3, 3, board.ob.foot1, kWorks, Direction::Up);
            a.strength = c.up;
            Counter& b = board.Put(3, 3, board.ob.foot2, kWorks, Direction::Down);
            b.strength = c.down;
            // The third counter has no kWorks flag, so it takes part in no draw and adds no
            // strength to either side.
            board.Put(3, 3, board.ob.foot3, 0, Direction::Up);
            // The two fractions are taken first and the same seed is set again, so FieldWorks
            // consumes exactly these values. A side with no strength takes no draw, so Down uses
            // the first fraction when Up has none.
            SetRandomSeed(seed);
            const double f1 = RandomFraction();
            const double f2 = RandomFraction();
            SetRandomSeed(seed);
            const bool upBuilt = c.up != 0 && f1 <= 0.2 * (c.up / 333.0);
            const double downDraw = c.up != 0 ? f2 : f1;
            const bool downBuilt = c.down != 0 && downDraw <= 0.2 * (c.down / 333.0);
            List<HexCoor> hexes;
            const std::string text = Text(engine.FieldWorks(hexes));

            DirectionSet expected;
            std::string lines;
            if (upBuilt) {
                expected.Add(Direction::Up);
                // Each side that builds adds its own line at the hex, so when both build, the hex
                // appears twice in the report.
                lines += "     at (3, 3)\n";
            }
            if (downBuilt) {
                expected.Add(Direction::Down);
                lines += "     at (3, 3)\n";
            }
            const std::string where = std::to_string(c.up) + "/" + std::to_string(c.down) + " seed " +
                                      std::to_string(seed);
            EXPECT_EQ(engine.Breastworks(3, 3), expected) << where;
            EXPECT_EQ(text, lines.empty() ? "" : "**** Units constructed breastworks ****\n" + lines) << where;
            // A unit whose side built loses kWorks. A unit whose draw failed keeps digging for the
            // next phase.
            EXPECT_EQ(board.At(3, 3, board.ob.foot1).HasFlags(kWorks), !upBuilt) << where;
            EXPECT_EQ(board.At(3, 3, board.ob.foot2).HasFlags(kWorks), !downBuilt) << where;
            EXPECT_EQ(CheckBoard::HexesText(hexes), upBuilt || downBuilt ? "3,3 " : "") << where;
            // One draw per side with strength, which also proves that a zero-strength side draws
            // nothing.
            EXPECT_EQ(DrawsSince(seed), (c.up != 0) + (c.down != 0)) << where;
        }
    }
}

TEST_F(FieldWorks, WithoutParameterDataNoBreastworksAndNoDraw)
{
    // A battle naming no parameter data has max stacking 0: a third of it is 0.
    FlowBoard board;
    board.engine.GetPdata().Clear();
    board.Put(3, 3, board.ob.foot1, kWorks, Direction::Up);
    SetRandomSeed(11);
    List<HexCoor> hexes;
    EXPECT_EQ(Text(board.engine.FieldWorks(hexes)), "");
    EXPECT_TRUE(board.engine.Breastworks(3, 3).IsEmpty());
    // The generator's seed is unchanged, so FieldWorks made no draw.
    EXPECT_EQ(GlobalRandomSC().Seed(), 11u);
    EXPECT_TRUE(hexes.IsEmpty());
}

TEST_F(FieldWorks, TrenchesGrowByHundredsOfMenRoundedUpAndFinishAtTheConstructionValue)
{
    FlowBoard board;
    Scenario& engine = board.engine;
    // Men count in hundreds rounded up: 401 gives ceil(4.01) = 5, and 100 gives exactly 1.
    board.Put(2, 2, board.ob.foot1, kWorks | kColumn).strength = 401; // 5
    board.Put(2, 2, board.ob.foot3, kWorks | kColumn).strength = 100; // 1
    board.Put(2, 2, board.ob.foot2, kColumn);                          // not digging
    List<HexCoor> hexes;
    SetRandomSeed(3);
    EXPECT_EQ(Text(engine.FieldWorks(hexes)), std::string());
    // 5 + 1 = 6. The hex is listed although the report stays empty, and trenches use no random
    // draw.
    EXPECT_EQ(engine.TrenchValue(2, 2), 6);
    EXPECT_EQ(CheckBoard::HexesText(hexes), "2,2 ");
    EXPECT_EQ(GlobalRandomSC().Seed(), 3u);

    // Worked: 34 + 6 = 40 reaches the default trench construction value of 40. The trench flag is
    // then set, the value drops back to 0, and the diggers lose both kWorks and kColumn.
    engine.SetTrenchValue(2, 2, 34);
    hexes.Clear();
    EXPECT_EQ(Text(engine.FieldWorks(hexes)), "**** Hexes with new trenches ****\n     at (2, 2)\n");
    EXPECT_TRUE(engine.HasHexFlags(2, 2, kHexTrench));
    EXPECT_EQ(engine.TrenchValue(2, 2), 0);
    EXPECT_FALSE(board.At(2, 2, board.ob.foot1).HasFlags(kWorks | kColumn));
    // foot2 never dug, so its column formation is left as it was.
    EXPECT_TRUE(board.At(2, 2, board.ob.foot2).HasFlags(kColumn));
    EXPECT_EQ(CheckBoard::HexesText(hexes), "2,2 ");
}

TEST_F(FieldWorks, BreastworksBuiltInAHexStopItsTrenchAndTheEnemyHexesWait)
{
    FlowBoard board;
    Scenario& engine = board.engine;
    // The 1665 strength makes the breastworks chance exactly 1, so the build does not depend on
    // the seed.
    board.Put(2, 2, board.ob.foot1, kWorks, Direction::Up).strength = 1665; // p = 1
    board.Put(2, 2, board.ob.foot2, kWorks | kColumn);
    board.Put(6, 6, board.ob.rifles, kWorks | kColumn);
    board.Put(7, 7, board.ob.rifles, kWorks, Direction::Up).strength = 1665;
    List<HexCoor> hexes;
    SetRandomSeed(8);
    // Only the hex of side 0, the side to move, is worked. The rifles' hexes get neither a trench
    // value nor breastworks, even with a certain chance at (7, 7).
    EXPECT_EQ(Text(engine.FieldWorks(hexes)), "**** Units constructed breastworks ****\n     at (2, 2)\n");
    // The breastworks built at (2, 2) keep foot2's digging from adding any trench value there.
    EXPECT_EQ(engine.TrenchValue(2, 2), 0);
    EXPECT_EQ(engine.TrenchValue(6, 6), 0);
    EXPECT_TRUE(engine.Breastworks(7, 7).IsEmpty());
    EXPECT_EQ(CheckBoard::HexesText(hexes), "2,2 ");
}

// ---- Bridge repair ----

TEST(BridgeRepair, TheBridgeGainsStrengthTimesRepairPercentAtLeastOne)
{
    struct Case {
        int32_t strength;
        int32_t before;
        uint32_t flags;
        bool enemyThere;
        int32_t after;
        bool stillRepairing;
    };
    // With the default bridges line "200 2", strength 300 adds 300 x 2 / 100 = 6. Strength 30
    // gives 0.6, raised to the minimum of 1. 196 + 6 reaches the cap of 200, so the repair ends. A
    // disrupted or routed repairer, or an enemy in the bridge hex, adds nothing but keeps
    // repairing.
    const Case cases[] = {
        {300, 50, 0, false, 56, true},
        {30, 50, 0, false, 51, true},
        {300, 196, 0, false, 200, false},
        {300, 50, kDisrupted, false, 50, true},
        {300, 50, kRouted, false, 50, true},
        {300, 50, 0, true, 50, true},
    };
    for (const Case& c : cases) {
        FlowBoard board;
        Scenario& engine = board.engine;
        Counter& repairer = board.Put(4, 4, board.ob.foot2, kRepairing | c.flags, Direction::Up);
        repairer.strength = c.strength;
        // The bridge sits in (4, 3), the Up neighbour of (4, 4), which is the hex the repairer
        // faces.
        engine.SetBridge(4, 3, Bridge{Direction::Down, c.before});
        if (c.enemyThere)
            board.Put(4, 3, board.ob.rifles);
        List<HexCoor> hexes;
        const std::string text = Text(engine.RepairBridges(hexes));
        const std::string where = std::to_string(c.strength) + " from " + std::to_string(c.before);
        EXPECT_EQ(engine.BridgeAt(4, 3).value, c.after) << where;
        EXPECT_EQ(board.At(4, 4, board.ob.foot2).HasFlags(kRepairing), c.stillRepairing) << where;
        const bool worked = c.after != c.before;
        EXPECT_EQ(text, worked ? "**** Units repairing bridges ****\n    2nd Foot at (4, 4)\n" : "") << where;
        // When work was done the bridge hex is listed. When the repair also ended, the repairer's
        // own hex comes before it.
        EXPECT_EQ(CheckBoard::HexesText(hexes), !worked ? "" : c.stillRepairing ? "4,3 " : "4,4 4,3 ") << where;
    }
}

TEST(BridgeRepair, FacingOffTheMapEndsTheRepair)
{
    FlowBoard board;
    // Facing Up from row 0 leads off the map, so there is no bridge hex. The repair flag is
    // cleared without a report line, and only the repairer's hex is listed.
    board.Put(0, 0, board.ob.foot2, kRepairing, Direction::Up);
    List<HexCoor> hexes;
    EXPECT_EQ(Text(board.engine.RepairBridges(hexes)), std::string());
    EXPECT_FALSE(board.At(0, 0, board.ob.foot2).HasFlags(kRepairing));
    EXPECT_EQ(CheckBoard::HexesText(hexes), "0,0 ");
}

TEST(BridgeRepair, ABattleWithoutParameterDataRunsItsMovementPhase)
{
    FlowBoard board;
    Scenario& engine = board.engine;
    // With the parameter data cleared the maximum stacking is 0, so no breastworks can come. The
    // bridge still gains at least the minimum of 1 in NewPhase.
    engine.GetPdata().Clear();
    board.Put(3, 3, board.ob.foot1, kWorks, Direction::Up);
    board.Put(3, 3, board.ob.foot2, kWorks | kColumn);
    board.Put(5, 5, board.ob.foot3, kRepairing, Direction::Up);
    engine.SetBridge(5, 4, Bridge{Direction::Down, 10});
    TextString report;
    List<HexCoor> hexes, passed;
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    engine.NewPhase(report, hexes, passed, arrivals, released);
    EXPECT_TRUE(engine.Breastworks(3, 3).IsEmpty());
    EXPECT_GT(engine.BridgeAt(5, 4).value, 10);
}

// ---- Victory points ----

TEST(VictoryPoints, EachObjectiveFormCountsForTheFirstSide)
{
    struct Case {
        const char* values;
        int32_t holder;
        std::vector<int32_t> turnHolders; // turns 1, 2, 3
        int firstSide;
        int expected;
    };
    // In the "2/3" form, each recorded turn holder counts plus when it is the first side and minus
    // when it is the other side, with that side's own number. For holders 0, 1, 0 and first side 0
    // this gives 2 - 3 + 2. A holder of -2 counts nothing, as turn 2 of the ranged case shows.
    const Case cases[] = {
        {"-4", 0, {}, 0, 3},
        {"-4", 1, {}, 0, -3},
        {"-4", -2, {}, 0, 0},
        {"-4", 1, {}, 1, 3},
        {"5", 0, {}, 0, 5},
        {"5", 1, {}, 0, 0},
        {"5", 1, {}, 1, 5},
        {"2/3", 1, {0, 1, 0}, 0, 2 - 3 + 2},
        {"2/3", 1, {0, 1, 0}, 1, 3 - 2 - 2},
        {"1-2[2/3] 3-10[7/9]", 0, {1, -2, 0}, 0, -3 + 7},
        {"1-10[4]", 0, {1, 1, 1}, 0, 4},
        {"1-10[4]", 1, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        FlowBoard board(12, 12, PlayData().Set("first side", std::to_string(c.firstSide)));
        Scenario& engine = board.engine;
        // At turn 3 only turns 1 to 3 are scored. Allocate must size the per-turn holders before
        // SetTurnHolder or the parser writes to them.
        engine.SetTurn(3);
        Objective& objective = engine.ObjectiveAt(5, 5);
        objective.Allocate(engine.LastTurn());
        ASSERT_TRUE(objective.ParseObjectiveValues(c.values, engine.LastTurn(), false)) << c.values;
        objective.holder = c.holder;
        for (int t = 0; t < static_cast<int>(c.turnHolders.size()); ++t)
            objective.SetTurnHolder(t + 1, c.turnHolders[t]);
        EXPECT_EQ(engine.ObjectivePoints(), c.expected) << c.values << " held by " << c.holder;
    }
}

TEST(VictoryPoints, SetSidesRecordsTheHoldersOfTheTurnUnlessFlagged)
{
    FlowBoard board;
    Scenario& engine = board.engine;
    engine.SetTurn(2);
    for (int c : {1, 2, 3}) {
        Objective& objective = engine.ObjectiveAt(c, 1);
        objective.Allocate(engine.LastTurn());
        ASSERT_TRUE(objective.ParseObjectiveValues("2/3", engine.LastTurn(), false));
        objective.holder = 1;
    }
    engine.ObjectiveAt(2, 1).flag = true;
    engine.ObjectiveAt(3, 1).holder = -2;
    // SetSides writes the current holder into the entry of turn 2. A flagged objective gets -1
    // instead, and the holder -2 is copied as it is.
    engine.SetSides();
    EXPECT_EQ(engine.ObjectiveAt(1, 1).TurnHolder(2), 1);
    EXPECT_EQ(engine.ObjectiveAt(2, 1).TurnHolder(2), -1);
    EXPECT_EQ(engine.ObjectiveAt(3, 1).TurnHolder(2), -2);
    // Earlier turns are left untouched, so turn 1 keeps the -1 an unrecorded turn holds.
    EXPECT_EQ(engine.ObjectiveAt(1, 1).TurnHolder(1), -1);
}

// ---- Title and caption ----

TEST(ScenarioTitle, LightVisibilityAndWeather)
{
    struct Case {
        int hour;
        int minute;
        bool poor;
        int weather;
        const char* light;
    };
    // With dawn at 5:00, nightfall at 20:00 and one twilight hour, 5:30 is dawn, 19:30 is dusk and
    // 23:00 is night. Poor weather renames only dawn and dusk. A weather record appends its name,
    // and its 20 hexes replace the day visibility of 60, while the twilight 4 and the night 1
    // stay.
    const Case cases[] = {
        {12, 0, false, 0, "Day (visibility = 60 hexes)"},
        {12, 0, true, 0, "Day (visibility = 60 hexes)"},
        {12, 0, false, 1, "Day (visibility = 20 hexes) (Heavy Rain)"},
        {5, 30, false, 0, "Dawn (visibility = 4 hexes)"},
        {5, 30, true, 0, "Poor Weather (visibility = 4 hexes)"},
        {19, 30, false, 0, "Dusk (visibility = 4 hexes)"},
        {19, 30, true, 1, "Poor Weather (visibility = 4 hexes) (Heavy Rain)"},
        {23, 0, false, 0, "Night (visibility = 1 hex)"},
        {23, 0, true, 1, "Night (visibility = 1 hex) (Heavy Rain)"},
    };
    for (const Case& c : cases) {
        FlowBoard board(12, 12, PlayData().Set("poor weather", c.poor ? "1" : "0"));
        Scenario& engine = board.engine;
        engine.SetDate(Date(1863, 7, 2, c.hour, c.minute));
        engine.SetWeather(c.weather);
        EXPECT_EQ(Text(engine.Title()), Text(engine.Units::Title()) + ", " + c.light) << c.hour << ":" << c.minute;
    }
}

TEST(ScenarioTitle, TheCaptionIsTheScenarioTitleOrTheParameterDataTitle)
{
    FlowBoard board;
    // Until a battle title is set, the caption falls back to the parameter data's title line.
    EXPECT_EQ(Text(board.engine.Caption()), std::string("Rules Test Data"));
    board.engine.SetBattleTitle("Ford at Dawn");
    EXPECT_EQ(Text(board.engine.Caption()), std::string("Ford at Dawn"));
}

// ---- The stack cursor ----

std::string Walk(Scenario& engine, bool moveMode, bool forward, int steps)
{
    // Each step prints the hex NextStack or PrevStack returns. The none hex prints as -1,-1 and
    // marks the end of one round.
    std::string text;
    for (int i = 0; i < steps; ++i) {
        const HexCoor hex = forward ? engine.NextStack(moveMode) : engine.PrevStack(moveMode);
        text += std::to_string(hex.column) + "," + std::to_string(hex.row) + " ";
    }
    return text;
}

TEST(StackCursor, MovementWalksTheHexesWhoseUnitsMayStillMove)
{
    FlowBoard board(8, 8);
    Scenario& engine = board.engine;
    board.Put(0, 0, board.ob.foot1);
    board.Put(2, 5, board.ob.foot2);
    board.Put(3, 1, board.ob.foot3).movement = 2; // has moved
    board.Put(4, 4, board.ob.foot4, kFixed);
    board.Put(5, 2, board.ob.rifles); // the enemy's
    board.Put(6, 7, board.ob.horse, kWorks);
    board.Put(6, 7, board.ob.colonel);
    // Skipped are the unit that has moved, the fixed unit and the enemy's rifles. After the none
    // hex the walk starts again from the first hex.
    EXPECT_EQ(Walk(engine, true, true, 5), "0,0 2,5 6,7 -1,-1 0,0 ");
    EXPECT_EQ(engine.StackCursor(), HexCoor(0, 0));
    // Backwards from where it stands.
    EXPECT_EQ(Walk(engine, true, false, 1), "-1,-1 ");
    // Starting from the none hex, the backward walk runs from the last qualifying hex to the
    // first.
    EXPECT_EQ(Walk(engine, true, false, 4), "6,7 2,5 0,0 -1,-1 ");
    // A new phase starts the walk again.
    engine.NextStack(true);
    // A new phase resets the cursor to the none hex.
    engine.NextPhase();
    EXPECT_EQ(engine.StackCursor(), HexCoor());
}

TEST(StackCursor, NoHexQualifiesAndTheNextCallStartsAgain)
{
    FlowBoard board(5, 5);
    Scenario& engine = board.engine;
    board.Put(2, 2, board.ob.rifles);
    // A call that finds nothing leaves the walk ready to start again, so the unit added later is
    // found on the next call without any reset.
    EXPECT_EQ(Walk(engine, true, true, 2), "-1,-1 -1,-1 ");
    board.Put(4, 4, board.ob.foot1);
    EXPECT_EQ(Walk(engine, true, true, 2), "4,4 -1,-1 ");
    EXPECT_EQ(Walk(engine, true, false, 2), "4,4 -1,-1 ");
}

TEST(StackCursor, FirePhasesAndFireModeWantAnEnemyInRange)
{
    // The walk is asked for in fire mode in every phase, even the Movement Phase, and the answer
    // is the same each time.
    for (int phase : {MovementPhase, DefensiveFirePhase, OffensiveFirePhase}) {
        FlowBoard board(12, 12);
        Scenario& engine = board.engine;
        engine.SetPhase(phase);
        board.Put(5, 1, board.ob.rifles);
        board.Put(5, 4, board.ob.foot1, 0, Direction::Up);   // rifles at 3: range 8
        board.Put(5, 11, board.ob.foot2, 0, Direction::Up);  // at 10, beyond 8 + 1
        board.Put(4, 4, board.ob.foot3, kFired, Direction::Up);
        board.Put(6, 3, board.ob.colonel);                   // a leader fires not
        board.Put(3, 2, board.ob.foot4, 0, Direction::Down); // facing away
        EXPECT_EQ(Walk(engine, false, true, 2), "5,4 -1,-1 ") << phase;
        EXPECT_EQ(Walk(engine, false, false, 2), "5,4 -1,-1 ") << phase;
    }
}

TEST(StackCursor, MeleeWantsAnAttackerNextToTheEnemyAndKeepsTheMeleeBeingComposed)
{
    FlowBoard board(10, 10);
    Scenario& engine = board.engine;
    engine.SetPhase(MeleePhase);
    board.Put(5, 2, board.ob.rifles);
    board.Put(5, 3, board.ob.foot1, 0, Direction::Up);   // below the rifles, facing them
    board.Put(5, 1, board.ob.foot2, 0, Direction::Up);   // above them, facing away
    board.Put(8, 8, board.ob.foot3, 0, Direction::Up);   // nobody near
    board.Put(6, 2, board.ob.colonel);                   // a leader alone

    ASSERT_EQ(engine.BeginMelee(5, 2).Text(), std::string());
    // Positions count from 1 within the stack, as in Positions.
    int positions[] = {1};
    ASSERT_EQ(engine.AddToMelee(5, 3, positions, 1).Text(), std::string());
    const int force = engine.attackForce;
    ASSERT_GT(force, 0);

    // The walk keeps the melee being composed: defendingHex, the attack force and foot1's
    // kAttacking flag all survive it.
    EXPECT_EQ(Walk(engine, false, true, 3), "5,3 -1,-1 5,3 ");
    EXPECT_EQ(engine.defendingHex, HexCoor(5, 2));
    EXPECT_TRUE(board.At(5, 3, board.ob.foot1).HasFlags(kAttacking));
    EXPECT_FALSE(board.At(5, 1, board.ob.foot2).HasFlags(kAttacking));
    EXPECT_EQ(engine.attackForce, force);

    // Nothing pending stays nothing pending.
    engine.ClearMelee();
    // After ClearMelee, a walk does not bring back the melee that was cleared.
    engine.NextStack(false);
    EXPECT_TRUE(engine.defendingHex.IsNone());
    EXPECT_FALSE(board.At(5, 3, board.ob.foot1).HasFlags(kAttacking));
}

// ---- The forces centre ----

TEST(ForcesCentre, TheMeanOfTheVisibleHexesOfTheFormation)
{
    FlowBoard board(12, 12);
    Scenario& engine = board.engine;
    board.Put(2, 2, board.ob.foot1);
    board.Put(4, 6, board.ob.foot2);
    board.Put(4, 6, board.ob.colonel);
    board.Put(9, 9, board.ob.foot4);
    board.Put(8, 1, board.ob.rifles);
    // All units: (2+4+9+8)/4 = 5, (2+6+9+1)/4 = 4.
    EXPECT_EQ(engine.ForcesCentre(nullptr), HexCoor(5, 4));
    // Worked: the brigade's hexes (2, 2) and (4, 6) give (3, 4). The army's three hexes give 15 /
    // 3 = 5 and 17 / 3 = 5.67, truncated to (5, 5).
    EXPECT_EQ(engine.ForcesCentre(board.ob.brigade), HexCoor(3, 4));
    EXPECT_EQ(engine.ForcesCentre(board.ob.foot4), HexCoor(9, 9));
    EXPECT_EQ(engine.ForcesCentre(board.ob.army), HexCoor(5, 5));
    // The mean hex is taken: the first free neighbour from Up.
    board.Put(5, 4, board.ob.foot3);
    board.Put(5, 3, board.ob.horse);
    const HexCoor centre = engine.ForcesCentre(nullptr);
    HexCoor expected;
    ASSERT_TRUE(engine.Adjacent(Direction::UpRight, 5, 4, expected));
    EXPECT_EQ(centre, expected);
}

TEST(ForcesCentre, NothingVisible)
{
    FlowBoard board(12, 12);
    Scenario& engine = board.engine;
    board.Put(2, 2, board.ob.foot1);
    // With no hex counted as occupied, a formation gets the none hex, while all units together get
    // (0, 0).
    board.engine.occupied = [](int, int) { return false; };
    EXPECT_EQ(engine.ForcesCentre(board.ob.brigade), HexCoor());
    EXPECT_EQ(engine.ForcesCentre(nullptr), HexCoor(0, 0));
    board.engine.occupied = nullptr;
    // brigade2 has nothing on the map, so it gets the none hex even with the real occupancy.
    EXPECT_EQ(engine.ForcesCentre(board.ob.brigade2), HexCoor());
}

// ---- Script helpers ----

AIScript Entry(Item* formation, const Date& date, HexCoor target)
{
    // Only the formation, the date and the target are set. Every other field of the entry keeps
    // its default.
    AIScript entry;
    entry.formation = formation;
    entry.date = date;
    entry.target = target;
    return entry;
}

TEST(ScriptHelpers, FormationsBoxesAndPositions)
{
    FlowBoard board(12, 12);
    Scenario& engine = board.engine;
    AIScriptList& script = engine.Script(0);
    const Date noon(1863, 7, 2, 12, 0);
    script.entries.Add(Entry(board.ob.brigade, noon, HexCoor(1, 1)));
    script.entries.Add(Entry(board.ob.brigade2, noon, HexCoor(1, 1)));
    script.entries.Add(Entry(board.ob.brigade, noon, HexCoor(2, 2)));
    script.entries.Add(Entry(board.ob.rifles, noon, HexCoor(2, 2)));

    board.Put(2, 3, board.ob.foot1);
    board.Put(6, 5, board.ob.foot2);
    board.Put(4, 4, board.ob.colonel); // the brigade's commander
    board.Put(8, 2, board.ob.foot4);
    Scheduled group;
    group.hex = HexCoor(10, 9);
    group.counters.Add(MakeCounter(board.ob.foot4));
    engine.ScheduledGroups().Add(group);

    List<BoundingHex> positions;
    engine.ScriptFormations(0, positions);
    // The brigade's two entries give one position, so four entries make three formations.
    ASSERT_EQ(positions.Length(), 3);
    engine.FormationBoxes(positions);
    const BoundingHex& first = *positions.begin();
    EXPECT_EQ(first.organization, board.ob.brigade);
    // The box spans columns 2 to 6 and rows 3 to 5: foot1, foot2 and the colonel.
    EXPECT_EQ(first.box, BoundingBox(2, 6, 3, 5));
    EXPECT_EQ(engine.FormationPosition(board.ob.brigade, positions), HexCoor(4, 4));
    // No commander: the centre of the box (8..10, 2..9).
    EXPECT_EQ(engine.FormationPosition(board.ob.brigade2, positions), HexCoor(9, 5));
    // Nothing of it on the map or to come.
    EXPECT_EQ(engine.FormationPosition(board.ob.rifles, positions), HexCoor());
    EXPECT_EQ(engine.FormationPosition(board.ob.army, positions), HexCoor());
}

TEST(ScriptHelpers, TheTargetBeforeAndTheDateAfterAnEntry)
{
    FlowBoard board(12, 12);
    Scenario& engine = board.engine;
    AIScriptList& script = engine.Script(0);
    const auto at = [](int hour, int minute) { return Date(1863, 7, 2, hour, minute); };
    script.entries.Add(Entry(board.ob.army, at(10, 0), HexCoor(1, 1)));
    script.entries.Add(Entry(board.ob.brigade, at(11, 0), HexCoor(2, 2)));
    script.entries.Add(Entry(board.ob.brigade, at(11, 0), HexCoor(3, 3)));   // same date, later: wins
    script.entries.Add(Entry(board.ob.brigade2, at(11, 30), HexCoor(9, 9))); // another formation
    script.entries.Add(Entry(board.ob.foot1, at(11, 45), HexCoor(8, 8)));    // one below
    script.entries.Add(Entry(board.ob.brigade, at(11, 50), HexCoor()));      // no target
    script.entries.Add(Entry(board.ob.brigade, Date(1860, 1, 1, 0, 0), HexCoor(5, 5)));
    script.entries.Add(Entry(board.ob.brigade, at(14, 0), HexCoor(6, 6)));
    script.entries.Add(Entry(board.ob.army, at(13, 0), HexCoor(7, 7)));

    const AIScript given = Entry(board.ob.brigade, at(12, 0), HexCoor(4, 4));
    // Among the brigade's entries due by the given date, the two sharing the latest date tie and
    // the one added later wins. The newer entry without a target does not count, and neither does
    // the entry for brigade2 or for foot1.
    EXPECT_EQ(engine.ScriptHex(0, given), HexCoor(3, 3));
    // The next date is the army's entry, which comes before the brigade's own later one, so
    // entries of the army count here.
    EXPECT_EQ(engine.ScriptNextDate(0, given), at(13, 0));
    const AIScript early = Entry(board.ob.brigade, at(9, 0), HexCoor(4, 4));
    EXPECT_EQ(engine.ScriptHex(0, early), HexCoor());
    EXPECT_EQ(engine.ScriptNextDate(0, early), at(10, 0));
    const AIScript late = Entry(board.ob.brigade, at(15, 0), HexCoor(4, 4));
    EXPECT_EQ(engine.ScriptHex(0, late), HexCoor(6, 6));
    // With no entry later than the given date, a fixed far date comes back.
    EXPECT_EQ(engine.ScriptNextDate(0, late), Date(1870, 1, 1, 12, 0));
}

// ---- Phases and the end of a battle ----

TEST(ScenarioPhases, AMeleePhaseReportsNothingAndTheFirePhasesTheirChecks)
{
    FlowBoard board(8, 8);
    Scenario& engine = board.engine;
    board.Put(2, 2, board.ob.foot1, kDisrupted);
    engine.SetPhase(MeleePhase);
    // The report and the passed list start filled, to show that a Melee Phase empties them without
    // adding anything or drawing from the generator.
    TextString report("left over");
    List<HexCoor> hexes, passed;
    passed.Add(HexCoor(1, 1));
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    SetRandomSeed(4);
    EXPECT_EQ(Text(engine.NewPhase(report, hexes, passed, arrivals, released)), std::string());
    EXPECT_EQ(Text(report), std::string());
    EXPECT_TRUE(hexes.IsEmpty());
    EXPECT_TRUE(passed.IsEmpty());
    EXPECT_EQ(GlobalRandomSC().Seed(), 4u);
}

TEST(ScenarioPhases, NextPhaseTakesTheDayOrTheNightTurn)
{
    PlayData data;
    data.Set("minutes per turn", "20 60");
    for (const auto& [hour, minutes] : {std::pair{12, 20}, std::pair{22, 60}}) {
        FlowBoard board(8, 8, data);
        Scenario& engine = board.engine;
        // The test expects one NextPhase from side 1's phase, with these two rules off, to start
        // turn 2. It adds the day's 20 minutes at noon and the night's 60 at 22:00.
        engine.SetOptions(kDefaultRules & ~(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution));
        engine.SetDate(Date(1863, 7, 2, hour, 0));
        engine.SetSideToMove(1);
        ASSERT_TRUE(engine.NextPhase());
        EXPECT_EQ(engine.Turn(), 2);
        EXPECT_EQ(engine.GetDate(), Date(1863, 7, 2, hour + minutes / 60, minutes % 60));
    }
}

class ScenarioEnd : public BattleTest
{
};

TEST_F(ScenarioEnd, NextPhaseIsFalseAtTheEndAndOnEveryLaterCall)
{
    FlowBoard board(8, 8);
    Scenario& engine = board.engine;
    engine.SetTurn(10);
    engine.SetSideToMove(1);
    engine.SetPhase(MeleePhase);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(engine.NextPhase()) << i;
    EXPECT_EQ(engine.Turn(), 10);

    // A battle read with its turn past the last.
    std::string text = BattleFixture("Scenarios/v16.scn");
    const std::string phase = "1863 7 1 6 0 0 0 1 10";
    ASSERT_NE(text.find(phase), std::string::npos);
    // The phase line is rewritten so that the battle, once read, stands at turn 16, past its last.
    text.replace(text.find(phase), phase.size(), "1863 7 1 6 0 1 3 16 14");
    Scenario battle;
    std::istringstream in(text);
    ASSERT_TRUE(battle.Read(in, true));
    ASSERT_EQ(battle.Turn(), 16);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(battle.NextPhase()) << i;
    EXPECT_EQ(battle.Turn(), 16);
}

TEST_F(ScenarioEnd, NewStartsTheBattleAndRefusesADamagedScenario)
{
    // 1:40 PM: the first weather record comes at 2 PM. The battery still to come
    // takes 6 rounds for each of its 6 guns from the Union's 60.
    Scenario battle;
    TextString report("left over");
    List<Units::Arrival> arrivals;
    List<int32_t> released;
    List<HexCoor> hexes;
    hexes.Add(HexCoor(9, 9));
    // The preset weather and the hex already in the list show that New resets both.
    battle.SetWeather(2);
    {
        std::istringstream in(BattleFixture("Scenarios/flow.scn"));
        ASSERT_TRUE(battle.New(in, report, arrivals, released, hexes));
    }
    EXPECT_EQ(battle.Weather(), 0);
    // Worked: 6 guns x 6 rounds = 36 taken from 60 leaves 24.
    EXPECT_EQ(battle.Ammo(0), 60 - 6 * 6);
    EXPECT_EQ(battle.Ammo(1), 40);
    EXPECT_EQ(Text(report), "");
    EXPECT_TRUE(arrivals.IsEmpty());
    EXPECT_TRUE(hexes.IsEmpty());
    // The full spotting update marked the hexes of the side not to move.
    EXPECT_EQ(battle.Units::Spotted(1, 4, 2), kSpotted);
    // Leaders carry their rating of the turn.
    for (const Counter& counter : battle.Stack(1, 2)) {
        if (IsLeaderType(counter)) {
            EXPECT_GE(counter.strength, 0);
            EXPECT_LE(counter.strength, 6);
        }
    }

    std::istringstream damaged("19\nBroken\n1863 7 2 13 40 0 0 1 10\nnot a number\n");
    // A scenario that cannot be read makes New return false.
    EXPECT_FALSE(battle.New(damaged, report, arrivals, released, hexes));
}

TEST_F(ScenarioEnd, ReadAndClearDropTheCursorTheMineHexAndThePendingMelee)
{
    std::string text = BattleFixture("Scenarios/v16.scn");
    Scenario battle;
    {
        std::istringstream in(text);
        ASSERT_TRUE(battle.Read(in, true));
    }
    for (int step = 0; step < 2; ++step) {
        // On each pass the cursor, the static mine hex and the defending hex are set first. This
        // shows that Read, and then Clear, reset all three.
        battle.NextStack(true);
        Units::_mine_hex = HexCoor(1, 1);
        battle.defendingHex = HexCoor(2, 2);
        if (step == 0) {
            std::istringstream in(text);
            ASSERT_TRUE(battle.Read(in, true));
        } else {
            battle.Clear();
        }
        EXPECT_EQ(battle.StackCursor(), HexCoor()) << step;
        EXPECT_EQ(Units::_mine_hex, HexCoor()) << step;
        EXPECT_TRUE(battle.defendingHex.IsNone()) << step;
    }
}

} // namespace
