#pragma once

#include "model/BoundingBox.h"
#include "model/Direction.h"

class Item;

// The area an organisation covers, and the hex most recently added to it.
struct BoundingHex {
    BoundingBox box;
    Item* organization = nullptr; // not owned; it lives in the order of battle
    HexCoor last;

    BoundingHex() = default;
    explicit BoundingHex(Item* org) : organization(org) {}

    void Add(int c, int r)
    {
        box.Add(c, r);
        last = HexCoor(c, r);
    }
};
