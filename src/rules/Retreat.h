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
    // A retreat from one hex: the group, its side and the enemy, the nearest
    // enemy's distance (kRetreatRange when none is near), and whether the
    // stacking limits of the hexes it may enter count.
    struct RetreatFrom {
        int x = 0;
        int y = 0;
        const int* indices = nullptr;
        int count = 0;
        int side = 0;
        int enemy = 0;
        int d0 = 0;
        bool stacking = true;
    };
    RetreatFrom RetreatStart(int x, int y, const int* indices, int count, bool stacking) const;
    // Whether the group may leave (x1, y1) for (x2, y2) but for stacking, and
    // whether it fits there.
    bool OpensWay(int x1, int y1, int x2, int y2, const int* indices, int count, int side) const;
    bool Fits(int x1, int y1, int x2, int y2, const int* indices, int count, int side) const;
    bool Opens(const RetreatFrom& from, HexCoor n) const;
    int EnemyDistanceFrom(const RetreatFrom& from, HexCoor n) const;
    // The retreat hex's candidates, in the order of preference.
    DirectionSet TowardFormation(const RetreatFrom& from) const;
    void AwayFromEnemy(const RetreatFrom& from, DirectionSet& near, DirectionSet& other) const;
    void TowardRear(const RetreatFrom& from, DirectionSet& clear, DirectionSet& onGuns) const;
    // There is no retreat hex, but there would be one without the stacking limits.
    bool StackingBlocksRetreat(int x, int y, const int* indices, int count) const;
    // Sheds men while stacking blocks the retreat; the hex found, or none.
    HexCoor ShedUntilItFits(int x, int y, int* indices, int& count, RandomChooser& chooser, TextString& names,
                            int& menLost);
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
