// Recording a battle from the Modes menu and replaying it from File > Replay in
// the game window; the refusals of the commands that need another mode.

#include "../EventPoll.h"
#include "FireRecords.h"
#include "GameWindowFixture.h"
#include "JumpDialogPlayer.h"
#include "LingeringBox.h"

#include "ai/AIStep.h"
#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "platform/Prompt.h"
#include "shell/AIMenu.h"
#include "shell/MapStatus.h"
#include "shell/ModemMenu.h"
#include "shell/PhaseMenu.h"
#include "shell/Settings.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace window_test
{
namespace
{

std::string HexText(GameEngine& e, HexCoor hex)
{
    std::ostringstream out;
    e.WriteHex(out, hex.column, hex.row);
    return out.str();
}

// The battle as its file holds it, without the computer's plans, which no message
// carries: its orders, and the entries of its scripts (it uses them up as it
// plays), which are emptied first.
std::string BattleText(GameEngine& e)
{
    for (int i = 0; i < e.ScriptCount(); ++i)
        e.Script(i).entries.Clear();
    std::ostringstream out;
    e.Units::Write(out);
    return out.str();
}

// Two-Player Hot-Seat from the Modes menu; the battle on screen is not saved first,
// and goes on with the player of the side to move, who is greeted.
void StartHotSeat(MainWindow& window)
{
    TestPrompts().ExpectBox(IDNO);
    TestPrompts().ExpectBox(IDOK);
    window.OnCommand(ModemMenu::ID_MODEM_HOTSEAT);
    ASSERT_EQ(window.Mode(), kModeHotSeat);
}

std::string BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Next until the other side moves (the hot-seat file saved under `path` and read
// back for the next player), then on until a replay started on the way has ended.
void HandOverTurn(MainWindow& window, const QString& path)
{
    GameEngine& e = window.Engine();
    const int side = e.SideToMove();
    TestPrompts().QueueFileName(path);
    for (int i = 0; i < 12 && e.SideToMove() == side; ++i)
        window.OnCommand(PhaseMenu::kNextPhase);
    PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(20));
}

// A recording into `path` (Modes > Record Battle, on and off again) of moves of the
// side to move, one a unit, each to a free neighbouring hex; the moves.
std::vector<FreeStep> RecordMoves(MainWindow& window, const std::string& path, int count)
{
    GameEngine& e = window.Engine();
    TestPrompts().QueueFileName(QString::fromStdString(path));
    window.OnCommand(ModemMenu::ID_MODEM_RECORD);
    EXPECT_EQ(window.Mode(), kModeRecord);
    std::vector<FreeStep> moves;
    for (int skip = 0; skip < count; ++skip) {
        const std::optional<FreeStep> step = FindFreeStep(e, skip);
        if (!step) {
            ADD_FAILURE() << "no free step " << skip;
            break;
        }
        int selection[1] = {1};
        EXPECT_TRUE(e.MoveTo(step->from.column, step->from.row, step->to.column, step->to.row, selection, 1));
        window.ModemMove(step->from, step->to);
        moves.push_back(*step);
    }
    window.OnCommand(ModemMenu::ID_MODEM_RECORD);
    EXPECT_EQ(window.Mode(), kModeOff);
    return moves;
}

TEST_F(GameWindow, ARecordingIsReplayedFromFileReplay)
{
    Run({}, [&](MainWindow& window) {
        const std::string path = m_home.Path() + "/Saves/test.btr";
        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        ASSERT_EQ(window.Mode(), kModeRecord);

        GameEngine& e = window.Engine();
        HexCoor from, to;
        for (int c = 0; c < e.Width() && to.IsNone(); ++c)
            for (int r = 0; r < e.Height() && to.IsNone(); ++r) {
                if (e.TopUnitSide(c, r) != e.SideToMove())
                    continue;
                for (Direction d = Direction::Up; d.IsValid() && to.IsNone(); d.Next()) {
                    HexCoor n;
                    if (e.Adjacent(d, c, r, n) && e.Stack(n.column, n.row).IsEmpty()) {
                        from = HexCoor(c, r);
                        to = n;
                    }
                }
            }
        ASSERT_FALSE(to.IsNone());
        const std::string start_from = HexText(e, from);
        int selection[1] = {1};
        e.MoveTo(from.column, from.row, to.column, to.row, selection, 1);
        window.ModemMove(from, to);
        const std::string moved_from = HexText(e, from);
        const std::string moved_to = HexText(e, to);
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        EXPECT_EQ(window.Mode(), kModeOff);
        ASSERT_TRUE(std::filesystem::exists(path));

        // The battle on screen goes back to the start before the replay.
        e.MoveTo(to.column, to.row, from.column, from.row, selection, 1);
        TestPrompts().ExpectBox(IDNO); // not saved
        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ID_FILE_REPLAY);
        EXPECT_TRUE(window.IsReplaying());
        EXPECT_FALSE(window.IsLocalControl());
        // A running replay closes without the save question, changed or not.
        window.XCWindow::SetChanged(true);
        const size_t boxes = TestPrompts().Boxes().size();
        EXPECT_TRUE(window.CanClose());
        EXPECT_EQ(TestPrompts().Boxes().size(), boxes);
        // A replay speed key with "Confirm Speed Changes" on: while the Action Speed
        // box is up the replay holds, its end and its boxes coming after it.
        OptionRegistry::SetValue("confirmspeeds", 1);
        {
            LingeringBox box("Action Speed", 2000);
            bool replaying_inside = false;
            box.on_close = [&] { replaying_inside = window.IsReplaying(); };
            window.OnCommand(AIMenu::ID_SPEED_REPLAY_TOP);
            EXPECT_EQ(box.shown, 1);
            EXPECT_TRUE(replaying_inside);
            EXPECT_TRUE(box.over_it.empty()) << box.over_it.front();
        }
        OptionRegistry::SetValue("confirmspeeds", 0);
        TestPrompts().ExpectBox(IDOK);
        PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(20));
        EXPECT_FALSE(window.IsReplaying());
        bool ended = false;
        for (const auto& box : TestPrompts().Boxes())
            ended = ended || box.text == "End of Battle Replay";
        EXPECT_TRUE(ended);
        EXPECT_EQ(HexText(e, to).substr(0, 20), moved_to.substr(0, 20));
        EXPECT_EQ(HexText(e, from).substr(0, 2), moved_from.substr(0, 2));
        EXPECT_NE(start_from, moved_from);
        EXPECT_TRUE(window.IsLocalControl());
    });
}

