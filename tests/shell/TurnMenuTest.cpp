// The Turn menu and the Units menu: Next with its refusals, questions and phase
// box, the phase end against headless play byte for byte, the pass file of test
// runs, the victory outcome, the arrived, schedule, release and unit lists, and
// the reaction fire shown after a placement.
#include "../EventPoll.h"
#include "../Golden.h"
#include "GameRunSupport.h"
#include "LingeringBox.h"
#include "QtTestMain.h"
#include "SeededBattleSupport.h"

#include "../rules/HeadlessGame.h"
#include "ai/AIStep.h"
#include "foundation/ReadError.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "multiplayer/ModemHooks.h"
#include "panels/HexInfo.h"
#include "platform/DrawnToolBar.h"
#include "platform/Splash.h"
#include "shell/Application.h"
#include "shell/Commands.h"
#include "shell/PhaseDialog.h"
#include "shell/PhaseMenu.h"
#include "shell/ReinfDialogs.h"
#include "shell/Settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

// What the self-play's phase end writes from the battle and seed.
std::string HeadlessAdvance(const std::string& battle, uint32_t seed)
{
    // Rebuilds the window's phase end with no window at all. A fresh Control reads the written
    // battle, the generator is seeded, and AIStep::AdvanceNext ends the phase. Returning
    // Written(engine) gives text the caller compares byte for byte with the window's battle, so
    // any difference in draws or in the order of steps between the two paths shows up as a
    // mismatch.
    Control engine;
    std::istringstream in(battle);
    ClearReadError();
    EXPECT_TRUE(engine.Read(in, false));
    // Seeding sits right after the read and just before the step, as the window test seeds right
    // before its command, so both paths start their draws from the same point.
    Seed(seed);
    AIStep step(engine);
    TextString report;
    step.AdvanceNext(report);
    return Written(engine);
}

// Sends only a right-button press at (5, 5), with no release. sendEvent delivers it synchronously,
// so the widget has handled it when this returns, and the scripted dialog bodies can check the
// timer state right after the click.
void RightClick(QWidget& widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

// Records the broadcasts by name.
struct TurnRecorder : ModemHooks {
    // Each override appends one word in call order, so the tests can check how many broadcasts of
    // a kind came and the order a phase end sends them in. ModemCapture is logged as "losses", the
    // word the phase-end test looks for.
    std::vector<std::string> calls;
    void ModemPhase() override { calls.push_back("phase"); }
    void ModemWeather() override { calls.push_back("weather"); }
    void ModemHexes(const List<HexCoor>&) override { calls.push_back("hexes"); }
    void ModemArrive(const List<Units::Arrival>&) override { calls.push_back("arrive"); }
    void ModemRelease(const List<int32_t>&) override { calls.push_back("release"); }
    void ModemCommandReport(const char*) override { calls.push_back("report"); }
    void ModemCapture() override { calls.push_back("losses"); }
    void ModemReinforce(int32_t entry, HexCoor hex) override
    {
        // The entry and the hex are folded into the word, so two reinforcements at different hexes
        // record as different entries.
        calls.push_back("reinforce " + std::to_string(entry) + " " + std::to_string(hex.column) + "," +
                        std::to_string(hex.row));
    }
    void ModemFire(int, HexCoor, Direction, HexCoor) override { calls.push_back("fire"); }
};
} // namespace

TEST(PassFile, StopsOnlyForTheTurnAndSide)
{
    // The table says what PassFileStops must decide. With no line at all it stops, and an empty
    // line stops nothing. Otherwise the line is a turn number followed by side letters: A or a
    // names side 0, B side 1, and turn 0 matches any turn. For example "0a" stops at turn 7 for
    // side 0, "3B" only at turn 3 for side 1, and "12ab" at turn 12 for both sides.
    const struct {
        std::optional<std::string> line;
        int turn;
        int side;
        bool stops;
    } cases[] = {
        {std::nullopt, 5, 0, true},
        {"", 5, 0, false},
        {"0A", 3, 0, true},
        {"0A", 3, 1, false},
        {"0a", 7, 0, true},
        {"3B", 3, 1, true},
        {"3B", 4, 1, false},
        {"3B", 3, 0, false},
        {"12 A", 12, 0, false},
        {"12ab", 12, 0, true},
        {"12ab", 12, 1, true},
        {"12ab", 1, 0, false},
        {"A", 0, 0, false},
        {"12xA", 12, 0, true},
        {"12x-A", 12, 0, false},
        {"99999999999999999999A", 3, 0, false},
        // A value that wraps around 32 bits to the turn still matches nothing.
        {"4294967299A", 3, 0, false},
    };
    // A line without a number, like "A", never stops, even at turn 0. A space after the number
    // ("12 A") or a dash before the letter ("12x-A") also stops nothing, while "12xA" stops at
    // turn 12 for side 0.
    for (const auto& c : cases)
        EXPECT_EQ(PassFileStops(c.line, c.turn, c.side), c.stops)
            << (c.line ? *c.line : "(missing)") << " at turn " << c.turn << " side " << c.side;
}

TEST(Victory, OutcomeByScoreAndPointSide)
{
    // The thresholds split the score into five levels counted from side 0's view: -10 or less
    // gives level 0, -5 gives 1, 0 gives the draw level 2, 5 gives 3 and 10 or more gives 4. For
    // side 1 the scale is mirrored, so -11 gives level 4 and 12 gives level 0, while -4 and 4 both
    // stay at 2.
    const int32_t t[4] = {-10, -5, 5, 10};
    const struct {
        int score;
        int side;
        int level;
        const char* picture;
    } cases[] = {
        {-11, 0, 0, "Screens/cvictory.bmp"}, {-10, 0, 0, "Screens/cvictory.bmp"}, {-5, 0, 1, "Screens/cvictory.bmp"},
        {0, 0, 2, "Screens/nvictory.bmp"},   {5, 0, 3, "Screens/uvictory.bmp"},   {10, 0, 4, "Screens/uvictory.bmp"},
        {-11, 1, 4, "Screens/uvictory.bmp"}, {-5, 1, 3, "Screens/uvictory.bmp"},  {-4, 1, 2, "Screens/nvictory.bmp"},
        {4, 1, 2, "Screens/nvictory.bmp"},   {5, 1, 1, "Screens/cvictory.bmp"},   {12, 1, 0, "Screens/cvictory.bmp"},
    };
    for (const auto& c : cases) {
        // Levels 0 and 1 share the cvictory picture, 2 is nvictory, and 3 and 4 share uvictory,
        // whichever side the points belong to.
        const VictoryEnding outcome = VictoryFor(c.score, c.side, t);
        EXPECT_EQ(outcome.level, c.level) << c.score << " for side " << c.side;
        EXPECT_STREQ(outcome.picture, c.picture) << c.score << " for side " << c.side;
        // Offset 8 is the first letter after "Screens/" in the picture path. The check requires
        // the sound path's character at offset 6 to be the same letter, which ties each outcome's
        // sound to its picture.
        EXPECT_EQ(std::string(outcome.sound).substr(6, 1), std::string(outcome.picture).substr(8, 1));
    }
}

