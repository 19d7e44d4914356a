// The special modes' layer of the game window: remote control and its icon, the
// changed flag of a caller, and the broadcast hooks a test replaces.

#include "GameWindowFixture.h"

#include "multiplayer/ModemHooks.h"
#include "shell/MapStatus.h"

namespace window_test
{
namespace
{

// Keeps each move handed to ModemMove as a from/to pair, in call order; the other hooks stay as
// ModemHooks has them.
struct MoveRecorder : ModemHooks {
    std::vector<std::pair<HexCoor, HexCoor>> moves;
    void ModemMove(HexCoor from, HexCoor to) override { moves.emplace_back(from, to); }
};

TEST_F(GameWindow, HotSeatWithTheOtherSideToMoveIsRemoteControl)
{
    // Control is local only while the local side is the side to move and no replay runs; the
    // status icon follows it only when ModemStatus is called.
    Run({}, [](MainWindow& window) {
        const int mover = window.Engine().SideToMove();
        EXPECT_TRUE(window.IsLocalControl());
        window.ModemStatus();
        EXPECT_EQ(window.StatusBar().Status(), MapStatus::kNone);

        window.SetMode(kModeHotSeat);
        window.SetLocalSide(OtherSide(mover));
        EXPECT_FALSE(window.IsLocalControl());
        window.ModemStatus();
        EXPECT_EQ(window.StatusBar().Status(), MapStatus::kRemote);

        window.SetLocalSide(mover);
        EXPECT_TRUE(window.IsLocalControl());
        window.ModemStatus();
        EXPECT_EQ(window.StatusBar().Status(), MapStatus::kLocal);
        window.SetReplaying(true);
        EXPECT_FALSE(window.IsLocalControl());
        window.SetReplaying(false);
        window.SetMode(kModeOff);
    });
}

TEST_F(GameWindow, ACallerNeverMarksTheBattleChanged)
{
    Run({}, [](MainWindow& window) {
        // The base class's SetChanged sets the flag directly, past the window's own SetChanged,
        // which a caller's mode ignores.
        window.XCWindow::SetChanged(false);
        window.SetMode(kModeCaller);
        window.SetChanged(true);
        EXPECT_FALSE(window.IsChanged());
        // Changed before the call began, it still closes without the question.
        window.XCWindow::SetChanged(true);
        // The count of boxes before and after shows that CanClose asked nothing.
        const size_t boxes = TestPrompts().Boxes().size();
        EXPECT_TRUE(window.CanClose());
        EXPECT_EQ(TestPrompts().Boxes().size(), boxes);
        window.SetMode(kModeOff);
        window.SetChanged(true);
        EXPECT_TRUE(window.IsChanged());
    });
}

TEST_F(GameWindow, TheHooksGoToTheInstalledRecorder)
{
    Run({}, [](MainWindow& window) {
        MoveRecorder recorder;
        window.SetHooks(&recorder);
        window.ModemMove(HexCoor(1, 2), HexCoor(3, 4));
        // With no hooks installed the second move reaches no recorder, so exactly one pair is
        // kept.
        window.SetHooks(nullptr);
        window.ModemMove(HexCoor(5, 6), HexCoor(7, 8));
        ASSERT_EQ(recorder.moves.size(), 1u);
        EXPECT_EQ(recorder.moves[0].first, HexCoor(1, 2));
        EXPECT_EQ(recorder.moves[0].second, HexCoor(3, 4));
    });
}

} // namespace
} // namespace window_test
