// A question put to the player of a network game (Next's "OK to advance?", the
// Arrived dialog) answered after the battle moved on or the player lost the right
// he was asked under: a peer's copy of the same battle voids no question and a copy
// of another battle does; a Commander demoted or switched under the question ends
// no phase; the Arrived dialog's double click places only where its OK would.
#include "GameRunSupport.h"
#include "LingeringBox.h"
#include "QtTestMain.h"
#include "SeededBattleSupport.h"
#include "SessionSupport.h"

#include "shell/ModemDialogs.h"
#include "shell/ModemMenu.h"
#include "shell/PhaseMenu.h"
#include "shell/ReinfDialogs.h"
#include "shell/ReinfMenu.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
constexpr uint32_t kOtherPlayer = 99;
const char* const kPhaseEnded = "The phase you were asked about has ended: nothing was done";
const char* const kRightLost = "You may no longer give the order you were asked about: nothing was done";

struct Standing {
    int turn, side, phase;
    bool operator==(const Standing&) const = default;
};

Standing StandingOf(GameEngine& engine)
{
    return {engine.Turn(), engine.SideToMove(), engine.CurrentPhase()};
}

// The window hosts a session and plays the side to move, both sides by hand with
// no fog of war, nothing arrived, asking before advancing.
void HostTheSideToMove(MainWindow& window)
{
    GameEngine& engine = window.Engine();
    engine.SetManual(0);
    engine.SetManual(1);
    engine.SetFOW(0, false);
    engine.SetFOW(1, false);
    engine.Reinforcements(0).Clear();
    engine.Reinforcements(1).Clear();
    OptionRegistry::SetValue("ask", 1);
    OptionRegistry::SetValue("save", 0);
    window.SetPeerOptions(session_test::Loopback());
    TestPrompts().ScriptDialog("PlayerDialog", [](QDialog&) { return int(QDialog::Accepted); });
    window.OnCommand(ModemMenu::ID_MODEM_SERVER);
    ASSERT_EQ(window.Mode(), kModeHost);
    window.SetLocalSide(engine.SideToMove());
    ASSERT_TRUE(window.IsCommander());
}

// A second player of the side to move takes its command.
void Demote(MainWindow& window)
{
    const int mover = window.Engine().SideToMove();
    window.AddPlayer("Second", mover, kOtherPlayer);
    window.Promote(2, mover);
    EXPECT_FALSE(window.IsCommander());
}

// The battle on screen under another title, in the same phase.
std::string AnotherBattle(const GameEngine& engine)
{
    Control copy;
    std::istringstream in(Written(engine));
    EXPECT_TRUE(copy.Read(in, false));
    copy.SetBattleTitle("Another Battle");
    return Written(copy);
}

// Next asks; while the question is up `meanwhile` runs; then it is answered OK.
void NextAnsweredAfter(MainWindow& window, const std::function<void()>& meanwhile)
{
    window.SetStatusLine("");
    LingeringBox box(PhaseMenu::kAskTitle, 2);
    box.on_open = meanwhile;
    window.OnCommand(PhaseMenu::kNextPhase);
    EXPECT_EQ(box.shown, 1);
}

class LateAnswerWindow : public GameRunFixture
{
};
} // namespace

// A resync, a joiner's or a drifted machine's copy of the battle is the battle the
// question was asked in: its OK ends the phase. A copy of another battle in the
// same phase voids the question.
TEST_F(LateAnswerWindow, APeersCopyOfTheSameBattleKeepsTheQuestionAndACopyOfAnotherVoidsIt)
{
    EXPECT_EQ(Run({}, [](MainWindow& window) {
                  HostTheSideToMove(window);
                  GameEngine& engine = window.Engine();
                  const int mover = engine.SideToMove();
                  window.AddPlayer("Second", mover, kOtherPlayer);
                  const struct {
                      const char* name;
                      bool same_battle;
                  } cases[] = {{"the same battle", true}, {"another battle", false}};
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      const std::string copy = "s" + std::to_string(mover) + "\n" +
                                               (c.same_battle ? Written(engine) : AnotherBattle(engine));
                      const Standing asked = StandingOf(engine);
                      NextAnsweredAfter(window, [&] {
                          EXPECT_TRUE(window.ProcessMessage(MessageSource::Peer(kOtherPlayer), copy).ok);
                      });
                      EXPECT_EQ(!(StandingOf(engine) == asked), c.same_battle);
                      EXPECT_EQ(window.StatusLine().toStdString() == kPhaseEnded, !c.same_battle);
                  }
              }),
              0);
}

