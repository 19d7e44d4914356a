// The computer playing a side in the window: the step machine driven by timer 1
// or the A/I action window against the same machine headless, byte for byte;
// the pause, Escape, a close and a hand-over wherever the machine stands; the
// speeds; the mode commands and their dialogs; the order dialog.
#include "../EventPoll.h"
#include "GameRunSupport.h"
#include "JumpDialogPlayer.h"
#include "LingeringBox.h"
#include "QtTestMain.h"
#include "SeededBattleSupport.h"

#include "../rules/HeadlessGame.h"
#include "ai/AIStep.h"
#include "foundation/ReadError.h"
#include "model/Item.h"
#include "model/Misc.h"
#include "multiplayer/ModemHooks.h"
#include "platform/Xc.h"
#include "panels/HexInfo.h"
#include "shell/AIAction.h"
#include "shell/AIDialogs.h"
#include "shell/AIMenu.h"
#include "shell/OrderDialog.h"
#include "shell/PhaseMenu.h"
#include "shell/Settings.h"
#include "shell/WaitService.h"
#include "view/Canvas.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace
{

// How long the computer may take to stand still: it ends only a wait for a step
// that never comes, however slow the machine (a phase under a sanitizer is slow).
constexpr std::chrono::seconds kStillBound{120};

// Events handled until the machine stands still, a step the action window holds
// taken as the player would; 0 once it stood still, -1 when it did not within the
// bound. Its next step may be a timer away (the look-again of a held step), so
// the wait is for the machine, never for a count of rounds.
int Settle(AIMenu& window)
{
    const bool still = PumpEventsUntil(
        [&] {
            if (!window.IsArmed() && !window.InStep())
                return true;
            if (window.ActionWindow() != nullptr && window.ActionWindow()->HoldsStep() &&
                !window.ActionWindow()->IsRunning())
                window.ActionWindow()->OnStep();
            return false;
        },
        kStillBound);
    return still ? 0 : -1;
}

// Who plays the side to move after the hand-over.
enum class Hand { Automatic, AutomaticFOW, Commander };

// The battle read headless, its paths searched to the end, the generators seeded.
void ReadSeeded(Control& engine, const std::string& battle, uint32_t seed)
{
    std::istringstream in(battle);
    ClearReadError();
    EXPECT_TRUE(engine.Read(in, false));
    engine.SetPathTimeLimit(0);
    Seed(seed);
}

// The same hand-over headless: the phase of the side to move played to its end
// and the next phase begun.
std::string HeadlessPhase(const std::string& battle, uint32_t seed, Hand hand,
                          const std::vector<std::string>& leaders = {})
{
    Control engine;
    ReadSeeded(engine, battle, seed);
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

// Counts the events of one type its watched objects receive.
struct EventCounter : QObject {
    QEvent::Type type;
    int count = 0;
    explicit EventCounter(QEvent::Type t) : type(t) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type)
            ++count;
        return false;
    }
};

// The computer's moves as the window tells them: a move whose first and last hex
// the opponent may not see is told whole, but nothing is redrawn for it.
struct MoveWatch : ModemHooks {
    AIMenu* window = nullptr;
    std::vector<HexCoor> move;
    int step = -1;
    bool told_since = false;
    int hidden = 0;
    int hidden_redraws = 0;
    std::string seen; // each counted redraw: its area and the move's hexes
    void ModemMove(HexCoor from, HexCoor to) override
    {
        if (from == to || step != window->StepsTaken()) {
            Close();
            move.clear();
            step = window->StepsTaken();
            told_since = false;
        }
        move.push_back(to);
    }
    void ModemObjective(HexCoor) override {}
    void ModemFire(int, HexCoor, Direction, HexCoor) override { told_since = true; }
    void ModemMelee(HexCoor) override { told_since = true; }
    void ModemMine(HexCoor) override { told_since = true; }
    void ModemHex(HexCoor) override { told_since = true; }
    void ModemHexes(const List<HexCoor>&) override { told_since = true; }
    void ModemHexRedraw(HexCoor) override { told_since = true; }
    void ModemHexReport(const char*, HexCoor) override { told_since = true; }
    bool Hidden() const
    {
        const GameEngine& e = window->Engine();
        return !move.empty() && !e.IsVisible(move.front().column, move.front().row) &&
               !e.IsVisible(move.back().column, move.back().row);
    }
    // A redraw of the view: counted when it belongs to a hidden move.
    void Redrawn(const QRect& area)
    {
        if (!move.empty() && !told_since && step == window->StepsTaken() && Hidden()) {
            ++hidden_redraws;
            seen += "redraw of " + std::to_string(area.x()) + "," + std::to_string(area.y()) + " " +
                    std::to_string(area.width()) + "x" + std::to_string(area.height()) + " in a move through";
            const MapDraw& view = window->View();
            for (const HexCoor& hex : move)
                seen += " " + std::to_string(hex.column) + "," + std::to_string(hex.row) + " (centre " +
                        std::to_string(view.HexX(hex.column, hex.row)) + "," +
                        std::to_string(view.HexY(hex.column, hex.row)) + ")";
            seen += "; the current hex " + std::to_string(view.CurrentHex().column) + "," +
                    std::to_string(view.CurrentHex().row) + "\n";
        }
    }
    void Close()
    {
        if (Hidden())
            ++hidden;
    }
};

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
        // The current hex's blink redraws it on a timer, whatever the computer does.
        if (window.View().Blinking())
            window.View().ToggleBlink();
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
                  const int32_t shipped = engine.Rules() & ~(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution);
                  const int32_t phases = shipped | kRuleManualDefensiveFire;
                  const int32_t melee = shipped | kRuleOptionalMeleeResolution;
                  const struct {
                      const char* name;
                      Hand hand;
                      bool onmap;
                      int32_t rules;
                  } cases[] = {
                      {"automatic, results on the map", Hand::Automatic, true, shipped},
                      {"automatic, the action window", Hand::Automatic, false, shipped},
                      {"automatic with fog of war", Hand::AutomaticFOW, true, shipped},
                      {"phase play, results on the map", Hand::Automatic, true, phases},
                      {"phase play, the action window", Hand::Automatic, false, phases},
                      {"turn play with the melee phase", Hand::Automatic, true, melee},
                      {"turn play with the melee phase, the action window", Hand::Automatic, false, melee},
                  };
                  uint32_t seed = 5;
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      Plain(window, c.onmap);
                      engine.SetOptions(c.rules);
                      const int side = engine.SideToMove();
                      const std::string battle = Written(engine);
                      ++seed;
                      const std::string expected = HeadlessPhase(battle, seed, c.hand);
                      Seed(seed);
                      MoveWatch moves;
                      moves.window = &window;
                      window.SetHooks(&moves);
                      window.View().SetRedrawObserver([&moves](const QRect& area) { moves.Redrawn(area); });
                      window.OnCommand(ModeCommand(side, c.hand));
                      ASSERT_GE(Settle(window), 0) << "the machine never stood still";
                      moves.Close();
                      window.View().SetRedrawObserver({});
                      window.SetHooks(nullptr);
                      if (c.hand == Hand::AutomaticFOW) {
                          EXPECT_GT(moves.hidden, 0) << "no hidden move was made";
                      }
                      EXPECT_EQ(moves.hidden_redraws, 0) << moves.seen;
                      EXPECT_GT(window.StepsTaken(), 0);
                      EXPECT_NE(engine.SideToMove(), side);
                      EXPECT_EQ(Written(engine), expected);
                  }
              }),
              0);
}

