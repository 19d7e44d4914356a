#pragma once

#include "shell/MeleeMenu.h"

#include <memory>

class OrgDialog;

// The View menu's layer: what the map shows (units, leaders on top, bases, carnage,
// objectives, supply sources, labels, slopes, contours, map texts, A/I orders,
// brigade colours, trench values), the overlays, the unit highlight modes, the zoom
// levels with zoom in and out by key and wheel, full screen, the jump dialog, the
// next and previous stack, and the organisation and search dialogs. Every command
// changes only what is shown.
class DisplayMenu : public MeleeMenu
{
  public:
    DisplayMenu(bool campaign, int campaign_number);
    ~DisplayMenu() override;

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;
    void BattleCommands(std::set<int>& ids) const override;
    void OnUpdateCommand(int id, CommandState& state) override;
    void MakeDialogs() override;
    void KillDialogs() override;

    // Zooms the view; Alt held keeps the hex in the middle of the view, else the
    // current hex stays in view.
    void SetZoom(int level);
    void ZoomIn();
    void ZoomOut();

    void OnJumpDialog();
    void OnFind();
    void OnShowOrganization();
    // Runs while the organisation dialog is open, at each pick: the commanding
    // leader made current and the organisation highlighted.
    void OnOrganizationSelected();
    // Next (1503) or previous (1504) stack of the side to move.
    void OnNextStack(bool next);
    OrgDialog* Organizations() const { return m_org_dialog.get(); }

    // The keys of the View and Info commands in the accelerator table.
    static const std::vector<KeyEntry>& Keys();

  protected:
    int OnCreate() override;
    void OnMouseWheel(int delta) override;

  private:
    void OnHighlight(int id);
    void OnOverlay(int id);
    // Shows the unit at a hex and stack position (1-based) in the view and the panel.
    void ShowFoundUnit(HexCoor hex, int position);

    std::unique_ptr<OrgDialog> m_org_dialog;
};
