/*
 * Judges whether a network message from a sender may be applied, answering an empty string to
 * accept it or the reason for refusing it. The checks read the engine's side to move and phase,
 * the player lists and the session state. ActsForSide lets most checks pass for the host when the
 * computer plays the side, and for a side's Commander when that side's mode is not Manual. Other
 * senders are held to the counters that Commands accepts for them. Hex changes are compared with
 * the hex as the engine would write it now, parsed back through the same text form.
 */
#include "multiplayer/ReceiptRights.h"

#include "ai/Control.h"
#include "model/Counter.h"
#include "model/Item.h"
#include "multiplayer/CommandRights.h"
#include "multiplayer/Players.h"

#include <sstream>

namespace
{
// What the hex text carries of a counter, its drawing slot aside: a rearranged
// stack is no change of command.
bool SameCounter(const Counter& a, const Counter& b)
{
    // The item is not compared here; callers first pair counters by item with FindByItem.
    return a.facing == b.facing && a.strength == b.strength && a.fatigue == b.fatigue && a.movement == b.movement &&
           a.flags == b.flags && a.flags2 == b.flags2;
}

const Counter* FindByItem(const List<Counter>& stack, const Item* item)
{
    for (const Counter& counter : stack)
        if (counter.item == item)
            return &counter;
    return nullptr;
}
} // namespace

bool ReceiptRights::ActsForSide(uint32_t sender) const
{
    const int mover = m_engine.SideToMove();
    // A sender acts for the side to move in two cases: it is the host and the session state has
    // the computer playing that side, or it is that side's Commander while the engine's AI mode
    // for the side is not Manual.
    if (FromHost(sender) && ComputerPlays(m_state, mover))
        return true;
    return m_players.IsSideCommander(mover, sender) && m_engine.AIMode(mover) != Control::kManual;
}

std::string ReceiptRights::CheckKind(char kind, uint32_t sender) const
{
    switch (kind) {
    case 'C':
    case 'i':
    case 'r':
    case 'w':
    case 'n':
        // These kinds pass only for the host or the Commander of the side to move; other kinds are
        // not restricted here.
        if (!FromHost(sender) && !m_players.IsSideCommander(m_engine.SideToMove(), sender))
            return "neither the host nor the Commander of the side to move";
        return {};
    case 'e':
        // A join is a player's first word: a player in the lists changes sides only
        // by the host's Switch, which asks and tells everyone.
        if (m_players.Find(sender).Found())
            return "the sender is already a player of the game";
        return {};
    default:
        return {};
    }
}

std::string ReceiptRights::CheckHex(uint32_t sender, HexCoor hex, const Units::HexText& text) const
{
    if (ActsForSide(sender))
        return {};
    const PlayerLists::Place place = m_players.Find(sender);
    if (!place.Found())
        return "not a player of the session";
    Units::HexText before;
    if (!HexNow(hex, before))
        return "the hex cannot be compared";

    bool commanded_here = false;
    // The cast gives both list pointers the same const type, so the braced list can be deduced.
    // commanded_here is true when the sender commands any counter, before or after the change.
    for (const List<Counter>* counters : {static_cast<const List<Counter>*>(&before.counters), &text.counters})
        for (const Counter& counter : *counters)
            commanded_here = commanded_here || Commands(m_players, sender, counter);

    // A counter of the sender's side must be its own; one of the other side may
    // change only beside the sender's own (a capture, an overrun).
    const auto may_change = [&](const Counter& counter) {
        // A counter with no item, or one of the other side, falls through to the commanded_here
        // test.
        if (counter.item != nullptr && counter.item->Side() == place.side)
            return Commands(m_players, sender, counter);
        return commanded_here;
    };
    for (const Counter& old : before.counters) {
        const Counter* now = FindByItem(text.counters, old.item);
        // Example: the sender's unit overruns an enemy counter, which vanishes from the text. The
        // enemy counter passes because commanded_here is true through the sender's unit. An own
        // counter that vanishes or changes must be one the sender commands.
        if ((now == nullptr || !SameCounter(old, *now)) && !may_change(old))
            return "changes a unit the sender does not command";
    }
    for (const Counter& now : text.counters)
        if (FindByItem(before.counters, now.item) == nullptr && !may_change(now))
            return "adds a unit the sender does not command";

    // Hex fields other than the counters may change only where the sender commands a unit, before
    // or after the change.
    const bool hex_changed = text.holder != before.holder || text.cost != before.cost ||
                             text.bodies[0] != before.bodies[0] || text.bodies[1] != before.bodies[1] ||
                             text.breastworks != before.breastworks ||
                             text.bridgeDirection != before.bridgeDirection ||
                             text.bridgeValue != before.bridgeValue || text.trench != before.trench;
    if (hex_changed && !commanded_here)
        return "changes a hex where the sender commands no unit";
    return {};
}

