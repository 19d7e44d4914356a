#pragma once

#include <QImage>

#include <string>

// The cover screen shown after the introduction: a river crossing at dusk under
// the game's title, 640 by 480.
QImage PaintCover();

// Writes "Screens/cover.bmp" (24-bit) into the game folder. False, with the
// reason, when it cannot be written.
bool WriteCoverArt(const std::string& game_folder, std::string& error);
