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

    // The computer's steps for the side to move; their bodies come with the
    // computer's play in the window.
    // Starts the steps for the side to move.
    virtual void StartAI() {}
    // Starts the steps when the side to move is under the computer.
    virtual void ResumeAI() {}
    // Escape: the steps stop and the fire marks are cleared.
    virtual void StopAI() {}
    // The computer's speed back to its default.
    virtual void OnDefaultSpeedAI() {}

    // Reaction fire at the hex after an action there: when the engine's trip wire
    // fires, the fire reports are shown (with `reselect` the panel's selected
    // counters stay selected at the target hex); true when some fire was resolved.
    virtual bool CheckReactionFire(HexCoor /*hex*/, bool /*reselect*/) { return false; }
    // Shows and resolves the pending reaction fire and every further fire it sets
    // off at its target.
    virtual void ShowFireReport(bool /*reselect*/, bool /*centre*/) {}
    // The engine's fire record forgets its hexes and the marks between them go.
    virtual void ClearFireMarks() {}
    // The leaders a side under Commander Control gives orders to, chosen by the
    // player; none until the leader dialog exists.
    virtual void LeaderDialog(int /*side*/) {}
};