// A battle ended at an agreed level shows what a score of that level shows, for
// either point side; a level outside 0-4 is a draw.
TEST(Victory, AnAgreedLevelEndsAsAScoreOfThatLevel)
{
    // The loop reaches every level from both sides' scores. VictoryAtLevel must reproduce level,
    // picture and sound exactly, so an agreed ending looks and sounds like a scored one.
    const int32_t t[4] = {-10, -5, 5, 10};
    for (int side = 0; side < 2; ++side)
        for (int score : {-11, -5, 0, 5, 11}) {
            const VictoryEnding scored = VictoryFor(score, side, t);
            const VictoryEnding agreed = VictoryAtLevel(scored.level);
            EXPECT_EQ(agreed.level, scored.level);
            EXPECT_STREQ(agreed.picture, scored.picture) << "level " << scored.level;
            EXPECT_STREQ(agreed.sound, scored.sound) << "level " << scored.level;
        }
    // Out-of-range levels fall back to the draw: 7 yields level 2 and -1 yields the nvictory
    // picture.
    EXPECT_EQ(VictoryAtLevel(7).level, 2);
    EXPECT_STREQ(VictoryAtLevel(-1).picture, "Screens/nvictory.bmp");
}

TEST(PhaseBox, CellOfEveryPhaseInBothPlayModes)
{
    // Under the phases rule, phase 1 sits in column 2 on the other side's row, so phase 1 of side
    // 0 is (2, 1) and of side 1 is (2, 0). Phases 0, 2 and 3 use columns 0, 3 and 4 on the side's
    // own row. The no-rule and melee rows check that phases 0 and 3 keep those cells in turn play
    // too.
    const int32_t phases = kRuleManualDefensiveFire;
    const int32_t melee = kRuleOptionalMeleeResolution;
    const struct {
        int32_t rules;
        int phase;
        int side;
        QPoint cell;
    } cases[] = {
        {phases, 0, 0, {0, 0}}, {phases, 1, 0, {2, 1}}, {phases, 2, 0, {3, 0}}, {phases, 3, 0, {4, 0}},
        {phases, 0, 1, {0, 1}}, {phases, 1, 1, {2, 0}}, {phases, 2, 1, {3, 1}}, {phases, 3, 1, {4, 1}},
        {0, 0, 0, {0, 0}},      {0, 0, 1, {0, 1}},      {melee, 0, 1, {0, 1}},  {melee, 3, 0, {4, 0}},
        {melee, 3, 1, {4, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhaseDialog::Cell(c.phase, c.side, c.rules), c.cell)
            << "rules " << c.rules << " phase " << c.phase << " side " << c.side;
}

TEST(PhaseBox, RightClicksSwitchAutoCloseBetweenShowings)
{
    // One PhaseDialog is shown three times in a row, so each step tests the auto-close setting
    // carried over from the showing before. A default GameEngine is enough for the box.
    GameEngine engine;
    PhaseDialog box(nullptr, engine);
    EXPECT_FALSE(box.AutoClose());
    // Each showing scripts BlankDialog. The body runs inside the modal loop, so act works on the
    // live box, and the result the body returns is that showing's outcome.
    auto run = [&box](std::function<void()> act) {
        TestPrompts().ScriptDialog("BlankDialog", [act](QDialog& dialog) {
            // The result is preset to -1, so a showing that act does not close reports -1 rather
            // than a stale result from the showing before.
            dialog.setResult(-1);
            act();
            return dialog.result();
        });
        return RunModalDialog(box, "BlankDialog");
    };
    // Without auto-close no timer runs; a right click closes with OK and sets it.
    EXPECT_EQ(run([&] {
                  EXPECT_FALSE(box.IsTimerActive());
                  RightClick(box);
              }),
              QDialog::Accepted);
    EXPECT_TRUE(box.AutoClose());
    // The next box closes itself after a second.
    EXPECT_EQ(run([&] {
                  EXPECT_TRUE(box.IsTimerActive());
                  // OnTimer is called directly with the box's timer id instead of waiting a real
                  // second.
                  box.OnTimer(PhaseDialog::kTimer);
              }),
              QDialog::Accepted);
    // A right click on a closing box keeps it open.
    EXPECT_EQ(run([&] {
                  RightClick(box);
                  // The click stops the running timer and leaves the result at -1, and AutoClose
                  // reads false again afterwards.
                  EXPECT_FALSE(box.IsTimerActive());
              }),
              -1);
    EXPECT_FALSE(box.AutoClose());
}

TEST(ChanceText, WordsUnderTheOpponentsFog)
{
    class Fog : public GameEngine
    {
      public:
        // IsFOW is overridden so that only side 1 reports fog; no other engine state is set up.
        bool IsFOW(int side) const override { return side == 1; }
    } engine;
    // Side 0's records read as words while side 1 is under fog; side 1's as numbers.
    EXPECT_EQ(ChanceText(engine, 0, 50), "Med.");
    EXPECT_EQ(ChanceText(engine, 0, 20), "Low");
    EXPECT_EQ(ChanceText(engine, 0, 80), "High");
    // The boundaries are 33/34 between Low and Med. and 66/67 between Med. and High. So chances up
    // to 33 read Low, 34 through 66 read Med., and 67 or more read High.
    EXPECT_EQ(ChanceText(engine, 0, 33), "Low");
    EXPECT_EQ(ChanceText(engine, 0, 34), "Med.");
    EXPECT_EQ(ChanceText(engine, 0, 66), "Med.");
    EXPECT_EQ(ChanceText(engine, 0, 67), "High");
    EXPECT_EQ(ChanceText(engine, 1, 50), "50%");
}

namespace
{
// Each test runs its body inside Run with a main window. The helpers put the window and its engine
// into a known state, so a case's outcome depends neither on the demo's settings nor on a previous
// case.
class TurnMenuWindow : public GameRunFixture
{
  protected:
    // Both sides played by hand, no question, no automatic save, nothing arrived.
    static void Plain(MainWindow& window)
    {
        GameEngine& engine = window.Engine();
        // With ask at 0 Next asks no question, and with save at 0 it writes no file, as the Next
        // cases and the save check below show. Clearing Reinforcements(0) and (1) leaves only the
        // groups a test adds itself.
        engine.SetManual(0);
        engine.SetManual(1);
        engine.SetFOW(0, false);
        engine.SetFOW(1, false);
        OptionRegistry::SetValue("ask", 0);
        OptionRegistry::SetValue("save", 0);
        engine.Reinforcements(0).Clear();
        engine.Reinforcements(1).Clear();
    }
    static int Count(const std::vector<std::string>& names, const char* name)
    {
        // Counts whole-name matches only, so "VictoryDialog" and "VictoryLeader" are counted
        // apart.
        return int(std::count(names.begin(), names.end(), std::string(name)));
    }
};

Where Now(GameEngine& engine)
{
    // Where holds the turn, the side to move and the phase. The tests count a command as an
    // advance exactly when any of the three differs from the value taken before it.
    return {engine.Turn(), engine.SideToMove(), engine.CurrentPhase()};
}
} // namespace

TEST_F(TurnMenuWindow, NextRefusesAsksAndAdvancesAsHeadlessPlayDoes)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  // Both play-mode bits are stripped from the battle's own rules, so phases
                  // carries only the manual defensive fire bit and turns only the optional melee
                  // bit. The other bits stay as shipped, so the headless comparison runs on the
                  // same rules.
                  const int32_t shipped = engine.Rules() & ~(kRuleManualDefensiveFire | kRuleOptionalMeleeResolution);
                  const int32_t phases = shipped | kRuleManualDefensiveFire;
                  const int32_t turns = shipped | kRuleOptionalMeleeResolution;
                  // This local enum hides the engine type named Control inside the lambda.
                  // HeadlessAdvance, outside it, still reads into the engine type.
                  enum Control { Local, Remote, Full, Commander };
                  const struct {
                      const char* name;
                      int32_t rules;
                      bool ask;
                      Control control;
                      int answer; // 0 when no question comes
                      bool advances;
                      const char* refusal;
                  } cases[] = {
                      {"phases, no question", phases, false, Local, 0, true, nullptr},
                      {"phases, asked, OK", phases, true, Local, IDOK, true, nullptr},
                      {"phases, asked, Cancel", phases, true, Local, IDCANCEL, false, nullptr},
                      {"remote control", phases, false, Remote, 0, false,
                       "Cannot advance phase while under Remote Control"},
                      {"full computer control", phases, false, Full, 0, false,
                       "Cannot advance phase while under Remote Control"},
                      {"commander control starts the computer", phases, false, Commander, 0, false, nullptr},
                      {"turns, no question", turns, false, Local, 0, true, nullptr},
                      {"turns, asked, OK", turns, true, Local, IDOK, true, nullptr},
                      {"turns again", turns, false, Local, 0, true, nullptr},
                      {"turns, the melee phase and on", turns, false, Local, 0, true, nullptr},
                  };
                  // The seed starts at 11 and is bumped before each case, so the first case plays
                  // with 12. The same value goes to HeadlessAdvance, so each comparison replays
                  // the window's draws.
                  uint32_t seed = 11;
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      engine.SetOptions(c.rules);
                      OptionRegistry::SetValue("ask", c.ask ? 1 : 0);
                      const int side = engine.SideToMove();
                      // SetMode(5), with the local side set to the other side, gives the seat
                      // setup that the table expects to be refused with the remote control
                      // message.
                      if (c.control == Remote) {
                          window.SetMode(5);
                          window.SetLocalSide(1 - side);
                      }
                      // Full and commander control are set on the side to move only, and each case
                      // puts that side back to manual at its end, so no control mode carries into
                      // the next case.
                      if (c.control == Full)
                          engine.SetAIMode(side, AI::kFullControl);
                      if (c.control == Commander)
                          engine.SetAIMode(side, AI::kCommanderControl);
                      // An answer is queued only when the case expects a question. UnusedAnswers
                      // reading 0 afterwards proves the answer was consumed, so the question did
                      // come.
                      if (c.answer != 0)
                          TestPrompts().ExpectBox(c.answer);
                      // The status line is blanked so that the refusal check below reads only what
                      // this command writes.
                      window.SetStatusLine("");
                      const Where before = Now(engine);
                      // The battle is written before the command, so HeadlessAdvance starts from
                      // exactly the state the window starts from.
                      const std::string battle = Written(engine);
                      // Forgetting earlier dialogs lets the BlankDialog count below see only this
                      // command's phase box.
                      TestPrompts().ForgetModalDialogs();
                      ++seed;
                      Seed(seed);
                      // The command follows the play mode: kNextPhase when the phases bit is on,
                      // kNextTurn otherwise.
                      const int id = c.rules & kRuleManualDefensiveFire ? PhaseMenu::kNextPhase : PhaseMenu::kNextTurn;
                      EXPECT_TRUE(window.OnCommand(id));
                      EXPECT_EQ(TestPrompts().UnusedAnswers(), 0u);
                      EXPECT_EQ(!(Now(engine) == before), c.advances);
                      // With a refusal expected, the status line must begin with it, so find
                      // returns 0. Without one, "Cannot" must not appear anywhere, so a cancelled
                      // question leaves no refusal text.
                      EXPECT_EQ(window.StatusLine().toStdString().find(c.refusal ? c.refusal : "Cannot"),
                                c.refusal ? 0u : std::string::npos);
                      // The phase box is the BlankDialog: exactly one shows on each advance, and
                      // none on a refusal or a cancelled question.
                      EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "BlankDialog"), c.advances ? 1 : 0);
                      if (c.advances) {
                          EXPECT_EQ(Written(engine), HeadlessAdvance(battle, seed));
                      }
                      // Mode 0 and manual play restore local play before the next case, and Plain
                      // resets fog, options and reinforcements.
                      window.SetMode(0);
                      engine.SetAIMode(side, AI::kManual);
                      Plain(window);
                  }
              }),
              0);
}

