#pragma once

#include "shell/MeleeMenu.h"

// The View menu's layer: the zoom levels, zoom in and out by key and wheel, and the
// start zoom. Every command changes only what is shown.
class DisplayMenu : public MeleeMenu
{
  public:
    DisplayMenu(bool campaign, int campaign_number) : MeleeMenu(campaign, campaign_number) {}

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;

    // Zooms the view; Alt held keeps the hex in the middle of the view, else the
    // current hex stays in view.
    void SetZoom(int level);
    void ZoomIn();
    void ZoomOut();

  protected:
    int OnCreate() override;
    void OnMouseWheel(int delta) override;
};
