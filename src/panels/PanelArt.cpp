#include "panels/PanelArt.h"

namespace
{
using namespace PanelArt;
// The blank boxes tile the strip's ground; the terrain boxes fill its first
// stretch; the shift buttons sit two side by side under the last box of the
// vertical strip and two one above the other after the last box of the band.
constexpr std::array<PanelPictureLayout, kPanelPictures> kLayouts = {{
    {"BlankboxH", 64, kClientHeight},
    {"BlankboxV", kClientWidth, 64},
    {"TerrainH", 125, kClientHeight},
    {"TerrainV", kClientWidth, 112},
    {"Units", kColumns * kUnitCellWidth, kUnitRows * kUnitCellHeight},
    {"Units color", kColumns * kUnitCellWidth, kUnitRows * kUnitCellHeight},
    {"Unitbox", 2 * kUnitBoxWidth, 2 * kUnitBoxHeight},
    {"Leaderbox", 2 * kLeaderBoxWidth, 2 * kLeaderBoxHeight},
    {"Unitname", 94, 16},
    {"Leaders", kColumns * kLeaderCellWidth, kLeaderRows * kLeaderCellHeight},
    {"Leaders color", kColumns * kLeaderCellWidth, kLeaderRows * kLeaderCellHeight},
    {"Anon", kColumns * kLeaderCellWidth, 2 * kLeaderCellHeight},
    {"Anon color", kColumns * kLeaderCellWidth, 2 * kLeaderCellHeight},
    {"Unknown", kUnknownWidth, kUnknownHeight},
    {"ShiftUpU", 92, 20},
    {"ShiftUpD", 92, 20},
    {"ShiftUpX", 92, 20},
    {"ShiftDownU", 92, 20},
    {"ShiftDownD", 92, 20},
    {"ShiftDownX", 92, 20},
    {"ShiftLeftU", 24, 60},
    {"ShiftLeftD", 24, 60},
    {"ShiftLeftX", 24, 60},
    {"ShiftRightU", 24, 60},
    {"ShiftRightD", 24, 60},
    {"ShiftRightX", 24, 60},
}};
} // namespace

const PanelPictureLayout& LayoutOf(PanelPicture picture)
{
    return kLayouts[std::size_t(picture)];
}

std::string PanelPictureFile(PanelPicture picture)
{
    return std::string("Info\\") + LayoutOf(picture).name + ".bmp";
}
