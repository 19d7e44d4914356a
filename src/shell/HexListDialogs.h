#pragma once

#include "model/Direction.h"
#include "model/Fallen.h"
#include "platform/Prompt.h"
#include "platform/SmartDialog.h"
#include "shell/GameEngine.h"

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class TabbedList;

// The Info menu's reports that list hexes of the battle: the fallen leaders, the
// labelled map locations, the objectives and the supply sources. The main window
// keeps one of each for its whole life; every showing fills the lists anew. A pick
// of the player records the line's hex and runs the selection callback while the
// dialog stays open; the last pick stays readable across showings. A double click
// ends the dialog as OK does. Lines put in or taken out by the code never count as
// picks.
class InfoListDialog : public CSmartDialog, public ScriptedDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kHelp = 9;
    static constexpr int kList = 101;

    InfoListDialog(const char* template_name, QWidget* parent, GameEngine& engine);
    ~InfoListDialog() override;

    void SetSelectionCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // The hex of the last line picked; (-1, -1) before the first.
    HexCoor SelectedHex() const { return m_selected; }
    QPushButton* Button(int id) const { return id == kOk ? m_ok : id == kHelp ? m_help : nullptr; }
    void OnHelp();

    void OpenForScript() override { OpenWithoutShowing(); }
    void CloseForScript(int) override { CloseWithoutShowing(); }

  protected:
    // Places the OK and Help buttons at the bottom of a dialog of that height.
    void PlaceButtons(int width, int y);
    // A list whose picks run `pick` with the row.
    TabbedList* MakeList(const char* id, std::function<void(int)> pick);
    QLabel* MakeLabel(const char* id, const char* text);
    void Picked();

    GameEngine& m_engine;
    HexCoor m_selected{-1, -1};
    QPushButton* m_ok = nullptr;
    QPushButton* m_help = nullptr;

  private:
    std::function<void()> m_callback;
};

// One list of hexes, each line's hex kept in line order.
class HexListDialog : public InfoListDialog
{
    Q_OBJECT

  public:
    HexListDialog(const char* template_name, QWidget* parent, GameEngine& engine, const char* caption,
                  const char* heading);

    bool OnInitDialog() override;
    // The player's pick of a line: its hex is recorded and the callback runs.
    void OnSelChange(int row);
    TabbedList& List() const { return *m_list; }
    const std::vector<HexCoor>& Hexes() const { return m_hexes; }

  protected:
    // Fills the list and the hexes from the engine.
    virtual void Fill() = 0;
    void AddLine(const std::string& text, HexCoor hex);

  private:
    TabbedList* m_list = nullptr;
    std::vector<HexCoor> m_hexes;
};

// The labelled map locations: "Signal Hill (12, 3)", the coordinates cut toward zero.
class LocationDialog : public HexListDialog
{
    Q_OBJECT

  public:
    LocationDialog(const char* template_name, QWidget* parent, GameEngine& engine);

  protected:
    void Fill() override;
};

// The objective hexes column by column with their holders and values, as fog of
// war lets them be seen.
class ObjectiveDialog : public HexListDialog
{
    Q_OBJECT

  public:
    static constexpr int kTabStop = 16;

    ObjectiveDialog(const char* template_name, QWidget* parent, GameEngine& engine);
    // The raw line with its values hidden as Extreme Fog of War asks for the battle
    // as it stands now.
    static std::string MaskFogValues(const GameEngine& engine, const std::string& line);

  protected:
    void Fill() override;
};

// The supply sources of both sides in one list: "Rebel\t( 7, 21)".
class SourceDialog : public HexListDialog
{
    Q_OBJECT

  public:
    SourceDialog(const char* template_name, QWidget* parent, GameEngine& engine);

  protected:
    void Fill() override;
};

// The fallen leaders of each side: "K (30VP)-Col. Ezra Marchbank", the points only
// with the leader-casualty rule. A leader lost off the map is not listed.
class CasualtyDialog : public InfoListDialog
{
    Q_OBJECT

  public:
    static constexpr int kConfederate = 102;
    static constexpr int kConfederateLabel = 1208;

    CasualtyDialog(const char* template_name, QWidget* parent, GameEngine& engine);

    bool OnInitDialog() override;
    void OnUnionSelChange(int row);
    void OnConfederateSelChange(int row);
    // The kind of the last leader picked (0 killed, 1 wounded, 2 captured).
    int SelectedKind() const { return m_kind; }
    TabbedList& List(int side) const { return *m_lists[side == 0 ? 0 : 1]; }

    // A leader's line.
    static std::string LineOf(const GameEngine& engine, const Fallen& fallen);

  private:
    void OnSelChange(int side, int row);

    TabbedList* m_lists[2] = {nullptr, nullptr};
    QLabel* m_confederate_label = nullptr;
    int m_kind = 0;
};
