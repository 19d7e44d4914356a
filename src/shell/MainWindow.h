#pragma once

#include "shell/FileMenu.h"
#include "shell/GestureRoute.h"

#include <functional>

class ParameterDialog;

// The most derived layer of the main window: the Help menu, the log-level keys,
// the accelerator table "ProgramAccel" and the window icons.
class MainWindow : public FileMenu
{
  public:
    MainWindow(const char* file_name, int game_mode, bool saved_battle, bool campaign, int campaign_number)
        : FileMenu(file_name, game_mode, saved_battle, campaign, campaign_number)
    {
    }

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void BattleCommands(std::set<int>& ids) const override;
    void HideAllModeless() override;

    // Parameter Data (F3): the report of the battle's parameter data, made anew.
    void OnParameterData();
    ParameterDialog* Parameters() const { return m_parameters; }

    // The About box's text: the program's name and version.
    static QString AboutText();

    // The map's five gestures. The view has made the pressed hex current (select) or
    // recorded the target: the right-clicked hex, the release hex of a drop.
    void OnSelectHex();
    void OnDoubleClick();
    void Poke(HexCoor target);
    void AltPoke(HexCoor target);
    void Drop(HexCoor target);
    // Whether the panel has units of its hex selected.
    bool UnitsSelected();
    // Sees every action a gesture leads to (tests).
    void SetGestureObserver(std::function<void(GestureAction, HexCoor)> observer)
    {
        m_gesture_observer = std::move(observer);
    }

  protected:
    int OnCreate() override;

  private:
    GestureState StateFor(MapGesture gesture, HexCoor target);
    void Perform(const GestureRoute& route, HexCoor target);

    std::function<void(GestureAction, HexCoor)> m_gesture_observer;
    // A child of the window, made hidden at its creation.
    ParameterDialog* m_parameters = nullptr;
};
