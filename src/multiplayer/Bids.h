#pragma once

#include "foundation/TextString.h"

#include <iosfwd>
#include <optional>
#include <string>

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

// The line a battle's text may carry after the battle: "ended" and the agreed
// level (-1 for none) of a battle that had ended when it was written, so that it
// opens ended with the ending it had. The engine's reader stops before it, so a
// reader of the battle alone passes over it.
std::string EndLine(int agreed_level);
// The end line where the stream stands, with its level made a bid or none;
// nothing when the stream holds no end line there.
std::optional<int> ReadEndLine(std::istream& in);
