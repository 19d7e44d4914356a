#pragma once

#include "foundation/List.h"
#include "model/Counter.h"
#include "model/Direction.h"
#include "panels/IconList.h"
#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <functional>
#include <string>
#include <vector>

class Item;
class QListWidget;
class QPushButton;

// The lists of the Units menu: arrived reinforcement groups waiting to be placed,
// scheduled reinforcements, releases of fixed organisations, and the units of one
// scheduled group. Entries of a side under fog of war are left out; row numbers
// count only the entries shown.

// "Low", "Med." or "High" for a chance in percent.
const char* ArrivalChanceWord(int chance);
// A chance of a record of `side`: the word when the other side is under fog of
// war, else the number with "%".
std::string ChanceText(const GameEngine& engine, int side, int chance);

// The base of the four list dialogs: one list box (101) and the buttons of its
// template along the bottom, run modally through the prompt service.
class ListDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kHelp = 9;
    static constexpr int kList = 101;

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    // The list's lines, for tests and the rows' owners.
    std::vector<std::string> Lines() const;
    // The selected row; -1 when none.
    int CurrentRow() const;
    // Selects a row as the player would, its selection handler run.
    void SelectRow(int row);
    void OnHelp();

    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

  protected:
    // `size` in dialog units; `buttons` the button ids in order; a list box of
    // `list` dialog units. `list_widget` replaces the plain list box when given.
    ListDialog(const char* template_name, const char* title, QWidget* parent, float first, float second, QSize size,
               QRect list, const std::vector<int>& buttons, QListWidget* list_widget = nullptr);
    // The dynamic layout of the list and the buttons, in the template's rows.
    void LayOut();
    virtual void OnSelChange() {}
    virtual void OnDoubleClick() {}

    QListWidget* m_list = nullptr;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
};

// The arrived groups of the side to move. A double click places the group at
// once and fills the list again; OK places the selected group after the dialog
// closed. OK with groups listed and none selected keeps the dialog open and tells
// the player to choose one.
class ArrivedDialog : public ListDialog
{
    Q_OBJECT

  public:
    ArrivedDialog(const char* template_name, QWidget* parent, GameEngine& engine);

    bool OnInitDialog() override;
    void OnDestroy() override;
    void Fill();
    // The placement handler, run on a double click and after OK.
    void SetPlacementCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // Tells the player why OK did not close the dialog.
    void SetRefusalCallback(std::function<void(const char*)> callback) { m_refuse = std::move(callback); }
    int SelectedRow() const { return m_selected; }
    // 1-based positions of the listed groups in the side's arrived groups.
    const std::vector<int>& GroupNumbers() const { return m_groups; }
    // Closes the dialog with OK, once the events queued before have run; only
    // the showing that was open when it was asked for closes.
    void PostOk();
    void OnSelChange() override;
    void OnDoubleClick() override;
    void OnOK() override;

    static constexpr const char* kNothingChosen = "Select the group to place, or Cancel to place none";

  private:
    GameEngine& m_engine;
    std::vector<int> m_groups;
    int m_selected = -1;
    // Counts the showings, so that a posted OK reaches only its own.
    int m_showing = 0;
    std::function<void()> m_callback;
    std::function<void(const char*)> m_refuse;
};

// The scheduled reinforcements with date, chance and arrival hexes. Selecting a
// line runs the selection callback; a double click lists the group's units.
class ScheduleDialog : public ListDialog
{
    Q_OBJECT

  public:
    ScheduleDialog(const char* template_name, QWidget* parent, GameEngine& engine);

    bool OnInitDialog() override;
    void SetSelectionCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // The unit symbols of the unit list (may be null).
    void SetSymbols(const XCBitmap* symbols) { m_symbols = symbols; }
    // The group's hex of the selected line; (-1, -1) when none is selected.
    HexCoor SelectedHex() const;
    // The units of the selected group in a unit list dialog.
    void ShowList();
    void OnSelChange() override;
    void OnDoubleClick() override { ShowList(); }

  private:
    GameEngine& m_engine;
    std::vector<HexCoor> m_hexes;
    const XCBitmap* m_symbols = nullptr;
    std::function<void()> m_callback;
};

// The releases of fixed organisations with date and chance. Selecting a line
// makes its organisation current and runs the callback; a double click is OK.
class ReleaseDialog : public ListDialog
{
    Q_OBJECT

  public:
    ReleaseDialog(const char* template_name, QWidget* parent, GameEngine& engine);

    bool OnInitDialog() override;
    void SetSelectionCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    const Item* CurrentOrganization() const { return m_current; }
    void OnSelChange() override;
    void OnDoubleClick() override { OnOK(); }

  private:
    GameEngine& m_engine;
    const Item* m_current = nullptr;
    std::function<void()> m_callback;
};

// A list of counters drawn with their unit symbols. It holds its own copy of the
// counters, only those it lists, so that row n is always the n-th line's counter.
class CounterList : public IconList
{
    Q_OBJECT

  public:
    CounterList(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent = nullptr);
    // Keeps the counters of sides not under fog of war and lists each with its
    // chain of organisations.
    void Fill(const ::List<Counter>& counters);
    const Counter* GetCounter(int row) const override;
    int CounterCount() const { return m_counters.Length(); }

  private:
    const GameEngine& m_engine;
    ::List<Counter> m_counters;
};

// The units of one scheduled group, for one showing.
class UnitListDialog : public ListDialog
{
    Q_OBJECT

  public:
    UnitListDialog(const char* template_name, QWidget* parent, const GameEngine& engine,
                   const ::List<Counter>& counters, const XCBitmap* symbols);
    bool OnInitDialog() override;
    CounterList& Counters() const { return *m_counter_list; }

  private:
    CounterList* m_counter_list;
    const ::List<Counter>& m_source;
};
