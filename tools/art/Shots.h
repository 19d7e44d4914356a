#pragma once

// What the screenshot programs share: captioned contact sheets and reading the
// battle they show.
#include "foundation/Logging.h"
#include "foundation/Startup.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <cstdlib>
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
template <class Engine>
bool ReadShotBattle(const std::string& scenario, const std::string& game, Engine& battle)
{
    const std::string home = std::filesystem::path(scenario).parent_path().parent_path().string();
    _GameHomeDirectory = TextString(home.empty() ? "." : home.c_str());
    std::ifstream in(scenario, std::ios::binary);
    const bool ok = in && battle.Units::New(in);
    _GameHomeDirectory = TextString(game.c_str());
    return ok;
}

// The common start of the screenshot programs, "<program> <game folder> <scenario
// file> <output folder>": no display is needed, since the pictures are drawn off the
// screen; the view notes every absent sheet in the engine log, and only errors matter
// here. The battle is read where its scenario lies, the art then comes from the game
// folder. `shots`(battle, output folder) draws and gives the exit code.
template <class Engine, class Shots> int RunShots(int argc, char** argv, const char* program, Shots shots)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <game folder> <scenario file> <output folder>\n", program);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    _engine_log_path = "/dev/null";
    const std::string game = argv[1];
    Engine battle;
    if (!ReadShotBattle(argv[2], game, battle)) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, argv[2]);
        return 1;
    }
    return shots(battle, QString::fromLocal8Bit(argv[3]));
}
