#pragma once

#include "ai/Control.h"

// The most derived engine layer there is. The view reads the battle through it and
// never changes it; the alias follows the engine's chain as its layers are added.
using BattleEngine = Control;
