#pragma once

#include "foundation/Random.h"
#include "rules/Move.h"

// Moving a beaten or routed group out of its hex: the choice of the retreat hex,
// the guns that cannot leave, units that cannot get out of an enemy zone of
// control, and with "Partial Retreats" the men shed until the rest fits.
//
// A group is a hex with 1-based indices into its stack and a count; removing a
// counter updates both (later indices shift down by one).
class Retreat : public Move
{
  public:
    Retreat();
    ~Retreat() override;

    // Retreats the group up to `steps` hexes; `hex` ends at the group's last hex.
    TextString RetreatUnits(HexCoor& hex, int* indices, int& count, int steps);
    // The next retreat hex of the group; (-1, -1) when there is none.
    HexCoor RetreatHex(int x, int y, const int* indices, int count, bool byFormation);
    // The best-scored neighbour among the directions, ties broken at random.
    HexCoor ChooseRetreatHex(int x, int y, int side, DirectionSet directions);
    // The mean place of the hexes near (x, y) that hold the formation.
    HexCoor FormationCentre(int x, int y, int range, const Item* organization, int mode) const;
    bool IsRetreatHex(int x1, int y1, int x2, int y2, const int* indices, int count, int side) const;

  private:
    const Item* HexFormation(int x, int y, int mode) const;
    int32_t NeighbourScore(int x, int y, int side) const;
    // Removes the i-th member from the group.
    static void Leave(int* indices, int& count, int i);
    // Eliminates the i-th member: its name is listed, a gun in working order
    // takes its side's ammunition share with it, and a leader is captured.
    void EliminateMember(int x, int y, int* indices, int& count, int i, TextString& names);
    bool ShedOneMan(int x, int y, int* indices, int& count, RandomChooser& chooser, TextString& names,
                    bool& eliminated);
};