namespace
{
// Calls `act` once, at the first move the window tells the other players of:
// a place inside a step.
struct InsideAStep : ModemHooks {
    std::function<void()> act;
    int moves = 0;
    void ModemMove(HexCoor, HexCoor) override
    {
        if (++moves == 1 && act)
            act();
    }
};

// Events handled for a while without waiting for the machine: long enough for
// the step timer and a held step's look-again to come a few times, so that a step
// that should not be taken would have been.
void Spin()
{
    PumpEventsFor(std::chrono::milliseconds(3 * XcNestedRun::kRecheckMs));
}

// Events handled until the machine stands still, every proposed order accepted
// as it stands; the orders accepted. Still means nothing armed, in a step or
// proposed over fifty looks in a row, the events due run between them.
int SettleAccepting(AIMenu& window)
{
    int proposals = 0;
    int still = 0;
    const bool stood = PumpEventsUntil(
        [&] {
            if (window.Orders()->IsPending()) {
                ++proposals;
                // A right click on the map reaches the pending order.
                EXPECT_TRUE(window.OrderWaitsForPick());
                window.Orders()->OnOK();
            }
            still = window.IsArmed() || window.InStep() || window.Orders()->IsPending() ? 0 : still + 1;
            return still >= 50;
        },
        kStillBound);
    EXPECT_TRUE(stood) << "the machine never stood still";
    return proposals;
}

// The first leader of the side, by name, that commands an organisation of its own
// on the map.
std::string SomeLeader(GameEngine& engine, int side)
{
    for (const LeaderRow& row : LeaderRows(engine, side))
        if (!row.counter.HasFlags(LeaderDialog::kGreyed) && row.counter.HasFlags(LeaderDialog::kHighCommand))
            return row.counter.item->Name().Text();
    return {};
}

// The leader dialog's next run chooses the leader of that name.
void ChooseLeader(const std::string& leader)
{
    TestPrompts().ScriptDialog("LeaderDialog", [leader](QDialog& dialog) {
        auto& leaders = static_cast<LeaderDialog&>(dialog);
        for (int row = 0; row < static_cast<int>(leaders.Rows().size()); ++row)
            if (leaders.Rows()[row].counter.item->Name().Text() == leader) {
                leaders.ListBox().item(row)->setSelected(true);
                break;
            }
        return int(QDialog::Accepted);
    });
}
} // namespace

// Escape on the leader choice cancels it: the side stays Manual, even with a
// leader chosen, and no step is taken; OK hands the side to Commander Control.
TEST_F(AIPlayWindow, TheComputersSightTestsMarkNoLineOfSightBlock)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  MapView& view = window.View();
                  for (const bool onmap : {true, false}) {
                      SCOPED_TRACE(onmap ? "results on the map" : "the action window");
                      Plain(window, onmap);
                      // A hex drawn while the engine names it as blocking gets the mark.
                      int marked = 0;
                      view.SetRedrawObserver([&](const QRect& r) {
                          const HexCoor b = engine.BlockingHex();
                          if (engine.OnMap(b.column, b.row) &&
                              r.contains(view.HexX(b.column, b.row), view.HexY(b.column, b.row)))
                              ++marked;
                      });
                      const int side = engine.SideToMove();
                      Seed(11);
                      window.OnCommand(ModeCommand(side, Hand::Automatic));
                      ASSERT_GE(Settle(window), 0) << "the machine never stood still";
                      view.SetRedrawObserver({});
                      EXPECT_GT(window.StepsTaken(), 0);
                      EXPECT_NE(engine.SideToMove(), side);
                      EXPECT_EQ(marked, 0);
                  }
              }),
              0);
}

TEST_F(AIPlayWindow, EscapeOnTheLeaderChoiceKeepsTheSideManual)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  const int side = engine.SideToMove();
                  const std::string leader = SomeLeader(engine, side);
                  ASSERT_FALSE(leader.empty());
                  const Where before{engine.Turn(), side, engine.CurrentPhase()};
                  TestPrompts().ScriptDialog("LeaderDialog", [leader](QDialog& dialog) {
                      auto& leaders = static_cast<LeaderDialog&>(dialog);
                      for (int row = 0; row < static_cast<int>(leaders.Rows().size()); ++row)
                          if (leaders.Rows()[row].counter.item->Name().Text() == leader)
                              leaders.ListBox().item(row)->setSelected(true);
                      QTest::keyClick(&dialog, Qt::Key_Escape);
                      return dialog.result();
                  });
                  window.OnCommand(ModeCommand(side, Hand::Commander));
                  EXPECT_EQ(engine.AIMode(side), AI::kManual);
                  EXPECT_FALSE(_isai[side]);
                  EXPECT_FALSE(window.IsArmed());
                  Spin();
                  EXPECT_TRUE((Where{engine.Turn(), engine.SideToMove(), engine.CurrentPhase()} == before));
                  ChooseLeader(leader);
                  window.OnCommand(ModeCommand(side, Hand::Commander));
                  EXPECT_EQ(engine.AIMode(side), AI::kCommanderControl);
                  window.OnCommand(side == 0 ? AIMenu::ID_AI_UNION_MANUAL : AIMenu::ID_AI_CONF_MANUAL);
                  QTest::keyClick(&window, Qt::Key_Escape);
              }),
              0);
}

// The pause holds the machine wherever it stands; continuing goes on from there
// and the phase ends as it ends without a pause. It never restarts a machine
// that was stopped. An order accepted while paused starts the steps at the
// unpause. On a side played by hand the side's delay waits out the pause, the
// window served, until a key press ends both; the key goes no further.
TEST_F(AIPlayWindow, PauseHoldsTheMachineWhereverItStands)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  enum Where { Armed, MidStep, PhaseStart, AfterEscape, OrderWaiting, ManualDelay };
                  const struct {
                      const char* name;
                      Where where;
                  } cases[] = {
                      {"the timer armed", Armed},
                      {"mid-step", MidStep},
                      {"at a phase start", PhaseStart},
                      {"after Escape", AfterEscape},
                      {"an order waiting, accepted while paused", OrderWaiting},
                      {"a side played by hand, during its delay", ManualDelay},
                  };
                  uint32_t seed = 40;
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      Plain(window, true);
                      const int side = engine.SideToMove();
                      if (c.where == ManualDelay) {
                          window.OnCommand(AIMenu::ID_PAUSE);
                          ASSERT_TRUE(_in_pause);
                          bool served = false;
                          EventCounter keys(QEvent::KeyPress);
                          window.installEventFilter(&keys);
                          QTimer::singleShot(0, &window, [&] { served = true; });
                          QTimer::singleShot(600, &window, [&] {
                              EXPECT_TRUE(_in_pause) << "the delay ended before the key";
                              QTest::keyClick(&window, Qt::Key_Escape);
                          });
                          SetDelay(side, 0);
                          EXPECT_EQ(Delay(side), 0u);
                          window.removeEventFilter(&keys);
                          EXPECT_TRUE(served);
                          EXPECT_FALSE(_in_pause);
                          EXPECT_EQ(keys.count, 0);
                          continue;
                      }
                      const Hand hand = c.where == OrderWaiting ? Hand::Commander : Hand::Automatic;
                      const std::string leader = SomeLeader(engine, side);
                      const std::string battle = Written(engine);
                      ++seed;
                      const std::string expected = HeadlessPhase(battle, seed, hand, {leader});
                      Seed(seed);
                      InsideAStep inside;
                      window.SetHooks(&inside);
                      if (c.where == PhaseStart)
                          window.OnCommand(AIMenu::ID_PAUSE);
                      if (c.where == MidStep)
                          inside.act = [&] {
                              EXPECT_TRUE(window.InStep());
                              window.OnCommand(AIMenu::ID_PAUSE);
                          };
                      if (hand == Hand::Commander)
                          ChooseLeader(leader);
                      window.OnCommand(ModeCommand(side, hand));
                      if (c.where == Armed || c.where == AfterEscape) {
                          EXPECT_TRUE(window.IsStepTimerActive());
                          if (c.where == AfterEscape) {
                              QTest::keyClick(&window, Qt::Key_Escape);
                              EXPECT_FALSE(window.IsArmed());
                          }
                          window.OnCommand(AIMenu::ID_PAUSE);
                      }
                      if (c.where == OrderWaiting) {
                          PumpEventsUntil(
                              [&] {
                                  return window.Orders()->IsPending() ||
                                         (!window.IsArmed() && !window.InStep());
                              },
                              kStillBound);
                          ASSERT_TRUE(window.Orders()->IsPending());
                          window.OnCommand(AIMenu::ID_PAUSE);
                      }
                      if (c.where == MidStep)
                          PumpEventsUntil([&] { return _in_pause; }, kStillBound);
                      EXPECT_TRUE(_in_pause);
                      const int before = window.StepsTaken();
                      Spin();
                      if (c.where == OrderWaiting) {
                          // Accepted while paused: nothing runs until the unpause.
                          window.SetStatusLine("");
                          window.Orders()->OnOK();
                          EXPECT_FALSE(window.Orders()->IsPending());
                          EXPECT_EQ(window.StatusLine().toStdString(), "");
                          Spin();
                      }
                      EXPECT_FALSE(window.IsStepTimerActive());
                      EXPECT_EQ(window.StepsTaken(), before);
                      const std::string held = Written(engine);
                      window.OnCommand(AIMenu::ID_PAUSE);
                      EXPECT_FALSE(_in_pause);
                      if (c.where == AfterEscape) {
                          Spin();
                          EXPECT_FALSE(window.IsArmed());
                          EXPECT_EQ(Written(engine), held);
                          EXPECT_EQ(engine.SideToMove(), side);
                      } else {
                          if (c.where == OrderWaiting) {
                              EXPECT_TRUE(window.IsArmed() || window.Orders()->IsPending() ||
                                          window.StepsTaken() > before)
                                  << "the accepted order did not start the steps";
                              SettleAccepting(window);
                          } else {
                              ASSERT_GE(Settle(window), 0);
                          }
                          EXPECT_EQ(Written(engine), expected);
                      }
                      window.SetHooks(nullptr);
                  }
              }),
              0);
}

