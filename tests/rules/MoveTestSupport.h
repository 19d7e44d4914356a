#pragma once

#include "RulesTestSupport.h"

#include "rules/Retreat.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// An 8 x 8 Clear map with the playable parameter data, Union to move in its
// Movement Phase at noon; the engine is the top rule layer under the seam.
class MoveBoard
{
  public:
    MoveBoard() : MoveBoard(PlayData()) {}
    explicit MoveBoard(const PlayData& data, int width = 8, int height = 8)
    {
        ob = engine.Build(width, height);
        data.ReadInto(engine.GetPdata());
        engine.SetOptions(kDefaultRules);
    }

    Counter& Put(int c, int r, Item* item, Direction facing = Direction::Up, uint32_t flags = 0)
    {
        return engine.Stack(c, r).Add(MakeCounter(item, facing, flags))->data;
    }

    HexCoor Next(HexCoor from, Direction d) const
    {
        HexCoor n;
        EXPECT_TRUE(engine.Adjacent(d, from.column, from.row, n));
        return n;
    }

    // Moves the first `count` counters of (c1, r1) and returns the refusal text.
    std::string Step(int c1, int r1, int c2, int r2, int count = 1)
    {
        selection = Positions(count);
        int n = count;
        report = "";
        const TextString text = engine.MoveUnits(c1, r1, c2, r2, selection.data(), n, report);
        moved = n;
        return text.Text();
    }

    TestEngine<Retreat> engine;
    SmallOB ob;
    std::vector<int> selection;
    int moved = 0;
    TextString report;
};

// One refusal of a command: what the board holds, what is done, what it says.
struct RefusalRow {
    const char* expected;
    std::function<void(MoveBoard&)> setup;
    std::function<std::string(MoveBoard&)> action;
};

// Every row on a fresh board: the refusal text is the expected one and the
// battle, as its file holds it, is the same byte for byte.
inline void CheckRefusals(const std::vector<RefusalRow>& rows, const PlayData& data = PlayData())
{
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.expected);
        MoveBoard board(data);
        row.setup(board);
        const std::string before = BattleText(board.engine);
        EXPECT_EQ(row.action(board), row.expected);
        EXPECT_EQ(BattleText(board.engine), before);
    }
}
