// Screenshots of the map art for the documentation, made without a display through
// the view's snapshot:
//
//   mapshots <game folder> <scenario file> <output folder>
//
// writes demo-zooms.png (the demo battle's Kessick and bridge area with its forces
// at zooms 0, 1 and 2 side by side), terrain-tiles.png (a contact sheet of every
// terrain sheet at 50 %), unit-symbols.png (both symbol styles at every scale over
// the ground shades), demo-3d.png (the same part of the map at zooms 3 and 4, the
// terrain only), fixture-3d.png (a small map of every terrain feature on rising
// ground at zooms 3 and 4) and terrain-3d.png (every 3D terrain sheet at 100 % and the trench
// sheets). The game folder must hold the generated art (the
// build's game folder); the scenario is read from the game folder it lies in.
#include "FigureArt.h"
#include "FixtureBattle.h"
#include "MapArt.h"
#include "Shots.h"
#include "UnitArt.h"
#include "view/UnitSymbols.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Hex.h"
#include "model/Map.h"
#include "view/Draw.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{
// The part of the demo map the pictures show, in hexes: the town and its bridge.
constexpr int kFirstColumn = 6, kFirstRow = 8, kColumns = 13, kRows = 10;

QImage Picture(MapDraw& view, const QString& scratch)
{
    view.SaveSnapshot(TextString(scratch.toUtf8().constData()));
    QImage whole(scratch);
    QRect area(view.HexX(kFirstColumn, kFirstRow) - view.ColumnPitch(),
               view.HexY(kFirstColumn, kFirstRow) - view.RowPitch(), kColumns * view.ColumnPitch(),
               kRows * view.RowPitch());
    return whole.copy(area);
}

QImage SideBySide(const std::vector<QImage>& pictures)
{
    const int gap = 16;
    int width = gap, height = 0;
    for (const QImage& p : pictures) {
        width += p.width() + gap;
        height = std::max(height, p.height());
    }
    QImage out(width, height + 2 * gap, QImage::Format_RGB32);
    out.fill(QColor(40, 40, 44));
    QPainter painter(&out);
    int x = gap;
    for (const QImage& p : pictures) {
        painter.drawImage(x, gap, p);
        x += p.width() + gap;
    }
    return out;
}

// Sheets at one scale, the key shown as the grey background, in columns.
QImage ContactSheet(const std::vector<SheetId>& ids, int scale, int column_height)
{
    const int gap = 12, caption = kCaption;
    std::vector<Placed> sheets;
    int x = gap, y = gap, column_width = 0, width = 0, height = 0;
    for (SheetId id : ids) {
        QImage image = PaintSheet(id, scale).convertToFormat(QImage::Format_ARGB32);
        for (int j = 0; j < image.height(); ++j) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
            for (int i = 0; i < image.width(); ++i)
                if ((line[i] | 0xFF000000u) == Palette::kKey)
                    line[i] = 0;
        }
        if (y > gap && y + caption + image.height() > column_height) {
            x += column_width + 2 * gap;
            y = gap;
            column_width = 0;
        }
        sheets.push_back({QString::fromStdString(SheetFileName(id, scale)), image, QPoint(x, y)});
        column_width = std::max(column_width, image.width());
        y += caption + image.height() + gap;
        width = std::max(width, x + column_width + gap);
        height = std::max(height, y);
    }
    return Captioned(sheets, width, height, QColor(96, 96, 100));
}

