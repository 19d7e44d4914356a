#pragma once

#include "shell/UnitsMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class MeleeMenu : public UnitsMenu
{
  public:
    MeleeMenu(bool campaign, int campaign_number) : UnitsMenu(campaign, campaign_number) {}

    // What the map's gestures ask of melee; nothing until the melee commands exist.
    // Whether units of the first hex may melee the second.
    virtual bool IsMeleeDrop(int, int, int, int) { return false; }
    // A melee composed from the current hex to a hex.
    virtual void DropMelee(HexCoor) {}
    // A melee begun at a hex.
    virtual void BeginMeleeAt(HexCoor) {}
};
