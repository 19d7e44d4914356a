#pragma once

#include "shell/ApplWindow.h"

// The Settings menu's layer. Every command changes one or two settings through the
// registry's setter, whose change notifications carry the effects; one update
// handler draws the menu's check marks. "Optional Rules..." shows the battle's
// rules, locked, and "Clear Settings..." puts every setting back to its default.
class OptionsMenu : public ApplWindow
{
  public:
    OptionsMenu(bool campaign, int campaign_number) : ApplWindow(campaign, campaign_number) {}

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void OnUpdateCommand(int id, CommandState& state) override;

    void OnToolbarNone();
    void OnClearSettings();
    void OnOptionsRule();

    // The toolbar type Toolbar > None brings back; 4 (Medium) until the toolbar is
    // first switched off in this run.
    static int RememberedToolBarType() { return s_remembered_toolbar_type; }
    static void SetRememberedToolBarType(int type) { s_remembered_toolbar_type = type; }

  private:
    static int s_remembered_toolbar_type;
};
