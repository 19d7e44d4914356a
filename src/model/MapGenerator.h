#pragma once

#include <cstdint>

class Map;

// Makes a plausible battle map from a seed: rolling hills, a river of water hexes
// with fords, streams and creeks along the hexsides, woods, marshes and rough
// ground, towns with fields, fences and orchards, pikes, roads and trails between
// them (bridges where they cross a stream), a railway on large maps, and a
// label for every town. The same seed and size always give the same map. Used
// by the map writer for the demo and test maps, and by the benchmarks for large
// maps. Returns false, leaving the map alone, for a size outside 1..Map::kMaxSide.
bool GenerateMap(Map& map, int width, int height, uint32_t seed);
