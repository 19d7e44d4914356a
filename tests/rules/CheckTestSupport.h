#pragma once

// A board for the between-phase checks: a Clear map with the playable parameter
// data, Union to move in its Movement Phase at noon, over a check layer (the
// isolation layer unless said).

#include "RulesTestSupport.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "rules/Isolation.h"
#include "rules/Scenario.h"

#include <string>
#include <vector>

template <class Layer> class CheckBoardOf
{
  public:
    explicit CheckBoardOf(int width = 12, int height = 12, const PlayData& data = PlayData())
    {
        ob = engine.Build(width, height);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
    }

    Counter& Put(int c, int r, Item* item, uint32_t flags = 0, Direction facing = Direction::Up)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }
    Counter& PutWagon(int c, int r, int32_t supply)
    {
        Counter& wagon = Put(c, r, ob.wagon);
        wagon.strength = supply;
        return wagon;
    }
    // The counter of the item in the hex; fails the test when it is not there.
    Counter& At(int c, int r, const Item* item)
    {
        for (Counter& counter : engine.Stack(c, r))
            if (counter.item == item)
                return counter;
        ADD_FAILURE() << item->Name().Text() << " is not at " << c << "," << r;
        static Counter none;
        return none;
    }

    static std::string HexesText(const List<HexCoor>& hexes)
    {
        std::string text;
        for (const HexCoor& hex : hexes)
            text += std::to_string(hex.column) + "," + std::to_string(hex.row) + " ";
        return text;
    }

    TestEngine<Layer> engine;
    SmallOB ob;
};
using CheckBoard = CheckBoardOf<Isolation>;

// The next n dice of the rules' generator from the seed, leaving it at the seed.
inline std::vector<int> DiceFrom(uint32_t seed, int n, int sides = 6)
{
    SetRandomSeed(seed);
    std::vector<int> dice;
    for (int i = 0; i < n; ++i)
        dice.push_back(RollDie(sides));
    SetRandomSeed(seed);
    return dice;
}

// How many draws of the rules' generator lead from the seed to the current one.
inline int DrawsSince(uint32_t seed, int limit = 1000)
{
    const uint32_t now = GlobalRandomSC().Seed();
    SetRandomSeed(seed);
    for (int n = 0; n <= limit; ++n) {
        if (GlobalRandomSC().Seed() == now) {
            SetRandomSeed(now);
            return n;
        }
        RandomFraction();
    }
    SetRandomSeed(now);
    return -1;
}
