/*
 * Provides free helpers that position a MapView. They find the hex at the middle of the visible
 * area, change the zoom around either that hex or the current one, and scroll so that a hex comes
 * into view.
 */
#include "shell/MapView.h"

#include <algorithm>

HexCoor ViewCentreHex(const MapView& view)
{
    const QSize client = view.viewport()->size();
    // The scroll offset plus half the viewport gives the pixel at the centre of what is visible.
    return view.PixelToHex(view.ScrollPixelX() + client.width() / 2, view.ScrollPixelY() + client.height() / 2);
}

void ChangeViewZoom(MapView& view, int zoom, bool keep_centre)
{
    const HexCoor hex = keep_centre ? ViewCentreHex(view) : view.CurrentHex();
    view.SetZoom(zoom, hex.column, hex.row);
}

void ShowViewHex(MapView& view, int column, int row, bool centre)
{
    const QSize visible = view.VisibleCounts();
    // Without centre, a hex inside the inner half of the visible hexes leaves the view alone; e.g.
    // with 20 columns visible from XPos 10, columns 15 to 24 count as inside.
    if (!centre) {
        const int left = view.XPos() + visible.width() / 4;
        const int top = view.YPos() + visible.height() / 4;
        const int right = view.XPos() + visible.width() - visible.width() / 4;
        const int bottom = view.YPos() + visible.height() - visible.height() / 4;
        if (column >= left && column < right && row >= top && row < bottom)
            return;
    }
    const HexCoor position = view.ScrollPosForHex(column, row);
    view.ScrollTo(position.column, position.row);
}
