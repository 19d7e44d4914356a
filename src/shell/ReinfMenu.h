#pragma once

#include "shell/AIMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class ReinfMenu : public AIMenu
{
  public:
    ReinfMenu(bool campaign, int campaign_number) : AIMenu(campaign, campaign_number) {}
};
