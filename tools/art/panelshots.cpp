// Screenshots of the hex information panel for the documentation, made without a
// display:
//
//   panelshots <game folder> <scenario file> <output folder>
//
// writes panel-vertical.png (the panel at the left of the demo map on the busiest
// hex, normal and with Tab held), panel-band.png (the same as a band above the map)
// info-art.png (a contact sheet of every Info picture, the key shown grey) and
// panel-names.png (a made-up stack whose boxes carry every name line: the longest
// unit name of the battle, detached, in skirmish order, stacked with a unit of
// another brigade; named panel-names-2x.png on a screen of pixel ratio 2).
// The game folder must hold the generated art (the build's game folder).
#include "InfoArt.h"
#include "Shots.h"

#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "model/Counter.h"
#include "model/Item.h"
#include "panels/HexInfo.h"
#include "platform/Bitmap.h"
#include "platform/Dib.h"
#include "view/Draw.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The hex with the most counters, the first in map order among equals.
HexCoor BusiestHex(const BattleEngine& battle)
{
    HexCoor best{0, 0};
    int most = -1;
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r) {
            const int n = battle.Stack(c, r).Length();
            if (n > most) {
                most = n;
                best = HexCoor{c, r};
            }
        }
    return best;
}

QImage MapAround(Draw& view, HexCoor hex, QSize size, const QString& scratch)
{
    view.SetCurrentHex(hex.column, hex.row);
    view.SaveSnapshot(TextString(scratch.toUtf8().constData()));
    QImage whole(scratch);
    QRect area(QPoint(view.HexX(hex.column, hex.row) - size.width() / 2,
                      view.HexY(hex.column, hex.row) - size.height() / 2),
               size);
    area.moveLeft(std::clamp(area.left(), 0, std::max(0, whole.width() - size.width())));
    area.moveTop(std::clamp(area.top(), 0, std::max(0, whole.height() - size.height())));
    return whole.copy(area);
}

QImage PanelShot(HexInfo& panel, bool band, bool tab, QSize size)
{
    panel.SetPosition(band ? HexInfo::Top : HexInfo::Left);
    panel.resize(size);
    if (tab)
        panel.OnTabDown();
    else
        panel.OnTabUp();
    panel.Output();
    // At pixel ratio 2 the picture keeps every device pixel.
    QImage image = panel.grab().toImage();
    image.setDevicePixelRatio(1);
    return image;
}

QImage Compose(const std::vector<std::pair<QImage, QImage>>& shots, bool band)
{
    const int gap = 16;
    int width = gap, height = 0;
    for (const auto& [panel, map] : shots) {
        const QSize one = band ? QSize(std::max(panel.width(), map.width()), panel.height() + map.height())
                               : QSize(panel.width() + map.width(), std::max(panel.height(), map.height()));
        width += one.width() + gap;
        height = std::max(height, one.height());
    }
    QImage out(width, height + 2 * gap, QImage::Format_RGB32);
    out.fill(QColor(40, 40, 44));
    QPainter p(&out);
    int x = gap;
    for (const auto& [panel, map] : shots) {
        p.drawImage(x, gap, panel);
        if (band) {
            p.drawImage(x, gap + panel.height(), map);
            x += std::max(panel.width(), map.width()) + gap;
        } else {
            p.drawImage(x + panel.width(), gap, map);
            x += panel.width() + map.width() + gap;
        }
    }
    return out;
}

// The unit with the longest name, detached and in skirmish order, and a unit of
// another brigade, moved together onto the hex.
void StackForNameLines(BattleEngine& battle, HexCoor hex)
{
    const Counter* longest = nullptr;
    const Counter* other = nullptr;
    for (int c = 0; c < battle.Width(); ++c)
        for (int r = 0; r < battle.Height(); ++r)
            for (const Counter& counter : battle.Stack(c, r))
                if (CounterType(counter) == kUnitItem && !IsGunType(counter) &&
                    (longest == nullptr ||
                     std::string(counter.Name()).size() > std::string(longest->Name()).size()))
                    longest = &counter;
    for (int c = 0; c < battle.Width() && other == nullptr; ++c)
        for (int r = 0; r < battle.Height() && other == nullptr; ++r)
            for (const Counter& counter : battle.Stack(c, r))
                if (longest != nullptr && CounterType(counter) == kUnitItem &&
                    counter.item->Side() == longest->item->Side() &&
                    counter.item->Parent() != longest->item->Parent()) {
                    other = &counter;
                    break;
                }
    if (longest == nullptr || other == nullptr)
        return;
    Counter first = *longest, second = *other;
    first.SetFlags(kOutOfCommand | kSkirmishers);
    first.ClearFlags(kColumn);
    battle.Stack(hex.column, hex.row).Clear();
    battle.Stack(hex.column, hex.row).Add(first);
    battle.Stack(hex.column, hex.row).Add(second);
}

