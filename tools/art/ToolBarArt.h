#pragma once

#include <QImage>

#include <string>

class QPainter;

// The toolbar pictures (ToolBar10.bmp to ToolBar33.bmp, and ToolBar11@2x.bmp to
// ToolBar33@2x.bmp at twice the size for screens of twice the density) and the two
// program icons in the game folder's "Screens".

// One toolbar picture as the window loads it, drawn `scale` times as large for denser
// screens; a null image for a number without one.
QImage PaintToolBarPicture(int picture, int scale = 1);
// The program icon, `size` pixels square (32 or 16).
QImage PaintProgramIcon(int size);
// The control-state icon of a state cell (0 local, 1 local with a minute left,
// 2 remote, 3 remote with a minute left), drawn around the origin in the units of
// the 32-pixel symbol cell.
void PaintControlStateIcon(QPainter& p, int index);

bool WriteToolBarArt(const std::string& game_folder, std::string& error);
