#pragma once

// What the screenshot programs share: captioned contact sheets and reading the
// battle they show.
#include "foundation/Startup.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Pictures placed with a caption above each, on a background.
struct Placed {
    QString name;
    QImage image;
    QPoint at;
};
constexpr int kCaption = 18;

inline QImage Captioned(const std::vector<Placed>& sheets, int width, int height, QColor background)
{
    QImage out(width, height, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    painter.setFont(font);
    for (const Placed& sheet : sheets) {
        painter.drawText(sheet.at + QPoint(0, 13), sheet.name);
        painter.drawImage(sheet.at + QPoint(0, kCaption), sheet.image);
    }
    return out;
}

// Reads a scenario from the game folder it lies in, then makes `game` (the folder
// with the generated art) the home folder. False when the scenario cannot be read.
template <class Engine> bool ReadShotBattle(const std::string& scenario, const std::string& game, Engine& battle)
{
    const std::string home = std::filesystem::path(scenario).parent_path().parent_path().string();
    _GameHomeDirectory = TextString(home.empty() ? "." : home.c_str());
    std::ifstream in(scenario, std::ios::binary);
    const bool ok = in && battle.New(in);
    _GameHomeDirectory = TextString(game.c_str());
    return ok;
}
