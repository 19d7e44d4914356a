// The unit symbol sheets the art generator paints: layout, key, coverage of every
// named cell in both styles, and the side colours.
#include "ViewTestSupport.h"

#include "UnitArt.h"
#include "platform/Dib.h"
#include "view/UnitSymbols.h"

#include <gtest/gtest.h>

namespace
{


TEST(UnitArt, EveryNamedCellIsDrawnInBothStylesAtEachScaleOnTheKey)
{
    for (int alternative = 0; alternative < 2; ++alternative)
        for (int scale = 0; scale < kScales; ++scale) {
            // The sheets are indexed by style base plus scale, so each style's scales lie next to
            // each other in the list.
            const char* file = UnitSheetFiles()[std::size_t((alternative ? UnitSheet::k2DAlternative : UnitSheet::k2D) + scale)];
            SCOPED_TRACE(file);
            Dib dib((std::string(KDX_GAME_COPY) + "/Map/" + file).c_str());
            ASSERT_FALSE(dib.IsEmpty());
            EXPECT_EQ(dib.BitsPerPixel(), 24);
            const QImage image = dib.ToImage();
            const int size = SymbolCellSize(scale);
            ASSERT_EQ(image.size(), QSize(kSymbolColumns * size, kSymbolRows * size));
            // The top-left pixel must be the key, the sheet's transparent background.
            EXPECT_TRUE(IsKey(image.pixel(0, 0)));
            for (int cell = 0; cell < kSymbolColumns * kSymbolRows; ++cell) {
                int drawn = 0, near_key = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        // Cell n lies in column n % kSymbolColumns and row n / kSymbolColumns of
                        // size-pixel squares.
                        const QRgb p = image.pixel((cell % kSymbolColumns) * size + x, (cell / kSymbolColumns) * size + y);
                        if (IsKey(p))
                            continue;
                        ++drawn;
                        // A drawn pixel within 160 of the key colour could be mistaken for a key
                        // fringe, so none may occur.
                        if (Distance(QColor(p), QColor(Palette::kKey)) < 160)
                            ++near_key;
                    }
                // A cell must hold drawn pixels exactly when it is named at that scale: no empty
                // named cell and no stray drawing in an unnamed one.
                EXPECT_EQ(drawn > 0, SymbolCellNamed(cell, scale)) << "cell " << cell;
                EXPECT_EQ(near_key, 0) << "cell " << cell;
            }
        }
}

TEST(UnitArt, SideBasesLieFarApartAndTwoRunsAreIdentical)
{
    EXPECT_GE(Distance(SideColour::Base(0), SideColour::Base(1)), 200);
    const QImage sheet = PaintSymbolSheet(1, false);
    // The middle of each plain base shows its side's colour.
    EXPECT_EQ(QColor(sheet.pixel(SymbolCell::kBaseSide0 % 12 * 32 + 16, SymbolCell::kBaseSide0 / 12 * 32 + 16)),
              SideColour::Base(0));
    EXPECT_EQ(QColor(sheet.pixel(SymbolCell::kBaseSide1 % 12 * 32 + 16, SymbolCell::kBaseSide1 / 12 * 32 + 16)),
              SideColour::Base(1));
    for (int scale = 0; scale < kScales; ++scale)
        for (bool alternative : {false, true})
            EXPECT_EQ(PaintSymbolSheet(scale, alternative), PaintSymbolSheet(scale, alternative));
    EXPECT_NE(PaintSymbolSheet(1, false), PaintSymbolSheet(1, true));
}
} // namespace
