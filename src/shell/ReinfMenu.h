#pragma once

#include "shell/AIMenu.h"

#include <memory>

class ArrivedDialog;
class ReleaseDialog;
class ScheduleDialog;

// The Units menu's layer: the scheduled reinforcements (501), the arrived groups
// of the side to move, placed on their hexes one at a time (502), and the
// releases of fixed organisations (503).
class ReinfMenu : public AIMenu
{
  public:
    static constexpr int kScheduled = 501;
    static constexpr int kArrived = 502;
    static constexpr int kReleases = 503;

    ReinfMenu(bool campaign, int campaign_number);
    ~ReinfMenu() override;

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void MakeDialogs() override;
    void KillDialogs() override;

    // Shows the arrived dialog and places the chosen group; true when it was
    // closed with OK.
    bool CheckArrived();
    void OnScheduled();
    void OnReleases();

    ArrivedDialog* Arrived() const { return m_arrived.get(); }
    ScheduleDialog* Schedule() const { return m_schedule.get(); }
    ReleaseDialog* Releases() const { return m_release.get(); }

    // The keys of the Units menu.
    static const std::vector<KeyEntry>& Keys();

  protected:
    int OnCreate() override;

  private:
    // Places the arrived dialog's selected group.
    void PlaceArrived();
    void OnScheduleSelected();
    void OnReleaseSelected();

    std::unique_ptr<ScheduleDialog> m_schedule;
    std::unique_ptr<ArrivedDialog> m_arrived;
    std::unique_ptr<ReleaseDialog> m_release;
    // Where the arrived dialog was opened: its OK and its double clicks act only there.
    AskedPhase m_arrived_asked;
};