// A battle opened while the game is paused is not paused: the pause of the battle
// before is over, the status line says nothing of it, and the computer goes on
// with the side it plays. A file the game refuses leaves the battle before as it
// was, paused.
TEST_F(AIPlayWindow, ABattleOpenedWhilePausedIsNotPaused)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  const std::filesystem::path saves = std::filesystem::current_path() / "Saves";
                  std::ofstream(saves / "damaged.btl") << "no battle\n";
                  window.OnCommand(ModeCommand(engine.SideToMove(), Hand::Automatic));
                  window.OnCommand(AIMenu::ID_PAUSE);
                  ASSERT_TRUE(_in_pause);
                  {
                      std::ofstream out(saves / "computer.btl");
                      engine.Write(out);
                  }
                  auto open = [&](const char* name) {
                      TestPrompts().QueueFileName(QString::fromStdString((saves / name).string()));
                      window.XCWindow::SetChanged(false);
                      window.OnFileOpen();
                  };
                  TestPrompts().ExpectBox(IDOK);
                  open("damaged.btl");
                  EXPECT_TRUE(_in_pause);
                  EXPECT_FALSE(window.IsStepTimerActive());
                  const int held = window.StepsTaken();
                  open("computer.btl");
                  EXPECT_FALSE(_in_pause);
                  EXPECT_EQ(window.StatusLine().toStdString().find("(Paused)"), std::string::npos)
                      << window.StatusLine().toStdString();
                  EXPECT_TRUE(PumpEventsUntil([&] { return window.StepsTaken() > held; }, kStillBound))
                      << "the computer did not go on";
                  EXPECT_EQ(window.StatusLine().toStdString().find("(Paused)"), std::string::npos)
                      << window.StatusLine().toStdString();
              }),
              0);
}

// Escape stops the machine at a tick boundary: no further step is taken for the
// side and the phase is not ended under the player. A hand-over to Manual stops
// nothing: the machine goes on until the Escape.
TEST_F(AIPlayWindow, EscapeStopsTheMachineAndManualStopsNothing)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  for (bool escape : {true, false}) {
                      SCOPED_TRACE(escape ? "Escape" : "Manual");
                      Plain(window, true);
                      const int side = engine.SideToMove();
                      const Where before{engine.Turn(), side, engine.CurrentPhase()};
                      InsideAStep inside;
                      window.SetHooks(&inside);
                      // Escape during a step is taken at the step's end.
                      if (escape)
                          inside.act = [&] { QTest::keyClick(&window, Qt::Key_Escape); };
                      window.OnCommand(ModeCommand(side, Hand::Automatic));
                      if (!escape) {
                          // Two ticks, then the side goes back to the player.
                          for (int i = 0; i < 2 && window.IsArmed(); ++i)
                              window.AICallback();
                          ASSERT_TRUE(window.IsArmed());
                          window.OnCommand(side == 0 ? AIMenu::ID_AI_UNION_MANUAL : AIMenu::ID_AI_CONF_MANUAL);
                          EXPECT_EQ(engine.AIMode(side), AI::kManual);
                          EXPECT_FALSE(_isai[side]);
                          EXPECT_TRUE(window.IsArmed());
                          QTest::keyClick(&window, Qt::Key_Escape);
                      }
                      EXPECT_FALSE(window.IsArmed());
                      const int steps = window.StepsTaken();
                      const std::string held = Written(engine);
                      Spin();
                      EXPECT_EQ(window.StepsTaken(), steps);
                      EXPECT_EQ(Written(engine), held);
                      EXPECT_TRUE((Where{engine.Turn(), engine.SideToMove(), engine.CurrentPhase()} == before));
                      EXPECT_TRUE(engine.firingHex.IsNone());
                      window.SetHooks(nullptr);
                  }
              }),
              0);
}