TEST_F(TurnMenuWindow, ArrivalsAreOfferedFirstAndOkStaysInThePhase)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  // ArrivalBeside returns a group and the hex it is meant for. The test requires
                  // the group to carry counters so the placement checks mean something.
                  const Reinforce group = ArrivalBeside(engine);
                  ASSERT_FALSE(group.counters.IsEmpty());
                  // The lambda adds the same group again, so the Cancel part below starts with the
                  // one arrival that the OK part removed.
                  auto arrive = [&] { engine.Reinforcements(-1).Add(group); };
                  arrive();
                  const Where before = Now(engine);
                  // OK with no group selected keeps the dialog open and says why; OK
                  // with the group selected places it and stays in the phase.
                  TestPrompts().ScriptDialog("ArrivedDialog", [&](QDialog& dialog) {
                      auto& arrived = static_cast<ArrivedDialog&>(dialog);
                      EXPECT_EQ(arrived.Lines().size(), 1u);
                      arrived.Button(ArrivedDialog::kOk)->click();
                      EXPECT_TRUE(dialog.isVisible());
                      EXPECT_EQ(window.StatusLine().toStdString(), ArrivedDialog::kNothingChosen);
                      arrived.SelectRow(0);
                      arrived.Button(ArrivedDialog::kOk)->click();
                      EXPECT_FALSE(dialog.isVisible());
                      return dialog.result();
                  });
                  // Next offers the arrivals before ending the phase. An accepted placement leaves
                  // Where unchanged, empties the list and puts one counter on the group's hex.
                  window.OnCommand(PhaseMenu::kNextPhase);
                  EXPECT_EQ(Now(engine), before);
                  EXPECT_TRUE(engine.Reinforcements(-1).IsEmpty());
                  EXPECT_EQ(engine.Stack(group.hex.column, group.hex.row).Length(), 1);
                  // Cancel goes on to the advance.
                  arrive();
                  // Rejected is returned without touching the dialog, so nothing is placed and
                  // Next goes on to end the phase.
                  TestPrompts().ScriptDialog("ArrivedDialog", [](QDialog&) { return int(QDialog::Rejected); });
                  window.OnCommand(PhaseMenu::kNextPhase);
                  EXPECT_FALSE(Now(engine) == before);
                  // _pause_auto_scrollX must read 0 again once the arrival dialog has closed.
                  EXPECT_EQ(_pause_auto_scrollX.load(), 0);
                  // An OK given once the battle has moved on (the turn timer or
                  // another machine ended the phase while the dialog was up) places
                  // nothing and ends no further phase.
                  while (engine.CurrentPhase() != MovementPhase)
                      engine.NextPhase();
                  // The late group is made only after NextPhase has brought the movement phase
                  // round again.
                  const Reinforce late = ArrivalBeside(engine);
                  ASSERT_FALSE(late.counters.IsEmpty());
                  engine.Reinforcements(-1).Add(late);
                  Where moved{};
                  // The script selects the row, ends the phase itself, records where the battle
                  // stands, and only then returns OK. Now afterwards must equal that record, so
                  // the OK neither advanced again nor placed the late group.
                  TestPrompts().ScriptDialog("ArrivedDialog", [&](QDialog& dialog) {
                      static_cast<ArrivedDialog&>(dialog).SelectRow(0);
                      engine.NextPhase();
                      moved = Now(engine);
                      return int(QDialog::Accepted);
                  });
                  window.OnCommand(PhaseMenu::kNextPhase);
                  EXPECT_EQ(Now(engine), moved);
                  EXPECT_TRUE(engine.Stack(late.hex.column, late.hex.row).IsEmpty());
                  EXPECT_EQ(window.StatusLine().toStdString(),
                            "The phase you were asked about has ended: nothing was done");
              }),
              0);
}

