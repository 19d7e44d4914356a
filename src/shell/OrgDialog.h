#pragma once

#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <functional>
#include <memory>

class Item;
class OrgTree;
class QPushButton;

// The organisations of both sides as a tree grouped by side, a side under fog of
// war left out. Each pick of the player runs the selection callback while the
// dialog is open; the selected item stays readable after it closed. The main window
// keeps one for its whole life and fills it anew at each showing.
class OrgDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kHelp = 9;
    static constexpr int kTree = 101;

    OrgDialog(const char* template_name, QWidget* parent, GameEngine& engine);
    ~OrgDialog() override;

    bool OnInitDialog() override;
    void OnDestroy() override;
    // The player's pick in the tree.
    void OnSelectionChanged();
    void OnHelp();
    void SetSelectionCallback(std::function<void()> callback) { m_callback = std::move(callback); }

    // The fog of war hides a side's organisations from this machine, in this
    // dialog and in every list of names (Find): the engine's fog of that side.
    static bool HidesSide(const GameEngine& engine, int side);
    // An item of a hidden side, with all it holds.
    static bool HidesItem(const GameEngine& engine, const Item& item);

    // The item of the selected entry; null for none, the root and the side entries.
    const Item* SelectedItem() const { return m_selected; }
    OrgTree& Tree() const { return *m_tree; }
    QPushButton* Button(int id) const;

    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

  private:
    GameEngine& m_engine;
    OrgTree* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    const Item* m_selected = nullptr;
    std::function<void()> m_callback;
};