// A close asked during a step waits for its end, its waits cut short; a
// cancelled close lets the machine play on; between steps the close is taken at
// once, the timer killed and the dialogs gone. The battle written at the close
// reads back and plays on headless.
TEST_F(AIPlayWindow, CloseMidTurn)
{
    const struct {
        const char* name;
        bool in_step, cancel;
    } cases[] = {
        {"during a step, cancelled", true, true},
        {"during a step", true, false},
        {"between steps", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool cancel = c.cancel;
        std::string at_close;
        std::string expected;
        bool closed_in_step = false;
        EXPECT_EQ(Run({}, [&](MainWindow& window) {
                      GameEngine& engine = window.Engine();
                      Plain(window, true);
                      const int side = engine.SideToMove();
                      const std::string battle = Written(engine);
                      expected = HeadlessPhase(battle, 9, Hand::Automatic);
                      Seed(9);
                      window.XCWindow::SetChanged(true);
                      InsideAStep inside;
                      window.SetHooks(&inside);
                      if (c.in_step)
                          inside.act = [&] {
                              TestPrompts().ExpectBox(cancel ? IDCANCEL : IDNO);
                              window.close();
                              closed_in_step = window.isVisible();
                              EXPECT_TRUE(WaitService::Instance().IsCut());
                          };
                      window.OnCommand(ModeCommand(side, Hand::Automatic));
                      if (!c.in_step) {
                          for (int i = 0; i < 2 && window.IsArmed(); ++i)
                              window.AICallback();
                          ASSERT_TRUE(window.IsStepTimerActive());
                          ASSERT_FALSE(window.InStep());
                          TestPrompts().ExpectBox(IDNO);
                          window.close();
                          EXPECT_FALSE(window.IsStepTimerActive());
                          EXPECT_EQ(window.ActionWindow(), nullptr);
                          EXPECT_EQ(window.Orders(), nullptr);
                      }
                      at_close = Written(engine);
                      EXPECT_FALSE(WaitService::Instance().IsCut());
                      EXPECT_EQ(window.isVisible(), cancel);
                      if (cancel) {
                          ASSERT_GE(Settle(window), 0);
                          EXPECT_EQ(Written(engine), expected);
                      }
                      window.SetHooks(nullptr);
                  }),
                  0);
        EXPECT_EQ(closed_in_step, c.in_step) << "the close was taken inside the step";
        // The battle as it stood reads back and the computer plays on.
        Control engine;
        std::istringstream in(at_close);
        ClearReadError();
        ASSERT_TRUE(engine.Read(in, false));
        engine.SetPathTimeLimit(0);
        AIStep step(engine);
        step.ResumeAI();
        int steps = 0;
        while (step.AICallback() == AIStep::Tick::Stepped && ++steps < 100000) {
        }
        EXPECT_LT(steps, 100000);
    }
}

// While a chain of reaction fire waits a second per report (on a clock the test
// turns), the window paints and zooms; a drop on the map and Next are refused.
TEST_F(AIPlayWindow, AFireChainKeepsTheWindowServed)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  engine.SetOptions(engine.Rules() & ~kRuleManualDefensiveFire);
                  const std::string battle = Written(engine);
                  const ReactionFireAt found = FindReactionFire(battle);
                  const HexCoor hex = found.hex;
                  const uint32_t seed = found.seed;
                  ASSERT_FALSE(hex.IsNone()) << "no reaction fire found in the demo";
                  // The clock moves 100 ms each time it is read.
                  std::chrono::milliseconds now(0);
                  WaitService::Instance().SetClock([&now] { return now += std::chrono::milliseconds(100); });
                  SetDelay(engine.SideToMove(), 1024);
                  int zooms = 0;
                  EventCounter counter(QEvent::Paint);
                  window.installEventFilter(&counter);
                  for (QWidget* child : window.findChildren<QWidget*>())
                      child->installEventFilter(&counter);
                  const int zoom = window.View().Zoom();
                  std::string next_refusal;
                  // The units of the hex selected, to be dropped next door.
                  window.SetHex(hex.column, hex.row);
                  window.Panel().ToggleSelectAll();
                  HexCoor next;
                  for (Direction d = Direction::Up; d.IsValid() && next.IsNone(); d.Next()) {
                      HexCoor n;
                      if (engine.Adjacent(d, hex.column, hex.row, n) && engine.Stack(n.column, n.row).IsEmpty())
                          next = n;
                  }
                  ASSERT_FALSE(next.IsNone());
                  QTimer::singleShot(0, &window, [&] {
                      EXPECT_TRUE(window.InStep());
                      window.update();
                      zooms += window.TriggerCommand(zoom == 1 ? ID_VIEW_ZOOM_2D_100 : ID_VIEW_ZOOM_2D_50);
                      window.SetStatusLine("");
                      EXPECT_FALSE(window.TriggerCommand(PhaseMenu::kNextPhase));
                      next_refusal = window.StatusLine().toStdString();
                      window.Drop(next);
                  });
                  Seed(seed);
                  EXPECT_TRUE(window.CheckReactionFire(hex, false));
                  EXPECT_EQ(zooms, 1);
                  EXPECT_NE(window.View().Zoom(), zoom);
                  EXPECT_GT(counter.count, 0);
                  EXPECT_EQ(next_refusal, AIMenu::kStepRefusal);
                  EXPECT_EQ(window.StatusLine().toStdString(), AIMenu::kStepRefusal);
                  window.removeEventFilter(&counter);
                  for (QWidget* child : window.findChildren<QWidget*>())
                      child->removeEventFilter(&counter);
              }),
              0);
}

// Only Top Speed hides the A/I action window, and it takes the step the window
// held, as Step does; the other speed commands leave it as it is.
TEST_F(AIPlayWindow, TopSpeedTakesTheHeldStep)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, false);
                  const int side = engine.SideToMove();
                  Global_Delay = Global_IsAI = 1024;
                  window.OnCommand(ModeCommand(side, Hand::Automatic));
                  AIAction* action = window.ActionWindow();
                  ASSERT_NE(action, nullptr);
                  ASSERT_TRUE(action->HoldsStep());
                  EXPECT_TRUE(action->isVisible());
                  EXPECT_FALSE(window.isEnabled());
                  for (int id : {AIMenu::ID_SPEED_UP, AIMenu::ID_SPEED_SLOW, AIMenu::ID_SPEED_DEFAULT,
                                 AIMenu::ID_SPEED_AI_TOP, AIMenu::ID_SPEED_REPLAY_TOP, AIMenu::ID_SPEED_ALL_DEFAULT}) {
                      window.OnCommand(id);
                      EXPECT_TRUE(action->isVisible()) << id;
                  }
                  EXPECT_EQ(Global_IsAI, 1024u);
                  const int steps = window.StepsTaken();
                  window.OnCommand(AIMenu::ID_SPEED_TOP);
                  EXPECT_EQ(DelayNow(side), 0u);
                  EXPECT_EQ(window.StepsTaken(), steps + 1);
                  EXPECT_TRUE(window.isEnabled() || action->HoldsStep());
                  // The speeds are written to the settings as they change.
                  EXPECT_EQ(OptionRegistry::GetInt("delayisai"), 0);
                  window.OnCommand(AIMenu::ID_SPEED_AI_SLOW);
                  EXPECT_EQ(OptionRegistry::GetInt("delayisai"), 1024);
                  window.OnCommand(AIMenu::ID_SPEED_ALL_TOP);
                  window.StopAI();
                  EXPECT_FALSE(window.IsArmed());
                  EXPECT_TRUE(window.isEnabled());
              }),
              0);
}

// Activate A/I for a side played by hand makes one fire pass and stays in the phase.
TEST_F(AIPlayWindow, ActivateForAManualSideFiresOnceAndStays)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  engine.SetOptions(engine.Rules() | kRuleManualDefensiveFire);
                  // The first fire phase of the side to move.
                  while (engine.CurrentPhase() != 1)
                      window.OnCommand(PhaseMenu::kNextPhase);
                  const Where before{engine.Turn(), engine.SideToMove(), engine.CurrentPhase()};
                  window.OnCommand(AIMenu::ID_AI_ACTIVATE);
                  ASSERT_GE(Settle(window), 0);
                  EXPECT_TRUE((Where{engine.Turn(), engine.SideToMove(), engine.CurrentPhase()} == before));
                  EXPECT_EQ(window.Steps().KindNow(), AIStep::kMove);
                  EXPECT_EQ(engine.AIMode(engine.SideToMove()), AI::kManual);
                  // Refused while paused and in a special mode.
                  window.OnCommand(AIMenu::ID_PAUSE);
                  window.OnCommand(AIMenu::ID_AI_ACTIVATE);
                  EXPECT_EQ(window.StatusLine().toStdString(),
                            "No A/I changes while action is paused, to unpause click the '||' Toolbar button");
                  window.OnCommand(AIMenu::ID_PAUSE);
                  window.SetMode(5);
                  window.OnCommand(AIMenu::ID_AI_ACTIVATE);
                  EXPECT_EQ(window.StatusLine().toStdString(), "No A/I changes when special modes are being used");
                  window.SetMode(0);
              }),
              0);
}

