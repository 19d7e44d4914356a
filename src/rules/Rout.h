#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"
#include "rules/Target.h"

// The morale rules that run between phases for the side to move: disruption
// from pending morale checks, rallying routed units, the rout check with its
// spreading to neighbouring hexes and the stragglers lost by units that rout
// again, the flight of routed units, and recovery of fatigue by rest.
//
// Each check appends the hexes it changed to a list for redrawing and returns
// its report line ("" when it checked nothing).
class Rout : public Target
{
  public:
    Rout();
    ~Rout() override;

    TextString DisruptionCheck(List<HexCoor>& hexes);
    TextString RallyCheck(List<HexCoor>& hexes);
    TextString RestUnits(List<HexCoor>& hexes);
    TextString RoutCheck(List<HexCoor>& hexes);
    // Start and final hexes go to `hexes`, the hexes passed through to `passed`.
    void RoutMovement(List<HexCoor>& hexes, List<HexCoor>& passed);

    // Quality with the hex's leader, ammunition, night, fatigue, flank fire,
    // disruption, flank support and mixed organisation; never below 0.
    int ModifiedMorale(const Counter& counter, int column, int row) const;
    // True when fatigue was recovered.
    bool RestCounter(Counter& counter, int& checked, int& rested);
    // Quality raised by the leaders over the counter in its hex and, by day, by
    // corps and army leaders next to it; halved at night; at least 1.
    int RallyRating(const Counter& counter, int column, int row) const;

  protected:
    // "***** <done> units <what> out of <checked> units checked *****" and a line
    // end, "unit" where a count is 1; empty when nothing was checked. Every
    // between-phase count line reads so.
    static TextString CheckedLine(int done, const char* what, int checked);
    // Calls visit(column, row) for every hex the side holds, in map order
    // (column by column, row by row).
    template <class Visit> void ForSideHexes(int side, Visit visit)
    {
        for (int c = 0; c < Width(); ++c)
            for (int r = 0; r < Height(); ++r)
                if (TopUnitSide(c, r) == side)
                    visit(c, r);
    }

    // True when the counter failed its rout check.
    bool RoutCheckCounter(Counter& counter, int column, int row, int bonus, int& checked, int& failed);
    bool HasFlankSupport(const Counter& counter, int column, int row) const;
    // Whether the enemy of the hex's holder sees the hex.
    bool SeenByEnemy(int column, int row);

  private:
    // The checks a failure in (column, row) spreads to: the side's neighbours
    // from Up clockwise, each followed at once by the spread from it when one of
    // its units failed (depth first), the bonus one higher per step.
    void SpreadRout(int column, int row, int side, int bonus, int& checked, int& failed, List<HexCoor>& hexes);
    bool CheckUncheckedUnits(int column, int row, int bonus, int& checked, int& failed);
    void RoutOneCounter(const Item* item, HexCoor start, List<HexCoor>& hexes, List<HexCoor>& passed);
};
