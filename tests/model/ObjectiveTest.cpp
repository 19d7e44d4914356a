/*
 * Tests for objective hexes and victory points: parsing of objective value text (fixed values or
 * per-turn ranges in one- or two-value form), reading and writing of objective records with their
 * holders, value lookup by holder, turn and side, capture and exit rules, and the loss, exit,
 * abandoned-gun and leader point sums. Error message boxes go through a hook into a global list,
 * so a test can compare the exact "caption: text" of each box. ObjectiveTest installs that hook in
 * SetUp and restores it in TearDown, and PointsTest extends it by loading the tree.oob order of
 * battle. Every record read clears the read-error flag first, so _read_error reflects only that
 * read.
 */
#include "model/Objective.h"

#include "OBTestSupport.h"
#include "foundation/Logging.h"
#include "foundation/ReadError.h"
#include "model/Counter.h"
#include "model/Fallen.h"
#include "model/Item.h"
#include "model/OB.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Global because the hook is a plain function pointer with no context argument; it is cleared in
// SetUp and again before each table case.
std::vector<std::string> g_objective_boxes;

// Has the MessageBoxHook signature and ignores the style argument; returning IDOK lets the parser
// carry on as if the box were dismissed, and caption and text are joined into one string such as
// "Invalid input: Invalid objective value(s)".
int RecordObjectiveBox(const char* text, const char* caption, unsigned)
{
    g_objective_boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

// Collects the message boxes the parser shows instead of showing them.
class ObjectiveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_objective_boxes.clear();
        // The previous hook is kept so TearDown can put it back; without that, later tests in the
        // same binary would still record into this list.
        m_old_hook = SetMessageBoxHook(&RecordObjectiveBox);
    }
    void TearDown() override
    {
        SetMessageBoxHook(m_old_hook);
        // A failed read in one test would otherwise leave the flag set for the next one.
        ClearReadError();
    }

    // last_turn is the battle length the record is checked against; the flag is cleared first so a
    // later _read_error check belongs to this read alone.
    bool ReadRecord(Objective& objective, const std::string& text, int32_t last_turn)
    {
        ClearReadError();
        std::istringstream in(text);
        return objective.Read(in, last_turn);
    }

    std::string Written(const Objective& objective)
    {
        std::ostringstream out;
        objective.Write(out);
        return out.str();
    }

  private:
    MessageBoxHook m_old_hook = nullptr;
};

// Expected box strings in the "caption: text" form built by RecordObjectiveBox.
const char* const kBadValues = "Invalid input: Invalid objective value(s)";
const char* const kBadTurns = "Invalid input: Invalid turn value(s)";
} // namespace