// Who may hand which side over, the check marks, the advantage's two ends and the
// refusals of automatic defensive fire.
TEST_F(AIPlayWindow, ModesAdvantageAndDefensiveFire)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  const int other = 1 - engine.SideToMove();
                  auto check = [&](int id) {
                      CommandState state;
                      state.enabled = true;
                      window.OnUpdateCommand(id, state);
                      EXPECT_TRUE(state.enabled) << id;
                      return state.check;
                  };
                  // The side not to move: no steps start.
                  const int base = other == 0 ? AIMenu::ID_AI_UNION_MANUAL : AIMenu::ID_AI_CONF_MANUAL;
                  for (int mode : {2, 3, 0}) {
                      window.OnCommand(base + mode);
                      EXPECT_FALSE(window.IsArmed());
                      EXPECT_EQ(_isai[other], mode != 0);
                      for (int m = 0; m < 4; ++m)
                          EXPECT_EQ(check(base + m), m == mode ? 1 : 0) << mode << " " << m;
                  }
                  // In a special mode only the local side, and never with fog of war.
                  window.SetMode(5);
                  window.SetLocalSide(other);
                  const int own = base;
                  const int foreign = other == 0 ? AIMenu::ID_AI_CONF_MANUAL : AIMenu::ID_AI_UNION_MANUAL;
                  const struct {
                      int id;
                      bool allowed;
                  } permissions[] = {{own + 2, true}, {own, true}, {own + 3, false}, {foreign + 2, false},
                                     {foreign, false}};
                  for (const auto& p : permissions) {
                      window.SetStatusLine("");
                      window.OnCommand(p.id);
                      EXPECT_EQ(window.StatusLine().toStdString() == "No A/I changes when special modes are being used",
                                !p.allowed)
                          << p.id;
                  }
                  // The advantage in a special mode is refused after the dialog.
                  engine.SetAdvantage(0);
                  window.OnCommand(AIMenu::ID_AI_ADVANTAGE);
                  EXPECT_EQ(window.StatusLine().toStdString(), "Advantage value cannot be changed during Special modes");
                  window.SetMode(0);
                  for (const auto& [position, advantage] : {std::pair{0, 100}, std::pair{200, -100}, std::pair{90, 10}}) {
                      TestPrompts().ScriptDialog("AdvantageDialog", [position = position](QDialog& dialog) {
                          auto& slider = static_cast<AdvantageDialog&>(dialog).Slider();
                          EXPECT_EQ(slider.minimum(), 0);
                          EXPECT_EQ(slider.maximum(), 200);
                          slider.setValue(position);
                          return int(QDialog::Accepted);
                      });
                      window.OnCommand(AIMenu::ID_AI_ADVANTAGE);
                      EXPECT_EQ(engine.Advantage(), advantage);
                  }
                  // Cancel keeps it.
                  TestPrompts().ScriptDialog("AdvantageDialog", [](QDialog&) { return int(QDialog::Rejected); });
                  window.OnCommand(AIMenu::ID_AI_ADVANTAGE);
                  EXPECT_EQ(engine.Advantage(), 10);
                  // Automatic defensive fire.
                  engine.SetOptions((engine.Rules() | kRuleManualDefensiveFire) & ~0x400);
                  window.OnCommand(AIMenu::ID_AI_ADF);
                  EXPECT_EQ(window.StatusLine().toStdString(), "Auto Defensive Fire Optional Rule not set");
                  engine.SetOptions(engine.Rules() | 0x400);
                  window.SetMode(5);
                  window.SetLocalSide(other);
                  window.OnCommand(AIMenu::ID_AI_ADF);
                  EXPECT_EQ(window.StatusLine().toStdString(), "Cannot set Auto Defensive Fire while under Remote Control");
                  window.SetMode(0);
                  const int side = engine.SideToMove();
                  TestPrompts().ScriptDialog("ADFDialog", [](QDialog& dialog) {
                      auto& adf = static_cast<ADFDialog&>(dialog);
                      adf.Button(103).setChecked(true);
                      adf.Button(104).setChecked(true);
                      return int(QDialog::Accepted);
                  });
                  window.OnCommand(AIMenu::ID_AI_ADF);
                  EXPECT_EQ(engine.AutoFireLevel(side == 0 ? kAutoFireOther0 : kAutoFireOther1), 2);
                  EXPECT_EQ(engine.AutoFireLevel(side == 0 ? kAutoFireGuns0 : kAutoFireGuns1), 0);
              }),
              0);
}

// The leader rows: order-of-battle order, two blanks per organisation above the
// parent, the parent's name, the high-command flag, and greyed when the leader
// is neither on the map nor to arrive.
TEST_F(AIPlayWindow, LeaderRows)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  const std::vector<LeaderRow> rows = LeaderRows(engine, 0);
                  ASSERT_FALSE(rows.empty());
                  bool high = false, low = false;
                  for (const LeaderRow& row : rows) {
                      const Item* item = row.counter.item;
                      ASSERT_NE(item, nullptr);
                      EXPECT_EQ(item->Side(), 0);
                      int depth = 0;
                      if (item->Parent() != nullptr)
                          for (const Item* a = item->Parent()->Parent(); a != nullptr; a = a->Parent())
                              ++depth;
                      EXPECT_EQ(row.text.find_first_not_of(' '), static_cast<size_t>(2 * depth)) << row.text;
                      if (item->Parent() != nullptr) {
                          EXPECT_NE(row.text.find(std::string(", ") + item->Parent()->Name().Text()),
                                    std::string::npos);
                      }
                      const Item* command = row.counter.CommandOrganization();
                      const bool top = command != nullptr && command->Type() < kBrigade;
                      EXPECT_EQ(row.counter.HasFlags(LeaderDialog::kHighCommand), top) << row.text;
                      (top ? high : low) = true;
                  }
                  EXPECT_TRUE(high && low);
                  // A leader taken off the map is greyed.
                  const Item* gone = nullptr;
                  for (int c = 0; c < engine.Width() && !gone; ++c)
                      for (int r = 0; r < engine.Height() && !gone; ++r) {
                          List<Counter>& stack = engine.Stack(c, r);
                          for (auto* node = stack.Head(); node != nullptr; node = node->next)
                              if (node->data.item && node->data.item->Type() == kLeaderItem && node->data.item->Side() == 0) {
                                  gone = node->data.item;
                                  stack.Delete(node);
                                  break;
                              }
                      }
                  ASSERT_NE(gone, nullptr);
                  for (const LeaderRow& row : LeaderRows(engine, 0))
                      EXPECT_EQ(row.counter.HasFlags(LeaderDialog::kGreyed), row.counter.item == gone) << row.text;
                  // The list draws each leader's counter symbol, then the row's text 27
                  // pixels further right, grey for the leader taken off the map.
                  {
                      LeaderDialog dialog(&window, engine, 0, window.View().SymbolSheet50());
                      LeaderList& list = dialog.ListBox();
                      ASSERT_EQ(list.count(), static_cast<int>(dialog.Rows().size()));
                      const QRect r(0, 0, 300, IconList::kRowHeight);
                      for (int row = 0; row < list.count(); ++row) {
                          RecordingCanvas dc;
                          list.DrawRow(dc, row, r, false, false);
                          const std::vector<std::string>& lines = dc.Lines();
                          ASSERT_GE(lines.size(), 3u);
                          EXPECT_EQ(lines[0].rfind("cell 2DSymbols50 ", 0), 0u) << lines[0];
                          EXPECT_NE(lines[0].find("-> -5,0 32x32"), std::string::npos) << lines[0];
                          const std::string text = lines.back();
                          EXPECT_EQ(text.rfind("textbox 27,0 ", 0), 0u) << text;
                          const QColor grey = list.palette().color(QPalette::Disabled, QPalette::Text);
                          EXPECT_EQ(text.find(grey.name().toStdString()) != std::string::npos,
                                    dialog.Rows()[std::size_t(row)].counter.item == gone)
                              << text;
                      }
                  }
                  // The dialog hands the chosen leaders to Commander Control.
                  Plain(window, true);
                  TestPrompts().ScriptDialog("LeaderDialog", [](QDialog& dialog) {
                      auto& leaders = static_cast<LeaderDialog&>(dialog);
                      leaders.ListBox().item(0)->setSelected(true);
                      return int(QDialog::Rejected);
                  });
                  const int side = engine.SideToMove();
                  window.OnCommand(side == 0 ? AIMenu::ID_AI_UNION_SEMI : AIMenu::ID_AI_CONF_SEMI);
                  EXPECT_EQ(engine.AIMode(side), AI::kCommanderControl);
                  EXPECT_EQ(engine.Commanders(side).Length(), 1);
                  window.StopAI();
              }),
              0);
}

