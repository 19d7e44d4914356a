// Screenshots of the map art for the documentation, made without a display through
// the view's snapshot:
//
//   mapshots <game folder> <map file> <output folder>
//
// writes demo-zooms.png (the demo map's Kessick and bridge area at zooms 0, 1 and
// 2 side by side) and terrain-tiles.png (a contact sheet of every terrain sheet at
// 100 %). The game folder must hold the generated art (the build's game folder).
#include "MapArt.h"

#include "foundation/Startup.h"
#include "model/Map.h"
#include "view/MapDraw.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{
// The part of the demo map the pictures show, in hexes: the town and its bridge.
constexpr int kFirstColumn = 6, kFirstRow = 8, kColumns = 13, kRows = 10;

QImage ZoomPicture(MapDraw& view, const Map& map, int zoom, const QString& scratch)
{
    view.SetZoom(zoom, 0, 0);
    view.SaveSnapshot(TextString(scratch.toUtf8().constData()));
    QImage whole(scratch);
    QRect area(view.HexX(kFirstColumn, kFirstRow) - view.ColumnPitch(),
               view.HexY(kFirstColumn, kFirstRow) - view.RowPitch(), kColumns * view.ColumnPitch(),
               kRows * view.RowPitch());
    (void)map;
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

QImage ContactSheet()
{
    const int gap = 12, caption = 18;
    std::vector<std::pair<QString, QImage>> sheets;
    for (SheetId id : kPaintedSheets)
        sheets.emplace_back(QString(LayoutOf(id).stem) + "100", PaintSheet(id, 2));
    int width = 0, height = gap;
    for (auto& [name, image] : sheets) {
        width = std::max(width, image.width());
        height += caption + image.height() + gap;
    }
    QImage out(width + 2 * gap, height, QImage::Format_RGB32);
    out.fill(QColor(96, 96, 100));
    QPainter painter(&out);
    painter.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    painter.setFont(font);
    int y = gap;
    for (auto& [name, image] : sheets) {
        painter.drawText(gap, y + 13, name);
        y += caption;
        // The key colour shows as the background.
        QImage shown = image.convertToFormat(QImage::Format_ARGB32);
        for (int j = 0; j < shown.height(); ++j) {
            auto* line = reinterpret_cast<QRgb*>(shown.scanLine(j));
            for (int i = 0; i < shown.width(); ++i)
                if ((line[i] | 0xFF000000u) == Palette::kKey)
                    line[i] = 0;
        }
        painter.drawImage(gap, y, shown);
        y += image.height() + gap;
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mapshots <game folder> <map file> <output folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::string game = argv[1];
    const QString output = QString::fromLocal8Bit(argv[3]);
    _GameHomeDirectory = TextString(game.c_str());
    std::ifstream in(argv[2]);
    Map map;
    if (!in || !map.Read(in, argv[2])) {
        std::fprintf(stderr, "mapshots: cannot read %s\n", argv[2]);
        return 1;
    }
    try {
        MapDraw view(map);
        QString scratch = output + "/.snapshot.png";
        std::vector<QImage> zooms;
        for (int zoom = 0; zoom < 3; ++zoom)
            zooms.push_back(ZoomPicture(view, map, zoom, scratch));
        std::remove(scratch.toLocal8Bit().constData());
        if (!SideBySide(zooms).save(output + "/demo-zooms.png") ||
            !ContactSheet().save(output + "/terrain-tiles.png")) {
            std::fprintf(stderr, "mapshots: cannot write into %s\n", argv[3]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
