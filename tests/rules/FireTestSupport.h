#pragma once

#include "RulesTestSupport.h"

#include "rules/Target.h"

#include <string>
#include <vector>

// A Clear map with the playable parameter data under the fire layers, Union to
// move in its Movement Phase at noon. The engine is the top layer under the seam.
class FireBoard
{
  public:
    explicit FireBoard(const PlayData& data = PlayData(), int width = 12, int height = 12)
    {
        ob = engine.Build(width, height);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
        engine.SetAmmo(0, 1000);
        engine.SetAmmo(1, 1000);
    }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    bool Sees(int c1, int r1, int c2, int r2) { return engine.LineOfSight(c1, r1, c2, r2, true); }
    std::string Why() const { return Target::LineOfSightText().Text(); }

    TestEngine<Target> engine;
    SmallOB ob;
};
