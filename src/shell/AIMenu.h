#pragma once

#include "shell/ModemMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class AIMenu : public ModemMenu
{
  public:
    AIMenu(bool campaign, int campaign_number) : ModemMenu(campaign, campaign_number) {}

    // The order dialog's pick of a hex from the map; nothing until the dialog exists.
    // Whether it waits for a hex.
    virtual bool OrderWaitsForPick() const { return false; }
    // The order takes the hex.
    virtual void SetOrderHex(HexCoor) {}

    // Lets the computer go on with its side after a battle has been read; nothing
    // until the computer's moves are run from the window.
    virtual void ResumeAI() {}
    // The leaders a side under Commander Control gives orders to, chosen by the
    // player; none until the leader dialog exists.
    virtual void LeaderDialog(int /*side*/) {}
};