// The jump dialog opened with J while a recording of three moves replays: the
// replay goes on under it to the recording's end and the dialog's picture follows
// the moves; the box that tells of the end waits until a click on the picture has
// closed the dialog.
TEST_F(GameWindow, AReplayGoesOnUnderTheJumpDialog)
{
    const uint32_t delay = Global_Delay_In_Replay;
    Run({}, [&](MainWindow& window) {
        GameEngine& e = window.Engine();
        const std::string path = m_home.Path() + "/Saves/jump.btr";
        ASSERT_EQ(RecordMoves(window, path, 3).size(), 3u);
        const std::string moved = BattleText(e);

        // Each move is followed by a pause of half the replay delay.
        Global_Delay_In_Replay = 1000;
        TestPrompts().ExpectBox(IDNO); // not saved
        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ID_FILE_REPLAY);
        ASSERT_TRUE(window.IsReplaying());
        TestPrompts().ExpectBox(IDOK);
        const auto ended = [] {
            const auto& boxes = TestPrompts().Boxes();
            return std::any_of(boxes.begin(), boxes.end(),
                               [](const auto& box) { return box.text == "End of Battle Replay"; });
        };
        bool ended_inside = false;
        int held_looks = 0;
        JumpDialogPlayer player(std::chrono::seconds(60));
        player.look = [&](JumpDialog&) {
            ended_inside = ended_inside || ended();
            held_looks = window.IsReplaying() ? 0 : held_looks + 1;
            return player.picture_changed && held_looks > 3 * XcNestedRun::kRecheckMs / 20;
        };
        QTest::keyClick(window.View().viewport(), Qt::Key_J);
        EXPECT_TRUE(player.clicked) << "the dialog was still up when its bound passed, the replay "
                                    << (window.IsReplaying() ? "running" : "ended");
        EXPECT_TRUE(player.picture_changed);
        EXPECT_FALSE(ended_inside) << "the end's box came over the dialog";
        EXPECT_TRUE(PumpEventsUntil(ended, std::chrono::seconds(20)));
        EXPECT_FALSE(window.IsReplaying());
        EXPECT_EQ(BattleText(e), moved);
    });
    Global_Delay_In_Replay = delay;
}

