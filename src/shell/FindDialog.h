#pragma once

#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <vector>

class Item;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The search of the order of battle by name. Search (the default button) lists the
// names of the matching items and puts the first into the field; picking a result
// puts its name there. Items of a side under fog of war are never listed (the
// organisation dialog's rule). When the dialog closes, the field's text names the
// result: the picked row's item while the field still holds that row's name (two
// units may share one), else the first item of that name the fog shows, else the
// first of a hidden side (which the search command refuses); none for an empty field.
class FindDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kHelp = 9;
    static constexpr int kResults = 1201;
    static constexpr int kField = 1202;
    static constexpr int kSearch = 1203;

    FindDialog(const char* template_name, QWidget* parent, GameEngine& engine);
    ~FindDialog() override;

    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSearch();
    // The player picked a row of the results (click or arrow keys).
    void OnPick(int row);
    void OnHelp();

    // The item the closed dialog names; null when none.
    const Item* Result() const { return m_result; }
    QListWidget* Results() const { return m_list; }
    QLineEdit* Field() const { return m_field; }
    QPushButton* Button(int id) const;

    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

  private:
    QString FieldText() const;

    GameEngine& m_engine;
    QListWidget* m_list = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QLabel* m_results_label = nullptr;
    QLabel* m_field_label = nullptr;
    // The items of the results' rows, and the row the player picked (-1 none).
    std::vector<const Item*> m_found;
    int m_picked = -1;
    const Item* m_result = nullptr;
};
