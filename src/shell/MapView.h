#pragma once

#include "shell/GameEngine.h"
#include "view/Draw.h"

#include <memory>

// The most derived layer of the map view; the main window owns one.
using MapView = Draw;

// The view draws the computer opponent's orders as the engine keeps them.
inline std::unique_ptr<MapView> MakeMapView(const GameEngine& engine, QWidget* parent)
{
    auto view = std::make_unique<MapView>(engine, parent);
    view->SetOrderSource(&engine.Orders());
    return view;
}
