#pragma once

#include "foundation/List.h"
#include "view/JumpMap.h"
#include "view/UnitSymbols.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The five things the player does with the mouse on the map, reported to the main
// window. Each receiver reads the hexes from the view when it is called:
// - Select: a left press on a hex other than the current one (or, in Roaming Mode,
//   the pointer moving onto a new hex); the hex is already current.
// - DoubleClick: every left double click; the current hex is the first click's.
// - Poke / AltPoke: a right press without / with Alt; PointerHex is under the pointer.
// - Drop: a left release on a hex other than the current one after a press or double
//   click on the map; PointerHex is the release hex, CurrentHex the press hex.
enum class Gesture { Select, DoubleClick, Poke, AltPoke, Drop };
constexpr int kGestures = 5;
using GestureCallback = std::function<void()>;

// The map view's layer above JumpMap that owns the unit symbol sheets and answers
// which sheet and cell a drawing layer takes, turns mouse messages into hex
// selections and the five gestures, and brings hexes into view: the zoom change
// that keeps a hex in view, the scroll to a hex and the jump from the overview map.
// It never changes the battle.
class MapCopy : public JumpMap
{
  public:
    explicit MapCopy(const Map& map, QWidget* parent = nullptr);
    ~MapCopy() override;

    // The receiver of a gesture; an empty one drops the gesture silently.
    void SetGestureCallback(Gesture gesture, GestureCallback callback);

    // The mouse messages, at a client point of the view. The Qt events come here;
    // tests call them directly. Without a battle shown they do nothing.
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnLButtonDblClk(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    // The mouse left the view's hands (a release outside it, focus or window lost):
    // the drag is disarmed and nothing is reported.
    void DisarmDrag() { m_pressed = false; }

    // Roaming Mode: the current hex follows the pointer until the next left press.
    void StartRoamingMode() { m_roaming = true; }
    bool Roaming() const { return m_roaming; }
    // The hex under the pointer at the last right press or left release.
    HexCoor PointerHex() const { return m_pointer; }
    // The far end of the range readout, (-1, -1) while none is shown.
    HexCoor RangeHex() const { return m_range; }
    // A left press or double click landed on the map and no release was handled since.
    bool Pressed() const { return m_pressed; }
    // The hex drawn under a client point (MapDraw::HexDrawnAt): what every mouse
    // gesture acts on.
    HexCoor HexAtClientPoint(QPoint point) const;

    // A whole-map pixel (as the overview map computes it) made current and scrolled
    // to the middle of the view; no gesture is reported.
    void JumpTo(QPoint point);
    // Redraws the hex and its neighbours on the map, Up first, clockwise.
    void RedrawHexAndAdjacent(int column, int row);
    void RedrawHexList(const List<HexCoor>& hexes);

    // A loaded sheet and the name the recorder shows for it; a null bitmap when its
    // file could not be read.
    struct SheetRef {
        const XCBitmap* bitmap = nullptr;
        const char* name = "";
    };
    // The symbol sheet of the zoom: the 2D sheet (alternative or not) in zooms 0 to 2;
    // in 3D the 3D symbol sheet for index -1, else the unit sprite sheet of the index.
    SheetRef SymbolSheet(int index = -1) const;
    SheetRef BaseSheet(int kind) const;
    // The sheet at a place of the file table (UnitSheet), whatever the zoom.
    SheetRef LoadedSheet(int place) const;
    SheetRef ExplosionSheet() const;
    SheetRef FiringSheet() const;
    // 64 pixels in zooms 2 and 4, 32 in the others.
    int CellSize() const;
    // The source point of cell n: column n mod 12, row n div 12.
    QPoint CellPosition(int n) const;
    // One cell rectangle centred on the hex centre.
    QRect CellRect(int column, int row) const;
    // Draws cell n of the zoom's symbol sheet into a one-cell rectangle; nothing when
    // the sheet is missing or the cell lies outside it.
    void DrawSymbol(Canvas& dc, int n, const QRect& rect) const;

    // With keep_centre false the zoom keeps the current hex in the middle; with it
    // true the hex now in the middle of the view.
    void ChangeZoom(int zoom, bool keep_centre);
    // Scrolls so that the hex is in view: centred, or only kept inside the middle
    // half of the view.
    void ShowHex(int column, int row, bool centre);
    // The view's copies of the settings "smooth" and "beep".
    void SetSmooth(bool on) { m_smooth = on; }
    bool Smooth() const { return m_smooth; }
    void SetBeep(bool on) { m_beep = on; }
    bool Beep() const { return m_beep; }

  protected:
    void LoadSymbols();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Report(Gesture gesture, HexCoor hex);
    void ShowRange(HexCoor hex);

    std::array<std::unique_ptr<XCBitmap>, kUnitSheetFiles> m_sheets;
    std::array<std::string, kUnitSheetFiles> m_names;
    // For the 2D sheets, the box of each cell's opaque pixels (empty for a key cell),
    // so that a drawing copies only those.
    std::array<std::vector<QRect>, 6> m_opaque;
    bool m_smooth = false;
    bool m_beep = true;
    std::array<GestureCallback, kGestures> m_gestures;
    HexCoor m_pointer{0, 0};
    HexCoor m_range{-1, -1};
    bool m_pressed = false;
    bool m_roaming = false;
};
