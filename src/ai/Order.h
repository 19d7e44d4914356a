#pragma once

#include "model/BoundingBox.h"
#include "model/Counter.h"
#include "model/Direction.h"
#include "model/Units.h"

#include <cstdint>
#include <iosfwd>

class Item;
class Map;
class OB;

// Bits of Order::flags.
enum OrderFlag : uint32_t {
    // The organisation's effective strength has fallen below 0.66 of its strength.
    kOrderWornDown = 0x1,
    // The organisation moves as a road column; cleared whenever the worn-down
    // bit is recomputed.
    kOrderRoadColumn = 0x2,
};

// What the computer opponent wants of one organisation (or single item): the
// type of the order (OrderType of the Units layer), where to go, the hexes where
// its units stand, who leads it and the sweep direction of its area toward the
// objective. A value type: the leader is a copy of its counter, and only the
// organisation points into the order of battle. An order without an organisation
// (the default order, or one read as "0") matches no unit and no record.
class Order
{
  public:
    // No organisation, "No Order", objective and leader hex (-1, -1), an empty
    // area, an empty leader counter and all numbers 0.
    Order() = default;
    // Computes the direction from the area and the objective; priority and goal
    // code start at 0.
    Order(Item* organization, int32_t type, HexCoor objective, const BoundingBox& area, const Counter& leader,
          HexCoor leader_hex, uint32_t flags);

    bool IsAttack() const { return type == kOrderAttack || type == kOrderAttackExtreme; }
    bool IsDefend() const { return type == kOrderDefendExtreme || type == kOrderDefend; }

    // Stores the five values and recomputes the direction.
    void Set(int32_t new_type, int32_t column, int32_t row, int32_t new_goal, uint32_t new_priority);
    void SetLeader(const Counter& counter, int32_t column, int32_t row);
    // The middle of the area by integer division; (-1, -1) for an empty area.
    HexCoor AreaCentre() const;
    // Takes the unit when the order's organisation is the counter's command
    // organisation or its own item: the area grows by the hex, and a commanding
    // leader becomes the order's leader there. Whether the unit was taken.
    bool AddUnit(const Counter& counter, int32_t column, int32_t row);
    // Sets direction from the area centre and the objective.
    void UpdateDirection();

    // One line: item path ("0" without an organisation), type, objective hex,
    // area, leader counter (with its second flag word), direction, leader hex
    // and flags, ended by a line feed. Priority and goal code are not saved.
    bool Write(std::ostream& out, const OB& ob) const;
    // Reads the form Write writes; the counter carries its second flag word when
    // `with_flags2`. A path the order of battle does not know gives an order
    // without organisation, as "0" does, and leaves the read-error flag as it
    // was. A stream error, a type outside 0..4, a direction outside 0..7, an
    // objective or leader hex that is neither (-1, -1) nor on the map, or an
    // area that is neither empty nor on the map sets the flag and gives false
    // with the order unchanged. A read order has priority and goal code 0.
    bool Read(std::istream& in, const OB& ob, bool with_flags2, const Map& map);

    Item* organization = nullptr;
    int32_t type = kOrderNone;
    HexCoor objective;
    BoundingBox area;
    Counter leader;
    HexCoor leader_hex;
    // 0-3 mainly vertical, 4-7 mainly horizontal: the sweep of the area.
    int32_t direction = 0;
    uint32_t flags = 0;
    // The sorting key of the side's list; 0 sorts last.
    uint32_t priority = 0;
    // What the planner meant by the order; kept when the player changes it.
    int32_t goal = 0;
};

// The sweep direction from an area centre toward an objective: 0 to 3 when the
// objective lies mainly above or below, 4 to 7 when mainly left or right; a tie
// counts as horizontal.
int32_t OrderDirection(HexCoor centre, HexCoor objective);
