#pragma once

#include "panels/IconList.h"
#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class QPushButton;

// The counters of the current hex in a list from which the player picks the units to
// select. Rows are 0-based places in the hex's counter list, as in the hex panel. It
// opens centred on the mouse cursor and keeps only its size between runs.
class SelectionDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kList = 101;
    static constexpr int kHelp = 9;

    SelectionDialog(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent);
    ~SelectionDialog() override;

    // The hex and the rows to preselect.
    void SetSelection(const int* rows, int count, HexCoor hex);
    // The rows chosen when the dialog closed.
    int GetSelection(std::vector<int>& rows) const;

    // A row's text: "Unknown" for a counter its side's fog of war hides; otherwise
    // "[strength and weapon letter] " for a unit ("[???] " under fog of war), the
    // counter's name and ", " with its command organisation's name.
    static QString RowText(const GameEngine& engine, const Counter& counter, HexCoor hex);
    // The top left of a dialog of that size centred on the cursor: never above or left
    // of the screen's origin, and moved back to end at the window's right and bottom edges.
    static QPoint Placement(QPoint cursor, QSize size, const QRect& window);

    bool OnInitDialog() override;
    void OnDestroy() override;
    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

    UnitList* List() const { return m_list; }

  private:
    const GameEngine& m_engine;
    UnitList* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    HexCoor m_hex{-1, -1};
    std::vector<int> m_selection;
};
