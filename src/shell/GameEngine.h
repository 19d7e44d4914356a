#pragma once

#include "view/BattleEngine.h"

// The engine object of the run is of the most derived engine layer there is, the
// one the map view reads; the alias follows the engine's chain.
using GameEngine = BattleEngine;