// Commander Control with every proposed order accepted as it stands plays the
// phase as headless play does with the same leaders.
TEST_F(AIPlayWindow, CommanderControlWithTheOrdersAccepted)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  const int side = engine.SideToMove();
                  const std::string leader = SomeLeader(engine, side);
                  ASSERT_FALSE(leader.empty());
                  const std::string battle = Written(engine);
                  const std::string expected = HeadlessPhase(battle, 21, Hand::Commander, {leader});
                  Seed(21);
                  ChooseLeader(leader);
                  window.OnCommand(ModeCommand(side, Hand::Commander));
                  EXPECT_GT(SettleAccepting(window), 0);
                  EXPECT_NE(engine.SideToMove(), side);
                  EXPECT_EQ(Written(engine), expected);
              }),
              0);
}

// The order dialog: the rows, a type change and an objective picked on the map
// apply to the selected order only; No Order ignores the map; OK hands back the
// changed orders, Cancel nothing.
TEST_F(AIPlayWindow, OrderDialogEdits)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  const int side = engine.SideToMove();
                  // Orders for three organisations of the side: the first as the
                  // proposal, the others as alternatives.
                  std::vector<Order> plan;
                  for (const LeaderRow& row : LeaderRows(engine, side))
                      if (Item* item = row.counter.item->Parent(); item != nullptr && plan.size() < 3) {
                          Order order;
                          order.organization = item;
                          order.type = plan.empty() ? kOrderDefend : kOrderNone + static_cast<int>(plan.size()) - 1;
                          order.objective = HexCoor(static_cast<int>(plan.size()) + 1, 2);
                          plan.push_back(order);
                      }
                  ASSERT_GE(plan.size(), 3u);
                  OrderDialog dialog(&window, engine);
                  int drawn = 0;
                  dialog.SetMapCallback([&] { ++drawn; });
                  Order accepted;
                  List<Order> accepted_alternatives;
                  int accepts = 0;
                  dialog.SetAcceptCallback([&](const Order& order, const List<Order>& alternatives) {
                      accepted = order;
                      accepted_alternatives = alternatives;
                      ++accepts;
                  });
                  // Without alternatives: one row.
                  dialog.ShowOrder(plan[0], List<Order>());
                  EXPECT_EQ(dialog.RowCount(), 1);
                  EXPECT_TRUE(dialog.IsPending());
                  EXPECT_EQ(dialog.CheckedType(), plan[0].type);
                  EXPECT_EQ(dialog.FieldText(OrderDialog::kObjective).toStdString(),
                            OrderDialog::HexText(plan[0].objective));
                  dialog.OnCancel();
                  EXPECT_FALSE(dialog.IsPending());
                  EXPECT_EQ(accepts, 0);
                  // With two alternatives: the second row changed, the proposal kept.
                  List<Order> alternatives;
                  alternatives.Add(plan[1]);
                  alternatives.Add(plan[2]);
                  dialog.ShowOrder(plan[0], alternatives);
                  EXPECT_EQ(dialog.RowCount(), 3);
                  dialog.SelectRow(2);
                  dialog.OnTypeButton(OrderDialog::ButtonOfType(kOrderNone));
                  const HexCoor before = dialog.CurrentOrder().objective;
                  drawn = 0;
                  dialog.SetOrderHex(3, 4);
                  EXPECT_EQ(dialog.CurrentOrder().objective, before) << "No Order ignores the map";
                  EXPECT_EQ(drawn, 0);
                  dialog.OnTypeButton(OrderDialog::ButtonOfType(kOrderAttack));
                  dialog.SetOrderHex(3, 4);
                  EXPECT_EQ(dialog.CurrentOrder().objective, HexCoor(3, 4));
                  EXPECT_EQ(dialog.FieldText(OrderDialog::kObjective), "(3, 4)");
                  EXPECT_GT(drawn, 0);
                  dialog.OnOK();
                  ASSERT_EQ(accepts, 1);
                  EXPECT_EQ(accepted.type, plan[0].type);
                  EXPECT_EQ(accepted.objective, plan[0].objective);
                  ASSERT_EQ(accepted_alternatives.Length(), 2);
                  EXPECT_EQ(accepted_alternatives.GetAt(1)->data.objective, plan[1].objective);
                  EXPECT_EQ(accepted_alternatives.GetAt(2)->data.type, kOrderAttack);
                  EXPECT_EQ(accepted_alternatives.GetAt(2)->data.objective, HexCoor(3, 4));
                  // An order without organisation: size 0 and health 0%.
                  dialog.ShowOrder(Order(), List<Order>());
                  EXPECT_EQ(dialog.FieldText(OrderDialog::kSize), "0");
                  EXPECT_EQ(dialog.FieldText(OrderDialog::kHealth), "0%");
                  EXPECT_EQ(dialog.FieldText(OrderDialog::kObjective), "None");
                  dialog.OnCancel();
                  EXPECT_EQ(OrderDialog::HealthPercent(0, 5), 0);
                  EXPECT_EQ(OrderDialog::HealthPercent(3, 2), 66);
              }),
              0);
}

// With Run on at delay 0 the A/I action window is never shown: its own timer
// takes the steps.
TEST_F(AIPlayWindow, RunAtTopSpeedNeverShowsTheActionWindow)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, false);
                  // One phase: at the next phase start a delay of 0 without results on
                  // the map goes back to the default.
                  engine.SetOptions(engine.Rules() | kRuleManualDefensiveFire);
                  AIAction* action = window.ActionWindow();
                  ASSERT_NE(action, nullptr);
                  action->OnRun();
                  ASSERT_TRUE(action->IsRunning());
                  const int side = engine.SideToMove();
                  EventCounter counter(QEvent::Show);
                  action->installEventFilter(&counter);
                  window.OnCommand(ModeCommand(side, Hand::Automatic));
                  ASSERT_GE(Settle(window), 0) << action->HoldsStep() << action->isVisible() << window.IsArmed()
                                               << window.InStep() << action->IsTimerActive()
                                               << window.IsStepTimerActive() << " steps " << window.StepsTaken()
                                               << " sub " << window.Steps().SubStepNow() << " pause " << _in_pause;
                  EXPECT_NE(engine.SideToMove(), side);
                  EXPECT_GT(window.StepsTaken(), 3);
                  EXPECT_EQ(counter.count, 0);
                  EXPECT_TRUE(window.isEnabled()) << action->HoldsStep() << action->isVisible() << window.IsArmed()
                                                  << window.InStep() << action->IsTimerActive();
                  action->removeEventFilter(&counter);
                  action->OnRun();
                  EXPECT_FALSE(action->IsRunning());
              }),
              0);
}

// At top speed the steps' redraws are drawn once a frame: after each step the
// view and the panel, once brought up to date, hold the pixels that drawing each
// redraw at once leaves.
TEST_F(AIPlayWindow, TopSpeedStepsDrawWhatImmediateRedrawsDraw)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  engine.SetOptions(engine.Rules() & ~kRuleManualDefensiveFire);
                  // The current hex's blink follows the clock, which the two plays
                  // would meet at different steps.
                  if (window.View().Blinking())
                      window.View().ToggleBlink();
                  const int side = engine.SideToMove();
                  const std::string battle = Written(engine);
                  const HexCoor start = window.View().CurrentHex();
                  const int x = window.View().XPos(), y = window.View().YPos();
                  // The phase from the same start, the view's and the panel's pixels
                  // after each step.
                  auto play = [&](bool deferred, uint32_t seed, int& fires) {
                      std::istringstream in(battle);
                      EXPECT_TRUE(engine.Read(in, false));
                      engine.SetPathTimeLimit(0);
                      window.View().ScrollTo(x, y);
                      window.SetHex(start.column, start.row);
                      window.View().Redraw();
                      window.SetDeferredRedrawsAtTopSpeed(deferred);
                      Seed(seed);
                      std::vector<std::pair<QImage, QImage>> shown;
                      fires = 0;
                      window.OnCommand(ModeCommand(side, Hand::Automatic));
                      while (shown.size() < 5000 && window.IsArmed() && engine.SideToMove() == side) {
                          window.AICallback();
                          fires += engine.firingHex.IsNone() ? 0 : 1;
                          shown.emplace_back(window.View().BackBuffer().copy(), window.Panel().Buffer().copy());
                      }
                      window.StopAI();
                      return shown;
                  };
                  // Steps that left a fire record.
                  int fires = 0, fires_at_once = 0;
                  const auto at_once = play(false, 1, fires_at_once);
                  const auto deferred = play(true, 1, fires);
                  window.SetDeferredRedrawsAtTopSpeed(true);
                  EXPECT_EQ(fires, fires_at_once);
                  ASSERT_EQ(deferred.size(), at_once.size());
                  EXPECT_GT(deferred.size(), 10u);
                  for (std::size_t step = 0; step < deferred.size(); ++step) {
                      EXPECT_TRUE(deferred[step].first == at_once[step].first) << "the view after step " << step;
                      EXPECT_TRUE(deferred[step].second == at_once[step].second) << "the panel after step " << step;
                  }
              }),
              0);
}

