#pragma once

#include "shell/FileMenu.h"

// The most derived layer of the main window: the accelerator table "ProgramAccel".
class MainWindow : public FileMenu
{
  public:
    MainWindow(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number)
        : FileMenu(file_name, game_mode, saved_battle, campaign, campaign_number)
    {
    }

  protected:
    int OnCreate() override;
};
