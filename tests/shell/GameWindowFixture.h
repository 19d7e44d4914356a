// The game window run in-process as the program runs it, offscreen, in a temporary
// copy of the game folder with the built art: the fixture of the window tests.
#pragma once

#include "GameRunSupport.h"
#include "QtTestMain.h"

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QTest>

#include <optional>

namespace window_test
{
namespace fs = std::filesystem;

class GameWindow : public GameRunFixture
{
  protected:
    static int Stored(const char* key) { return GetProfileInt("Options", key, -12345); }

    // The back buffer equals a full redraw of the same view.
    static void ExpectBufferIsFresh(MapView& view)
    {
        const QImage before = view.BackBuffer().copy();
        view.Redraw();
        const QImage& after = view.BackBuffer();
        QRect diff;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y))
                    diff |= QRect(x, y, 1, 1);
        EXPECT_TRUE(diff.isNull()) << "the buffer differs from a full redraw in " << diff.x() << "," << diff.y()
                                   << " " << diff.width() << "x" << diff.height() << " of " << after.width() << "x"
                                   << after.height();
    }
};
} // namespace window_test

// A game whose sides' fog of war the test sets.
class FogGame : public GameEngine
{
  public:
    bool IsFOW(int side) const override { return (side == 0 || side == 1) && s_fog[side]; }
    static inline bool s_fog[2] = {false, false};
};

// A step of a unit of the side to move into an empty neighbouring hex: the
// first one found, or the first of the `skip`+1-th stack that has one; none
// when no unit can step.
struct FreeStep {
    HexCoor from, to;
};
inline std::optional<FreeStep> FindFreeStep(const GameEngine& e, int skip = 0)
{
    for (int c = 0; c < e.Width(); ++c)
        for (int r = 0; r < e.Height(); ++r) {
            if (e.TopUnitSide(c, r) != e.SideToMove())
                continue;
            for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
                HexCoor n;
                if (!e.Adjacent(d, c, r, n) || !e.Stack(n.column, n.row).IsEmpty())
                    continue;
                if (skip-- == 0)
                    return FreeStep{HexCoor(c, r), n};
                break;
            }
        }
    return std::nullopt;
}

// A key typed into `control` with its window active, as a player's key reaches it.
inline void Press(QWidget* control, Qt::Key key)
{
    QWidget* active = QApplication::activeWindow();
    QApplication::setActiveWindow(control->window());
    QTest::keyClick(control, key);
    QApplication::setActiveWindow(active);
}
