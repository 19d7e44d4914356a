#pragma once

#include "foundation/List.h"
#include "model/Direction.h"
#include "model/Units.h"

#include <cstdint>
#include <vector>

class Item;

// The broadcast hooks: every battle-changing action of the menu layers is handed
// to one of these, which passes it to the other players, the turn log or the
// recording as messages. The bodies here do nothing, which is what every hook
// does when no special mode is on; the window installs the protocol's sender and
// tests install a recorder.
class ModemHooks
{
  public:
    virtual ~ModemHooks() = default;

    // A counter fired: its 1-based position in the firing hex's stack, the firing
    // hex, the target's in-hex place and the target hex.
    virtual void ModemFire(int /*position*/, HexCoor /*firing*/, Direction /*target_place*/, HexCoor /*target*/) {}
    virtual void ModemMove(HexCoor /*from*/, HexCoor /*to*/) {}
    virtual void ModemMelee(HexCoor /*hex*/) {}
    // A mine or torpedo struck at the hex.
    virtual void ModemMine(HexCoor /*hex*/) {}
    // The hex changed; the watcher's spotted values stay its own.
    virtual void ModemHex(HexCoor /*hex*/) {}
    // The hexes changed, spotted values included, and the fallen leaders with them.
    virtual void ModemHexes(const List<HexCoor>& /*hexes*/) {}
    virtual void ModemHexRedraw(HexCoor /*hex*/) {}
    // A unit command changed the hex.
    virtual void ModemUnitCommand(HexCoor /*hex*/) {}
    virtual void ModemHexReport(const char* /*text*/, HexCoor /*hex*/) {}
    // The units left the map from the hex (Remove From Map), named before they
    // left in the order they were selected. Told before the hex and its objective,
    // so that the others remove the same units and record their removal.
    virtual void ModemRemove(HexCoor /*hex*/, const std::vector<const Item*>& /*units*/) {}
    // The hex's objective was taken; sent only while its current value is negative.
    virtual void ModemObjective(HexCoor /*hex*/) {}
    // Scheduled groups arrived: their 1-based places in the scheduled list and hexes.
    virtual void ModemArrive(const List<Units::Arrival>& /*arrivals*/) {}
    // Leaders fell or guns were captured.
    virtual void ModemCapture() {}
    virtual void ModemCommandReport(const char* /*text*/) {}
    virtual void ModemWeather() {}
    // The entry-th (1-based, 0 the last) arrived group of the side to move was
    // placed at the hex.
    virtual void ModemReinforce(int32_t /*entry*/, HexCoor /*hex*/) {}
    // Release records (1-based places in the release list) that were used up.
    virtual void ModemRelease(const List<int32_t>& /*indexes*/) {}
    // The local player has finished the phase.
    virtual void ModemReady() {}
    // The phase advances.
    virtual void ModemPhase() {}
    // The whole battle.
    virtual void SendAll() {}
};
