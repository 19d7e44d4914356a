/*
 * Turns one map gesture and the state around it into either an action or a refusal text, with no
 * state of its own. RouteGesture switches on the gesture and hands Drop, Poke and AltPoke to
 * helpers that each test remote control first and then narrow down through the order, battery,
 * mode and selection flags. Those three share MeleeOrMove as their last choice. The switch then
 * sets the message and pause flags on whatever route the helper returned, refusals included.
 */
#include "shell/GestureRoute.h"

namespace
{
// The refusal stays null, so a caller can tell an action from a refusal by the text alone.
GestureRoute Act(GestureAction action)
{
    GestureRoute route;
    route.action = action;
    return route;
}

// The action keeps its default, Refuse.
GestureRoute Refuse(const char* text)
{
    GestureRoute route;
    route.refusal = text;
    return route;
}

// A melee when the two hexes pass the melee test, else the move.
GestureRoute MeleeOrMove(const GestureState& s)
{
    return Act(s.melee_test ? GestureAction::DropMelee : GestureAction::DropMove);
}

GestureRoute Drop(const GestureState& s)
{
    if (!s.local_control)
        return Refuse(kRemoteRefusal);
    if (!s.units_selected)
        return Act(GestureAction::SetHex);
    if (!s.move_mode)
        return Act(GestureAction::FireAtDrop);
    return MeleeOrMove(s);
}

// Order of tests: a waiting order pick wins over a chosen battery, and both win over the mode.
GestureRoute Poke(const GestureState& s)
{
    if (!s.local_control)
        return Refuse(kRemoteRefusal);
    if (s.order_pick)
        return Act(GestureAction::PickOrderHex);
    if (s.battery_selected)
        return Act(GestureAction::FireBattery);
    if (!s.move_mode)
        return Act(GestureAction::FireAtDrop);
    if (s.phase == kMeleePhase) {
        if (!s.units_selected)
            return Act(GestureAction::BeginMeleeAt);
        if (s.melee_test)
            return Act(GestureAction::DropMelee);
        // In the melee phase, a poke with units selected is refused when the two hexes fail the
        // melee test.
        return Refuse(kNotMovementRefusal);
    }
    return MeleeOrMove(s);
}

GestureRoute AltPoke(const GestureState& s)
{
    if (!s.local_control)
        return Refuse(kRemoteRefusal);
    if (!s.move_mode)
        return Act(GestureAction::AutoFire);
    return MeleeOrMove(s);
}
} // namespace

GestureRoute RouteGesture(const GestureState& s)
{
    GestureRoute route;
    switch (s.gesture) {
    case MapGesture::Select:
        route = Act(GestureAction::ShowHex);
        route.clears_message = true;
        return route;
    case MapGesture::DoubleClick:
        // Neither flag is set here.
        return s.local_control ? Act(GestureAction::ToggleSelectAll) : Refuse(kRemoteSelectRefusal);
    case MapGesture::Drop:
        route = Drop(s);
        route.clears_pause = true;
        return route;
    case MapGesture::Poke:
        route = Poke(s);
        route.clears_message = true;
        route.clears_pause = true;
        return route;
    case MapGesture::AltPoke:
        return AltPoke(s);
    }
    // Only a value outside the enum reaches this line; it gets the default route, Refuse with a
    // null text.
    return route;
}
