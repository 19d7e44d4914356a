#pragma once

#include "AIBoard.h"

#include <sstream>
#include <string>
#include <vector>

// " (c,r)" for each hex of the list.
inline std::string HexText(const List<HexCoor>& hexes)
{
    std::ostringstream out;
    for (const HexCoor& h : hexes)
        out << " (" << h.column << "," << h.row << ")";
    return out.str();
}

// The steps of the side to move until "" (at most `cap`): each report in
// brackets with the hexes it changed, then the reaction fire the movers
// resolved and the fire a step left pending, which is resolved here as the
// opponent's menu would; the mine hex is reset after each step as the menu does.
inline std::vector<std::string> PlaySteps(AIMove& e, int cap = 200)
{
    std::vector<std::string> steps;
    for (int i = 0; i < cap; ++i) {
        TextString text;
        List<HexCoor> hexes;
        e.MoveStep(text, hexes);
        if (std::string(text.Text()).empty())
            break;
        std::string step = std::string("[") + text.Text() + "]" + HexText(hexes);
        for (const TextString& fire : e.TakeFireReports())
            step += std::string("\n  fire: ") + fire.Text();
        if (e.IsPending()) {
            TextString ammo;
            step += std::string("\n  pending fire: ") + e.ResolveTripFire(ammo).Text();
        }
        Units::_mine_hex = HexCoor();
        steps.push_back(step);
    }
    return steps;
}
