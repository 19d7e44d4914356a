// The map's gestures reach the Command and Melee layers in the running game: a drag
// from a hex of the side to move onto its neighbour moves the selected units there,
// and a right click in fire mode fires them.
#include "GameWindowFixture.h"

#include "model/Misc.h"
#include "panels/HexInfo.h"
#include "shell/UnitsMenu.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace
{
using window_test::GameWindow;

class CommandGestures : public GameWindow
{
  protected:
    static QPoint ClientPoint(MapView& view, HexCoor hex)
    {
        return view.HexCentre(hex.column, hex.row) - QPoint(view.ScrollPixelX(), view.ScrollPixelY());
    }
    static void Send(MapView& view, QEvent::Type type, HexCoor hex, Qt::MouseButton button,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(ClientPoint(view, hex));
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    // A hex of the side to move holding a unit, with an empty neighbour below it.
    static bool FindMover(GameEngine& engine, HexCoor& from, HexCoor& to)
    {
        for (int c = 2; c < engine.Width() - 2; ++c)
            for (int r = 2; r < engine.Height() - 2; ++r) {
                if (engine.TopUnitSide(c, r) != engine.SideToMove() || engine.HexNonLeaders(c, r) == 0)
                    continue;
                HexCoor n;
                if (engine.Adjacent(Direction::Down, c, r, n) && engine.Stack(n.column, n.row).IsEmpty()) {
                    from = HexCoor(c, r);
                    to = n;
                    return true;
                }
            }
        return false;
    }
};

TEST_F(CommandGestures, ADragMovesTheSelectedUnitsAndMatchesTheKeypad)
{
    std::string by_drag, by_key;
    for (bool drag : {true, false}) {
        Run({}, [&](MainWindow& window) {
            GameEngine& engine = window.Engine();
            engine.SetPhase(0);
            UnitsMenu::SetPathTimeLimit(0);
            SetRandomSeed(7);
            HexCoor from, to;
            ASSERT_TRUE(FindMover(engine, from, to));
            MapView& view = window.View();
            window.CenterHex(from.column, from.row, true);
            window.SetHex(from.column, from.row);
            window.Panel().ToggleSelectAll();
            const int moving = window.Panel().Selection().SelectedCount();
            if (drag) {
                Send(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
                const QPointF at(ClientPoint(view, to));
                QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view.viewport(), &move);
                Send(view, QEvent::MouseButtonRelease, to, Qt::LeftButton);
            } else {
                window.TriggerCommand(UnitsMenu::ID_MOVE_DOWN);
            }
            EXPECT_EQ(view.CurrentHex(), to) << window.StatusLine().toStdString();
            EXPECT_EQ(engine.Stack(to.column, to.row).Length(), moving);
            // The two hexes as the battle file writes them (the rest of the battle
            // carries what the start-up drew from the clock).
            std::ostringstream out;
            engine.WriteHex(out, from.column, from.row);
            engine.WriteHex(out, to.column, to.row);
            (drag ? by_drag : by_key) = out.str();
            UnitsMenu::SetPathTimeLimit(UnitsMenu::kPathTimeLimit);
        });
    }
    EXPECT_FALSE(by_drag.empty());
    EXPECT_EQ(by_drag, by_key);
}
// A left press on another hex, and in Roaming Mode a pointer move onto one, shows
// that hex in the panel (no unit selected) and the status bar, clears the message
// and ends the last move's marks, so that Undo no longer applies.
TEST_F(CommandGestures, ASelectShowsTheHexInThePanelAndTheStatusBar)
{
    for (bool roaming : {false, true}) {
        SCOPED_TRACE(roaming ? "roaming" : "a press");
        Run({}, [&](MainWindow& window) {
            GameEngine& engine = window.Engine();
            engine.SetPhase(0);
            UnitsMenu::SetPathTimeLimit(0);
            HexCoor from, to;
            ASSERT_TRUE(FindMover(engine, from, to));
            MapView& view = window.View();
            window.CenterHex(from.column, from.row, true);
            window.Panel().ToggleSelectAll();
            window.TriggerCommand(UnitsMenu::ID_MOVE_DOWN);
            ASSERT_EQ(view.CurrentHex(), to);
            if (window.Panel().Selection().SelectedCount() == 0)
                window.Panel().ToggleSelectAll();
            ASSERT_GT(window.Panel().Selection().SelectedCount(), 0);
            List<HexCoor> changed;
            engine.ChangedHexes(changed);
            ASSERT_GT(changed.Length(), 0);
            window.ErrorMessage("a refusal");
            if (roaming) {
                view.StartRoamingMode();
                const QPointF at(ClientPoint(view, from));
                QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view.viewport(), &move);
            } else {
                Send(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
                Send(view, QEvent::MouseButtonRelease, from, Qt::LeftButton);
            }
            EXPECT_EQ(view.CurrentHex(), from);
            EXPECT_EQ(window.Panel().Hex(), from);
            EXPECT_EQ(window.Panel().Selection().SelectedCount(), 0);
            EXPECT_EQ(window.CoordinatesText().toStdString(),
                      "(" + std::to_string(from.column) + ", " + std::to_string(from.row) + ")");
            EXPECT_NE(window.StatusLine().toStdString(), "a refusal");
            changed.Clear();
            engine.ChangedHexes(changed);
            EXPECT_EQ(changed.Length(), 0);
            UnitsMenu::SetPathTimeLimit(UnitsMenu::kPathTimeLimit);
        });
    }
}
} // namespace
