// The phase box's sheet and the victory screens the art generator paints.
#include "ScreenArt.h"

#include "platform/Dib.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ScreenArt, ThePhaseSheetHasACellPerPhaseAndSideInTheSidesColours)
{
    const Dib sheet((std::string(KDX_GAME_COPY) + "/Screens/phasebox.bmp").c_str());
    // Five cells of 266 by 137 across, two down, with the one-pixel frame.
    ASSERT_GE(sheet.Width(), 5 * 266 + 1);
    ASSERT_GE(sheet.Height(), 2 * 137 + 1);
    const QImage image = PaintPhaseBox();
    // The turn line's corner of each cell is plain ground: the side's colour.
    for (int column = 0; column < 5; ++column) {
        const QColor union_ground = image.pixelColor(column * 266 + 1 + 60, 1 + 120);
        const QColor rebel_ground = image.pixelColor(column * 266 + 1 + 60, 137 + 1 + 120);
        EXPECT_GT(union_ground.blue(), union_ground.red() + 20) << "column " << column;
        EXPECT_LT(std::abs(rebel_ground.blue() - rebel_ground.red()), 20) << "column " << column;
    }
    // Each phase has a picture of its own.
    for (int column = 1; column < 5; ++column)
        EXPECT_NE(image.copy(column * 266 + 1, 1, 265, 100), image.copy(1, 1, 265, 100)) << "column " << column;
    EXPECT_EQ(Dib(image).Pixel(400, 50), sheet.Pixel(400, 50));
}

TEST(ScreenArt, ThreeVictoryScreens)
{
    for (char winner : {'u', 'c', 'n'}) {
        const Dib screen((std::string(KDX_GAME_COPY) + "/Screens/" + winner + "victory.bmp").c_str());
        EXPECT_EQ(screen.Width(), 640) << winner;
        EXPECT_EQ(screen.Height(), 480) << winner;
        EXPECT_EQ(screen.BitsPerPixel(), 24) << winner;
    }
    EXPECT_NE(PaintVictory('u'), PaintVictory('c'));
    EXPECT_NE(PaintVictory('u'), PaintVictory('n'));
}
} // namespace
