#pragma once

#include <QRect>
#include <QString>

#include <functional>

class AnsweringPrompts;
class MainWindow;

// The computer playing in the window: the leader dialog of Commander Control, the
// order dialog with its order drawn on the map, and the A/I action window in the
// middle of a computer turn, each grabbed with `shot` (a file name and the
// screen's part around the window and the dialog). `prompts` answers the
// leader dialog the mode command runs.
void AIMenuScenes(MainWindow& window, AnsweringPrompts& prompts,
                  const std::function<void(const QString&, QRect)>& shot);
