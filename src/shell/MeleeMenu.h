#pragma once

#include "shell/UnitsMenu.h"

#include <string>

// The Melee menu's layer: begins, fills, clears and resolves the engine's one pending
// melee, and decides whether a drop on the map is a melee rather than a move.
class MeleeMenu : public UnitsMenu
{
  public:
    enum : int {
        ID_BEGIN_MELEE = 401,
        ID_CLEAR_MELEE = 402,
        ID_ADD_TO_MELEE = 403,
        ID_RESOLVE_MELEE = 404,
        ID_SHOW_ODDS = 405,
    };

    MeleeMenu(bool campaign, int campaign_number) : UnitsMenu(campaign, campaign_number) {}

    bool OnCommand(int id) override;
    void MenuEntries(std::vector<MenuEntry>& entries) const override;

    // Whether a drop from the first hex onto the second is a melee.
    virtual bool IsMeleeDrop(int x1, int y1, int x2, int y2);
    // The melee of a drop from the current hex onto a hex.
    virtual void DropMelee(HexCoor target);
    virtual void BeginMeleeAt(HexCoor hex);
    // Adds the selected units one by one to the melee at the target (begun there when
    // none is pending); `added` says whether any joined. Answers the status text.
    std::string ComposeMelee(HexCoor source, const int* selection, int count, HexCoor target, bool& added);

    void OnClearMelee();
    void OnAddToMelee();
    void OnResolveMelee();
    void OnShowOdds();

  protected:
    int OnCreate() override;
};
