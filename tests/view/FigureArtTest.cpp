// The 3D unit sheets the art generator paints: layout and size of every file at both
// scales, the key, no colour near it, every cell the view reaches drawn, and two runs
// alike.
#include "ViewTestSupport.h"

#include "FigureArt.h"
#include "platform/Dib.h"
#include "view/UnitSymbols.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{


// One sheet file: read through the bitmap reader, its size, the key at (0, 0), no colour
// near the key, and per cell whether it is drawn as `named` says.
void CheckSheet(int place, QSize cell, int across, int rows, const std::function<bool(int)>& named)
{
    const char* file = UnitSheetFiles()[std::size_t(place)];
    SCOPED_TRACE(file);
    Dib dib((std::string(KDX_GAME_COPY) + "/Map/" + file).c_str());
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib.BitsPerPixel(), 24);
    const QImage image = dib.ToImage();
    ASSERT_EQ(image.size(), QSize(cell.width() * across, cell.height() * rows));
    EXPECT_TRUE(IsKey(image.pixel(0, 0)));
    for (int n = 0; n < across * rows; ++n) {
        int drawn = 0, near_key = 0;
        const QPoint corner((n % across) * cell.width(), (n / across) * cell.height());
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QRgb p = image.pixel(corner.x() + x, corner.y() + y);
                if (IsKey(p))
                    continue;
                ++drawn;
                if (Distance(QColor(p), QColor(Palette::kKey)) < 160)
                    ++near_key;
            }
        EXPECT_EQ(drawn > 0, named(n)) << "cell " << n;
        EXPECT_EQ(near_key, 0) << "cell " << n;
    }
}

TEST(FigureArt, EveryFigurePlateSymbolAndStripFileAtBothScales)
{
    const auto all = [](int) { return true; };
    for (int half = 0; half < 2; ++half) {
        for (int kind = 0; kind < Sprite3D::kKinds; ++kind)
            CheckSheet(UnitSheet::kUnits + 2 * kind + half, Sprite3D::Size(kind, half != 0),
                       Sprite3D::FramesARow(kind), Sprite3D::kRows[kind], all);
        for (int kind = 0; kind < Sprite3D::kBaseKinds; ++kind)
            CheckSheet(UnitSheet::kBases + 2 * kind + half, Sprite3D::BaseSize(kind, half != 0),
                       Sprite3D::kBaseFramesARow, Sprite3D::kBaseFrames / Sprite3D::kBaseFramesARow, all);
        const int size = half ? 32 : 64;
        CheckSheet(half ? UnitSheet::k3DSymbols50 : UnitSheet::k3DSymbols100, QSize(size, size), kSymbolColumns,
                   SymbolCell3D::kRows, [](int n) {
                       return n <= 1 || (n >= 4 && n <= 11) || (n >= 13 && n <= 36) || (n >= 38 && n <= 43) ||
                              (n >= 48 && n <= 55) || (n >= 60 && n <= 65);
                   });
        CheckSheet(half ? UnitSheet::kExplosion50 : UnitSheet::kExplosion100, half ? QSize(31, 32) : QSize(63, 64),
                   12, 6, all);
        CheckSheet(half ? UnitSheet::kFiring50 : UnitSheet::kFiring100, half ? QSize(30, 28) : QSize(60, 56), 12, 12,
                   all);
    }
}

// The demo's counters reach only frames that are drawn: every picture of the scheme
// has its row, and the plates stand in the side's colour.
TEST(FigureArt, PlatesInTheSideColoursAndTwoRunsAlike)
{
    const QImage plates = PaintPlateSheet(2, false);
    const QSize size = Sprite3D::BaseSize(2, false);
    for (int side = 0; side < 2; ++side) {
        const QPoint centre = Sprite3D::BaseFramePosition(2, 3 * side, false) + QPoint(size.width() / 2, size.height() / 2);
        EXPECT_EQ(QColor(plates.pixel(centre)), SideColour::Base(side)) << side;
    }
    for (int kind = 0; kind < Sprite3D::kKinds; ++kind)
        EXPECT_EQ(PaintFigureSheet(kind, true), PaintFigureSheet(kind, true)) << kind;
    EXPECT_EQ(PaintSymbol3DSheet(false), PaintSymbol3DSheet(false));
}
} // namespace
