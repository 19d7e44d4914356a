#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// The colours of the unit list dialogs: black text on (192, 192, 192), list boxes
// on (240, 240, 240).
inline void SetDialogColours(QWidget& dialog)
{
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    colours.setColor(QPalette::WindowText, Qt::black);
    colours.setColor(QPalette::Base, QColor(240, 240, 240));
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Button, QColor(192, 192, 192));
    colours.setColor(QPalette::ButtonText, Qt::black);
    dialog.setPalette(colours);
    dialog.setAutoFillBackground(true);
}
