#pragma once

#include "view/Sheets.h"

#include <QImage>

#include <string>

// The 2D terrain sheets this generator paints, in the order it writes them.
constexpr SheetId kPaintedSheets[] = {Sheet2DGround, Sheet2DFeatures, Sheet2DTrails,
                                      Sheet2DRoads,  Sheet2DPikes,    Sheet2DRail,
                                      Sheet2DFords,  Sheet2DHexSides, Sheet2DEdges};

// One sheet at one scale (0, 1, 2 for the 25, 50 and 100 % files): every cell painted
// in place for the zoom that uses the file, on the key colour.
QImage PaintSheet(SheetId sheet, int scale);

// Writes every painted sheet as a 24-bit BMP into <game folder>/Map. False, with
// the reason, when a file cannot be written.
bool WriteMapArt(const std::string& game_folder, std::string& error);
