#pragma once

// Battles the computer tests drive from a known seed: the battle's text, the
// generators seeded as the self-play seeds them, and a hex where the enemy
// answers a move with reaction fire.

#include "../rules/HeadlessGame.h"
#include "foundation/ReadError.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

inline std::string Written(const Control& engine)
{
    std::ostringstream out;
    EXPECT_TRUE(engine.Write(out));
    return out.str();
}

inline void Seed(uint32_t seed)
{
    const HeadlessSeeds seeds = SeedsFrom(seed);
    SetRandomSeed(seeds.rules);
    SetRandomSeed(seeds.weather, true);
    SetClockSeedForTesting(seeds.clock);
    SetDeviceSeedForTesting(seeds.device);
}

// Where a battle stands: its turn, the side to move and the phase.
struct Where {
    int turn, side, phase;
    bool operator==(const Where&) const = default;
};

// The first hex of the side to move, with the first seed from 1 to 40, at which
// the enemy's trip wire fires; no hex when none does.
struct ReactionFireAt
{
    HexCoor hex;
    uint32_t seed = 0;
};

inline ReactionFireAt FindReactionFire(const std::string& battle)
{
    ReactionFireAt found;
    for (uint32_t s = 1; s <= 40 && found.hex.IsNone(); ++s) {
        Control fresh;
        std::istringstream in(battle);
        ClearReadError();
        if (!fresh.Read(in, false)) {
            ADD_FAILURE() << "the battle does not read back";
            return found;
        }
        for (int c = 0; c < fresh.Width() && found.hex.IsNone(); ++c)
            for (int r = 0; r < fresh.Height() && found.hex.IsNone(); ++r) {
                const List<Counter>& stack = fresh.Stack(c, r);
                if (stack.IsEmpty() || CounterSide(stack.Head()->data) != fresh.SideToMove())
                    continue;
                Seed(s);
                if (fresh.TripWire(c, r)) {
                    found.hex = HexCoor(c, r);
                    found.seed = s;
                }
            }
    }
    return found;
}
