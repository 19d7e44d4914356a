/*
 * Works out which player commands a unit in network play by checking each player's assigned
 * organisations against the unit's place in the order of battle. DeepestOrg picks, for one player,
 * the assigned organisation nearest the item. FindCommander compares those picks across the side.
 * Commands, CommandsAnyIn and the CommandRights methods build on it for counters, hexes and stack
 * positions. SaveOrgPaths and ResolveOrgPaths match players by side and list position, so the
 * player lists must keep their order between the two calls.
 */
#include "multiplayer/CommandRights.h"

#include "model/Counter.h"
#include "foundation/ReadError.h"
#include "model/Item.h"
#include "model/OB.h"
#include "model/Units.h"
#include "multiplayer/Players.h"

const Item* DeepestOrg(const List<Item*>& organisations, const Item* item)
{
    const Item* deepest = nullptr;
    // Null entries are skipped. A containing organisation replaces the pick only when the pick
    // contains it, so the pick moves down the chain toward the item.
    for (const Item* organisation : organisations)
        if (organisation != nullptr && organisation->Contains(item) &&
            (deepest == nullptr || deepest->Contains(organisation)))
            deepest = organisation;
    return deepest;
}

std::optional<uint32_t> FindCommander(const PlayerLists& players, const Item* item)
{
    // Only sides 0 and 1 have player lists; any other side has no commander.
    if (item == nullptr || (item->Side() != 0 && item->Side() != 1))
        return std::nullopt;
    // A unit under no organisation (a top-level supply wagon) is the side's own:
    // its Commander, who holds the whole side, commands it.
    if (!item->IsOrganization() && item->Parent() == nullptr) {
        // Position 0 of the side's list stands for the Commander; an empty list gives none.
        const MultiPlayer* commander = players.At(item->Side(), 0);
        return commander ? std::optional<uint32_t>(commander->id) : std::nullopt;
    }
    const Item* candidate = nullptr;
    std::optional<uint32_t> commander;
    for (const MultiPlayer& player : players.Side(item->Side())) {
        const Item* deepest = DeepestOrg(player.organisations, item);
        // A player takes over only when its pick lies inside the current candidate, so the player
        // holding the most specific organisation wins.
        if (deepest != nullptr && (candidate == nullptr || candidate->Contains(deepest))) {
            candidate = deepest;
            commander = player.id;
        }
    }
    return commander;
}

bool Commands(const PlayerLists& players, uint32_t id, const Counter& counter)
{
    const Item* organisation = counter.CommandOrganization();
    // An empty optional never equals an id, so a counter nobody commands is commanded by no one.
    return organisation != nullptr && FindCommander(players, organisation) == id;
}

bool CommandsAnyIn(const PlayerLists& players, uint32_t id, const Units& engine, HexCoor hex)
{
    if (!engine.OnMap(hex.column, hex.row))
        return false;
    for (const Counter& counter : engine.Stack(hex.column, hex.row))
        if (Commands(players, id, counter))
            return true;
    return false;
}

OrgPaths SaveOrgPaths(const PlayerLists& players, const OB& ob)
{
    OrgPaths paths;
    for (int side = 0; side < 2; ++side)
        for (const MultiPlayer& player : players.Side(side)) {
            // Each player gets an entry even with no organisations, so the positions stay aligned
            // with the player lists that ResolveOrgPaths walks.
            std::vector<std::string>& held = paths[side].emplace_back();
            for (const Item* organisation : player.organisations)
                held.emplace_back(ob.ItemPath(organisation).Text());
        }
    return paths;
}

void ResolveOrgPaths(PlayerLists& players, const OB& ob, const OrgPaths& paths)
{
    for (int side = 0; side < 2; ++side) {
        size_t place = 0;
        for (MultiPlayer& player : players.Side(side)) {
            player.organisations.Clear();
            if (place < paths[side].size())
                for (const std::string& path : paths[side][place]) {
                    Item* organisation = ob.FindItem(path.c_str());
                    // Any read error left by the lookup is cleared, so a path the new order of
                    // battle lacks does not linger as an error.
                    ClearReadError();
                    if (organisation != nullptr && organisation->IsOrganization() && organisation->Side() == side)
                        player.organisations.Add(organisation);
                }
            // Players beyond the saved entries keep an empty list, because the index advances for
            // every player.
            ++place;
        }
    }
}

bool CommandRights::CommandsCounter(const Counter& counter) const
{
    return !m_state.session_open || Commands(m_players, m_state.local_player, counter);
}

bool CommandRights::CommandsHex(HexCoor hex) const
{
    return !m_state.session_open || CommandsAnyIn(m_players, m_state.local_player, m_engine, hex);
}

bool CommandRights::CommandsUnits(const int* units, int count, HexCoor hex) const
{
    // An empty selection asks for nothing, so it passes even before the stack is looked at.
    if (!m_state.session_open || count < 1)
        return true;
    if (units == nullptr || !m_engine.OnMap(hex.column, hex.row))
        return false;
    const List<Counter>& stack = m_engine.Stack(hex.column, hex.row);
    const int top_side = m_engine.TopUnitSide(hex.column, hex.row);
    const bool hex_commanded = CommandsHex(hex);
    for (int i = 0; i < count; ++i) {
        // Positions are 1-based; 0 or a negative position yields no node and refuses the whole
        // order.
        const ListNode<Counter>* node = units[i] >= 1 ? stack.GetAt(units[i]) : nullptr;
        if (node == nullptr)
            return false;
        const Counter& counter = node->data;
        // A counter of the side on top needs its own commander. For a counter of another side, or
        // one without an item, commanding any counter of the hex is enough.
        const bool commanded =
            counter.item != nullptr && counter.item->Side() == top_side ? CommandsCounter(counter) : hex_commanded;
        if (!commanded)
            return false;
    }
    return true;
}
