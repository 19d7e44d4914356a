#pragma once

#include "view/BattleEngine.h"
#include "view/MapCopy.h"

#include <string>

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
    // The overview picture with a dot on every hex whose units the player sees (or
    // knows of, unidentified), in the side's colour, and the objectives in yellow
    // while they are shown (ForcesJump.cpp).
    void DrawJumpMap(Canvas& dc, int w, int h) override;
    // The forces of a hex range, column by column.
    virtual void RegionDraw(Canvas& dc, int column, int row, int columns, int rows);

    // Whether a hex has anything of the forces layer to draw.
    bool PassesHexFilter(int column, int row) const;
    // The counter shown on top of a hex: the first non-leader from the top, or with
    // Leaders On Top the first leader; the head when none qualifies. Null for an empty hex.
    const Counter* TopCounter(int column, int row) const;
    // Whether a counter is drawn on a highlighted base, by the highlight mode; the hex
    // is the one being drawn.
    bool IsHighlighted(const Counter& counter, int column, int row) const;
    // The most specific item of the list that is the organisation or contains it: an
    // item containing it replaces the choice while none is made or the choice contains
    // it. Null when none does.
    static const Item* MostSpecificContaining(const List<const Item*>& items, const Item* organization);
    // The unit-strength text of a hex from its counts: men and guns as counted, `plus`
    // when limbered guns were left out, the fog of war of the top unit's side, the
    // hidden-units rule, and whether the hex is concealed, entrenched or sighted.
    static std::string StrengthText(int men, int guns, bool plus, bool fog, bool rule, bool concealed,
                                    bool trench, bool sighted);
    // The combat-modifier text of a hex, "" for none.
    std::string CombatModifierText(int column, int row) const;
    // The unit-strength text of a hex, "" when nothing is shown there.
    std::string UnitStrengthText(int column, int row) const;
    // Whether the hex can be seen from the other: the engine's test, leaving the
    // engine's last blocking hex as it was (the view never changes the battle).
    bool ViewCanSee(int c1, int r1, int c2, int r2) const;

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
    HexCoor BatteryHex() const { return m_battery_hex; }
    int BatteryRange() const { return m_battery_range; }

    // The highlight modes: 0 spotted, 1 fired or fought, 2 moved, 3 routed, 4 disrupted,
    // 5 supply wagons, 6 below full strength, 7 fixed, 8 isolated, 9 mixed stacks,
    // 10 organisation, 11 low or no ammunition or uncrewed, 12 high fatigue,
    // 13 detached, 14 targets of a battery, 15 commanded units; -1 none (the engine's
    // attack marks). Choosing the active mode again switches highlighting off.
    void ToggleHighlightMode(int mode);
    // Mode 10 for an organisation, -1 for none; redraws only when it changes.
    void HighlightOrganization(const Item* organization);
    // Mode 14: the targets a battery of that range and facing has from its hex.
    void HighlightBattery(int range, int column, int row, Direction facing);
    void ClearBatteryHighlight();
    // Mode 15: units commanded by a leader of the local list and not more closely by
    // one of the other list.
    void HighlightCommandedUnits(const List<const Item*>& local, const List<const Item*>& other);
    // No highlight mode, no highlighted organisation and no commanded lists, without
    // a redraw.
    void ClearHighlight();
    // Redraws when the new phase changes what is shown: A/I orders or a mode that
    // depends on the phase.
    void RedrawForNewPhase();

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
    void SetAIOrdersShown(bool on) { m_ai_orders = on; }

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
    bool IsBatteryTarget(int column, int row) const;
    bool IsCommanded(const Counter& counter) const;
    void DrawMapTexts(Canvas& dc, const QRect& rect);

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
    int m_battery_range = 0;
    HexCoor m_battery_hex{-1, -1};
    Direction m_battery_facing = Direction::Up;
    List<const Item*> m_commanded_local;
    List<const Item*> m_commanded_other;
};