TEST_F(ObjectiveTest, ParserTable)
{
    // Failing cases set only text, last_turn, editor and box, and leave the rest at their
    // defaults.
    struct Case {
        const char* text;
        int32_t last_turn;
        bool editor;
        const char* box; // null when the text parses
        int32_t form = 0;
        int32_t fixed0 = 0;
        int32_t fixed1 = 0;
        int32_t turn = 1; // a turn whose per-turn values are checked
        int32_t value0 = 0;
        int32_t value1 = 0;
    };
    const Case cases[] = {
        {"1-5[10/20] 6-10[30/40]", 10, false, nullptr, Objective::kTwoValues, 0, 0, 3, 10, 20},
        {"1-5[10/20] 6-10[30/40]", 10, false, nullptr, Objective::kTwoValues, 0, 0, 6, 30, 40},
        {"1-5(10) 6-10(20)", 10, false, nullptr, Objective::kOneValue, 0, 0, 7, 20, 20},
        {"10/20", 10, false, nullptr, Objective::kTwoValues, 10, 20, 1, 0, 0},
        {"0/7", 10, false, nullptr, Objective::kTwoValues, 0, 7, 1, 0, 0},
        {"25", 10, false, nullptr, Objective::kOneValue, 25, 25, 1, 0, 0},
        {"-50", 10, false, nullptr, Objective::kOneValue, -50, -50, 1, 0, 0},
        {"-1", 10, true, nullptr, Objective::kOneValue, -1, -1, 1, 0, 0},
        {"1-5[10/20] 6-10[30/40]", 12, false, kBadValues}, // turns 11 and 12 not covered
        {"1-5[10] 7-10[20]", 10, false, kBadTurns},        // turn 6 missing
        {"1-5[10] 5-10[20]", 10, false, kBadTurns},        // turn 5 twice
        {"2-10[10]", 10, false, kBadTurns},                // must start at turn 1
        {"1-12[10]", 10, false, kBadTurns},                // beyond the last turn
        {"1-5[10] 6-10[20/30]", 10, false, kBadValues},    // forms differ
        {"10/20 30", 10, false, kBadValues},               // forms differ
        {"0/0", 10, false, kBadValues},
        {"-5/10", 10, false, kBadValues},
        {"1-10[-5]", 10, false, kBadValues},
        {"1-10[5/-1]", 10, false, kBadValues},
        {"-50", 10, true, kBadValues}, // the editor refuses values below 1 but -1
        {"0", 10, true, kBadValues},
        {"ten", 10, false, kBadValues},
        {"1-10[5", 10, false, kBadValues},
        {"1-10[5]x", 10, false, kBadValues},
        {"", 10, false, kBadValues},
        {"99999999999", 10, false, kBadValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.last_turn));
        g_objective_boxes.clear();
        Objective objective;
        // A sentinel: a failed parse must leave fixed[0] at 3 and text empty, which shows that
        // nothing was assigned before the error was found.
        objective.fixed[0] = 3;
        bool parsed = objective.ParseObjectiveValues(c.text, c.last_turn, c.editor);
        if (c.box) {
            EXPECT_FALSE(parsed);
            ASSERT_EQ(g_objective_boxes.size(), 1u);
            EXPECT_EQ(g_objective_boxes[0], c.box);
            EXPECT_EQ(objective.fixed[0], 3) << "a failed parse changes nothing";
            EXPECT_EQ(objective.text, "");
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(g_objective_boxes.empty());
        EXPECT_EQ(objective.form, c.form);
        EXPECT_EQ(objective.fixed[0], c.fixed0);
        EXPECT_EQ(objective.fixed[1], c.fixed1);
        EXPECT_EQ(objective.text, c.text);
        // After any successful parse, including a fixed form with no ranges, Turns() reports the
        // battle length that was passed in.
        EXPECT_EQ(objective.Turns(), c.last_turn);
        // The per-turn values alone: what Value gives once the fixed values are set aside.
        Objective per_turn = objective;
        // Holder 0 is needed because Value gives 0 while the holder is -1; with the fixed values
        // zeroed, "1-5(10) 6-10(20)" at turn 7 gives 20 for both sides, and a fixed form such as
        // "25" gives 0 because it has no per-turn table.
        per_turn.holder = 0;
        per_turn.fixed[0] = per_turn.fixed[1] = 0;
        EXPECT_EQ(per_turn.Value(c.turn, 0), c.value0);
        EXPECT_EQ(per_turn.Value(c.turn, 1), c.value1);
    }
}

// Value(turn) with no side gives side 0's figure: with "1-2[10/20] 3-4[30/40]" turn 2 gives 10 for
// side 0 and 20 for side 1, and turn 4 gives 40 for side 1.
TEST_F(ObjectiveTest, ValueByHolderFixedAndTurn)
{
    Objective objective;
    ASSERT_TRUE(objective.ParseObjectiveValues("1-2[10/20] 3-4[30/40]", 4, false));
    EXPECT_EQ(objective.Value(1), 0) << "holder -1: no objective";
    objective.holder = kHeldByNeither;
    EXPECT_EQ(objective.Value(1, 1), 0) << "held by neither side: worth nothing yet";
    objective.holder = 1;
    EXPECT_EQ(objective.Value(2), 10);
    EXPECT_EQ(objective.Value(2, 1), 20);
    EXPECT_EQ(objective.Value(4, 1), 40);
    EXPECT_EQ(objective.Value(5, 1), 0) << "a turn outside the table";
    EXPECT_EQ(objective.Value(1, 2), 0) << "no such side";

    // Reparsing replaces the ranges, so side 0 takes its fixed 10 and side 1, whose fixed value is
    // 0, falls back to a per-turn table that is now empty.
    ASSERT_TRUE(objective.ParseObjectiveValues("10/0", 4, false));
    EXPECT_EQ(objective.Value(3, 0), 10);
    EXPECT_EQ(objective.Value(3, 1), 0) << "a fixed 0 leaves the side to its (empty) per-turn table";
}

