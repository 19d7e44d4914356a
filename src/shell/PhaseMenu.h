#pragma once

#include "shell/StatusMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class PhaseMenu : public StatusMenu
{
  public:
    PhaseMenu(bool campaign, int campaign_number) : StatusMenu(campaign, campaign_number) {}

    // A battle that has been read and drawn starts the background music.
    bool Startup() override
    {
        if (!StatusMenu::Startup())
            return false;
        StartMusic();
        return true;
    }

    // Ends a local play-by-e-mail turn once control has passed to the other side;
    // nothing until play by e-mail exists.
    virtual void EmailSave() {}
};
