#pragma once

#include <QImage>
#include <QPoint>

#include <string>

// The 2D unit symbol sheets: scale 0, 1, 2 for the 25, 50 and 100 % files; the
// alternative style for the "a" files. Every cell is painted on the key colour.
QImage PaintSymbolSheet(int scale, bool alternative);

// Lays a cell drawn with antialiasing on a transparent picture onto the key of a sheet
// at `at`: a pixel at least half covered takes its colour at full strength, every
// other pixel stays key.
void LayOnKey(const QImage& drawn, QImage& sheet, QPoint at);
// Makes <game folder>/Map; false, with the reason, when it cannot.
bool MakeMapFolder(const std::string& game_folder, std::string& error);

// Writes the six 2D symbol sheets as 24-bit BMPs into <game folder>/Map. False,
// with the reason, when a file cannot be written.
bool WriteUnitArt(const std::string& game_folder, std::string& error);
