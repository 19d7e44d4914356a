#pragma once

#include <QRect>
#include <QString>

#include <functional>

class MainWindow;

// Shows each dialog of the View menu over the window and grabs it with `shot`
// (a file name and the screen's part around the window and the dialog).
void ViewMenuScenes(MainWindow& window, const std::function<void(const QString&, QRect)>& shot);
