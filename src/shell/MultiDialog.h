#pragma once

#include "panels/OrgTree.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class Control;
class PlayerList;
class PlayerLists;
class QPushButton;
struct MultiPlayer;

// The organisation tree of one side in the Multi-Player dialog: every organisation
// a player holds shows the badge of the player's number in the side's list.
class PlayerTree : public OrgTree
{
    Q_OBJECT

  public:
    PlayerTree(const List<Item*>& top, const PlayerLists& players, QWidget* parent = nullptr);

    // The number (from 1) of the first player of the item's side whose
    // organisations hold exactly the item; -1 when none does.
    int ItemImage(const Item* item) const override;
    // The player's organisations get badge `number`; Unmark puts the blank back.
    void MarkOrgs(const MultiPlayer& player, int number);
    void UnmarkOrgs(const MultiPlayer& player);

  private:
    const PlayerLists& m_players;
};

// The Multi-Player dialog: the players of each side and the organisations each
// holds. The Commander of a side assigns organisations to its players; the host
// promotes a player to Commander and switches players between sides. The dialog
// only shows and selects; its buttons run the callbacks the window installs.
//
// The selected player is kept by id, so that a player leaving above it does not
// move the selection to another; the selected organisation is cleared whenever
// the trees are filled again, as the order of battle may have been replaced.
class MultiDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kUnionPlayers = 101, kRebelPlayers = 102, kUnionTree = 103, kRebelTree = 104;
    static constexpr int kAssign = 105, kDeassign = 106, kPromote = 107, kSwitch = 108;

    struct Callbacks {
        std::function<void()> org_selected, assign, deassign, promote, switch_side;
    };

    MultiDialog(const Control& engine, const PlayerLists& players, QWidget* parent = nullptr);
    ~MultiDialog() override;

    void SetCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // The selections: the organisation (null for none), the side (-1) and the
    // player, by id; the player's row in its side's list, -1 when none is selected
    // or the player has left.
    const Item* SelectedOrg() const { return m_selected_org; }
    int SelectedSide() const { return m_selected_side; }
    std::optional<uint32_t> SelectedPlayer() const { return m_selected_player; }
    int SelectedRow() const;
    // Selects a side's row as a click would.
    void SelectRow(int side, int row);
    // Selects an organisation in a side's tree as a click would.
    void SelectOrg(int side, const Item* organisation);

    // The window has been made (first shown); the refreshes below do nothing before.
    bool IsCreated() const { return m_created; }
    void FillPlayerLists();
    void FillTrees();
    void AddPlayerRow(const MultiPlayer& player, int side);
    void RemovePlayerRow(int side, int position);
    void MarkOrgs(const MultiPlayer& player, int number, int side);
    void UnmarkOrgs(const MultiPlayer& player, int side);
    void SetCommanderControls(bool on);
    void SetHostControls(bool on);
    void RefreshDone();

    bool CommanderControls() const { return m_commander_controls; }
    bool HostControls() const { return m_host_controls; }
    PlayerList* Players(int side) const { return m_lists[side & 1]; }
    PlayerTree* Tree(int side) const { return m_trees[side & 1]; }
    QPushButton* Button(int id) const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnInitDialog();
    void EnableButtons();
    void ListSelectionChanged(int side);
    void TreeSelectionChanged(int side);
    void Run(const std::function<void()>& callback);

    const Control& m_engine;
    const PlayerLists& m_players;
    PlayerList* m_lists[2] = {nullptr, nullptr};
    PlayerTree* m_trees[2] = {nullptr, nullptr};
    QPushButton* m_buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    Callbacks m_callbacks;
    const Item* m_selected_org = nullptr;
    std::optional<uint32_t> m_selected_player;
    int m_selected_side = -1;
    bool m_commander_controls = false;
    bool m_host_controls = false;
    bool m_created = false;
    bool m_filling = false;
};
