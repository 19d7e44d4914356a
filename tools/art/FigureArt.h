#pragma once

#include <QImage>

#include <string>

// The 3D unit sheets (docs/formats.md, "Unit art"): figure sprites of kinds 0 .. 6,
// base plates of kinds 0 .. 5, the 3D symbol cells and the explosion and firing
// strips, at 100 % or 50 % (`half`). Every cell is painted at its own size on the key.
QImage PaintFigureSheet(int kind, bool half);
QImage PaintPlateSheet(int kind, bool half);
QImage PaintSymbol3DSheet(bool half);
QImage PaintExplosionSheet(bool half);
QImage PaintFiringSheet(bool half);
// The figure sheet of a kind with every figure standing on the plate the view puts
// under it (the plain plate of the frame's side), for the contact sheets.
QImage PaintStandingSheet(int kind, bool half);

// Writes the 30 3D unit sheets as 24-bit BMPs into <game folder>/Map. False, with
// the reason, when a file cannot be written.
bool WriteFigureArt(const std::string& game_folder, std::string& error);
