#pragma once

#include "shell/ModemMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class AIMenu : public ModemMenu
{
  public:
    AIMenu(bool campaign, int campaign_number) : ModemMenu(campaign, campaign_number) {}
};
