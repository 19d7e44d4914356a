#pragma once

#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <map>

class QLabel;

// Each side's losses by arm with what they are worth in victory points, the
// objective points, the battle's four victory values, the total for the side the
// points count for and the outcome in words (the agreed one, when the players
// ended the battle by a bid). The leader rows are there only on the
// template "VictoryLeader". A fixed size; only its position is kept. Made for each
// showing.
class VictoryDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kHelp = 9;
    static constexpr int kPointSide = 101;
    static constexpr int kObjectivePoints = 102;
    static constexpr int kTotal = 126;
    static constexpr int kOutcome = 127;

    // `agreed_level`: the result level (0-4, seen from side 0) the players agreed
    // on by a termination bid, which is the outcome whatever the points say; -1 none.
    VictoryDialog(const char* template_name, QWidget* parent, GameEngine& engine, bool leaders,
                  int agreed_level = -1);

    bool OnInitDialog() override;
    void OnHelp();
    // The value field of a control id; null for an id the template does not have.
    QLabel* Field(int id) const;
    // The text of a value field; empty for an id the template does not have.
    QString FieldText(int id) const;

    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

  private:
    void SetField(int id, const QString& text);

    GameEngine& m_engine;
    bool m_leaders;
    int m_agreed_level;
    std::map<int, QLabel*> m_fields;
};