// CaptureBy succeeds only on a real objective and a real side: it fails for the default holder -1
// and for side -1, and from kHeldByNeither side 1 takes the hex.
TEST_F(ObjectiveTest, CaptureAndExit)
{
    Objective objective;
    EXPECT_FALSE(objective.CaptureBy(0)) << "no objective in the hex";
    objective.holder = kHeldByNeither;
    EXPECT_TRUE(objective.CaptureBy(1));
    EXPECT_EQ(objective.holder, 1);
    EXPECT_FALSE(objective.CaptureBy(-1));

    Objective exit;
    // A negative single value makes an exit objective, and its holder does not change through
    // capture.
    ASSERT_TRUE(exit.ParseObjectiveValues("-50", 5, false));
    exit.holder = 0;
    EXPECT_TRUE(exit.IsExit());
    EXPECT_FALSE(exit.CaptureBy(1)) << "an exit objective does not change hands";
    // ApplyExit adds the negated points to both fixed values only when the side is the holder:
    // side 1 leaves -50 as it is, and side 0 with 12 gives -50 - 12 = -62.
    exit.ApplyExit(12, 1);
    EXPECT_EQ(exit.fixed[0], -50) << "the hex was not held by the objective's holder";
    exit.ApplyExit(12, 0);
    EXPECT_EQ(exit.fixed[0], -62);
    EXPECT_EQ(exit.fixed[1], -62);
}

// A record is the value text followed by the holder and then, on the same line, any per-turn
// holders. In these cases two-value records are written with one per-turn holder per turn, -1
// where none were read, and one-value records end at the holder.
TEST_F(ObjectiveTest, RecordTextReadAndWritten)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t last_turn;
        int32_t holder;
        std::vector<int32_t> turn_holders;
        const char* written;
    };
    const Case cases[] = {
        {"fixed pair", "10/20 0\n", 3, 0, {}, "10/20 0 -1 -1 -1"},
        {"single value", "25 -2\n", 3, -2, {}, "25 -2"},
        {"ranges gathered", "1-2[5] 3-3[6] 1\n", 3, 1, {}, "1-2[5] 3-3[6] 1"},
        {"per-turn holders", "1-2[5/6] 3-3[7/8] 0 1 -2 0\n", 3, 0, {1, -2, 0}, "1-2[5/6] 3-3[7/8] 0 1 -2 0"},
        // Blanks and a carriage return before the line end are not per-turn holders.
        {"windows line end", "10/20 1 \r\n7 1 2", 3, 1, {}, "10/20 1 -1 -1 -1"},
        {"end of text", "10/20 1", 3, 1, {}, "10/20 1 -1 -1 -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Objective objective;
        ASSERT_TRUE(ReadRecord(objective, c.text, c.last_turn));
        EXPECT_EQ(objective.holder, c.holder);
        EXPECT_EQ(objective.turn_holders, c.turn_holders);
        EXPECT_EQ(Written(objective), c.written);
    }

    // An exit objective is written with its current value.
    Objective exit;
    // -50 plus an exit of 10 by holder 0 gives -60, which is the value the record is written with.
    ASSERT_TRUE(ReadRecord(exit, "-50 0\n", 3));
    exit.ApplyExit(10, 0);
    EXPECT_EQ(Written(exit), "-60 0");
}