// The battle a recording's replay leaves is the recording's, not the one of the
// file on screen before: whatever the answer to the save question that follows
// (here File > Open's), the player's file stays as it was; Yes asks for a name.
TEST_F(GameWindow, TheReplayOfARecordingNeverWritesOverTheFileOnScreenBefore)
{
    Run({}, [&](MainWindow& window) {
        GameEngine& e = window.Engine();
        const std::string recording = m_home.Path() + "/Saves/turn1.btr";
        ASSERT_EQ(RecordMoves(window, recording, 1).size(), 1u);
        // The player's own battle, a turn on.
        e.SetTurn(2);
        const std::string mine = m_home.Path() + "/Saves/mine.btl";
        TestPrompts().QueueFileName(QString::fromStdString(mine));
        window.OnCommand(ID_FILE_SAVE_AS);
        const std::string mine_bytes = BytesOf(mine);
        ASSERT_FALSE(mine_bytes.empty());
        const std::string other = m_home.Path() + "/Saves/other.btl";
        for (const int answer : {IDYES, IDNO, IDCANCEL}) {
            SCOPED_TRACE(answer);
            window.XCWindow::SetChanged(false);
            TestPrompts().QueueFileName(QString::fromStdString(mine));
            window.OnCommand(ID_FILE_OPEN);
            ASSERT_EQ(e.Turn(), 2);
            TestPrompts().QueueFileName(QString::fromStdString(recording));
            window.OnCommand(ID_FILE_REPLAY);
            ASSERT_TRUE(window.IsReplaying());
            TestPrompts().ExpectBox(IDOK);
            EXPECT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(20)));
            ASSERT_EQ(e.Turn(), 1) << "the recording's battle";
            ASSERT_TRUE(window.IsChanged());
            const std::string replayed = [&] {
                std::ostringstream out;
                e.Write(out);
                return out.str();
            }();
            const size_t dialogs = TestPrompts().Dialogs().size();
            TestPrompts().ExpectBox(answer);
            if (answer == IDYES)
                TestPrompts().QueueFileName(QString::fromStdString(other));
            if (answer != IDCANCEL)
                TestPrompts().QueueFileName(QString::fromStdString(mine));
            window.OnCommand(ID_FILE_OPEN);
            EXPECT_TRUE(BytesOf(mine) == mine_bytes) << "the player's file was written over";
            EXPECT_EQ(TestPrompts().UnusedAnswers(), 0u);
            EXPECT_FALSE(TestPrompts().HasFileAnswer()) << "a file dialog never came";
            const auto& asked = TestPrompts().Dialogs();
            if (answer == IDYES) {
                // Save As asked for a battle file's name, then Open came.
                ASSERT_EQ(asked.size(), dialogs + 2);
                EXPECT_TRUE(asked[dialogs].save);
                EXPECT_EQ(asked[dialogs].default_suffix, "btl");
                EXPECT_TRUE(BytesOf(other) == replayed)
                    << "Yes saved the replayed battle under the name given";
            }
            if (answer == IDCANCEL) {
                EXPECT_EQ(asked.size(), dialogs);
                EXPECT_STREQ(window.FileName(), "");
                EXPECT_EQ(e.Turn(), 1);
            } else {
                EXPECT_EQ(e.Turn(), 2) << "mine.btl opened";
            }
        }
    });
}

// Every box answered with its first button (the save question with No) and kept.
class KeptBoxes : public PromptService
{
  public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        boxes.push_back(caption.toStdString() + ": " + text.toStdString());
        return text.startsWith("Do you want to save the current file?") ? IDNO : FirstButton(type);
    }
    std::optional<QString> FileName(const FileDialogRequest& request) override
    {
        return TestPrompts().FileName(request);
    }
    int RunModal(QDialog& dialog, const std::string& template_name) override
    {
        return TestPrompts().RunModal(dialog, template_name);
    }
    bool Saw(const std::string& part) const
    {
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const std::string& box) { return box.find(part) != std::string::npos; });
    }
    std::vector<std::string> boxes;
};

