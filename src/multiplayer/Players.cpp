/*
 * Keeps the two sides' player lists for a network game; each side's first player is its Commander,
 * and an id is in at most one list. Lookups go by side and place or by id. AddPlayer and
 * RemovePlayer move ids between the lists and keep a per-side flag, set when a removal empties a
 * side and cleared when someone joins it; DecideHand reads that flag. Organisations come from
 * AssignWholeSide and go to the first player of an empty side on joining, or to the Commander on a
 * reset.
 */
#include "multiplayer/Players.h"

#include "model/Item.h"
#include "model/OB.h"

#include <utility>

const MultiPlayer* PlayerLists::At(int side, int position) const
{
    if (position < 0)
        return nullptr;
    // The list's GetAt counts from 1, so place 0 is node 1.
    auto* node = Side(side).GetAt(position + 1);
    return node ? &node->data : nullptr;
}

MultiPlayer* PlayerLists::At(int side, int position)
{
    return const_cast<MultiPlayer*>(std::as_const(*this).At(side, position));
}

PlayerLists::Place PlayerLists::Find(uint32_t id) const
{
    // Side 0 is searched first. A miss returns the default Place, whose side is -1.
    for (int side = 0; side < 2; ++side) {
        int position = 0;
        for (const MultiPlayer& player : m_sides[side]) {
            if (player.id == id)
                return {side, position};
            ++position;
        }
    }
    return {};
}

const MultiPlayer* PlayerLists::Player(uint32_t id) const
{
    const Place place = Find(id);
    return place.Found() ? At(place.side, place.position) : nullptr;
}

MultiPlayer* PlayerLists::Player(uint32_t id)
{
    return const_cast<MultiPlayer*>(std::as_const(*this).Player(id));
}

void PlayerLists::Clear()
{
    m_sides[0].Clear();
    m_sides[1].Clear();
    m_left[0] = m_left[1] = false;
}

MultiPlayer& PlayerLists::AddPlayer(const std::string& name, int side, uint32_t id, const OB* ob)
{
    // Removing first keeps ids unique. If that removal empties a side, the side is flagged as
    // left; the flag reset below undoes this when the player rejoins the same side.
    RemovePlayer(id);
    List<MultiPlayer>& list = Side(side);
    MultiPlayer record;
    record.id = id;
    record.name = name;
    // Only the first player of an empty side gets organisations, and only when ob is given; later
    // joiners start with none.
    if (list.IsEmpty() && ob)
        AssignWholeSide(*ob, side & 1, record.organisations);
    m_left[side & 1] = false;
    return list.Add(std::move(record))->data;
}

PlayerLists::Place PlayerLists::RemovePlayer(uint32_t id)
{
    const Place place = Find(id);
    if (place.Found()) {
        // Find's 0-based place is turned into GetAt's 1-based one.
        Side(place.side).Delete(Side(place.side).GetAt(place.position + 1));
        if (Side(place.side).IsEmpty())
            m_left[place.side] = true;
    }
    return place;
}

bool PlayerLists::Promote(int position, int side)
{
    List<MultiPlayer>& list = Side(side);
    // Here position is already 1-based. Position 1 is the head, and moving it just prepends it
    // again.
    if (position < 1 || position > list.Length())
        return false;
    auto* node = list.GetAt(position);
    MultiPlayer record = node->data;
    list.Delete(node);
    // The record is copied out before Delete frees its node, then prepended so that the player
    // becomes the Commander.
    list.Prepend(std::move(record));
    return true;
}

void PlayerLists::ResetPlayerOrgs(int side, const OB& ob)
{
    bool first = true;
    for (MultiPlayer& player : Side(side)) {
        player.organisations.Clear();
        if (first)
            AssignWholeSide(ob, side & 1, player.organisations);
        first = false;
    }
}

bool PlayerLists::MarkDone(uint32_t id, int side)
{
    for (MultiPlayer& player : Side(side))
        if (player.id == id) {
            player.flags |= MultiPlayer::kDone;
            return true;
        }
    return false;
}

void PlayerLists::ClearDone(int side)
{
    for (MultiPlayer& player : Side(side))
        player.flags &= ~MultiPlayer::kDone;
}

bool PlayerLists::IsSideCommander(int side, uint32_t id) const
{
    const MultiPlayer* first = At(side, 0);
    return first && first->id == id;
}

void PlayerLists::SwapPlayerLists()
{
    std::swap(m_sides[0], m_sides[1]);
    std::swap(m_left[0], m_left[1]);
}

void PlayerLists::AssignWholeSide(const OB& ob, int side, List<Item*>& organisations)
{
    // The list is cleared first, so it ends up holding only the side's organisations, in the order
    // ob gives them.
    organisations.Clear();
    for (Item* item : ob.Items())
        if (item->Side() == side && item->IsOrganization())
            organisations.Add(item);
}

SideHand PlayerLists::DecideHand(int side, bool computer, SideHand now) const
{
    if (Count(side) > 0)
        return SideHand::kPlayers;
    if (computer)
        return SideHand::kHostComputer;
    // This is reached with no players and no computer. After a departure, or when the host had
    // said the players were not playing, nobody plays the side. Otherwise it stays with its
    // players: for example, a side that no one has joined yet, with now equal to kPlayers.
    return m_left[side & 1] || now != SideHand::kPlayers ? SideHand::kNobody : SideHand::kPlayers;
}
