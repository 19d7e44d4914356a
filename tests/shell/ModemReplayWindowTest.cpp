// Recording a battle from the Modes menu and replaying it from File > Replay in
// the game window; the refusals of the commands that need another mode.

#include "GameWindowFixture.h"

#include "shell/ModemMenu.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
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
        TestPrompts().ExpectBox(IDOK);
        QElapsedTimer clock;
        clock.start();
        while (window.IsReplaying() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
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

} // namespace
} // namespace window_test
