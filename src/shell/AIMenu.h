#pragma once

#include "ai/AIStep.h"
#include "shell/ModemMenu.h"

#include <memory>
#include <vector>

class Item;

// The A/I menu's layer: the computer's steps for the side to move (the step
// machine shared with the headless self-play) and the display of the engine's
// reaction fire, after the player's own actions and, through the callback the
// steps install in the engine, during the computer's moves.
class AIMenu : public ModemMenu
{
  public:
    AIMenu(bool campaign, int campaign_number);
    ~AIMenu() override;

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
    // "Activate A/I": the computer plays the side to move (one fire pass for a
    // side played by hand).
    virtual void OnActivateAI() {}
    // The leaders a side under Commander Control gives orders to, chosen by the
    // player; none until the leader dialog exists.
    virtual void LeaderDialog(int /*side*/) {}

    // Reaction fire at the hex after an action there: when the engine's trip wire
    // fires, the fire reports are shown (with `reselect` the panel's selected
    // counters stay selected at the target hex); true when some fire was resolved.
    virtual bool CheckReactionFire(HexCoor hex, bool reselect);
    // Shows and resolves the pending reaction fire and every further fire it sets
    // off at its target: the map centred on each target when `centre` is set,
    // the fire effects, "Fire Report", the broadcasts.
    virtual void ShowFireReport(bool reselect, bool centre);
    // The engine's fire record forgets its hexes and the marks between them go.
    virtual void ClearFireMarks();

    // The step machine the window drives.
    AIStep& Steps() { return *m_steps; }

  private:
    class WindowSteps;
    friend class WindowSteps;

    // What the current chain of reaction fire is shown with. The engine's own
    // callback (during a computer move) shows it centred, without reselection.
    struct FireDisplay {
        bool reselect = false;
        bool centre = true;
        // The items of the counters selected in the panel when the fire started.
        std::vector<const Item*> selected;
    };
    void FireStarts(HexCoor firing, HexCoor target, int firer, bool first);
    void FireShown(const TextString& report, const TextString& detail, HexCoor firing, HexCoor target);
    void FiresEnd();
    // Sleeps the side's delay with the wait cursor.
    void PauseForReading();
    // The rows at the hex of the counters whose items are listed, in stack order.
    std::vector<int> RowsOf(HexCoor hex, const std::vector<const Item*>& items);

    std::unique_ptr<WindowSteps> m_hooks;
    std::unique_ptr<AIStep> m_steps;
    FireDisplay m_fire;
};
