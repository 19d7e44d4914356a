#pragma once

// What the main window makes of the five mouse gestures on the map: one decision
// from a small state to the action of a layer, or to a refusal. Plain C++, no Qt.

enum class MapGesture { Select, DoubleClick, Poke, AltPoke, Drop };

enum class GestureAction {
    ShowHex,         // the current hex shown in the panel and the status bar
    ToggleSelectAll, // the panel selects all units of its hex, or none
    SetHex,          // the target hex becomes current
    FireAtDrop,      // the selected units fire at the target
    AutoFire,        // the selected units fire at the target automatically
    DropMelee,       // a melee composed from the current hex to the target
    BeginMeleeAt,    // a melee begun at the target
    DropMove,        // the selected units move to the target
    FireBattery,     // the battery chosen in the guns dialog fires at the target
    PickOrderHex,    // the waiting order takes the target as its hex
    Refuse,          // nothing but the refusal text
};

// The state a gesture is decided on.
struct GestureState {
    MapGesture gesture = MapGesture::Select;
    bool local_control = true;
    bool units_selected = false;
    bool move_mode = true; // with Ctrl held already inverted
    int phase = 0;
    bool melee_test = false; // the melee test for the current hex and the target
    bool battery_selected = false;
    bool order_pick = false; // the order dialog waits for a hex from the map
};

struct GestureRoute {
    GestureAction action = GestureAction::Refuse;
    const char* refusal = nullptr;
    bool clears_message = false; // the message line is cleared first
    bool clears_pause = false;   // the pause flag is cleared first
};

constexpr int kMeleePhase = 3;
constexpr const char* kRemoteRefusal = "Invalid command while under Remote Control";
constexpr const char* kRemoteSelectRefusal = "Cannot select units while under Remote Control";
constexpr const char* kNotMovementRefusal = "Cannot move units unless in Movement Phase";

GestureRoute RouteGesture(const GestureState& state);