QImage InfoContactSheet()
{
    const int gap = 12, column_height = 1500;
    std::vector<Placed> sheets;
    int x = gap, y = gap, column_width = 0, width = 0, height = 0;
    auto add = [&](const QString& name, QImage image) {
        image = image.convertToFormat(QImage::Format_RGB32);
        for (int j = 0; j < image.height(); ++j)
            for (int i = 0; i < image.width(); ++i)
                if ((image.pixel(i, j) | 0xFF000000u) == PanelArt::kKey)
                    image.setPixel(i, j, qRgb(96, 96, 100));
        if (y > gap && y + kCaption + image.height() > column_height) {
            x += column_width + 2 * gap;
            y = gap;
            column_width = 0;
        }
        sheets.push_back({name, image, QPoint(x, y)});
        column_width = std::max(column_width, image.width());
        y += kCaption + image.height() + gap;
        width = std::max(width, x + column_width + gap);
        height = std::max(height, y);
    };
    for (PanelPicture picture :
         {PictureUnitsColour, PictureUnits, PictureLeadersColour, PictureAnonColour, PictureLeaders,
          PictureAnon, PictureUnitbox, PictureLeaderbox, PictureTerrainV, PictureTerrainH, PictureBlankboxV,
          PictureBlankboxH, PictureUnitname, PictureUnknown})
        add(LayoutOf(picture).name, PaintPanelPicture(picture));
    QImage buttons(6 * 100, 2 * 70, QImage::Format_RGB32);
    buttons.fill(qRgb(96, 96, 100));
    {
        QPainter p(&buttons);
        for (int i = 0; i < 12; ++i)
            p.drawImage(QPoint((i % 6) * 100, (i / 6) * 70),
                        PaintPanelPicture(PanelPicture(PictureShiftUpU + i)));
    }
    add("ShiftUp/Down/Left/Right U D X", buttons);
    add("Sides", PaintSidesPicture().scaled(360, 24));
    return Captioned(sheets, width, height, QColor(60, 60, 64));
}
} // namespace

int main(int argc, char** argv)
{
    return RunShots<BattleEngine>(
        argc, argv, "panelshots", [&](BattleEngine& battle, const QString& output) -> int {
            Draw view(battle);
            view.SetZoom(1, 0, 0);
            const XCBitmap symbols(Dib("Map\\2DSymbols50.bmp"));
            HexInfo panel(battle);
            panel.Create(&symbols);
            const HexCoor hex = BusiestHex(battle);
            const int rows[] = {1};
            panel.SetHex(hex.column, hex.row, rows, 1);
            const QString scratch = output + "/.snapshot.png";
            const QImage tall = MapAround(view, hex, QSize(420, 620), scratch);
            const QImage wide = MapAround(view, hex, QSize(760, 360), scratch);
            std::remove(scratch.toLocal8Bit().constData());
            const QSize column(HexInfo::kSideWidth, 620), band(760, HexInfo::kBandHeight);
            std::vector<std::pair<QImage, QImage>> vertical, horizontal;
            for (bool tab : {false, true}) {
                vertical.push_back({PanelShot(panel, false, tab, column), tall});
                horizontal.push_back({PanelShot(panel, true, tab, band), wide});
            }
            // The name lines: an empty hex far from the forces gets the made-up stack.
            const HexCoor spare{battle.Width() - 2, battle.Height() - 2};
            StackForNameLines(battle, spare);
            const int both[] = {0, 1};
            panel.SetHex(spare.column, spare.row, both, 2);
            const QString names =
                panel.devicePixelRatioF() > 1.5 ? "/panel-names-2x.png" : "/panel-names.png";
            const QImage names_shot =
                Compose({{PanelShot(panel, false, false, QSize(HexInfo::kSideWidth, 380)), QImage()},
                         {PanelShot(panel, true, false, band), QImage()}},
                        false);
            if (!names_shot.save(output + names) ||
                !Compose(vertical, false).save(output + "/panel-vertical.png") ||
                !Compose(horizontal, true).save(output + "/panel-band.png") ||
                !InfoContactSheet().save(output + "/info-art.png")) {
                std::fprintf(stderr, "panelshots: cannot write into %s\n", argv[3]);
                return 1;
            }
            return 0;
        });
}
