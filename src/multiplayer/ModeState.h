#pragma once

#include "model/Direction.h"

#include <cstdint>
#include <optional>

class Units;

// A player of a network session: the transport's id for it, 0 for none.
using PlayerId = uint32_t;
constexpr PlayerId kNoPlayer = 0;

// The special modes in which a battle is shared with other players or recorded.
enum ModemMode : int {
    kModeOff = 0,      // also while a recording is replayed
    kModeHost = 1,     // network host
    kModeCaller = 2,   // network caller
    kModeEmail = 3,    // play by e-mail
    kModeRecord = 4,   // record battle
    kModeHotSeat = 5,  // two-player hot-seat
};

// Who plays a side of a network game now. The host decides it and tells every
// machine (message E), which takes it where that message stands among the host's
// others: every machine changes hands at the same act.
enum class SideHand : uint8_t {
    // The side's players play it (before the first comes, nobody does).
    kPlayers = 0,
    // No player is left and the computer does not play it: the host ends its
    // phases by hand (its Next, its turn timer).
    kNobody = 1,
    // No player plays it and the battle hands it to the computer: the host's
    // computer plays it, on every machine.
    kHostComputer = 2,
};

// The state of the special modes that decides who may act and what the view
// follows. Kept apart from the window so that the message readers, the e-mail
// file and the tests answer the same questions without one.
struct ModeState {
    int mode = kModeOff;
    // The side played at this machine (0 Union, 1 Confederate).
    int local_side = 0;
    // Play by e-mail: the loaded battle is not this player's to play.
    bool turn_completed = false;
    // A recording or a turn log is being replayed.
    bool replaying = false;
    // A network session is open.
    bool session_open = false;
    // Network play: the local player is the first player of the local side.
    bool side_commander = true;
    // Network play: this player plays on the host's side.
    bool same_side_as_host = false;
    // The view follows the other side's actions.
    bool scroll_to_enemy = true;
    // The multi-player turn timer in minutes, 0 for none.
    int timer_minutes = 0;
    // The phase being ended was ended for a player who may not be there to
    // answer: by the turn timer, here or (message "p1") on the machine that ran
    // the countdown, or by the host for a side with no player left.
    bool timer_ends_phase = false;
    // Network play: who plays each side now (by absolute side), as the host last
    // said; the host's own decision on the host.
    SideHand hands[2] = {SideHand::kPlayers, SideHand::kPlayers};
    // Network play: the transport's id of the local player.
    uint32_t local_player = 0;
    // Network play: the transport's id of the session's current host.
    uint32_t host_player = 0;
    // Network caller: a copy of the battle has come from the host since this
    // machine joined. A host that waits for a key sends none before it.
    bool copy_from_host = false;
    // The battle on screen, 0 for none: a number drawn by the machine whose own
    // read began it (a battle file, a new scenario, a network save) and sent with
    // every copy of it. A peer's copy that carries it is the same battle (a
    // resync); any other number is another battle, even of the same scenario.
    uint64_t battle = 0;
    // The result level (0-4, seen from side 0) the players agreed on by an accepted
    // termination bid, -1 for none: the battle ends at it. Every copy of an ended
    // battle carries it.
    int agreed_level = -1;
};

// Where the battle stands: which battle (a peer's copy of the same battle is no new
// one), the turn, the side to move and the phase. A question put to the player
// belongs to the place it was asked at, a turn timer's countdown to the phase it
// counts.
struct PhasePlace {
    uint64_t battle = 0;
    int turn = 0;
    int side = 0;
    int phase = 0;
    bool operator==(const PhasePlace&) const = default;
};
PhasePlace PlaceOf(const ModeState& s, const Units& engine);
// The battle on the engine has ended: the level agreed on (-1 for none), which
// every copy of it carries; nothing while it has not.
std::optional<int> BattleEnd(const ModeState& s);

inline bool IsNetworkPlay(const ModeState& s)
{
    return s.mode == kModeHost || s.mode == kModeCaller;
}
// Network play: the message came from the session's current host (the sender is
// the transport's id, 0 for none).
inline bool FromHost(const ModeState& s, uint32_t sender)
{
    return sender != 0 && sender == s.host_player;
}
// The modes in which this machine holds the battle.
inline bool IsHostSide(const ModeState& s)
{
    return s.mode == kModeHost || s.mode == kModeEmail || s.mode == kModeRecord || s.mode == kModeHotSeat;
}
// Battles are read and written as plain battle files and the computer-control
// settings may change.
inline bool IsNormalMode(const ModeState& s)
{
    return s.mode == kModeOff || s.mode == kModeRecord;
}
// Battles are read and written in the play-by-e-mail form.
inline bool IsEmailGame(const ModeState& s)
{
    return s.mode == kModeEmail || s.mode == kModeHotSeat;
}
inline bool IsReplaying(const ModeState& s)
{
    return s.replaying;
}

// Who plays the side now (network play; kPlayers otherwise).
inline SideHand HandOf(const ModeState& s, int side)
{
    return IsNetworkPlay(s) && s.session_open && (side == 0 || side == 1) ? s.hands[side]
                                                                          : SideHand::kPlayers;
}
// The host's computer plays the side now, on every machine.
inline bool ComputerPlays(const ModeState& s, int side)
{
    return HandOf(s, side) == SideHand::kHostComputer;
}
// This machine hosts and its computer plays the side.
inline bool HostPlaysForComputer(const ModeState& s, int side)
{
    return s.mode == kModeHost && side != s.local_side && ComputerPlays(s, side);
}
// This machine hosts and ends the side's phases: its computer plays them, or,
// with no player left, its Next and its turn timer end them.
inline bool HostEndsPhasesOf(const ModeState& s, int side)
{
    return s.mode == kModeHost && side != s.local_side && HandOf(s, side) != SideHand::kPlayers;
}
// The host ends the side's phases by hand: nobody plays it, not even the computer.
inline bool HostEndsPhasesByHand(const ModeState& s, int side)
{
    return s.mode == kModeHost && side != s.local_side && HandOf(s, side) == SideHand::kNobody;
}

// Whether the player at this machine may act now, the engine's side to move given:
// its side is to move, and not while the host's computer plays it.
bool IsLocalControl(const ModeState& s, int side_to_move);
bool IsLocalControl(const ModeState& s, const Units& engine);
// Local control, and either no session or the local player commands the side.
bool IsCommander(const ModeState& s, const Units& engine);
// Whether the side that is not moving sees what happens at the hex.
bool IsVisibleToWatcher(const Units& engine, HexCoor hex);
// Whether the view follows an action of the other side at the hex.
bool ShouldScrollTo(const ModeState& s, const Units& engine, HexCoor hex);
// Play by e-mail: the computer conducts the defensive fire phase of a turn that
// is not the local player's.
bool IsEmailAutoFire(const ModeState& s, const Units& engine);