// The hex as the message would have written it now, so that both sides of a
// comparison went through the same text form.
bool ReceiptRights::HexNow(HexCoor hex, Units::HexText& text) const
{
    std::stringstream written;
    const char* refusal = nullptr;
    // The parse refusal text is dropped; a failed write or parse only makes the hex not
    // comparable.
    return m_engine.WriteHex(written, hex.column, hex.row) && m_engine.ParseHex(written, hex, text, &refusal);
}

std::string ReceiptRights::CheckWholeHex(uint32_t sender, HexCoor hex, const Units::HexText& text) const
{
    if (FromHost(sender) || m_players.IsSideCommander(m_engine.SideToMove(), sender) || ActsForSide(sender))
        return {};
    Units::HexText before;
    if (!HexNow(hex, before))
        return "the hex cannot be compared";
    const char* refusal = "neither the host nor the Commander of the side to move";
    // For any other sender, the hex must keep the same number of counters and the same fields.
    if (before.counters.Length() != text.counters.Length() || text.holder != before.holder ||
        text.cost != before.cost || text.bodies[0] != before.bodies[0] || text.bodies[1] != before.bodies[1] ||
        text.breastworks != before.breastworks || text.bridgeDirection != before.bridgeDirection ||
        text.bridgeValue != before.bridgeValue || text.trench != before.trench)
        return refusal;
    for (const Counter& old : before.counters) {
        const Counter* now = FindByItem(text.counters, old.item);
        if (now == nullptr)
            return refusal;
        Counter cleared = old;
        cleared.ClearFlags(kReactionFired);
        // now must match either old as it was or old with kReactionFired cleared. Any other
        // difference is refused, so losing that flag is the only change allowed.
        if (!SameCounter(old, *now) && !SameCounter(cleared, *now))
            return refusal;
    }
    return {};
}

std::string ReceiptRights::CheckMove(uint32_t sender, HexCoor from, const Units::HexText& from_text, HexCoor to,
                                     const Units::HexText& to_text) const
{
    // Phase 0 is the one in which the engine moves a player's units.
    if (m_engine.CurrentPhase() != 0)
        return "a move outside the Movement Phase";
    // The origin is checked first, and its refusal is returned without checking the destination.
    std::string refusal = CheckHex(sender, from, from_text);
    return refusal.empty() ? CheckHex(sender, to, to_text) : refusal;
}

std::string ReceiptRights::CheckFire(uint32_t sender, const Item* firer, HexCoor firing) const
{
    // Only a firer of the side to move is checked, and only for senders not acting for that side;
    // a null firer passes.
    if (firer == nullptr || ActsForSide(sender) || firer->Side() != m_engine.SideToMove())
        return {};
    const Counter* counter = FindByItem(m_engine.Stack(firing.column, firing.row), firer);
    if (counter == nullptr)
        return "the firer is not in the firing hex";
    if (!Commands(m_players, sender, *counter))
        return "the sender does not command the firer";
    return {};
}

std::string ReceiptRights::CheckMelee(uint32_t sender, HexCoor hex) const
{
    if (ActsForSide(sender))
        return {};
    // Adjacent fails for directions that lead off the map, and those are skipped. The melee hex
    // itself is not searched.
    for (Direction d(Direction::Up); d.IsValid(); d.Next()) {
        HexCoor next;
        if (m_engine.Adjacent(d, hex.column, hex.row, next) && CommandsAnyIn(m_players, sender, m_engine, next))
            return {};
    }
    return "the sender commands no unit next to the melee";
}

std::string ReceiptRights::CheckRemoval(uint32_t sender, const std::vector<const Counter*>& units) const
{
    // The phase is checked before ActsForSide, so no sender, even one acting for the side, can
    // remove units outside phase 0. An empty list of units passes.
    if (m_engine.CurrentPhase() != 0)
        return "a removal outside the Movement Phase";
    if (ActsForSide(sender))
        return {};
    for (const Counter* counter : units)
        if (!Commands(m_players, sender, *counter))
            return "removes a unit the sender does not command";
    return {};
}

std::string ReceiptRights::CheckAutoFire(uint32_t sender, int side) const
{
    // The host may speak only for a side with no players; a side that has players needs its
    // Commander.
    if (m_players.IsSideCommander(side, sender) || (FromHost(sender) && m_players.Count(side) == 0))
        return {};
    return "neither the Commander of the side nor the host for a side with no player";
}
