#pragma once

#include "panels/DialogUnits.h"

#include <QColor>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

// The colours of the unit list dialogs: black text on (192, 192, 192), list boxes
// on (240, 240, 240); greyed text (128, 128, 128).
inline void SetDialogColours(QWidget& dialog)
{
    QPalette colours = dialog.palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    colours.setColor(QPalette::WindowText, Qt::black);
    colours.setColor(QPalette::Base, QColor(240, 240, 240));
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Button, QColor(192, 192, 192));
    colours.setColor(QPalette::ButtonText, Qt::black);
    // Setting a role sets it in every colour group: greyed rows and buttons would
    // draw black as the rest.
    const QColor greyed(128, 128, 128);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, greyed);
    dialog.setPalette(colours);
    dialog.setAutoFillBackground(true);
}

// The row of buttons under a unit list: each 42 by 14 dialog units, 48 apart from
// x = 7 on the line `y`, named by its control id.
inline void PlaceButtonRow(const DialogUnits& units, int y, std::initializer_list<std::pair<QPushButton*, int>> buttons)
{
    int x = 7;
    for (auto [button, id] : buttons) {
        button->setObjectName(QString::number(id));
        button->setGeometry(units.Rect(x, y, 42, 14));
        x += 48;
    }
}
