#pragma once

#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

class QLabel;
class QPushButton;
class TabbedList;

// Every organisation of both sides with the men it has on the map, indented by its
// depth in the order of battle, and the share of them in good order; a side under
// fog of war is not listed. Made for each showing.
class StrengthDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kHelp = 9;
    static constexpr int kUnion = 101;
    static constexpr int kRebel = 102;
    static constexpr int kRebelLabel = 1207;

    StrengthDialog(const char* template_name, QWidget* parent, GameEngine& engine);

    bool OnInitDialog() override;
    void OnHelp();
    TabbedList& List(int side) const { return *m_lists[side == 0 ? 0 : 1]; }
    QPushButton* Button(int id) const { return id == kOk ? m_ok : id == kHelp ? m_help : nullptr; }

    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

  private:
    GameEngine& m_engine;
    TabbedList* m_lists[2] = {nullptr, nullptr};
    QLabel* m_rebel_label = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;
};
