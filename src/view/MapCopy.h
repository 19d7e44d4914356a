#pragma once

#include "view/MapDraw.h"
#include "view/UnitSymbols.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The map view's layer above MapDraw that owns the unit symbol sheets and answers
// which sheet and cell a drawing layer takes, and that brings hexes into view: the
// zoom change that keeps a hex in view and the scroll to a hex.
class MapCopy : public MapDraw
{
  public:
    explicit MapCopy(const Map& map, QWidget* parent = nullptr);
    ~MapCopy() override;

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

  private:
    std::array<std::unique_ptr<XCBitmap>, kUnitSheetFiles> m_sheets;
    std::array<std::string, kUnitSheetFiles> m_names;
    // For the 2D sheets, the box of each cell's opaque pixels (empty for a key cell),
    // so that a drawing copies only those.
    std::array<std::vector<QRect>, 6> m_opaque;
    bool m_smooth = false;
    bool m_beep = true;
};
