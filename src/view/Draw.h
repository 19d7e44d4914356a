#pragma once

#include "ai/Order.h"
#include "foundation/List.h"
#include "view/AnimateDraw.h"

#include <QPen>

#include <functional>
#include <vector>

class OrderSet;

// The most derived layer of the map view: the object the main window owns and
// shows. Over the forces it draws the traces of combat and planning (the pending
// melee, a blocked line of sight, the fire target and line, the trail of the last
// move, the computer opponent's orders as arrows) and last an overlay that marks
// hexes for the current hex or the selected units.
class Draw : public AnimateDraw
{
  public:
    // The overlays; 3 is not used.
    enum Overlay { kNoOverlay = 0, kVisibleHexes = 1, kCommandRange = 2, kReachableHexes = 4, kFireRange = 5 };
    // The marking styles of the setting "hexhighlighttype".
    enum HighlightType { kHexShading = 0, kHexOutline = 1 };

    explicit Draw(const BattleEngine& engine, QWidget* parent = nullptr);
    ~Draw() override;

    // The view chain's operations.
    void DrawMap(Canvas& dc, const QRect& rect) override;
    void Startup() override;
    void SelectHex(int column, int row) override;
    // Lets go of everything that points into the battle's order of battle (the shown
    // order, the command leader, the highlighted organisation, the commanded lists),
    // before the battle is replaced: the next drawing must not read the old one.
    void ForgetBattle();
    // Makes the hex current with those units of its stack selected (0-based).
    void SetSelection(int column, int row, const int* indices, int count);

    // ---- overlays ----
    // The overlay chosen again switches it off. Visible Hexes and none redraw at once;
    // the others empty their data and wait for the caller to hand it over.
    void SetOverlay(int mode);
    int OverlayMode() const { return m_overlay; }
    void ShowCommandRange(const Counter& leader, int column, int row);
    void ShowReachableHexes(const List<HexCoor>& hexes);
    void ShowFireRange(const List<HexCoor>& hexes);
    // No overlay, without a redraw.
    void ClearOverlay() { m_overlay = kNoOverlay; }
    void SetHighlightType(int type) { m_highlight_type = type == kHexOutline ? kHexOutline : kHexShading; }
    int GetHighlightType() const { return m_highlight_type; }
    const Counter& CommandLeader() const { return m_command_leader; }
    HexCoor CommandHex() const { return m_command_hex; }
    const List<HexCoor>& ReachableHexes() const { return m_reachable; }
    const List<HexCoor>& FireRangeHexes() const { return m_fire_range; }
    // Whether the hex is in the set the overlay marks.
    bool InOverlay(int column, int row) const;
    // Whether Visible Hexes shows anything now.
    bool VisibleHexesShown() const;
    // Whether the player at this machine has the move; Visible Hexes shows nothing
    // otherwise (network and e-mail play). Asked at each drawing.
    void SetLocalControlQuery(std::function<bool()> query) { m_local_control = std::move(query); }

    // ---- markers and order arrows ----
    // Shows one order's arrow alone (an empty order shows them all again, or none
    // when A/I orders were off) and highlights its organisation.
    void ShowOrder(const Order& order);
    const Order& ShownOrder() const { return m_order; }
    void ShowMeleeMark(bool on) { m_melee_mark = on; }
    // Redraws at once the area between the firer's point of one hex and the target's
    // point of another; nothing for an unset hex, the same hex twice or a first hex
    // off the map.
    void RedrawBetween(int x1, int y1, int x2, int y2);
    void RedrawFireLine();
    void RedrawIf2D();
    // The rectangle RedrawBetween draws; empty when it draws nothing.
    QRect BetweenRect(int x1, int y1, int x2, int y2) const;
    // The orders of the computer opponent, one list a side, as the A/I layer keeps them.
    void SetOrderSource(const OrderSet* orders) { m_orders = orders; }
    // Whether an order's arrow is drawn while all orders are shown.
    bool PassesOrderFilter(const Order& order) const;
    // The two hexes of an order's arrow; false when it has none.
    static bool ArrowHexes(const Order& order, HexCoor& from, HexCoor& to);

    static constexpr int kTrailCells2D = 2;  // + trail value 1 .. 6
    static constexpr int kTrailCells3D = 23; // + trail value 1 .. 6

  private:
    void DrawMarkers(Canvas& dc);
    void DrawTrail(Canvas& dc);
    void DrawArrows(Canvas& dc);
    void DrawOrderArrow(Canvas& dc, const Order& order);
    void DrawOverlay(Canvas& dc, const QRect& rect);
    // InOverlay with the command leader's range found once for a whole drawing.
    bool InOverlay(int column, int row, int command_range) const;
    void DrawMarker(Canvas& dc, HexCoor hex, int cell);
    QPoint FirerPoint(int column, int row) const;
    QPoint TargetPoint(int column, int row) const;
    void MarkList(const List<HexCoor>& hexes);
    const List<Order>* SideOrders(int side) const;

    QPen m_fire_pen;
    QPen m_side_pens[2];
    Order m_order;
    bool m_melee_mark = true;
    const OrderSet* m_orders = nullptr;

    int m_overlay = kNoOverlay;
    int m_highlight_type = kHexShading;
    Counter m_command_leader;
    HexCoor m_command_hex{-1, -1};
    List<HexCoor> m_reachable;
    List<HexCoor> m_fire_range;
    // The hexes of the shown list, one byte a hex of the map: drawing asks every hex.
    std::vector<uint8_t> m_marked;
    std::function<bool()> m_local_control;
};