// The question before advancing may be answered after the phase it was asked in
// has ended elsewhere (the turn timer, another machine): the OK ends no other.
TEST_F(TurnMenuWindow, AnOkToAdvanceGivenAfterThePhaseEndedEndsNoOther)
{
    // LingeringBox answers the question titled kAskTitle. Its on_open hook runs while the question
    // is up and ends the phase through AdvanceNext(false), so the answer arrives after the phase
    // it was asked in.
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  OptionRegistry::SetValue("ask", 1);
                  Where moved{};
                  {
                      LingeringBox box(PhaseMenu::kAskTitle, 2);
                      box.on_open = [&] {
                          window.AdvanceNext(false);
                          moved = Now(engine);
                      };
                      window.OnCommand(PhaseMenu::kNextPhase);
                      // shown at 1 proves the question came exactly once, so Next did not ask
                      // again after the phase moved on.
                      EXPECT_EQ(box.shown, 1);
                  }
                  // Where must still be the position taken right after the hook's advance, since
                  // the stale OK ended no second phase.
                  EXPECT_EQ(Now(engine), moved);
                  EXPECT_EQ(window.StatusLine().toStdString(),
                            "The phase you were asked about has ended: nothing was done");
              }),
              0);
}

TEST_F(TurnMenuWindow, APhaseStartOfAPersonsSideOffersItsArrivalsAfterThePhaseBox)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  // The test requires the battle to open in the movement phase, and every case
                  // restarts that same phase through StartOfPhase.
                  ASSERT_EQ(engine.CurrentPhase(), MovementPhase);
                  const int side = engine.SideToMove();
                  const Reinforce group = ArrivalBeside(engine);
                  ASSERT_FALSE(group.counters.IsEmpty());
                  // Only a side played by hand on this seat gets the arrival dialog after the
                  // phase box. Computer-run sides get only the box, and the remote seat gets
                  // neither; in those three cases the arrival stays in the list.
                  const struct {
                      const char* name;
                      int ai_mode;
                      bool remote;
                      std::vector<std::string> dialogs;
                  } cases[] = {
                      {"played by hand", AI::kManual, false, {"BlankDialog", "ArrivedDialog"}},
                      {"under the computer's command", AI::kCommanderControl, false, {"BlankDialog"}},
                      {"played by the computer", AI::kFullControl, false, {"BlankDialog"}},
                      {"played on the other seat", AI::kManual, true, {}},
                  };
                  for (const auto& c : cases) {
                      // The list is emptied and the group added again, so each case starts with
                      // exactly one arrival whatever the case before placed.
                      engine.Reinforcements(-1).Clear();
                      engine.Reinforcements(-1).Add(group);
                      engine.SetAIMode(side, c.ai_mode);
                      if (c.remote) {
                          window.SetMode(5);
                          window.SetLocalSide(OtherSide(side));
                      }
                      // Two expected dialogs means the arrival is offered, and the script accepts
                      // row 0 so that it is placed.
                      const bool offered = c.dialogs.size() == 2;
                      if (offered)
                          TestPrompts().ScriptDialog("ArrivedDialog", [](QDialog& dialog) {
                              static_cast<ArrivedDialog&>(dialog).SelectRow(0);
                              return int(QDialog::Accepted);
                          });
                      TestPrompts().ForgetModalDialogs();
                      // No resume: the computer is not started for the sides it plays.
                      window.StartOfPhase(false);
                      // The recorded dialogs must match the case's list in order, with BlankDialog
                      // before ArrivedDialog.
                      EXPECT_EQ(TestPrompts().ModalDialogs(), c.dialogs) << c.name;
                      EXPECT_EQ(engine.Reinforcements(-1).IsEmpty(), offered) << c.name;
                      EXPECT_EQ(engine.Stack(group.hex.column, group.hex.row).Length(), offered ? 1 : 0)
                          << c.name;
                      // The placed counter is removed, so the next case finds the hex empty and
                      // the stack length check starts from 0.
                      engine.Stack(group.hex.column, group.hex.row).Clear();
                      window.SetMode(0);
                      engine.SetAIMode(side, AI::kManual);
                  }
              }),
              0);
}

