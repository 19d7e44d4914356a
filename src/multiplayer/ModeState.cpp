/*
 * Decides, from the mode state and the engine, who plays the side to move here, whether a hex
 * shows to the side watching, whether the view follows it, and when email defensive fire runs
 * automatically. Every function only reads its arguments, and several build on IsLocalControl.
 */
#include "multiplayer/ModeState.h"

#include "model/Misc.h"
#include "model/Units.h"

namespace
{
// The computer-control mode of a side that the computer plays entirely.
constexpr int kFullComputerControl = 2;
} // namespace

PhasePlace PlaceOf(const ModeState& s, const Units& engine)
{
    return {s.battle, engine.Turn(), engine.SideToMove(), engine.CurrentPhase()};
}

std::optional<int> BattleEnd(const ModeState& s)
{
    return _game_over ? std::optional<int>(s.agreed_level) : std::nullopt;
}

bool IsLocalControl(const ModeState& s, int side_to_move)
{
    // During a replay no side is played from this machine, whatever the mode.
    if (s.replaying)
        return false;
    switch (s.mode) {
    case kModeHost:
    case kModeCaller:
        return s.local_side == side_to_move && !ComputerPlays(s, side_to_move);
    case kModeHotSeat:
        return s.local_side == side_to_move;
    case kModeEmail:
        return s.local_side == side_to_move && !s.turn_completed;
    // Any other mode, mode off included, plays every side here.
    default:
        return true;
    }
}

bool IsLocalControl(const ModeState& s, const Units& engine)
{
    return IsLocalControl(s, engine.SideToMove());
}

bool IsCommander(const ModeState& s, const Units& engine)
{
    return IsLocalControl(s, engine) && (!s.session_open || s.side_commander);
}

bool IsVisibleToWatcher(const Units& engine, HexCoor hex)
{
    const int mover = engine.SideToMove();
    // Without fog of war for the mover, every hex shows.
    if (!engine.IsFOW(mover))
        return true;
    const int watcher = OtherSide(mover);
    // The watcher sees a hex it tops with its own unit, or one it holds any nonzero spotted value
    // for.
    return engine.TopUnitSide(hex.column, hex.row) == watcher || engine.Spotted(watcher, hex.column, hex.row) != 0;
}

bool ShouldScrollTo(const ModeState& s, const Units& engine, HexCoor hex)
{
    if (!s.scroll_to_enemy || !IsVisibleToWatcher(engine, hex))
        return false;
    // A live move by the local side is never scrolled to; in a replay even the local side's moves
    // are.
    return !(engine.SideToMove() == s.local_side && !s.replaying);
}

bool IsEmailAutoFire(const ModeState& s, const Units& engine)
{
    if (s.mode != kModeEmail || engine.CurrentPhase() != DefensiveFirePhase || IsLocalControl(s, engine) ||
        s.replaying)
        return false;
    // Runs when the rule is on, or when the computer plays the side to move entirely.
    return engine.HasRule(kRuleAutomatedDefensiveFire) || engine.AIMode(engine.SideToMove()) == kFullComputerControl;
}
