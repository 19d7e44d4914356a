#pragma once

#include "view/BattleEngine.h"
#include "view/MapCopy.h"

// The map view's layer that draws the battle over the terrain in the 2D zooms:
// counters and stacks, leaders with their command letters, brigade colours,
// bridges, abatis, trenches, breastworks, mines, fired marks, objectives, supply
// sources and trench values. It reads the engine and never changes it, and keeps
// the forces' display switches and the unit highlight.
class ForcesDraw : public MapCopy
{
  public:
    explicit ForcesDraw(const BattleEngine& engine, QWidget* parent = nullptr);
    ~ForcesDraw() override;

    const BattleEngine& Engine() const { return m_engine; }

    // The view chain's operations.
    void DrawMap(Canvas& dc, const QRect& rect) override;
    bool UseAltArt() const override;
    void Startup() override;
    // The forces of a hex range, column by column.
    virtual void RegionDraw(Canvas& dc, int column, int row, int columns, int rows);

    // Whether a hex has anything of the forces layer to draw.
    bool PassesHexFilter(int column, int row) const;
    // The counter shown on top of a hex: the first non-leader from the top, or with
    // Leaders On Top the first leader; the head when none qualifies. Null for an empty hex.
    const Counter* TopCounter(int column, int row) const;
    // Whether a counter is drawn on a highlighted base.
    bool IsHighlighted(const Counter& counter, int column, int row) const;

    // The brigade colour of an organisation name: the exclusive or of
    // (t[i] + 36 t[i + 1]) over the name's signed bytes, turned into six steps a channel.
    static int NameHash(const char* name);
    static QColor BrigadeColour(const char* name);
    // The organisation whose colour a counter's bar shows.
    static const Item* ColourOrganization(const Item* item);
    // Where the command letter goes, from the hex centre: by stack offsets m (0 .. 3)
    // and zoom (0 .. 2), before the shift of the alternative symbols.
    static QPoint CommandLetterOffset(int m, int zoom);

    // Display switches; each setter redraws the whole view.
    void ShowUnits(bool on);
    void ShowObjectives(bool on);
    void ShowUnitBases(bool on);
    void ShowBrigadeColors(bool on);
    void ShowCarnage(bool on);
    void SetLeadersOnTop(bool on);
    void ShowSupplySources(bool on);
    void ShowTrenchValues(bool on);
    void ToggleAIOrders();
    void SetAlternativeHighlightColor(bool on);
    void SetAlternativeUnitSymbols(bool on);
    bool UnitsShown() const { return m_units; }
    bool ObjectivesShown() const { return m_objectives; }
    bool UnitBasesShown() const { return m_bases; }
    bool BrigadeColorsShown() const { return m_colours; }
    bool CarnageShown() const { return m_carnage; }
    bool LeadersOnTop() const { return m_leaders_on_top; }
    bool AIOrdersShown() const { return m_ai_orders; }
    bool SupplySourcesShown() const { return m_supply; }
    bool TrenchValuesShown() const { return m_trench_values; }
    int HighlightMode() const { return m_highlight_mode; }
    const Item* HighlightedOrganization() const { return m_highlighted; }
    // No highlight mode and no highlighted organisation, without a redraw.
    void ClearHighlight();

  protected:
    // The bridge, abatis, trench and mine letter of a hex, with the zoom's cells.
    void DrawHexWorks(Canvas& dc, int column, int row);
    void DrawTrenchValue(Canvas& dc, int column, int row);
    // The brigade-colour bar of a counter for a base rectangle; framed in yellow on
    // a highlighted counter in 3D.
    void DrawColourBar(Canvas& dc, const Counter& counter, int column, int row, const QRect& r,
                       bool framed = false);
    void DrawOutlinedText(Canvas& dc, QPoint at, const QString& text, const QFont& font);

    // Editor mode hides the mine letters; it follows the program's name.
    bool m_editor;

  private:
    void DrawHex2D(Canvas& dc, int column, int row);
    void DrawTrench(Canvas& dc, int column, int row);
    void DrawTopCounter(Canvas& dc, int column, int row);
    // Draws the stack under the top counter; r ends at the last counter drawn.
    void DrawStack(Canvas& dc, int column, int row, const Counter& top, bool with_leader, QRect& r);
    void DrawBase(Canvas& dc, const Counter& counter, int column, int row, const QRect& r);
    void DrawCommandLetter(Canvas& dc, const Counter& leader, int column, int row);
    void SetSwitch(bool& flag, bool on);
    int StackStep() const;

    const BattleEngine& m_engine;
    bool m_units = true;
    bool m_objectives = true;
    bool m_bases = true;
    bool m_colours = false;
    bool m_carnage = true;
    bool m_leaders_on_top = false;
    bool m_ai_orders = false;
    bool m_supply = true;
    bool m_trench_values = false;
    int m_highlight_mode = -1;
    const Item* m_highlighted = nullptr;
};
