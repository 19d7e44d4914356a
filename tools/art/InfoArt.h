#pragma once

#include "panels/PanelArt.h"

#include <QImage>

#include <string>

// The hex panel's pictures (docs/formats.md, "Panel art"), each at its documented
// size; the keyed ones (Unknown, Sides) have their key at pixel (0, 0).
QImage PaintPanelPicture(PanelPicture picture);
// The organisation tree's ten images on white.
QImage PaintSidesPicture();
// The multi-player dialog's player badges on white: blank, then players 1 to 16.
QImage PaintPlayersPicture();

// Writes every Info picture, Sides and Players as 24-bit BMPs into <game folder>/Info. False,
// with the reason, when a file cannot be written.
bool WriteInfoArt(const std::string& game_folder, std::string& error);

// The panel's cells of the 50 % symbol sheets that the map does not use: 66 the
// disrupted mark, 72-77 line, 78-83 column and 85-90 skirmishers by facing. Drawn
// into a painter set up as the symbol sheet's cell painter (origin at the cell's
// centre, units of the 50 % file); false for a cell it does not draw.
class QPainter;
bool PaintPanelSymbol(QPainter& painter, int cell, bool alternative);
bool IsPanelSymbolCell(int cell);
