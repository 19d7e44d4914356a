#pragma once

// Large battles made from a seed, for the benchmarks and for self-play: a map
// from the seeded map generator, two armies placed in two facing bands (the
// deployment zones), and the demo's parameter data with its maximum visibility
// set as asked. With the scenario part on, the battle also gets objectives
// between the bands, supply sources behind them, the sides' order types, a
// script for the computer opponent, a group scheduled to arrive later and a
// formation fixed in place until released. The same options always give the
// same battle, and a written battle folder the same bytes.

#include <cstdint>
#include <string>

class Count;

struct BattleGenOptions {
    int width = 250;
    int height = 250;
    uint32_t mapSeed = 1863;
    uint32_t placementSeed = 20261212;
    int maxVisibility = 70;
    // Corps per side and divisions per corps; 0 corps puts the brigades directly
    // under the army.
    int corpsPerSide = 0;
    int divisionsPerCorps = 0;
    // Infantry brigades per side (0 corps) or per division, each with its
    // regiments and a battery; every side also gets one cavalry brigade with
    // horse guns.
    int brigadesPerSide = 12;
    int regimentsPerBrigade = 9;
    int wagonsPerSide = 8;
    // Rows between the middle of the map and each band.
    int bandGap = 5;
    // Objectives, sources, order types, script, scheduled group, fixed formation.
    bool scenario = false;
    int lastTurn = 20;
    // The base name of the battle's map, order of battle and parameter data files.
    std::string name = "generated";
};

// The options of a battle folder made from one seed: a 200 x 200 map with about
// 600 counters organised in corps and divisions, the scenario part on.
BattleGenOptions BattleFolderOptions(uint32_t seed);

// The demo's parameter data (Data/kessick.pdt of the game folder) with the
// maximum visibility changed; throws std::runtime_error when it cannot be read
// or holds no visibility line.
std::string GeneratedParameterData(const std::string& gameFolder, int maxVisibility);

// Builds the battle into an engine whose map and order of battle are empty; the
// parameter data text is read into it. Throws std::runtime_error for a refused
// map size or parameter data. Returns the number of counters placed on the map.
int GenerateBattle(Count& battle, const BattleGenOptions& options, const std::string& parameterData);

// Writes the battle folder of a generated battle under `folder`: Maps/<name>.map,
// OOBs/<name>.oob, Data/<name>.pdt and Scenarios/<name>.scn (folders made as
// needed), <name> being the options' name that GenerateBattle gave the battle's
// files. False with `why` set when a file cannot be written.
bool WriteBattleFolder(const Count& battle, const std::string& parameterData, const std::string& folder,
                       const std::string& name, std::string& why);
