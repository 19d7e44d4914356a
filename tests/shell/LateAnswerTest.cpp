// A question put to the player of a network game (Next's "OK to advance?", the
// Arrived dialog, the removal's) answered after the battle moved on or the player
// lost the right he was asked under: a peer's copy of the same battle voids no
// question and a copy of another battle (another number, whatever its title) does;
// a Commander demoted or switched under the question ends no phase; the Arrived
// dialog's double click places only where its OK would; a removal acts on the units
// chosen, wherever a copy put their rows. A copy of the battle where it stands shows
// no phase box over the question and leaves the Guns dialog open; a copy of another
// battle or phase does both, and the status line says why the Guns dialog closed,
// as it does when the side's Commander ends the phase.
#include "GameRunSupport.h"
#include "LingeringBox.h"
#include "QtTestMain.h"
#include "SeededBattleSupport.h"
#include "SessionSupport.h"

#include "multiplayer/SessionMessage.h"
#include "shell/ArtDialog.h"
#include "shell/ModemDialogs.h"
#include "shell/ModemMenu.h"
#include "shell/PhaseMenu.h"
#include "shell/ReinfDialogs.h"
#include "shell/ReinfMenu.h"
#include "shell/Settings.h"
#include "shell/UnitsMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The window plays on as a caller of the side to move whose host is the second
// player: a copy of another battle, or of the battle a phase on, reaches a player
// from the host alone (the host takes no player's resync of another battle or
// phase).
void HostIsTheOtherPlayer(MainWindow& window)
{
    window.SetMode(kModeCaller);
    window.SetHostPlayer(kOtherPlayer);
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

// The battle text as a peer of the side to move sends it, with the battle's number.
std::string CopyOf(GameEngine& engine, const std::string& battle, uint64_t number)
{
    return "s" + std::to_string(engine.SideToMove()) + " " + std::to_string(number) + "\n" + battle;
}

// A second player of the side to move joins, and the peers hold the battle as it
// stands here, computer control off: his copy of it has been read.
void SecondPlayerInStep(MainWindow& window)
{
    GameEngine& engine = window.Engine();
    window.AddPlayer("Second", engine.SideToMove(), kOtherPlayer);
    ASSERT_TRUE(window
                    .ProcessMessage(MessageSource::Peer(kOtherPlayer),
                                    CopyOf(engine, Written(engine), window.State().battle))
                    .ok);
}

// Moves a unit of the side to move onto an empty hex of the map's west edge, with
// no enemy beside it, from where it may leave the map; answers that hex.
HexCoor OntoTheEdge(GameEngine& engine)
{
    const int side = engine.SideToMove();
    HexCoor edge(-1, -1);
    for (int r = 0; r < engine.Height() && edge.column < 0; ++r)
        if (engine.Stack(0, r).IsEmpty() && !engine.AdjacentEnemy(0, r, side))
            edge = HexCoor(0, r);
    for (int c = 1; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r) {
            List<Counter>& stack = engine.Stack(c, r);
            if (edge.column < 0 || stack.IsEmpty() || CounterSide(stack.Head()->data) != side)
                continue;
            const Counter unit = stack.Head()->data;
            stack.Delete(stack.Head());
            engine.Stack(edge.column, edge.row).Add(unit);
            return edge;
        }
    return HexCoor(-1, -1);
}

// Whether a counter of the item at `path` stands anywhere on the map.
bool OnTheMap(GameEngine& engine, const std::string& path)
{
    const Item* item = engine.Ob().FindItem(path.c_str());
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            for (const Counter& counter : engine.Stack(c, r))
                if (counter.item == item)
                    return true;
    return false;
}

// The battle text `battle` moved on by one phase.
std::string APhaseOn(const std::string& battle)
{
    Control copy;
    std::istringstream in(battle);
    EXPECT_TRUE(copy.Read(in, false));
    EXPECT_TRUE(copy.NextPhase());
    return Written(copy);
}

// The batteries of the side to move limbered (no fire) or unlimbered, the first
// `unlimbered` of them by their place on the map; answers how many there are.
int UnlimberGuns(GameEngine& engine, int unlimbered)
{
    int count = 0;
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            for (Counter& counter : engine.Stack(c, r)) {
                if (!IsGunType(counter) || CounterSide(counter) != engine.SideToMove())
                    continue;
                if (count++ < unlimbered)
                    counter.flags &= ~kColumn;
                else
                    counter.flags |= kColumn;
            }
    return count;
}

// The batteries of the side to move, by their place on the map, limbered or
// unlimbered as `unlimbered` says of each.
void SetGuns(GameEngine& engine, const std::function<bool(int)>& unlimbered)
{
    int index = 0;
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            for (Counter& counter : engine.Stack(c, r)) {
                if (!IsGunType(counter) || CounterSide(counter) != engine.SideToMove())
                    continue;
                if (unlimbered(index++))
                    counter.flags &= ~kColumn;
                else
                    counter.flags |= kColumn;
            }
}

// The unit of the battery the Guns dialog has selected; empty when none is.
std::string SelectedGun(MainWindow& window)
{
    HexCoor hex;
    int position = 0;
    if (!window.SelectedBattery(hex, position))
        return {};
    int p = 0;
    for (const Counter& counter : window.Engine().Stack(hex.column, hex.row))
        if (++p == position)
            return window.Engine().Ob().ItemPath(counter.item).Text();
    return {};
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
                  ASSERT_NO_FATAL_FAILURE(HostIsTheOtherPlayer(window));
                  const struct {
                      const char* name;
                      bool same_battle;
                  } cases[] = {{"the same battle", true}, {"another battle", false}};
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      const uint64_t number = window.State().battle;
                      const std::string copy = c.same_battle
                                                   ? CopyOf(engine, Written(engine), number)
                                                   : CopyOf(engine, AnotherBattle(engine), number + 1);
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

// A player of the side to move who is not its Commander says with Next that he is
// done. With Ask Before Advancing on, the box asks him first, as it asks the
// Commander: Cancel says nothing, OK marks him done and tells the others (j); an
// OK given after the phase ended says nothing either.
TEST_F(LateAnswerWindow, ASecondPlayersNextAsksBeforeItSaysHeIsDone)
{
    EXPECT_EQ(Run({},
                  [](MainWindow& window) {
                      HostTheSideToMove(window);
                      GameEngine& engine = window.Engine();
                      ASSERT_NO_FATAL_FAILURE(Demote(window));
                      const uint32_t self = window.State().local_player;
                      const auto done = [&] { return (window.Players().Player(self)->flags & 1) != 0; };
                      for (const int answer : {IDCANCEL, IDOK}) {
                          SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
                          LingeringBox box(PhaseMenu::kAskTitle, 2);
                          box.answer = answer;
                          window.OnCommand(PhaseMenu::kNextPhase);
                          EXPECT_EQ(box.shown, 1) << "Next said he was done without asking";
                          EXPECT_EQ(done(), answer == IDOK);
                      }
                      window.ClearDone();
                      const Standing asked = StandingOf(engine);
                      {
                          LingeringBox box(PhaseMenu::kAskTitle, 2);
                          box.on_open = [&] { window.AdvanceNext(false); };
                          window.OnCommand(PhaseMenu::kNextPhase);
                          EXPECT_EQ(box.shown, 1);
                      }
                      EXPECT_FALSE(StandingOf(engine) == asked);
                      EXPECT_EQ(window.StatusLine().toStdString(), kPhaseEnded);
                      EXPECT_FALSE(done());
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

// A battle is known by its number, not by its title: a copy of the same scenario
// in the same phase that carries another number (the host chose File > New, or
// opened its file again) voids the question, on every machine; a copy carrying
// the number of the battle standing here (a resync) leaves it standing.
TEST_F(LateAnswerWindow, ANewBattleOfTheSameScenarioVoidsTheQuestionAndAResyncDoesNot)
{
    EXPECT_EQ(Run({}, [](MainWindow& window) {
                  HostTheSideToMove(window);
                  GameEngine& engine = window.Engine();
                  ASSERT_NO_FATAL_FAILURE(SecondPlayerInStep(window));
                  ASSERT_NO_FATAL_FAILURE(HostIsTheOtherPlayer(window));
                  for (const bool resync : {false, true}) {
                      SCOPED_TRACE(resync ? "a resync" : "a new battle of the same scenario");
                      const uint64_t here = window.State().battle;
                      ASSERT_NE(here, 0u);
                      const uint64_t sent = resync ? here : here + 1;
                      const std::string copy = CopyOf(engine, Written(engine), sent);
                      const Standing asked = StandingOf(engine);
                      NextAnsweredAfter(window, [&] {
                          EXPECT_TRUE(window.ProcessMessage(MessageSource::Peer(kOtherPlayer), copy).ok);
                      });
                      EXPECT_EQ(!(StandingOf(engine) == asked), resync);
                      EXPECT_EQ(window.StatusLine().toStdString() == kPhaseEnded, !resync);
                      EXPECT_EQ(window.State().battle, sent);
                  }
              }),
              0);
}

// "OK to remove selected units from map?" answered Yes after a copy of the battle
// cleared the selection: a resync leaves the question standing and the unit the
// player chose leaves the map; a copy in which that unit stands elsewhere is
// refused for that reason, and the unit stays.
TEST_F(LateAnswerWindow, ARemovalAnsweredAfterACopyActsOnTheChosenUnitOrSaysWhyNot)
{
    EXPECT_EQ(Run({}, [](MainWindow& window) {
                  HostTheSideToMove(window);
                  GameEngine& engine = window.Engine();
                  ASSERT_EQ(engine.CurrentPhase(), MovementPhase);
                  // The host's player commands the whole side; the second player of the
                  // side sends the copies and commands nothing.
                  PlayerLists& players = window.Players();
                  PlayerLists::AssignWholeSide(engine.Ob(), engine.SideToMove(),
                                               players.Player(window.State().local_player)->organisations);
                  window.AddPlayer("Second", engine.SideToMove(), kOtherPlayer);
                  players.Player(kOtherPlayer)->organisations.Clear();
                  const struct {
                      const char* name;
                      bool unit_moved_back;
                      const char* status;
                  } cases[] = {
                      {"a resync", false, nullptr},
                      {"a copy with the unit elsewhere", true,
                       "The units you were asked about have left their hex: nothing was done"},
                  };
                  for (const auto& c : cases) {
                      SCOPED_TRACE(c.name);
                      const std::string before = Written(engine);
                      const HexCoor edge = OntoTheEdge(engine);
                      ASSERT_GE(edge.column, 0);
                      const std::string path =
                          engine.Ob().ItemPath(engine.Stack(edge.column, edge.row).Head()->data.item).Text();
                      const std::string copy =
                          CopyOf(engine, c.unit_moved_back ? before : Written(engine), window.State().battle);
                      const int row = 0;
                      window.SetHexRange(edge.column, edge.row, &row, 1);
                      window.SetStatusLine("");
                      LingeringBox box("Remove Dialog", 2);
                      box.answer = IDYES;
                      box.on_open = [&] {
                          EXPECT_TRUE(window.ProcessMessage(MessageSource::Peer(kOtherPlayer), copy).ok);
                      };
                      window.OnCommand(UnitsMenu::ID_REMOVE);
                      EXPECT_EQ(box.shown, 1);
                      EXPECT_EQ(OnTheMap(engine, path), c.unit_moved_back);
                      const std::string status = window.StatusLine().toStdString();
                      if (c.status != nullptr)
                          EXPECT_EQ(status, c.status);
                      else
                          EXPECT_EQ(status.find("nothing was done"), std::string::npos) << status;
                  }
              }),
              0);
}

// A peer's copy read while "OK to advance?" is up: the same battle standing where its
// phase began here begins no phase, and no phase box comes over the question; a new
// battle of the same scenario, or the same battle a phase on, shows its box.
TEST_F(LateAnswerWindow, OnlyACopyOfANewBattleOrPhaseShowsAPhaseBoxOverTheQuestion)
{
    EXPECT_EQ(Run({},
                  [](MainWindow& window) {
                      HostTheSideToMove(window);
                      GameEngine& engine = window.Engine();
                      ASSERT_NO_FATAL_FAILURE(SecondPlayerInStep(window));
                      ASSERT_NO_FATAL_FAILURE(HostIsTheOtherPlayer(window));
                      const struct {
                          const char* name;
                          bool new_battle, phase_on, box;
                      } cases[] = {
                          {"a resync", false, false, false},
                          {"a new battle of the same scenario", true, false, true},
                          {"the same battle a phase on", false, true, true},
                      };
                      for (const auto& c : cases) {
                          SCOPED_TRACE(c.name);
                          const uint64_t here = window.State().battle;
                          const std::string battle = Written(engine);
                          const uint64_t sent = c.new_battle ? here + 1 : here;
                          const std::string copy =
                              CopyOf(engine, c.phase_on ? APhaseOn(battle) : battle, sent);
                          window.SetStatusLine("");
                          LingeringBox box(PhaseMenu::kAskTitle, 2);
                          box.answer = IDCANCEL;
                          box.on_open = [&] {
                              EXPECT_TRUE(window.ProcessMessage(MessageSource::Peer(kOtherPlayer), copy).ok);
                          };
                          window.OnCommand(PhaseMenu::kNextPhase);
                          EXPECT_EQ(box.shown, 1);
                          EXPECT_EQ(std::ranges::count(box.over_it, "BlankDialog"), c.box ? 1 : 0);
                      }
                  }),
              0);
}

// The Guns dialog is open, its first battery selected, as a peer's copy of the
// battle comes. A resync leaves it open, its list and selection taken from the copy
// (one battery fewer unlimbered there), and says nothing; a copy in which no battery
// may fire, a new battle, or the same battle a phase on closes it and the status
// line says why.
TEST_F(LateAnswerWindow, ACopyLeavesTheGunsDialogOpenInItsPhaseElseSaysWhyItClosed)
{
    EXPECT_EQ(Run({},
                  [](MainWindow& window) {
                      HostTheSideToMove(window);
                      GameEngine& engine = window.Engine();
                      ASSERT_GE(UnlimberGuns(engine, 0), 2);
                      ASSERT_NO_FATAL_FAILURE(SecondPlayerInStep(window));
                      ASSERT_NO_FATAL_FAILURE(HostIsTheOtherPlayer(window));
                      const struct {
                          const char* name;
                          int unlimbered;
                          bool new_battle, phase_on;
                          const char* status;
                      } cases[] = {
                          {"a resync", 1, false, false, nullptr},
                          {"a resync with no battery to fire", 0, false, false,
                           "No guns units are available any more: the Guns dialog was closed"},
                          {"a new battle of the same scenario", 1, true, false,
                           "The phase of the Guns dialog has ended: the dialog was closed"},
                          {"the same battle a phase on", 1, false, true,
                           "The phase of the Guns dialog has ended: the dialog was closed"},
                      };
                      for (const auto& c : cases) {
                          SCOPED_TRACE(c.name);
                          const uint64_t here = window.State().battle;
                          ArtDialog& guns = *window.Guns();
                          // The copy of the battle with `unlimbered` batteries that may fire.
                          UnlimberGuns(engine, c.unlimbered);
                          const std::string battle = Written(engine);
                          const uint64_t sent = c.new_battle ? here + 1 : here;
                          const std::string copy =
                              CopyOf(engine, c.phase_on ? APhaseOn(battle) : battle, sent);
                          // Here two may fire.
                          UnlimberGuns(engine, 2);
                          window.OnCommand(UnitsMenu::ID_GUNS_DIALOG);
                          ASSERT_TRUE(guns.isVisible()) << window.StatusLine().toStdString();
                          ASSERT_EQ(guns.List()->count(), 2);
                          guns.List()->setCurrentRow(0);
                          window.SetStatusLine("");
                          EXPECT_TRUE(window.ProcessMessage(MessageSource::Peer(kOtherPlayer), copy).ok);
                          const std::string status = window.StatusLine().toStdString();
                          if (c.status == nullptr) {
                              EXPECT_TRUE(guns.isVisible());
                              EXPECT_EQ(guns.List()->count(), 1);
                              HexCoor hex;
                              int position = 0;
                              EXPECT_TRUE(window.SelectedBattery(hex, position));
                              EXPECT_EQ(window.View().HighlightMode(), 14)
                                  << "the battery's reach shown again";
                              EXPECT_FALSE(window.IsMoveMode()) << "still in Fire mode";
                              EXPECT_EQ(status.find("Guns dialog"), std::string::npos) << status;
                              guns.OnOK();
                          } else {
                              EXPECT_FALSE(guns.isVisible());
                              EXPECT_EQ(status, c.status);
                          }
                      }
                  }),
              0);
}

// The Guns dialog is open on a player who is not his side's Commander when the
// Commander ends the phase (his Next, or his turn timer): the phase goes on, the
// dialog closes, and the status line says why, as it does for a copy a phase on.
TEST_F(LateAnswerWindow, ThePhaseEndedByTheCommanderClosesTheGunsDialogAndSaysWhy)
{
    for (const bool by_timer : {false, true}) {
        SCOPED_TRACE(by_timer ? "by his turn timer" : "by his Next");
        EXPECT_EQ(Run({},
                      [by_timer](MainWindow& window) {
                          HostTheSideToMove(window);
                          GameEngine& engine = window.Engine();
                          Demote(window);
                          ASSERT_GE(UnlimberGuns(engine, 2), 2);
                          window.OnCommand(UnitsMenu::ID_GUNS_DIALOG);
                          ArtDialog& guns = *window.Guns();
                          ASSERT_TRUE(guns.isVisible()) << window.StatusLine().toStdString();
                          const Standing asked = StandingOf(engine);
                          window.SetStatusLine("");
                          EXPECT_TRUE(window
                                          .ProcessMessage(MessageSource::Peer(kOtherPlayer),
                                                          session_text::PhaseEnd(by_timer, asked.turn,
                                                                                 asked.side, asked.phase))
                                          .ok);
                          EXPECT_FALSE(StandingOf(engine) == asked) << "the phase has ended";
                          EXPECT_FALSE(guns.isVisible());
                          EXPECT_EQ(window.StatusLine().toStdString(),
                                    "The phase of the Guns dialog has ended: the dialog was closed");
                      }),
                  0);
    }
}

// The Guns dialog kept open through a copy of the battle keeps the battery the
// player selected, wherever its row is in the copy's list, and selects none when
// the copy lists it no more; a list with none selected stays so. Never the row
// of another battery.
TEST_F(LateAnswerWindow, TheGunsDialogKeptThroughACopyKeepsTheSelectedBatteryOrNone)
{
    EXPECT_EQ(Run({},
                  [](MainWindow& window) {
                      HostTheSideToMove(window);
                      GameEngine& engine = window.Engine();
                      const int count = UnlimberGuns(engine, 0);
                      ASSERT_GE(count, 3);
                      ASSERT_NO_FATAL_FAILURE(SecondPlayerInStep(window));
                      ArtDialog& guns = *window.Guns();
                      // A battery that may fire, with one before it in the list.
                      SetGuns(engine, [](int) { return true; });
                      window.OnCommand(UnitsMenu::ID_GUNS_DIALOG);
                      ASSERT_EQ(guns.List()->count(), count);
                      int chosen = 1;
                      while (chosen < count && guns.List()->IsGreyed(chosen))
                          ++chosen;
                      ASSERT_LT(chosen, count);
                      guns.OnOK();
                      const struct {
                          const char* name;
                          bool selects, listed_in_copy;
                      } cases[] = {
                          {"another battery comes before it", true, true},
                          {"the copy lists it no more", true, false},
                          {"none was selected", false, true},
                      };
                      for (const auto& c : cases) {
                          SCOPED_TRACE(c.name);
                          // The copy lists every battery but, where said, the chosen one.
                          SetGuns(engine, [&](int gun) { return c.listed_in_copy || gun != chosen; });
                          const std::string copy = CopyOf(engine, Written(engine), window.State().battle);
                          // Here the first battery is limbered: the chosen one is a row higher.
                          SetGuns(engine, [](int gun) { return gun != 0; });
                          window.OnCommand(UnitsMenu::ID_GUNS_DIALOG);
                          ASSERT_TRUE(guns.isVisible()) << window.StatusLine().toStdString();
                          guns.List()->setCurrentRow(c.selects ? chosen - 1 : -1);
                          if (!c.selects)
                              guns.List()->clearSelection();
                          const std::string selected = SelectedGun(window);
                          ASSERT_EQ(selected.empty(), !c.selects);
                          EXPECT_TRUE(window.ProcessMessage(MessageSource::Peer(kOtherPlayer), copy).ok);
                          ASSERT_TRUE(guns.isVisible());
                          EXPECT_EQ(SelectedGun(window), c.selects && c.listed_in_copy ? selected : "");
                          guns.OnOK();
                      }
                  }),
              0);
}
