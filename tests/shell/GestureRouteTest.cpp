/*
 * Checks RouteGesture, which turns one map gesture and the state around it into an action, an
 * optional refusal text, and flags that clear the pause and the message line. A table of cases,
 * each built with S, is run through RouteGesture, and both the action and the refusal text are
 * compared. A few single checks at the end cover the two clear flags, which the table does not
 * test.
 */
#include "shell/GestureRoute.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using G = MapGesture;
using A = GestureAction;

// One row of the table. The name labels a failure through SCOPED_TRACE, and refusal is null in
// every row whose action is not Refuse.
struct Case {
    const char* name;
    GestureState state;
    A action;
    const char* refusal;
};

// Builds a GestureState by aggregate initialisation, so the arguments must follow the struct's
// member order. Battery and pick default to false, and most rows rely on that.
GestureState S(G gesture, bool local, bool selected, bool move, int phase, bool melee, bool battery = false,
               bool pick = false)
{
    return {gesture, local, selected, move, phase, melee, battery, pick};
}

TEST(GestureRoute, EachGestureReachesItsActionOrItsRefusal)
{
    // Rows with local false expect Refuse for every gesture except Select, which shows the hex
    // either way. Several gestures appear twice with only the melee flag changed, which shows
    // which way that flag turns the route.
    const Case cases[] = {
        {"select shows the hex", S(G::Select, false, false, true, 0, false), A::ShowHex, nullptr},
        {"double click selects all", S(G::DoubleClick, true, true, true, 0, false), A::ToggleSelectAll, nullptr},
        {"double click under remote control", S(G::DoubleClick, false, true, true, 0, false), A::Refuse,
         kRemoteSelectRefusal},
        {"drop under remote control", S(G::Drop, false, true, true, 0, true), A::Refuse, kRemoteRefusal},
        // A drop with no unit selected only selects the drop hex, in any mode and phase.
        {"drop, nothing selected", S(G::Drop, true, false, true, 0, true), A::SetHex, nullptr},
        {"drop, nothing selected, fire mode, melee phase", S(G::Drop, true, false, false, 3, true), A::SetHex,
         nullptr},
        {"drop in fire mode", S(G::Drop, true, true, false, 0, true), A::FireAtDrop, nullptr},
        // In Move mode a drop whose two hexes pass the melee test composes a melee.
        {"drop onto a melee", S(G::Drop, true, true, true, 0, true), A::DropMelee, nullptr},
        {"drop moves", S(G::Drop, true, true, true, 0, false), A::DropMove, nullptr},
        {"poke under remote control", S(G::Poke, false, true, true, 0, false, true, true), A::Refuse,
         kRemoteRefusal},
        {"poke picks the order's hex", S(G::Poke, true, true, false, 3, true, true, true), A::PickOrderHex,
         nullptr},
        // With a battery chosen a right click fires it, even in Move mode.
        {"poke fires the battery", S(G::Poke, true, true, true, 0, true, true), A::FireBattery, nullptr},
        {"poke in fire mode", S(G::Poke, true, true, false, 3, true), A::FireAtDrop, nullptr},
        {"poke in the melee phase, nothing selected", S(G::Poke, true, false, true, 3, false), A::BeginMeleeAt,
         nullptr},
        {"poke in the melee phase onto a melee", S(G::Poke, true, true, true, 3, true), A::DropMelee, nullptr},
        {"poke in the melee phase failing the test", S(G::Poke, true, true, true, 3, false), A::Refuse,
         kNotMovementRefusal},
        {"poke onto a melee", S(G::Poke, true, true, true, 2, true), A::DropMelee, nullptr},
        {"poke moves", S(G::Poke, true, true, true, 2, false), A::DropMove, nullptr},
        {"alt poke under remote control", S(G::AltPoke, false, true, false, 0, false), A::Refuse, kRemoteRefusal},
        {"alt poke in fire mode", S(G::AltPoke, true, true, false, 0, true), A::AutoFire, nullptr},
        {"alt poke onto a melee", S(G::AltPoke, true, true, true, 3, true), A::DropMelee, nullptr},
        {"alt poke moves", S(G::AltPoke, true, true, true, 3, false), A::DropMove, nullptr},
    };
    // Every row is checked even after one fails, because EXPECT does not stop the loop.
    for (const Case& c : cases) {
        // The trace puts the row's name on any failure inside this iteration.
        SCOPED_TRACE(c.name);
        const GestureRoute route = RouteGesture(c.state);
        EXPECT_EQ(route.action, c.action);
        // Refusals are compared as text rather than as pointers, with null turned into an empty
        // string. A null on one side therefore matches only a null or empty text on the other.
        EXPECT_EQ(route.refusal == nullptr ? std::string() : route.refusal,
                  c.refusal == nullptr ? std::string() : c.refusal);
    }
    // The pause flag goes with a drop and a right click; the message line with a select and a right click.
    EXPECT_TRUE(RouteGesture(S(G::Drop, false, false, true, 0, false)).clears_pause);
    // Local is false, so this right click takes the refusing path, yet the pause flag is still
    // expected to be cleared.
    EXPECT_TRUE(RouteGesture(S(G::Poke, false, false, true, 0, false)).clears_pause);
    // The same refused right click also clears the message line.
    EXPECT_TRUE(RouteGesture(S(G::Poke, false, false, true, 0, false)).clears_message);
    // An alt right click leaves the pause flag alone, even with a local, selected, move-mode
    // state.
    EXPECT_FALSE(RouteGesture(S(G::AltPoke, true, true, true, 0, false)).clears_pause);
    // A plain select clears the message line as well.
    EXPECT_TRUE(RouteGesture(S(G::Select, true, false, true, 0, false)).clears_message);
}
} // namespace
