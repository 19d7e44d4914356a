#pragma once

#include "model/Direction.h"
#include "model/Units.h"
#include "multiplayer/ModeState.h"

#include <cstdint>
#include <string>
#include <vector>

class Control;
class Counter;
class Item;
class PlayerLists;

// The command rights of a received message, checked after the role table and on
// the parsed message, before anything of it applies. Each check answers the
// reason of a refusal, or nothing when the sender may do it. Every machine sees
// the messages in the host's one order, so each asks the same lists and battle
// that the sender acted on.
class ReceiptRights
{
  public:
    ReceiptRights(const ModeState& state, const PlayerLists& players, const Control& engine)
        : m_state(state), m_players(players), m_engine(engine)
    {
    }

    // Phase processing, placements, arrivals, releases and reports (C, i, r, w, n):
    // the Commander of the side to move or the host. A join (e): a player not yet
    // in the lists.
    std::string CheckKind(char kind, uint32_t sender) const;
    // A move's or unit command's new state of a hex (x, o): every counter removed,
    // added or changed is the sender's, or of the other side in a hex where the
    // sender commands a counter; hex-wide fields change only there.
    std::string CheckHex(uint32_t sender, HexCoor hex, const Units::HexText& text) const;
    // A move (x): both hexes as above, and only in the Movement Phase, the one phase
    // in which a player moves units; a move sent just before the phase ended is
    // refused.
    std::string CheckMove(uint32_t sender, HexCoor from, const Units::HexText& from_text, HexCoor to,
                          const Units::HexText& to_text) const;
    // A hex sent whole (h): from the Commander of the side to move or the host, any
    // change; from another player of the side to move only what its reaction fire
    // does around its move: the marks of units that fired before are cleared.
    std::string CheckWholeHex(uint32_t sender, HexCoor hex, const Units::HexText& text) const;
    // A fire (f): the firer is the sender's, or of the side not to move (reaction
    // fire is worked out on the mover's machine).
    std::string CheckFire(uint32_t sender, const Item* firer, HexCoor firing) const;
    // A melee (a): the sender commands a counter next to the melee hex.
    std::string CheckMelee(uint32_t sender, HexCoor hex) const;
    // A removal from the map (X): only in the Movement Phase, and every unit
    // removed is the sender's.
    std::string CheckRemoval(uint32_t sender, const std::vector<const Counter*>& units) const;

    // A side's automatic defensive fire levels (F): its Commander, or the host for
    // a side with no player.
    std::string CheckAutoFire(uint32_t sender, int side) const;

    // While the side to move is under a computer mode here, its Commander acts for
    // the whole side; so does the host for a side its computer plays, nobody else
    // playing it.
    bool ActsForSide(uint32_t sender) const;

  private:
    // The hex as a message would carry it now.
    bool HexNow(HexCoor hex, Units::HexText& text) const;
    bool FromHost(uint32_t sender) const { return ::FromHost(m_state, sender); }

    const ModeState& m_state;
    const PlayerLists& m_players;
    const Control& m_engine;
};
