#pragma once

#include "ai/Order.h"
#include "foundation/List.h"
#include "platform/Xc.h"

#include <QDialog>

#include <functional>
#include <string>

class Control;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// The modeless order dialog of Commander Control: the order the computer
// proposes for an organisation the player commands (row 0) and the orders of its
// subordinates (the alternatives, rows 1 to n). The player changes the selected
// order's type with the five buttons and its objective by a right click on the
// map; OK hands the orders to the engine and lets the computer go on, Cancel
// leaves it stopped.
class OrderDialog : public QDialog
{
  public:
    static constexpr int kList = 102;
    static constexpr int kFirstTypeButton = 103; // "Attack (Extreme)"; 107 "Defend (Extreme)"
    static constexpr int kObjective = 108;
    static constexpr int kLocation = 109;
    static constexpr int kSize = 110;
    static constexpr int kHealth = 111;
    static constexpr int kLeaderName = 112;

    OrderDialog(QWidget* parent, Control& engine);

    // The map callback (draws or removes the current order's marks) and the
    // accept callback (hands the orders over).
    void SetMapCallback(std::function<void()> callback) { m_map_callback = std::move(callback); }
    void SetAcceptCallback(std::function<void(const Order&, const List<Order>&)> callback)
    {
        m_accept = std::move(callback);
    }

    // A proposal waits for the player: shown with row 0 selected.
    void ShowOrder(const Order& order, const List<Order>& alternatives);
    // A right click on the map while the order is pending: the selected order's
    // objective, unless its type is No Order.
    void SetOrderHex(int column, int row);
    // The order of the selected row: row 0 or none the proposal, row i the i-th
    // alternative.
    Order& CurrentOrder();
    const Order& Proposed() const { return m_order; }
    const List<Order>& Alternatives() const { return m_alternatives; }
    bool IsPending() const { return m_pending; }
    HexCoor PickedHex() const { return m_picked; }

    // The selected row changed: the fields show the current order.
    void OnSelChange();
    // A type button: 103 to 107.
    void OnTypeButton(int id);
    void OnOK();
    void OnCancel();
    // Hidden without clearing the pending flag.
    void HideKeepingPending() { hide(); }

    // The texts of the fields (tests and screenshots).
    QString FieldText(int id) const;
    int CheckedType() const;
    int RowCount() const;
    void SelectRow(int row);

    // The button of an order type (0 "Defend (Extreme)" .. 4 "Attack (Extreme)").
    static int ButtonOfType(int type) { return kFirstTypeButton + 4 - type; }
    // "(%d, %d)", or "None" when a coordinate is -1.
    static std::string HexText(HexCoor hex);
    // The size and health shown for an assessment's counts.
    static int HealthPercent(int size, int effective);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override { OnCancel(); }

  private:
    void ShowFields(bool assess);

    Control& m_engine;
    XCPicture m_leaders;
    Order m_order;
    List<Order> m_alternatives;
    QListWidget* m_list = nullptr;
    QRadioButton* m_types[5] = {};
    QLineEdit* m_edits[4] = {};
    QLabel* m_leader_name = nullptr;
    std::function<void()> m_map_callback;
    std::function<void(const Order&, const List<Order>&)> m_accept;
    HexCoor m_picked;
    bool m_pending = false;
};
