#include "shell/BattleCaption.h"

TextString BattleCaption(const GameEngine& engine)
{
    if (engine.BattleTitle().Length() > 0)
        return engine.BattleTitle();
    return engine.GetPdata().Title();
}

HexCoor ForcesCentre(const GameEngine& engine)
{
    long long columns = 0;
    long long rows = 0;
    long long count = 0;
    for (int c = 0; c < engine.Width(); ++c)
        for (int r = 0; r < engine.Height(); ++r)
            if (engine.IsHexOccupied(c, r)) {
                columns += c;
                rows += r;
                ++count;
            }
    if (count == 0)
        return HexCoor(0, 0);
    const HexCoor mean(static_cast<int>(columns / count), static_cast<int>(rows / count));
    if (!engine.IsHexOccupied(mean.column, mean.row))
        return mean;
    for (Direction d = Direction::Up; d.IsValid(); d.Next()) {
        HexCoor neighbour;
        if (engine.Adjacent(d, mean.column, mean.row, neighbour) && !engine.IsHexOccupied(neighbour.column, neighbour.row))
            return neighbour;
    }
    return mean;
}
