#pragma once

#include "model/Undo.h"

// The first rule layer: zones of control, skirmisher screens, and what each side
// knows of the enemy hexes its units come next to. A side's spotted grid holds,
// per enemy-held hex, 0 unseen, 1 spotted or 2 detected (known to be there but
// not identified).
//
// Side arguments of -1 (and -2) mean the side to move.
class Unknown : public Undo
{
  public:
    Unknown();
    ~Unknown() override;

    // Whether fog of war hides the enemy of `side` from it; the computer
    // opponent's layer answers this.
    virtual bool IsEnemyFOW(int side) const;

    // Zones of control. A unit in good order (not routed, spiked or uncrewed, not
    // a limbered gun, at least 10 men) controls the hexes across its three front
    // hexsides.
    bool ExertsZoc(const Counter& counter, Direction toward) const;
    bool InEnemyZoc(int x, int y, int side) const;
    // The zone as the side knows it: only enemy hexes it sees occupied or has
    // detected count.
    bool InKnownEnemyZoc(int x, int y, int side) const;

    // Skirmisher screens reach one hex ahead of the screening counter and one
    // more across its front, never into Water or over an obstacle.
    bool IsScreening(const Counter& counter) const;
    bool EnemyInFront(const Counter& counter, int x, int y) const;
    bool ScreenStep(int x, int y, HexCoor& out, Direction d) const;
    bool CounterScreensHex(int tx, int ty, const Counter& counter, int x, int y) const;
    bool ScreensHex(int tx, int ty, int x, int y, int side) const;
    bool InSkirmisherScreen(int x, int y, int side) const;

    // Marking what the side's units at (x, y) come to know.
    void MarkHex(int x, int y, int side);
    void MarkAdjacentEnemies(int x, int y, int side);
    void MarkScreenedEnemies(int x, int y, int side);
    void RevealFrom(int x, int y, int side);

  protected:
    int SideOrToMove(int side) const { return side < 0 ? SideToMove() : side; }
    // The hexes within two of (x, y): the square of radius 2 cut to the map,
    // column by column, keeping hexes at distance below 3.
    template <class Visit> void WithinTwo(int x, int y, Visit visit) const;

  private:
    bool InZoc(int x, int y, int side, bool knownOnly) const;
};
