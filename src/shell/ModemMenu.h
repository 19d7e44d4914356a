#pragma once

#include "shell/OptionsMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class ModemMenu : public OptionsMenu
{
  public:
    ModemMenu(bool campaign, int campaign_number) : OptionsMenu(campaign, campaign_number) {}
};
