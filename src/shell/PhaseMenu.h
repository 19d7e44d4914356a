#pragma once

#include "shell/StatusMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class PhaseMenu : public StatusMenu
{
  public:
    PhaseMenu(bool campaign, int campaign_number) : StatusMenu(campaign, campaign_number) {}

    // Ends a local play-by-e-mail turn once control has passed to the other side;
    // nothing until play by e-mail exists.
    virtual void EmailSave() {}
};
