#pragma once

#include "shell/UnitsMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class MeleeMenu : public UnitsMenu
{
  public:
    MeleeMenu(bool campaign, int campaign_number) : UnitsMenu(campaign, campaign_number) {}
};
