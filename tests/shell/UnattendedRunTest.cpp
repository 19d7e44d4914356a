// What the libraries below the window rely on from it: the unattended test run of
// a saved battle (no box, no dialog, both sides to the computer, reports for the
// map, Save As under the battle's own name), and the scrolling setting and the
// window's layout reaching the map's edge scrolling.
#include "GameWindowFixture.h"

#include "../platform/FakeScreens.h"

#include "foundation/Startup.h"
#include "model/Misc.h"
#include "platform/Screens.h"
#include "shell/Settings.h"

#include <QTest>

namespace
{
using window_test::GameWindow;
namespace fs = std::filesystem;

// A battle started with "o" keeps its whole name, folder and ".btl" included, as
// the base of the test trial's file: that file lands beside the battle, and the
// battle itself is never written over.
TEST_F(GameWindow, AnUnattendedRunOfASavedBattleNeedsNobody)
{
    const std::string saved = m_home.Path() + "/Saves/info demo.btl";
    Run({}, [&](MainWindow& window) {
        TestPrompts().QueueFileName(QString::fromStdString(saved));
        window.OnCommand(ID_FILE_SAVE_AS);
    });
    ASSERT_TRUE(fs::exists(saved));
    std::ifstream in(saved);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    _isai[0] = _isai[1] = false;
    TestPrompts().Clear();
    // The logs of the previous run: only the error log is kept.
    const fs::path logs = fs::path(m_home.Path()) / "Logs";
    for (const char* name : {"error.log", "engine.log", "ai.log", "path.log"})
        std::ofstream(logs / name, std::ios::app) << "line of the previous run\n";
    auto holds_old_line = [&](const char* name) {
        std::ifstream log(logs / name);
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        return text.find("line of the previous run") != std::string::npos;
    };

    const std::string trial = m_home.Path() + "/Saves/info demo.btl TEST TRIAL.btl";
    EXPECT_EQ(Run({"-T", "-o", "Saves\\info demo.btl"}, [&](MainWindow& window) {
                  EXPECT_TRUE(_unattended_test);
                  const std::pair<std::string, const char*> paths[] = {{_error_log_path, "error.log"},
                                                                       {_engine_log_path, "engine.log"},
                                                                       {_ai_log_path, "ai.log"},
                                                                       {_path_log_path, "path.log"}};
                  for (const auto& [path, name] : paths) {
                      EXPECT_EQ(fs::path(path).filename().string(), name);
                      EXPECT_TRUE(fs::equivalent(fs::path(path).parent_path(), logs)) << path;
                  }
                  EXPECT_TRUE(holds_old_line("error.log"));
                  for (const char* name : {"engine.log", "ai.log", "path.log"})
                      EXPECT_FALSE(holds_old_line(name)) << name;
                  EXPECT_STREQ(_battle_base_name.Text(), "Saves\\info demo.btl");
                  EXPECT_TRUE(_isai[0]);
                  EXPECT_TRUE(_isai[1]);
                  EXPECT_TRUE(window.Engine().OnMapReports());
                  window.OnCommand(ID_FILE_SAVE_AS);
                  EXPECT_TRUE(fs::exists(trial));
                  EXPECT_TRUE(TestPrompts().Dialogs().empty());
                  // A data error in this run is logged, never shown.
                  logit(LOG_ERRORS, true, LOG_ERROR, 1000, __FILE__, __LINE__, "test", "no box for this");
              }),
              0);
    EXPECT_TRUE(TestPrompts().Boxes().empty());
    std::ifstream again(saved);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

// The modes the new-battle settings chose are the engine's from its first phase:
// with "T" both sides are the computer's without fog of war.
TEST_F(GameWindow, AnUnattendedNewBattleIsTheComputersOnBothSides)
{
    EXPECT_EQ(Run({"-T", "kessick.scn"}, [](MainWindow& window) {
                  GameEngine& engine = window.Engine();
                  for (int side = 0; side < 2; ++side) {
                      EXPECT_EQ(engine.AIMode(side), 2) << side;
                      EXPECT_FALSE(engine.IsFOW(side)) << side;
                      EXPECT_TRUE(_isai[side]) << side;
                  }
              }),
              0);
}

// The pacing of the game starts from the stored action speeds and follows the
// settings when they change.
TEST_F(GameWindow, TheStoredActionSpeedsPaceTheGame)
{
    const uint32_t saved[3] = {Global_Delay, Global_IsAI, Global_Delay_In_Replay};
    WriteProfileInt("Options", "delay", 256);
    WriteProfileInt("Options", "delayisai", 64);
    WriteProfileInt("Options", "delayinreplay", 2048);
    CloseProfile();
    Run({}, [](MainWindow&) {
        EXPECT_EQ(Global_Delay, 256u);
        EXPECT_EQ(Global_IsAI, 64u);
        EXPECT_EQ(Global_Delay_In_Replay, 2048u);
        EXPECT_EQ(Delay(-1), 2048u);
        OptionRegistry::SetValue("delayisai", 512);
        EXPECT_EQ(Global_IsAI, 512u);
    });
    Global_Delay = saved[0];
    Global_IsAI = saved[1];
    Global_Delay_In_Replay = saved[2];
}

TEST_F(GameWindow, EdgeScrollingFollowsTheScrollingSettingAndTheWindowLayout)
{
    Run({}, [](MainWindow& window) {
        MapView& view = window.View();
        const struct {
            int command;
            int type;
            bool automatic;
        } types[] = {{1108, SCROLL_WINDOW_EDGE, true}, {1109, SCROLL_SCREEN_EDGE, true}, {1107, SCROLL_BARS, false}};
        for (const auto& t : types) {
            window.TriggerCommand(t.command);
            EXPECT_EQ(_scrolling_type.load(), t.type) << t.command;
            EXPECT_EQ(view.IsAutoScroll(), t.automatic) << t.command;
        }

        // The insets by the panel's place; the toolbar always counts.
        const int bar = ApplWindow::ToolBarHeight();
        const struct {
            int info;
            int left;
            int top;
        } places[] = {{HEXINFO_LEFT, 188, bar}, {HEXINFO_RIGHT, 0, bar}, {HEXINFO_TOP, 0, bar + 125},
                      {HEXINFO_BOTTOM, 0, bar}};
        for (const auto& p : places) {
            OptionRegistry::SetValue("info", p.info);
            EXPECT_EQ(_main_window_layout.Left(), p.left) << p.info;
            EXPECT_EQ(_main_window_layout.Top(), p.top) << p.info;
        }
        window.ToggleFullScreen();
        EXPECT_EQ(_main_window_layout.Left(), 0);
        EXPECT_EQ(_main_window_layout.Top(), bar) << "a hidden panel counts 0";
        window.ToggleFullScreen();

        // With the panel on the left the window's own left edge scrolls the map; the
        // view's edge beside the panel does not.
        OptionRegistry::SetValue("info", HEXINFO_LEFT);
        window.TriggerCommand(1108);
        FakeScreens screens;
        screens.active = window.frameGeometry();
        SetScreenProvider(&screens);
        const int y = view.height() / 2;
        const struct {
            QPoint cursor;
            bool scrolls;
        } cases[] = {{window.centralWidget()->mapToGlobal(QPoint(0, view.y() + y)), true},
                     {view.viewport()->mapToGlobal(QPoint(0, y)), false}};
        for (const auto& c : cases) {
            view.ScrollTo(5, 5);
            ASSERT_EQ(view.XPos(), 5);
            screens.cursor = c.cursor;
            view.AutoScrolling();
            EXPECT_EQ(view.XPos(), c.scrolls ? 4 : 5) << c.cursor.x();
        }
        SetScreenProvider(nullptr);
        window.TriggerCommand(1107);
    });
}
} // namespace
