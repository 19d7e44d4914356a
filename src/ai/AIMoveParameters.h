#pragma once

#include "model/Counter.h"

#include <cstdint>

// The opponent's parameters that its movement reads, by number.
constexpr int kGunStopParameter = 1;      // a gun advance stops at twice this from the enemy
constexpr int kDistanceParameter = 2;     // the farthest enemy distance told
constexpr int kMarchParameter = 3;        // march and field-work distances
constexpr int kStopParameter = 6;         // stop and fall-back distances, the objective radius
constexpr int kWagonParameter = 8;        // how near a wagon stays to its target
constexpr int kEntrenchChance0 = 12;      // per cent, side 0
constexpr int kEntrenchChance1 = 13;      // per cent, side 1
constexpr int kRangeParameter = 14;       // march distance, standing in line
constexpr int kLookParameter = 15;        // deployment look distance, column march

// A unit in none of these states may be moved by the opponent.
constexpr uint32_t kUnavailable = kRouted | kUncrewed | kFixed | kEmplaced | kSpiked;
// Movement used that marks a unit as done for the phase.
constexpr int32_t kDoneMovement = 1000;