namespace
{
// Moves of the player in the window: stacks of the side to move selected whole and
// dropped on an empty neighbour, until `wanted` moves changed the battle.
int PlayerMoves(MainWindow& window, int wanted)
{
    GameEngine& engine = window.Engine();
    const int side = engine.SideToMove();
    int made = 0;
    for (int c = 0; c < engine.Width() && made < wanted; ++c)
        for (int r = 0; r < engine.Height() && made < wanted; ++r) {
            const List<Counter>& stack = engine.Stack(c, r);
            if (stack.IsEmpty() || CounterSide(stack.Head()->data) != side)
                continue;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor next;
                if (!engine.Adjacent(d, c, r, next) || !engine.Stack(next.column, next.row).IsEmpty())
                    continue;
                const std::string before = Written(engine);
                window.SetHex(c, r);
                window.Panel().ToggleSelectAll();
                window.Drop(next);
                if (Written(engine) != before) {
                    ++made;
                    break;
                }
            }
        }
    return made;
}

enum class HandOver { ManualToAutomatic, ManualToCommander, AutomaticToManual, Escape };

// The same hand-over headless from the battle as the player left it: the phase
// played to its end and the next begun, or two ticks and then the stop.
std::string HeadlessHandOver(const std::string& battle, uint32_t seed, HandOver how, const std::string& leader)
{
    if (how == HandOver::ManualToAutomatic)
        return HeadlessPhase(battle, seed, Hand::Automatic);
    if (how == HandOver::ManualToCommander)
        return HeadlessPhase(battle, seed, Hand::Commander, {leader});
    Control engine;
    ReadSeeded(engine, battle, seed);
    const int side = engine.SideToMove();
    AIStep step(engine);
    engine.SetFull(side, false);
    step.ResumeAI();
    for (int i = 0; i < 2; ++i)
        step.AICallback();
    // Manual stops nothing; the Escape that follows it stops the machine.
    if (how == HandOver::AutomaticToManual)
        engine.SetManual(side);
    step.StopAI();
    step.ClearFireRecord();
    return Written(engine);
}
} // namespace

// A hand-over after two moves of the player, in the Movement Phase and in a fire
// phase, leaves the battle as the same hand-over headless does.
TEST_F(AIPlayWindow, HandOverAfterTwoPlayerMovesMatchesHeadless)
{
    const struct {
        const char* name;
        HandOver how;
    } hand_overs[] = {
        {"Manual to Automatic", HandOver::ManualToAutomatic},
        {"Manual to Commander Control", HandOver::ManualToCommander},
        {"Automatic to Manual", HandOver::AutomaticToManual},
        {"Escape", HandOver::Escape},
    };
    uint32_t seed = 60;
    for (const bool fire_phase : {false, true})
        for (const auto& c : hand_overs) {
            SCOPED_TRACE(std::string(c.name) + (fire_phase ? ", a fire phase" : ", the Movement Phase"));
            ++seed;
            EXPECT_EQ(Run({}, [&](MainWindow& window) {
                          GameEngine& engine = window.Engine();
                          Plain(window, true);
                          engine.SetOptions(engine.Rules() | kRuleManualDefensiveFire);
                          ASSERT_EQ(engine.CurrentPhase(), 0);
                          Seed(seed);
                          ASSERT_EQ(PlayerMoves(window, 2), 2);
                          // The fire phase that follows; the hand-over is for the side to move then.
                          while (fire_phase && engine.CurrentPhase() != 1)
                              window.OnCommand(PhaseMenu::kNextPhase);
                          const int side = engine.SideToMove();
                          const std::string leader = SomeLeader(engine, side);
                          const std::string battle = Written(engine);
                          const std::string expected = HeadlessHandOver(battle, seed, c.how, leader);
                          Seed(seed);
                          switch (c.how) {
                          case HandOver::ManualToAutomatic:
                              window.OnCommand(ModeCommand(side, Hand::Automatic));
                              ASSERT_GE(Settle(window), 0);
                              break;
                          case HandOver::ManualToCommander:
                              ASSERT_FALSE(leader.empty());
                              ChooseLeader(leader);
                              window.OnCommand(ModeCommand(side, Hand::Commander));
                              SettleAccepting(window);
                              break;
                          case HandOver::AutomaticToManual:
                          case HandOver::Escape:
                              window.OnCommand(ModeCommand(side, Hand::Automatic));
                              for (int i = 0; i < 2 && window.IsArmed(); ++i)
                                  window.AICallback();
                              if (c.how == HandOver::AutomaticToManual) {
                                  window.OnCommand(side == 0 ? AIMenu::ID_AI_UNION_MANUAL
                                                             : AIMenu::ID_AI_CONF_MANUAL);
                                  EXPECT_TRUE(window.IsArmed());
                              }
                              QTest::keyClick(&window, Qt::Key_Escape);
                              EXPECT_FALSE(window.IsArmed());
                              Spin();
                              break;
                          }
                          EXPECT_EQ(Written(engine), expected);
                      }),
                      0);
        }
}

