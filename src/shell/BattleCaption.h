#pragma once

#include "foundation/TextString.h"
#include "shell/GameEngine.h"

// The battle's caption and the centre of its forces as the window shows them; the
// engine's scenario layer answers both.

// The scenario's title, or the parameter data's title when the scenario has none.
TextString BattleCaption(const GameEngine& engine);

// The mean hex (integer division) of the occupied hexes; when that hex is itself
// occupied, its first free neighbour on the map from Up clockwise. (0, 0) when no
// hex is occupied.
HexCoor ForcesCentre(const GameEngine& engine);
