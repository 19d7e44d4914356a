#pragma once

#include <QColor>
#include <QSize>

#include <array>
#include <string>

// What every picture of the hex information panel holds, written once for the
// panel that draws from the pictures and for the art generator that paints them
// (docs/formats.md, "Panel art"). All files lie in the game folder's "Info".

enum PanelPicture {
    PictureBlankboxH,
    PictureBlankboxV,
    PictureTerrainH,
    PictureTerrainV,
    PictureUnits,
    PictureUnitsColour,
    PictureUnitbox,
    PictureLeaderbox,
    PictureUnitname,
    PictureLeaders,
    PictureLeadersColour,
    PictureAnon,
    PictureAnonColour,
    PictureUnknown, // keyed: drawn with transparency
    // The shift buttons, three states each: up, pressed, disabled.
    PictureShiftUpU,
    PictureShiftUpD,
    PictureShiftUpX,
    PictureShiftDownU,
    PictureShiftDownD,
    PictureShiftDownX,
    PictureShiftLeftU,
    PictureShiftLeftD,
    PictureShiftLeftX,
    PictureShiftRightU,
    PictureShiftRightD,
    PictureShiftRightX,
    kPanelPictures
};

struct PanelPictureLayout {
    const char* name; // the file's name without "Info/" and ".bmp"
    int width;
    int height;
};

const PanelPictureLayout& LayoutOf(PanelPicture picture);
// The file's name in the game folder, "Info\\Unitbox.bmp".
std::string PanelPictureFile(PanelPicture picture);

namespace PanelArt
{
// The strip's client area inside its 2-pixel sunken frame: the vertical strip is
// 188 - 4 wide, the horizontal band 125 - 4 high.
constexpr int kClientWidth = 184;
constexpr int kClientHeight = 121;

// Unitbox and Leaderbox are 2 x 2 frames: column 0 plain, column 1 selected (gold
// rim); row 0 side 0, row 1 side 1.
constexpr int kUnitBoxWidth = 184, kUnitBoxHeight = 121;
constexpr int kLeaderBoxWidth = 106, kLeaderBoxHeight = 121;

// Units (and "Units color"): 70 x 86 cells, 12 to a row, one row per arm; the first
// six cells of a row are Union pictures, the next six Confederate ones.
constexpr int kUnitCellWidth = 70, kUnitCellHeight = 86;
constexpr int kColumns = 12;
enum UnitRow { RowInfantry, RowCavalry, RowFootGuns, RowHorseGuns, RowWagons, RowGunboats, kUnitRows };
// Leaders, Anon (and their "color" variants): 70 x 80 cells, 12 to a row. Leaders
// holds kLeaderRows rows of portraits; Anon one row per side: cell 0 the side's
// anonymous silhouette, cells 1 to 11 its replacement leaders.
constexpr int kLeaderCellWidth = 70, kLeaderCellHeight = 80;
constexpr int kLeaderRows = 8;
// Unknown: two 70 x 86 figures side by side, side 0 first, on the key.
constexpr int kUnknownWidth = 140, kUnknownHeight = 86;
// Sides: ten 18 x 12 images on white for the organisation tree.
constexpr int kSidesImageWidth = 18, kSidesImageHeight = 12, kSidesImages = 10;
// Players: the multi-player dialog's 18 x 12 images on white: image 0 blank (an
// organisation nobody holds), image n the badge of a side's n-th player (1 to 16).
constexpr int kPlayersImageWidth = 18, kPlayersImageHeight = 12, kPlayersImages = 17;

// The key of the keyed pictures.
constexpr QRgb kKey = 0xFFFF00FF;

// The Units cell of an arm and side's k-th picture (k 0 .. 5).
constexpr int UnitCell(UnitRow row, int side, int k)
{
    return row * kColumns + (side == 1 ? 6 : 0) + k;
}
} // namespace PanelArt

class Item;
// The Units cell that shows an item: the row of its arm, and the side and variant
// its picture index names in the unit art's numbering (docs/formats.md, "Unit
// art"), so that the panel and the 3D figures wear the same uniform. -1 for an
// index that names no picture (the picture area stays empty).
int UnitPictureCell(const Item* item);
