#pragma once

#include "foundation/List.h"
#include "foundation/TextString.h"
#include "model/Direction.h"
#include "rules/MinPath.h"

#include <vector>

class Item;

// Moving a road column one unit at a time: a column move starts with the units
// of one hex stepping into an adjacent hex, and every further step moves the
// next unit of the column into the hex that the unit ahead of it has just left,
// until no unit follows. Every move goes through MoveUnits, so a step answers
// its refusal text or the empty text. The layer saves nothing.
class Column : public MinPath
{
  public:
    Column();
    ~Column() override;

    // Starts a column from (x1, y1) into the adjacent (x2, y2) and makes the first
    // step. Without a selection (count 0) the leaders on top of the hex and its
    // first unit move, and the column has no organisation; with one, the column
    // belongs to the widest command organisation in the hex, and the selection
    // moves (cut after its first unit when the two hexes are joined by road or
    // bridge). The movement text: empty when the step was made, else the
    // refusal; `report` receives what the move captured.
    TextString StartColumn(int x1, int y1, int x2, int y2, const int* positions, int count, TextString& report);
    // The next step: `left` is the hex whose units moved and `entered` the hex
    // they moved into. `left` is (-1, -1) when nothing moved: then an empty text
    // means the column has finished.
    TextString ColumnStep(HexCoor& left, HexCoor& entered, TextString& report);

    // The column's state, for the menus and the tests.
    const Item* ColumnOrganization() const { return _columnOrganization; }
    HexCoor ColumnHex() const { return _current; }
    HexCoor ColumnNextHex() const { return _next; }

    // A bridge that bears anything, or a trail, road, rail or pike of the first
    // hex running toward the second, joins the two hexes.
    bool RoadConnected(HexCoor from, HexCoor to) const;

  private:
    // The units of the hex that the step moves.
    using Selection = std::vector<int>;

    // The organisation whose units make up the column; any organisation counts
    // when there is none.
    static bool InOrganization(const Counter& counter, const Item* organization);
    // Whether the hex still holds a unit in column of the organisation.
    bool HoldsColumnUnit(HexCoor hex, const Item* organization) const;
    // The widest command organisation of the hex's counters, wagons and gunboats
    // left out.
    Item* WidestOrganization(HexCoor hex) const;
    // Every counter of the hex, from the top.
    Selection WholeStack(HexCoor hex) const;
    // The selection ended after its first counter that is not a leader.
    Selection CutAfterFirstUnit(HexCoor hex, Selection selection) const;
    bool InTrail(HexCoor hex) const;
    // The neighbours of the current hex a follower may come from, from Up
    // clockwise: on the map, not the hex ahead and not in the trail.
    std::vector<HexCoor> FollowerHexes() const;
    // The cheapest hex holding a unit in column of the organisation, a road-
    // connected hex preferred; its units in column of the organisation with the
    // leaders above the first of them. False when there is none.
    bool FindOrganizationFollower(HexCoor& follower, Selection& selection) const;
    // The neighbour whose top counter is in column; two road-connected ones are
    // ambiguous (false with `ambiguous` set).
    bool FindAnyFollower(HexCoor& follower, Selection& selection, bool& ambiguous) const;
    TextString MoveSelection(HexCoor from, HexCoor to, Selection selection, TextString& report);

    // The organisation the column was formed of; null when it was formed of
    // neighbouring units.
    Item* _columnOrganization = nullptr;
    // The organisation whose units the last step picked.
    Item* _stepOrganization = nullptr;
    // The hex whose units move on the next step, and the hex they move into.
    HexCoor _current;
    HexCoor _next;
    // The hexes the column has entered: no unit standing there is taken again.
    List<HexCoor> _trail;
};
