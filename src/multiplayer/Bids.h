#pragma once

#include "foundation/TextString.h"

class Control;

// Termination bids: a victory level 0 (Major Defeat) to 4 (Major Victory) of the
// point side, or -1 for none.
constexpr int kNoBid = -1;

// The point side and the victory level the battle stands at now.
struct VictoryStanding {
    int side = 0;
    int level = 2;
};
VictoryStanding CurrentVictoryLevel(const Control& engine);
// "Draw"; otherwise the side's name and the level's ("Union Minor Victory").
TextString LevelName(int side, int level);
// Ends the battle at the opponent's bid, seen from the point side `side`: the
// battle's result level (seen from side 0) is returned, the side that ends the
// turn moves in the Melee Phase of the last turn, so that the next phase ends
// the battle. The battle is cut to that turn as a whole (Units::EndWithTurn), so
// that it is written as a battle of that length and reads back.
int EndByBid(Control& engine, int side, int opponent_bid);
