#include "panels/PanelArt.h"

#include "model/Item.h"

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
    {"Unitname", 94, 13},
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

int UnitPictureCell(const Item* item)
{
    if (item == nullptr)
        return -1;
    const int p = item->Picture();
    if (p < 0)
        return -1;
    // Infantry and cavalry: pictures 0, 1 Union and 2, 3 Confederate, then on in
    // fours; guns: 0 - 12 Union and 13 - 23 Confederate; gunboats: even Union, odd
    // Confederate; wagons carry their item's side.
    int row, side, variant;
    switch (item->Type()) {
    case kSupplyItem:
        row = RowWagons;
        side = item->Side() == 1 ? 1 : 0;
        variant = p % 6;
        break;
    case kGunboatItem:
        row = RowGunboats;
        side = p % 2;
        variant = p / 2;
        break;
    default:
        switch (item->Kind()) {
        case kGuns:
        case kHorseGuns:
            if (p > 23)
                return -1;
            row = item->Kind() == kGuns ? RowFootGuns : RowHorseGuns;
            side = p >= 13 ? 1 : 0;
            variant = (side == 1 ? p - 13 : p) % 6;
            break;
        default:
            row = item->Kind() == kCavalry ? RowCavalry : RowInfantry;
            side = (p / 2) % 2;
            variant = p % 2 + 2 * (p / 4);
            break;
        }
        break;
    }
    if (variant >= 6)
        return -1;
    return UnitCell(UnitRow(row), side, variant);
}
