#pragma once

#include "foundation/List.h"
#include "multiplayer/ModeState.h"

#include <cstdint>
#include <string>

class Item;
class OB;
class Units;

// One player of a network game.
struct MultiPlayer {
    static constexpr uint32_t kDone = 1;

    // The session's id of the player (0 before it is known).
    uint32_t id = 0;
    std::string name;
    // The organisations the player commands (items of the order of battle).
    List<Item*> organisations;
    // Bit 0: the player is done with the current phase.
    uint32_t flags = 0;

    bool Done() const { return (flags & kDone) != 0; }
};

// The players of each side of a network game; the first player of a side is its
// Commander. Plain operations: the session sends the messages and refreshes the
// window around them.
class PlayerLists
{
  public:
    // Where a player was found: its side (-1 for nowhere) and 0-based place.
    struct Place {
        int side = -1;
        int position = -1;
        bool Found() const { return side >= 0; }
    };

    const List<MultiPlayer>& Side(int side) const { return m_sides[side & 1]; }
    List<MultiPlayer>& Side(int side) { return m_sides[side & 1]; }
    int Count(int side) const { return m_sides[side & 1].Length(); }
    // The player at the 0-based place of the side's list, or null.
    const MultiPlayer* At(int side, int position) const;
    MultiPlayer* At(int side, int position);

    Place Find(uint32_t id) const;
    const MultiPlayer* Player(uint32_t id) const;
    MultiPlayer* Player(uint32_t id);

    // Empties both lists.
    void Clear();
    // Enters the player into the side's list (first removed from wherever it was).
    // The first player of an empty side gets the whole side (its top-level
    // organisations in `ob`, when given). Answers the new record.
    MultiPlayer& AddPlayer(const std::string& name, int side, uint32_t id, const OB* ob);
    // Removes the id from whichever list held it; where it was.
    Place RemovePlayer(uint32_t id);
    // Moves the player at the 1-based place of the side's list to its head; false
    // when there is no such player.
    bool Promote(int position, int side);
    // The side's Commander gets the whole side, the other players nothing.
    void ResetPlayerOrgs(int side, const OB& ob);
    // Marks the id done in the side's list; false when it is not there.
    bool MarkDone(uint32_t id, int side);
    // Clears the done flag of every player of the side.
    void ClearDone(int side);
    // The side's list is not empty and its first player is the id.
    bool IsSideCommander(int side, uint32_t id) const;
    // The side's last player has left it (or moved to the other side) and no
    // player has come to it since, as this machine saw it.
    bool EmptiedByDeparture(int side) const { return m_left[side & 1]; }
    // What a host decides for the side from these lists, with `computer` when the
    // battle hands the side to the computer (its mode is not Manual) and `now` who
    // plays it as the host last said: its players while it has any (or none has
    // come yet); else the host's computer when the battle hands it to the computer;
    // else nobody (the host ends its phases) once its last player left it here or
    // the host before said it had none.
    SideHand DecideHand(int side, bool computer, SideHand now) const;
    // Exchanges the two lists, each side's flags with them.
    void SwapPlayerLists();

    // The top-level organisations of the side.
    static void AssignWholeSide(const OB& ob, int side, List<Item*>& organisations);

  private:
    List<MultiPlayer> m_sides[2];
    bool m_left[2] = {false, false};
};
