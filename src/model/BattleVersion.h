#pragma once

#include <cstdint>

// Versions of the scenario and saved-battle file. The newest is written; every
// version from the oldest on is read by the same readers, each field behind its
// own gate: the first version that has it.
constexpr int32_t kBattleVersion = 19;
constexpr int32_t kOldestBattleVersion = 2;

// Gates of the header, the per-hex data and their network text.
constexpr int32_t kRulesVersion = 4;
constexpr int32_t kSpottedSideVersion = 5;
constexpr int32_t kHexBridgeVersion = 6;
// Counter strengths, fatigue and bridge values in today's units; before, they
// were scaled when read.
constexpr int32_t kNewStrengthVersion = 7;
constexpr int32_t kAutoFireVersion = 8;
constexpr int32_t kSupplyValuesVersion = 11;
constexpr int32_t kSpikedLossVersion = 12;
constexpr int32_t kWeatherVersion = 13;
constexpr int32_t kAltArtVersion = 14;
constexpr int32_t kHexTrenchVersion = 16;
constexpr int32_t kGunboatValuesVersion = 17;

// Gates of the record texts.
constexpr int32_t kReleaseChanceVersion = 3;
constexpr int32_t kFallenKindVersion = 4;
// From here on a group lists whole counters; before, item paths that share the
// one facing read ahead of them.
constexpr int32_t kGroupCounterVersion = 7;
// The one version whose files carry no scripts section after the records.
constexpr int32_t kNoScriptsVersion = 9;
constexpr int32_t kArrivalHexVersion = 15;
constexpr int32_t kDelayBonusVersion = 18;
// Counters carry their second flag word.
constexpr int32_t kCounterFlags2Version = 19;

inline bool CounterHasFlags2(int32_t version)
{
    return version >= kCounterFlags2Version;
}