TEST_F(TurnMenuWindow, ReactionFireShowsEachShotAndKeepsTheSurvivorsSelected)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  // Manual defensive fire is switched off before the battle is written.
                  // FindReactionFire, the headless loop and the window therefore all play under
                  // the same rules.
                  engine.SetOptions(engine.Rules() & ~kRuleManualDefensiveFire);
                  const std::string battle = Written(engine);
                  // A hex of the side to move and a seed at which the enemy fires at it.
                  const ReactionFireAt found = FindReactionFire(battle);
                  // FindReactionFire reports a hex of the side to move and a seed at which the
                  // enemy fires on it. A none hex means the demo has no such spot, and the test
                  // stops there.
                  const HexCoor hex = found.hex;
                  const uint32_t seed = found.seed;
                  ASSERT_FALSE(hex.IsNone()) << "no reaction fire found in the demo";
                  // The headless loop on the same battle and seed.
                  Control headless;
                  {
                      std::istringstream in(battle);
                      ClearReadError();
                      ASSERT_TRUE(headless.Read(in, false));
                  }
                  Seed(seed);
                  AIStep step(headless);
                  ASSERT_TRUE(step.CheckReactionFire(hex));
                  // The headless tally of reaction fires is the number of shots the window must
                  // show and broadcast.
                  const int shots = step.PhaseTally().reactionFires;

                  TurnRecorder recorder;
                  window.SetHooks(&recorder);
                  SetDelay(engine.SideToMove(), 1024);
                  OptionRegistry::SetValue("onmap", 0);
                  window.SetHex(hex.column, hex.row);
                  window.Panel().ToggleSelectAll();
                  // Every counter in the current hex is selected, and their items are recorded
                  // before the fire so that survivors can be told from counters the fire removed.
                  std::vector<const Item*> selected;
                  for (const Counter& counter : engine.Stack(hex.column, hex.row))
                      selected.push_back(counter.item);
                  TestPrompts().ForgetModalDialogs();
                  // The generator is reseeded to the found seed just before the window's check,
                  // because the headless run has already drawn from it.
                  Seed(seed);
                  EXPECT_TRUE(window.CheckReactionFire(hex, true));
                  window.SetHooks(nullptr);
                  // Each shot shows one ReportOKDialog and sends one "fire" broadcast. The battle
                  // written afterwards must match the headless one byte for byte.
                  EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "ReportOKDialog"), shots);
                  EXPECT_EQ(int(std::count(recorder.calls.begin(), recorder.calls.end(), "fire")), shots);
                  EXPECT_EQ(Written(engine), Written(headless));
                  // The counters still in the hex are selected, and only they.
                  EXPECT_EQ(window.Panel().Hex(), hex);
                  // Rows are matched to counters by position, panel row i with the stack's i-th
                  // counter. A row must be selected exactly when its counter's item was selected
                  // before the fire.
                  const std::vector<int> rows = window.Panel().Selection().SelectedRows();
                  int row = 0, expected = 0;
                  for (const Counter& counter : engine.Stack(hex.column, hex.row)) {
                      const bool was = std::find(selected.begin(), selected.end(), counter.item) != selected.end();
                      expected += was ? 1 : 0;
                      EXPECT_EQ(std::find(rows.begin(), rows.end(), row) != rows.end(), was) << "row " << row;
                      ++row;
                  }
                  // The number of selected rows must equal the number of selected survivors, so no
                  // other row is selected.
                  EXPECT_EQ(int(rows.size()), expected);
              }),
              0);
}

TEST_F(TurnMenuWindow, TheTurnMenuFollowsThePlayModeAndTheUnitsMenuItsKeys)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  for (bool phases : {true, false}) {
                      // Each pass flips the manual defensive fire bit and calls Startup. The
                      // checks that follow expect the Turn menu's title, its Next action and the
                      // tool bar to match the new mode.
                      engine.SetOptions(phases ? engine.Rules() | kRuleManualDefensiveFire
                                               : engine.Rules() & ~kRuleManualDefensiveFire);
                      window.Startup();
                      QMenu* menu = window.menuBar()->findChild<QMenu*>("Turn");
                      ASSERT_NE(menu, nullptr);
                      EXPECT_EQ(menu->title(), phases ? "Phase" : "Turn");
                      const int shown = phases ? PhaseMenu::kNextPhase : PhaseMenu::kNextTurn;
                      const int other = phases ? PhaseMenu::kNextTurn : PhaseMenu::kNextPhase;
                      // Only the current mode's Next command is in the menu, and the tool bar,
                      // when there is one, has no button for the other.
                      EXPECT_TRUE(menu->actions().contains(window.CommandAction(shown)));
                      EXPECT_FALSE(menu->actions().contains(window.CommandAction(other)));
                      if (XCDrawnToolBar* bar = window.ToolBar()) {
                          EXPECT_EQ(bar->Button(other), nullptr);
                      }
                      // Ctrl+N sends 201 in either mode.
                      EXPECT_TRUE(window.CommandAction(PhaseMenu::kNextPhase)
                                      ->shortcuts()
                                      .contains(QKeySequence(Qt::ControlModifier | Qt::Key_N)));
                  }
                  // Commands 501 to 503 must each sit in the Units menu with the Alt shortcut Z, N
                  // or J and open their dialog: ScheduleDialog, ArrivedDialog and ReleaseDialog in
                  // that order.
                  const struct {
                      int id;
                      Qt::Key key;
                      const char* dialog;
                  } units[] = {{501, Qt::Key_Z, "ScheduleDialog"},
                               {502, Qt::Key_N, "ArrivedDialog"},
                               {503, Qt::Key_J, "ReleaseDialog"}};
                  QMenu* menu = window.menuBar()->findChild<QMenu*>("Units");
                  ASSERT_NE(menu, nullptr);
                  for (const auto& u : units) {
                      QAction* action = window.CommandAction(u.id);
                      ASSERT_NE(action, nullptr);
                      EXPECT_TRUE(menu->actions().contains(action)) << u.id;
                      EXPECT_TRUE(action->shortcuts().contains(QKeySequence(Qt::AltModifier | u.key))) << u.id;
                      TestPrompts().ForgetModalDialogs();
                      // The command is triggered through its action, then clicked too if the tool
                      // bar has a button with the same id. The first modal recorded must be the
                      // command's dialog.
                      EXPECT_TRUE(window.TriggerCommand(u.id));
                      if (XCDrawnToolBar* bar = window.ToolBar())
                          if (XCDrawnButton* button = bar->Button(unsigned(u.id)))
                              button->click();
                      ASSERT_FALSE(TestPrompts().ModalDialogs().empty()) << u.id;
                      EXPECT_EQ(TestPrompts().ModalDialogs()[0], u.dialog);
                  }
              }),
              0);
}

