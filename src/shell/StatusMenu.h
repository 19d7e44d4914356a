#pragma once

#include "shell/ReinfMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class StatusMenu : public ReinfMenu
{
  public:
    StatusMenu(bool campaign, int campaign_number) : ReinfMenu(campaign, campaign_number) {}

    // The victory dialog at the end of the battle.
    virtual void OnVictory() {}
};
