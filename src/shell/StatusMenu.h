#pragma once

#include "shell/ReinfMenu.h"

#include <memory>
#include <string>

class CasualtyDialog;
class LocationDialog;
class ObjectiveDialog;
class SourceDialog;

// The Info menu's layer: the strength and victory reports, the objectives, supply
// sources, fallen leaders and map locations (whose picks move the map while the
// dialog stays open), the units that left the map, the music playing and the
// weather forecast. It only reads the battle.
class StatusMenu : public ReinfMenu
{
  public:
    StatusMenu(bool campaign, int campaign_number);
    ~StatusMenu() override;

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void MakeDialogs() override;
    void KillDialogs() override;

    void OnStrength();
    void OnObjectives();
    void OnSources();
    void OnLeaders();
    void OnRemoved();
    // The victory report; the end of the battle shows it too.
    virtual void OnVictory();
    void OnLocations();
    void OnNameMusic();
    void OnWeather();

    // The picks of the kept dialogs, run while they are open.
    void OnObjectiveSelected();
    void OnCasualtySelected();
    void OnLocationSelected();
    void OnSourceSelected();

    // "Low", "Medium" or "High" for a weather record's chance.
    static const char* ChanceWord(int chance);
    // The text of the weather forecast box.
    std::string WeatherText();
    // The music box's message for the track playing (a bare file name, empty for none).
    static std::string MusicText(const std::string& track);

    ObjectiveDialog* Objectives() const { return m_objectives.get(); }
    CasualtyDialog* Casualties() const { return m_casualties.get(); }
    LocationDialog* Locations() const { return m_locations.get(); }
    SourceDialog* Sources() const { return m_sources.get(); }

  protected:
    int OnCreate() override;

  private:
    std::unique_ptr<ObjectiveDialog> m_objectives;
    std::unique_ptr<CasualtyDialog> m_casualties;
    std::unique_ptr<LocationDialog> m_locations;
    std::unique_ptr<SourceDialog> m_sources;
};
