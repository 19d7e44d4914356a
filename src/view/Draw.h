#pragma once

#include "view/ForcesDraw.h"

// The most derived layer of the map view: the object the main window owns and
// shows. Its overlays, battle markers and order arrows join it later; the layers
// between it and the forces (3D zooms, animations) are inserted at their places.
class Draw : public ForcesDraw
{
  public:
    explicit Draw(const BattleEngine& engine, QWidget* parent = nullptr);
    ~Draw() override;
};
