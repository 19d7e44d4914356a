#pragma once

#include "model/Direction.h"
#include "multiplayer/ModeState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Counter;
class Item;
class OB;
class PlayerLists;
class Units;
template <class T> class List;

// Who commands what in network play. A side's Commander hands organisations to
// the players of the side; a player commands a unit when, of all the players of
// the unit's side, it holds the deepest organisation above the unit's commanding
// organisation (the later player on a tie). One rule serves the local player's
// orders and the check of every received message, which asks it with the
// sender's id as the transport gave it.

// Of the organisations, the most specific one that contains the item (the later
// one among equals); null when none does.
const Item* DeepestOrg(const List<Item*>& organisations, const Item* item);

// The id of the player of the item's side who commands the item; none when no
// player's organisations contain it.
std::optional<uint32_t> FindCommander(const PlayerLists& players, const Item* item);

// Whether the player with the id commands the counter: it commands the counter's
// commanding organisation.
bool Commands(const PlayerLists& players, uint32_t id, const Counter& counter);
// Whether the player commands at least one counter of the hex.
bool CommandsAnyIn(const PlayerLists& players, uint32_t id, const Units& engine, HexCoor hex);

// The organisations of every player as item paths, by side and place in the list,
// so that assignments outlive an order of battle read anew (message s).
using OrgPaths = std::array<std::vector<std::vector<std::string>>, 2>;
OrgPaths SaveOrgPaths(const PlayerLists& players, const OB& ob);
// Gives every player the organisations its paths name in the new order of battle;
// a path that names no organisation of the player's side drops out.
void ResolveOrgPaths(PlayerLists& players, const OB& ob, const OrgPaths& paths);

// The local player's rights: everything without a network session.
class CommandRights
{
  public:
    CommandRights(const ModeState& state, const PlayerLists& players, const Units& engine)
        : m_state(state), m_players(players), m_engine(engine)
    {
    }

    bool CommandsCounter(const Counter& counter) const;
    // At least one counter of the hex; an empty hex only without a session.
    bool CommandsHex(HexCoor hex) const;
    // The 1-based stack positions of the hex: each counter of the top counter's side
    // must be commanded; a counter of the other side needs a commanded counter in the
    // hex. True for a count below 1; false for a position outside the stack.
    bool CommandsUnits(const int* units, int count, HexCoor hex) const;

  private:
    const ModeState& m_state;
    const PlayerLists& m_players;
    const Units& m_engine;
};
