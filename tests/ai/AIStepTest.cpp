// The step machine's kinds: the kind each phase starts with in phase and turn
// play, the order of kinds in a turn not played by phases, and the manual fire
// pass that the phase start leaves alone.

#include "../model/BattleTestSupport.h"
#include "AIBoard.h"

#include "ai/AIStep.h"
#include "ai/Control.h"

namespace
{

// Logs go to a temporary folder.
class AIStepTest : public BattleTest
{
};

struct KindCase {
    int32_t rules;
    int phase;
    int kind;
};

TEST_F(AIStepTest, EachPhaseStartsWithItsKind)
{
    const KindCase cases[] = {
        {kRuleManualDefensiveFire, MovementPhase, AIStep::kMove},
        {kRuleManualDefensiveFire, 1, AIStep::kFire},
        {kRuleManualDefensiveFire, 2, AIStep::kFire},
        {kRuleManualDefensiveFire, MeleePhase, AIStep::kMelee},
        {kRuleManualDefensiveFire | kRuleOptionalMeleeResolution, MeleePhase, AIStep::kMelee},
        {kRuleOptionalMeleeResolution, MeleePhase, AIStep::kMelee},
        {kRuleOptionalMeleeResolution, MovementPhase, AIStep::kFireBeforeMove},
        {0, MeleePhase, AIStep::kFireBeforeMove},
        {0, MovementPhase, AIStep::kFireBeforeMove},
    };
    for (const KindCase& c : cases) {
        Control engine;
        AIStep step(engine);
        engine.SetOptions(c.rules);
        engine.SetPhase(c.phase);
        step.SetAIPhase();
        EXPECT_EQ(step.KindNow(), c.kind) << "rules " << c.rules << ", phase " << c.phase;
    }
}

TEST_F(AIStepTest, ATurnRunsFireBeforeMovementMovementFireAndMelee)
{
    Control engine;
    AIStep step(engine);
    engine.SetOptions(0);
    engine.SetPhase(MovementPhase);
    step.SetAIPhase();
    std::vector<int> kinds{step.KindNow()};
    while (step.NextActionKind())
        kinds.push_back(step.KindNow());
    EXPECT_EQ(kinds, (std::vector<int>{AIStep::kFireBeforeMove, AIStep::kMove, AIStep::kFire, AIStep::kMelee}));

    engine.SetOptions(kRuleManualDefensiveFire);
    step.SetAIPhase();
    EXPECT_FALSE(step.NextActionKind());
    EXPECT_EQ(step.KindNow(), AIStep::kMove);
}

TEST_F(AIStepTest, TheManualFirePassKeepsItsKindAndEndsWithoutEndingThePhase)
{
    Control engine;
    AIStep step(engine);
    engine.SetOptions(kRuleManualDefensiveFire);
    engine.SetPhase(MeleePhase);
    step.ActivateAI(); // manual side: kind 3, and with nothing on the map nothing to fire
    EXPECT_EQ(step.KindNow(), AIStep::kManualFire);
    step.SetAIPhase();
    EXPECT_EQ(step.KindNow(), AIStep::kManualFire);
    EXPECT_EQ(step.SubStepNow(), AIStep::kNoneLeft);
    EXPECT_EQ(step.AICallback(), AIStep::Tick::ManualPassDone);
    EXPECT_EQ(step.KindNow(), AIStep::kMove);
}

TEST_F(AIStepTest, TheCallbackIsTheStepMachinesWhileItLives)
{
    Control engine;
    {
        AIStep step(engine);
        EXPECT_NE(engine.FireReportCallback(), nullptr);
    }
    EXPECT_EQ(engine.FireReportCallback(), nullptr);
}

} // namespace

namespace
{
// A fire result and its ammunition report stay on lines of their own: the short
// on-map result has no line end, the full report has one.
// The marks a phase leaves on the map (the last fire's crosshair and line, a
// line-of-sight block) are gone when the next phase starts, by either way the
// phase ends: the window's phase end and the machine's own Next.
TEST_F(AIStepTest, ThePhaseEndForgetsTheMarksOfThePhase)
{
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next ? "AdvanceNext" : "ClearPhaseMarks");
        LayerBoard<Control> board;
        Control& e = board.E();
        AIStep step(e);
        e.fireFromHex = HexCoor(2, 3);
        e.fireAtHex = HexCoor(4, 5);
        e.SetBlockingHex(HexCoor(3, 4));
        TextString report;
        if (next)
            EXPECT_TRUE(step.AdvanceNext(report));
        else
            step.ClearPhaseMarks();
        EXPECT_TRUE(e.fireFromHex.IsNone());
        EXPECT_TRUE(e.fireAtHex.IsNone());
        EXPECT_TRUE(e.BlockingHex().IsNone());
    }
}

TEST(AIStepReport, TheAmmunitionReportStartsOnALineOfItsOwn)
{
    const struct {
        const char* result;
        const char* ammo;
        const char* joined;
    } cases[] = {
        {"13 Men", "1 firing unit with low ammunition\n", "13 Men\n1 firing unit with low ammunition\n"},
        {"Loss of 13 to target unit\n", "2 firing units out of ammunition\n",
         "Loss of 13 to target unit\n2 firing units out of ammunition\n"},
        {"No Effect", "", "No Effect"},
        {"", "Gunboat with loss of ammunition\n", "Gunboat with loss of ammunition\n"},
    };
    for (const auto& c : cases) {
        TextString report(c.result);
        AIStep::AppendLines(report, TextString(c.ammo));
        EXPECT_STREQ(report.Text(), c.joined) << c.result;
    }
}
} // namespace
