#pragma once

#include "view/BattleEngine.h"

class Map;

// A small map of every terrain, hexside feature, waterway, bridge, cut and wall on
// rising ground (12 by 9 hexes), for the raised views' pictures and snapshot goldens.
void MakeFixtureMap(Map& map);

// The same map as a battle with forces of both sides: every counter kind, formation
// and facing on spots of their own, breastworks, casualties, abatis, a trench, a
// bridge, an objective and a supply source. The items take pictures of their side.
void MakeFixtureBattle(BattleEngine& battle);