// The computer plays both sides of the demo for five turns, from a known seed,
// while the battle is recorded: its fire, its melees and the reaction fire they
// draw, the reinforcements it places. File > Replay of the recording reads every
// record to "End of Battle Replay" and leaves the battle as it stood when the
// recording stopped.
TEST_F(GameWindow, AComputerBattleRecordedReplaysToTheBattleItStoppedAt)
{
    const uint32_t delays[3] = {Global_Delay, Global_IsAI, Global_Delay_In_Replay};
    setenv("KDX_TEST_SEED", "8", 1);
    KeptBoxes prompts;
    PromptService* old = SetPromptService(&prompts);
    Run({}, [&](MainWindow& window) {
        GameEngine& e = window.Engine();
        for (const char* key : {"ask", "save", "sound", "music"})
            OptionRegistry::SetValue(key, 0);
        OptionRegistry::SetValue("onmap", 1);
        Global_Delay = Global_IsAI = Global_Delay_In_Replay = 0;
        for (int side = 0; side < 2; ++side)
            e.SetFOW(side, false);
        const std::string path = m_home.Path() + "/Saves/computer.btr";
        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        ASSERT_EQ(window.Mode(), kModeRecord);
        FireWatch watch(e, window.Hooks());
        window.SetHooks(&watch);

        // At the start of the sixth turn both sides go back to the player, whose
        // machine stops there.
        const int last_turn = e.Turn() + 5;
        bool handed_back = false;
        window.SetPhaseObserver([&] {
            if (handed_back || e.Turn() < last_turn)
                return;
            handed_back = true;
            window.OnCommand(AIMenu::ID_AI_UNION_MANUAL);
            window.OnCommand(AIMenu::ID_AI_CONF_MANUAL);
        });
        window.OnCommand(AIMenu::ID_AI_CONF_AUTO);
        window.OnCommand(AIMenu::ID_AI_UNION_AUTO);
        ASSERT_TRUE(PumpEventsUntil([&] { return handed_back && !window.IsArmed() && !window.InStep(); },
                                    std::chrono::seconds(300)));
        window.SetPhaseObserver(nullptr);
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        window.SetHooks(nullptr);
        ASSERT_EQ(window.Mode(), kModeOff);
        const AIStep::Tally& tally = window.Steps().PhaseTally();
        EXPECT_GT(tally.fires, 0);
        EXPECT_GT(tally.melees, 0);
        EXPECT_GT(tally.reactionFires, 0);
        const std::string stopped = BattleText(e);
        // Each fire's record names the places the window's own fire line joined.
        std::ifstream recorded(path, std::ios::binary);
        std::ostringstream records;
        records << recorded.rdbuf();
        EXPECT_EQ(FireRecords(records.str()), watch.shown);
        EXPECT_NE(records.str().find("|\nr"), std::string::npos) << "no reinforcements placed";

        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ID_FILE_REPLAY);
        ASSERT_TRUE(window.IsReplaying());
        ASSERT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(120)));
        EXPECT_TRUE(prompts.Saw("End of Battle Replay"));
        EXPECT_FALSE(prompts.Saw("Error reading from replay file")) << testing::PrintToString(prompts.boxes);
        EXPECT_EQ(BattleText(e), stopped);
    });
    SetPromptService(old);
    unsetenv("KDX_TEST_SEED");
    Global_Delay = delays[0];
    Global_IsAI = delays[1];
    Global_Delay_In_Replay = delays[2];
}