// Both symbol styles at 25, 50 and 100 %, each cell over a ground shade of its
// own (cycling through all of them), so that every symbol shows on light and dark
// ground.
QImage SymbolContactSheet()
{
    const int gap = 12;
    std::vector<Placed> sheets;
    int x = gap, y = gap, width = 0, row_height = 0;
    for (int alternative = 0; alternative < 2; ++alternative) {
        for (int scale : {1, 2, 0}) {
            const QImage image = PaintSymbolSheet(scale, alternative != 0);
            const int size = image.width() / kSymbolColumns;
            QImage shown(image.size(), QImage::Format_RGB32);
            for (int j = 0; j < image.height(); ++j)
                for (int i = 0; i < image.width(); ++i) {
                    const int cell = (j / size) * kSymbolColumns + i / size;
                    const QRgb pixel = image.pixel(i, j);
                    shown.setPixel(i, j,
                                   (pixel | 0xFF000000u) == Palette::kKey
                                       ? Palette::Ground((cell * 5) % Palette::kGroundShades).rgb()
                                       : pixel);
                }
            sheets.push_back(
                {QString("2DSymbols") + kScaleSuffix[scale] + (alternative ? "a" : ""), shown, QPoint(x, y)});
            x += shown.width() + gap;
            width = std::max(width, x);
            row_height = std::max(row_height, kCaption + shown.height());
        }
        x = gap;
        y += row_height + gap;
        row_height = 0;
    }
    return Captioned(sheets, width, y, QColor(60, 60, 64));
}
// Every figure sheet and plate sheet at one scale over a ground tint, each figure
// standing on the plate the view puts under it for side 0 (blue rows) where the sheet
// is a side's, and the 3D symbols and animation strips.
QImage FigureContactSheet(bool half)
{
    const QColor ground = Palette::Ground(9);
    auto shown = [&](const QImage& image) {
        QImage out(image.size(), QImage::Format_RGB32);
        for (int j = 0; j < image.height(); ++j)
            for (int i = 0; i < image.width(); ++i) {
                const QRgb pixel = image.pixel(i, j);
                out.setPixel(i, j, (pixel | 0xFF000000u) == Palette::kKey ? ground.rgb() : pixel);
            }
        return out;
    };
    static const char* const kKinds = "abcdefg";
    const char* scale = half ? "50" : "100";
    std::vector<Placed> sheets;
    const int gap = 12;
    int x = gap, y = gap, width = 0, column_height = half ? 1300 : 2600, column_width = 0;
    auto place = [&](const QString& name, const QImage& image) {
        if (y > gap && y + kCaption + image.height() > column_height) {
            x += column_width + 2 * gap;
            y = gap;
            column_width = 0;
        }
        sheets.push_back({name, shown(image), QPoint(x, y)});
        column_width = std::max(column_width, image.width());
        y += kCaption + image.height() + gap;
        width = std::max(width, x + column_width + gap);
    };
    for (int kind = 0; kind < Sprite3D::kKinds; ++kind)
        place(QString("3DUnits%1%2 on their plates").arg(scale).arg(kKinds[kind]),
              PaintStandingSheet(kind, half));
    for (int kind = 0; kind < Sprite3D::kBaseKinds; ++kind)
        place(QString("3DBases%1%2").arg(scale).arg(kKinds[kind]), PaintPlateSheet(kind, half));
    place(QString("3DSymbols%1").arg(scale), PaintSymbol3DSheet(half));
    place(QString("3DExplosion%1").arg(scale), PaintExplosionSheet(half));
    place(QString("3DFiring%1").arg(scale), PaintFiringSheet(half));
    return Captioned(sheets, width, column_height, QColor(60, 60, 64));
}
} // namespace

int main(int argc, char** argv)
{
    return RunShots<BattleEngine>(
        argc, argv, "mapshots", [&](BattleEngine& battle, const QString& output) -> int {
            try {
                Draw view(battle);
                QString scratch = output + "/.snapshot.png";
                std::vector<QImage> zooms;
                for (int zoom = 0; zoom < 3; ++zoom) {
                    view.SetZoom(zoom, 0, 0);
                    zooms.push_back(Picture(view, scratch));
                }
                std::vector<QImage> raised;
                for (int zoom = 3; zoom < 5; ++zoom) {
                    view.SetZoom(zoom, 0, 0);
                    raised.push_back(Picture(view, scratch));
                }
                BattleEngine fixture;
                MakeFixtureBattle(fixture);
                Draw fixture_view(fixture);
                std::vector<QImage> fixtures;
                for (int zoom = 3; zoom < 5; ++zoom) {
                    fixture_view.SetZoom(zoom, 0, 0);
                    fixture_view.SaveSnapshot(TextString(scratch.toUtf8().constData()));
                    fixtures.push_back(QImage(scratch));
                }
                std::remove(scratch.toLocal8Bit().constData());
                const std::vector<SheetId> flat(std::begin(kPaintedSheets), std::end(kPaintedSheets));
                const std::vector<SheetId> sets3d(std::begin(kPainted3DSheets), std::end(kPainted3DSheets));
                if (!SideBySide(zooms).save(output + "/demo-zooms.png") ||
                    !SideBySide(raised).save(output + "/demo-3d.png") ||
                    !SideBySide(fixtures).save(output + "/fixture-3d.png") ||
                    !ContactSheet(flat, 1, 900).save(output + "/terrain-tiles.png") ||
                    !ContactSheet(sets3d, 1, 1800).save(output + "/terrain-3d.png") ||
                    !SymbolContactSheet().save(output + "/unit-symbols.png") ||
                    !FigureContactSheet(false).save(output + "/figures-3d.png") ||
                    !FigureContactSheet(true).save(output + "/figures-3d-50.png")) {
                    std::fprintf(stderr, "mapshots: cannot write into %s\n", argv[3]);
                    return 1;
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "mapshots: %s\n", e.what());
                return 1;
            }
            return 0;
        });
}
