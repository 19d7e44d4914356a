#pragma once

#include <QImage>

#include <string>

// The phase box's sheet: 5 columns of 266 by 137 pixel cells (the turn-play
// picture, then the Movement, Defensive Fire, Offensive Fire and Melee Phases),
// one row per side in the side's colours, each cell framed by a one-pixel line;
// the lower left of every cell is left plain for the turn line.
QImage PaintPhaseBox();
// A victory screen, 640 by 480: 'u' the Union's, 'c' the Confederacy's, 'n' a draw.
QImage PaintVictory(char winner);

// Writes "Screens/phasebox.bmp" and the three victory screens ("uvictory.bmp",
// "cvictory.bmp", "nvictory.bmp", 24-bit) into the game folder. False, with the
// reason, when one cannot be written.
bool WriteScreenArt(const std::string& game_folder, std::string& error);
