#pragma once

#include "panels/IconList.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <functional>
#include <string>
#include <vector>

class QPushButton;

// One battery of the guns list: its 1-based place in its hex's counter list, the hex,
// and whether it can fire at some spotted enemy hex.
struct BatteryRecord {
    int position = 0;
    int column = 0;
    int row = 0;
    bool can_fire = false;
};

// The guns list: one row per battery record, greyed where the battery has no target.
class ArtList : public IconList
{
    Q_OBJECT

  public:
    ArtList(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent);

    const Counter* GetCounter(int row) const override;
    bool IsGreyed(int row) const override;

    std::vector<BatteryRecord>& Records() { return m_records; }
    const std::vector<BatteryRecord>& Records() const { return m_records; }

  private:
    const GameEngine& m_engine;
    std::vector<BatteryRecord> m_records;
};

// The modeless list of every battery of the side to move that may fire now. Selecting
// a row highlights that battery's reach; the main window's right click then fires it
// alone. Made once with the main window and kept for the whole run.
class ArtDialog : public CSmartDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kFind = 102;
    static constexpr int kHelp = 9;
    static constexpr int kList = 101;

    ArtDialog(GameEngine& engine, const XCBitmap* symbols, QWidget* parent);
    ~ArtDialog() override;

    void SetSelectionCallback(std::function<void()> callback) { m_on_selection = std::move(callback); }
    void SetFindCallback(std::function<void()> callback) { m_on_find = std::move(callback); }

    // Rebuilds the list; shows the dialog when it holds a battery and hides it
    // otherwise. The battery selected stays selected wherever its row now is,
    // unless it cannot fire; one no longer listed, or none, leaves no row
    // selected, but a list that opens selects its first row. Answers whether it is
    // shown.
    bool Refill();
    // The same after the selected battery fired: the selection then goes on to a
    // battery that can fire, or to none.
    bool RefillAfterFire();
    // The selected row's record; null when the dialog is not shown or no row is selected.
    const BatteryRecord* SelectedBattery() const;
    // Drops the selected row after its battery fired; the selection goes on to the
    // next battery that can fire, or to none.
    void RemoveSelected();
    // Hidden with the run going on (the main window hides its dialogs).
    void HideDialog();
    // The window goes for good: no callback runs any more.
    void Destroy();
    bool IsShown() const { return m_shown; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

    ArtList* List() const { return m_list; }
    QPushButton* Button(int id) const;

  private:
    bool Refill(bool after_fire);
    void MarkCanFire();
    // The first row from `row` on, then from the top, whose battery can fire; -1 when none can.
    int FiringRowFrom(int row) const;
    void SelectRow(int row);
    // The row of the battery whose unit has the order-of-battle path; -1 when none.
    int RowOf(const std::string& path) const;
    void Closing();
    void CallSelection();

    GameEngine& m_engine;
    ArtList* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_help = nullptr;
    bool m_shown = false;
    // The unit of the battery selected, by its order-of-battle path, taken when the
    // selection changed; empty when none is.
    std::string m_selected_path;
    std::function<void()> m_on_selection;
    std::function<void()> m_on_find;
};
