/*
 * Paints the terrain sheets and writes them as BMP files. WriteMapArt makes the Map folder and
 * goes through the 2D list, then the 3D and trench list. For each scale that FilesOf allows, it
 * has PaintSheet build the image, names the file with SheetFileName and writes it through Dib.
 * PaintSheet makes a Sheet for the id and scale, hands it to that set's painter, then puts the key
 * colour at pixel (0, 0). The first file that cannot be written ends the run, with its path in
 * error.
 */
#include "MapArt.h"

#include "MapArtPaint.h"
#include "platform/Dib.h"
#include "view/Geometry.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

using namespace map_art;

int FilesOf(SheetId id)
{
    // 3D sets have only the 50 and 100 % files, so two; 2D sets have one file per scale, kScales
    // in all.
    return LayoutOf(id).is_3d ? 2 : kScales;
}

std::string SheetFileName(SheetId id, int scale)
{
    // For a 3D set, scale 0 picks "50" and any other scale picks "100". A 2D set indexes
    // kScaleSuffix, so scale must stay below kScales. For example, a 3D set at scale 1 gives its
    // stem followed by "100".
    const char* suffix = LayoutOf(id).is_3d ? (scale == 0 ? "50" : "100") : kScaleSuffix[scale];
    return std::string(LayoutOf(id).stem) + suffix;
}

QImage PaintSheet(SheetId id, int scale)
{
    Sheet sheet(id, scale);
    switch (id) {
    case Sheet2DGround:
        PaintGround(sheet);
        break;
    case Sheet2DFeatures:
        PaintFeatures(sheet);
        break;
    case Sheet2DTrails:
        PaintLinear(sheet, LineStyle::Trail);
        break;
    case Sheet2DRoads:
        PaintLinear(sheet, LineStyle::Road);
        break;
    case Sheet2DPikes:
        PaintLinear(sheet, LineStyle::Pike);
        break;
    case Sheet2DRail:
        PaintLinear(sheet, LineStyle::Rail);
        break;
    case Sheet2DFords:
        PaintLinear(sheet, LineStyle::Ford);
        break;
    case Sheet2DHexSides:
        PaintHexSides(sheet);
        break;
    case Sheet2DEdges:
        PaintEdges(sheet);
        break;
    case Sheet2DTrench:
        PaintTrenches(sheet, TrenchValue2D);
        break;
    case Sheet3DTrench:
        PaintTrenches(sheet, TrenchValue3D);
        break;
    case Sheet3DGround:
        PaintGround3D(sheet);
        break;
    case Sheet3DWater:
        PaintWater3D(sheet);
        break;
    case Sheet3DTrees:
        PaintTrees3D(sheet);
        break;
    case Sheet3DFeatures:
        PaintFeatures3D(sheet);
        break;
    case Sheet3DTrails:
        PaintLinear(sheet, LineStyle::Trail);
        break;
    case Sheet3DRoads:
        PaintLinear(sheet, LineStyle::Road);
        break;
    case Sheet3DPikes:
        PaintLinear(sheet, LineStyle::Pike);
        break;
    case Sheet3DRail:
        PaintLinear(sheet, LineStyle::Rail);
        break;
    case Sheet3DFords:
        PaintFords3D(sheet);
        break;
    case Sheet3DHexEdges:
        PaintHexEdges3D(sheet);
        break;
    case Sheet3DDrops:
        PaintDrops3D(sheet);
        break;
    case Sheet3DBlocked:
        PaintWalls3D(sheet);
        break;
    case Sheet3DStreams:
        PaintWaterways3D(sheet, false);
        break;
    case Sheet3DCreeks:
        PaintWaterways3D(sheet, true);
        break;
    case Sheet3DBridges:
        PaintSideBridges3D(sheet);
        break;
    case Sheet3DBridge:
        PaintHexBridges3D(sheet);
        break;
    // An id with no painter here falls through, so its image is the Sheet as constructed, still
    // given the key pixel below.
    default:
        break;
    }
    // This is set after painting, so no cell painter can overwrite the key that marks pixel (0,
    // 0).
    sheet.Image().setPixel(0, 0, Palette::kKey);
    return sheet.Image();
}

bool WriteMapArt(const std::string& game_folder, std::string& error)
{
    QDir folder(QString::fromStdString(game_folder));
    // mkpath also succeeds when the folder already exists, so running this again over an existing
    // game folder is allowed.
    if (!folder.mkpath("Map")) {
        error = "cannot make the folder " + game_folder + "/Map";
        return false;
    }
    // The files are written in array order: every 2D sheet first, then the 3D sheets and both
    // trench sets.
    std::vector<SheetId> sheets(std::begin(kPaintedSheets), std::end(kPaintedSheets));
    sheets.insert(sheets.end(), std::begin(kPainted3DSheets), std::end(kPainted3DSheets));
    for (SheetId id : sheets)
        for (int scale = 0; scale < FilesOf(id); ++scale) {
            std::string path = game_folder + "/Map/" + SheetFileName(id, scale) + ".bmp";
            Dib dib(PaintSheet(id, scale));
            // The loop stops at the first failure. Files already written stay on disk.
            if (!dib.WriteFile(path.c_str())) {
                error = "cannot write " + path;
                return false;
            }
        }
    return true;
}