TEST_F(TurnMenuWindow, ThePhaseEndSavesTheCommandReportComesOnceAndTheLastTurnEndsTheBattle)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  TurnRecorder recorder;
                  window.SetHooks(&recorder);
                  // "save" writes a side played by hand into Saves under the battle's name.
                  OptionRegistry::SetValue("save", 1);
                  // The save path lies in the Saves folder of the test home. The window gets it as
                  // its file name and is marked changed before Next.
                  const std::string saved = m_home.Path() + "/Saves/phase.btl";
                  window.SetFileName(saved.c_str());
                  window.XCWindow::SetChanged(true);
                  TestPrompts().ForgetModalDialogs();
                  window.OnCommand(PhaseMenu::kNextPhase);
                  EXPECT_TRUE(std::filesystem::exists(saved));
                  // At most one command report may show, and the number shown must equal the
                  // number of "report" broadcasts.
                  EXPECT_LE(Count(TestPrompts().ModalDialogs(), "CommandDialog"), 1);
                  EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "CommandDialog"),
                            int(std::count(recorder.calls.begin(), recorder.calls.end(), "report")));
                  // The broadcasts of a phase end in their order; the losses that
                  // the new phase's rout check books go with them.
                  ASSERT_GE(recorder.calls.size(), 6u);
                  EXPECT_EQ(recorder.calls[0], "phase");
                  EXPECT_EQ(recorder.calls[1], "weather");
                  EXPECT_EQ(recorder.calls[2], "hexes");
                  EXPECT_EQ(recorder.calls[3], "arrive");
                  EXPECT_EQ(recorder.calls[4], "release");
                  EXPECT_EQ(recorder.calls[5], "losses");
                  OptionRegistry::SetValue("save", 0);
                  // In continuous mode no phase box comes.
                  window.SetContinuous(true);
                  // Continuous mode is on for this one Next only and switched off again right
                  // after it.
                  TestPrompts().ForgetModalDialogs();
                  window.OnCommand(PhaseMenu::kNextPhase);
                  EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "BlankDialog"), 0);
                  window.SetContinuous(false);
                  window.SetHooks(nullptr);
                  // The last phase of the last turn ends the battle.
                  engine.SetLastTurn(engine.Turn());
                  // The guard caps the loop at eleven presses of Next, so a battle that never ends
                  // fails the assert below instead of hanging.
                  int guard = 0;
                  while (!_game_over && ++guard < 12) {
                      Plain(window);
                      // Side 1 is put under fog before each press, so the later check that neither
                      // side is fogged shows that the ending lifted the fog.
                      engine.SetFOW(1, true);
                      window.OnCommand(PhaseMenu::kNextPhase);
                  }
                  ASSERT_TRUE(_game_over);
                  // The victory picture shows alone; the report opens once it has closed.
                  ASSERT_NE(window.VictoryWindow(), nullptr);
                  EXPECT_TRUE(window.VictoryWindow()->isVisible());
                  EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "VictoryDialog") +
                                Count(TestPrompts().ModalDialogs(), "VictoryLeader"),
                            0);
                  // picture_shown starts true, so the check fails if no victory report ever opens.
                  // Each template's script records whether the picture was still up when the
                  // report opened.
                  bool picture_shown = true;
                  for (const char* name : {"VictoryDialog", "VictoryLeader"})
                      TestPrompts().ScriptDialog(name, [&](QDialog&) {
                          picture_shown = window.VictoryWindow()->isVisible();
                          return int(QDialog::Accepted);
                      });
                  // OnTimer is driven by hand with the splash's timer id, and events are pumped
                  // until the picture window hides, which lets the waiting report open.
                  window.VictoryWindow()->OnTimer(XCSplashDS::kTimer);
                  PumpEventsUntil([&] { return !window.VictoryWindow()->isVisible(); });
                  EXPECT_FALSE(picture_shown);
                  // The status line says the battle has ended, as it says of the ended
                  // battle opened from its file.
                  EXPECT_NE(window.StatusLine().toStdString().find("(Completed)"), std::string::npos)
                      << window.StatusLine().toStdString();
                  bool asked = false;
                  // The time limit box, captioned Command Report, must be among the boxes shown
                  // during the ending.
                  for (const auto& box : TestPrompts().Boxes())
                      asked = asked || (box.text == "Time limit reached in scenario" && box.caption == "Command Report");
                  EXPECT_TRUE(asked);
                  // The Victory report follows once, on either of its templates.
                  EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "VictoryDialog") +
                                Count(TestPrompts().ModalDialogs(), "VictoryLeader"),
                            1);
                  // The box is the one this test waited for.
                  TestPrompts().Clear();
                  // Next after the ending ends nothing again: no box, no report,
                  // the phase as it was, and the status line says why.
                  const Where ended = Now(engine);
                  window.OnCommand(PhaseMenu::kNextPhase);
                  EXPECT_TRUE(TestPrompts().Boxes().empty());
                  EXPECT_TRUE(TestPrompts().ModalDialogs().empty());
                  EXPECT_EQ(Now(engine), ended);
                  EXPECT_NE(window.StatusLine().toStdString().find("Battle has ended"), std::string::npos)
                      << window.StatusLine().toStdString();
                  // The ending leaves both sides under manual play and without fog, even though
                  // side 1 was fogged before each Next.
                  for (int side = 0; side < 2; ++side) {
                      EXPECT_EQ(engine.AIMode(side), AI::kManual);
                      EXPECT_FALSE(engine.IsFOW(side));
                  }
                  // The campaign result holds a victory level, so it must lie between 0 and 4.
                  EXPECT_GE(_campaign_result_level, 0);
                  EXPECT_LE(_campaign_result_level, 4);
                  ASSERT_NE(window.VictoryWindow(), nullptr);
                  EXPECT_TRUE(window.VictoryWindow()->HasPicture());

                  // Without its picture the victory screen logs a warning and shows
                  // nothing; the window already on screen stays.
                  namespace fs = std::filesystem;
                  // Screens in the test home is a symlink. It is read, removed and replaced by an
                  // empty folder so that the victory bitmap cannot be found, and it is restored
                  // the same way afterwards.
                  const fs::path screens = fs::path(m_home.Path()) / "Screens";
                  const fs::path built = fs::read_symlink(screens);
                  fs::remove(screens);
                  fs::create_directory(screens);
                  const XCSplashDS* shown = window.VictoryWindow();
                  // IDOK is queued to answer the warning. Exactly one box must appear, naming
                  // VictoryScreen and the missing bitmap, and VictoryWindow must still return the
                  // window shown before.
                  TestPrompts().ExpectBox(IDOK);
                  window.VictoryScreen();
                  ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
                  EXPECT_NE(TestPrompts().Boxes()[0].text.find("in VictoryScreen(), Screens"), std::string::npos)
                      << TestPrompts().Boxes()[0].text;
                  EXPECT_NE(TestPrompts().Boxes()[0].text.find("victory.bmp not found"), std::string::npos);
                  EXPECT_EQ(window.VictoryWindow(), shown);
                  TestPrompts().Clear();
                  fs::remove(screens);
                  fs::create_directory_symlink(built, screens);
                  // A new battle is not over.
                  window.XCWindow::SetChanged(false);
                  // The scenario path is queued for File New's file prompt. The new battle must
                  // clear the over flag and drop "(Completed)" from the status line.
                  TestPrompts().QueueFileName(
                      QString::fromStdString(m_home.Path() + "/Scenarios/kessick.scn"));
                  window.OnCommand(ID_FILE_NEW);
                  EXPECT_FALSE(_game_over);
                  EXPECT_EQ(window.StatusLine().toStdString().find("(Completed)"), std::string::npos);
                  // The global flag is reset even though it is expected false, so a failing check
                  // here does not leave later tests with a finished battle.
                  _game_over = false;
              }),
              0);
}

