#pragma once

#include "view/ForcesDraw.h"

#include <array>

// The map view's layer that stands the forces on the raised hexes of the 3D zooms:
// each counter a base plate and a figure at its spot inside the hex, drawn back to
// front, with a clip where a higher hex in front hides what stands behind it. It
// keeps the selected-unit flags of the current hex, which the plates show. In the 2D
// zooms the forces layer draws.
class ZoomDraw : public ForcesDraw
{
  public:
    static constexpr int kSelectionFlags = 8;

    explicit ZoomDraw(const BattleEngine& engine, QWidget* parent = nullptr);
    ~ZoomDraw() override;

    // The view chain's operations.
    void SelectHex(int column, int row) override;
    void RegionDraw(Canvas& dc, int column, int row, int columns, int rows) override;

    // Marks the counters of the current hex at these list indices (0 = head) as
    // selected; indices outside 0 .. 7 are ignored. Redraws the hex in 3D with bases.
    void SetSelectedUnits(const int* indices, int count);
    void ClearSelection();
    bool IsSelectedUnit(int index, int column, int row) const;
    // Sheet c's routed row, from the loaded 100 % sheet; -1 without it.
    int LastInfantryRow() const { return m_last_row; }

    // The counters a hex shows in 3D: per direction index the unit and the leader
    // standing there (the later one in the hex list wins) with their list indices.
    struct Slot {
        const Counter* counter = nullptr;
        int index = -1;
    };
    struct Slots {
        std::array<Slot, 6> units;
        std::array<Slot, 6> leaders;
    };
    Slots HexSlots(int column, int row) const;
    // Whether the figures of a hex need the clip of the higher hexes in front.
    bool NeedsFrontClip(int column, int row, const Slots& stand) const;

  private:
    void DrawHex3D(Canvas& dc, int column, int row);
    void DrawCasualties(Canvas& dc, int column, int row);
    void DrawBases(Canvas& dc, int column, int row, const Slots& stand);
    void DrawBase(Canvas& dc, const Slot& slot, QPoint spot, int column, int row);
    void DrawFigures(Canvas& dc, int column, int row, const Slots& stand);
    void DrawFigure(Canvas& dc, const Counter& counter, QPoint spot);
    void DrawBreastworks(Canvas& dc, int column, int row);
    void DrawBreastwork(Canvas& dc, int direction, QPoint spot);
    void DrawLeaderLetter(Canvas& dc, int column, int row, const Slots& stand);
    void DrawSheetCell(Canvas& dc, const SheetRef& sheet, QPoint source, QSize size, QPoint at);

    std::array<int, kSelectionFlags> m_selected{};
    int m_last_row = -1;
};
