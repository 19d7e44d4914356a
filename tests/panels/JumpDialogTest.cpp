// The jump dialog: its size from the map's shape, its picture and timer, and the
// place a click chooses.
#include "../model/SmallBattle.h"
#include "../view/ViewTestSupport.h"

#include "panels/JumpDialog.h"
#include "view/Draw.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace
{
TEST(JumpDialogSize, FollowsTheMapsShape)
{
    const struct {
        int columns, rows, w, h;
    } cases[] = {
        {60, 40, 300, 240},  // h = 512 > 480: 600 x 480, halved
        {40, 30, 266, 240},  // the demo's map
        {100, 41, 640, 314}, // wide: 640 across, no scaling
        {80, 60, 399, 360},  // 533 x 480 to three quarters
        {1024, 1, 640, 32},  // one row would give no height
        {1, 1024, 32, 480},  // one column would give no width
    };
    // Each failing case prints its shape as columns x rows, so a wrong expected size can be traced
    // back to the map that produced it.
    for (const auto& c : cases)
        EXPECT_EQ(JumpDialog::PictureSize(c.columns, c.rows), QSize(c.w, c.h)) << c.columns << "x" << c.rows;
    // A zero in either dimension must give an empty size, not a one-pixel picture.
    EXPECT_TRUE(JumpDialog::PictureSize(0, 30).isEmpty());
    EXPECT_TRUE(JumpDialog::PictureSize(40, 0).isEmpty());
}

class JumpDialogTest : public testing::Test
{
  protected:
    // Every dialog in this fixture sees a 20 by 12 battle drawn at zoom 2 from origin 0,0, which
    // is what gives the 320 by 230 size below.
    JumpDialogTest()
    {
        SetUpSmallBattle(battle_, 20, 12);
        view_.SetZoom(2, 0, 0);
    }
    // Members are built in declaration order, so home_ exists before battle_ and view_ are
    // constructed.
    ArtHome home_;
    BattleEngine battle_;
    Draw view_{battle_};
};

TEST_F(JumpDialogTest, OpensAtItsSizeDrawsEverySecondAndAClickChoosesAMapPixel)
{
    JumpDialog dialog(nullptr, view_);
    dialog.OpenForScript();
    ASSERT_TRUE(dialog.Available());
    EXPECT_EQ(dialog.size(), QSize(320, 230));
    EXPECT_FALSE(dialog.NotAvailableText()->isVisible());
    EXPECT_TRUE(dialog.TimerActive());
    // Two ticks but one overview build: the first tick builds the picture and the second only
    // draws the kept one.
    dialog.OnTimer();
    EXPECT_EQ(dialog.Buffer().size(), QSize(320, 230));
    EXPECT_EQ(view_.OverviewBuilds(), 1);
    dialog.OnTimer();
    EXPECT_EQ(view_.OverviewBuilds(), 1) << "the kept picture is drawn again";

    const int map_w = view_.MapPixelWidth();
    const int map_h = view_.MapPixelHeight();
    // The click maps proportionally: 160 of 320 across gives half of map_w, 115 of 230 down gives
    // half of map_h.
    dialog.OnLButtonDown(QPoint(160, 115));
    EXPECT_FALSE(dialog.TimerActive());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPoint(), QPoint(map_w * 160 / 320, map_h * 115 / 230));
    // Outside points are clamped first: x 400 becomes 319 and y -5 becomes 0 before scaling.
    dialog.OnLButtonDown(QPoint(400, -5));
    EXPECT_EQ(dialog.ChosenPoint(), QPoint(map_w * 319 / 320, 0)) << "kept inside the picture and the map";
}

TEST_F(JumpDialogTest, EscapeChoosesNothing)
{
    JumpDialog dialog(nullptr, view_);
    dialog.OpenForScript();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A rejected dialog leaves the chosen point at its initial 0,0.
    EXPECT_EQ(dialog.ChosenPoint(), QPoint(0, 0));
}

TEST(JumpDialogOneHex, AOneHexMapHasAPictureAndTheNoticeStaysHidden)
{
    ArtHome home;
    BattleEngine battle;
    Draw view(battle);
    JumpDialog dialog(nullptr, view);
    dialog.OpenForScript();
    EXPECT_TRUE(dialog.Available());
    EXPECT_EQ(dialog.size(), QSize(200, 240));
    EXPECT_TRUE(dialog.NotAvailableText()->isHidden());
    // The bottom-right pixel must still map to a point strictly inside the map.
    dialog.OnLButtonDown(QPoint(199, 239));
    const QPoint chosen = dialog.ChosenPoint();
    EXPECT_TRUE(chosen.x() < view.MapPixelWidth() && chosen.y() < view.MapPixelHeight());
}
} // namespace
