#pragma once

#include "panels/IconList.h"
#include "platform/Prompt.h"
#include "shell/GameEngine.h"

#include <QDialog>

class QPushButton;

// The non-leader counters of the target hex, in stack order.
class TargetList : public IconList
{
    Q_OBJECT

  public:
    TargetList(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent);
    void SetHex(HexCoor hex) { m_hex = hex; }
    const Counter* GetCounter(int row) const override;
    // Greyed: a gun without its crew (an overrun battery, whichever side it was),
    // and a unit short of ammunition unless its side is hidden by fog of war.
    bool IsGreyed(int row) const override;

  private:
    const GameEngine& m_engine;
    HexCoor m_hex{-1, -1};
};

// The choice of the target unit of a direct fire at a hex holding more than one
// non-leader counter. One row is always chosen; the chosen row is 1-based among the
// hex's non-leaders, as the engine's fire takes it.
class TargetDialog : public QDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kList = 901;
    static constexpr int kHelp = 9;

    TargetDialog(const GameEngine& engine, const XCBitmap* symbols, QWidget* parent);

    void SetTarget(HexCoor from, HexCoor target, const int* selection, int count);
    // The text of a target row: "Unknown" for a counter its side's fog of war hides.
    static QString RowText(const GameEngine& engine, const Counter& counter, HexCoor hex);
    int Chosen() const { return m_chosen; }
    TargetList* List() const { return m_list; }

    void OpenForScript() override { Fill(); }
    void CloseForScript(int result) override;
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Fill();
    void KeepOneSelected();

    const GameEngine& m_engine;
    TargetList* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    HexCoor m_from{-1, -1};
    HexCoor m_target{-1, -1};
    std::vector<int> m_selection;
    int m_chosen = 1;
    bool m_filled = false;
};
