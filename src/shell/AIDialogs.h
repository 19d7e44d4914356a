#pragma once

#include "foundation/List.h"
#include "model/Counter.h"
#include "panels/IconList.h"

#include <QDialog>

#include <string>
#include <vector>

class Control;
class Item;
class QListWidget;
class QRadioButton;
class XCBitmap;
class QSlider;

// The A/I menu's modal dialogs: the advantage slider, the automatic defensive
// fire values and the choice of the leaders a side under Commander Control
// gives orders to. Each is centred on its parent and run through the prompt
// service's modal runner under its template name.

// "AdvantageDialog": a slider from Union (left, +100) to Rebel (right, -100).
class AdvantageDialog : public QDialog
{
  public:
    static constexpr int kSlider = 101;
    AdvantageDialog(QWidget* parent, int advantage);
    // The advantage for the slider's position.
    int Advantage() const;
    QSlider& Slider() { return *m_slider; }

  private:
    QSlider* m_slider = nullptr;
};

// "ADFDialog": Min, Med or Max for infantry (101-103) and guns (104-106).
class ADFDialog : public QDialog
{
  public:
    ADFDialog(QWidget* parent, int infantry, int guns);
    // The value of a row (0 infantry, 1 guns): the first checked button's, or
    // the value handed in when none is checked.
    int Value(int row) const;
    QRadioButton& Button(int id) { return *m_buttons[id - 101]; }

  private:
    QRadioButton* m_buttons[6] = {};
    int m_values[2] = {1, 1};
};

// One row of the leader list: a copy of the leader's counter (its state word
// carries 0x40000 for a leader of an army, corps or division and 0x1000 while
// greyed) and the row's text.
struct LeaderRow {
    Counter counter;
    std::string text;
    int indent = 0;
};

// The leader rows of a side in order-of-battle order, greyed unless the leader
// is on the map, scheduled to arrive or in an arrived group of the side to move.
std::vector<LeaderRow> LeaderRows(Control& engine, int side);

// The leader list: each row shows its leader's counter symbol beside the row's
// text, greyed while the leader is not available.
class LeaderList : public IconList
{
    Q_OBJECT

  public:
    LeaderList(const std::vector<LeaderRow>& rows, const XCBitmap* symbols, QWidget* parent = nullptr);
    const Counter* GetCounter(int row) const override;
    bool IsGreyed(int row) const override;

  private:
    const std::vector<LeaderRow>& m_rows;
};

// "LeaderDialog": the leaders of a side, several may be chosen. `symbols` is the
// map view's 50 % symbol sheet (rows without symbols while it is null).
class LeaderDialog : public QDialog
{
  public:
    static constexpr uint32_t kHighCommand = 0x40000;
    static constexpr uint32_t kGreyed = 0x1000;

    LeaderDialog(QWidget* parent, Control& engine, int side, const XCBitmap* symbols = nullptr);
    // The rows.
    const std::vector<LeaderRow>& Rows() const { return m_rows; }
    bool IsGreyed(int row) const;
    const Counter& GetCounter(int row) const { return m_rows[static_cast<size_t>(row)].counter; }
    LeaderList& ListBox() { return *m_list; }
    // The items of the selected rows.
    List<Item*> Chosen() const;

  private:
    std::vector<LeaderRow> m_rows;
    LeaderList* m_list = nullptr;
};
