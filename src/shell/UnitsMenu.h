#pragma once

#include "shell/PhaseMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class UnitsMenu : public PhaseMenu
{
  public:
    UnitsMenu(bool campaign, int campaign_number) : PhaseMenu(campaign, campaign_number) {}
};
