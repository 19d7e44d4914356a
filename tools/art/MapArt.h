#pragma once

#include "view/Sheets.h"

#include <QImage>

#include <string>

// The 2D terrain sheets this generator paints, in the order it writes them.
constexpr SheetId kPaintedSheets[] = {Sheet2DGround, Sheet2DFeatures, Sheet2DTrails,
                                      Sheet2DRoads,  Sheet2DPikes,    Sheet2DRail,
                                      Sheet2DFords,  Sheet2DHexSides, Sheet2DEdges};
// The 3D terrain sheets and both trench sets.
constexpr SheetId kPainted3DSheets[] = {
    Sheet3DGround,  Sheet3DWater,  Sheet3DTrees,   Sheet3DFeatures, Sheet3DTrails, Sheet3DRoads,
    Sheet3DPikes,   Sheet3DRail,   Sheet3DFords,   Sheet3DHexEdges, Sheet3DDrops,  Sheet3DBlocked,
    Sheet3DStreams, Sheet3DCreeks, Sheet3DBridges, Sheet3DBridge,   Sheet2DTrench, Sheet3DTrench};

// How many files a set has (3 for 2D, 2 for 3D) and the name of one, without ".bmp".
int FilesOf(SheetId sheet);
std::string SheetFileName(SheetId sheet, int scale);

// One sheet at one scale (0, 1, 2 for the 25, 50 and 100 % files of a 2D set, 0 and
// 1 for the 50 and 100 % of a 3D set): every cell painted in place for the zoom that
// uses the file, on the key colour.
QImage PaintSheet(SheetId sheet, int scale);

// Writes every painted sheet as a 24-bit BMP into <game folder>/Map. False, with
// the reason, when a file cannot be written.
bool WriteMapArt(const std::string& game_folder, std::string& error);
