#pragma once

#include "shell/GameEngine.h"
#include "view/MapDraw.h"

#include <memory>

// The most derived layer of the map view there is; the main window owns one.
using MapView = MapDraw;

inline std::unique_ptr<MapView> MakeMapView(const GameEngine& engine, QWidget* parent)
{
    return std::make_unique<MapView>(engine, parent);
}

// The hex at the middle of the view.
HexCoor ViewCentreHex(const MapView& view);
// Changes the zoom keeping the current hex in the middle, or with keep_centre the
// hex now in the middle of the view.
void ChangeViewZoom(MapView& view, int zoom, bool keep_centre);
// Scrolls the hex into view: centred, or only into the middle half of the view.
void ShowViewHex(MapView& view, int column, int row, bool centre);
