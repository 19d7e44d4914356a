// The computer playing a side in the window: the step machine driven by timer 1
// or the A/I action window against the same machine headless, byte for byte;
// the pause, Escape, a close and a hand-over wherever the machine stands; the
// speeds; the mode commands and their dialogs; the order dialog.
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "../rules/HeadlessGame.h"
#include "ai/AIStep.h"
#include "foundation/ReadError.h"
#include "model/Item.h"
#include "model/Misc.h"
#include "multiplayer/ModemHooks.h"
#include "shell/AIAction.h"
#include "shell/AIDialogs.h"
#include "shell/AIMenu.h"
#include "shell/OrderDialog.h"
#include "shell/PhaseMenu.h"
#include "shell/Settings.h"
#include "shell/WaitService.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
std::string Written(const Control& engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

void Seed(uint32_t seed)
{
    const HeadlessSeeds seeds = SeedsFrom(seed);
    SetRandomSeed(seeds.rules);
    SetRandomSeed(seeds.weather, true);
    SetClockSeedForTesting(seeds.clock);
    SetDeviceSeedForTesting(seeds.device);
}

// Events handled until the machine stands still; the rounds it took, or -1 at
// the bound.
int Settle(AIMenu& window, int bound = 50000)
{
    for (int round = 0; round < bound; ++round) {
        if (!window.IsArmed() && !window.InStep())
            return round;
        if (window.ActionWindow() != nullptr && window.ActionWindow()->HoldsStep() &&
            !window.ActionWindow()->IsRunning())
            window.ActionWindow()->OnStep();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return -1;
}

// Who plays the side to move after the hand-over.
enum class Hand { Automatic, AutomaticFOW, Commander };

// The same hand-over headless: the phase of the side to move played to its end
// and the next phase begun.
std::string HeadlessPhase(const std::string& battle, uint32_t seed, Hand hand,
                          const std::vector<std::string>& leaders = {})
{
    Control engine;
    std::istringstream in(battle);
    ClearReadError();
    EXPECT_TRUE(engine.Read(in, false));
    engine.SetPathTimeLimit(0);
    Seed(seed);
    const int side = engine.SideToMove();
    AIStep step(engine);
    switch (hand) {
    case Hand::Automatic:
        engine.SetFull(side, false);
        break;
    case Hand::AutomaticFOW:
        engine.SetFullFOW(side);
        break;
    case Hand::Commander: {
        List<Item*> chosen;
        for (const std::string& name : leaders) {
            List<Item*> found;
            engine.Ob().FindByName(name.c_str(), found);
            for (Item* item : found)
                if (item->Type() == kLeaderItem && item->Side() == side)
                    chosen.Add(item);
        }
        engine.SetSemi(side, chosen);
        break;
    }
    }
    // As the window does: phases are played while the side to move is under
    // the computer.
    for (int phases = 0; phases < 100 && engine.AIMode(engine.SideToMove()) != AI::kManual; ++phases) {
        step.ResumeAI();
        int steps = 0;
        while (step.AICallback() == AIStep::Tick::Stepped && ++steps < 100000) {
        }
        TextString report;
        if (!step.AdvanceNext(report))
            break;
    }
    return Written(engine);
}

class AIPlayWindow : public GameRunFixture
{
  protected:
    void SetUp() override
    {
        GameRunFixture::SetUp();
        m_delays[0] = Global_Delay;
        m_delays[1] = Global_IsAI;
        m_delays[2] = Global_Delay_In_Replay;
    }
    void TearDown() override
    {
        Global_Delay = m_delays[0];
        Global_IsAI = m_delays[1];
        Global_Delay_In_Replay = m_delays[2];
        _in_pause = false;
        WaitService::Instance().SetClock({});
        WaitService::Instance().Uncut();
        GameRunFixture::TearDown();
    }
    // Both sides played by hand, no question, no automatic save, top speed,
    // paths searched to the end.
    static void Plain(MainWindow& window, bool onmap)
    {
        GameEngine& engine = window.Engine();
        for (int side = 0; side < 2; ++side) {
            engine.SetManual(side);
            engine.SetFOW(side, false);
            _isai[side] = false;
        }
        engine.SetPathTimeLimit(0);
        OptionRegistry::SetValue("ask", 0);
        OptionRegistry::SetValue("save", 0);
        OptionRegistry::SetValue("sound", 0);
        OptionRegistry::SetValue("onmap", onmap ? 1 : 0);
        Global_Delay = Global_IsAI = 0;
        window.SetContinuous(true);
    }
    static int ModeCommand(int side, Hand hand)
    {
        const int base = side == 0 ? AIMenu::ID_AI_UNION_MANUAL : AIMenu::ID_AI_CONF_MANUAL;
        return base + (hand == Hand::Automatic ? 2 : hand == Hand::AutomaticFOW ? 3 : 1);
    }

    uint32_t m_delays[3] = {};
};
} // namespace

TEST(ActionSpeeds, Arithmetic)
{
    const struct {
        uint32_t delay, up, slow;
    } cases[] = {
        {0, 0, 1024}, {1, 0, 1}, {768, 576, 1024}, {1024, 768, 1365}, {1365, 1023, 1820}, {16383, 12287, 21844},
        {16384, 12288, 16384}, {4294967295u, 3221225471u, 4294967295u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AIMenu::SpeedUp(c.delay), c.up) << c.delay;
        EXPECT_EQ(AIMenu::SlowDown(c.delay), c.slow) << c.delay;
    }
}

TEST(TestRun, SeedsAsTheSelfPlay)
{
    for (uint32_t seed : {0u, 1u, 77u, 4000000000u}) {
        SeedTestRun(seed);
        const double a = RandomFraction(), b = RandomFraction(true);
        Seed(seed);
        EXPECT_EQ(a, RandomFraction());
        EXPECT_EQ(b, RandomFraction(true));
    }
    SetClockSeedForTesting(std::nullopt);
    SetDeviceSeedForTesting(std::nullopt);
}

TEST_F(AIPlayWindow, APhaseInTheWindowWritesWhatHeadlessPlayWrites)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  const struct {
                      const char* name;
                      Hand hand;
                      bool onmap;
                  } cases[] = {
                      {"automatic, results on the map", Hand::Automatic, true},
                      {"automatic, the action window", Hand::Automatic, false},
                      {"automatic with fog of war", Hand::AutomaticFOW, true},
                  };
                  uint32_t seed = 5;
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      Plain(window, c.onmap);
                      const int side = engine.SideToMove();
                      const std::string battle = Written(engine);
                      ++seed;
                      const std::string expected = HeadlessPhase(battle, seed, c.hand);
                      Seed(seed);
                      window.OnCommand(ModeCommand(side, c.hand));
                      ASSERT_GE(Settle(window), 0) << "the machine never stood still";
                      EXPECT_GT(window.StepsTaken(), 0);
                      EXPECT_NE(engine.SideToMove(), side);
                      EXPECT_EQ(Written(engine), expected);
                  }
              }),
              0);
}