// Each speed command from each start delay: the delays it changes, the settings
// written at once, and the A/I action window hidden by Top Speed only.
TEST_F(AIPlayWindow, SpeedCommandsFromEachDelay)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  Plain(window, false);
                  OptionRegistry::SetValue("confirmspeeds", 0);
                  const int side = window.Engine().SideToMove();
                  ASSERT_FALSE(_isai[side]);
                  AIAction* action = window.ActionWindow();
                  ASSERT_NE(action, nullptr);
                  const auto up = [](uint32_t d) { return AIMenu::SpeedUp(d); };
                  const auto slow = [](uint32_t d) { return AIMenu::SlowDown(d); };
                  const auto top = [](uint32_t) { return 0u; };
                  const auto standard = [](uint32_t) { return 1024u; };
                  const auto same = [](uint32_t d) { return d; };
                  using Rule = uint32_t (*)(uint32_t);
                  // The player's, the computer's and the replay's delay after each command.
                  const struct {
                      int id;
                      Rule player, computer, replay;
                  } commands[] = {
                      {AIMenu::ID_SPEED_TOP, top, same, same},
                      {AIMenu::ID_SPEED_UP, up, same, same},
                      {AIMenu::ID_SPEED_DEFAULT, standard, same, same},
                      {AIMenu::ID_SPEED_SLOW, slow, same, same},
                      {AIMenu::ID_SPEED_AI_TOP, same, top, same},
                      {AIMenu::ID_SPEED_AI_UP, same, up, same},
                      {AIMenu::ID_SPEED_AI_DEFAULT, same, standard, same},
                      {AIMenu::ID_SPEED_AI_SLOW, same, slow, same},
                      {AIMenu::ID_SPEED_REPLAY_TOP, same, same, top},
                      {AIMenu::ID_SPEED_REPLAY_UP, same, same, up},
                      {AIMenu::ID_SPEED_REPLAY_DEFAULT, same, same, standard},
                      {AIMenu::ID_SPEED_REPLAY_SLOW, same, same, slow},
                      {AIMenu::ID_SPEED_ALL_TOP, top, top, top},
                      {AIMenu::ID_SPEED_ALL_DEFAULT, standard, standard, standard},
                  };
                  for (const uint32_t delay : {0u, 1u, 768u, 1024u, 1365u, 16383u, 16384u})
                      for (const auto& c : commands) {
                          SCOPED_TRACE("delay " + std::to_string(delay) + ", command " + std::to_string(c.id));
                          Global_Delay = Global_IsAI = Global_Delay_In_Replay = delay;
                          action->show();
                          window.OnCommand(c.id);
                          EXPECT_EQ(Global_Delay, c.player(delay));
                          EXPECT_EQ(Global_IsAI, c.computer(delay));
                          EXPECT_EQ(Global_Delay_In_Replay, c.replay(delay));
                          EXPECT_EQ(OptionRegistry::GetInt("delay"), static_cast<int>(Global_Delay));
                          EXPECT_EQ(OptionRegistry::GetInt("delayisai"), static_cast<int>(Global_IsAI));
                          EXPECT_EQ(OptionRegistry::GetInt("delayinreplay"), static_cast<int>(Global_Delay_In_Replay));
                          EXPECT_EQ(action->isVisible(), c.id != AIMenu::ID_SPEED_TOP);
                      }
                  action->hide();
              }),
              0);
}

// A speed key pressed while the computer plays, with "Confirm Speed Changes" on:
// while the Action Speed box is up (its own event loop running, as a real box's
// does) the computer takes no step and no other box or dialog comes over it; once
// it is closed the phase is played to the same end as headless.
TEST_F(AIPlayWindow, TheActionSpeedBoxHoldsTheComputerUntilItIsClosed)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  OptionRegistry::SetValue("confirmspeeds", 1);
                  const int side = engine.SideToMove();
                  const uint32_t seed = 71;
                  const std::string expected = HeadlessPhase(Written(engine), seed, Hand::Automatic);
                  Seed(seed);
                  window.OnCommand(ModeCommand(side, Hand::Automatic));
                  ASSERT_TRUE(window.IsStepTimerActive());
                  int before = 0;
                  int steps_inside = -1;
                  {
                      LingeringBox box("Action Speed", 2000);
                      box.on_open = [&] { before = window.StepsTaken(); };
                      box.on_close = [&] { steps_inside = window.StepsTaken() - before; };
                      window.OnCommand(AIMenu::ID_SPEED_AI_TOP);
                      EXPECT_EQ(box.shown, 1);
                      EXPECT_TRUE(box.over_it.empty()) << box.over_it.front();
                  }
                  EXPECT_EQ(steps_inside, 0);
                  EXPECT_TRUE(window.IsArmed());
                  ASSERT_GE(Settle(window), 0);
                  EXPECT_NE(engine.SideToMove(), side);
                  EXPECT_EQ(Written(engine), expected);
              }),
              0);
}

// The computer plays on under the jump dialog through reaction fire too: the
// report of a reaction fire in a computer's step closes itself (the action
// window runs) and asks nothing, so it comes at once, over the dialog, and the
// step goes on while the dialog is up; at the player's speed the report would
// wait for a click.
TEST_F(AIPlayWindow, AReactionFireOfAComputerStepGoesOnUnderTheJumpDialog)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, false);
                  engine.SetOptions(engine.Rules() & ~kRuleManualDefensiveFire);
                  const ReactionFireAt found = FindReactionFire(Written(engine));
                  ASSERT_FALSE(found.hex.IsNone()) << "no reaction fire found in the demo";
                  const int side = engine.SideToMove();
                  // The reports are shown at this speed; the pauses for reading pass at once.
                  SetDelay(side, 1024);
                  std::chrono::milliseconds now(0);
                  WaitService::Instance().SetClock([&now] { return now += std::chrono::milliseconds(100); });
                  TestPrompts().ForgetModalDialogs();
                  int fired = -1;
                  bool open_after = false;
                  size_t reports = 0;
                  JumpDialogPlayer player(std::chrono::seconds(30));
                  player.look = [&](JumpDialog& dialog) {
                      if (fired < 0) {
                          // As a computer's step that runs shows its reactions.
                          window.PushContinuous(window.ActionWindow(), true, 1024);
                          Seed(found.seed);
                          fired = window.CheckReactionFire(found.hex, false) ? 1 : 0;
                          window.PopContinuous();
                          open_after = dialog.isVisible() && SeeThroughDialogOpen();
                          const auto& asked = TestPrompts().ModalDialogs();
                          reports = std::count(asked.begin(), asked.end(), "ReportOKDialog");
                      }
                      return fired >= 0;
                  };
                  QTest::keyClick(window.View().viewport(), Qt::Key_J);
                  EXPECT_TRUE(player.clicked);
                  EXPECT_EQ(fired, 1);
                  EXPECT_TRUE(open_after) << "the fire's report waited for the dialog to close";
                  EXPECT_GE(reports, 1u);
              }),
              0);
}

// The jump dialog opened with J while the computer plays a side: the computer's
// steps go on under it and its picture follows them, and the phase's end, whose
// box would come over the dialog, waits until a click on the picture has closed
// it. The phase is played to the same end as headless.
TEST_F(AIPlayWindow, TheComputerPlaysOnUnderTheJumpDialog)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window, true);
                  // The next phase's box comes at its start.
                  window.SetContinuous(false);
                  const int side = engine.SideToMove();
                  const uint32_t seed = 91;
                  const std::string expected = HeadlessPhase(Written(engine), seed, Hand::Automatic);
                  Seed(seed);
                  window.OnCommand(ModeCommand(side, Hand::Automatic));
                  TestPrompts().ForgetModalDialogs();
                  const size_t boxes = TestPrompts().Boxes().size();
                  int steps_at_open = -1;
                  int steps_inside = 0;
                  bool asked_inside = false;
                  int held_looks = 0;
                  JumpDialogPlayer player(kStillBound);
                  player.look = [&](JumpDialog&) {
                      if (steps_at_open < 0)
                          steps_at_open = window.StepsTaken();
                      steps_inside = window.StepsTaken() - steps_at_open;
                      asked_inside = asked_inside || !TestPrompts().ModalDialogs().empty() ||
                                     TestPrompts().Boxes().size() != boxes;
                      // The phase's end is held while the dialog is up: looked at over
                      // a few of the machine's look-agains.
                      const bool held = window.Steps().SubStepNow() == AIStep::kNoneLeft && !window.InStep() &&
                                        engine.SideToMove() == side;
                      held_looks = held ? held_looks + 1 : 0;
                      return player.picture_changed && held_looks > 3 * XcNestedRun::kRecheckMs / 20;
                  };
                  QTest::keyClick(window.View().viewport(), Qt::Key_J);
                  EXPECT_TRUE(player.clicked) << "the dialog was still up after " << kStillBound.count()
                                              << " s: " << steps_inside << " steps taken under it";
                  EXPECT_GT(steps_inside, 3);
                  EXPECT_TRUE(player.picture_changed);
                  EXPECT_FALSE(asked_inside) << "a box came over the dialog";
                  ASSERT_GE(Settle(window), 0) << "the machine never stood still";
                  EXPECT_NE(engine.SideToMove(), side);
                  const auto& asked = TestPrompts().ModalDialogs();
                  EXPECT_NE(std::find(asked.begin(), asked.end(), "BlankDialog"), asked.end())
                      << "the next phase's box came after the dialog";
                  EXPECT_EQ(Written(engine), expected);
              }),
              0);
}
