#pragma once

#include "shell/ApplWindow.h"

// A layer of the main window; its menu's commands join it as they are built.
class OptionsMenu : public ApplWindow
{
  public:
    OptionsMenu(bool campaign, int campaign_number) : ApplWindow(campaign, campaign_number) {}
};
