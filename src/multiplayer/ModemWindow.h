#pragma once

#include "model/Direction.h"

#include <string>
#include <string_view>

class Item;

// What the message readers ask of the window: hexes shown or centred, effects,
// map text, reports, the status icon, the next phase, boxes. Every body here does
// nothing (and a question answers as a window with nothing on screen would), so
// that engines run headless side by side in one process.
class ModemWindow
{
  public:
    virtual ~ModemWindow() = default;

    // The battle changed (the window's changed flag).
    virtual void SetChanged() {}
    virtual void CenterHex(HexCoor) {}
    // Shows the hex's new contents where it is drawn.
    virtual void DisplayHex(HexCoor) {}
    virtual void RedrawHex(HexCoor) {}
    // The fire line as the engine's fire record gives it.
    virtual void RedrawFireLine() {}
    virtual void RedrawBetween(HexCoor, HexCoor) {}
    virtual void FireEffects(const Item* /*unit*/, Direction /*facing*/, HexCoor /*from*/, HexCoor /*to*/) {}
    virtual void MeleeEffects(HexCoor) {}
    virtual void MineEffects(HexCoor) {}
    // The Objectives display is on.
    virtual bool ObjectivesShown() { return false; }
    // The hex is the view's current hex: the hex panel shows it again.
    virtual void RefreshHexPanel(HexCoor) {}

    // Texts: the map's edge scrolling paused or resumed around them, one-line
    // texts on the map, several lines as a report.
    virtual void PauseEdgeScroll(bool /*pause*/) {}
    virtual void SetMapText(HexCoor, const std::string&) {}
    // A map text is on screen.
    virtual bool ShowsMapText() { return false; }
    // Waits the report time while a map text is on screen.
    virtual void WaitForMapText() {}
    virtual void Report(const std::string&) {}
    virtual void CommandReport(const std::string& /*text*/, int /*side*/) {}
    virtual void Box(const std::string& /*text*/, const std::string& /*title*/) {}

    // The control-state icon and the turn timer from the state.
    virtual void ModemStatus() {}
    virtual void SetStatusIcon(int) {}
    virtual void KillTurnTimer() {}
    // The window's start after a battle was read; false stops.
    virtual bool Startup() { return true; }
    // The next phase; false when the battle cannot go on.
    virtual bool AdvanceNext(bool) { return true; }

    // Network play: the players' lists and the messages only the session reads.
    virtual void SwapPlayerLists() {}
    virtual void SignalKey(const std::string&) {}
    virtual bool SessionMessage(char /*kind*/, std::string_view /*payload*/) { return true; }
};
