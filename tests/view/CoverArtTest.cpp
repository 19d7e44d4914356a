// The cover screen the art generator paints.
#include "CoverArt.h"

#include "platform/Dib.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// The built cover must be a 640 by 480, 24-bit picture with varied colour, and painting it twice
// must give equal images.
TEST(CoverArt, TheBuiltCoverIsAFullColourPictureThatRepaintsTheSame)
{
    const Dib cover((std::string(KDX_GAME_COPY) + "/Screens/cover.bmp").c_str());
    ASSERT_EQ(cover.Width(), 640);
    ASSERT_EQ(cover.Height(), 480);
    EXPECT_EQ(cover.BitsPerPixel(), 24);
    std::set<QRgb> colours;
    // Every eighth pixel each way gives 80 by 60 samples; over 100 distinct colours among them
    // rules out a flat fill.
    for (int y = 0; y < cover.Height(); y += 8)
        for (int x = 0; x < cover.Width(); x += 8)
            colours.insert(cover.Pixel(x, y));
    EXPECT_GT(colours.size(), 100u) << "a picture, not a fill";
    const QImage again = PaintCover();
    EXPECT_EQ(again, PaintCover());
    // One pixel of the repaint, read through a Dib like the file, must match the file there.
    EXPECT_EQ(Dib(again).Pixel(320, 100), cover.Pixel(320, 100));
}
} // namespace
