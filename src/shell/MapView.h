#pragma once

#include "shell/GameEngine.h"
#include "view/Draw.h"

#include <memory>

// The most derived layer of the map view; the main window owns one.
using MapView = Draw;

inline std::unique_ptr<MapView> MakeMapView(const GameEngine& engine, QWidget* parent)
{
    return std::make_unique<MapView>(engine, parent);
}
