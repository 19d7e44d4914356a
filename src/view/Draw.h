#pragma once

#include "view/ZoomDraw.h"

// The most derived layer of the map view: the object the main window owns and
// shows. Its overlays, battle markers and order arrows join it later; the
// animations layer is inserted below it.
class Draw : public ZoomDraw
{
  public:
    explicit Draw(const BattleEngine& engine, QWidget* parent = nullptr);
    ~Draw() override;
};
