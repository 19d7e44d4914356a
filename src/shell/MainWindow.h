#pragma once

#include "shell/FileMenu.h"

// The most derived layer of the main window: the Help menu, the log-level keys,
// the accelerator table "ProgramAccel" and the window icons.
class MainWindow : public FileMenu
{
  public:
    MainWindow(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number)
        : FileMenu(file_name, game_mode, saved_battle, campaign, campaign_number)
    {
    }

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void HideAllModeless() override;

    // The About box's text: the program's name and version.
    static QString AboutText();

  protected:
    int OnCreate() override;
};