TEST_F(TurnMenuWindow, TheUnitsMenuListsPlacesAndRefusesAsTheBattleHoldsThem)
{
    // The battle written at the end is compared whole: the scenario starts from a
    // known seed.
    Seed(5);
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  Plain(window);
                  const int side = engine.SideToMove();
                  const int other = 1 - side;
                  // Counters and hexes of the demo for the fixture records.
                  std::vector<Counter> units[2];
                  // One pass over the map gathers three things. First, hexes whose top counter is
                  // the other side's. Second, each side's non-leader counters that have an item
                  // with a parent. Third, up to twelve distinct empty hexes beside the side's own
                  // stacks with no enemy adjacent.
                  std::vector<HexCoor> empty, enemy;
                  for (int c = 0; c < engine.Width(); ++c)
                      for (int r = 0; r < engine.Height(); ++r) {
                          const List<Counter>& stack = engine.Stack(c, r);
                          if (!stack.IsEmpty() && CounterSide(stack.Head()->data) == other)
                              enemy.emplace_back(c, r);
                          for (const Counter& counter : stack)
                              if (counter.item != nullptr && counter.item->Parent() != nullptr &&
                                  !IsLeaderType(counter))
                                  units[CounterSide(counter)].push_back(counter);
                          // Free ground next to the side's own units, away from the enemy.
                          if (stack.IsEmpty() || CounterSide(stack.Head()->data) != side)
                              continue;
                          // Directions are walked from Up while IsValid holds. The find keeps a
                          // hex reached from two stacks from being listed twice.
                          for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                              HexCoor n;
                              if (engine.Adjacent(d, c, r, n) && engine.Stack(n.column, n.row).IsEmpty() &&
                                  !engine.AdjacentEnemy(n.column, n.row, side) && empty.size() < 12 &&
                                  std::find(empty.begin(), empty.end(), n) == empty.end())
                                  empty.push_back(n);
                          }
                      }
                  // The minimum counts give the records below counters of both sides and free
                  // hexes to use.
                  ASSERT_GE(units[side].size(), 4u);
                  ASSERT_GE(units[other].size(), 2u);
                  ASSERT_GE(empty.size(), 8u);
                  ASSERT_FALSE(enemy.empty());
                  // Builds a List<Counter> from the given counters in order, so the first counter
                  // heads each group.
                  auto group = [](std::initializer_list<Counter> counters) {
                      List<Counter> list;
                      for (const Counter& counter : counters)
                          list.Add(counter);
                      return list;
                  };
                  const Date now = engine.GetDate();
                  // past is one year before the battle's date and later is two hours after it. The
                  // expected schedule lines mark only the past entry with a leading "* ".
                  const Date past(now.Year() - 1, now.Month(), now.Day(), now.Hour(), now.Minute());
                  Date later = now;
                  later.AddMinutes(120);
                  List<Scheduled>& scheduled = engine.ScheduledGroups();
                  scheduled.Clear();
                  // passed belongs to the side to move and is already due. With chance 40 and
                  // bonus 10 it reads Med., the word for the 34 to 66 band either way.
                  Scheduled passed;
                  passed.counters = group({units[side][0]});
                  passed.hex = empty[0];
                  passed.date = past;
                  passed.chance = 40;
                  passed.bonus = 10;
                  scheduled.Add(passed);
                  // hidden belongs to the other side, which is put under fog below, so the
                  // schedule lists only two lines.
                  Scheduled hidden;
                  hidden.counters = group({units[other][0]});
                  hidden.hex = empty[1];
                  hidden.date = later;
                  hidden.chance = 20;
                  scheduled.Add(hidden);
                  // A group of three of the side's units with one enemy counter among them,
                  // and five arrival hexes.
                  Scheduled five;
                  // The enemy counter, third in the list, is dropped from the unit list under fog,
                  // which leaves units[side][3] as the third row.
                  five.counters = group({units[side][1], units[side][2], units[other][1], units[side][3]});
                  five.hex = empty[2];
                  five.date = later;
                  five.chance = 80;
                  // The five alternatives run from 10 to 14 percent. The expected line shows the
                  // main hex, then the first three alternatives with their percent and "...", then
                  // only the first unit's name followed by ", ...".
                  for (int i = 0; i < 5; ++i)
                      five.alternatives.Add(ArrivalHex(empty[size_t(3 + i)], 10 + i));
                  scheduled.Add(five);
                  engine.SetFOW(other, true);

                  const std::string side_name = SideName(side);
                  auto at = [](HexCoor hex) { return std::string(AtHexText(hex.column, hex.row).Text()); };
                  const std::vector<std::string> schedule_lines = {
                      "* " + std::string(past.Text().Text()) + " (Med.)" + at(passed.hex) + " " + side_name + " " +
                          units[side][0].Name(),
                      std::string(later.Text().Text()) + " (High)" + at(five.hex) + at(empty[3]) + "/10%" +
                          at(empty[4]) + "/11%" + at(empty[5]) + "/12%... " + side_name + " " + units[side][1].Name() +
                          ", ...",
                  };
                  // Selecting row 1 must make five's hex the view's current hex. ShowList then
                  // opens the unit list, whose script is set inside this one so it runs while the
                  // schedule is still open.
                  TestPrompts().ScriptDialog("ScheduleDialog", [&](QDialog& dialog) {
                      auto& schedule = static_cast<ScheduleDialog&>(dialog);
                      EXPECT_EQ(schedule.Lines(), schedule_lines);
                      schedule.SelectRow(1);
                      EXPECT_EQ(window.View().CurrentHex(), five.hex);
                      TestPrompts().ScriptDialog("UnitListDialog", [&](QDialog& list) {
                          const CounterList& counters = static_cast<UnitListDialog&>(list).Counters();
                          // The enemy counter under fog is left out, and each row's
                          // counter is its line's.
                          EXPECT_EQ(counters.CounterCount(), 3);
                          EXPECT_EQ(counters.count(), 3);
                          const Counter* third = counters.GetCounter(2);
                          EXPECT_TRUE(third != nullptr && third->item == units[side][3].item);
                          EXPECT_EQ(counters.item(2)->text().toStdString().rfind(units[side][3].Name(), 0), 0u);
                          EXPECT_NE(counters.item(0)->text().toStdString().find(", "), std::string::npos);
                          return 1;
                      });
                      schedule.ShowList();
                      return 1;
                  });
                  window.OnCommand(ReinfMenu::kScheduled);
                  // Exactly one UnitListDialog opened, the one that ShowList started.
                  EXPECT_EQ(Count(TestPrompts().ModalDialogs(), "UnitListDialog"), 1);

                  // Releases: the hidden side's is left out; selecting highlights and Cancel clears.
                  List<Release>& releases = engine.Releases();
                  releases.Clear();
                  Release mine;
                  mine.date = past;
                  mine.chance = 50;
                  mine.formation = units[side][0].item->Parent();
                  Release theirs = mine;
                  // theirs is a copy of mine with the other side's formation. It is added first,
                  // so the single expected line shows it is skipped rather than merely placed
                  // after mine.
                  theirs.formation = units[other][0].item->Parent();
                  releases.Add(theirs);
                  releases.Add(mine);
                  TestPrompts().ScriptDialog("ReleaseDialog", [&](QDialog& dialog) {
                      auto& release = static_cast<ReleaseDialog&>(dialog);
                      EXPECT_EQ(release.Lines(), std::vector<std::string>{"* " + std::string(past.Text().Text()) +
                                                                           " (Med.) " + side_name + " " +
                                                                           mine.formation->Name().Text()});
                      release.SelectRow(0);
                      // Selecting the row makes its formation the dialog's current one and the
                      // view's highlighted one. Returning Rejected must clear the highlight, which
                      // is checked after the command.
                      EXPECT_EQ(release.CurrentOrganization(), mine.formation);
                      EXPECT_EQ(window.View().HighlightedOrganization(), mine.formation);
                      return int(QDialog::Rejected);
                  });
                  window.OnCommand(ReinfMenu::kReleases);
                  EXPECT_EQ(window.View().HighlightedOrganization(), nullptr);
                  // Under remote control releases are refused; the schedule still shows.
                  window.SetMode(5);
                  window.SetLocalSide(other);
                  TestPrompts().ForgetModalDialogs();
                  window.OnCommand(ReinfMenu::kReleases);
                  EXPECT_EQ(window.StatusLine(), "Cannot show releases while under remote control");
                  window.OnCommand(ReinfMenu::kArrived);
                  EXPECT_EQ(window.StatusLine(), "Cannot show arrived units while under remote control");
                  window.OnCommand(ReinfMenu::kScheduled);
                  EXPECT_EQ(TestPrompts().ModalDialogs(), std::vector<std::string>{"ScheduleDialog"});
                  window.SetMode(0);
                  engine.SetFOW(other, false);

                  // Arrivals: one refused on an enemy hex, one placed by a double click,
                  // the last by OK after the dialog closed.
                  List<Reinforce>& arrived = engine.Reinforcements(-1);
                  // Three arrivals: the first on an enemy hex, and the other two the same single
                  // counter at two free hexes.
                  arrived.Clear();
                  Reinforce refused;
                  refused.counters = group({units[side][1], units[side][2], units[side][3]});
                  refused.hex = enemy[0];
                  arrived.Add(refused);
                  Reinforce first;
                  first.counters = group({units[side][0]});
                  first.hex = empty[8];
                  arrived.Add(first);
                  Reinforce second;
                  second.counters = group({units[side][0]});
                  second.hex = empty[9];
                  arrived.Add(second);
                  // The generator is reseeded to 5 before placing, keeping the battle written at
                  // the end comparable with the golden file.
                  Seed(5);
                  TestPrompts().ScriptDialog("ArrivedDialog", [&](QDialog& dialog) {
                      auto& list = static_cast<ArrivedDialog&>(dialog);
                      EXPECT_EQ(list.Lines().size(), 3u);
                      EXPECT_EQ(list.Lines()[0], side_name + " " + units[side][1].Name() + ", ..." + at(enemy[0]));
                      EXPECT_EQ(list.Lines()[1], side_name + " " + units[side][0].Name() + at(empty[8]));
                      list.SelectRow(0);
                      // A double click on the enemy-hex row is refused: the list keeps its three
                      // lines and the status line gets text.
                      list.OnDoubleClick();
                      EXPECT_EQ(list.Lines().size(), 3u);
                      EXPECT_FALSE(window.StatusLine().isEmpty());
                      list.SelectRow(1);
                      // The double click on row 1 places first and removes its line. Row 1 is then
                      // second, which the OK places once the dialog has closed.
                      list.OnDoubleClick();
                      EXPECT_EQ(list.Lines().size(), 2u);
                      list.SelectRow(1);
                      return int(QDialog::Accepted);
                  });
                  // Afterwards only the refused group remains, one counter stands at each of
                  // empty[8] and empty[9], and the auto-scroll pause is back at 0.
                  EXPECT_TRUE(window.CheckArrived());
                  EXPECT_EQ(arrived.Length(), 1);
                  EXPECT_EQ(engine.Stack(empty[8].column, empty[8].row).Length(), 1);
                  EXPECT_EQ(engine.Stack(empty[9].column, empty[9].row).Length(), 1);
                  EXPECT_EQ(_pause_auto_scrollX.load(), 0);

                  // The whole written battle is compared with the stored golden file in the shell
                  // test data folder.
                  const std::string golden = std::string(KDX_TEST_DATA) + "/shell/arrived.btl";
                  EXPECT_MATCHES_GOLDEN(Written(engine), golden);
              }),
              0);
}