// A scenario started while the battle is recorded may release units at once:
// the recording's copy of the new battle holds them released, and its replay
// releases nothing more (the other records stay).
TEST_F(GameWindow, ANewScenarioThatReleasesUnitsAtItsStartReplaysWithItsOtherReleases)
{
    {
        std::ifstream in(m_home.Path() + "/Scenarios/kessick.scn", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string scenario = text.str();
        const std::string release = "4 1863 10 2 16 0 50 3.4\n";
        const size_t at = scenario.find(release);
        ASSERT_NE(at, std::string::npos);
        scenario.replace(at, release.size(), "4 1863 10 2 14 40 100 3.4\n" + release);
        std::ofstream(m_home.Path() + "/Scenarios/released.scn", std::ios::binary) << scenario;
    }
    KeptBoxes prompts;
    PromptService* old = SetPromptService(&prompts);
    Run({}, [&](MainWindow& window) {
        GameEngine& e = window.Engine();
        const std::string path = m_home.Path() + "/Saves/released.btr";
        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        ASSERT_EQ(window.Mode(), kModeRecord);
        ASSERT_TRUE(window.NewScenario("released.scn"));
        ASSERT_EQ(e.Releases().Length(), 1) << "one record released at the start, one left";
        window.OnCommand(ModemMenu::ID_MODEM_RECORD);
        ASSERT_EQ(window.Mode(), kModeOff);

        TestPrompts().QueueFileName(QString::fromStdString(path));
        window.OnCommand(ID_FILE_REPLAY);
        ASSERT_TRUE(window.IsReplaying());
        ASSERT_TRUE(PumpEventsUntil([&] { return !window.IsReplaying(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(prompts.Saw("End of Battle Replay"));
        EXPECT_FALSE(prompts.Saw("Error reading from replay file")) << testing::PrintToString(prompts.boxes);
        EXPECT_EQ(e.Releases().Length(), 1);
    });
    SetPromptService(old);
}

TEST_F(GameWindow, ModesCommandsRefuseWhereTheyDoNotApply)
{
    Run({}, [](MainWindow& window) {
        window.OnCommand(ModemMenu::ID_MODEM_RESTART);
        EXPECT_EQ(window.StatusLine(), "No replay file is currently open");
        window.OnCommand(ModemMenu::ID_MODEM_BID);
        EXPECT_EQ(window.StatusLine(), "Termination bid may only be placed during PBEM or Campaign Game");
        window.OnCommand(ModemMenu::ID_MODEM_RESPOND);
        EXPECT_EQ(window.StatusLine(), "Bids may only be responded to during PBEM");
        window.OnCommand(ModemMenu::ID_MODEM_RESYNC);
        EXPECT_EQ(window.StatusLine(), "Resync only applies when using modem");
        // the check marks follow the modes, in the menu's order
        window.SetMode(kModeHotSeat);
        CommandState state;
        window.OnUpdateCommand(ModemMenu::ID_MODEM_HOTSEAT, state);
        EXPECT_EQ(state.check, 1);
        window.SetMode(kModeRecord);
        CommandState record;
        window.OnUpdateCommand(ModemMenu::ID_MODEM_RECORD, record);
        EXPECT_EQ(record.check, 1);
        // New Encryption Key (a caller's) and Set Multi-Player Timer (the host's) are
        // there in every mode and never checked; where they do not apply, the host's
        // or a caller's machine among them, they say so (the caller's timer below).
        for (int mode : {kModeOff, kModeHost, kModeCaller, kModeEmail})
            for (int id : {ModemMenu::ID_MODEM_KEY, ModemMenu::ID_MODEM_TIMER}) {
                window.SetMode(mode);
                window.UpdateCommands();
                const QAction* item = window.CommandAction(id);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(item->isEnabled()) << mode << " " << id;
                EXPECT_FALSE(item->isChecked()) << mode << " " << id;
            }
        window.SetMode(kModeHost);
        EXPECT_TRUE(window.TriggerCommand(ModemMenu::ID_MODEM_KEY));
        EXPECT_EQ(window.StatusLine(), "Encryption keys are only used with modem callers");
        window.SetMode(kModeCaller);
        EXPECT_TRUE(window.TriggerCommand(ModemMenu::ID_MODEM_TIMER));
        EXPECT_EQ(window.StatusLine(), "Timer can only be established under network play");
        window.SetMode(kModeOff);
        const bool scroll = window.ScrollToEnemy();
        window.OnCommand(ModemMenu::ID_MODEM_SCROLL);
        EXPECT_EQ(window.ScrollToEnemy(), !scroll);
    });
}

TEST_F(GameWindow, TheStatusLineSaysWhoControlsTheBattle)
{
    Run({}, [](MainWindow& window) {
        const int mover = window.Engine().SideToMove();
        window.SetMode(kModeEmail);
        window.SetLocalSide(mover);
        window.SetBattleCompleted(true);
        TextString line;
        window.GetStatusLine(line);
        EXPECT_NE(std::string(line.Text()).find(" (Completed)"), std::string::npos);
        EXPECT_FALSE(window.IsLocalControl());
        window.SetBattleCompleted(false);
        window.SetLocalSide(OtherSide(mover));
        window.GetStatusLine(line);
        EXPECT_NE(std::string(line.Text()).find(" (Remote Control)"), std::string::npos);
        window.SetMode(kModeOff);
    });
}

// Two players at one machine: when Next passes the battle to the other side,
// the hot-seat file is saved and read back, the next player is greeted by side
// and, after the replay of the opponent's half-turn, plays on.
TEST_F(GameWindow, AHotSeatBattleOfTwoHalfTurns)
{
    Run({}, [&](MainWindow& window) {
        GameEngine& e = window.Engine();
        ASSERT_NO_FATAL_FAILURE(StartHotSeat(window));
        const QString path = QString::fromStdString(m_home.Path() + "/Saves/hotseat.btt");

        // One move of the side to move into an empty neighbouring hex, recorded in
        // the turn log.
        auto move_one = [&]() {
            HexCoor from, to;
            for (int c = 0; c < e.Width() && to.IsNone(); ++c)
                for (int r = 0; r < e.Height() && to.IsNone(); ++r) {
                    if (e.TopUnitSide(c, r) != e.SideToMove())
                        continue;
                    for (Direction d = Direction::Up; d.IsValid() && to.IsNone(); d.Next()) {
                        HexCoor n;
                        int selection[1] = {1};
                        if (e.Adjacent(d, c, r, n) && e.Stack(n.column, n.row).IsEmpty() &&
                            e.MoveTo(c, r, n.column, n.row, selection, 1)) {
                            from = HexCoor(c, r);
                            to = n;
                        }
                    }
                }
            if (!to.IsNone())
                window.ModemMove(from, to);
            return to;
        };
        // Next until the other side moves; the boxes on the way are answered with
        // their first button (Yes to every question, the replay included), and
        // their texts are given back.
        auto end_half_turn = [&]() {
            HandOverTurn(window, path);
            std::vector<std::string> texts;
            for (const auto& box : TestPrompts().Boxes())
                texts.push_back(box.text);
            TestPrompts().Clear();
            return texts;
        };
        // Whether the texts hold these, in this order.
        auto in_order = [](const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
            auto at = texts.begin();
            for (const std::string& text : wanted) {
                at = std::find(at, texts.end(), text);
                if (at == texts.end())
                    return false;
            }
            return true;
        };
        const std::string union_player = "Ready for Union player", rebel_player = "Ready for Confederate player";

        const int first = e.SideToMove();
        window.SetLocalSide(first);
        ASSERT_TRUE(window.IsLocalControl());
        const HexCoor to1 = move_one();
        ASSERT_FALSE(to1.IsNone());
        const std::string moved = HexText(e, to1);

        const auto texts = end_half_turn();
        EXPECT_TRUE(in_order(texts, {first == 0 ? rebel_player : union_player,
                                     std::string("Do you want to see the ") + (first == 0 ? "Union" : "Rebel") +
                                         " battle replay?",
                                     "End of Battle Replay"}));
        EXPECT_TRUE(std::filesystem::exists(path.toStdString()));
        EXPECT_EQ(window.Mode(), kModeHotSeat);
        EXPECT_EQ(window.LocalSide(), OtherSide(first));
        EXPECT_EQ(e.SideToMove(), OtherSide(first));
        EXPECT_TRUE(window.IsLocalControl());
        // The opponent's move, as saved and replayed.
        EXPECT_EQ(HexText(e, to1).substr(0, 20), moved.substr(0, 20));

        const HexCoor to2 = move_one();
        ASSERT_FALSE(to2.IsNone());
        const auto back = end_half_turn();
        EXPECT_TRUE(in_order(back, {first == 0 ? union_player : rebel_player, "End of Battle Replay"}));
        EXPECT_EQ(window.LocalSide(), first);
        EXPECT_TRUE(window.IsLocalControl());
        EXPECT_FALSE(e.Stack(to2.column, to2.row).IsEmpty());

        // The file read again, the replay declined: the new turn starts through its
        // phase start alone, one phase box, and is new since the file.
        TestPrompts().Clear();
        TestPrompts().ExpectBox(IDOK);
        TestPrompts().ExpectBox(IDNO);
        ASSERT_TRUE(window.OldBattle(path.toStdString().c_str()));
        const auto& modals = TestPrompts().ModalDialogs();
        EXPECT_EQ(std::count(modals.begin(), modals.end(), "BlankDialog"), 1);
        EXPECT_TRUE(window.IsChanged());
        window.SetMode(kModeOff);
    });
}

// The boxes go to the test's answers; the hot-seat greeting, the replay question
// and the end of the replay also take a picture of the map, the hex panel and the
// status bar's two panes as the player would see them behind the box, with the
// fog of the mover's units.
class GrabbingPrompts : public PromptService
{
  public:
    explicit GrabbingPrompts(MainWindow& window) : m_window(window) {}

    struct Shot {
        std::string text;
        QImage map, panel;
        QImage status_line, coordinates;
        bool mover_fogged = false;
    };

    int MessageBox(const QString& text, const QString& caption, unsigned type) override
    {
        if (caption == "Hot-Seat Play" || caption == "Replay Message") {
            Shot shot;
            shot.text = text.toStdString();
            const QImage client = m_window.centralWidget()->grab().toImage();
            shot.map = client.copy(m_window.View().geometry());
            shot.panel = client.copy(m_window.Panel().geometry());
            shot.status_line = m_window.StatusBar().Pane(0)->grab().toImage();
            shot.coordinates = m_window.StatusBar().Pane(1)->grab().toImage();
            GameEngine& e = m_window.Engine();
            shot.mover_fogged = e.IsFOW(OtherSide(m_window.LocalSide()));
            shots.push_back(std::move(shot));
        }
        texts.push_back(text.toStdString());
        if (on_box)
            on_box(text.toStdString());
        if (text.startsWith("Do you want to see the "))
            return replay_answer;
        // Every other box takes its first button: OK to advance, OK to a greeting.
        return FirstButton(type);
    }
    std::optional<QString> FileName(const FileDialogRequest& request) override
    {
        return TestPrompts().FileName(request);
    }
    int RunModal(QDialog& dialog, const std::string& template_name) override
    {
        return TestPrompts().RunModal(dialog, template_name);
    }

    std::vector<Shot> shots;
    std::vector<std::string> texts;
    int replay_answer = IDYES;
    // Called with each box's text before it is answered.
    std::function<void(const std::string&)> on_box;

  private:
    MainWindow& m_window;
};

// Whether every pixel of the picture has one colour: nothing of a battle shows.
bool Blank(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

TEST_F(GameWindow, HotSeatShowsNothingOfTheLastPlayersViewToTheNext)
{
    Run({}, [&](MainWindow& window) {
        GameEngine& e = window.Engine();
        ASSERT_NO_FATAL_FAILURE(StartHotSeat(window));
        // Every advance asks in hot-seat, and the setting's item says so.
        OptionRegistry::SetValue("ask", 0);
        CommandState ask{true, -1};
        window.OnUpdateCommand(1144, ask);
        EXPECT_FALSE(ask.enabled);
        EXPECT_EQ(ask.check, 1);
        const int first = e.SideToMove();
        window.SetLocalSide(first);
        // As a hot-seat battle starts: the other side's units under fog.
        e.SetFOW(first, false);
        e.SetFOW(OtherSide(first), true);
        // and the turn log starting with the whole battle
        window.ModemNew();
        window.SendAll();
        const QString path = QString::fromStdString(m_home.Path() + "/Saves/hotseat.btt");
        GrabbingPrompts prompts(window);
        PromptService* old = SetPromptService(&prompts);
        // Both halves of a turn: the replay watched in the first, declined in the second.
        for (const int answer : {IDYES, IDNO}) {
            const int side = e.SideToMove();
            SCOPED_TRACE(side);
            prompts.shots.clear();
            TestPrompts().Clear();
            prompts.replay_answer = answer;
            // The player hands over from a hex of his own choosing.
            const HexCoor worked(3 + side, 4);
            window.SetHex(worked.column, worked.row);
            ASSERT_FALSE(window.CoordinatesText().isEmpty());
            HandOverTurn(window, path);
            ASSERT_EQ(e.SideToMove(), OtherSide(side));
            ASSERT_TRUE(window.IsLocalControl());
            std::vector<std::string> asked;
            for (const GrabbingPrompts::Shot& shot : prompts.shots) {
                SCOPED_TRACE(shot.text);
                asked.push_back(shot.text);
                if (shot.text == "End of Battle Replay") {
                    // The replay ends on the watcher's own view of the battle.
                    EXPECT_TRUE(shot.mover_fogged);
                    continue;
                }
                EXPECT_TRUE(Blank(shot.map));
                EXPECT_TRUE(Blank(shot.panel));
                // The status bar neither: no date and phase, no control icon, not
                // the hex the last player was at.
                EXPECT_TRUE(Blank(shot.status_line));
                EXPECT_TRUE(Blank(shot.coordinates));
            }
            const std::string greeting =
                side == 0 ? "Ready for Confederate player" : "Ready for Union player";
            ASSERT_GE(asked.size(), 2u);
            EXPECT_EQ(asked[0], greeting);
            EXPECT_EQ(asked[1].rfind("Do you want to see the ", 0), 0u);
            EXPECT_EQ(std::count(asked.begin(), asked.end(), "End of Battle Replay"),
                      answer == IDYES ? 1 : 0);
            // The next side's own view is shown: the map and the status line are back.
            const QImage client = window.centralWidget()->grab().toImage();
            EXPECT_FALSE(Blank(client.copy(window.View().geometry())));
            EXPECT_NE(window.StatusLine().toStdString().find(" (Local Control)"), std::string::npos);
            const HexCoor current = window.View().CurrentHex();
            EXPECT_EQ(window.CoordinatesText(),
                      QStringLiteral("(%1, %2)").arg(current.column).arg(current.row));
            EXPECT_TRUE(e.IsFOW(side)) << "the last player's units are under fog";
        }
        SetPromptService(old);
        window.SetMode(kModeOff);
        CommandState normal{true, -1};
        window.OnUpdateCommand(1144, normal);
        EXPECT_TRUE(normal.enabled);
        EXPECT_EQ(normal.check, 0);
    });
}


// The next player's turn cannot start after the greeting: its battle's scratch
// file spoiled meanwhile (the replay declined), or its turn log gone (the replay
// asked for). The cover comes down before the error, over the battle that is
// left, as a refused File > Open leaves its battle in the other modes.
TEST_F(GameWindow, HotSeatLoadFailingAfterTheGreetingTakesTheCoverDown)
{
    const struct {
        const char* spoiled;
        int replay_answer;
        const char* error;
    } cases[] = {
        {"pbemail.xxx", IDNO, "pbemail.xxx file data error, at or before line "},
        {"pbemail.yyy", IDYES, "Error opening replay file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoiled);
        Run({}, [&](MainWindow& window) {
            GameEngine& e = window.Engine();
            ASSERT_NO_FATAL_FAILURE(StartHotSeat(window));
            window.SetLocalSide(e.SideToMove());
            const std::string scratch = m_home.Path() + "/Saves/" + c.spoiled;
            GrabbingPrompts prompts(window);
            prompts.replay_answer = c.replay_answer;
            bool shown_over_battle = false;
            prompts.on_box = [&](const std::string& text) {
                if (text.rfind("Ready for ", 0) == 0) {
                    EXPECT_TRUE(window.IsBattleCovered());
                    std::filesystem::remove(scratch);
                    if (c.replay_answer == IDNO)
                        std::ofstream(scratch, std::ios::binary) << "19\nspoiled\n";
                }
                if (text.find(c.error) != std::string::npos)
                    shown_over_battle = !window.IsBattleCovered();
            };
            PromptService* old = SetPromptService(&prompts);
            HandOverTurn(window, QString::fromStdString(m_home.Path() + "/Saves/hotseat.btt"));
            SetPromptService(old);
            EXPECT_TRUE(shown_over_battle) << "the error shows over the battle";
            EXPECT_FALSE(window.IsBattleCovered());
            const QImage client = window.centralWidget()->grab().toImage();
            EXPECT_FALSE(Blank(client.copy(window.View().geometry())));
            EXPECT_FALSE(window.StatusLine().isEmpty());
            window.SetMode(kModeOff);
        });
    }
}

} // namespace
} // namespace window_test
