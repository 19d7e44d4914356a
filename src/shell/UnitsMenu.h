#pragma once

#include "shell/PhaseMenu.h"

// A layer of the main window; its menu's commands join it as they are built.
class UnitsMenu : public PhaseMenu
{
  public:
    UnitsMenu(bool campaign, int campaign_number) : PhaseMenu(campaign, campaign_number) {}

    // What the map's gestures ask of the units; they do nothing until the unit
    // commands exist.
    // The selected units fire at a hex.
    virtual void FireAtDrop(HexCoor) {}
    // The selected units fire at a hex, the fire chosen automatically.
    virtual void AutoFire(HexCoor) {}
    // The selected units move to a hex.
    virtual void OnDropMove(HexCoor) {}
    // The battery chosen in the guns dialog: its hex and list index; false when none is.
    virtual bool SelectedBattery(HexCoor&, int&) const { return false; }
    // That battery fires at a hex.
    virtual void FireBattery(HexCoor, int, HexCoor) {}
};