// The host's Commander is switched to the other side, or a second player of his
// side is made its Commander, while "OK to advance?" is up: his OK ends nothing.
TEST_F(LateAnswerWindow, ACommanderSwitchedOrDemotedUnderTheQuestionEndsNoPhase)
{
    EXPECT_EQ(Run({}, [](MainWindow& window) {
                  HostTheSideToMove(window);
                  GameEngine& engine = window.Engine();
                  const int mover = engine.SideToMove();
                  const Standing asked = StandingOf(engine);
                  NextAnsweredAfter(window, [&] { window.SetLocalSide(OtherSide(mover)); });
                  EXPECT_EQ(StandingOf(engine), asked);
                  EXPECT_EQ(window.StatusLine().toStdString(), kRightLost);

                  window.SetLocalSide(mover);
                  ASSERT_TRUE(window.IsCommander());
                  NextAnsweredAfter(window, [&] { Demote(window); });
                  EXPECT_EQ(StandingOf(engine), asked);
                  EXPECT_EQ(window.StatusLine().toStdString(), kRightLost);
              }),
              0);
}

// A double click in the Arrived dialog places the group at once: only while the
// dialog's phase stands and its player still commands the side, as its OK.
TEST_F(LateAnswerWindow, TheArrivedDialogsDoubleClickPlacesOnlyWhereItsOkWould)
{
    EXPECT_EQ(Run({}, [](MainWindow& window) {
                  HostTheSideToMove(window);
                  GameEngine& engine = window.Engine();
                  const int mover = engine.SideToMove();
                  const struct {
                      const char* name;
                      std::function<void()> meanwhile;
                      const char* refusal;
                  } cases[] = {
                      {"the Commander demoted", [&] { Demote(window); }, kRightLost},
                      // Into the side's next Movement Phase, where a group could be placed.
                      {"the phase ended",
                       [&] {
                           do
                               engine.NextPhase();
                           while (engine.SideToMove() != mover || engine.CurrentPhase() != MovementPhase);
                       },
                       kPhaseEnded},
                  };
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      const Reinforce group = ArrivalBeside(engine);
                      ASSERT_FALSE(group.counters.IsEmpty());
                      engine.Reinforcements(-1).Clear();
                      engine.Reinforcements(-1).Add(group);
                      window.SetStatusLine("");
                      TestPrompts().ScriptDialog("ArrivedDialog", [&](QDialog& dialog) {
                          auto& arrived = static_cast<ArrivedDialog&>(dialog);
                          c.meanwhile();
                          arrived.SelectRow(0);
                          arrived.OnDoubleClick();
                          return int(QDialog::Rejected);
                      });
                      window.OnCommand(ReinfMenu::kArrived);
                      EXPECT_TRUE(engine.Stack(group.hex.column, group.hex.row).IsEmpty());
                      EXPECT_EQ(engine.Reinforcements(-1).Length(), 1);
                      EXPECT_EQ(window.StatusLine().toStdString(), c.refusal);
                      if (!window.IsCommander()) {
                          TestPrompts().ExpectBox(IDOK); // "Player 'Second' has left the game"
                          TestPrompts().ExpectBox(IDOK); // "You are the Commander for your side"
                          window.Net().LostPlayer("Second", kOtherPlayer);
                          ASSERT_TRUE(window.IsCommander());
                      }
                  }
              }),
              0);
}
