#pragma once

#include "rules/Isolation.h"

// The most derived engine layer there is: the one engine object of the run is of
// this class. The alias follows the engine's chain as its layers are added.
using GameEngine = Isolation;
