#pragma once

// What the move commands ask of guns, shared by the two sources of the move layer:
// whether a counter is a gun unit, and the words of a gun refusal.

#include "foundation/TextString.h"
#include "model/Counter.h"

// A combat unit of guns or horse-drawn guns; gunboats are not counted.
inline bool IsGunUnit(const Counter& counter)
{
    return CounterType(counter) == kUnitItem && counter.item->IsGun();
}

// The gun refusals name the arm; two of them between their words.
inline constexpr const char* kGunArmName = "Artillery";

inline TextString GunText(const char* state, const char* rest)
{
    return TextString(state) + " " + kGunArmName + " " + rest;
}