// A battle ended before its scheduled last turn keeps only the turns it still
// has: the record written then reads back in a battle of that length as it was.
TEST_F(ObjectiveTest, ABattleEndedEarlierWritesRecordsThatReadBackAtItsLength)
{
    // EndWithTurn shortens runs and per-turn holders to the new length; the record written then
    // has to read back at that length and write out the same text.
    struct Case {
        const char* name;
        const char* text;
        int32_t end_with;
        const char* written;
    };
    const Case cases[] = {
        {"cut inside a run", "1-2[5/6] 3-4[7/8] 0 1 -2 0 1\n", 3, "1-2[5/6] 3-3[7/8] 0 1 -2 0"},
        {"cut at a run's end", "1-2[5/6] 3-4[7/8] 0 1 -2 0 1\n", 2, "1-2[5/6] 0 1 -2"},
        {"single-value runs", "1-2[5] 3-4(6) 1\n", 1, "1-1[5] 1"},
        {"fixed pair", "10/20 0\n", 2, "10/20 0 -1 -1"},
        {"single value", "25 -2\n", 1, "25 -2"},
        {"no shorter", "1-2[5/6] 3-4[7/8] 0\n", 4, "1-2[5/6] 3-4[7/8] 0 -1 -1 -1 -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Objective objective;
        ASSERT_TRUE(ReadRecord(objective, c.text, 4));
        // With 3, "3-4" becomes "3-3" and one per-turn holder is dropped. With 2, the second run
        // goes entirely. At the full length of 4, nothing is cut and four -1 per-turn holders are
        // written.
        objective.EndWithTurn(c.end_with);
        EXPECT_EQ(objective.Turns(), c.end_with);
        const std::string written = Written(objective);
        EXPECT_EQ(written, c.written);
        Objective read;
        ASSERT_TRUE(ReadRecord(read, written, c.end_with));
        EXPECT_EQ(Written(read), written);
        for (int32_t turn = 1; turn <= c.end_with; ++turn)
            EXPECT_EQ(read.Value(turn, 1), objective.Value(turn, 1)) << turn;
    }
    // Shortening and reading back must never raise an error box in any of the cases.
    EXPECT_TRUE(g_objective_boxes.empty());
}

// The holder must lie between -2 and 1, per-turn holders must be in range and number one per turn,
// the value text must cover every turn, and the battle length may not exceed kMaxTurns. Each
// failure sets _read_error and leaves holder and turn_holders as they were.
TEST_F(ObjectiveTest, BadRecordsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t last_turn;
    };
    const Case cases[] = {
        {"holder above 1", "10/20 2\n", 3},
        {"holder below -2", "10/20 -3\n", 3},
        {"holder not a number", "10/20 x\n", 3},
        {"holder missing", "10/20", 3},
        {"per-turn holder out of range", "1-3[5/6] 0 0 5 0\n", 3},
        {"per-turn holders cut short", "1-3[5/6] 0 0 1", 3},
        {"values do not parse", "1-2[5] 0\n", 3},
        {"last turn beyond the tables", "10/20 0\n", Objective::kMaxTurns + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Objective objective;
        objective.holder = 1;
        EXPECT_FALSE(ReadRecord(objective, c.text, c.last_turn));
        EXPECT_TRUE(_read_error);
        EXPECT_EQ(objective.holder, 1);
        EXPECT_TRUE(objective.turn_holders.empty());
    }
}

namespace
{
// tree.oob's items; see RecordsTest for the paths.
class PointsTest : public ObjectiveTest
{
  protected:
    // An ASSERT in SetUp ends the test before its body when tree.oob does not load.
    void SetUp() override
    {
        ObjectiveTest::SetUp();
        ASSERT_TRUE(LoadOB(ob, "tree.oob"));
    }

    // Looks an item up by its dotted path in tree.oob.
    Item* At(const char* path) { return ob.FindItem(path); }

    // Builds a counter for the item at path with the given strength and flags.
    Counter Make(const char* path, int32_t strength, uint32_t flags = 0)
    {
        Counter counter(At(path));
        counter.strength = strength;
        counter.flags = flags;
        return counter;
    }

    OB ob;
    // Loss counts indexed by loss kind and then by side, all zero to start.
    LossTable losses = {};
    // Infantry 10, cavalry 20, guns 30, gunboats 0, supply 5 for both sides.
    PointValueTable values = {{10, 10}, {20, 20}, {30, 30}, {0, 0}, {5, 5}};
    // No guns abandoned by either side.
    int32_t no_abandoned[2] = {0, 0};
    List<Fallen> no_fallen;
};
} // namespace

// Infantry and cavalry points are losses times value divided by 25, guns are losses times value
// (halved when spiked), and supply is losses times value divided by 10. Every division truncates:
// 3 x 10 / 25 = 1, 24 x 10 / 25 = 9, 30 x 20 / 25 = 24, 7 x 5 / 10 = 3.
TEST_F(PointsTest, LossPointsTruncateAsTheExamplesSay)
{
    losses[kLossInfantry][0] = 3;
    losses[kLossInfantry][1] = 24;
    losses[kLossGunsSpiked][0] = 5;
    losses[kLossGuns][1] = 5;
    losses[kLossCavalry][0] = 30;
    losses[kLossSupply][1] = 7;
    // The true flag turns on the leader-casualty rule, and 0 and 300 are the victory levels
    // LeaderPoints uses; with no fallen leaders the casualty count stays 0.
    LossPointsReport report = CountLossPoints(losses, values, no_abandoned, no_fallen, true, 0, 300);
    EXPECT_EQ(report.infantry_points[0], 1) << "30 / 25";
    EXPECT_EQ(report.infantry_points[1], 9) << "240 / 25";
    EXPECT_EQ(report.gun_points[0], 75) << "a spiked battery of 5 guns at 30";
    EXPECT_EQ(report.gun_points[1], 150) << "the same battery lost unspiked";
    EXPECT_EQ(report.gun_losses[0], 5);
    EXPECT_EQ(report.cavalry_points[0], 24);
    EXPECT_EQ(report.supply_points[1], 3) << "35 / 10";
    EXPECT_EQ(report.leader_casualties[0], 0);

    int32_t abandoned[2] = {7, 0};
    // Abandoned guns add straight to the gun points: 75 for the spiked battery plus 7 gives 82.
    EXPECT_EQ(CountLossPoints(losses, values, abandoned, no_fallen, false, 0, 0).gun_points[0], 82);

    // Negative point values give negative points, truncated towards zero.
    values[kPointsInfantry][0] = -10;
    // Integer division truncates towards zero, so -30 / 25 gives -1.
    EXPECT_EQ(CountLossPoints(losses, values, no_abandoned, no_fallen, false, 0, 0).infantry_points[0], -1);
}

TEST_F(PointsTest, BookingLosses)
{
    struct Case {
        const char* name;
        const char* path;
        int32_t amount;
        bool spiked;
        bool sunk;
        int32_t hex_holder;
        int kind; // the loss counter that grows, or -1
        bool casualties;
    };
    const Case cases[] = {
        {"infantry", "1.2.1.2", 40, false, false, 0, kLossInfantry, true},
        {"cavalry", "3.1.2", 25, false, false, 1, kLossCavalry, true},
        {"guns lost", "1.2.1.3", 4, false, false, 0, kLossGuns, true},
        {"guns spiked", "1.2.1.3", 4, true, false, -1, kLossGunsSpiked, true},
        {"guns taken in an enemy hex", "1.2.1.3", 4, false, false, 1, -1, true},
        {"wagons", "2", 100, false, false, 0, kLossSupply, false},
        {"leader", "1.1", 1, false, false, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LossTable booked = {};
        EXPECT_EQ(BookLoss(booked, values, At(c.path), c.amount, c.spiked, c.sunk, c.hex_holder),
                  c.casualties);
        int32_t side = At(c.path)->Side();
        for (int kind = 0; kind < kLossKindCount; ++kind)
            EXPECT_EQ(booked[kind][side], kind == c.kind ? c.amount : 0) << "kind " << kind;
    }
}

TEST_F(PointsTest, SunkGunboatRaisesTheGunboatValue)
{
    // A side-1 gunboat. A sunk loss of 2 books 2 guns and 1 gunboat, and raises side 1's gunboat
    // point value from 0 to 30, which CountLossPoints then reports.
    Gunboat boats(1, 3, nullptr, false);
    EXPECT_FALSE(BookLoss(losses, values, &boats, 2, false, true, 1)) << "no casualties for gunboats";
    EXPECT_EQ(losses[kLossGuns][1], 2);
    EXPECT_EQ(losses[kLossGunboats][1], 1);
    EXPECT_EQ(values[kPointsGunboats][1], 30);
    LossPointsReport report = CountLossPoints(losses, values, no_abandoned, no_fallen, false, 0, 0);
    EXPECT_EQ(report.gunboat_points[1], 30);
    EXPECT_EQ(report.gunboats_sunk[1], 1);
}

TEST_F(PointsTest, ExitPointsByKind)
{
    // Exit points follow the loss rules: infantry and cavalry divide by 25, guns count in full and
    // half when spiked (30 x 3 / 2 = 45), supply divides by 10, and leaders are worth nothing.
    EXPECT_EQ(ExitPoints(Make("1.2.1.2", 60), values), 24); // 10 x 60 / 25
    EXPECT_EQ(ExitPoints(Make("3.1.2", 30), values), 24);   // 20 x 30 / 25
    EXPECT_EQ(ExitPoints(Make("1.2.1.3", 4), values), 120); // 30 x 4
    EXPECT_EQ(ExitPoints(Make("1.2.1.3", 3, kSpiked), values), 45);
    EXPECT_EQ(ExitPoints(Make("2", 30), values), 15); // 5 x 30 / 10
    EXPECT_EQ(ExitPoints(Make("1.1", 3), values), 0);
}

TEST_F(PointsTest, AbandonedGunsCountOnlyWithoutACrewedUnit)
{
    List<Counter> stack;
    stack.Add(Make("1.2.1.3", 5, kSpiked));
    EXPECT_EQ(AbandonedGunPoints(stack, 0, values), 75);
    // Setting kUncrewed also replaces kSpiked, because the flags are assigned, not combined.
    stack.Head()->data.flags = kUncrewed;
    EXPECT_EQ(AbandonedGunPoints(stack, 0, values), 150);
    EXPECT_EQ(AbandonedGunPoints(stack, 1, values), 0);
    stack.Add(Make("3.1.2", 100)); // an enemy unit does not save them
    stack.Add(Make("1.1", 3));     // nor does a leader
    EXPECT_EQ(AbandonedGunPoints(stack, 0, values), 150);
    stack.Add(Make("1.2.1.2", 100));
    EXPECT_EQ(AbandonedGunPoints(stack, 0, values), 0);
}

TEST_F(PointsTest, LeaderPoints)
{
    // An army commander of quality 3 and rating 2 with victory levels 0 and 300.
    OB army_ob;
    // An army built by hand so that the general is its first child, the case that is not halved.
    auto* army = new CompoundItem(0, kArmy, nullptr, false);
    auto* general = new Leader(0, army, false);
    general->Set(2, 3);
    army->AddChild(general);
    army->AddChild(new Leader(0, army, false));
    army_ob.AddItem(army);
    Fallen killed(Counter(general), HexCoor(2, 3), kLeaderKilled, false);
    // Killed gives 40 x 0.75 = 30 and captured gives the full 40.
    EXPECT_EQ(LeaderPoints(killed, 0, 300), 30) << "(300 / 15 + 20) x 1 x 0.75";
    Fallen captured = killed;
    captured.kind = kLeaderCaptured;
    EXPECT_EQ(LeaderPoints(captured, 0, 300), 40);

    // The second leader is not the first child: halved; a replacement has rating 1,
    // quality 1 and is halved.
    Leader* second = static_cast<Leader*>(army->Children().GetAt(2)->data);
    second->Set(2, 3);
    EXPECT_EQ(LeaderPoints(Fallen(Counter(second), HexCoor(2, 3), kLeaderCaptured, false), 0, 300), 20);
    Counter replacement(general);
    replacement.SetFlags(kReplacement);
    EXPECT_EQ(LeaderPoints(Fallen(replacement, HexCoor(2, 3), kLeaderCaptured, false), 0, 300), 14);

    // A brigade leader worth less than one point still counts 1.
    EXPECT_EQ(LeaderPoints(Fallen(Counter(At("1.2.1.1")), HexCoor(1, 1), kLeaderWounded, false), 0, 0), 1);

    // Counted only under the leader-casualty rule and only for losses on the map.
    List<Fallen> fallen;
    fallen.Add(killed);
    // An off-map hex such as (-1, -2) is not counted, so only the first loss shows in the casualty
    // count and the points.
    fallen.Add(Fallen(Counter(general), HexCoor(-1, -2), kLeaderKilled, false));
    LossPointsReport report = CountLossPoints(losses, values, no_abandoned, fallen, true, 0, 300);
    EXPECT_EQ(report.leader_casualties[0], 1);
    EXPECT_EQ(report.leader_points[0], 30);
    report = CountLossPoints(losses, values, no_abandoned, fallen, false, 0, 300);
    EXPECT_EQ(report.leader_points[0], 0);
}
